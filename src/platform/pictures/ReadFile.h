#pragma once
// Picture files read whole, for the decoders that take bytes in memory, or
// opened to be read as decoding goes.

#include "platform/core/FileNames.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>

namespace platform::pictures {

// Reads a whole picture file, bounded by kMaxFileBytes. Throws
// platform::Error when it cannot be read, is empty or is too large.
QByteArray ReadPictureFile(const QString& path);
using PictureFile = std::unique_ptr<FILE, int (*)(FILE*)>;
// Opens a picture file to be read as decoding goes, so the compressed file is
// never held whole; the same bounds and errors as ReadPictureFile.
PictureFile OpenPictureFile(const QString& path);
// What the system says of a picture file, asked by the name's bytes; a
// compiled-in picture is a file too.
FileFacts PictureFileFacts(const QString& path);
// Whether the path names one of the program's own compiled-in pictures
// (":/logo.png"), which only Qt's file classes can open.
bool IsResourcePath(const QString& path);

}  // namespace platform::pictures
