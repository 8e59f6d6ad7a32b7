#pragma once
// The text files of the designer's text box: plain text in the system's code
// page with CR LF line breaks, no header and no encoding mark.

#include <QString>
#include <QtGlobal>

#include <chrono>

namespace platform {

// Every CR LF, lone CR and lone LF becomes one CR LF.
QString NormaliseLineBreaks(const QString& text);
// A text's size as the program saves it: UTF-8, every line break (a
// paragraph's end in the text box's document too) CR LF.
qint64 SavedSize(QString text);

// A screenful of text is a few kilobytes. The designer's text box lays out a
// long line in a time that grows with the square of its length when the line
// has nowhere to break and changes script at every character (Latin and
// Hebrew or Arabic alternating): about 0.2 s for 8 KiB of it the first time
// in a run, 0.8 s for 16 KiB, 11 s for 256 KiB of a single letter; the desk
// screen's label draws 8 KiB of any text within 0.05 s (bench/TextBench.cpp).
// A text file over 8 KiB is refused before it is read, and so is a paste,
// a dragged text or a key typed into the text box that would make its text
// longer (Memo), so that every text the box takes lays out well within half
// a second.
constexpr qint64 kMaxTextFileBytes = qint64{8} * 1024;

// The longest the designer waits for a text file's read (a folder that hangs),
// answering its windows meanwhile; past it the file fails as one that does
// not answer ("il file non risponde"), and while that read is still blocked
// the file fails again at once.
inline constexpr std::chrono::milliseconds kTextFileTime{3000};

enum class FileAction { Open, Save };

// Why opening or saving a file failed, in Italian, from the system's error
// number: "la cartella non esiste", "il disco è pieno". The system words its
// reasons in the desktop's language, or in English where its translations
// are missing, and the program speaks Italian in every locale: the common
// ones are worded here, any other is named by its symbol ("errore del
// sistema EXDEV").
QString FailureReason(FileAction action, int error);

// The whole file, decoded (UTF-8, or Windows-1252 when not valid UTF-8), with
// its line breaks normalised. Anything but a regular file fails at once rather
// than blocking, as a fifo would, and so does a file over the bound. The name
// is encoded with EncodeFileName. Throws platform::Error, worded
// "Impossibile aprire il file \"NAME\": REASON".
QString LoadTextFile(const QString& path);

// Stores the text unchanged, in UTF-8. The bytes go to a new file beside the
// target, which then replaces it: a failed save (a full disk, a file-size
// limit) leaves an existing file whole. A target that exists and is not a
// regular file (folder, device, fifo, socket, also behind a link) is left
// untouched. Throws platform::Error, worded
// "Impossibile salvare il file \"NAME\": REASON".
void SaveTextFile(const QString& path, const QString& text);

}  // namespace platform
