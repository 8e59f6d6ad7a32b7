/*
 * Builds picture files in memory, as byte arrays for tests to feed to picture readers. Quadrants
 * and PhotoLike draw the source images; the encoders turn an image into JPEG, PNG, BMP or ICO,
 * through libjpeg, libpng and Qt or byte by byte. Other functions start from a small real file and
 * patch or repeat parts of it, or write headers whose stated size the data does not back. EMF and
 * WMF files are put together record by record, with the header made last because it holds totals.
 * No state is kept between calls, and the failures that are checked for are thrown as
 * std::runtime_error.
 */
#include "PictureMaker.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace picturemaker {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void Put16(QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
// Low half first, so 0x01020304 is stored as 04 03 02 01.
void Put32(QByteArray& b, quint32 v) {
    Put16(b, quint16(v & 0xffff));
    Put16(b, quint16(v >> 16));
}
// High byte first, as PNG and the "MM" form of Exif need it.
void PutBe32(QByteArray& b, quint32 v) {
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
// Red goes in the low byte, the reverse of QRgb: pure red gives 0x0000FF and pure blue 0xFF0000.
quint32 ColorRef(QColor c) {
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// libjpeg's default handler ends the process; a test fixture maker may
// simply throw from it, since it never runs on untrusted input.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // The exception copies the text, so the local buffer may go out of scope.
    throw std::runtime_error(message);
}

// Makes the payload of an APP1 segment, 44 bytes; libjpeg adds the marker and length. Offsets
// inside count from the byte-order mark, not from the "Exif" identifier before it. The length 6 is
// given outright because the identifier contains zero bytes.
QByteArray ExifSegment(int orientation, bool bigEndian) {
    QByteArray b("Exif\0\0", 6);
    auto u16 = [&](quint16 v) {
        if (bigEndian)
            b.append(char(v >> 8)).append(char(v & 0xff));
        else
            Put16(b, v);
    };
    auto u32 = [&](quint32 v) {
        if (bigEndian)
            PutBe32(b, v);
        else
            Put32(b, v);
    };
    b.append(bigEndian ? "MM" : "II");
    // The fixed number of a TIFF header, written in the byte order just announced.
    u16(42);
    u32(8);       // IFD0 right after the header
    u16(2);       // two entries: an unrelated one, then the orientation
    u16(0x010F);  // Make, ASCII, 4 bytes inline
    u16(2);
    u32(4);
    // Length 4 takes in the literal's closing zero, which the count of 4 above includes. A value
    // of up to four bytes sits in the entry itself, so no offset is needed.
    b.append("Cam", 4);
    // The orientation entry: its tag, type 3 for a 16-bit number, and a count of one.
    u16(0x0112);
    u16(3);
    u32(1);
    u16(quint16(orientation));
    // A 16-bit value takes the first half of the 4-byte value field in either byte order; this
    // fills the other half.
    u16(0);
    u32(0);  // no next IFD
    return b;
}

}  // namespace

// Red and green above, blue and white below. With four different corners, a turned or mirrored
// picture can be told from an upright one.
QImage Quadrants(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With an odd size the right and bottom parts get the extra line: a width of 5 puts
            // columns 0 and 1 on the left, 2 to 4 on the right.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixel(x, y,
                           !right && !bottom  ? 0xffff0000
                           : right && !bottom ? 0xff00ff00
                           : !right           ? 0xff0000ff
                                              : 0xffffffff);
        }
    return image;
}

// A gradient, then soft discs, then noise, each laid over the last. The random generator has a
// fixed seed, so the same size gives the same picture from run to run; adding or moving a draw
// changes everything drawn after it.
QImage PhotoLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    // Sky-to-ground gradient.
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            // These terms stay within a byte, so no clamping is needed: red runs between 60 and
            // 240, green between 80 and 200, blue from 220 down to 70.
            line[x] = qRgb(int(90 + 120 * t + 30 * std::sin(6 * u)),
                           int(140 + 60 * std::sin(3 * t + u)), int(220 - 150 * t));
        }
    }
    // Soft shapes.
    QRandomGenerator rng(20261222);
    {
        // The inner block ends the painter before the grain pass writes to the same image
        // directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 60; ++i) {
            const double cx = rng.bounded(w), cy = rng.bounded(h);
            // From 2 % to just under 14 % of the shorter side: 20 to 140 pixels for a side of
            // 1000.
            const double r = (0.02 + 0.12 * rng.generateDouble()) * std::min(w, h);
            QRadialGradient g(cx, cy, r);
            const QColor c(rng.bounded(256), rng.bounded(256), rng.bounded(256), 200);
            g.setColorAt(0, c);
            // The same colour with alpha 0, so a disc fades out towards its rim and shows no edge.
            g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
            p.setBrush(g);
            p.drawEllipse(QPointF(cx, cy), r, r);
        }
    }
    // Grain, as a sensor leaves it.
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A value from -8 to 8, added alike to red, green and blue, so the grain changes
            // brightness rather than tint.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            // The shapes and the grain can pass the ends of the range: 250 + 8 would wrap round to
            // 2 in a byte, and is held at 255.
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

// The order of the libjpeg calls matters: input format, defaults, changes to the defaults, start,
// extra markers, pixel rows, finish. An error inside the library leaves this function as an
// exception, through JpegFail.
QByteArray Jpeg(const QImage& source, const JpegOptions& options) {
    // Gives three packed bytes a pixel in the order red, green, blue, which the row loop below
    // relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler is set before the compressor is created, because creating it can already
    // report an error.
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = JpegFail;
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Starting from a null pointer and size 0, libjpeg allocates the output itself and enlarges it
    // as needed; the caller has to free it.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    // Grayscale wins if both options are set; the row loop tests them in the same order, so the
    // data agrees with the component count.
    if (options.grayscale) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (options.cmyk) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    // Derives its settings from the input colour space, so that must be set before. It also
    // overwrites earlier choices, so the adjustments come after.
    jpeg_set_defaults(&cinfo);
    // Many readers take the Adobe marker as the sign that CMYK values are stored inverted, which
    // is how the row loop writes them.
    if (options.cmyk) cinfo.write_Adobe_marker = TRUE;
    // TRUE holds the quantisation steps to 255, which keeps low qualities within what baseline
    // JPEG allows.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    // The interval counts either single MCUs or whole rows of them; 0 writes no restart markers.
    if (options.restartInMcus)
        cinfo.restart_interval = unsigned(options.restartInterval);
    else
        cinfo.restart_in_rows = options.restartInterval;
    // Luma sampling sets the chroma ratio: 444 gives 1 x 1, 420 gives 2 x 2, and any other value 2
    // x 1, which is 4:2:2.
    if (!options.grayscale && !options.cmyk) {
        // jpeg_set_defaults gives 4:2:0; the chroma components stay at 1 x 1.
        cinfo.comp_info[0].h_samp_factor = options.chroma == 444 ? 1 : 2;
        cinfo.comp_info[0].v_samp_factor = options.chroma == 420 ? 2 : 1;
    }
    // Extra markers are accepted only between this call and the first pixel row, so the Exif and
    // APP2 segments are written right after it.
    jpeg_start_compress(&cinfo, TRUE);
    if (options.orientation) {
        const QByteArray exif = ExifSegment(options.orientation, options.bigEndianExif);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          unsigned(exif.size()));
    }
    // One segment holds at most 65533 bytes of data; libjpeg reports an error for more, which
    // comes out as an exception.
    if (options.app2Bytes > 0) {
        const QByteArray app2(options.app2Bytes, 'x');
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(app2.constData()),
                          unsigned(app2.size()));
    }
    // Four bytes a pixel is enough for the widest case, CMYK; the others use the front part.
    std::vector<uchar> row(size_t(image.width()) * 4);
    // jpeg_write_scanlines moves next_scanline on, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* rgb = image.constScanLine(int(cinfo.next_scanline));
        for (size_t x = 0; x < size_t(image.width()); ++x) {
            const uchar r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            if (options.grayscale) {
                // Integer luma weights adding up to 1000, so white stays 255 and pure red becomes
                // 255 * 299 / 1000 = 76.
                row[x] = uchar((r * 299 + g * 587 + b * 114) / 1000);
            } else if (options.cmyk) {
                // Adobe's inverted CMYK with no black: C' = R, M' = G, Y' = B, K' = 255.
                row[4 * x] = r;
                row[4 * x + 1] = g;
                row[4 * x + 2] = b;
                row[4 * x + 3] = 255;
            } else {
                std::memcpy(&row[3 * x], rgb + 3 * x, 3);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes out what is still held back and settles the pointer and size, so both are read only
    // after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray result(reinterpret_cast<const char*>(out), qsizetype(outSize));
    // Destroying the compressor does not release the output buffer. It came from malloc inside
    // libjpeg, and the result above holds its own copy.
    std::free(out);
    return result;
}

// Repeats the last scan of a progressive file after itself: with `scans` at 3 it occurs four times
// in all. The pixels stay those of the image while a decoder has more scans to work through.
QByteArray JpegWithRepeatedScans(const QImage& image, int scans) {
    JpegOptions options;
    options.progressive = true;
    const QByteArray jpeg = Jpeg(image, options);
    // Find the last scan: its SOS marker, and the EOI after its data.
    const qsizetype sos = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    // Searching for marker bytes works because coded data never holds FF followed by DA or D9: a
    // data byte FF is followed by a stuffed 00.
    const qsizetype eoi = jpeg.lastIndexOf(QByteArray("\xff\xd9", 2));
    if (sos < 0 || eoi < sos) throw std::runtime_error("no scan to repeat");
    // From the marker up to the end marker, which is left out so that it closes the file just
    // once.
    const QByteArray scan = jpeg.mid(sos, eoi - sos);
    QByteArray result = jpeg.left(eoi);
    for (int i = 0; i < scans; ++i) result += scan;
    result += jpeg.mid(eoi);
    return result;
}

// A valid 16 x 16 file whose frame header is changed to state another size; the coded data still
// covers only the small picture.
QByteArray JpegClaiming(int width, int height) {
    QByteArray jpeg = Jpeg(Quadrants(QSize(16, 16)));
    // FF C0 opens the frame header of a baseline file, which is what the default options are
    // expected to give; without it the function throws.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0) throw std::runtime_error("no frame header");
    // After the marker (2 bytes), the length (2) and the precision (1) come height, then width,
    // high byte first. A height of 300 is stored as 01 2C. Each field has 16 bits, so anything
    // above 65535 loses its upper part.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

// Joins the two tricks above: a false size in the frame header and the last scan repeated `scans`
// times. With `scans` at 0 only the size is changed.
QByteArray ProgressiveJpegClaiming(int width, int height, int scans, bool grayscale) {
    JpegOptions options;
    options.progressive = true;
    options.grayscale = grayscale;
    const QByteArray jpeg = Jpeg(PhotoLike({16, 16}), options);
    const qsizetype sos = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    const qsizetype eoi = jpeg.lastIndexOf(QByteArray("\xff\xd9", 2));
    // Progressive files open their frame header with FF C2 instead of FF C0.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    if (sos < 0 || eoi < sos || sof < 0) throw std::runtime_error("not a progressive JPEG");
    QByteArray result = jpeg.left(eoi);
    // The position was found in the whole file, but holds here too, since the result begins as an
    // unchanged copy of its front part.
    result[sof + 5] = char(height >> 8);
    result[sof + 6] = char(height);
    result[sof + 7] = char(width >> 8);
    result[sof + 8] = char(width);
    const QByteArray scan = jpeg.mid(sos, eoi - sos);
    for (int i = 0; i < scans; ++i) result += scan;
    return result + jpeg.mid(eoi);
}

// Fills one buffer per row, either with palette indices or with colour samples, and hands them all
// to libpng at the end. The header's colour type and depth must match the layout of those buffers.
QByteArray Png(const QImage& source, const PngOptions& options) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    // libpng reports an error by jumping back to this point, where the structures are released and
    // the error becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_compression_level(png, options.compression);
    const int w = source.width(), h = source.height();
    // Bytes in memory run red, green, blue, alpha on any host, which the sample loop below counts
    // on. The palette branch reads the source instead.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const int interlace = options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    std::vector<std::vector<uchar>> rows(static_cast<size_t>(h));
    if (options.palette) {
        // Gives each colour its palette position in the order first met, row by row from the top
        // left.
        std::map<QRgb, int> index;
        std::vector<png_color> colours;
        for (int y = 0; y < h; ++y) {
            rows[size_t(y)].resize(size_t(w));
            for (int x = 0; x < w; ++x) {
                const QRgb c = source.pixel(x, y);
                auto it = index.find(c);
                if (it == index.end()) {
                    if (colours.size() == 256)
                        throw std::runtime_error("too many colours for a palette");
                    // The position is the palette's size before the colour is added, so this must
                    // come before the push_back.
                    it = index.emplace(c, int(colours.size())).first;
                    colours.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
                }
                rows[size_t(y)][size_t(x)] = uchar(it->second);
            }
        }
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_PALETTE,
                     interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        // The first colour met (the top-left pixel's) is fully transparent.
        png_byte alpha[1] = {0};
        // Only entry 0 gets an alpha value; a PNG reader treats entries without one as opaque.
        // Made from Quadrants, the red quarter turns transparent.
        png_set_tRNS(png, info, alpha, 1, nullptr);
    } else {
        const int channels = options.alpha ? 4 : 3;
        const int bytes = options.bitDepth / 8;
        for (int y = 0; y < h; ++y) {
            const uchar* s = image.constScanLine(y);
            auto& row = rows[size_t(y)];
            // With alpha at 16 bits, a row of 10 pixels takes 10 * 4 * 2 = 80 bytes.
            row.resize(size_t(w) * channels * bytes);
            // At 16 bits the same byte is written twice, so 0x80 becomes 0x8080 and 255 becomes
            // 65535. With both halves equal, byte order does not matter.
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    for (int b = 0; b < bytes; ++b)
                        row[(size_t(x) * channels + c) * bytes + b] = s[4 * x + c];
        }
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), options.bitDepth,
                     options.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, interlace,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    std::vector<png_bytep> pointers;
    pointers.reserve(rows.size());
    // Taken once the rows have their final size, since resizing one could move its data.
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_info(png, info);
    // Takes the whole picture at once and makes the Adam7 passes itself when interlacing is on.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Wraps the given data in a well-formed PNG without comparing it to the stated size, so the two
// may disagree. The extra chunks go between the header and the data, in the order given.
QByteArray PngFromChunks(quint32 width, quint32 height, const QByteArray& idat,
                         const QList<QPair<QByteArray, QByteArray>>& extraChunks, bool interlaced) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, while the checksum covers type and data but not the
    // length.
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        PutBe32(out, quint32(data.size()));
        const QByteArray body = type + data;
        out += body;
        PutBe32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                   uInt(body.size()))));
    };
    QByteArray ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // Depth 8, colour type 2 (RGB without palette or alpha), the standard compression and filter
    // methods, then 0 or 1 for interlacing.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(interlaced));
    chunk("IHDR", ihdr);
    for (const auto& [type, data] : extraChunks) chunk(type, data);
    chunk("IDAT", idat);
    chunk("IEND", QByteArray());
    return out;
}

// Makes a zlib stream that inflates to `bytes` zeros. Input is fed from one block of 1 MiB, so
// even a huge size needs memory only for the small compressed result.
QByteArray DeflatedZeros(qint64 bytes, int level) {
    z_stream z;
    // zlib reads the allocator fields during deflateInit; null ones select its own allocator.
    std::memset(&z, 0, sizeof z);
    deflateInit(&z, level);
    std::vector<uchar> zeros(1 << 20, 0);
    QByteArray out;
    std::vector<uchar> buffer(1 << 16);
    qint64 left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 n = std::min<qint64>(left, qint64(zeros.size()));
        z.next_in = zeros.data();
        z.avail_in = uInt(n);
        left -= n;
        // The last piece carries Z_FINISH: 2.5 MiB goes in as 1, 1 and 0.5, the third with the
        // flag. For 0 bytes the first turn finishes at once and gives a valid empty stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()),
                       qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

QByteArray Bmp(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to take it from.
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        throw std::runtime_error("bmp write failed");
    return out;
}

// Writes the headers for any size, followed by just 16 bytes of pixels. That is enough for 2 x 2
// at 24 bits, where a row of 6 bytes is padded to 8.
QByteArray BmpClaiming(int width, int height) {
    QByteArray b("BM", 2);
    Put32(b, 14 + 40 + 16);
    Put32(b, 0);
    // Where the pixels start: after the 14-byte file header and the 40-byte information header.
    Put32(b, 14 + 40);
    Put32(b, 40);
    // The casts keep the bit pattern of a negative number, so a negative height reaches the file
    // as one.
    Put32(b, quint32(width));
    Put32(b, quint32(height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);  // BI_RGB
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    b.append(QByteArray(16, '\x7f'));
    return b;
}

// An icon file with a single entry, whose image is the given bytes unchanged; they are not checked
// to be a PNG.
QByteArray IcoWithPng(const QByteArray& png) {
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.append(char(0)).append(char(0)).append(char(0)).append(char(0));  // 256 x 256 or more
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, quint32(png.size()));
    // The image begins right after the 6-byte file header and the one 16-byte directory entry, at
    // 22.
    Put32(out, 6 + 16);
    return out + png;
}

// States any size, but its coded data is just the two-byte end code, so no pixel is ever given.
QByteArray RleBmpClaiming(int width, int height) {
    QByteArray b("BM", 2);
    // The palette's 256 entries of 4 bytes lie between headers and data: 14 + 40 + 1024 = 1078.
    const quint32 offset = 14 + 40 + 256 * 4;
    Put32(b, offset + 2);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, quint32(width));
    Put32(b, quint32(height));
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 1);  // BI_RLE8
    Put32(b, 2);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 256);
    Put32(b, 0);
    // A grey ramp: entry 128 is 0x00808080.
    for (int i = 0; i < 256; ++i) Put32(b, quint32(i * 0x010101));
    b.append(char(0)).append(char(1));  // the end of the picture
    return b;
}

// Encodes the images first, because each directory entry needs its image's length and offset, then
// writes the header, the directory and the images in the same order.
QByteArray Ico(const QList<QImage>& images, bool pngEntries) {
    QList<QByteArray> blobs;
    for (const QImage& source : images) {
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        if (pngEntries) {
            PngOptions options;
            options.alpha = true;
            blobs.append(Png(image, options));
            continue;
        }
        const int w = image.width(), h = image.height();
        // The mask has one bit a pixel, with rows rounded up to 4 bytes: a width of 48 needs 6 and
        // takes 8.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray dib;
        Put32(dib, 40);
        Put32(dib, quint32(w));
        // An icon's bitmap states twice its height, as it counts the colour rows and the mask rows
        // together.
        Put32(dib, quint32(2 * h));
        Put16(dib, 1);
        Put16(dib, 32);
        Put32(dib, 0);
        Put32(dib, quint32(w * h * 4 + maskStride * h));
        Put32(dib, 0);
        Put32(dib, 0);
        Put32(dib, 0);
        Put32(dib, 0);
        // Rows are stored from the bottom up. Written low byte first, an ARGB value comes out as
        // blue, green, red, alpha.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) Put32(dib, image.pixel(x, y));
        // A mask of zeros hides nothing, which leaves transparency to the alpha channel.
        dib.append(QByteArray(qsizetype(maskStride) * h, '\0'));
        blobs.append(dib);
    }
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, quint16(images.size()));
    // The first image follows the directory: with two images at 6 + 32 = 38.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QSize s = images[i].size();
        // The size has one byte, in which 0 stands for 256; larger images are written as 0 too.
        out.append(char(s.width() >= 256 ? 0 : s.width()));
        out.append(char(s.height() >= 256 ? 0 : s.height()));
        out.append(char(0)).append(char(0));
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, quint32(blobs[i].size()));
        Put32(out, offset);
        offset += quint32(blobs[i].size());
    }
    for (const QByteArray& blob : blobs) out += blob;
    return out;
}

namespace {

// A LOGFONTW of `height` pixels, face "Liberation Sans".
QByteArray EmfLogFont(int height) {
    QByteArray f;
    // A negative height asks for the height of the characters, not of the whole line cell.
    Put32(f, quint32(-height));
    for (int i = 0; i < 3; ++i) Put32(f, 0);
    Put32(f, 400);  // FW_NORMAL
    Put32(f, 0);    // italic, underline, strike-out, charset
    Put32(f, 0);    // precisions, quality, pitch and family
    // Room for 32 UTF-16 units; the zeros left behind the name end it.
    QByteArray face(64, '\0');
    const QString name = QStringLiteral("Liberation Sans");
    std::memcpy(face.data(), name.utf16(), size_t(name.size()) * 2);
    return f + face;
}

// The fixed part of an EMR_EXTTEXTOUTW for `chars` characters at (x, y),
// after its type and size; the string and its advances follow it.
QByteArray EmfTextOut(int x, int y, int chars) {
    QByteArray t;
    for (int i = 0; i < 4; ++i) Put32(t, 0);  // rclBounds
    Put32(t, 1);                              // GM_COMPATIBLE
    Put32(t, 0);                              // exScale, eyScale
    Put32(t, 0);
    Put32(t, quint32(x));
    Put32(t, quint32(y));
    Put32(t, quint32(chars));
    // Rounds up to a multiple of 4, so the advances begin aligned: 5 characters take 10 bytes,
    // stored as 12.
    const int stringBytes = (chars * 2 + 3) / 4 * 4;
    // 8 bytes of type and size and the 68 written here, so the string comes directly after this
    // part.
    Put32(t, 76);                             // offString, from the record's start
    Put32(t, 0);                              // fOptions
    for (int i = 0; i < 4; ++i) Put32(t, 0);  // rcl
    Put32(t, quint32(76 + stringBytes));      // offDx
    return t;
}

}  // namespace

// Fills the frame with the background, draws a rectangle in the middle third, and adds text near
// the top left if there is any. Drawing records use the object selected last, so each select comes
// before the shape it is for.
QByteArray Emf(QSize frame, QColor background, QColor colour, const QString& text) {
    const int w = frame.width(), h = frame.height();
    QByteArray records;
    // Starts at 1 for the header, which is itself a record but is not added through the lambda.
    int count = 1;
    auto raw = [&](quint32 type, const QByteArray& body) {
        Put32(records, type);
        // A record's size includes its own type and size fields, 8 bytes.
        Put32(records, quint32(8 + body.size()));
        records += body;
        ++count;
    };
    auto record = [&](quint32 type, const QList<quint32>& params) {
        QByteArray body;
        for (quint32 p : params) Put32(body, p);
        raw(type, body);
    };
    // The high bit marks a stock object, and 8 is the null pen, so the rectangles get no outline.
    constexpr quint32 kNullPen = 0x80000008;
    record(37, {kNullPen});                       // EMR_SELECTOBJECT
    // Defines handle 1 as a solid brush; the next record selects it.
    record(39, {1, 0, ColorRef(background), 0});  // EMR_CREATEBRUSHINDIRECT
    record(37, {1});
    record(43, {0, 0, quint32(w), quint32(h)});  // EMR_RECTANGLE
    record(39, {2, 0, ColorRef(colour), 0});
    record(37, {2});
    // For a 90 x 90 frame this is the box from 30 to 60 each way.
    record(43, {quint32(w / 3), quint32(h / 3), quint32(2 * w / 3), quint32(2 * h / 3)});
    if (!text.isEmpty()) {
        const int size = std::max(8, h / 4);
        QByteArray font;
        Put32(font, 3);                    // its handle
        raw(82, font + EmfLogFont(size));  // EMR_EXTCREATEFONTINDIRECTW
        record(37, {3});
        record(18, {1});                    // EMR_SETBKMODE transparent
        record(24, {ColorRef(Qt::black)});  // EMR_SETTEXTCOLOR
        QByteArray out = EmfTextOut(2, 2, int(text.size()));
        QByteArray chars(int((text.size() * 2 + 3) / 4 * 4), '\0');
        std::memcpy(chars.data(), text.utf16(), size_t(text.size()) * 2);
        out += chars;
        // One advance for each character, two thirds of the font size: 16 pixels for a size of 24.
        for (qsizetype i = 0; i < text.size(); ++i) Put32(out, quint32(size * 2 / 3));
        raw(84, out);  // EMR_EXTTEXTOUTW
    }
    record(14, {0, 16, 20});  // EMR_EOF
    QByteArray header;
    Put32(header, 1);
    Put32(header, 88);
    for (quint32 v : {0u, 0u, quint32(w - 1), quint32(h - 1)})  // rclBounds, device pixels
        Put32(header, v);
    // At 96 pixels an inch, 96 pixels make 2540 hundredths of a millimetre.
    for (int v : {0, 0, w * 2540 / 96, h * 2540 / 96})  // rclFrame, 0.01 mm
        Put32(header, quint32(v));
    Put32(header, 0x464D4520);
    Put32(header, 0x10000);
    Put32(header, quint32(88 + records.size()));
    Put32(header, quint32(count));
    Put16(header, 3);
    Put16(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, 1920);  // szlDevice: a 96 ppi screen
    Put32(header, 1080);
    // 1920 pixels at 96 ppi are 20 inches, 508 mm; 1080 pixels are 285.75 mm, rounded to 286.
    Put32(header, 508);  // szlMillimeters
    Put32(header, 286);
    return header + records;
}

// Draws the same picture as Emf in the older format, built from 16-bit words. Parameters stand in
// the reverse order of the drawing call. Objects have no handles of their own: each takes the
// lowest free slot, so the pen is 0, the brushes 1 and 2, and the font 3.
QByteArray Wmf(QSize frame, QColor background, QColor colour, bool placeable, const QString& text) {
    const int w = frame.width(), h = frame.height();
    QByteArray records;
    quint32 maxRecord = 0;
    auto record = [&](quint16 function, const QList<quint16>& params) {
        // Sizes count words: two for the size, one for the function, then the parameters.
        const quint32 words = 3 + quint32(params.size());
        Put32(records, words);
        Put16(records, function);
        for (quint16 p : params) Put16(records, p);
        maxRecord = std::max(maxRecord, words);
    };
    auto colourWords = [](QColor c) {
        const quint32 ref = ColorRef(c);
        return QList<quint16>{quint16(ref & 0xffff), quint16(ref >> 16)};
    };
    record(0x020B, {0, 0});                                            // SETWINDOWORG y, x
    record(0x020C, {quint16(h), quint16(w)});                          // SETWINDOWEXT y, x
    record(0x02FA, QList<quint16>{5, 0, 0} + colourWords(Qt::black));  // CREATEPENINDIRECT PS_NULL
    record(0x012D, {0});                                               // SELECTOBJECT
    record(0x02FC, QList<quint16>{0} + colourWords(background) + QList<quint16>{0});
    record(0x012D, {1});
    record(0x041B, {quint16(h), quint16(w), 0, 0});  // RECTANGLE b, r, t, l
    record(0x02FC, QList<quint16>{0} + colourWords(colour) + QList<quint16>{0});
    record(0x012D, {2});
    record(0x041B, {quint16(2 * h / 3), quint16(2 * w / 3), quint16(h / 3), quint16(w / 3)});
    if (!text.isEmpty()) {
        // CREATEFONTINDIRECT: height, width, escapement, orientation, weight,
        // then the byte fields and a 32-byte face name, as words.
        QList<quint16> font{quint16(-std::max(8, h / 4)), 0, 0, 0, 400, 0, 0, 0, 0};
        QByteArray face = QByteArrayLiteral("Liberation Sans").leftJustified(32, '\0');
        for (qsizetype i = 0; i < face.size(); i += 2)
            font.append(qFromLittleEndian<quint16>(face.constData() + i));
        record(0x02FB, font);
        record(0x012D, {3});                     // SELECTOBJECT, the font
        record(0x0102, {1});                     // SETBKMODE transparent
        record(0x0209, colourWords(Qt::black));  // SETTEXTCOLOR
        QByteArray latin = text.toLatin1();
        // The length is taken before the padding below, so "abc" is stored as 4 bytes but
        // announced, and drawn, as 3 characters.
        QList<quint16> out{quint16(latin.size())};
        if (latin.size() % 2) latin.append('\0');
        for (qsizetype i = 0; i < latin.size(); i += 2)
            out.append(qFromLittleEndian<quint16>(latin.constData() + i));
        out += QList<quint16>{2, 2};  // y, x
        record(0x0521, out);          // TEXTOUT
    }
    record(0x0000, {});  // EOF
    QByteArray out;
    // The optional 22-byte header in front gives the picture a size and a scale, which the plain
    // format lacks.
    if (placeable) {
        QByteArray p;
        Put32(p, 0x9AC6CDD7);
        Put16(p, 0);
        Put16(p, 0);
        Put16(p, 0);
        Put16(p, quint16(w));
        Put16(p, quint16(h));
        Put16(p, 96);  // units per inch: one unit a pixel at 96 ppi
        Put32(p, 0);
        quint16 sum = 0;
        // The checksum is the XOR of the ten words before it, so those must all be in place by
        // now.
        for (qsizetype i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(p.constData() + 2 * i);
        Put16(p, sum);
        out += p;
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // The length in words, with the 9 of this header but without the placeable one.
    Put32(out, quint32(9 + records.size() / 2));
    Put16(out, text.isEmpty() ? 3 : 4);  // objects: pen, brushes, font
    Put32(out, maxRecord);
    Put16(out, 0);
    return out + records;
}

// Puts `records` further rectangles before the end record of a small picture, so the file grows by
// 24 bytes for each. They are drawn with the brush selected last, the red one.
QByteArray EmfOfRectangles(int records) {
    const QByteArray small = Emf({200, 200}, Qt::white, Qt::red);
    const int eof = int(small.size()) - 20;  // EMR_EOF is the last record
    QByteArray rectangle(24, '\0');
    const quint32 words[6] = {43, 24, 10, 10, 150, 150};  // EMR_RECTANGLE
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<quint32>(words[i], rectangle.data() + qsizetype(4) * i);
    QByteArray emf = small.left(eof);
    emf.reserve(small.size() + qsizetype(records) * rectangle.size());
    for (int i = 0; i < records; ++i) emf += rectangle;
    emf += small.mid(eof);
    // The header's totals must cover the added records, or they would contradict the file's
    // contents. The small picture has 9 records, so 1000 more give 1009.
    qToLittleEndian<quint32>(quint32(emf.size()), emf.data() + 48);  // nBytes
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(emf.constData() + 52) + quint32(records),
                             emf.data() + 52);  // nRecords
    return emf;
}

}  // namespace picturemaker
