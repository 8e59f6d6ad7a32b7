// Each band gets a decompressor of its own, fed a stream made for it: the
// file's header segments with the frame's height cut to the band, then the
// file's entropy-coded data from the restart marker where the band starts,
// then an end of image. A band decodes one restart interval above its first
// row and one row of MCUs below its last, and keeps neither: chroma
// upsampling looks at the neighbouring rows, and with them in its frame
// every row it keeps is computed from the same samples as in one pass.

#include "JpegBands.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/core/Error.h"

namespace platform::pictures {

namespace {

// What the segments before the scan say.
struct Frame {
    // SOI and the segments a decoder uses, up to and including SOS; the
    // metadata (APP1..APP13, APP15, comments) left out.
    std::vector<uchar> header;
    size_t heightAt = 0;  // where in header the frame's height is
    int width = 0, height = 0;
    int mcuWidth = 0, mcuHeight = 0;
    int iMcuHeight = 0;            // the rows of pixels of one row of iMCUs
    unsigned restartInterval = 0;  // in MCUs
    size_t entropyStart = 0;
};

int Be16(const uchar* p) { return p[0] << 8 | p[1]; }

constexpr uchar kSoi = 0xD8, kSof0 = 0xC0, kSof1 = 0xC1, kDri = 0xDD, kSos = 0xDA, kTem = 0x01;

// Markers that only carry metadata, which no band needs.
bool IsMetadata(uchar marker) {
    return (marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE;
}

// Frames other than baseline and extended sequential Huffman ones
// (progressive, lossless, arithmetic, hierarchical).
bool IsOtherFrame(uchar marker) {
    return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadFrameHeader(const uchar* body, size_t length, Frame* f) {
    if (length < 6 || body[0] != 8) return false;
    f->height = Be16(body + 1);
    f->width = Be16(body + 3);
    const int components = body[5];
    if ((components != 1 && components != 3) || length < 6 + 3 * size_t(components)) return false;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < components; ++c) {
        const int h = body[7 + 3 * c] >> 4, v = body[7 + 3 * c] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return false;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    // A single-component scan's MCU is one block.
    f->mcuWidth = components == 1 ? 8 : 8 * maxH;
    f->mcuHeight = components == 1 ? 8 : 8 * maxV;
    f->iMcuHeight = 8 * maxV;
    return f->width > 0 && f->height > 0;
}

// Reads the segments up to the scan; false for anything but one interleaved
// baseline scan of 8-bit samples with a restart interval.
bool ReadFrame(const uchar* data, size_t size, Frame* f) {
    if (size < 4 || data[0] != 0xFF || data[1] != kSoi) return false;
    f->header.assign(data, data + 2);
    int components = 0;
    for (size_t pos = 2;;) {
        while (pos + 1 < size && data[pos] == 0xFF && data[pos + 1] == 0xFF) ++pos;
        if (pos + 4 > size || data[pos] != 0xFF) return false;
        const uchar marker = data[pos + 1];
        if (marker == kTem || (marker >= JPEG_RST0 && marker <= JPEG_EOI) || IsOtherFrame(marker))
            return false;
        const size_t length = size_t(Be16(data + pos + 2));
        if (length < 2 || pos + 2 + length > size) return false;
        const uchar* body = data + pos + 4;
        if (marker == kSof0 || marker == kSof1) {
            if (components || !ReadFrameHeader(body, length - 2, f)) return false;
            components = body[5];
            f->heightAt = f->header.size() + 5;
        } else if (marker == kDri) {
            if (length < 4) return false;
            f->restartInterval = unsigned(Be16(body));
        } else if (marker == kSos && (!components || length < 3 || body[0] != components)) {
            return false;
        }
        if (!IsMetadata(marker)) f->header.insert(f->header.end(), data + pos, body + length - 2);
        pos += 2 + length;
        if (marker == kSos) {
            f->entropyStart = pos;
            return f->restartInterval > 0;
        }
    }
}

// The entropy-coded data between restart markers: segment i is
// [starts[i], ends[i]). False unless there are exactly `count` segments,
// their markers in order, then the end of the image.
struct Segments {
    std::vector<size_t> starts, ends;
};

bool FindSegments(const uchar* data, size_t size, const Frame& f, size_t count, Segments* s) {
    s->starts.assign(1, f.entropyStart);
    s->ends.clear();
    for (size_t pos = f.entropyStart; pos < size;) {
        const void* hit = std::memchr(data + pos, 0xFF, size - pos);
        if (!hit) return false;
        size_t at = size_t(static_cast<const uchar*>(hit) - data);
        while (at + 1 < size && data[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 1 >= size) return false;
        const uchar marker = data[at + 1];
        pos = at + 2;
        if (marker == 0x00) continue;  // a stuffed 0xFF in the data
        s->ends.push_back(at);
        if (marker == JPEG_EOI) return s->starts.size() == count;
        const size_t n = s->starts.size();
        if (marker != JPEG_RST0 + ((n - 1) & 7) || n == count) return false;
        s->starts.push_back(pos);
    }
    return false;
}

struct BandError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool warned;
};

// One band's decompressor, its stream and where its rows go. Plain memory
// that the longjmp does not touch; cinfo.client_data points back here.
struct Band {
    jpeg_decompress_struct cinfo;
    BandError err;
    jpeg_progress_mgr progress;
    jpeg_source_mgr source;
    Deadline deadline;
    std::vector<uchar> header;
    const uchar* entropy;
    size_t entropySize;
    int piece;  // the next part of the stream to hand out
    int scale;
    JDIMENSION width;
    JDIMENSION skipRows;  // the rows above the band in its frame
    JDIMENSION rows;
    uchar* firstRow;
    qsizetype bytesPerLine;
    // With a reducer: the band's rows go to it through `row`.
    std::unique_ptr<RowReducer::Band> reduced;
    std::vector<uchar> row;
    bool ok;
    bool outOfMemory;  // the reducer could not keep a shared row
};

Band* BandOf(j_common_ptr cinfo) { return static_cast<Band*>(cinfo->client_data); }

void OnBandError(j_common_ptr cinfo) { std::longjmp(BandOf(cinfo)->err.jump, 1); }

// Any warning (corrupt data, a stream that ends early) fails the band: the
// one pass then shows the picture as its own rules say.
void OnBandMessage(j_common_ptr cinfo, int level) {
    if (level < 0) BandOf(cinfo)->err.warned = true;
}

void OnBandProgress(j_common_ptr cinfo) {
    if (BandOf(cinfo)->deadline.Passed()) std::longjmp(BandOf(cinfo)->err.jump, 1);
}

void InitBandSource(j_decompress_ptr) {}
void TermBandSource(j_decompress_ptr) {}

boolean FillBandInput(j_decompress_ptr cinfo) {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    Band* b = BandOf(reinterpret_cast<j_common_ptr>(cinfo));
    switch (b->piece++) {
    case 0:
        b->source.next_input_byte = b->header.data();
        b->source.bytes_in_buffer = b->header.size();
        return TRUE;
    case 1:
        b->source.next_input_byte = b->entropy;
        b->source.bytes_in_buffer = b->entropySize;
        return TRUE;
    case 2: break;
    default: WARNMS(cinfo, JWRN_JPEG_EOF);  // asked for more than the band holds
    }
    b->source.next_input_byte = kEnd;
    b->source.bytes_in_buffer = 2;
    return TRUE;
}

void SkipBandInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillBandInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// A band starts at one of the file's restart markers, so its markers are not
// numbered from 0 as its decompressor expects; their order in the file has
// been checked.
boolean AcceptRestart(j_decompress_ptr cinfo, int desired) {
    if (cinfo->unread_marker >= JPEG_RST0 && cinfo->unread_marker <= JPEG_RST0 + 7) {
        cinfo->unread_marker = 0;
        return TRUE;
    }
    return jpeg_resync_to_restart(cinfo, desired);
}

// The reducer keeps the rows of the result this band shares with the next in
// memory of its own, which may run out. Nothing may be thrown here: an
// exception would leave the thread (and end the program) or cross the
// decompressor's frames.
bool AddReducedRow(Band* b, const uchar* row) noexcept {
    try {
        b->reduced->AddRow(row);
        return true;
    } catch (const std::bad_alloc&) {
        b->outOfMemory = true;
    } catch (...) {  // a lock that failed: the one pass decodes without one
    }
    return false;
}

// Decodes one band into its rows of the target; false on any error or
// warning, or when memory ran out.
bool DecodeBand(Band* b) noexcept {
    b->cinfo.err = jpeg_std_error(&b->err.pub);
    b->err.pub.error_exit = OnBandError;
    b->err.pub.emit_message = OnBandMessage;
    b->cinfo.client_data = b;
    if (setjmp(b->err.jump)) {
        jpeg_destroy_decompress(&b->cinfo);
        return false;
    }
    jpeg_create_decompress(&b->cinfo);
    j_decompress_ptr cinfo = &b->cinfo;
    b->progress.progress_monitor = OnBandProgress;
    cinfo->progress = &b->progress;
    b->source = {nullptr,       0, InitBandSource, FillBandInput, SkipBandInput, AcceptRestart,
                 TermBandSource};
    cinfo->src = &b->source;
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_EXT_BGRX;
    cinfo->scale_num = unsigned(b->scale);
    cinfo->scale_denom = 8;
    jpeg_start_decompress(cinfo);
    const JDIMENSION end = b->skipRows + b->rows;
    if (cinfo->output_width != b->width || cinfo->output_height < end ||
        jpeg_skip_scanlines(cinfo, b->skipRows) != b->skipRows)
        std::longjmp(b->err.jump, 1);
    while (cinfo->output_scanline < end) {
        JSAMPROW row = b->reduced
                           ? b->row.data()
                           : b->firstRow + b->bytesPerLine * (cinfo->output_scanline - b->skipRows);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) std::longjmp(b->err.jump, 1);
        if (b->reduced && !AddReducedRow(b, row)) std::longjmp(b->err.jump, 1);
    }
    jpeg_destroy_decompress(cinfo);  // the rest of its stream is not needed
    return !b->err.warned;
}

// Cuts the picture into `count` bands of whole segments of `segmentRows`
// pixel rows each (the last may be shorter).
std::vector<std::unique_ptr<Band>> PlanBands(const uchar* data, const Frame& f, const Segments& s,
                                             int segmentRows, int count, const BandTarget& target,
                                             Deadline deadline) {
    const int segments = int(s.starts.size());
    // Pixel rows of the full-size picture to rows of the target: all of them
    // are multiples of 8.
    auto scaled = [&](int rows) { return JDIMENSION(rows / 8 * target.scale); };
    std::vector<std::unique_ptr<Band>> bands;
    for (int i = 0; i < count; ++i) {
        const int first = i * segments / count, end = (i + 1) * segments / count;
        const bool last = end == segments;
        const int above = first > 0 ? first - 1 : 0;  // the segment the frame starts with
        const int below = last ? segments - 1 : end;  // the one it ends with
        const int top = above * segmentRows;
        const int bottom = last ? f.height : std::min(f.height, end * segmentRows + f.mcuHeight);
        auto b = std::make_unique<Band>();  // value-initialised: all zero
        b->header = f.header;
        b->header[f.heightAt] = uchar((bottom - top) >> 8);
        b->header[f.heightAt + 1] = uchar(bottom - top);
        b->entropy = data + s.starts[size_t(above)];
        b->entropySize = s.ends[size_t(below)] - s.starts[size_t(above)];
        b->deadline = deadline;
        b->scale = target.scale;
        b->width = JDIMENSION(target.width);
        b->skipRows = scaled(first * segmentRows - top);
        const JDIMENSION firstRow = scaled(first * segmentRows);
        b->rows =
            last ? JDIMENSION(target.height) - firstRow : scaled(end * segmentRows) - firstRow;
        b->firstRow = target.pixels + target.bytesPerLine * qsizetype(firstRow);
        b->bytesPerLine = target.bytesPerLine;
        if (target.reducer) {
            b->reduced = std::make_unique<RowReducer::Band>(*target.reducer, int(firstRow),
                                                            int(firstRow + b->rows));
            b->row.resize(size_t(target.width) * 4);
        }
        bands.push_back(std::move(b));
    }
    return bands;
}

// Runs every band, the first on this thread; false unless all succeeded.
// Throws std::bad_alloc, once every thread has ended, when memory ran out
// for a thread or in a band.
bool RunBands(const std::vector<std::unique_ptr<Band>>& bands) {
    std::vector<std::thread> threads;
    threads.reserve(bands.size());
    bool started = true, outOfMemory = false;
    for (size_t i = 1; i < bands.size() && started; ++i) {
        try {
            Band* b = bands[i].get();
            threads.emplace_back([b] { b->ok = DecodeBand(b); });
        } catch (const std::system_error&) {
            started = false;  // no thread to be had: one pass instead
        } catch (const std::bad_alloc&) {
            started = false;
            outOfMemory = true;
        }
    }
    bands[0]->ok = started && DecodeBand(bands[0].get());
    for (std::thread& t : threads) t.join();
    for (const auto& b : bands) outOfMemory = outOfMemory || b->outOfMemory;
    if (outOfMemory) throw std::bad_alloc();
    return started && std::all_of(bands.begin(), bands.end(), [](const auto& b) { return b->ok; });
}

}  // namespace

int DecodeJpegInBands(const uchar* data, size_t size, const BandTarget& target, Deadline deadline,
                      int maxBands) {
    Frame f;
    if (!ReadFrame(data, size, &f)) return 0;
    const int mcusAcross = (f.width + f.mcuWidth - 1) / f.mcuWidth;
    const int mcuRows = (f.height + f.mcuHeight - 1) / f.mcuHeight;
    if (f.restartInterval % unsigned(mcusAcross) != 0) return 0;
    const int rowsPerSegment = int(f.restartInterval / unsigned(mcusAcross));
    const int segmentRows = rowsPerSegment * f.mcuHeight;
    if (segmentRows % f.iMcuHeight != 0) return 0;
    const int segments = (mcuRows + rowsPerSegment - 1) / rowsPerSegment;
    // A band decodes a segment above its own: with fewer than two of its
    // own, that would cost more than the threads save.
    const int count = std::min(maxBands, segments / 2);
    if (count < 2) return 0;
    Segments s;
    if (!FindSegments(data, size, f, size_t(segments), &s)) return 0;
    // Memory that runs out fails the picture, as it does in one pass.
    try {
        const auto bands = PlanBands(data, f, s, segmentRows, count, target, deadline);
        return RunBands(bands) ? count : 0;
    } catch (const std::bad_alloc&) {
        throw Error(QStringLiteral("Not enough memory for the JPEG picture"));
    }
}

}  // namespace platform::pictures
