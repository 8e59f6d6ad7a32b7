#pragma once
// Makes the pictures that the tests, the fuzzers' seed corpus and the
// benchmarks use, in memory: small patterns whose pixels are known, a
// photo-like picture, and well-formed or deliberately broken files of every
// format the program reads.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

namespace picturemaker {

// Four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right (the orientation tests follow the red one).
QImage Quadrants(QSize size);

// A deterministic picture with the statistics of a photograph: smooth
// gradients, soft shapes and fine grain, so that codecs work as hard as on
// a camera picture.
QImage PhotoLike(QSize size);

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    int orientation = 0;  // 0: no EXIF segment; 1..8: EXIF orientation
    bool bigEndianExif = true;
    bool grayscale = false;
    bool cmyk = false;  // Adobe-style inverted CMYK
    int app2Bytes = 0;  // an APP2 segment of this many bytes, which decoders skip
    // Restart markers every restartInterval MCU rows, or every
    // restartInterval MCUs when restartInMcus; 0: none.
    int restartInterval = 0;
    bool restartInMcus = false;
    int chroma = 420;  // colour subsampling: 420, 422 or 444
};
QByteArray Jpeg(const QImage& source, const JpegOptions& options = {});

// A progressive JPEG in which one refinement scan is repeated `scans` times.
QByteArray JpegWithRepeatedScans(const QImage& image, int scans);

// A baseline JPEG whose frame header is patched to claim width x height.
QByteArray JpegClaiming(int width, int height);

// A small progressive JPEG whose frame claims width x height and whose last
// scan is repeated `scans` times: every scan costs a pass over the whole
// claimed frame, and the coefficients of all of it are kept.
QByteArray ProgressiveJpegClaiming(int width, int height, int scans, bool grayscale);

struct PngOptions {
    bool interlaced = false;
    int bitDepth = 8;      // 8 or 16
    bool alpha = false;    // RGBA instead of RGB
    bool palette = false;  // indexed with a tRNS chunk
    int compression = 6;
};
QByteArray Png(const QImage& source, const PngOptions& options = {});

// A PNG made of raw chunks: IHDR for width x height RGB 8-bit, then one IDAT
// holding `idat` (already compressed), then IEND.
QByteArray PngFromChunks(quint32 width, quint32 height, const QByteArray& idat,
                         const QList<QPair<QByteArray, QByteArray>>& extraChunks = {},
                         bool interlaced = false);

// zlib-compressed `bytes` zeros (a decompression bomb when large).
QByteArray DeflatedZeros(qint64 bytes, int level = 9);

QByteArray Bmp(const QImage& image);
// A 24-bit BMP header that claims width x height, with a few bytes of data.
QByteArray BmpClaiming(int width, int height);

// An icon with one entry per image; PNG entries or 32-bit DIB entries.
QByteArray Ico(const QList<QImage>& images, bool pngEntries);

// An icon whose only entry is the PNG file `png` (which may be any size).
QByteArray IcoWithPng(const QByteArray& png);

// An 8-bit run-length BMP that claims width x height, whose data ends the
// picture at once.
QByteArray RleBmpClaiming(int width, int height);

// An enhanced metafile whose frame is `frame` pixels at 96 ppi, filled with
// `background` and holding a rectangle of `colour` over its middle third;
// with `text`, that text is written in black from its top-left corner.
QByteArray Emf(QSize frame, QColor background, QColor colour, const QString& text = {});

// A Windows metafile of the same drawing; placeable (with the frame in its
// header) or plain. Its text is Latin-1.
QByteArray Wmf(QSize frame, QColor background, QColor colour, bool placeable,
               const QString& text = {});

// A 200 x 200 enhanced metafile of `records` rectangles drawn over each other:
// far more work to draw than its size says, a metafile that outlasts a budget.
QByteArray EmfOfRectangles(int records);

}  // namespace picturemaker
