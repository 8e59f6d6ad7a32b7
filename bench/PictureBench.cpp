// Benchmarks of picture composition on pictures this program makes itself:
// a photo-like 6000 x 4000 JPEG at quality 90, the same as PNG, and a
// 1920 x 1080 JPEG, composed for a 1920 x 1080 client with "Adatta" and
// "Proporzionale" on. Each cold composition through the program's own path
// (loader, decoder, picture view, first paint into an offscreen surface) is
// measured beside the naive path (Qt's full load, then one smooth scale) and
// the floor (a bare decode by the same library at the same scale, plus one
// smooth scale); a warm repaint against a plain blit; and, in child
// processes, the peak memory of composing the large JPEG either way. The
// run ends with one "ratio NAME VALUE" line per comparison.
//
// Usage: vellamora_bench --pictures=DIR [Google Benchmark options]
//        vellamora_bench --pictures=DIR --peak=project|naive|none
//            (one composition, or none, then the process's peak memory)

#include "PictureMaker.h"
#include "platform/components/PictureView.h"
#include "platform/components/TextLabel.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/PicturePlacement.h"
#include "platform/pictures/Scale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <spng.h>

namespace pm = picturemaker;

namespace {

const QSize kClient(1920, 1080);

struct Pictures {
    QString jpeg24, png24, jpeg2;
} g;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void WriteOnce(const QString& path, const std::function<QByteArray()>& make) {
    if (QFile::exists(path)) return;
    std::fprintf(stderr, "making %s\n", qPrintable(path));
    const QByteArray data = make();
    QFile f(path + ".part");
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    QFile::rename(path + ".part", path);
}

void MakePictures(const QString& dir) {
    QDir().mkpath(dir);
    g = {dir + "/photo-6000x4000.jpg", dir + "/photo-6000x4000.png", dir + "/photo-1920x1080.jpg"};
    QImage photo;
    auto big = [&] {
        if (photo.isNull()) photo = pm::PhotoLike({6000, 4000});
        return photo;
    };
    WriteOnce(g.jpeg24, [&] { return pm::Jpeg(big(), {90}); });
    WriteOnce(g.png24, [&] { return pm::Png(big()); });
    WriteOnce(g.jpeg2, [&] { return pm::Jpeg(pm::PhotoLike({1920, 1080}), {90}); });
}

QSize Fitted(QSize own) {
    return platform::PlacePicture(own.width(), own.height(), kClient.width(), kClient.height(),
                                  true, true);
}

// The desk screen's contents: the window colour, the picture view filling
// the client area, the text over it.
struct DeskScreen {
    QWidget window;
    platform::PictureView* view;
    platform::TextLabel* label;
    DeskScreen(const DeskScreen&) = delete;  // one window, its children its own
    DeskScreen& operator=(const DeskScreen&) = delete;
    DeskScreen() {
        window.resize(kClient);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        view = new platform::PictureView(&window);
        view->setGeometry(QRect(QPoint(0, 0), kClient));
        label = new platform::TextLabel(&window);
        label->setCaption(QStringLiteral("Buongiorno\r\nVellamora"));
        label->move(72, 128);
    }
    void Compose(const QString& path) {
        view->LoadFromFile(path);
        view->setStretch(true);
        view->setProportional(true);
    }
};

// One paint of the desk screen, as Qt's backing store makes it: the window's
// own background is not filled under the opaque picture view (render() of the
// window would fill it), so the view paints (the picture and the colour
// around it), then the text over it.
void Paint(DeskScreen& desk, QImage* surface) {
    desk.view->render(surface, QPoint(), QRegion(), QWidget::RenderFlags());
    desk.label->render(surface, desk.label->pos(), QRegion(), QWidget::RenderFlags());
}

QImage Surface() {
    QImage s(kClient, QImage::Format_RGB32);
    s.fill(Qt::black);
    return s;
}

// A 1920 x 1080 image on a page-aligned buffer. Two images whose rows start
// a few bytes apart modulo 4 KB make every row copy stall on false store-load
// aliasing (about ten times slower here); page alignment keeps the blit
// baseline free of that accident of the heap.
QImage AlignedSurface(QRgb fill) {
    const qsizetype bytes = qsizetype(kClient.width()) * kClient.height() * 4;
    void* buffer = std::aligned_alloc(4096, size_t(bytes));
    QImage s(
        static_cast<uchar*>(buffer), kClient.width(), kClient.height(),
        qsizetype(kClient.width()) * 4, QImage::Format_RGB32, [](void* p) { std::free(p); },
        buffer);
    s.fill(fill);
    return s;
}

// --- the program's own path ---------------------------------------------

// The desk screen exists from start-up, as in the program; a composition
// loads the picture (the loader's copy of the last one forgotten) and paints.
void ComposeCold(DeskScreen& desk, const QString& path, QImage* surface) {
    platform::ForgetLoadedPictures();
    desk.Compose(path);
    Paint(desk, surface);
}

void BM_Cold(benchmark::State& state, const QString* path) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeCold(desk, *path, &surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

// --- the naive path ---------------------------------------------------------
// The same desk screen, its picture loaded whole by Qt (its allocation limit
// raised) and scaled smoothly once, by the view, at the first paint.

QImage NaiveLoad(const QString& path) {
    QImageReader reader(path);
    reader.setAllocationLimit(1024);
    QImage full = reader.read();
    if (full.isNull()) qFatal("naive load failed: %s", qPrintable(reader.errorString()));
    return full;
}

void ComposeNaive(DeskScreen& desk, const QString& path, QImage* surface) {
    const QImage full = NaiveLoad(path);
    desk.view->SetPicture({full, full.size()});
    desk.view->setStretch(true);
    desk.view->setProportional(true);
    Paint(desk, surface);
}

void BM_Naive(benchmark::State& state, const QString* path) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeNaive(desk, *path, &surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

// --- the floors: bare decodes by the same libraries --------------------------

QImage BareJpeg(const QByteArray& data, QSize target) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = unsigned(platform::pictures::ChooseDctScale(
        QSize(int(cinfo.image_width), int(cinfo.image_height)), target));
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    QImage out(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

void BM_FloorJpeg(benchmark::State& state, const QString* path) {
    for (auto _ : state) {
        const QByteArray data = ReadAll(*path);
        const QImage scaled = BareJpeg(data, kClient);
        benchmark::DoNotOptimize(
            scaled.scaled(Fitted(scaled.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .constBits());
    }
}

void BM_BareSpng(benchmark::State& state, const QString* path) {
    for (auto _ : state) {
        const QByteArray data = ReadAll(*path);
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, data.constData(), size_t(data.size()));
        size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        std::vector<unsigned char> out(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
            qFatal("spng decode failed");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_BareLibpng(benchmark::State& state, const QString* path) {
    for (auto _ : state) {
        const QByteArray data = ReadAll(*path);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size()));
        image.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> out(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
            qFatal("libpng decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// --- repaint ---------------------------------------------------------------

void BM_WarmRepaint(benchmark::State& state) {
    DeskScreen desk;
    desk.Compose(g.jpeg24);
    QImage surface = AlignedSurface(0xff000000);
    Paint(desk, &surface);  // the first paint scales; the next ones blit
    for (auto _ : state) {
        Paint(desk, &surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_Blit(benchmark::State& state) {
    const QImage picture = AlignedSurface(0xff008080);
    QImage surface = AlignedSurface(0xff000000);
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.drawImage(0, 0, picture);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

// --- peak memory, one composition per process -------------------------------

int Peak(const QString& mode) {
    QImage surface = Surface();
    DeskScreen desk;
    if (mode == "project")
        ComposeCold(desk, g.jpeg24, &surface);
    else if (mode == "naive")
        ComposeNaive(desk, g.jpeg24, &surface);
    // The high-water mark of this process's own memory (getrusage would
    // also count the parent's, inherited across fork and exec).
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::printf("peak_kb %s\n", line.mid(6).trimmed().split(' ').first().constData());
    return 0;
}

double PeakOfChild(const QString& self, const QString& pictures, const char* mode) {
    QProcess child;
    child.start(self, {"--pictures=" + pictures, QStringLiteral("--peak=") + mode});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("peak_kb ");
    return at < 0 ? 0 : out.mid(at + 8).trimmed().toDouble() / 1024.0;
}

// Keeps the median of every benchmark while the console shows them all.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medians;  // milliseconds
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QString pictures, peak;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith("--pictures="))
            pictures = a.mid(11);
        else if (a.startsWith("--peak="))
            peak = a.mid(7);
        else
            rest.push_back(argv[i]);
    }
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "usage: %s --pictures=DIR [--peak=project|naive]\n", argv[0]);
        return 2;
    }

    // An offscreen screen of the target size: the loader decodes for it.
    QTemporaryDir config;
    const QString screens = config.filePath("screens.json");
    {
        QFile f(screens);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"screens":[{"name":"Bench","x":0,"y":0,"width":1920,"height":1080,)"
                R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    int appArgc = 1;
    QApplication app(appArgc, argv);

    MakePictures(pictures);
    if (!peak.isEmpty()) return Peak(peak);

    benchmark::RegisterBenchmark("jpeg24_cold", BM_Cold, &g.jpeg24)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg24_naive", BM_Naive, &g.jpeg24)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg24_floor", BM_FloorJpeg, &g.jpeg24)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png24_cold", BM_Cold, &g.png24)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png24_naive", BM_Naive, &g.png24)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png24_bare_spng", BM_BareSpng, &g.png24)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png24_bare_libpng", BM_BareLibpng, &g.png24)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg2_cold", BM_Cold, &g.jpeg2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg2_naive", BM_Naive, &g.jpeg2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg2_floor", BM_FloorJpeg, &g.jpeg2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("warm_repaint", BM_WarmRepaint)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("blit_1920x1080", BM_Blit)->Unit(benchmark::kMillisecond);

    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const QString self = QCoreApplication::applicationFilePath();
    const double peakProject = PeakOfChild(self, pictures, "project");
    const double peakNaive = PeakOfChild(self, pictures, "naive");
    const double peakIdle = PeakOfChild(self, pictures, "none");
    std::printf("peak memory of composing the 6000 x 4000 JPEG: project %.1f MB, naive %.1f MB"
                " (the same process composing nothing: %.1f MB)\n",
                peakProject, peakNaive, peakIdle);

    auto m = [&](const char* name) {
        const auto it = reporter.medians.find(name);
        return it == reporter.medians.end() ? 0.0 : it->second;
    };
    auto ratio = [](const char* name, double a, double b) {
        if (a > 0 && b > 0) std::printf("ratio %s %.2f\n", name, a / b);
    };
    // Speed-ups are naive / ours (more is better); costs are ours / reference.
    ratio("jpeg24-cold-vs-naive", m("jpeg24_naive"), m("jpeg24_cold"));
    ratio("jpeg24-cold-vs-floor", m("jpeg24_cold"), m("jpeg24_floor"));
    ratio("jpeg2-cold-vs-naive", m("jpeg2_naive"), m("jpeg2_cold"));
    ratio("jpeg2-cold-vs-floor", m("jpeg2_cold"), m("jpeg2_floor"));
    ratio("png24-cold-vs-naive", m("png24_naive"), m("png24_cold"));
    ratio("png24-cold-vs-bare", m("png24_cold"), m("png24_bare_libpng"));
    ratio("png24-spng-vs-libpng", m("png24_bare_spng"), m("png24_bare_libpng"));
    ratio("warm-repaint-vs-blit", m("warm_repaint"), m("blit_1920x1080"));
    ratio("jpeg24-peak-memory-vs-naive", peakProject, peakNaive);
    return 0;
}
