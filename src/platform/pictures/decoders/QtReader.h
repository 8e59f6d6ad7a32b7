#pragma once
// Qt's own image readers, held to the same limits as the other decoders.
// Each throws platform::Error when it cannot make a picture of what it is
// given.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

// Reads the picture in `data` with Qt's reader for `format` ("bmp", "ico").
// With `largest`, a file holding several pictures gives the one with the
// most pixels (an icon's largest size).
Decoded ReadWithQt(const QByteArray& data, const char* format, bool largest,
                   const DecodeRequest& request);

}  // namespace platform::pictures
