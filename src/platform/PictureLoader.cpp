/*
 * Decodes a picture file with the decoder its extension names and converts the pixels to a 32-bit
 * format. Each refusal is thrown as an Error.
 */
#include "PictureLoader.h"

#include "Error.h"

#include <QFileInfo>
#include <QImageReader>

namespace platform {

namespace {

constexpr int kAllocationLimitMB = 512;

Picture ReadWithQt(const QString& path, const char* format) {
    QImageReader reader(path, format);
    // A decode needing more memory fails in read(): 12000 x 12000 pixels at 4 bytes take about 549
    // MB.
    reader.setAllocationLimit(kAllocationLimitMB);
    // The orientation stored in the file is applied during the read, so the size returned below is
    // that of the turned picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) throw Error(reader.errorString());
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    else
        image.convertTo(QImage::Format_RGB32);
    return {image, image.size()};
}

} // namespace

QString PictureExtension(const QString& path) {
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

Picture LoadPicture(const QString& path, const QSize& /*maxDisplay*/) {
    const QString extension = PictureExtension(path).toLower();
    const char* format = nullptr;
    if (extension == "bmp") format = "bmp";
    else if (extension == "jpg" || extension == "jpeg") format = "jpeg";
    else if (extension == "png") format = "png";
    else if (extension == "ico") format = "ico";
    else if (extension != "emf" && extension != "wmf")
        throw Error(QString("Unknown picture file extension (.%1)").arg(PictureExtension(path)));
    // Checked after the extension, so an unknown extension is reported even when the file is
    // missing.
    if (!QFileInfo(path).isFile()) throw Error(QString("Cannot open file \"%1\"").arg(path));
    if (!format) throw Error("Metafile pictures cannot be shown yet");
    return ReadWithQt(path, format);
}

} // namespace platform
