/*
 * Decodes in-memory picture bytes through QImageReader with the format its caller names, ending in
 * a 32-bit image. For a multi-image file it can first scan the entries for the one with most
 * pixels, then rewind and read that one. The size the header claims is checked against the request
 * before any pixels are read.
 */
#include "QtReader.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace platform::pictures {

namespace {

QString Name(const char* format) { return QString::fromLatin1(format).toUpper(); }

// The shift rounds down: 2.5 MiB gives 2, and anything under 1 MiB gives 1. The setting is static
// in Qt, so it applies beyond this reader.
void SetLimit(QImageReader& reader, const DecodeRequest& request)
{
    // Qt counts its limit in whole megabytes; 0 would turn it off.
    reader.setAllocationLimit(int(std::clamp<qint64>(request.maxBytes >> 20, 1, INT_MAX)));
}

} // namespace

Decoded ReadWithQt(const QByteArray& data, const char* format, bool largest,
                   const DecodeRequest& request)
{
    QByteArray bytes = data;  // shares, does not copy
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    SetLimit(reader, request);

    if (largest) {
        const int count = std::min(reader.imageCount(), kMaxIcoEntries);
        int best = -1;
        qint64 bestPixels = 0;
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i))
                break;
            const QSize s = reader.size();
            // An entry of unknown size counts as 0 and is never picked; among equals the first
            // wins, so 16x16, 48x48, 48x48 gives index 1.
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
        // With best at 0 or -1 the fresh reader already stands at the first image.
        if (best > 0 && !reader.jumpToImage(best))
            throw Error(QStringLiteral("Cannot decode the %1 picture").arg(Name(format)));
    }

    const QSize claimed = reader.size();
    if (claimed.isValid()
        && (qint64(claimed.width()) * claimed.height() * 4 > request.maxBytes
            || qint64(claimed.width()) * claimed.height() > request.maxSourcePixels))
        throw Error(QStringLiteral("The %1 picture is too large (%2 x %3)")
                        .arg(Name(format)).arg(claimed.width()).arg(claimed.height()));

    QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("Cannot decode the %1 picture: %2")
                        .arg(Name(format), reader.errorString()));
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32);
    Decoded result;
    // Taken from the decoded image, since the header may have given no valid size.
    result.size = image.size();
    result.image = std::move(image);
    return result;
}

} // namespace platform::pictures
