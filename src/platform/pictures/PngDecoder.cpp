// PNG through libspng over zlib (it decodes the same pictures measurably
// faster than libpng here). Width, height, chunk sizes and the decoded
// buffer are bounded before anything large is allocated. A picture larger
// than twice the largest size at which it can be shown is reduced by block
// averaging while its rows arrive, so the full-size pixels never exist.

#include "BoxReducer.h"
#include "Decoders.h"
#include "Scale.h"
#include "platform/Error.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

namespace platform::pictures {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

[[noreturn]] void Fail(int err)
{
    throw Error(QStringLiteral("Cannot decode the PNG picture: %1")
                    .arg(QString::fromUtf8(spng_strerror(err))));
}

} // namespace

Decoded DecodePngData(const QByteArray& data, const DecodeRequest& request)
{
    std::unique_ptr<spng_ctx, ContextDeleter> holder(spng_ctx_new(0));
    spng_ctx* ctx = holder.get();
    if (!ctx)
        throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    spng_set_image_limits(ctx, kMaxSide, kMaxSide);
    spng_set_chunk_limits(ctx, kMaxPngChunkBytes, kMaxPngChunkCacheBytes);
    // A bad checksum in an ancillary chunk is not worth losing the picture.
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    if (int err = spng_set_png_buffer(ctx, data.constData(), size_t(data.size())))
        Fail(err);

    spng_ihdr ihdr;
    if (int err = spng_get_ihdr(ctx, &ihdr))
        Fail(err);
    const QSize size(int(ihdr.width), int(ihdr.height));

    spng_trns trns;
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
        || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
        || spng_get_trns(ctx, &trns) == 0;

    const int k = ihdr.interlace_method ? 1 : ChooseBoxFactor(size, request.maxDisplay);
    const QSize out = BoxReducedSize(size, k);
    if (qint64(out.width()) * out.height() * 4 > request.maxBytes
        || qint64(size.width()) * size.height() > request.maxSourcePixels)
        throw Error(QStringLiteral("The PNG picture is too large (%1 x %2)")
                        .arg(size.width()).arg(size.height()));

    const int flags = SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
    Decoded result;
    result.size = size;

    if (k == 1) {
        // Full size: decode straight into the picture, then convert in place.
        QImage image(size, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        if (image.isNull())
            throw Error(QStringLiteral("Not enough memory for the PNG picture"));
        const size_t rowBytes = size_t(size.width()) * 4;
        int rows = 0;
        int err = 0;
        if (ihdr.interlace_method) {
            // Interlaced rows arrive pass by pass: let libspng put each in
            // its place in the whole picture (its rows are contiguous).
            err = spng_decode_image(ctx, image.bits(), size_t(image.sizeInBytes()),
                                    SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
            if (err)
                Fail(err);
            rows = size.height();
        } else {
            if ((err = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, flags)))
                Fail(err);
            for (; rows < size.height(); ++rows) {
                err = spng_decode_row(ctx, image.scanLine(rows), rowBytes);
                if (err && err != SPNG_EOI)
                    break;
                if (err == SPNG_EOI) {
                    ++rows;
                    break;
                }
            }
        }
        if (rows == 0)
            Fail(err);
        // Rows that a truncated file never gave are black (transparent when
        // the picture has alpha).
        for (int y = rows; y < size.height(); ++y)
            std::memset(image.scanLine(y), 0, rowBytes);
        image.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        result.image = std::move(image);
        return result;
    }

    if (int err = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, flags))
        Fail(err);
    BoxReducer reducer(size.width(), size.height(), k, alpha);
    std::vector<uchar> row(size_t(size.width()) * 4);
    int rows = 0;
    int err = 0;
    for (; rows < size.height(); ++rows) {
        err = spng_decode_row(ctx, row.data(), row.size());
        if (err && err != SPNG_EOI)
            break;
        reducer.addRow(row.data());
        if (err == SPNG_EOI) {
            ++rows;
            break;
        }
    }
    if (rows == 0)
        Fail(err);
    result.image = reducer.take();
    if (result.image.isNull())
        throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    return result;
}

Decoded DecodePng(const QString& path, const DecodeRequest& request)
{
    return DecodePngData(ReadPictureFile(path), request);
}

} // namespace platform::pictures
