// Benchmarks of picture composition on pictures this program makes itself:
// photo-like 6000 x 4000 pictures as JPEG (quality 90; also with restart
// markers, and three distinct ones for a gallery), PNG and BMP, a 3000 x 2000
// and a 1920 x 1080 JPEG, composed for a 1920 x 1080 client with "Adatta"
// and "Proporzionale" on (fitted) or both off (at its own size). Each cold
// composition through the program's own path (loader, decoder, picture view,
// first paint into an offscreen surface) is measured beside the naive path
// (Qt's full load, then one smooth scale), the alternative a Qt programmer
// would write (QImageReader::setScaledSize, then nothing) and the machine's
// floor (for JPEG, Huffman decoding alone: a bare decode at 1/8 into one
// reused row; for PNG, inflating the image data alone); a warm repaint
// against a plain blit; a gallery click after its neighbour was composed and
// decoded ahead; and, in child processes, the peak memory of one composition
// each way, the restart-marker JPEG on one core and on four, and the PNG on
// two. The run ends with one "ratio NAME VALUE" line per comparison.
//
// Usage: vellamora_bench --pictures=DIR [--cpus=LIST] [Google Benchmark options]
//            (LIST: the cores the four-core comparison may use, as taskset
//            writes them, e.g. 0-3,8; default: this process's own)
//        vellamora_bench --pictures=DIR --peak=MODE
//            (one composition, or none, then the process's peak memory)
//        vellamora_bench --pictures=DIR --medians [--on-cpus=LIST] [--client=WxH] ...
//            (the benchmarks only, on those cores, for that client size,
//            then one "median NAME MILLISECONDS" line each)

#include "PictureMaker.h"
#include "platform/components/PictureView.h"
#include "platform/components/TextLabel.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/PicturePlacement.h"
#include "platform/pictures/Scale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sched.h>
#include <spng.h>

namespace pm = picturemaker;

namespace {

// The desk screen's client size; --client changes it.
QSize gClient(1920, 1080);

struct Pictures {
    QString jpeg24, png24, jpeg2, bmp24, jpeg6, jpeg24rst, screen;
    QStringList gallery;  // three distinct 6000 x 4000 JPEGs, one after the other
} g;

// The colour of the block that the screen picture has in its bottom-right
// part (scripts/bench-screen watches for it), and where the block lies.
constexpr QRgb kScreenMark = 0xffe628aa;
const QRect kScreenMarkRect(4400, 2600, 1600, 1400);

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

QImage WithScreenMark(QImage photo) {
    QPainter(&photo).fillRect(kScreenMarkRect, QColor::fromRgb(kScreenMark));
    return photo;
}

void MakePictures(const QString& dir) {
    QDir().mkpath(dir);
    const QString big = dir + "/photo-6000x4000";
    g.jpeg24 = big + ".jpg";
    g.png24 = big + ".png";
    g.bmp24 = big + ".bmp";
    g.jpeg24rst = big + "-restart.jpg";
    g.screen = big + "-mark.jpg";
    g.jpeg6 = dir + "/photo-3000x2000.jpg";
    g.jpeg2 = dir + "/photo-1920x1080.jpg";
    g.gallery.clear();
    for (int i = 0; i < 3; ++i) g.gallery << QString("%1-gallery-%2.jpg").arg(big).arg(i);
    QImage photo;
    auto photoLike = [&] {
        if (photo.isNull()) photo = pm::PhotoLike({6000, 4000});
        return photo;
    };
    WriteOnce(g.jpeg24, [&] { return pm::Jpeg(photoLike(), {90}); });
    WriteOnce(g.png24, [&] { return pm::Png(photoLike()); });
    WriteOnce(g.bmp24, [&] { return pm::Bmp(photoLike()); });
    WriteOnce(g.jpeg24rst, [&] {
        pm::JpegOptions options;
        options.restartInterval = 1;  // a marker after every row of blocks
        return pm::Jpeg(photoLike(), options);
    });
    WriteOnce(g.screen, [&] { return pm::Jpeg(WithScreenMark(photoLike()), {90}); });
    // Distinct pictures of the same kind: the photograph mirrored each way.
    WriteOnce(g.gallery[0], [&] { return pm::Jpeg(photoLike().mirrored(true, false), {90}); });
    WriteOnce(g.gallery[1], [&] { return pm::Jpeg(photoLike().mirrored(false, true), {90}); });
    WriteOnce(g.gallery[2], [&] { return pm::Jpeg(photoLike().mirrored(true, true), {90}); });
    WriteOnce(g.jpeg2, [&] { return pm::Jpeg(pm::PhotoLike({1920, 1080}), {90}); });
    WriteOnce(g.jpeg6, [&] { return pm::Jpeg(pm::PhotoLike({3000, 2000}), {90}); });
}

QSize Fitted(QSize own) {
    return platform::pictures::PlacePicture(own, gClient,
                                            platform::pictures::Fit::StretchProportionally)
        .size();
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
        window.resize(gClient);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        view = new platform::PictureView(&window);
        view->setGeometry(QRect(QPoint(0, 0), gClient));
        label = new platform::TextLabel(&window);
        label->setCaption(QStringLiteral("Buongiorno\r\nVellamora"));
        label->move(72, 128);
    }
    // As the program composes: the picture, then the designer's two flags
    // (both on: fitted; both off: at its own size).
    void Compose(const QString& path, bool fitted = true) {
        view->LoadFromFile(path);
        view->setStretch(fitted);
        view->setProportional(fitted);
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
    QImage s(gClient, QImage::Format_RGB32);
    s.fill(Qt::black);
    return s;
}

// A client-sized image on a page-aligned buffer. Two images whose rows start
// a few bytes apart modulo 4 KB make every row copy stall on false store-load
// aliasing (about ten times slower here); page alignment keeps the blit
// baseline free of that accident of the heap.
QImage AlignedSurface(QRgb fill) {
    const qsizetype bytes = qsizetype(gClient.width()) * gClient.height() * 4;
    void* buffer = std::aligned_alloc(4096, size_t(bytes));
    QImage s(
        static_cast<uchar*>(buffer), gClient.width(), gClient.height(),
        qsizetype(gClient.width()) * 4, QImage::Format_RGB32, [](void* p) { std::free(p); },
        buffer);
    s.fill(fill);
    return s;
}

// --- the program's own path ---------------------------------------------

// The desk screen exists from start-up, as in the program; a composition
// loads the picture (the loader's copies of earlier ones forgotten) and
// paints: the view decodes for its placement at the first paint.
void ComposeCold(DeskScreen& desk, const QString& path, QImage* surface, bool fitted = true) {
    platform::ForgetLoadedPictures();
    desk.Compose(path, fitted);
    Paint(desk, surface);
}

// A composition that failed would be timed as a fast one: the last one must
// have shown a picture.
void CheckComposed(const DeskScreen& desk, benchmark::State& state) {
    if (desk.view->GetPicture().IsNull()) state.SkipWithError("the composition shows no picture");
}

void BM_Cold(benchmark::State& state, const QString* path) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeCold(desk, *path, &surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
    CheckComposed(desk, state);
}

void BM_OwnSize(benchmark::State& state, const QString* path) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeCold(desk, *path, &surface, false);
        benchmark::DoNotOptimize(surface.constBits());
    }
    CheckComposed(desk, state);
}

// A gallery click after the entry above was clicked: that composition, its
// neighbours decoded ahead and the user's pause are not timed; composing the
// next entry is.
void BM_NeighbourClick(benchmark::State& state) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeCold(desk, g.gallery[1], &surface);
        platform::PictureView::DecodeAhead({g.gallery[0], g.gallery[2]},
                                           platform::pictures::Fit::StretchProportionally,
                                           &desk.window);
        platform::WaitForDecodesAhead();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        desk.Compose(g.gallery[2]);
        Paint(desk, &surface);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        benchmark::DoNotOptimize(surface.constBits());
    }
    CheckComposed(desk, state);
}

// A click on an entry that is not a neighbour of the one just composed, while
// that one's neighbour is still being decoded ahead: the guess must not make
// the picture asked for wait. The first composition is not timed.
void BM_OtherClickDuringAhead(benchmark::State& state) {
    DeskScreen desk;
    QImage surface = Surface();
    for (auto _ : state) {
        ComposeCold(desk, g.gallery[0], &surface);
        platform::PictureView::DecodeAhead(
            {g.gallery[1]}, platform::pictures::Fit::StretchProportionally, &desk.window);
        QCoreApplication::processEvents();  // the decode ahead starts
        QElapsedTimer timer;
        timer.start();
        desk.Compose(g.gallery[2]);
        Paint(desk, &surface);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        benchmark::DoNotOptimize(surface.constBits());
    }
    CheckComposed(desk, state);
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

// Qt's reader on its own: the whole picture, then one smooth scale to the
// fitted size.
void BM_QtReaderScaled(benchmark::State& state, const QString* path) {
    for (auto _ : state) {
        const QImage full = NaiveLoad(*path);
        benchmark::DoNotOptimize(
            full.scaled(Fitted(full.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .constBits());
    }
}

// --- the alternative: Qt's reader asked for the fitted size -------------------
// QImageReader::setScaledSize decodes a JPEG at the covering N/8 and scales
// the rest smoothly: the one line a Qt programmer would write.

void BM_QtScaled(benchmark::State& state, const QString* path) {
    for (auto _ : state) {
        QImageReader reader(*path);
        reader.setAllocationLimit(1024);
        reader.setScaledSize(Fitted(reader.size()));
        const QImage fitted = reader.read();
        if (fitted.isNull())
            qFatal("Qt's scaled read failed: %s", qPrintable(reader.errorString()));
        benchmark::DoNotOptimize(fitted.constBits());
    }
}

// --- the floors: what the machine cannot do without -------------------------

// Huffman decoding and next to nothing else: the JPEG at 1/8 (each block's
// DC coefficient only), every row into the same buffer.
void EntropyDecode(const QByteArray& data) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> row(size_t(cinfo.output_width) * 4);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(row.data());
}

void BM_EntropyFloor(benchmark::State& state, const QString* path) {
    for (auto _ : state) EntropyDecode(ReadAll(*path));
}

// A PNG's image data: its IDAT chunks joined, without the zlib header.
QByteArray ImageData(const QByteArray& png) {
    QByteArray joined;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (png.mid(at + 4, 4) == "IDAT") joined += png.mid(at + 8, length);
        at += 12 + length;
    }
    return joined.mid(2);
}

// Inflating the PNG's image data with ISA-L, as the reader does, into one
// reused block: the one step of a PNG decode that no core can share.
void BM_InflateFloor(benchmark::State& state, const QString* path) {
    std::vector<uchar> out(size_t(512) * 1024);
    for (auto _ : state) {
        const QByteArray data = ImageData(ReadAll(*path));
        inflate_state st;
        isal_inflate_init(&st);
        st.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data.constData()));
        st.avail_in = uint32_t(data.size());
        while (st.block_state != ISAL_BLOCK_FINISH) {
            st.next_out = out.data();
            st.avail_out = uint32_t(out.size());
            if (isal_inflate(&st) < 0) qFatal("inflate failed");
        }
        benchmark::DoNotOptimize(out.data());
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

void RegisterBenchmarks(bool extras) {
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    RegisterBenchmark("jpeg24_cold", BM_Cold, &g.jpeg24)->Unit(ms);
    RegisterBenchmark("jpeg24_naive", BM_Naive, &g.jpeg24)->Unit(ms);
    RegisterBenchmark("jpeg24_qtscaled", BM_QtScaled, &g.jpeg24)->Unit(ms);
    RegisterBenchmark("jpeg24_entropy", BM_EntropyFloor, &g.jpeg24)->Unit(ms);
    RegisterBenchmark("jpeg24_ownsize", BM_OwnSize, &g.jpeg24)->Unit(ms);
    RegisterBenchmark("png24_cold", BM_Cold, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_naive", BM_Naive, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_bare_spng", BM_BareSpng, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_bare_libpng", BM_BareLibpng, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_ownsize", BM_OwnSize, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_qtscaled", BM_QtScaled, &g.png24)->Unit(ms);
    RegisterBenchmark("png24_inflate", BM_InflateFloor, &g.png24)->Unit(ms);
    RegisterBenchmark("bmp24_cold", BM_Cold, &g.bmp24)->Unit(ms);
    RegisterBenchmark("bmp24_qt", BM_QtReaderScaled, &g.bmp24)->Unit(ms);
    RegisterBenchmark("jpeg6_cold", BM_Cold, &g.jpeg6)->Unit(ms);
    RegisterBenchmark("jpeg6_qtscaled", BM_QtScaled, &g.jpeg6)->Unit(ms);
    RegisterBenchmark("jpeg2_cold", BM_Cold, &g.jpeg2)->Unit(ms);
    RegisterBenchmark("jpeg2_naive", BM_Naive, &g.jpeg2)->Unit(ms);
    RegisterBenchmark("jpeg2_qtscaled", BM_QtScaled, &g.jpeg2)->Unit(ms);
    // Each iteration also composes and decodes ahead, untimed: a few do.
    RegisterBenchmark("gallery_neighbour", BM_NeighbourClick)
        ->UseManualTime()
        ->Iterations(4)
        ->Unit(ms);
    RegisterBenchmark("gallery_other_click", BM_OtherClickDuringAhead)
        ->UseManualTime()
        ->Iterations(4)
        ->Unit(ms);
    RegisterBenchmark("gallery_cold", BM_Cold, &g.gallery[2])->Unit(ms);
    RegisterBenchmark("warm_repaint", BM_WarmRepaint)->Unit(ms);
    RegisterBenchmark("blit", BM_Blit)->Unit(ms);
    if (!extras) return;
    // Measured in child processes on chosen cores, or by scripts/bench-screen.
    RegisterBenchmark("jpeg24rst_cold", BM_Cold, &g.jpeg24rst)->Unit(ms);
    RegisterBenchmark("screen_cold", BM_Cold, &g.screen)->Unit(ms);
}

// --- peak memory, one composition per process -------------------------------

// What a --peak child composes.
const std::map<QString, std::function<void(DeskScreen&, QImage*)>>& PeakModes() {
    static const std::map<QString, std::function<void(DeskScreen&, QImage*)>> kModes = {
        {"none", [](DeskScreen&, QImage*) {}},
        {"project", [](DeskScreen& d, QImage* s) { ComposeCold(d, g.jpeg24, s); }},
        {"naive", [](DeskScreen& d, QImage* s) { ComposeNaive(d, g.jpeg24, s); }},
        {"jpeg24-ownsize", [](DeskScreen& d, QImage* s) { ComposeCold(d, g.jpeg24, s, false); }},
        {"png24", [](DeskScreen& d, QImage* s) { ComposeCold(d, g.png24, s); }},
        {"png24-naive", [](DeskScreen& d, QImage* s) { ComposeNaive(d, g.png24, s); }},
    };
    return kModes;
}

int Peak(const QString& mode) {
    const auto it = PeakModes().find(mode);
    if (it == PeakModes().end()) return 2;
    QImage surface = Surface();
    DeskScreen desk;
    it->second(desk, &surface);
    // The high-water mark of this process's own memory (getrusage would
    // also count the parent's, inherited across fork and exec).
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::printf("peak_kb %s\n", line.mid(6).trimmed().split(' ').first().constData());
    return 0;
}

QByteArray RunSelf(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput();
}

double PeakOfChild(const QString& pictures, const QString& mode) {
    const QByteArray out = RunSelf({"--pictures=" + pictures, "--peak=" + mode});
    const int at = out.indexOf("peak_kb ");
    return at < 0 ? 0 : out.mid(at + 8).trimmed().toDouble() / 1024.0;
}

// --- cores ---------------------------------------------------------------

// "0-3,8" → {0, 1, 2, 3, 8}
std::vector<int> ParseCpuList(const QString& list) {
    std::vector<int> cpus;
    for (const QString& part : list.split(',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split('-');
        const int first = ends.first().toInt(), last = ends.last().toInt();
        for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    }
    return cpus;
}

QString CpuList(const std::vector<int>& cpus, size_t count) {
    QStringList parts;
    for (size_t i = 0; i < count && i < cpus.size(); ++i) parts << QString::number(cpus[i]);
    return parts.join(',');
}

std::vector<int> OwnCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

void RunOnCpus(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) qFatal("cannot run on the cores asked for");
}

// The median of one benchmark, run in a child process on `cpus`.
double MedianInChild(const QString& pictures, const QString& cpus, const QString& name) {
    const QByteArray out =
        RunSelf({"--pictures=" + pictures, "--medians", "--on-cpus=" + cpus,
                 "--benchmark_filter=^" + name + "$", "--benchmark_repetitions=5",
                 "--benchmark_report_aggregates_only=true"});
    const QByteArray tag = "median " + name.toUtf8() + ' ';
    const int at = out.indexOf(tag);
    return at < 0 ? 0 : out.mid(at + tag.size()).split('\n').first().toDouble();
}

// Keeps the median of every benchmark while the console shows them all.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medians;  // milliseconds
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            // One repetition alone has no aggregate: its own time is the median.
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") ||
                (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

struct Options {
    QString pictures, peak, cpus, onCpus;
    bool medians = false;
    std::vector<char*> rest;  // for Google Benchmark
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QString value = a.section('=', 1);
        if (a.startsWith("--pictures="))
            o.pictures = value;
        else if (a.startsWith("--peak="))
            o.peak = value;
        else if (a.startsWith("--cpus="))
            o.cpus = value;
        else if (a.startsWith("--on-cpus="))
            o.onCpus = value;
        else if (a.startsWith("--client="))
            gClient = QSize(value.section('x', 0, 0).toInt(), value.section('x', 1).toInt());
        else if (a == "--medians")
            o.medians = true;
        else
            o.rest.push_back(argv[i]);
    }
    return o;
}

// An offscreen screen of 1920 x 1080: the loader decodes for it.
void UseBenchScreen(const QTemporaryDir& config) {
    const QString screens = config.filePath("screens.json");
    QFile f(screens);
    f.open(QIODevice::WriteOnly);
    f.write(R"({"screens":[{"name":"Bench","x":0,"y":0,"width":1920,"height":1080,)"
            R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
}

std::map<std::string, double> RunBenchmarks(std::vector<char*> arguments) {
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.medians;
}

struct Peaks {
    double idle, jpeg24, jpeg24Naive, jpeg24OwnSize, png24, png24Naive;
};

Peaks MeasurePeaks(const QString& pictures) {
    const Peaks p{PeakOfChild(pictures, "none"),  PeakOfChild(pictures, "project"),
                  PeakOfChild(pictures, "naive"), PeakOfChild(pictures, "jpeg24-ownsize"),
                  PeakOfChild(pictures, "png24"), PeakOfChild(pictures, "png24-naive")};
    std::printf("peak memory of composing the 6000 x 4000 JPEG: project %.1f MB (at its own size"
                " %.1f MB), naive %.1f MB; the PNG: project %.1f MB, naive %.1f MB (the same"
                " process composing nothing: %.1f MB)\n",
                p.jpeg24, p.jpeg24OwnSize, p.jpeg24Naive, p.png24, p.png24Naive, p.idle);
    return p;
}

void PrintRatio(const char* name, double a, double b) {
    if (a > 0 && b > 0) std::printf("ratio %s %.2f\n", name, a / b);
}

// Peak memory above the idle process, one composition / another.
void PrintExtraRatio(const char* name, double peak, double reference, double idle) {
    if (reference > idle && peak > 0)
        std::printf("ratio %s %.2f\n", name, std::max(0.0, peak - idle) / (reference - idle));
}

// The restart-marker JPEG on four cores / on one, each in a child process
// of its own on those cores.
void PrintCoresRatio(const QString& pictures, const std::vector<int>& cpus) {
    if (cpus.size() < 4) {
        std::printf("jpeg24rst-4cores-vs-1core skipped: %zu core(s) available, 4 needed\n",
                    cpus.size());
        return;
    }
    const double one = MedianInChild(pictures, CpuList(cpus, 1), "jpeg24rst_cold");
    const double four = MedianInChild(pictures, CpuList(cpus, 4), "jpeg24rst_cold");
    std::printf("restart-marker JPEG, cold fitted composition: %.1f ms on one core, %.1f ms on"
                " four (cores %s)\n",
                one, four, qPrintable(CpuList(cpus, 4)));
    PrintRatio("jpeg24rst-4cores-vs-1core", four, one);
}

// The fitted PNG on two cores, in a child process of its own on them, /
// inflating its image data alone on one (in this run).
void PrintPngCoresRatio(const QString& pictures, const std::vector<int>& cpus,
                        const std::map<std::string, double>& medians) {
    if (cpus.size() < 2) {
        std::printf("png24-2cores-vs-inflate skipped: %zu core available, 2 needed\n", cpus.size());
        return;
    }
    const auto inflate = medians.find("png24_inflate");
    const double two = MedianInChild(pictures, CpuList(cpus, 2), "png24_cold");
    if (inflate == medians.end()) return;
    std::printf("PNG, cold fitted composition on two cores (%s): %.1f ms; inflating its image data"
                " on one: %.1f ms\n",
                qPrintable(CpuList(cpus, 2)), two, inflate->second);
    PrintRatio("png24-2cores-vs-inflate", two, inflate->second);
}

void PrintRatios(const std::map<std::string, double>& medians, const Peaks& p) {
    auto m = [&](const char* name) {
        const auto it = medians.find(name);
        return it == medians.end() ? 0.0 : it->second;
    };
    // Speed-ups are naive / ours (more is better); costs are ours / reference.
    PrintRatio("jpeg24-cold-vs-naive", m("jpeg24_naive"), m("jpeg24_cold"));
    PrintRatio("jpeg24-cold-vs-entropy", m("jpeg24_cold"), m("jpeg24_entropy"));
    PrintRatio("jpeg24-cold-vs-qtscaled", m("jpeg24_cold"), m("jpeg24_qtscaled"));
    PrintRatio("jpeg6-cold-vs-qtscaled", m("jpeg6_cold"), m("jpeg6_qtscaled"));
    PrintRatio("jpeg2-cold-vs-qtscaled", m("jpeg2_cold"), m("jpeg2_qtscaled"));
    PrintRatio("png24-cold-vs-qtscaled", m("png24_cold"), m("png24_qtscaled"));
    PrintRatio("jpeg24-ownsize-vs-fitted", m("jpeg24_ownsize"), m("jpeg24_cold"));
    PrintRatio("jpeg2-cold-vs-naive", m("jpeg2_naive"), m("jpeg2_cold"));
    PrintRatio("png24-cold-vs-naive", m("png24_naive"), m("png24_cold"));
    PrintRatio("png24-cold-vs-bare", m("png24_cold"), m("png24_bare_libpng"));
    PrintRatio("png24-ownsize-vs-fitted", m("png24_ownsize"), m("png24_cold"));
    PrintRatio("png24-spng-vs-libpng", m("png24_bare_spng"), m("png24_bare_libpng"));
    PrintRatio("bmp24-cold-vs-qt", m("bmp24_cold"), m("bmp24_qt"));
    PrintRatio("neighbour-click-vs-cold", m("gallery_neighbour"), m("gallery_cold"));
    PrintRatio("other-click-during-ahead-vs-cold", m("gallery_other_click"), m("gallery_cold"));
    PrintRatio("warm-repaint-vs-blit", m("warm_repaint"), m("blit"));
    PrintRatio("jpeg24-peak-memory-vs-naive", p.jpeg24, p.jpeg24Naive);
    PrintExtraRatio("jpeg24-ownsize-extra-memory-vs-naive", p.jpeg24OwnSize, p.jpeg24Naive, p.idle);
    PrintExtraRatio("png24-extra-memory-vs-naive", p.png24, p.png24Naive, p.idle);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseOptions(argc, argv);
    if (o.pictures.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --pictures=DIR [--cpus=LIST] [--peak=MODE] [--medians"
                     " [--on-cpus=LIST] [--client=WxH]] [Google Benchmark options]\n",
                     argv[0]);
        return 2;
    }
    // Before any thread starts: Qt's pools size themselves from the cores
    // the process may use.
    if (!o.onCpus.isEmpty()) RunOnCpus(ParseCpuList(o.onCpus));

    QTemporaryDir config;
    UseBenchScreen(config);
    int appArgc = 1;
    QApplication app(appArgc, argv);

    MakePictures(o.pictures);
    if (!o.peak.isEmpty()) return Peak(o.peak);

    RegisterBenchmarks(o.medians);
    const std::map<std::string, double> medians = RunBenchmarks(o.rest);
    if (o.medians) {
        for (const auto& [name, ms] : medians) std::printf("median %s %.3f\n", name.c_str(), ms);
        return 0;
    }
    const Peaks peaks = MeasurePeaks(o.pictures);
    const std::vector<int> cpus = o.cpus.isEmpty() ? OwnCpus() : ParseCpuList(o.cpus);
    PrintCoresRatio(o.pictures, cpus);
    PrintPngCoresRatio(o.pictures, cpus, medians);
    PrintRatios(medians, peaks);
    return 0;
}
