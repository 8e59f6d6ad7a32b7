// Windows and OS/2 bitmaps. The file is read as decoding goes, in the order
// it stores its rows (a bottom-up bitmap, the usual kind, stores its last
// row first), and only the rows and columns the request shows are
// converted; a picture larger than twice the size it can be shown at is
// averaged down while its rows arrive, one band of rows at a time, so its
// full-size pixels never exist, whichever way up it is stored. Run-length
// encoded pictures are streamed the same way: their deltas and ends of line
// only move on to later rows.
//
// What is accepted, and how it looks, is what Qt 6's reader (which read
// these files before) makes of it: the OS/2 12-byte header and the Windows
// 40, 64, 108 and 124-byte ones; 1, 4 and 8 bits with a palette, 16, 24 and
// 32 bits; no compression, RLE8, RLE4 and bit fields; the same colours for
// masks wider than 8 bits and indices past the palette, the fourth byte of a
// 32-bit pixel as alpha only where the header gives it the alpha mask.
// Anything else (JPEG or PNG inside, OS/2 Huffman, 24-bit bit fields) fails.
// A truncated file shows the rows it holds and a plain fill for the others,
// as the program showed it before. One difference, on broken files only: a
// run that goes past the end of its row is cut there, where Qt's reader let
// it spill into the row it had decoded before.

#include "BmpDecoder.h"
#include "platform/core/Error.h"
#include "platform/pictures/BoxReducer.h"
#include "platform/pictures/Deadline.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"
#include "platform/pictures/Scale.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace platform::pictures {

namespace {

constexpr qint64 kFileHeaderBytes = 14;
// The file header, the largest info header and the masks that may follow
// a 40-byte one.
constexpr qint64 kHeadBytes = kFileHeaderBytes + 124 + 12;
// Qt's reader refuses a header that claims more pixels than this.
constexpr qint64 kMaxHeaderPixels = 16384LL * 16384;
// Stored rows are read about this many bytes at a time, run-length data
// in smaller steps.
constexpr qint64 kChunkBytes = 1 << 20;
constexpr qint64 kRleChunkBytes = 64 << 10;

enum Compression : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

[[noreturn]] void Fail(const char* why) {
    throw Error(QStringLiteral("Cannot decode the BMP picture: %1").arg(QLatin1String(why)));
}

// The file's bytes: in memory, or read from the file as they are asked for.
class Source {
public:
    explicit Source(const QByteArray& data)
        : data_(reinterpret_cast<const uchar*>(data.constData())), size_(data.size()) {}
    explicit Source(FILE* file) : file_(file) {
        struct stat st {};
        if (fstat(fileno(file), &st) == 0) size_ = st.st_size;
    }
    qint64 Size() const { return size_; }

    // Up to n bytes from offset (fewer where the file ends); *bytes points
    // at them until the next call.
    qint64 Read(qint64 offset, qint64 n, const uchar** bytes) {
        offset = std::clamp<qint64>(offset, 0, size_);
        n = std::min(n, size_ - offset);
        if (data_) {
            *bytes = data_ + offset;
            return n;
        }
        if (qint64(buffer_.size()) < n) buffer_.resize(size_t(n));
        *bytes = buffer_.data();
        if (n <= 0) return 0;
        if (offset != position_ && fseeko(file_, offset, SEEK_SET) != 0) {
            position_ = -1;
            return 0;
        }
        const qint64 got = qint64(std::fread(buffer_.data(), 1, size_t(n), file_));
        position_ = offset + got;
        return got;
    }

private:
    const uchar* data_ = nullptr;
    FILE* file_ = nullptr;
    qint64 size_ = 0;
    qint64 position_ = 0;
    std::vector<uchar> buffer_;
};

// The bytes from a position on, one at a time.
class ByteReader {
public:
    ByteReader(Source& source, qint64 from) : source_(source), next_(from) {}
    bool Get(uchar& b) {
        if (at_ == end_ && !Refill()) {
            ended_ = true;
            return false;
        }
        b = *at_++;
        return true;
    }
    // Whether the file ended before a byte asked for.
    bool Ended() const { return ended_; }

private:
    bool Refill() {
        const qint64 n = source_.Read(next_, kRleChunkBytes, &at_);
        end_ = at_ + std::max<qint64>(n, 0);
        next_ += n;
        return n > 0;
    }
    Source& source_;
    qint64 next_;
    const uchar* at_ = nullptr;
    const uchar* end_ = nullptr;
    bool ended_ = false;
};

// One colour channel of a 16 or 32-bit pixel, as Qt's reader takes it: the
// mask shifted down to its lowest bit, the value multiplied by 256 over the
// mask's range in whole numbers, so that a mask wider than 8 bits gives 0.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 scale = 0;
    quint32 Of(quint32 pixel) const { return (((pixel & mask) >> shift) * scale) & 0xff; }
    bool IsByte(int at) const { return mask == 0xffu << at && shift == at && scale == 1; }
};

bool MakeChannel(quint32 mask, Channel* c) {
    c->mask = mask;
    c->shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c->shift;
    }
    if (mask == 0xffffffffu) return false;
    c->scale = 256 / (mask + 1);
    return true;
}

// What the headers say, checked.
struct Bitmap {
    int width = 0;
    int height = 0;  // positive; topDown says which way the rows are stored
    bool topDown = false;
    int bits = 0;
    quint32 compression = kRgb;
    bool alpha = false;
    Channel red, green, blue, opacity;  // 16 and 32 bits
    bool bytesOfQRgb = false;           // 32 bits whose bytes are Qt's own order
    std::array<QRgb, 256> palette{};    // indices past the file's palette are black
    QRgb fill = 0xff000000;             // what the rows a file lacks show
    qint64 dataStart = 0;
    qint64 stride = 0;
    QSize Size() const { return QSize(width, height); }
    bool Rle() const { return compression == kRle8 || compression == kRle4; }
    // The upright row a stored row shows as, and back.
    int Upright(int fileRow) const { return topDown ? fileRow : height - 1 - fileRow; }
    int FileRow(int y) const { return Upright(y); }
};

// The fields of the info header that decide how the picture is read.
struct Info {
    quint32 bytes = 0;
    qint64 width = 0, height = 0;
    int planes = 0, bits = 0;
    quint32 compression = kRgb, colours = 0;
    std::array<quint32, 4> masks{};  // in the 108 and 124-byte headers
};

Info ReadInfo(const uchar* h, qint64 available) {
    Info info;
    info.bytes = qFromLittleEndian<quint32>(h);
    if (info.bytes == 12) {
        // OS/2's: sides of 16 bits (signed, as Qt reads them), no compression.
        info.width = qFromLittleEndian<qint16>(h + 4);
        info.height = qFromLittleEndian<qint16>(h + 6);
        info.planes = qFromLittleEndian<quint16>(h + 8);
        info.bits = qFromLittleEndian<quint16>(h + 10);
    } else if (info.bytes == 40 || info.bytes == 64 || info.bytes == 108 || info.bytes == 124) {
        info.width = qFromLittleEndian<qint32>(h + 4);
        info.height = qFromLittleEndian<qint32>(h + 8);
        info.planes = qFromLittleEndian<quint16>(h + 12);
        info.bits = qFromLittleEndian<quint16>(h + 14);
        info.compression = qFromLittleEndian<quint32>(h + 16);
        info.colours = qFromLittleEndian<quint32>(h + 32);
        if (info.bytes >= 108)
            for (int i = 0; i < 4; ++i)
                info.masks[i] = qFromLittleEndian<quint32>(h + 40 + qsizetype(4) * i);
    } else {
        Fail("unsupported header");
    }
    // Qt's reader wants at least a byte past the header.
    if (available <= qint64(info.bytes)) Fail("the header is cut short");
    return info;
}

void Check(const Info& i) {
    const int b = i.bits;
    const quint32 c = i.compression;
    if (!(b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) || i.planes != 1)
        Fail("unsupported bit depth");
    if (!(c == kRgb || (b == 4 && c == kRle4) || (b == 8 && c == kRle8) ||
          ((b == 16 || b == 32) && c == kBitFields)))
        Fail("unsupported compression");
    if (i.width <= 0 || i.height == 0 || i.height == INT_MIN || i.width > kMaxSide ||
        std::abs(i.height) > kMaxSide || i.width * std::abs(i.height) > kMaxHeaderPixels)
        Fail("unsupported size");
}

// The masks of a 16 or 32-bit picture: from the header, after a 40 or
// 64-byte one, or the defaults. Returns the bytes they took after the header.
qint64 SetChannels(const Info& info, const uchar* after, qint64 available, Bitmap* b) {
    std::array<quint32, 4> m = info.masks;
    qint64 used = 0;
    if (info.bytes < 108 && info.compression == kBitFields) {
        if (available < 12) Fail("the bit fields are cut short");
        for (int i = 0; i < 3; ++i) m[i] = qFromLittleEndian<quint32>(after + qsizetype(4) * i);
        used = 12;
    }
    const bool fields = info.compression == kBitFields;
    b->alpha = (fields && m[3]) || (!fields && info.bits == 32 && m[3] == 0xff000000u);
    // Without bit fields: 5 bits each at 16 bits, bytes at 24 and 32; an
    // alpha mask is taken only where it makes the picture transparent.
    if (!fields)
        m = info.bits == 16 ? decltype(m){0x7c00, 0x03e0, 0x001f, 0}
                            : decltype(m){0xff0000, 0xff00, 0xff, b->alpha ? m[3] : 0};
    if (!MakeChannel(m[0], &b->red) || !MakeChannel(m[1], &b->green) ||
        !MakeChannel(m[2], &b->blue) || !MakeChannel(m[3], &b->opacity))
        Fail("unsupported bit fields");
    b->bytesOfQRgb = info.bits == 32 && b->red.IsByte(16) && b->green.IsByte(8) &&
                     b->blue.IsByte(0) && (!b->alpha || b->opacity.IsByte(24));
    return used;
}

// The palette of a picture of 1, 4 or 8 bits at `at`; returns its bytes.
qint64 ReadPalette(Source& source, const Info& info, qint64 at, Bitmap* b) {
    const qint64 count = info.colours ? info.colours : 1 << info.bits;
    if (count < 1 || count > 256) Fail("unsupported palette");
    const int entry = info.bytes == 12 ? 3 : 4;
    const uchar* p = nullptr;
    if (source.Read(at, count * entry, &p) < count * entry) Fail("the palette is cut short");
    b->palette.fill(0xff000000);
    for (int i = 0; i < count; ++i, p += entry) b->palette[i] = qRgb(p[2], p[1], p[0]);
    // Qt draws the second colour of a one-colour bitmap white.
    if (info.bits == 1 && count == 1) b->palette[1] = 0xffffffff;
    b->fill = b->palette[0];
    return count * entry;
}

Bitmap ReadHeaders(Source& source) {
    std::array<uchar, kHeadBytes> head{};
    const uchar* p = nullptr;
    const qint64 got = source.Read(0, kHeadBytes, &p);
    std::memcpy(head.data(), p, size_t(got));
    if (got < kFileHeaderBytes + 4 || head[0] != 'B' || head[1] != 'M') Fail("not a BMP file");
    const uchar* infoAt = head.data() + kFileHeaderBytes;
    const Info info = ReadInfo(infoAt, source.Size() - kFileHeaderBytes);
    Check(info);

    Bitmap b;
    b.width = int(info.width);
    b.height = int(std::abs(info.height));
    b.topDown = info.height < 0;
    b.bits = info.bits;
    b.compression = info.compression;
    b.stride = (qint64(b.width) * b.bits + 31) / 32 * 4;
    qint64 at = kFileHeaderBytes + info.bytes;
    if (b.bits > 8) {
        at += SetChannels(info, infoAt + info.bytes, got - at, &b);
        if (b.alpha) b.fill = 0;
    } else {
        at += ReadPalette(source, info, at, &b);
        if (at >= source.Size()) Fail("no pixels after the palette");
    }
    // The pixels start where the file header says, unless that lies before
    // what the headers took or past the end: then right after them.
    const qint64 offset = qFromLittleEndian<quint32>(head.data() + 10);
    b.dataStart = offset > at && offset <= source.Size() ? offset : at;
    return b;
}

[[noreturn]] void TooLarge(QSize size) {
    throw Error(QStringLiteral("The BMP picture is too large (%1 x %2)")
                    .arg(size.width())
                    .arg(size.height()));
}

// The part of the upright picture that is decoded, and the reduction: k x k
// blocks averaged (the whole picture only).
struct Plan {
    QRect rect;
    int k = 1;
};

// What a decode holds besides its picture: a chunk of stored rows, a row
// of pixels, a run-length row, a band's sums.
qint64 WorkBytes(const Bitmap& b, int k) {
    return std::max(kChunkBytes, b.stride) + qint64(b.width) * 5 +
           (k > 1 ? qint64(b.width) / k * 20 + 20 : 0);
}

Plan ChoosePlan(const Bitmap& b, const DecodeTarget& r) {
    if (!r.region.isEmpty()) {
        const QRect rect = PartToDecode(r, b.Size());
        if (qint64(rect.width()) * rect.height() * 4 + WorkBytes(b, 1) > r.maxBytes)
            TooLarge(b.Size());
        return {rect, 1};
    }
    // As large as the display needs, made smaller while it would not fit
    // the bound.
    const int k = ChooseBoxFactorWithin(b.Size(), r.maxDisplay, r.maxBytes,
                                        [&](int k) { return WorkBytes(b, k); });
    if (k == 0) TooLarge(b.Size());
    return {QRect(QPoint(0, 0), b.Size()), k};
}

QRgb SwapRedBlue(QRgb c) { return (c & 0xff00ff00) | ((c >> 16) & 0xff) | ((c & 0xff) << 16); }

// Takes the picture's rows in the order the file stores them and makes the
// decoded picture: the rows and columns of the plan's rectangle at full
// resolution, or the whole picture averaged in blocks, a band of k rows at
// a time (each band's rows are all together in the file, whichever way up
// it is stored).
class Canvas {
public:
    Canvas(const Bitmap& b, const Plan& plan, Deadline deadline)
        : b_(b), rect_(plan.rect), k_(plan.k), deadline_(deadline) {
        const QSize size = k_ > 1 ? BoxReducedSize(b.Size(), k_) : rect_.size();
        image_ = QImage(size, b.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image_.isNull()) throw Error(QStringLiteral("Not enough memory for the BMP picture"));
        image_.fill(b.fill);
        if (k_ > 1) row_.resize(size_t(b.width));
    }

    // The stored rows that hold the rows decoded: [first, end).
    int FirstFileRow() const {
        return std::min(b_.FileRow(rect_.top()), b_.FileRow(rect_.bottom()));
    }
    int EndFileRow() const {
        return std::max(b_.FileRow(rect_.top()), b_.FileRow(rect_.bottom())) + 1;
    }
    bool Wants(int fileRow) const { return fileRow >= FirstFileRow() && fileRow < EndFileRow(); }
    int Left() const { return rect_.left(); }
    int Columns() const { return rect_.width(); }

    // Where the decoded columns of a stored row go, as Qt's unpremultiplied
    // ARGB; then done() with the same row.
    QRgb* Row(int fileRow) {
        if (k_ > 1) return row_.data();
        return reinterpret_cast<QRgb*>(image_.scanLine(b_.Upright(fileRow) - rect_.top()));
    }
    void CheckTime() const {
        if (deadline_.Passed()) Fail("the decoding took too long");
    }
    void Done(int fileRow) {
        CheckTime();
        if (k_ == 1) {
            if (!b_.alpha) return;
            QRgb* p = Row(fileRow);
            for (int x = 0; x < Columns(); ++x) p[x] = qPremultiply(p[x]);
            return;
        }
        const int y = b_.Upright(fileRow);
        if (!band_ || band_->index != y / k_) StartBand(y / k_);
        // Qt's pixels go in as bytes B, G, R, A; the reducer keeps each
        // byte's average where it found it, and the band is swapped back.
        band_->reducer.AddRow(reinterpret_cast<const uchar*>(row_.data()));
    }

    // Stored rows [from, end) that the file does not hold.
    void Fill(int from, int end) {
        from = std::max(from, FirstFileRow());
        end = std::min(end, EndFileRow());
        for (int r = from; r < end; ++r) {
            if (k_ > 1 && FillBand(r, end, &r)) continue;
            std::fill_n(Row(r), Columns(), b_.fill);
            Done(r);
        }
    }

    QImage Take() {
        FinishBand();
        return std::move(image_);
    }

private:
    struct Band {
        int index;
        BoxReducer reducer;
    };

    void StartBand(int index) {
        FinishBand();
        const int rows = std::min(k_, b_.height - index * k_);
        band_.emplace(Band{index, BoxReducer(b_.width, rows, k_, b_.alpha)});
    }
    void FinishBand() {
        if (!band_) return;
        const QImage averaged = band_->reducer.Take();
        if (averaged.isNull()) throw Error(QStringLiteral("Not enough memory for the BMP picture"));
        const auto* from = reinterpret_cast<const QRgb*>(averaged.constScanLine(0));
        auto* to = reinterpret_cast<QRgb*>(image_.scanLine(band_->index));
        for (int x = 0; x < image_.width(); ++x) to[x] = SwapRedBlue(from[x]);
        band_.reset();
    }
    // A band whose stored rows all lie in [r, end) is the fill, already in
    // place: skips to its last row. False when r is not such a band's first.
    bool FillBand(int r, int end, int* last) {
        const int index = b_.Upright(r) / k_;
        const int top = index * k_, bottom = std::min(b_.height, top + k_) - 1;
        const int first = std::min(b_.FileRow(top), b_.FileRow(bottom));
        const int final = std::max(b_.FileRow(top), b_.FileRow(bottom));
        if (r != first || final >= end || (band_ && band_->index == index)) return false;
        CheckTime();
        *last = final;
        return true;
    }

    const Bitmap& b_;
    QRect rect_;
    int k_;
    Deadline deadline_;
    QImage image_;
    std::vector<QRgb> row_;
    std::optional<Band> band_;
};

// Pixels [x0, x0 + n) of a stored row as Qt's unpremultiplied ARGB.
void ConvertMasked(const Bitmap& b, const uchar* s, int x0, int n, QRgb* out) {
    const int step = b.bits / 8;
    const uchar* p = s + qint64(x0) * step;
    if (b.bytesOfQRgb) {
        const QRgb opaque = b.alpha ? 0 : 0xff000000;
        for (int i = 0; i < n; ++i, p += 4) out[i] = qFromLittleEndian<quint32>(p) | opaque;
        return;
    }
    for (int i = 0; i < n; ++i, p += step) {
        const quint32 c = step == 2 ? qFromLittleEndian<quint16>(p) : qFromLittleEndian<quint32>(p);
        out[i] = qRgba(int(b.red.Of(c)), int(b.green.Of(c)), int(b.blue.Of(c)),
                       b.alpha ? int(b.opacity.Of(c)) : 255);
    }
}

void ConvertRow(const Bitmap& b, const uchar* s, int x0, int n, QRgb* out) {
    switch (b.bits) {
    case 1:
        for (int i = 0, x = x0; i < n; ++i, ++x)
            out[i] = b.palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int i = 0, x = x0; i < n; ++i, ++x)
            out[i] = b.palette[(s[x >> 1] >> (x & 1 ? 0 : 4)) & 0xf];
        break;
    case 8:
        for (int i = 0; i < n; ++i) out[i] = b.palette[s[x0 + i]];
        break;
    case 24: {
        const uchar* p = s + qint64(x0) * 3;
        for (int i = 0; i < n; ++i, p += 3)
            out[i] = 0xff000000u | p[0] | quint32(p[1]) << 8 | quint32(p[2]) << 16;
        break;
    }
    default: ConvertMasked(b, s, x0, n, out);
    }
}

// Stored rows, read forward from the first one decoded to the last. A
// row the file ends inside is left out, except at 1 and 8 bits, where Qt's
// reader kept the bytes it got.
// False when the file ended before the rows it was to hold.
bool ReadStoredRows(Source& source, const Bitmap& b, Canvas& canvas) {
    const int end = canvas.EndFileRow();
    const qint64 perChunk = std::max<qint64>(1, kChunkBytes / b.stride);
    for (int r = canvas.FirstFileRow(); r < end;) {
        const int rows = int(std::min<qint64>(perChunk, end - r));
        const uchar* bytes = nullptr;
        const qint64 got = source.Read(b.dataStart + r * b.stride, rows * b.stride, &bytes);
        const int whole = int(got / b.stride);
        for (int i = 0; i < whole; ++i, ++r) {
            ConvertRow(b, bytes + i * b.stride, canvas.Left(), canvas.Columns(), canvas.Row(r));
            canvas.Done(r);
        }
        if (whole == rows) continue;
        if ((b.bits == 1 || b.bits == 8) && got % b.stride) {
            std::vector<uchar> partial(size_t(b.stride), 0);
            std::memcpy(partial.data(), bytes + whole * b.stride, size_t(got % b.stride));
            ConvertRow(b, partial.data(), canvas.Left(), canvas.Columns(), canvas.Row(r));
            canvas.Done(r++);
        }
        canvas.Fill(r, end);
        return false;
    }
    return true;
}

// Run-length data, one stored row of palette indices at a time. Pixels no
// run reaches keep index 0, as they did under Qt's reader.
class RleReader {
public:
    RleReader(Source& source, const Bitmap& b, Canvas& canvas)
        : in_(source, b.dataStart), b_(b), canvas_(canvas), line_(size_t(b.width), 0) {}

    // False when the file ended before the end of the picture.
    bool Read() {
        const int end = std::min(canvas_.EndFileRow(), b_.height);
        for (int codes = 0; y_ < end; ++codes) {
            if ((codes & 0xfff) == 0xfff) canvas_.CheckTime();
            uchar count = 0, code = 0;
            if (!in_.Get(count)) break;
            if (count > 0) {
                // Where the file ends before a 4-bit run's value, Qt's
                // reader painted the run with the count's own nibbles.
                uchar value = count;
                const bool ended = !in_.Get(value);
                if (!ended || b_.compression == kRle4) Run(count, value);
                if (ended) break;
            } else if (!in_.Get(code) || code == 1) {
                break;  // the end of the picture
            } else if (code == 0) {
                MoveTo(0, y_ + 1);
            } else if (code == 2) {
                uchar dx = 0, dy = 0;
                if (!in_.Get(dx) || !in_.Get(dy)) break;
                // Qt's reader keeps a delta inside the picture.
                MoveTo(std::min(x_ + dx, b_.width - 1), std::min(y_ + dy, b_.height - 1));
            } else if (!Absolute(code)) {
                if (b_.compression == kRle8) Fail("a run is cut short");
                break;
            }
        }
        if (y_ < b_.height) Emit();
        canvas_.Fill(y_ + 1, b_.height);
        return !in_.Ended();
    }

private:
    void Paint(int at, uchar index) {
        if (at >= 0 && at < b_.width) line_[size_t(at)] = index;
    }
    uchar Nibble(uchar pair, int i) const { return i & 1 ? pair & 0xf : pair >> 4; }

    void Run(int count, uchar value) {
        const int n = std::min(count, std::max(0, b_.width - x_));
        for (int i = 0; i < n; ++i)
            Paint(x_ + i, b_.compression == kRle8 ? value : Nibble(value, i));
        x_ += count;
    }
    // Pixels given one by one, padded to a whole number of 16-bit words;
    // false when the file ends inside them. At 4 bits, Qt's reader went on
    // painting the pairs with the last byte it had (the count at first).
    bool Absolute(int count) {
        const bool eight = b_.compression == kRle8;
        const int bytes = eight ? count : (count + 1) / 2;
        uchar pair = uchar(count);
        bool ended = false;
        for (int i = 0; i < bytes; ++i) {
            ended = ended || !in_.Get(pair);
            if (eight && ended) return false;
            if (eight) {
                Paint(x_ + i, pair);
            } else if (2 * i + 1 < count) {
                Paint(x_ + 2 * i, pair >> 4);
                Paint(x_ + 2 * i + 1, pair & 0xf);
            } else if (!ended) {
                Paint(x_ + 2 * i, pair >> 4);
            }
        }
        if (ended) return false;
        x_ += count;
        if (bytes & 1) in_.Get(pair);
        return true;
    }
    void MoveTo(int x, int y) {
        if (y != y_) {
            Emit();
            canvas_.Fill(y_ + 1, y);
            y_ = y;
        }
        x_ = x;
    }
    void Emit() {
        if (canvas_.Wants(y_)) {
            QRgb* out = canvas_.Row(y_);
            const uchar* indices = line_.data() + canvas_.Left();
            for (int i = 0; i < canvas_.Columns(); ++i) out[i] = b_.palette[indices[i]];
            canvas_.Done(y_);
        }
        std::fill(line_.begin(), line_.end(), 0);
    }

    ByteReader in_;
    const Bitmap& b_;
    Canvas& canvas_;
    std::vector<uchar> line_;
    int x_ = 0, y_ = 0;  // y_: the stored row
};

Decoded Decode(Source& source, const DecodeRequest& request) {
    const Deadline deadline = Deadline::For(request);
    if (source.Size() == 0) Fail("the file is empty");
    const Bitmap b = ReadHeaders(source);
    if (qint64(b.width) * b.height > request.maxSourcePixels) TooLarge(b.Size());
    Decoded result;
    result.size = b.Size();
    if (request.sizeOnly) return result;

    const Plan plan = ChoosePlan(b, Resolve(request, b.Size()));
    Canvas canvas(b, plan, deadline);
    result.complete =
        b.Rle() ? RleReader(source, b, canvas).Read() : ReadStoredRows(source, b, canvas);
    result.image = canvas.Take();
    if (plan.rect != QRect(QPoint(0, 0), b.Size())) result.part = plan.rect;
    return result;
}

}  // namespace

Decoded DecodeBmpData(const QByteArray& data, const DecodeRequest& request) {
    Source source(data);
    return Decode(source, request);
}

Decoded DecodeBmp(const QString& path, const DecodeRequest& request) {
    if (IsResourcePath(path)) return DecodeBmpData(ReadPictureFile(path), request);
    const PictureFile file = OpenPictureFile(path);
    // Reads are already in large chunks: stdio's buffer would only copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    Source source(file.get());
    return Decode(source, request);
}

}  // namespace platform::pictures
