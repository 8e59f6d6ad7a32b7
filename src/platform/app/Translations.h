#pragma once
// The standard dialogs (open and save file, colour, font, the buttons of the
// message boxes) speak Italian like the rest of the program, whatever the
// desktop's language: Qt's own dialogs are used, with Qt's Italian translation.

class QTranslator;

namespace platform {

// Makes every dialog created from now on Qt's own, in Italian, with dates,
// sizes and file types written the Italian way (the default locale becomes
// Italian). Call it once, after the QApplication exists and before the forms
// are created. Returns false when Qt's Italian translation is not installed:
// the dialogs are then Qt's own dialogs in English, and the program goes on.
bool UseItalianDialogs();

// The translator installed by UseItalianDialogs(), or nullptr before it or
// when the translation was not found.
QTranslator* ItalianTranslator();

}  // namespace platform
