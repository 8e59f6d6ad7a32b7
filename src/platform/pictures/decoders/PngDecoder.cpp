// PNG through libpng over zlib (libspng, measured beside it on the same
// 24-megapixel picture, was no faster here). Width, height, ancillary chunk
// sizes and the decoded buffer are bounded before anything large is
// allocated, and chunks that do not make the picture are skipped, never
// held. The file is read as decoding goes, and the image data is only
// inflated as far as the rows need, so a decompression bomb costs no more
// than an honest picture of its size. A picture larger than twice the
// largest size at which it can be shown is reduced by block averaging while
// its rows arrive, so the full-size pixels never exist.

#include "PngDecoder.h"
#include "platform/core/Error.h"
#include "platform/pictures/BoxReducer.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"
#include "platform/pictures/Scale.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::pictures {

namespace {

// Everything shared between the C++ side and the stages that call libpng
// (whose errors longjmp back to them); no C++ object lives across a setjmp.
struct Job {
    png_structp png;
    png_infop info;
    // The source: bytes in memory, or a file read as decoding goes.
    const uchar* data;
    size_t size;
    size_t pos;
    FILE* file;
    char message[256];
    // The header.
    png_uint_32 width, height;
    bool alpha, interlaced;
    int passes;
    // Where rows go: straight into the picture, or through a reducer.
    uchar* pixels;
    qsizetype bytesPerLine;
    uchar* row;
    BoxReducer* reducer;
    png_uint_32 rowsDone;
    Deadline deadline;
    bool timedOut;
};

void OnError(png_structp png, png_const_charp message) {
    auto* job = static_cast<Job*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, say) cost nothing but the chunk.
void OnWarning(png_structp, png_const_charp) {}

void Read(png_structp png, png_bytep out, size_t length) {
    auto* job = static_cast<Job*>(png_get_io_ptr(png));
    if (length > job->size - job->pos) png_error(png, "unexpected end of file");
    std::memcpy(out, job->data + job->pos, length);
    job->pos += length;
}

void ReadFromFile(png_structp png, png_bytep out, size_t length) {
    auto* job = static_cast<Job*>(png_get_io_ptr(png));
    if (std::fread(out, 1, length, job->file) != length) png_error(png, "unexpected end of file");
}

// Stage one: the limits, then the header.
bool ReadHeader(Job* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_structp png = job->png;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngChunks);
    // Only the image data, the palette and its transparency make the
    // picture: every other chunk (text, profiles, EXIF, private chunks) is
    // skipped as it is read, never held, whatever its size.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, job, job->file ? ReadFromFile : Read);
    png_read_info(png, job->info);
    int depth, colour, interlace;
    png_get_IHDR(png, job->info, &job->width, &job->height, &depth, &colour, &interlace, nullptr,
                 nullptr);
    job->interlaced = interlace != PNG_INTERLACE_NONE;
    job->alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, job->info, PNG_INFO_tRNS);
    return true;
}

// The transformations to 8-bit BGRA (Qt's byte order) or RGBA.
bool SetUpTransforms(Job* job, bool bgr) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_structp png = job->png;
    png_set_expand(png);  // palette, low bit depths and tRNS to 8-bit RGB(A)
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!job->alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    if (bgr) png_set_bgr(png);
    job->passes = job->interlaced ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, job->info);
    if (png_get_rowbytes(png, job->info) != size_t(job->width) * 4) {
        std::snprintf(job->message, sizeof job->message, "unexpected row layout");
        return false;
    }
    return true;
}

// Stage two: the rows. Returns false when an error stopped it; the rows
// read until then are counted in rowsDone.
bool ReadRows(Job* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    for (int pass = 0; pass < job->passes; ++pass) {
        for (png_uint_32 y = 0; y < job->height; ++y) {
            if (job->deadline.passed()) {
                job->timedOut = true;
                png_error(job->png, "the decoding took too long");
            }
            uchar* row = job->reducer ? job->row : job->pixels + job->bytesPerLine * y;
            png_read_row(job->png, row, nullptr);
            if (job->reducer) job->reducer->addRow(row);
            if (pass == job->passes - 1) job->rowsDone = y + 1;
        }
    }
    return true;
}

[[noreturn]] void Fail(const Job& job) {
    throw Error(
        QStringLiteral("Cannot decode the PNG picture: %1").arg(QString::fromUtf8(job.message)));
}

// The reduction factor: the largest that still covers the target, made
// larger while the picture would not fit the bound. An interlaced picture
// has no complete row before its last pass, so it is always read whole.
int ChooseFactor(const Job& job, const DecodeRequest& request) {
    const QSize size(int(job.width), int(job.height));
    if (qint64(size.width()) * size.height() > request.maxSourcePixels) return 0;
    const qint64 row = qint64(size.width()) * 4;
    for (int k = job.interlaced ? 1 : ChooseBoxFactor(size, request.maxDisplay);; ++k) {
        const QSize out = BoxReducedSize(size, k);
        const qint64 cost = qint64(out.width()) * out.height() * 4 + (k > 1 ? 2 * row : 0);
        if (cost <= request.maxBytes) return k;
        if (job.interlaced || out.width() == 1 || out.height() == 1) return 0;
    }
}

// Reduces a picture whose rows are in RGBA order by k, and lets it go.
QImage ReduceWhole(QImage& rgba, int k, bool alpha) {
    BoxReducer reducer(rgba.width(), rgba.height(), k, alpha);
    for (int y = 0; y < rgba.height(); ++y) reducer.addRow(rgba.constScanLine(y));
    rgba = QImage();
    QImage reduced = reducer.take();
    if (reduced.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    return reduced;
}

Decoded DecodeRows(Job* job, const DecodeRequest& request) {
    job->deadline = Deadline::For(request);
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnError, OnWarning);
    if (job->png) job->info = png_create_info_struct(job->png);
    struct Guard {
        Job* job;
        ~Guard() { png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr); }
    } guard{job};
    if (!job->png || !job->info)
        throw Error(QStringLiteral("Not enough memory for the PNG picture"));

    if (!ReadHeader(job)) Fail(*job);
    const QSize size(int(job->width), int(job->height));
    const int k = ChooseFactor(*job, request);
    if (k == 0)
        throw Error(QStringLiteral("The PNG picture is too large (%1 x %2)")
                        .arg(size.width())
                        .arg(size.height()));
    // An interlaced picture much larger than the target is read whole, then
    // reduced, so that only the reduced copy is kept (where both fit).
    int after = k == 1 && job->interlaced ? ChooseBoxFactor(size, request.maxDisplay) : 1;
    const QSize reduced = BoxReducedSize(size, after);
    if (qint64(size.width()) * size.height() * 4 + qint64(reduced.width()) * reduced.height() * 4 >
        request.maxBytes)
        after = 1;
    // Rows go to the reducer in RGBA order, to the picture in Qt's own.
    if (!SetUpTransforms(job, k == 1 && after == 1)) Fail(*job);

    Decoded result;
    result.size = size;
    if (k == 1) {
        QImage image(size, job->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
        job->pixels = image.bits();
        job->bytesPerLine = image.bytesPerLine();
        if (!ReadRows(job)) {
            // An interlaced picture has no complete rows until its last pass.
            if (job->rowsDone == 0 || job->interlaced || job->timedOut) Fail(*job);
            // Rows a truncated file never gave are black, or transparent.
            const QRgb missing = job->alpha ? 0u : 0xff000000u;
            for (int y = int(job->rowsDone); y < size.height(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), size.width(), missing);
        }
        if (after > 1) {
            result.image = ReduceWhole(image, after, job->alpha);
            return result;
        }
        if (job->alpha) image.convertTo(QImage::Format_ARGB32_Premultiplied);
        result.image = std::move(image);
        return result;
    }

    BoxReducer reducer(size.width(), size.height(), k, job->alpha);
    std::vector<uchar> row(size_t(size.width()) * 4);
    job->row = row.data();
    // cppcheck-suppress autoVariables ; the job is read only inside this call, while the reducer
    // lives
    job->reducer = &reducer;
    if (!ReadRows(job) && (job->rowsDone == 0 || job->timedOut)) Fail(*job);
    result.image = reducer.take();
    if (result.image.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    return result;
}

}  // namespace

Decoded DecodePngData(const QByteArray& data, const DecodeRequest& request) {
    // The job is plain: value-initialised, every field starts at zero.
    const auto job = std::make_unique<Job>();
    job->data = reinterpret_cast<const uchar*>(data.constData());
    job->size = size_t(data.size());
    return DecodeRows(job.get(), request);
}

Decoded DecodePng(const QString& path, const DecodeRequest& request) {
    if (IsResourcePath(path)) return DecodePngData(ReadPictureFile(path), request);
    const PictureFile file = OpenPictureFile(path);
    // libpng asks for a few kilobytes at a time: read ahead in larger steps.
    std::setvbuf(file.get(), nullptr, _IOFBF, size_t(256) * 1024);
    const auto job = std::make_unique<Job>();  // all zero, as above
    job->file = file.get();
    return DecodeRows(job.get(), request);
}

}  // namespace platform::pictures
