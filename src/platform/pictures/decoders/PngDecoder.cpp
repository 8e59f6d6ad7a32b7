// PNG: the common pictures (8-bit, not interlaced) through the reader of
// our own in PngReader.cpp, which inflates with ISA-L; all the others
// through libpng over zlib (libspng, measured beside it on the same
// 24-megapixel picture, was no faster here). Width, height, ancillary chunk
// sizes and the decoded buffer are bounded before anything large is
// allocated, and chunks that do not make the picture are skipped, never
// held. The file is read as decoding goes, and the image data is only
// inflated as far as the rows need, so a decompression bomb costs no more
// than an honest picture of its size. A picture larger than twice the
// largest size at which it can be shown is reduced by block averaging while
// its rows arrive, so the full-size pixels never exist; a picture shown at
// its own size is read only down to the last row that shows, and only the
// columns that show are kept.

#include "PngDecoder.h"
#include "PngReader.h"
#include "platform/core/Error.h"
#include "platform/pictures/BoxReducer.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"
#include "platform/pictures/Scale.h"

#include <QElapsedTimer>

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
    PngInput* input;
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
    // A region: the rows to read, and the columns of them kept.
    png_uint_32 rowsWanted;
    int left, columns;
    png_uint_32 top;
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
    if (!job->input->Read(out, length)) png_error(png, "unexpected end of file");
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
    png_set_read_fn(png, job, Read);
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

// Where row y goes: the reducer's row, the picture's own row or, for a
// region, a whole row whose visible columns are then kept.
uchar* RowFor(const Job* job, png_uint_32 y) {
    if (job->reducer || job->columns > 0) return job->row;
    return job->pixels + job->bytesPerLine * y;
}

void KeepRow(Job* job, png_uint_32 y) {
    if (job->reducer) job->reducer->AddRow(job->row);
    if (job->columns == 0 || y < job->top) return;
    std::memcpy(job->pixels + job->bytesPerLine * (y - job->top),
                job->row + qsizetype(job->left) * 4, size_t(job->columns) * 4);
}

// Stage two: the rows. Returns false when an error stopped it; the rows
// read until then are counted in rowsDone.
bool ReadRows(Job* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    for (int pass = 0; pass < job->passes; ++pass) {
        for (png_uint_32 y = 0; y < job->rowsWanted; ++y) {
            if (job->deadline.Passed()) {
                job->timedOut = true;
                png_error(job->png, "the decoding took too long");
            }
            png_read_row(job->png, RowFor(job, y), nullptr);
            KeepRow(job, y);
            if (pass == job->passes - 1) job->rowsDone = y + 1;
        }
    }
    return true;
}

[[noreturn]] void Fail(const Job& job) {
    throw Error(
        QStringLiteral("Cannot decode the PNG picture: %1").arg(QString::fromUtf8(job.message)));
}

// Reduces a picture whose rows are in RGBA order by k, and lets it go.
QImage ReduceWhole(QImage& rgba, int k, bool alpha) {
    BoxReducer reducer(rgba.width(), rgba.height(), k, alpha);
    for (int y = 0; y < rgba.height(); ++y) reducer.AddRow(rgba.constScanLine(y));
    rgba = QImage();
    QImage reduced = reducer.Take();
    if (reduced.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    return reduced;
}

// The picture at its own size, or the region of it that shows.
Decoded DecodeWhole(Job* job, const DecodeTarget& target, int after) {
    const QSize size(int(job->width), int(job->height));
    const QRect part = PartToDecode(target, size);
    Decoded result;
    result.size = size;
    QImage image(part.size(), job->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    std::vector<uchar> row;
    if (part.size() != size) {
        row.resize(size_t(size.width()) * 4);
        job->row = row.data();
        job->left = part.left();
        job->columns = part.width();
        job->top = png_uint_32(part.top());
        job->rowsWanted = png_uint_32(part.bottom() + 1);
        result.part = part;
    }
    job->pixels = image.bits();
    job->bytesPerLine = image.bytesPerLine();
    if (!ReadRows(job)) {
        // An interlaced picture has no complete rows until its last pass.
        if (job->rowsDone == 0 || job->interlaced || job->timedOut) Fail(*job);
        // Rows a truncated file never gave are black, or transparent.
        FillMissingRows(image, int(job->rowsDone) - part.top(), job->alpha);
        result.complete = false;
    }
    if (after > 1) {
        result.image = ReduceWhole(image, after, job->alpha);
        return result;
    }
    if (job->alpha) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    result.image = std::move(image);
    return result;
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
    DecodeTarget target = Resolve(request, size);
    if (target.sizeOnly) return Decoded{QImage(), size, QRect()};
    // An interlaced picture's rows all complete in its last pass only: it
    // is read whole.
    if (job->interlaced) target.region = QRect();
    job->rowsWanted = job->height;
    const qint64 scratch = target.region.isEmpty() ? 0 : qint64(size.width()) * 4;
    const int k = ChoosePngFactor(size, job->interlaced, target, scratch);
    if (k == 0)
        throw Error(QStringLiteral("The PNG picture is too large (%1 x %2)")
                        .arg(size.width())
                        .arg(size.height()));
    // An interlaced picture much larger than the target is read whole, then
    // reduced, so that only the reduced copy is kept (where both fit).
    int after = k == 1 && job->interlaced ? ChooseBoxFactor(size, target.maxDisplay) : 1;
    const QSize reduced = BoxReducedSize(size, after);
    if (qint64(size.width()) * size.height() * 4 + qint64(reduced.width()) * reduced.height() * 4 >
        target.maxBytes)
        after = 1;
    // Rows go to the reducer in RGBA order, to the picture in Qt's own.
    if (!SetUpTransforms(job, k == 1 && after == 1)) Fail(*job);

    if (k == 1) return DecodeWhole(job, target, after);

    Decoded result;
    result.size = size;

    BoxReducer reducer(size.width(), size.height(), k, job->alpha);
    std::vector<uchar> row(size_t(size.width()) * 4);
    job->row = row.data();
    // cppcheck-suppress autoVariables ; the job is read only inside this call, while the reducer
    // lives
    job->reducer = &reducer;
    if (!ReadRows(job)) {
        if (job->rowsDone == 0 || job->timedOut) Fail(*job);
        result.complete = false;
    }
    result.image = reducer.Take();
    if (result.image.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    return result;
}

Decoded DecodeThroughLibpng(PngInput& input, const DecodeRequest& request) {
    // The job is plain: value-initialised, every field starts at zero.
    const auto job = std::make_unique<Job>();
    job->input = &input;
    return DecodeRows(job.get(), request);
}

// The reader of our own where it takes the picture, libpng otherwise (and
// for what is left of the time budget, when the reader of our own handed a
// broken file on).
Decoded Decode(PngInput& input, const DecodeRequest& request) {
    QElapsedTimer clock;
    clock.start();
    if (std::optional<Decoded> own = ReadCommonPng(input, request)) return std::move(*own);
    input.Rewind();
    DecodeRequest rest = request;
    rest.budgetMs = int(std::max<qint64>(0, request.budgetMs - clock.elapsed()));
    return DecodeThroughLibpng(input, rest);
}

}  // namespace

Decoded DecodePngData(const QByteArray& data, const DecodeRequest& request) {
    PngInput input;
    input.data = reinterpret_cast<const uchar*>(data.constData());
    input.size = size_t(data.size());
    return Decode(input, request);
}

Decoded DecodePngDataThroughLibpng(const QByteArray& data, const DecodeRequest& request) {
    PngInput input;
    input.data = reinterpret_cast<const uchar*>(data.constData());
    input.size = size_t(data.size());
    return DecodeThroughLibpng(input, request);
}

Decoded DecodePng(const QString& path, const DecodeRequest& request) {
    if (IsResourcePath(path)) return DecodePngData(ReadPictureFile(path), request);
    const PictureFile file = OpenPictureFile(path);
    // libpng asks for a few kilobytes at a time: read ahead in larger steps.
    std::setvbuf(file.get(), nullptr, _IOFBF, size_t(256) * 1024);
    PngInput input;
    input.file = file.get();
    return Decode(input, request);
}

}  // namespace platform::pictures
