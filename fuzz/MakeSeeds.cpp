// Writes the fuzzers' seed corpus: small valid pictures of every kind each
// target reads, into DIR/<target>/.

#include "PictureMaker.h"
#include "platform/pictures/decoders/MetafileReply.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace pm = picturemaker;

namespace {

// Stops the whole run with exit code 1 at the first file that cannot be opened or fully written;
// seeds written before it stay on disk.
void Write(const QString& dir, const QString& name, const QByteArray& data) {
    // Succeeds when the folder is already there, so each call can repeat it; a failure here shows
    // up as the failed open below.
    QDir().mkpath(dir);
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QImage photo = pm::PhotoLike({48, 32});
    // Neither side is a multiple of 8 (17 = 2 * 8 + 1, 11 = 8 + 3), so the JPEGs made from it end
    // in partly filled blocks.
    const QImage quads = pm::Quadrants({17, 11});

    const QString jpeg = root + "/jpeg";
    Write(jpeg, "baseline.jpg", pm::Jpeg(photo));
    Write(jpeg, "progressive.jpg", pm::Jpeg(photo, {75, true}));
    Write(jpeg, "orient6.jpg", pm::Jpeg(quads, {90, false, 6}));
    Write(jpeg, "orient8le.jpg", pm::Jpeg(quads, {90, false, 8, false}));
    Write(jpeg, "gray.jpg", pm::Jpeg(quads, {90, false, 0, true, true}));
    Write(jpeg, "cmyk.jpg", pm::Jpeg(quads, {90, false, 0, true, false, true}));

    const QString png = root + "/png";
    Write(png, "rgb.png", pm::Png(photo));
    Write(png, "rgba16.png", pm::Png(photo, {false, 16, true}));
    Write(png, "interlaced.png", pm::Png(quads, {true}));
    Write(png, "palette.png", pm::Png(quads, {false, 8, false, true}));

    const QString bmp = root + "/bmp";
    Write(bmp, "rgb.bmp", pm::Bmp(quads));
    Write(bmp, "small.bmp", pm::Bmp(pm::Quadrants({3, 2})));

    const QString ico = root + "/ico";
    // Two sizes, so that the icon holds more than one picture.
    Write(ico, "dib.ico", pm::Ico({pm::Quadrants({16, 16}), pm::Quadrants({32, 32})}, false));
    Write(ico, "png.ico", pm::Ico({pm::Quadrants({16, 16})}, true));

    // One folder for all three kinds: the metafile target hands every input to the EMF, WMF and
    // reply readers alike.
    const QString meta = root + "/metafile";
    Write(meta, "rect.emf", pm::Emf({40, 30}, Qt::white, Qt::red));
    Write(meta, "placeable.wmf", pm::Wmf({40, 30}, Qt::white, Qt::red, true));
    Write(meta, "plain.wmf", pm::Wmf({40, 30}, Qt::white, Qt::red, false));
    QByteArray reply = platform::pictures::ReplyHeader({4, 2}, {2, 1});
    // Two pixels by one at four bytes each make the 8 bytes after the header.
    reply += QByteArray("\x10\x20\x30\xff\xff\xff\xff\x80", 8);
    Write(meta, "reply.bin", reply);
    return 0;
}
