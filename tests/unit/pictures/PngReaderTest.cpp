// The PNG reader of our own against libpng: PngSuite and the program's own
// pictures against plain libpng, every colour type and filter against the
// decoder's libpng path at every scale, and broken files, which must fail
// or show exactly as the libpng path shows them.

#include "platform/pictures/decoders/PngReader.h"
#include "PictureMaker.h"
#include "platform/core/Error.h"
#include "platform/pictures/decoders/PngDecoder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <vector>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

struct Buffer {
    QByteArray bytes;
    qsizetype pos = 0;
};

// Plain libpng, none of the decoder's code: every picture expanded to
// 8-bit RGBA (16-bit samples scaled, as the decoder scales them), then
// premultiplied by Qt as the decoder's pictures are.
QImage ThroughPlainLibpng(const QByteArray& png) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    Buffer in{png};
    QImage image;
    if (setjmp(png_jmpbuf(p)) == 0) {
        png_set_read_fn(p, &in, [](png_structp s, png_bytep out, size_t n) {
            auto* b = static_cast<Buffer*>(png_get_io_ptr(s));
            if (n > size_t(b->bytes.size() - b->pos)) png_error(s, "end of file");
            std::memcpy(out, b->bytes.constData() + b->pos, n);
            b->pos += qsizetype(n);
        });
        png_read_info(p, info);
        png_set_expand(p);
        png_set_scale_16(p);
        png_set_gray_to_rgb(p);
        png_set_add_alpha(p, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(p);
        png_read_update_info(p, info);
        image = QImage(int(png_get_image_width(p, info)), int(png_get_image_height(p, info)),
                       QImage::Format_RGBA8888);
        std::vector<png_bytep> rows(size_t(image.height()));
        for (int y = 0; y < image.height(); ++y) rows[size_t(y)] = image.scanLine(y);
        png_read_image(p, rows.data());
    }
    png_destroy_read_struct(&p, &info, nullptr);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The reader of our own alone; nullopt when it does not take the file.
std::optional<pp::Decoded> ThroughOwnReader(const QByteArray& png, const pp::DecodeRequest& r) {
    pp::PngInput input;
    input.data = reinterpret_cast<const uchar*>(png.constData());
    input.size = size_t(png.size());
    return pp::ReadCommonPng(input, r);
}

// What a decode gave: the picture, or that it failed.
std::optional<pp::Decoded> Outcome(const std::function<pp::Decoded()>& decode) {
    try {
        return decode();
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

void ExpectSameOutcome(const QByteArray& png, const pp::DecodeRequest& request,
                       const std::string& what) {
    const auto own = Outcome([&] { return pp::DecodePngData(png, request); });
    const auto libpng = Outcome([&] { return pp::DecodePngDataThroughLibpng(png, request); });
    ASSERT_EQ(own.has_value(), libpng.has_value()) << what;
    if (!own) return;
    EXPECT_EQ(own->size, libpng->size) << what;
    EXPECT_EQ(own->part, libpng->part) << what;
    EXPECT_EQ(own->image.format(), libpng->image.format()) << what;
    EXPECT_TRUE(own->image == libpng->image) << what;
}

// ---- PngSuite and the program's own pictures against plain libpng.

QStringList PngsIn(const QString& dir) {
    QStringList paths;
    for (const QString& name : QDir(dir).entryList({"*.png"}, QDir::Files))
        paths << dir + '/' + name;
    return paths;
}

TEST(PngReader, PngSuiteAndOwnPicturesMatchPlainLibpng) {
    QStringList paths = PngsIn(VELLAMORA_FIXTURES_DIR "/pngsuite");
    ASSERT_EQ(paths.size(), 30);
    paths << PngsIn(VELLAMORA_FIXTURES_DIR) << PngsIn(VELLAMORA_RESOURCES_DIR);
    int taken = 0;
    for (const QString& path : paths) {
        const QByteArray png = ReadAll(path);
        const pp::Decoded d = pp::DecodePngData(png, {});
        const QImage expected = ThroughPlainLibpng(png);
        ASSERT_FALSE(expected.isNull()) << path.toStdString();
        EXPECT_TRUE(Premultiplied(d.image) == expected) << path.toStdString();
        if (ThroughOwnReader(png, {})) ++taken;
    }
    // The 8-bit non-interlaced ones went through the reader of our own.
    EXPECT_GE(taken, 15);
}

// ---- Every colour type and filter, against the libpng path.

struct Kind {
    const char* name;
    int colour;
    bool trns;
};

// A deterministic picture of smooth gradients and grain, written by libpng
// with the one filter asked for (PNG_ALL_FILTERS: libpng's choice per row).
QByteArray MakePng(const Kind& kind, int filters, QSize size) {
    const int channels = kind.colour == 0 || kind.colour == 3 ? 1
                         : kind.colour == 4                   ? 2
                         : kind.colour == 2                   ? 3
                                                              : 4;
    QByteArray out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p)) == 0) {
        png_set_write_fn(
            p, &out,
            [](png_structp s, png_bytep data, size_t n) {
                static_cast<QByteArray*>(png_get_io_ptr(s))
                    ->append(reinterpret_cast<const char*>(data), qsizetype(n));
            },
            nullptr);
        png_set_IHDR(p, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, kind.colour,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(p, 0, filters);
        png_color palette[200];
        png_byte alphas[120];
        for (int i = 0; i < 200; ++i)
            palette[i] = {png_byte(i * 7), png_byte(255 - i), png_byte(i * 3 + 11)};
        for (int i = 0; i < 120; ++i) alphas[i] = png_byte(i * 2);
        if (kind.colour == 3) png_set_PLTE(p, info, palette, 200);
        png_color_16 key{};
        key.gray = 17;
        key.red = 40, key.green = 80, key.blue = 120;
        if (kind.trns) png_set_tRNS(p, info, alphas, kind.colour == 3 ? 120 : 0, &key);
        png_write_info(p, info);
        std::vector<png_byte> row(size_t(size.width() * channels));
        std::mt19937 grain(7);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width() * channels; ++x) {
                const int smooth = (x * 3 + y * 5 + (x * y) / 64) & 0xff;
                row[size_t(x)] =
                    png_byte((smooth + int(grain() % 9)) % (kind.colour == 3 ? 200 : 256));
            }
            // Pixels equal to the colour key, so that it shows.
            if (kind.trns && y % 7 == 0) {
                const png_byte rgb[3] = {40, 80, 120};
                for (int c = 0; c < channels; ++c) row[size_t(c)] = kind.colour == 0 ? 17 : rgb[c];
            }
            png_write_row(p, row.data());
        }
        png_write_end(p, info);
    }
    png_destroy_write_struct(&p, &info);
    return out;
}

const Kind kKinds[] = {{"grey", 0, false},      {"greyKey", 0, true},  {"rgb", 2, false},
                       {"rgbKey", 2, true},     {"palette", 3, false}, {"paletteTrns", 3, true},
                       {"greyAlpha", 4, false}, {"rgba", 6, false}};
const int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                        PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};

pp::DecodeRequest Fitted(QSize maxDisplay) {
    pp::DecodeRequest r;
    r.maxDisplay = maxDisplay;
    return r;
}

pp::DecodeRequest Region(QRect region) {
    pp::DecodeRequest r;
    r.region = region;
    return r;
}

TEST(PngReader, EveryColourTypeAndFilterMatchesTheLibpngPath) {
    for (const Kind& kind : kKinds) {
        for (const int filters : kFilters) {
            const QByteArray png = MakePng(kind, filters, {61, 47});
            const std::string what = std::string(kind.name) + " filters " + std::to_string(filters);
            ASSERT_TRUE(ThroughOwnReader(png, {})) << what;
            // Whole, reduced by 3, and the region a small client area shows.
            ExpectSameOutcome(png, {}, what);
            ExpectSameOutcome(png, Fitted({20, 15}), what + " reduced");
            ExpectSameOutcome(png, Region({0, 0, 30, 20}), what + " region");
        }
    }
}

TEST(PngReader, SizeOnlyAndRegionFollowTheRequest) {
    const QByteArray png = MakePng(kKinds[2], PNG_ALL_FILTERS, {300, 200});
    pp::DecodeRequest sizeOnly;
    sizeOnly.sizeOnly = true;
    const pp::Decoded probe = pp::DecodePngData(png, sizeOnly);
    EXPECT_TRUE(probe.IsNull());
    EXPECT_EQ(probe.size, QSize(300, 200));
    // At its own size in a client area of 120 x 80: that part only.
    pp::DecodeRequest placed;
    placed.placement = pp::Placement{QSize(120, 80), pp::Fit::OwnSize, 1};
    const pp::Decoded part = pp::DecodePngData(png, placed);
    EXPECT_EQ(part.part, QRect(0, 0, 120, 80));
    EXPECT_EQ(part.image.size(), QSize(120, 80));
    EXPECT_TRUE(part.image == pp::DecodePngData(png, {}).image.copy(0, 0, 120, 80));
    // Fitted into the same area: the whole picture, reduced.
    placed.placement->fit = pp::Fit::StretchProportionally;
    const pp::Decoded fitted = pp::DecodePngData(png, placed);
    EXPECT_TRUE(fitted.part.isEmpty());
    EXPECT_EQ(fitted.image.size(), QSize(150, 100));
}

// ---- Broken files: the same outcome as the libpng path.

struct Chunk {
    qsizetype at;  // offset of its length field
    QByteArray type;
    quint32 length;
};

quint32 Be32(const QByteArray& b, qsizetype at) {
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 |
           quint32(uchar(b[at + 2])) << 8 | quint32(uchar(b[at + 3]));
}

void PutBe32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}

std::vector<Chunk> Chunks(const QByteArray& png) {
    std::vector<Chunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = Be32(png, at);
        chunks.push_back({at, png.mid(at + 4, 4), length});
        at += 12 + qsizetype(length);
    }
    return chunks;
}

Chunk Find(const QByteArray& png, const char* type) {
    for (const Chunk& c : Chunks(png))
        if (c.type == type) return c;
    ADD_FAILURE() << "no " << type;
    return {};
}

QByteArray MakeChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray c(4, 0);
    PutBe32(c, 0, quint32(data.size()));
    c += type + data;
    QByteArray crc(4, 0);
    PutBe32(crc, 0,
            quint32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type.constData()), 4),
                          reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
    return c + crc;
}

QByteArray FlipCrc(QByteArray png, const char* type) {
    const Chunk c = Find(png, type);
    png[c.at + 8 + qsizetype(c.length)] = char(png[c.at + 8 + qsizetype(c.length)] ^ 1);
    return png;
}

QByteArray InsertBefore(QByteArray png, const char* type, const QByteArray& chunk) {
    return png.insert(Find(png, type).at, chunk);
}

QByteArray Photo() { return MakePng(kKinds[3], PNG_ALL_FILTERS, {160, 120}); }
QByteArray PalettePhoto() { return MakePng(kKinds[5], PNG_ALL_FILTERS, {160, 120}); }

// The image data split into chunks of `size` bytes, as some encoders write it.
QByteArray SplitIdat(const QByteArray& png, qsizetype size) {
    const Chunk idat = Find(png, "IDAT");
    const QByteArray data = png.mid(idat.at + 8, qsizetype(idat.length));
    QByteArray out = png.left(idat.at);
    for (qsizetype at = 0; at < data.size(); at += size)
        out += MakeChunk("IDAT", data.mid(at, size));
    return out + png.mid(idat.at + 12 + qsizetype(idat.length));
}

// A 30 x 10 RGB picture whose stream holds only its first `rows` rows.
QByteArray ShortStream(int rows, bool badAdler) {
    QByteArray raw;
    for (int y = 0; y < rows; ++y) raw += char(1) + QByteArray(90, char(y * 20));
    QByteArray z = qCompress(raw).mid(4);
    if (badAdler) z[z.size() - 1] = char(z[z.size() - 1] ^ 1);
    return pm::PngFromChunks(30, 10, z);
}

struct BadFile {
    const char* name;
    std::function<QByteArray()> make;
};

const BadFile kBadFiles[] = {
    {"ihdrBadCrc", [] { return FlipCrc(Photo(), "IHDR"); }},
    {"idatBadCrc", [] { return FlipCrc(Photo(), "IDAT"); }},
    {"middleIdatBadCrc",
     [] {
         QByteArray png = SplitIdat(Photo(), 4000);
         const Chunk second = Chunks(png)[3];
         png[second.at + 8 + qsizetype(second.length)] ^= 1;
         return png;
     }},
    {"paletteBadCrc", [] { return FlipCrc(PalettePhoto(), "PLTE"); }},
    {"trnsBadCrc", [] { return FlipCrc(PalettePhoto(), "tRNS"); }},
    {"ancillaryBadCrc",
     [] {
         QByteArray png = InsertBefore(Photo(), "IDAT", MakeChunk("tEXt", "Title\0x"));
         return FlipCrc(png, "tEXt");
     }},
    {"lengthPastTheFile",
     [] {
         QByteArray png = Photo();
         PutBe32(png, Find(png, "IDAT").at, 0x00ffffff);
         return png;
     }},
    {"lengthOver2to31",
     [] {
         QByteArray png = Photo();
         PutBe32(png, Find(png, "IDAT").at, 0x80000010);
         return png;
     }},
    {"ancillaryOverChunkLimit",
     [] {
         QByteArray png = Photo();
         return png.insert(Find(png, "IDAT").at, QByteArray::fromHex("01000001") + "zzZz");
     }},
    {"endsBeforeTheIdatCrc",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         return png.left(idat.at + 8 + qsizetype(idat.length));
     }},
    {"privateChunkOverTheChunkLimit",
     [] { return InsertBefore(Photo(), "IDAT", MakeChunk("prVt", QByteArray(17 << 20, 'z'))); }},
    {"idatMissing",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         return png.left(idat.at) + png.mid(idat.at + 12 + qsizetype(idat.length));
     }},
    {"zlibTruncated",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         const QByteArray data = png.mid(idat.at + 8, qsizetype(idat.length) / 2);
         return png.left(idat.at) + MakeChunk("IDAT", data) + MakeChunk("IEND", {});
     }},
    {"zlibTrailerMissing",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         const QByteArray data = png.mid(idat.at + 8, qsizetype(idat.length) - 4);
         return png.left(idat.at) + MakeChunk("IDAT", data) + MakeChunk("IEND", {});
     }},
    {"badAdler",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         QByteArray data = png.mid(idat.at + 8, qsizetype(idat.length));
         data[data.size() - 1] = char(data[data.size() - 1] ^ 1);
         return png.left(idat.at) + MakeChunk("IDAT", data) +
                png.mid(idat.at + 12 + qsizetype(idat.length));
     }},
    // Streams that end with a row, short of the picture: a bad Adler-32
    // there costs that row, as zlib meets it while inflating the row.
    {"streamEndsWithFirstRowBadAdler", [] { return ShortStream(1, true); }},
    {"streamEndsWithThirdRowBadAdler", [] { return ShortStream(3, true); }},
    {"streamEndsWithThirdRow", [] { return ShortStream(3, false); }},
    {"zlibBadHeader",
     [] {
         const QByteArray png = Photo();
         const Chunk idat = Find(png, "IDAT");
         QByteArray data = png.mid(idat.at + 8, qsizetype(idat.length));
         data[1] = char(data[1] ^ 0x20);  // a preset dictionary, and a bad check
         return png.left(idat.at) + MakeChunk("IDAT", data) +
                png.mid(idat.at + 12 + qsizetype(idat.length));
     }},
    {"badFilterByte",
     [] {
         QByteArray rows;
         for (int y = 0; y < 40; ++y) rows += char(y == 20 ? 5 : 1) + QByteArray(90, char(y));
         return pm::PngFromChunks(30, 40, qCompress(rows).mid(4));
     }},
    {"giantDimensions", [] { return pm::PngFromChunks(65535, 65535, pm::DeflatedZeros(1000)); }},
    {"trnsLongerThanPalette",
     [] {
         QByteArray png = PalettePhoto();
         const Chunk t = Find(png, "tRNS");
         const QByteArray longer = MakeChunk("tRNS", QByteArray(201, char(9)));
         return png.replace(t.at, 12 + qsizetype(t.length), longer);
     }},
    {"trnsBeforePalette",
     [] {
         QByteArray png = PalettePhoto();
         const Chunk t = Find(png, "tRNS");
         const QByteArray trns = png.mid(t.at, 12 + qsizetype(t.length));
         png.remove(t.at, trns.size());
         return png.insert(Find(png, "PLTE").at, trns);
     }},
    {"rgbKeyThenPalette",
     [] {
         QByteArray png = Photo();
         return png.insert(Find(png, "IDAT").at, MakeChunk("PLTE", QByteArray(30, char(3))));
     }},
    {"paletteMissing",
     [] {
         QByteArray png = PalettePhoto();
         const Chunk p = Find(png, "PLTE");
         return png.remove(p.at, 12 + qsizetype(p.length));
     }},
    {"paletteEmpty",
     [] {
         QByteArray png = PalettePhoto();
         const Chunk p = Find(png, "PLTE");
         return png.replace(p.at, 12 + qsizetype(p.length), MakeChunk("PLTE", {}));
     }},
    {"unknownCriticalChunk",
     [] { return InsertBefore(Photo(), "IDAT", MakeChunk("CRIT", "data")); }},
    {"chunkTypeNotLetters",
     [] { return InsertBefore(Photo(), "IDAT", MakeChunk(QByteArray("ab1d"), "x")); }},
    {"idatSplitInSmallChunks", [] { return SplitIdat(Photo(), 777); }},
    {"idatThenOtherChunkThenIdat",
     [] {
         QByteArray png = SplitIdat(Photo(), 3000);
         return png.insert(Chunks(png)[4].at, MakeChunk("tEXt", "a\0b"));
     }},
    {"emptyIdatFirst", [] { return InsertBefore(Photo(), "IDAT", MakeChunk("IDAT", {})); }},
};

TEST(PngReader, BadFilesFailOrShowAsTheLibpngPath) {
    for (const BadFile& bad : kBadFiles) {
        const QByteArray png = bad.make();
        for (const pp::DecodeRequest& r : {pp::DecodeRequest{}, Fitted({40, 30})})
            ExpectSameOutcome(png, r, bad.name);
    }
}

// Cut anywhere: the same rows as the libpng path (which reads the image
// data in blocks of 8 KB, and never uses a block the file ends inside).
TEST(PngReader, TruncatedAnywhereShowsTheSameRowsAsTheLibpngPath) {
    const QByteArray big = MakePng(kKinds[2], PNG_ALL_FILTERS, {400, 300});
    const QByteArray split = SplitIdat(big, 10000);
    for (const QByteArray& png : {big, split})
        for (qsizetype cut = 30; cut < png.size(); cut += 997)
            ExpectSameOutcome(png.left(cut), {}, "cut at " + std::to_string(cut));
}

// A memory bound that leaves room for blocks of only a few rows: a large
// picture is then inflated in many blocks, on a thread of its own where
// the machine has two cores.
TEST(PngReader, ManySmallBlocksGiveTheSamePicturesAsTheLibpngPath) {
    const QByteArray png = MakePng(kKinds[3], PNG_ALL_FILTERS, {400, 300});
    pp::DecodeRequest request;
    request.maxBytes = 400 * 300 * 4 + 400 * 4 + 1201 + 3 * 8 * 1201;
    const auto split = SplitIdat(png, 5000);
    // The filter byte of row 150 unknown, in a stream stored as it is.
    QByteArray raw;
    for (int y = 0; y < 300; ++y) raw += char(y == 150 ? 7 : 0) + QByteArray(1200, char(y));
    const QByteArray badFilter = pm::PngFromChunks(400, 300, qCompress(raw, 0).mid(4));
    QByteArray badCrc = split;
    badCrc[Chunks(split)[20].at + 8] ^= 1;
    const QByteArray cases[] = {png, split, split.left(split.size() / 2), badFilter, badCrc};
    for (const QByteArray& file : cases) {
        ExpectSameOutcome(file, request, "blocks");
        pp::DecodeRequest region = request;
        region.region = QRect(0, 0, 300, 200);
        ExpectSameOutcome(file, region, "blocks, region");
    }
}

// Bytes changed at random: whatever happens, both readers agree. In the
// larger picture the damage falls in the compressed data, far from its
// end, where the rows before it must still show as libpng shows them.
TEST(PngReader, RandomDamageEndsAsInTheLibpngPath) {
    std::mt19937 random(13);
    const QByteArray small = MakePng(kKinds[3], PNG_ALL_FILTERS, {90, 70});
    const QByteArray large = MakePng(kKinds[3], PNG_ALL_FILTERS, {400, 300});
    for (int i = 0; i < 400; ++i) {
        QByteArray png = i % 4 == 0 ? large : small;
        const qsizetype at = i % 4 == 0 ? png.size() / 4 + qsizetype(random() % 20000)
                                        : qsizetype(random() % quint32(png.size()));
        png[at] = char(random());
        ExpectSameOutcome(png, {}, "byte " + std::to_string(at));
    }
}

// The fuzzer's find: compressed data that turns broken after the last row
// the picture needs, which ISA-L reports after it has given all the rows
// (and after which its state is unusable).
TEST(PngReader, DataBrokenPastTheLastRowShowsAsInTheLibpngPath) {
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAUElEQVR4nO3bwQ3AMAzEsLj775xuwcKoOMFB8Nd"
        "zzz6zcPTziVBORw0KGgrhJ2hPoVIc6D8EVVABAAAAAAAAAOAHTjUeIn0AZwAAAABJRU5ErkJggg==");
    ExpectSameOutcome(png, {}, "broken past the rows");
    ExpectSameOutcome(png, Fitted({20, 20}), "broken past the rows, reduced");
}

// Another: a region whose rows use up an image data chunk with a bad CRC,
// which libpng checks before the region's last rows (zlib has taken in the
// whole chunk by then).
TEST(PngReader, ARegionEndingWithABadChunkShowsAsInTheLibpngPath) {
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAABEAAAALCAMAAACu/pY1AAAADFBMVEX/AAAA/wAAAP/////7AGD2AAAAAXRSTlMA"
        "QObYZgAAABNJREFUCJljYIACRhhgoJYIExQwwwDt2ABQiwEww+GThgAAAABJRVlZWVlZWVlZWVlZWVlZJAAUCII=");
    ExpectSameOutcome(png, Region({0, 0, 17, 9}), "region");
}

}  // namespace
