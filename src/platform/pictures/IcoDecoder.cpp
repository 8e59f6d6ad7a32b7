// Windows icons through Qt's reader: an icon holds several sizes, and the
// largest is the one shown.

#include "Decoders.h"
#include "QtReader.h"

namespace platform::pictures {

Decoded DecodeIcoData(const QByteArray& data, const DecodeRequest& request)
{
    return ReadWithQt(data, "ico", true, request);
}

Decoded DecodeIco(const QString& path, const DecodeRequest& request)
{
    return DecodeIcoData(ReadPictureFile(path), request);
}

} // namespace platform::pictures
