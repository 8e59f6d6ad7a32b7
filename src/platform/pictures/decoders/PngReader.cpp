// The reader of its own for the PNGs most files are: bit depth 8, not
// interlaced, any colour type, with or without a palette and tRNS. zlib's
// inflate is most of libpng's time on such a picture; ISA-L inflates the
// same stream about twice as fast, and libpng cannot use it.
//
// It gives the same picture as libpng for the same bytes. The chunks before
// the image data are checked as libpng checks them (critical chunks' CRCs
// are errors, ancillary chunks are skipped: libpng is told to drop them
// all), and the pixels are expanded as libpng's transformations
// expand them. The image data is only taken when it is clean: every IDAT
// CRC right, the stream whole with its Adler-32, every filter byte known.
// Anything else (a truncated file, a broken stream) goes to libpng, which
// decides how much of it shows: that depends on how zlib takes in its
// input row by row, which another inflater cannot follow.
//
// Hostile input: every length is checked before it is used, the scratch is
// bounded by the request's memory bound, the deadline is checked every row,
// and image data is only inflated as far as the rows need.

#include "PngReader.h"
#include "platform/core/Error.h"
#include "platform/pictures/BoxReducer.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/Scale.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::pictures {

bool PngInput::Read(uchar* out, size_t n) {
    if (file) return std::fread(out, 1, n, file) == n;
    if (n > size - pos) return false;
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
}

size_t PngInput::Take(const uchar** out, uchar* scratch, size_t n) {
    if (file) {
        *out = scratch;
        return std::fread(scratch, 1, n, file);
    }
    n = std::min(n, size - pos);
    *out = data + pos;
    pos += n;
    return n;
}

void PngInput::Rewind() {
    if (file)
        std::rewind(file);
    else
        pos = 0;
}

int ChoosePngFactor(QSize size, bool interlaced, const DecodeTarget& target, qint64 workingBytes) {
    if (qint64(size.width()) * size.height() > target.maxSourcePixels) return 0;
    if (!target.region.isEmpty()) {
        const QRect part = target.region & QRect(QPoint(0, 0), size);
        const qint64 cost = qint64(part.width()) * part.height() * 4 + workingBytes;
        return !part.isEmpty() && cost <= target.maxBytes ? 1 : 0;
    }
    if (interlaced)  // read whole: no reducing while its rows arrive
        return qint64(size.width()) * size.height() * 4 + workingBytes <= target.maxBytes ? 1 : 0;
    const qint64 row = qint64(size.width()) * 4;
    return ChooseBoxFactorWithin(size, target.maxDisplay, target.maxBytes,
                                 [&](int k) { return (k > 1 ? 2 * row : 0) + workingBytes; });
}

void FillMissingRows(QImage& image, int from, bool alpha) {
    const QRgb missing = alpha ? 0u : 0xff000000u;
    for (int y = std::max(from, 0); y < image.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), missing);
}

namespace {

constexpr quint32 Tag(const char (&name)[5]) {
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 |
           quint32(uchar(name[2])) << 8 | quint32(uchar(name[3]));
}
constexpr quint32 kIHDR = Tag("IHDR"), kPLTE = Tag("PLTE"), kIDAT = Tag("IDAT"),
                  kIEND = Tag("IEND"), kTRNS = Tag("tRNS");
// libpng refuses lengths past 2^31 - 1. A longer chunk it skips is only
// read through (its chunk size limit bounds what it keeps, and nothing of
// a skipped chunk is kept).
constexpr quint32 kMaxLength = 0x7fffffffU;
// The image data is read in blocks of this size.
constexpr size_t kReadBlock = size_t(64) * 1024;
// The rows inflated at a time: about this many bytes (fewer when the
// memory bound is tight).
constexpr qint64 kInflateBytes = qint64(512) * 1024;

quint32 Be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint32 Crc(quint32 crc, const uchar* p, size_t n) { return crc32_gzip_refl(crc, p, n); }

bool IsCritical(quint32 type) { return (type & 0x20000000U) == 0; }

struct Header {
    quint32 width, height;
    int colour;    // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int channels;  // bytes a pixel
};

// The signature and IHDR, when they make a picture this reader takes. A
// header libpng would refuse is not taken either: libpng says why.
std::optional<Header> ReadHeader(PngInput& in) {
    static const uchar kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uchar b[33];
    if (!in.Read(b, sizeof b) || std::memcmp(b, kSignature, 8) != 0) return std::nullopt;
    if (Be32(b + 8) != 13 || Be32(b + 12) != kIHDR || Crc(0, b + 12, 17) != Be32(b + 29))
        return std::nullopt;
    const uchar* d = b + 16;
    const Header h{Be32(d), Be32(d + 4), d[9], 0};
    if (h.width == 0 || h.height == 0 || h.width > quint32(kMaxSide) ||
        h.height > quint32(kMaxSide))
        return std::nullopt;
    if (d[8] != 8 || d[10] != 0 || d[11] != 0 || d[12] != 0) return std::nullopt;
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (h.colour > 6 || kChannels[h.colour] == 0) return std::nullopt;
    return Header{h.width, h.height, h.colour, kChannels[h.colour]};
}

// Why reading stopped: the file is broken here (the rows before it still
// show) or the deadline passed (the picture fails).
struct Stop {
    QString message;
};

[[noreturn]] void StopAt(quint32 type, const char* message) {
    const char name[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
    throw Stop{QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(message))};
}

[[noreturn]] void StopWith(const char* message) { throw Stop{QLatin1String(message)}; }

// The image data is flawed: the file goes to libpng.
struct Fallback {};

Error TooLong() {
    return Error(QStringLiteral("Cannot decode the PNG picture: the decoding took too long"));
}

// The buffers of rows passed from the inflating thread to the other.
constexpr int kSlots = 3;

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// ---- Unfiltering (all five filters). Plain loops over a fixed pixel
// size: measured here, they beat SSE2 a pixel at a time (libpng's way) by
// half, the three or four bytes of a pixel being independent chains.

uchar Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

template <int Bpp>
void UnfilterAs(int filter, uchar* x, const uchar* p, size_t n) {
    switch (filter) {
    case 1:
        for (size_t i = Bpp; i < n; ++i) x[i] = uchar(x[i] + x[i - Bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) x[i] = uchar(x[i] + p[i]);
        break;
    case 3:
        for (size_t i = 0; i < Bpp; ++i) x[i] = uchar(x[i] + (p[i] >> 1));
        for (size_t i = Bpp; i < n; ++i) x[i] = uchar(x[i] + ((x[i - Bpp] + p[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < Bpp; ++i) x[i] = uchar(x[i] + p[i]);
        for (size_t i = Bpp; i < n; ++i) x[i] = uchar(x[i] + Paeth(x[i - Bpp], p[i], p[i - Bpp]));
        break;
    default: break;
    }
}

// Undoes the row's filter in place; p is the previous row, unfiltered
// (zeros above the first).
void Unfilter(int filter, uchar* x, const uchar* p, size_t n, int bpp) {
    switch (bpp) {
    case 1: return UnfilterAs<1>(filter, x, p, n);
    case 2: return UnfilterAs<2>(filter, x, p, n);
    case 3: return UnfilterAs<3>(filter, x, p, n);
    default: return UnfilterAs<4>(filter, x, p, n);
    }
}

// ---- Unfiltering an opaque RGB row and adding it to the box reducer's
// sums in one pass over it, each pixel as it is made: the sums' additions
// fill the time the filters' chains of dependent bytes leave idle, and the
// row is read once instead of three times (unfilter, expand, reduce).

template <int Filter>
uchar Unfiltered(uchar raw, uchar left, uchar up, uchar upLeft) {
    switch (Filter) {
    case 1: return uchar(raw + left);
    case 2: return uchar(raw + up);
    case 3: return uchar(raw + ((left + up) >> 1));
    case 4: return uchar(raw + Paeth(left, up, upLeft));
    default: return raw;
    }
}

template <int Filter>
void UnfilterRgbIntoSums(uchar* x, const uchar* p, int width, int k, quint32* sums) {
    uchar left[3] = {0, 0, 0}, upLeft[3] = {0, 0, 0};
    int column = 0;
    for (int i = 0; i < width; ++i, x += 3, p += 3) {
        for (int c = 0; c < 3; ++c) {
            x[c] = Unfiltered<Filter>(x[c], left[c], p[c], upLeft[c]);
            left[c] = x[c];
            upLeft[c] = p[c];
            sums[c] += x[c];
        }
        if (++column == k) {
            column = 0;
            sums += 4;
        }
    }
}

void UnfilterRgbIntoSums(int filter, uchar* x, const uchar* p, int width, int k, quint32* sums) {
    switch (filter) {
    case 1: return UnfilterRgbIntoSums<1>(x, p, width, k, sums);
    case 2: return UnfilterRgbIntoSums<2>(x, p, width, k, sums);
    case 3: return UnfilterRgbIntoSums<3>(x, p, width, k, sums);
    case 4: return UnfilterRgbIntoSums<4>(x, p, width, k, sums);
    default: return UnfilterRgbIntoSums<0>(x, p, width, k, sums);
    }
}

// ---- Expanding to 4 bytes a pixel, as libpng's expand, gray-to-RGB and
// filler give them: the red byte at offset R, blue at B (BGRA for Qt's
// formats, RGBA for the box reducer).

struct Colours {
    int colour = 0;
    bool alpha = false;  // an alpha channel, or a valid tRNS
    bool key = false;    // a tRNS colour key (grey or RGB)
    uchar keyRgb[3] = {0, 0, 0};
    // The palette with its transparency, in RGBA order; black past its end.
    uchar palette[256][4] = {};
};

template <int R, int B>
void Put(uchar* dst, uchar r, uchar g, uchar b, uchar a) {
    dst[R] = r;
    dst[1] = g;
    dst[B] = b;
    dst[3] = a;
}

template <int R, int B>
void ExpandRow(const Colours& c, const uchar* s, int count, uchar* d) {
    const uchar* k = c.keyRgb;
    switch (c.colour) {
    case 0:
        for (int i = 0; i < count; ++i, ++s, d += 4)
            Put<R, B>(d, s[0], s[0], s[0], c.key && s[0] == k[0] ? 0 : 255);
        break;
    case 2:
        for (int i = 0; i < count; ++i, s += 3, d += 4) {
            const bool clear = c.key && s[0] == k[0] && s[1] == k[1] && s[2] == k[2];
            Put<R, B>(d, s[0], s[1], s[2], clear ? 0 : 255);
        }
        break;
    case 3:
        for (int i = 0; i < count; ++i, ++s, d += 4) {
            const uchar* e = c.palette[s[0]];
            Put<R, B>(d, e[0], e[1], e[2], e[3]);
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i, s += 2, d += 4) Put<R, B>(d, s[0], s[0], s[0], s[1]);
        break;
    default:
        for (int i = 0; i < count; ++i, s += 4, d += 4) Put<R, B>(d, s[0], s[1], s[2], s[3]);
        break;
    }
}

// ---- The reader.

class Reader {
public:
    Reader(PngInput& in, const Header& h, const DecodeRequest& request)
        : in_(in), h_(h), request_(request), deadline_(Deadline::For(request)) {
        colours_.colour = h.colour;
        for (auto& e : colours_.palette) e[3] = 255;
    }
    Decoded Run();

private:
    // Chunks.
    void ReadChunkHeader();
    void ReadData(uchar* out, size_t n);
    void SkipData(size_t n);
    bool CrcMatches();
    bool FinishChunk(size_t rest);
    void ReadUntilImageData();
    void ReadPalette();
    void ReadTransparency();
    // Image data.
    void Feed();
    void ReadZlibHeader();
    void Inflate(uchar* out, size_t n);
    void FinishImageData();
    // Rows.
    void DecodeRows(const QRect& part, int factor);
    void ReadRows(std::vector<uchar>& rows, const QRect& part);
    void ReadRowsOnTwoThreads(const QRect& part, int rowsAtOnce);
    void EndRegion();
    void UnfilterAndDeliver(int y, uchar* row, const uchar* above, const QRect& part);
    void Deliver(int y, const uchar* pixels, const QRect& part);

    PngInput& in_;
    const Header h_;
    const DecodeRequest request_;
    Deadline deadline_;
    Colours colours_;
    bool havePalette_ = false;
    int paletteSize_ = 0;
    bool haveTrns_ = false;
    bool cancelledTrns_ = false;
    // The chunk being read: its type, its data still unread, the CRC so far.
    quint32 type_ = 0, left_ = 0, crc_ = 0;
    // The image data.
    std::unique_ptr<inflate_state> state_;
    uchar block_[kReadBlock] = {};
    // Where rows go.
    QImage image_;
    BoxReducer* reducer_ = nullptr;
    int factor_ = 1;
    std::vector<uchar> rgba_;
};

void Reader::ReadChunkHeader() {
    uchar b[8];
    if (!in_.Read(b, 8)) StopWith("unexpected end of file");
    const quint32 length = Be32(b);
    if (length > kMaxLength) StopWith("PNG unsigned integer out of range");
    type_ = Be32(b + 4);
    crc_ = Crc(0, b + 4, 4);
    for (int i = 0; i < 4; ++i) {
        const uchar c = b[4 + i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            StopAt(type_, "invalid chunk type");
    }
    left_ = length;
}

void Reader::ReadData(uchar* out, size_t n) {
    if (!in_.Read(out, n)) StopWith("unexpected end of file");
    crc_ = Crc(crc_, out, n);
    left_ -= quint32(n);
}

void Reader::SkipData(size_t n) {
    while (n > 0) {
        const uchar* p = nullptr;
        const size_t want = std::min(n, sizeof block_);
        const size_t got = in_.Take(&p, block_, want);
        if (got != want) StopWith("unexpected end of file");
        crc_ = Crc(crc_, p, got);
        n -= got;
    }
    left_ = 0;
}

bool Reader::CrcMatches() {
    uchar b[4];
    if (!in_.Read(b, 4)) StopWith("unexpected end of file");
    return Be32(b) == crc_;
}

// libpng's png_crc_finish: the rest of the chunk and its CRC. A critical
// chunk's bad CRC is an error; an ancillary one's makes it ignored (false).
bool Reader::FinishChunk(size_t rest) {
    SkipData(rest);
    if (CrcMatches()) return true;
    if (IsCritical(type_)) StopAt(type_, "CRC error");
    return false;
}

void Reader::ReadUntilImageData() {
    for (;;) {
        if (deadline_.Passed()) throw TooLong();
        ReadChunkHeader();
        if (type_ == kIDAT) {
            if (h_.colour == 3 && !havePalette_) StopAt(type_, "Missing PLTE before IDAT");
            return;
        }
        if (type_ == kIHDR || type_ == kIEND) StopAt(type_, "out of place");
        if (type_ == kPLTE)
            ReadPalette();
        else if (type_ == kTRNS)
            ReadTransparency();
        else {
            // Every other chunk is dropped; libpng refuses a critical one.
            FinishChunk(left_);
            if (IsCritical(type_)) StopAt(type_, "unhandled critical chunk");
        }
    }
}

void Reader::ReadPalette() {
    if (havePalette_) StopAt(type_, "duplicate");
    havePalette_ = true;
    const quint32 length = left_;
    if ((h_.colour & 2) == 0) {
        FinishChunk(length);  // ignored in a grey picture
        return;
    }
    if (length > 3 * 256 || length % 3 != 0) {
        FinishChunk(length);
        if (h_.colour == 3) StopAt(type_, "invalid");
        return;
    }
    uchar entries[3 * 256];
    ReadData(entries, length);
    FinishChunk(0);
    paletteSize_ = int(length / 3);
    if (paletteSize_ == 0) StopAt(type_, "Invalid palette");
    for (int i = 0; i < paletteSize_; ++i)
        std::memcpy(colours_.palette[i], entries + size_t(3) * size_t(i), 3);
    // libpng cancels a tRNS read before the palette, but still counts it
    // as valid: the rows then come out without alpha and the decoder's
    // layout check refuses them.
    if (haveTrns_) cancelledTrns_ = true;
}

void Reader::ReadTransparency() {
    const quint32 length = left_;
    const bool palette = h_.colour == 3;
    const quint32 expected = h_.colour == 0 ? 2 : h_.colour == 2 ? 6 : 0;
    const bool valid =
        !haveTrns_ && (palette ? havePalette_ && length > 0 && length <= quint32(paletteSize_)
                               : expected != 0 && length == expected);
    if (!valid) {
        FinishChunk(length);
        return;
    }
    uchar b[256];
    ReadData(b, length);
    if (!FinishChunk(0)) return;
    haveTrns_ = true;
    colours_.alpha = true;
    if (palette) {
        for (quint32 i = 0; i < length; ++i) colours_.palette[i][3] = b[i];
        return;
    }
    // An 8-bit picture compares its samples with the key's low bytes.
    colours_.key = true;
    for (quint32 i = 0; i < expected / 2; ++i) colours_.keyRgb[i] = b[2 * i + 1];
}

// The next block of image data for the inflater; a file that ends, or
// whose image data does, or a bad CRC on the way, goes to libpng.
void Reader::Feed() {
    if (left_ == 0) {
        if (!CrcMatches()) throw Fallback{};
        ReadChunkHeader();
        if (type_ != kIDAT) throw Fallback{};
        if (left_ == 0) return;  // an empty chunk
    }
    const uchar* p = nullptr;
    const size_t want = std::min<size_t>(left_, kReadBlock);
    if (in_.Take(&p, block_, want) != want) throw Fallback{};
    crc_ = Crc(crc_, p, want);
    left_ -= quint32(want);
    state_->next_in = const_cast<uchar*>(p);
    state_->avail_in = quint32(want);
}

// The zlib header, checked as zlib (and libpng before it) check it: an
// error in the first row, which no picture survives.
void Reader::ReadZlibHeader() {
    uchar b[2];
    for (uchar& byte : b) {
        while (state_->avail_in == 0) Feed();
        byte = *state_->next_in++;
        --state_->avail_in;
    }
    if ((b[0] >> 4) > 7) StopAt(kIDAT, "invalid window size (libpng)");
    if (((b[0] << 8) | b[1]) % 31 != 0) StopAt(kIDAT, "incorrect header check");
    if ((b[0] & 15) != 8) StopAt(kIDAT, "unknown compression method");
    if (b[1] & 0x20) StopAt(kIDAT, "missing a preset dictionary");
    // The stream's Adler-32 is checked too: a clean stream only.
    state_->crc_flag = ISAL_ZLIB_NO_HDR_VER;
}

// Inflates exactly n bytes into out, or hands the file to libpng: where a
// stream is broken, how many rows still show depends on how zlib takes in
// its input row by row (and ISA-L drops what it had inflated ahead when it
// meets an error), so libpng is asked.
void Reader::Inflate(uchar* out, size_t n) {
    state_->next_out = out;
    state_->avail_out = quint32(n);
    while (state_->avail_out > 0) {
        if (state_->block_state == ISAL_BLOCK_FINISH) throw Fallback{};  // ended early
        if (state_->avail_in == 0) Feed();
        if (isal_inflate(state_.get()) < 0) throw Fallback{};
    }
}

// After the last row: the end of the stream with its checksum, then the
// rest of the last chunk and its CRC. Where that is clean, so is what
// libpng reads of it. Data past the picture (a bomb, maybe) is libpng's.
void Reader::FinishImageData() {
    uchar sink[16];
    while (state_->block_state != ISAL_BLOCK_FINISH) {
        if (state_->avail_in == 0) Feed();
        state_->next_out = sink;
        state_->avail_out = sizeof sink;
        if (isal_inflate(state_.get()) < 0 || state_->avail_out < sizeof sink) throw Fallback{};
    }
    SkipData(left_);
    if (!CrcMatches()) throw Fallback{};
}

// The row's filter undone (row and above start with their filter bytes),
// then its pixels delivered; an opaque RGB row being reduced in one pass.
void Reader::UnfilterAndDeliver(int y, uchar* row, const uchar* above, const QRect& part) {
    if (row[0] > 4) throw Fallback{};
    if (reducer_ && h_.colour == 2 && !colours_.key) {
        quint32* sums = reducer_->SumsForRow();
        if (sums) {
            UnfilterRgbIntoSums(row[0], row + 1, above + 1, int(h_.width), factor_, sums);
            reducer_->RowAdded();
            return;
        }
    }
    Unfilter(row[0], row + 1, above + 1, size_t(h_.width) * size_t(h_.channels), h_.channels);
    Deliver(y, row + 1, part);
}

void Reader::Deliver(int y, const uchar* pixels, const QRect& part) {
    const Colours& c = colours_;
    if (reducer_) {
        if (h_.colour == 6) return reducer_->AddRow(pixels);
        ExpandRow<0, 2>(c, pixels, int(h_.width), rgba_.data());
        return reducer_->AddRow(rgba_.data());
    }
    if (y < part.top()) return;
    uchar* line = image_.scanLine(y - part.top());
    const uchar* from = pixels + size_t(part.left()) * size_t(h_.channels);
    ExpandRow<2, 0>(c, from, part.width(), line);
}

Decoded Reader::Run() {
    const QSize size(int(h_.width), int(h_.height));
    Decoded result;
    result.size = size;
    const DecodeTarget target = Resolve(request_, size);
    if (target.sizeOnly) return result;
    ReadUntilImageData();
    if (cancelledTrns_) StopWith("unexpected row layout");
    const qint64 stride = qint64(h_.width) * h_.channels + 1;
    // The least scratch: two rows of data, one expanded row. The inflater's
    // state and the read block are of a fixed size, like zlib's inside
    // libpng: left to the allowance for libraries' tables (Limits.h).
    const qint64 leastScratch = 2 * stride + qint64(h_.width) * 4;
    const int k = ChoosePngFactor(size, false, target, leastScratch);
    if (k == 0)
        throw Error(QStringLiteral("The PNG picture is too large (%1 x %2)")
                        .arg(size.width())
                        .arg(size.height()));
    const QRect part = PartToDecode(target, size);
    DecodeRows(part, k);
    if (reducer_ == nullptr && part != QRect(QPoint(0, 0), size)) result.part = part;
    result.image = std::move(image_);
    return result;
}

void Reader::DecodeRows(const QRect& part, int k) {
    const QSize size(int(h_.width), int(h_.height));
    const bool alpha = colours_.alpha || (h_.colour & 4) != 0;
    const size_t stride = size_t(h_.width) * size_t(h_.channels) + 1;
    // What the pixels cost, then as many rows for inflating as the bound
    // leaves room for (at least one), up to kInflateBytes.
    const QSize out = k > 1 ? BoxReducedSize(size, k) : part.size();
    const qint64 fixed =
        qint64(out.width()) * out.height() * 4 + qint64(h_.width) * 4 + qint64(stride);
    // Room for the blocks that two threads pass between them.
    const qint64 room = std::min(request_.maxBytes - fixed, kInflateBytes * kSlots) / kSlots;
    const int rowsAtOnce = int(std::clamp<qint64>(room / qint64(stride), 1, size.height()));

    std::unique_ptr<BoxReducer> reducer;
    if (k > 1) {
        reducer = std::make_unique<BoxReducer>(size.width(), size.height(), k, alpha);
        reducer_ = reducer.get();
        factor_ = k;
        rgba_.resize(size_t(h_.width) * 4);
    } else {
        image_ = QImage(part.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image_.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
    }
    state_ = std::make_unique<inflate_state>();
    isal_inflate_init(state_.get());
    try {
        const int blocks = (part.bottom() + rowsAtOnce) / rowsAtOnce;
        if (blocks >= kSlots && UsableCpus() > 1) {
            ReadRowsOnTwoThreads(part, rowsAtOnce);
        } else {
            // Slot 0 holds the row above the block (zeros above the first).
            std::vector<uchar> rows(stride * size_t(rowsAtOnce + 1), 0);
            ReadRows(rows, part);
        }
    } catch (Stop&) {
        // Any flaw in the image data (the file ending, a chunk that is not
        // image data, a bad length) is libpng's to show as it shows it.
        throw Fallback{};
    }
    if (reducer) {
        image_ = reducer->Take();
        if (image_.isNull()) throw Error(QStringLiteral("Not enough memory for the PNG picture"));
        return;
    }
    if (alpha) image_.convertTo(QImage::Format_ARGB32_Premultiplied);
}

// The rows down to the part's last, through `rows` (a block of them after
// the one above).
void Reader::ReadRows(std::vector<uchar>& rows, const QRect& part) {
    const size_t stride = size_t(h_.width) * size_t(h_.channels) + 1;
    const int rowsAtOnce = int(rows.size() / stride) - 1;
    ReadZlibHeader();
    // A bad filter byte, like any other flaw in the image data, sends the
    // file to libpng, which decides how much of it shows.
    const int needed = part.bottom() + 1;
    for (int y = 0; y < needed;) {
        const int count = std::min(rowsAtOnce, needed - y);
        Inflate(rows.data() + stride, stride * size_t(count));
        for (int r = 1; r <= count; ++r, ++y) {
            if (deadline_.Passed()) throw TooLong();
            uchar* row = rows.data() + stride * size_t(r);
            if (y == int(h_.height) - 1 && row[0] <= 4) FinishImageData();
            UnfilterAndDeliver(y, row, row - stride, part);
        }
        std::memcpy(rows.data(), rows.data() + stride * size_t(count), stride);
    }
    if (needed < int(h_.height)) EndRegion();
}

// The same on two threads: this one unfilters and expands the rows while
// another inflates the next blocks of them (the inflater is a third of the
// time), passing them through kSlots buffers. Whatever stops the other
// thread is thrown here when its block is reached; whatever stops this one
// stops the other at its next block.
void Reader::ReadRowsOnTwoThreads(const QRect& part, int rowsAtOnce) {
    const size_t stride = size_t(h_.width) * size_t(h_.channels) + 1;
    const int needed = part.bottom() + 1;
    const int blocks = (needed + rowsAtOnce - 1) / rowsAtOnce;
    std::vector<uchar> buffers[kSlots];
    for (auto& buffer : buffers) buffer.resize(stride * size_t(rowsAtOnce));
    std::vector<uchar> above(stride, 0);
    std::mutex mutex;
    std::condition_variable changed;
    int produced = 0, consumed = 0;
    bool cancelled = false;
    std::exception_ptr failure;
    std::thread inflater([&] {
        try {
            ReadZlibHeader();
            for (int b = 0; b < blocks; ++b) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return cancelled || b - consumed < kSlots; });
                    if (cancelled) return;
                }
                const int count = std::min(rowsAtOnce, needed - b * rowsAtOnce);
                Inflate(buffers[b % kSlots].data(), stride * size_t(count));
                if (b == blocks - 1) {
                    if (needed == int(h_.height))
                        FinishImageData();
                    else
                        EndRegion();
                }
                const std::lock_guard<std::mutex> lock(mutex);
                produced = b + 1;
                changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
        }
    });
    struct Join {
        std::thread& thread;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& cancelled;
        ~Join() {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                cancelled = true;
            }
            changed.notify_all();
            thread.join();
        }
    } join{inflater, mutex, changed, cancelled};

    for (int b = 0, y = 0; b < blocks; ++b) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (produced <= b && !failure) {
                changed.wait_for(lock, std::chrono::milliseconds(20));
                if (deadline_.Passed()) throw TooLong();
            }
            if (produced <= b) std::rethrow_exception(failure);
        }
        const int count = std::min(rowsAtOnce, needed - b * rowsAtOnce);
        const uchar* prev = above.data();
        for (int r = 0; r < count; ++r, ++y) {
            if (deadline_.Passed()) throw TooLong();
            uchar* row = buffers[b % kSlots].data() + stride * size_t(r);
            UnfilterAndDeliver(y, row, prev, part);
            prev = row;
        }
        std::memcpy(above.data(), prev, stride);
        const std::lock_guard<std::mutex> lock(mutex);
        consumed = b + 1;
        changed.notify_all();
    }
}

// Stopping after the part's last row: where the inflater has used up a
// chunk, zlib may have too, and then libpng has checked that chunk's CRC
// and read the next chunk's header before that row.
void Reader::EndRegion() {
    if (state_->avail_in > 0 || left_ > 0) return;
    if (!CrcMatches()) throw Fallback{};
    ReadChunkHeader();
    if (type_ != kIDAT) throw Fallback{};
}

}  // namespace

std::optional<Decoded> ReadCommonPng(PngInput& in, const DecodeRequest& request) {
    const std::optional<Header> header = ReadHeader(in);
    if (!header) return std::nullopt;
    const auto reader = std::make_unique<Reader>(in, *header, request);
    try {
        return reader->Run();
    } catch (Stop& stop) {
        throw Error(QStringLiteral("Cannot decode the PNG picture: %1").arg(stop.message));
    } catch (Fallback&) {
        return std::nullopt;
    }
}

}  // namespace platform::pictures
