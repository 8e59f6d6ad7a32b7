#pragma once
// Text in the system's code page: UTF-8 on Linux. Files written on Windows in
// Windows-1252 are not valid UTF-8 and are read as Windows-1252 instead.

#include <QByteArray>
#include <QString>

namespace platform {

QString DecodeSystemText(const QByteArray& bytes);
QByteArray EncodeSystemText(const QString& text);

// File names are bytes, not always valid UTF-8 (a name made on another system
// or by a program that does not care). A valid name decodes as UTF-8; in any
// other, every byte above 0x7F becomes the lone surrogate U+DC00 + byte, which
// no valid name can hold, so EncodeFileName gives back the very same bytes.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// A name as a person can read it: the escaped bytes shown as UTF-8 or, when
// that fails, as Windows-1252.
QString DisplayFileName(const QString& name);

}  // namespace platform
