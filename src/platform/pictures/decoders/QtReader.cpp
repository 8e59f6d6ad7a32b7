#include "QtReader.h"
#include "platform/core/Error.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace platform::pictures {

namespace {

QString Name(const char* format) { return QString::fromLatin1(format).toUpper(); }

void SetLimit(QImageReader& reader, const DecodeRequest& request) {
    // Qt counts its limit in whole megabytes; 0 would turn it off.
    reader.setAllocationLimit(int(std::clamp<qint64>(request.maxBytes >> 20, 1, INT_MAX)));
}

// The file's bytes as Qt's readers see them. Qt's readers have no clock of
// their own, but they read a row at a time: once the time is up every read
// fails, the reader stops at the row it was on, and the picture fails.
class TimedBuffer : public QBuffer {
public:
    TimedBuffer(QByteArray* bytes, Deadline deadline) : QBuffer(bytes), deadline_(deadline) {}
    bool TimedOut() const { return timedOut_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (deadline_.Passed()) {
            timedOut_ = true;
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    Deadline deadline_;
    bool timedOut_ = false;
};

bool IsDisplayFormat(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// What reading a picture of `size` costs: the file, the reader's own
// buffer in its native format, and the copy in a display format where the
// native one is another.
qint64 Cost(qint64 fileBytes, QSize size, QImage::Format native) {
    const qint64 pixels = qint64(size.width()) * size.height();
    const int depth =
        native == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(native).bitsPerPixel();
    const qint64 nativeBytes = (qint64(size.width()) * depth + 31) / 32 * 4 * size.height();
    return fileBytes + nativeBytes + (IsDisplayFormat(native) ? 0 : pixels * 4);
}

void PickLargest(QImageReader& reader, QBuffer& buffer, const char* format) {
    const int count = std::min(reader.imageCount(), kMaxIcoEntries);
    int best = -1;
    qint64 bestPixels = 0;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QSize s = reader.size();
        const qint64 pixels = s.isValid() ? qint64(s.width()) * s.height() : 0;
        if (pixels > bestPixels) {
            bestPixels = pixels;
            best = i;
        }
    }
    // Start again with a fresh reader: jumping back is not supported by
    // every handler.
    buffer.seek(0);
    reader.setDevice(nullptr);
    reader.setDevice(&buffer);
    reader.setFormat(format);
    if (best > 0 && !reader.jumpToImage(best))
        throw Error(QStringLiteral("Cannot decode the %1 picture").arg(Name(format)));
}

}  // namespace

Decoded ReadWithQt(const QByteArray& data, const char* format, bool largest,
                   const DecodeRequest& request) {
    QByteArray bytes = data;  // shares, does not copy
    TimedBuffer buffer(&bytes, Deadline::For(request));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    SetLimit(reader, request);
    if (largest) PickLargest(reader, buffer, format);

    const QSize claimed = reader.size();
    const QImage::Format native = reader.imageFormat();
    if (claimed.isValid() && (Cost(data.size(), claimed, native) > request.maxBytes ||
                              qint64(claimed.width()) * claimed.height() > request.maxSourcePixels))
        throw Error(QStringLiteral("The %1 picture is too large (%2 x %3)")
                        .arg(Name(format))
                        .arg(claimed.width())
                        .arg(claimed.height()));

    // Qt's readers leave the rows that a truncated file does not hold as
    // they found them. Given a picture of the right size and format to read
    // into, they use it: filled first, those rows are plain, never memory
    // that another picture left.
    QImage image;
    if (claimed.isValid() && !claimed.isEmpty() && native != QImage::Format_Invalid) {
        image = QImage(claimed, native);
        if (image.isNull())
            throw Error(QStringLiteral("Not enough memory for the %1 picture").arg(Name(format)));
        image.fill(0);
    }
    const bool read = reader.read(&image);
    if (buffer.TimedOut())
        throw Error(QStringLiteral("Cannot decode the %1 picture: the decoding took too long")
                        .arg(Name(format)));
    if (!read || image.isNull())
        throw Error(QStringLiteral("Cannot decode the %1 picture: %2")
                        .arg(Name(format), reader.errorString()));
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32);
    Decoded result;
    result.size = image.size();
    result.image = std::move(image);
    return result;
}

}  // namespace platform::pictures
