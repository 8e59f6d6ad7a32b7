#pragma once
// PNG pictures, through a reader of our own or libpng. Each decoder throws
// platform::Error when it cannot make a picture of what it is given.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

// Reads the named file as decoding goes.
Decoded DecodePng(const QString& path, const DecodeRequest& request);
// The same over bytes already in memory.
Decoded DecodePngData(const QByteArray& data, const DecodeRequest& request);
// The same through libpng alone, whatever the picture: what the reader of
// our own is held to.
Decoded DecodePngDataThroughLibpng(const QByteArray& data, const DecodeRequest& request);

}  // namespace platform::pictures
