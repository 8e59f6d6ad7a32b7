// The metafile helper: draws one EMF or WMF picture, read from its standard
// input, and writes the pixels on its standard output (see MetafileReply.h).
// The metafile libraries turn the records into SVG, which Qt SVG draws. It
// runs as a separate process, under limits set by the program, because
// those libraries have a record of memory-safety faults on hostile files.
// Before it reads anything it confines itself to reading files and writing
// on its pipes. It is given the picture's bytes, never its name: it opens
// no file of the user's.
//
// Usage: vellamora-metafile emf|wmf TARGET_W TARGET_H MAX_PIXELS < PICTURE

#include "platform/pictures/Scale.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/MetafileSandbox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace pp = platform::pictures;

namespace {

QByteArray EmfToSvg(QByteArray data, QSize render) {
    generatorOptions options;
    std::memset(&options, 0, sizeof options);
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = render.width();
    options.imgHeight = render.height();
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(data.data(), size_t(data.size()), &out, &length, &options);
    QByteArray svg = ok && out ? QByteArray(out, qsizetype(length)) : QByteArray();
    std::free(out);
    return svg;
}

// The WMF's own size (used when it has no placeable header) and its SVG.
struct Wmf {
    wmfAPI* api = nullptr;
    wmfD_Rect bbox{};
    ~Wmf() {
        if (api) wmf_api_destroy(api);
    }
};

bool OpenWmf(Wmf& wmf, QByteArray& data, QSize* displaySize) {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&wmf.api, flags, &options) != wmf_E_None) return false;
    if (wmf_mem_open(wmf.api, reinterpret_cast<unsigned char*>(data.data()), long(data.size())) !=
        wmf_E_None)
        return false;
    if (wmf_scan(wmf.api, 0, &wmf.bbox) != wmf_E_None) return false;
    unsigned int w = 0, h = 0;
    if (wmf_display_size(wmf.api, &w, &h, 96, 96) != wmf_E_None) return false;
    *displaySize = QSize(int(std::min(w, 65535u)), int(std::min(h, 65535u)));
    return true;
}

QByteArray WmfToSvg(Wmf& wmf, QSize render) {
    wmf_svg_t* ddata = WMF_SVG_GetData(wmf.api);
    ddata->out = wmf_stream_create(wmf.api, nullptr);
    char noDescription[] = "";
    ddata->Description = noDescription;
    ddata->bbox = wmf.bbox;
    ddata->width = unsigned(render.width());
    ddata->height = unsigned(render.height());
    ddata->flags |= WMF_SVG_INLINE_IMAGES;
    if (wmf_play(wmf.api, 0, &wmf.bbox) != wmf_E_None) return QByteArray();
    char* out = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(wmf.api, ddata->out, &out, &length);
    return out ? QByteArray(out, qsizetype(length)) : QByteArray();
}

bool WriteAll(const char* data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; }

// The whole standard input; empty when it cannot be read or holds more
// than a metafile may.
QByteArray ReadInput() {
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || data.size() + n > pp::kMaxMetafileBytes) return QByteArray();
        if (n == 0) return data;
        data.append(chunk, qsizetype(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const bool emf = std::strcmp(argv[1], "emf") == 0;
    const QSize target(std::atoi(argv[2]), std::atoi(argv[3]));
    const qint64 maxPixels = std::atoll(argv[4]);

    // First, while it is the only thread (Landlock confines the calling
    // thread and those it starts). Where the kernel lacks a layer the other
    // still holds, and the program's limits always do.
    if (pp::ConfineToReading() != pp::kAllSandboxLayers)
        std::fputs("vellamora-metafile: the kernel offers only part of the sandbox\n", stderr);

    // Drawing text needs a GUI application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QGuiApplication app(appArgc, appArgv);

    QByteArray data = ReadInput();
    const auto frame = pp::ReadFrame(emf ? pp::MetafileKind::Emf : pp::MetafileKind::Wmf, data);
    if (!frame) return 3;

    QSize size = frame->size;
    Wmf wmf;
    if (!emf) {
        QSize own;
        if (!OpenWmf(wmf, data, &own)) return 4;
        if (!frame->known) size = own;
    }
    if (size.isEmpty()) return 4;
    const QSize render = pp::MetafileRenderSize(size, target, maxPixels);
    if (render.isEmpty()) return 4;

    const QByteArray svg = emf ? EmfToSvg(data, render) : WmfToSvg(wmf, render);
    if (svg.isEmpty()) return 5;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return 5;
    QImage image(render, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return 6;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(render)));
    }

    const QByteArray header = pp::ReplyHeader(size, render);
    if (!WriteAll(header.constData(), size_t(header.size()))) return 7;
    for (int y = 0; y < image.height(); ++y)
        if (!WriteAll(reinterpret_cast<const char*>(image.constScanLine(y)),
                      size_t(image.width()) * 4))
            return 7;
    return std::fflush(stdout) == 0 ? 0 : 7;
}
