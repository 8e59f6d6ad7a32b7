#pragma once
// Text in the system's code page: UTF-8 on Linux. Files written on Windows in
// Windows-1252 are not valid UTF-8 and are read as Windows-1252 instead.

#include <QByteArray>
#include <QString>

namespace platform {

QString DecodeSystemText(const QByteArray& bytes);
QByteArray EncodeSystemText(const QString& text);

} // namespace platform
