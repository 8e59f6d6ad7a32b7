#pragma once
// Picture files read whole, for the decoders that take bytes in memory.

#include <QByteArray>
#include <QString>

namespace platform::pictures {

// Reads a whole picture file, bounded by kMaxFileBytes. Throws
// platform::Error when it cannot be read, is empty or is too large.
QByteArray ReadPictureFile(const QString& path);
// Whether the path names one of the program's own compiled-in pictures
// (":/logo.png"), which only Qt's file classes can open.
bool IsResourcePath(const QString& path);

}  // namespace platform::pictures
