// Measures the split entropy decoder against libjpeg-turbo's own entropy
// decoding (jpeg_read_coefficients, one core) on each file given, and checks
// that every thread count gives libjpeg's coefficients. One line a file:
// the median times in milliseconds of libjpeg and of the split decoder on
// each thread count (from the file's bytes in memory to all coefficients
// decoded, the unstuffing of the data included), beside the machine's floor
// (libjpeg decoding at 1/8 into one reused row, which writes no
// coefficients); libjpeg's time and the floor's over the split decoder's
// on the most threads, whether all coefficients are identical on every
// thread count, and the most blocks any thread decoded before the thread
// before it met it.
//
// The coefficients take 2 bytes a sample (72 MB for a 24 MP 4:2:0 picture)
// and the kernel's faulting in of fresh pages for them costs about as much
// as the decoding itself, so the memory is the same for both sides: by
// default reused (malloc never maps memory of its own for an allocation,
// nor gives it back, so that after the first decode every decode writes
// into memory already faulted in); with --fresh-memory every large
// allocation is mapped anew, and its page faults are in every time.
//
// Usage: split_huffman [--repetitions=N] [--threads=LIST] [--fresh-memory] FILE...
//            (LIST: thread counts, comma-separated, default 1,2,4; run it
//            under taskset to choose the cores)
//        split_huffman --make-pictures=DIR
//            (the photo-like JPEGs of the composition benchmarks, made as
//            they are made there, each unless it is already there)

#include "BaselineScan.h"
#include "LibjpegCoefficients.h"
#include "PictureMaker.h"
#include "SplitDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <malloc.h>

namespace sh = splithuffman;
namespace pm = picturemaker;

namespace {

struct Options {
    int repetitions = 7;
    std::vector<size_t> threads{1, 2, 4};
    std::vector<std::string> files;
    std::string makePictures;
    bool freshMemory = false;
};

std::vector<size_t> ParseList(const std::string& list) {
    std::vector<size_t> values;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        values.push_back(std::stoul(list.substr(at, end - at)));
        at = end + 1;
    }
    return values;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--repetitions=", 0) == 0)
            o.repetitions = std::max(1, std::stoi(a.substr(14)));
        else if (a.rfind("--threads=", 0) == 0)
            o.threads = ParseList(a.substr(10));
        else if (a == "--fresh-memory")
            o.freshMemory = true;
        else if (a.rfind("--make-pictures=", 0) == 0)
            o.makePictures = a.substr(16);
        else
            o.files.push_back(a);
    }
    return o;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteOnce(const std::string& path, const std::function<QByteArray()>& make) {
    if (std::ifstream(path).good()) return;
    const QByteArray bytes = make();
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

void MakePictures(const std::string& dir) {
    QImage photo;
    auto photoLike = [&photo] {
        if (photo.isNull()) photo = pm::PhotoLike({6000, 4000});
        return photo;
    };
    WriteOnce(dir + "/photo-6000x4000.jpg", [&] { return pm::Jpeg(photoLike(), {90}); });
    WriteOnce(dir + "/photo-6000x4000-restart.jpg", [&] {
        pm::JpegOptions options;
        options.restartInterval = 1;  // a marker after every row of blocks
        return pm::Jpeg(photoLike(), options);
    });
    WriteOnce(dir + "/photo-3000x2000.jpg", [] { return pm::Jpeg(pm::PhotoLike({3000, 2000})); });
    WriteOnce(dir + "/photo-1920x1080.jpg", [] { return pm::Jpeg(pm::PhotoLike({1920, 1080})); });
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each timing ends when the coefficients are there; freeing them is left
// out on both sides.
double TimeLibjpeg(const std::vector<uint8_t>& file) {
    const Clock::time_point start = Clock::now();
    const sh::LibjpegCoefficients reference(file.data(), file.size());
    return Milliseconds(start, Clock::now());
}

double TimeOneEighth(const std::vector<uint8_t>& file) {
    const Clock::time_point start = Clock::now();
    sh::DecodeAtOneEighth(file.data(), file.size());
    return Milliseconds(start, Clock::now());
}

double TimeSplit(const std::vector<uint8_t>& file, size_t threads) {
    const Clock::time_point start = Clock::now();
    const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
    const sh::Coefficients coefficients = sh::DecodeCoefficients(scan, threads);
    return Milliseconds(start, Clock::now());
}

struct Check {
    bool identical = true;
    std::string why;
    size_t mostBeforeMeeting = 0;
};

Check CheckAgainstLibjpeg(const std::vector<uint8_t>& file, const Options& o) {
    Check check;
    sh::LibjpegCoefficients reference(file.data(), file.size());
    const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
    for (size_t threads : o.threads) {
        const sh::Coefficients ours = sh::DecodeCoefficients(scan, threads);
        std::string why = ours.problem.empty() ? reference.Compare(scan, ours) : ours.problem;
        if (!why.empty() && check.identical) {
            check.identical = false;
            check.why = std::to_string(threads) + " threads: " + why;
        }
        for (size_t n : ours.blocksBeforeMeeting)
            check.mostBeforeMeeting = std::max(check.mostBeforeMeeting, n);
    }
    return check;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void PrintHeader(const Options& o) {
    std::printf("%-28s %9s %6s %8s %8s", "file", "pixels", "KB", "libjpeg", "floor1/8");
    for (size_t t : o.threads) std::printf(" %6s%-2zu", "split", t);
    std::printf(" %8s %8s %9s %s\n", "speed-up", "vs-floor", "identical", "most-blocks-to-meet");
}

void MeasureFile(const std::string& path, const Options& o) {
    const std::vector<uint8_t> file = ReadWhole(path);
    std::printf("%-28s ", BaseName(path).c_str());
    try {
        const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
        const Check check = CheckAgainstLibjpeg(file, o);
        std::vector<double> libjpeg, floor;
        std::vector<std::vector<double>> split(o.threads.size());
        // Interleaved, so that a change of the machine's load weighs on all.
        for (int r = 0; r < o.repetitions; ++r) {
            libjpeg.push_back(TimeLibjpeg(file));
            floor.push_back(TimeOneEighth(file));
            for (size_t i = 0; i < o.threads.size(); ++i)
                split[i].push_back(TimeSplit(file, o.threads[i]));
        }
        std::printf("%4dx%-4d %6zu %8.2f %8.2f", scan.width, scan.height, file.size() / 1024,
                    Median(libjpeg), Median(floor));
        for (const std::vector<double>& times : split) std::printf(" %8.2f", Median(times));
        const double most = Median(split.back());
        std::printf(" %8.2f %8.2f %9s %zu%s%s\n", Median(libjpeg) / most, Median(floor) / most,
                    check.identical ? "yes" : "NO", check.mostBeforeMeeting,
                    check.identical ? "" : "  ", check.why.c_str());
    } catch (const sh::Unsupported& e) {
        std::printf("left out: %s\n", e.what());
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseOptions(argc, argv);
    if (!o.makePictures.empty()) {
        MakePictures(o.makePictures);
        return EXIT_SUCCESS;
    }
    if (o.files.empty() || o.threads.empty()) {
        std::fprintf(stderr, "usage: split_huffman [--repetitions=N] [--threads=LIST] "
                             "[--fresh-memory] FILE...\n"
                             "       split_huffman --make-pictures=DIR\n");
        return 2;
    }
    if (o.freshMemory) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // fixed: glibc would raise it after each free
    } else {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    PrintHeader(o);
    for (const std::string& path : o.files) MeasureFile(path, o);
    return EXIT_SUCCESS;
}
