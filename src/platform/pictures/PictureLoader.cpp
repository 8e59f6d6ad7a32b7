#include "PictureLoader.h"

#include "platform/core/Error.h"
#include "platform/pictures/decoders/IcoDecoder.h"
#include "platform/pictures/decoders/JpegDecoder.h"
#include "platform/pictures/decoders/MetafileDecoder.h"
#include "platform/pictures/decoders/PngDecoder.h"
#include "platform/pictures/decoders/QtReader.h"

#include <QFileInfo>

namespace platform {

namespace {

using Decoder = pictures::Decoded (*)(const QString&, const pictures::DecodeRequest&);

Decoder DecoderFor(const QString& extension) {
    const QString e = extension.toLower();
    if (e == "bmp") return pictures::DecodeBmp;
    if (e == "jpg" || e == "jpeg") return pictures::DecodeJpeg;
    if (e == "png") return pictures::DecodePng;
    if (e == "ico") return pictures::DecodeIco;
    if (e == "emf") return pictures::DecodeEmf;
    if (e == "wmf") return pictures::DecodeWmf;
    return nullptr;
}

// The decoder for the file name's extension; throws when there is none.
Decoder DecoderOf(const QString& path) {
    const Decoder decode = DecoderFor(PictureExtension(path));
    if (!decode)
        throw Error(QString("Unknown picture file extension (.%1)").arg(PictureExtension(path)));
    return decode;
}

bool HasSize(const QSize& s) { return s.isValid() && !s.isEmpty(); }

// The last picture loaded, kept for a composition of the same file.
struct LastPicture {
    FileStamp stamp;
    QSize decodedFor;
    Picture picture;
};

LastPicture& Last() {
    static LastPicture last;
    return last;
}

}  // namespace

QString PictureExtension(const QString& path) {
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool IsPictureFileName(const QString& path) {
    return DecoderFor(PictureExtension(path)) != nullptr;
}

bool CanReuse(const FileStamp& decoded, const QSize& decodedFor, const FileStamp& now,
              const QSize& wanted) {
    if (decoded.size < 0 || !(decoded == now)) return false;
    if (!HasSize(decodedFor)) return true;  // decoded at full size
    return HasSize(wanted) && wanted.width() <= decodedFor.width() &&
           wanted.height() <= decodedFor.height();
}

void ForgetLoadedPictures() { Last() = LastPicture{}; }

Picture LoadPicture(const QString& path, const QSize& maxDisplay) {
    const Decoder decode = DecoderOf(path);
    const QFileInfo info(path);
    if (!info.isFile()) throw Error(QString("Cannot open file \"%1\"").arg(path));

    const FileStamp stamp{info.absoluteFilePath(), info.size(),
                          info.lastModified().toMSecsSinceEpoch()};
    LastPicture& last = Last();
    if (CanReuse(last.stamp, last.decodedFor, stamp, maxDisplay)) return last.picture;

    // The picture kept from last time goes first: one picture's decode has
    // the memory bound to itself.
    last = LastPicture{};
    pictures::DecodeRequest request;
    request.maxDisplay = maxDisplay;
    Picture picture = decode(path, request);
    last = {stamp, maxDisplay, picture};
    return picture;
}

Picture DecodePicture(const QString& path, const pictures::DecodeRequest& request) {
    return DecoderOf(path)(path, request);
}

}  // namespace platform
