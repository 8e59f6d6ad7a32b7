#pragma once
// Windows and OS/2 bitmaps, through the project's own reader. Each decoder
// throws platform::Error when it cannot make a picture of what it is given.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

// Reads the named file as decoding goes.
Decoded DecodeBmp(const QString& path, const DecodeRequest& request);
// The same over bytes already in memory.
Decoded DecodeBmpData(const QByteArray& data, const DecodeRequest& request);

}  // namespace platform::pictures
