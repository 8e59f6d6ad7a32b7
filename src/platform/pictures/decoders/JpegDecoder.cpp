// JPEG through libjpeg-turbo, called directly: the picture is decoded at the
// smallest DCT scale with a vectorised inverse DCT that still covers the
// largest size at which it can be shown, straight into Qt's RGB32 byte
// order; its rows are reduced to that size as they come (RowReducer) where
// it is smaller, and the result turned upright by its EXIF orientation.
// Shown at its own size, only the part that shows is decoded, at full
// resolution: the stored rows and columns under it, then turned upright. A
// large baseline picture with restart markers at the starts of its MCU rows
// is decoded in bands on several threads.

#include "JpegDecoder.h"
#include "JpegBands.h"
#include "platform/core/Error.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/Orientation.h"
#include "platform/pictures/ReadFile.h"
#include "platform/pictures/RowReducer.h"
#include "platform/pictures/Scale.h"

#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <memory>
#include <vector>

#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace platform::pictures {

namespace {

// libjpeg's default error handler ends the process. This one jumps back to
// the setjmp of the stage that called into the library.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// A file is read in chunks of this size as decoding goes, by the source
// below: libjpeg-turbo takes its fast Huffman path only while several
// kilobytes are buffered, which its own 4 KB stdio source seldom has; and
// the whole file is never held.
constexpr size_t kReadChunk = size_t(256) * 1024;

// libjpeg's source over an open file, refilled kReadChunk bytes at a time.
struct FileSource {
    jpeg_source_mgr pub;
    FILE* file;
    JOCTET* buffer;  // kReadChunk bytes
    bool started;
    bool atEnd;  // the file gave all it had: no more reads
};

// Everything the two stages share lives here, in memory that the longjmp
// does not touch: no C++ object is alive across a setjmp.
struct Job {
    jpeg_decompress_struct cinfo;
    // The source: a file, or bytes in memory.
    FileSource fileSource;
    const uchar* data;
    unsigned long size;
    ErrorManager err;
    jpeg_progress_mgr progress;
    // The first stage's result.
    int orientation;
    // The second stage's input and result: the output rows firstRow up to
    // endRow, of which rowsDone were decoded. With `crop`, only the columns
    // cropX to cropX + cropWidth are decoded (libjpeg widens them to whole
    // iMCUs) and rowWidth of them, from regionX on, are kept.
    uchar* pixels;
    qsizetype bytesPerLine;
    bool crop;
    JDIMENSION cropX, cropWidth, regionX, rowWidth;
    JDIMENSION firstRow, endRow;
    uchar* scratch;  // a decoded row before it is kept (crops, CMYK), else null
    // When set, the rows go to it through reducedRow instead of to pixels.
    RowReducer::Band* reducer;
    uchar* reducedRow;
    bool cmyk;
    bool adobeInverted;
    JDIMENSION rowsDone;
    Deadline deadline;
    bool timedOut;
    bool damaged;  // a warning (corrupt data, the file's early end) or rows left out
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (corrupt data, a premature end of the file) are not errors: the
// picture shows as far as it decoded, and says it is not all there. Level 0
// and above are libjpeg's traces.
void OnMessage(j_common_ptr common, int level) {
    if (level >= 0) return;
    auto* job = reinterpret_cast<Job*>(common);  // cinfo is the job's first member
    job->damaged = true;
}

[[noreturn]] void Stop(j_decompress_ptr cinfo, const char* why) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", why);
    std::longjmp(err->jump, 1);
}

// libjpeg calls this once for every row of blocks it absorbs from a scan and
// once for every call that reads scanlines: the decode stops when its time
// is up, and an excessive number of scans is refused before it costs
// minutes.
void OnProgress(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* job = reinterpret_cast<Job*>(cinfo);  // cinfo is the job's first member
    if (cinfo->input_scan_number > kMaxJpegScans) Stop(cinfo, "too many progressive scans");
    if (job->deadline.Passed()) {
        job->timedOut = true;
        Stop(cinfo, "the decoding took too long");
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    size_t n = src->atEnd ? 0 : std::fread(src->buffer, 1, kReadChunk, src->file);
    if (n == 0) {
        src->atEnd = true;
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file: end it here, as libjpeg's own sources do, and
        // show what decoded.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->started = true;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// Stage one: the header and the APP1 segments. Returns false on error.
bool ReadHeader(Job* job) {
    if (setjmp(job->err.jump)) return false;
    if (job->fileSource.file) {
        FileSource& src = job->fileSource;
        src.pub.init_source = InitSource;
        src.pub.fill_input_buffer = FillInput;
        src.pub.skip_input_data = SkipInput;
        src.pub.resync_to_restart = jpeg_resync_to_restart;
        src.pub.term_source = TermSource;
        job->cinfo.src = &src.pub;
    } else {
        jpeg_mem_src(&job->cinfo, job->data, job->size);
    }
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(job->err.message, sizeof job->err.message, "no picture in the file");
        return false;
    }
    job->orientation = 1;
    for (jpeg_saved_marker_ptr m = job->cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        // fromRawData does not copy, and the orientation is read at once.
        const int o = ExifOrientation(
            QByteArray::fromRawData(reinterpret_cast<const char*>(m->data), int(m->data_length)));
        if (o != 1) {
            job->orientation = o;
            break;
        }
    }
    return true;
}

// Adobe writes CMYK JPEGs inverted; others store plain CMYK.
void CmykToRgb32(const uchar* in, uchar* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = uchar(y * k / 255);
        out[1] = uchar(m * k / 255);
        out[2] = uchar(c * k / 255);
        out[3] = 255;
    }
}

void KeepRow(const Job& job, const uchar* from, uchar* row) {
    if (job.cmyk)
        CmykToRgb32(from, row, job.rowWidth, job.adobeInverted);
    else
        std::memcpy(row, from, size_t(job.rowWidth) * 4);
}

// Stage two: the scanlines. Returns false when an error stopped it; the
// rows decoded until then are counted in job->rowsDone. A crop stops after
// its last row, without reading the rest of the file.
bool ReadPixels(Job* job) {
    if (setjmp(job->err.jump)) return false;
    jpeg_decompress_struct& cinfo = job->cinfo;
    jpeg_start_decompress(&cinfo);
    if (job->crop) {
        jpeg_crop_scanline(&cinfo, &job->cropX, &job->cropWidth);
        if (jpeg_skip_scanlines(&cinfo, job->firstRow) != job->firstRow) return true;
    }
    uchar* const scratch = job->scratch;
    RowReducer::Band* const reducer = job->reducer;
    const uchar* kept = scratch ? scratch + 4 * size_t(job->regionX - job->cropX) : nullptr;
    while (cinfo.output_scanline < job->endRow) {
        uchar* row =
            reducer ? job->reducedRow
                    : job->pixels + job->bytesPerLine * (cinfo.output_scanline - job->firstRow);
        JSAMPROW target = scratch ? scratch : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (scratch) KeepRow(*job, kept, row);
        if (reducer) reducer->AddRow(row);
        job->rowsDone = cinfo.output_scanline - job->firstRow;
    }
    if (job->crop)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    return true;
}

void Destroy(Job* job) {
    // jpeg_destroy does not report errors, but keep a landing place anyway.
    if (setjmp(job->err.jump)) return;
    jpeg_destroy_decompress(&job->cinfo);
}

// The coefficients libjpeg keeps for the whole frame of a multi-scan
// picture (2 bytes a coefficient, 64 a block, every component at its own
// sampling, padded to whole MCUs); a single-scan picture needs only a row
// of blocks.
qint64 CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo))) return 0;
    qint64 bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const qint64 mcuW = 8LL * cinfo.max_h_samp_factor, mcuH = 8LL * cinfo.max_v_samp_factor;
        const qint64 mcusAcross = (qint64(cinfo.image_width) + mcuW - 1) / mcuW;
        const qint64 mcusDown = (qint64(cinfo.image_height) + mcuH - 1) / mcuH;
        bytes += mcusAcross * comp.h_samp_factor * mcusDown * comp.v_samp_factor * 64 * 2;
    }
    return bytes;
}

QString Message(const Job& job) {
    return QStringLiteral("Cannot decode the JPEG picture: %1")
        .arg(QString::fromLocal8Bit(job.err.message));
}

[[noreturn]] void TooLarge(QSize stored) {
    throw Error(QStringLiteral("The JPEG picture is too large (%1 x %2)")
                    .arg(stored.width())
                    .arg(stored.height()));
}

// The stored size from the header, within the bounds.
QSize CheckedSize(const jpeg_decompress_struct& cinfo, const DecodeRequest& request) {
    const QSize stored(int(cinfo.image_width), int(cinfo.image_height));
    if (stored.isEmpty() || stored.width() > kMaxSide || stored.height() > kMaxSide)
        throw Error(QStringLiteral("Cannot decode the JPEG picture: bad dimensions"));
    if (qint64(stored.width()) * stored.height() > request.maxSourcePixels) TooLarge(stored);
    return stored;
}

// Decodes job->firstRow to job->endRow into `image` (set up by the caller);
// a decode that an error stopped shows the rows it reached, the others mid
// grey.
void ReadInto(Job* job, QImage& image) {
    job->pixels = image.bits();
    job->bytesPerLine = image.bytesPerLine();
    const bool ok = ReadPixels(job);
    if (!ok && (job->rowsDone == 0 || job->timedOut)) throw Error(Message(*job));
    job->damaged = job->damaged || !ok;
    for (int y = int(job->rowsDone); y < image.height(); ++y)
        std::memset(image.scanLine(y), 0x80, size_t(image.width()) * 4);
}

// The same with the rows reduced as they come; the rows an error left out
// are mid grey, as above.
QImage ReadReduced(Job* job, RowReducer& reducer, int width, int height) {
    std::vector<uchar> row(size_t(width) * 4);
    const auto band = std::make_unique<RowReducer::Band>(reducer, 0, height);
    job->reducer = band.get();
    job->reducedRow = row.data();
    const bool ok = ReadPixels(job);
    job->reducer = nullptr;
    if (!ok && (job->rowsDone == 0 || job->timedOut)) throw Error(Message(*job));
    job->damaged = job->damaged || !ok;
    std::fill(row.begin(), row.end(), uchar(0x80));
    for (int y = int(job->rowsDone); y < height; ++y) band->AddRow(row.data());
    return reducer.Take();
}

QImage Upright(QImage image, int orientation) {
    if (orientation == 1) return image;
    return ApplyOrientation(image, orientation);
}

// Smaller pictures are decoded in one pass: they take a few milliseconds on
// one core, and bands would gain nothing that shows.
constexpr qint64 kMinBandedPixels = 1000LL * 1000;

// The file's bytes, if it is no larger than `budget`; empty when it is, or
// when it cannot be read.
std::vector<uchar> ReadWholeFile(FILE* file, qint64 budget) {
    struct stat st {};
    const int fd = fileno(file);
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > std::min(budget, kMaxFileBytes))
        return {};
    std::vector<uchar> bytes(size_t(st.st_size));
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) return {};
        done += size_t(n);
    }
    return bytes;
}

// The bands a picture may be decoded in at most.
int MaxBands(const JpegThreads& threads) {
    return threads.max > 0 ? threads.max : QThread::idealThreadCount();
}

// Decodes the whole picture into `image`, or into `reducer` when it is set,
// in bands when the file allows it and it pays; returns the number of bands,
// 0 when it did not.
int DecodeInBands(Job* job, QImage& image, RowReducer* reducer, int scale, qint64 budget,
                  const JpegThreads& threads) {
    const jpeg_decompress_struct& cinfo = job->cinfo;
    const int maxBands = MaxBands(threads);
    if (maxBands < 2 || cinfo.restart_interval == 0 || cinfo.progressive_mode || cinfo.arith_code ||
        job->cmyk || qint64(cinfo.image_width) * cinfo.image_height < kMinBandedPixels)
        return 0;
    const BandTarget target{image.bits(),
                            image.bytesPerLine(),
                            int(cinfo.output_width),
                            int(cinfo.output_height),
                            scale,
                            reducer};
    if (job->data) return DecodeJpegInBands(job->data, job->size, target, job->deadline, maxBands);
    // Bands need the file at hand; read whole, it counts in the bound.
    const std::vector<uchar> file = ReadWholeFile(job->fileSource.file, budget);
    if (file.empty()) return 0;
    return DecodeJpegInBands(file.data(), file.size(), target, job->deadline, maxBands);
}

void PrepareColour(Job* job) {
    jpeg_decompress_struct& cinfo = job->cinfo;
    job->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    job->adobeInverted = cinfo.saw_Adobe_marker;
    cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
}

// The decoded rows, each reduced to `reduced` as it comes; in bands where
// the file allows it.
QImage DecodeReduced(Job* job, QSize reduced, int n, qint64 left, const JpegThreads& threads) {
    const jpeg_decompress_struct& cinfo = job->cinfo;
    const QSize decoded(int(cinfo.output_width), int(cinfo.output_height));
    auto reducer = std::make_unique<RowReducer>(decoded, reduced);
    if (reducer->IsNull()) throw Error(QStringLiteral("Not enough memory for the JPEG picture"));
    QImage none;
    const int bands = DecodeInBands(job, none, reducer.get(), n, left, threads);
    if (threads.bands) *threads.bands = std::max(bands, 1);
    if (bands) return reducer->Take();
    // Bands that failed may have left sums behind: one pass starts afresh
    // (the first result let go before the second is made, within the bound).
    reducer.reset();
    reducer = std::make_unique<RowReducer>(decoded, reduced);
    if (reducer->IsNull()) throw Error(QStringLiteral("Not enough memory for the JPEG picture"));
    std::vector<uchar> cmykRow(job->cmyk ? size_t(decoded.width()) * 4 : 0);
    job->scratch = job->cmyk ? cmykRow.data() : nullptr;
    job->rowWidth = cinfo.output_width;
    job->endRow = cinfo.output_height;
    return ReadReduced(job, *reducer, decoded.width(), decoded.height());
}

// The decoded rows as they are.
QImage DecodeAsIs(Job* job, int n, qint64 left, const JpegThreads& threads) {
    const jpeg_decompress_struct& cinfo = job->cinfo;
    const QSize out(int(cinfo.output_width), int(cinfo.output_height));
    QImage image(out, QImage::Format_RGB32);
    if (image.isNull()) throw Error(QStringLiteral("Not enough memory for the JPEG picture"));
    const int bands = DecodeInBands(job, image, nullptr, n, left, threads);
    if (threads.bands) *threads.bands = std::max(bands, 1);
    if (bands) return image;

    std::vector<uchar> cmykRow(job->cmyk ? size_t(out.width()) * 4 : 0);
    job->scratch = job->cmyk ? cmykRow.data() : nullptr;
    job->rowWidth = cinfo.output_width;
    job->endRow = cinfo.output_height;
    ReadInto(job, image);
    return image;
}

// The whole picture, for the largest size at which it shows (maxDisplay).
QImage DecodeWhole(Job* job, const DecodeTarget& target, const JpegThreads& threads) {
    jpeg_decompress_struct& cinfo = job->cinfo;
    const QSize stored(int(cinfo.image_width), int(cinfo.image_height));
    const int orientation = job->orientation;
    const QSize storedTarget =
        SwapsAxes(orientation) ? target.maxDisplay.transposed() : target.maxDisplay;
    // The pixels at scale n/8: the result (a copy more to turn it upright),
    // and the reducer's sums for each band where the result is reduced.
    const qint64 copies = orientation == 1 ? 1 : 2;
    auto pixelBytes = [&](int n) {
        const QSize s = DctScaledSize(stored, n), r = ReducedSize(s, storedTarget);
        const qint64 sums = r == s ? 0 : RowReducer::BandBytes(s.width()) * MaxBands(threads);
        return qint64(r.width()) * r.height() * 4 * copies + sums;
    };
    // The fastest of the scales that cover the target, or the largest that
    // fits the bound when that one does not: the picture shows at the
    // resolution it could be decoded at.
    const qint64 working = CoefficientBytes(cinfo);
    int n = FastDctScale(ChooseDctScale(stored, storedTarget));
    for (;; --n) {
        if (working + pixelBytes(n) <= target.maxBytes) break;
        if (n == 1) TooLarge(stored);
    }
    cinfo.scale_num = unsigned(n);
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    const QSize out(int(cinfo.output_width), int(cinfo.output_height));
    // libjpeg's own allocations, the coefficient buffer above all, are held
    // to what the bound leaves beside the output.
    const qint64 left = target.maxBytes - pixelBytes(n);
    cinfo.mem->max_memory_to_use = long(std::max<qint64>(left, 1));
    const QSize reduced = ReducedSize(out, storedTarget);
    QImage image = reduced == out ? DecodeAsIs(job, n, left, threads)
                                  : DecodeReduced(job, reduced, n, left, threads);
    return Upright(std::move(image), orientation);
}

// Only `region` of the upright picture, at full resolution.
QImage DecodeRegion(Job* job, const DecodeTarget& target, QRect region) {
    jpeg_decompress_struct& cinfo = job->cinfo;
    const QSize stored(int(cinfo.image_width), int(cinfo.image_height));
    const int orientation = job->orientation;
    const QRect rect = StoredRect(region, stored, orientation);
    const qint64 copies = orientation == 1 ? 1 : 2;
    // The bound counts the region's pixels, not the picture's.
    const qint64 scratchBytes = qint64(stored.width()) * 4;
    const qint64 ours = qint64(rect.width()) * rect.height() * 4 * copies + scratchBytes;
    if (CoefficientBytes(cinfo) + ours > target.maxBytes) TooLarge(stored);
    cinfo.mem->max_memory_to_use = long(target.maxBytes - ours);

    QImage image(rect.size(), QImage::Format_RGB32);
    if (image.isNull()) throw Error(QStringLiteral("Not enough memory for the JPEG picture"));
    std::vector<uchar> scratch(static_cast<size_t>(scratchBytes));
    // Fancy upsampling computes a crop's outermost columns from the chroma
    // at its edge, not from the samples beyond it: one chroma sample more
    // on each side keeps the region's own columns as in a full decode. A
    // progressive picture whose refinement scans are missing has its blocks
    // smoothed from the two blocks on either side, and a crop stands in its
    // own first block for those to its left: two blocks more on the left.
    const int margin = cinfo.max_h_samp_factor;
    const int smoothing = cinfo.progressive_mode ? 2 * 8 * cinfo.max_h_samp_factor : 0;
    const int cropLeft = std::max(rect.left() - margin - smoothing, 0);
    const int cropRight = std::min(rect.x() + rect.width() + margin, stored.width());
    job->crop = true;
    job->cropX = JDIMENSION(cropLeft);
    job->cropWidth = JDIMENSION(cropRight - cropLeft);
    job->regionX = JDIMENSION(rect.x());
    job->rowWidth = JDIMENSION(rect.width());
    job->firstRow = JDIMENSION(rect.y());
    job->endRow = JDIMENSION(rect.y() + rect.height());
    job->scratch = scratch.data();
    ReadInto(job, image);
    return Upright(std::move(image), orientation);
}

// Decodes from the file source or from job->data, whichever is set.
Decoded Decode(Job* job, const DecodeRequest& request, const JpegThreads& threads) {
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = OnError;
    job->err.pub.emit_message = OnMessage;
    job->progress.progress_monitor = OnProgress;
    job->deadline = Deadline::For(request);
    jpeg_create_decompress(&job->cinfo);
    job->cinfo.mem->max_memory_to_use = long(std::min<qint64>(request.maxBytes, LONG_MAX));
    job->cinfo.progress = &job->progress;

    struct Guard {
        Job* job;
        ~Guard() { Destroy(job); }
    } guard{job};

    if (!ReadHeader(job)) throw Error(Message(*job));
    const QSize stored = CheckedSize(job->cinfo, request);
    Decoded result;
    result.size = UprightSize(stored, job->orientation);
    if (request.sizeOnly) return result;

    const DecodeTarget target = Resolve(request, result.size);
    PrepareColour(job);
    const QRect region = PartToDecode(target, result.size);
    if (region.size() == result.size) {
        result.image = DecodeWhole(job, target, threads);
    } else {
        result.image = DecodeRegion(job, target, region);
        result.part = region;
    }
    result.complete = !job->damaged;
    return result;
}

}  // namespace

Decoded DecodeJpegData(const QByteArray& data, const DecodeRequest& request) {
    return DecodeJpegDataOnThreads(data, request, {});
}

Decoded DecodeJpeg(const QString& path, const DecodeRequest& request) {
    return DecodeJpegOnThreads(path, request, {});
}

Decoded DecodeJpegDataOnThreads(const QByteArray& data, const DecodeRequest& request,
                                JpegThreads threads) {
    if (data.size() < 2)
        throw Error(QStringLiteral("Cannot decode the JPEG picture: the file is too short"));
    // The job is large and plain: on the heap, value-initialised (all zero).
    const auto job = std::make_unique<Job>();
    job->data = reinterpret_cast<const uchar*>(data.constData());
    job->size = static_cast<unsigned long>(data.size());
    return Decode(job.get(), request, threads);
}

Decoded DecodeJpegOnThreads(const QString& path, const DecodeRequest& request,
                            JpegThreads threads) {
    if (IsResourcePath(path))
        return DecodeJpegDataOnThreads(ReadPictureFile(path), request, threads);
    const PictureFile file = OpenPictureFile(path);
    const std::unique_ptr<JOCTET[]> buffer(new JOCTET[kReadChunk]);
    const auto job = std::make_unique<Job>();  // all zero, as above
    job->fileSource.file = file.get();
    job->fileSource.buffer = buffer.get();
    return Decode(job.get(), request, threads);
}

}  // namespace platform::pictures
