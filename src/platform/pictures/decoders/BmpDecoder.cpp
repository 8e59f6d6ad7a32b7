// Windows bitmaps through Qt's reader, with the allocation limit set to the
// project's own bound instead of Qt's default of 128 MB.

#include "QtReader.h"
#include "platform/pictures/ReadFile.h"

namespace platform::pictures {

Decoded DecodeBmpData(const QByteArray& data, const DecodeRequest& request)
{
    return ReadWithQt(data, "bmp", false, request);
}

Decoded DecodeBmp(const QString& path, const DecodeRequest& request)
{
    return DecodeBmpData(ReadPictureFile(path), request);
}

} // namespace platform::pictures
