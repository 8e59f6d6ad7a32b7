// One libFuzzer target per decoder, chosen at build time by FUZZ_<FORMAT>:
// the bytes go to the decoder from memory, and every third JPEG or PNG
// input through a file, read in chunks as the program reads those files; some
// ask for a region, a placement or the size alone (RequestFor). The
// metafile target takes them through this side of the metafile path (the
// frame, the helper's reply) and the EXIF orientation reader. Errors are
// expected; crashes, leaks, hangs and sanitizer reports are not.

#include "platform/core/Error.h"
#include "platform/pictures/Orientation.h"
#include "platform/pictures/decoders/BmpDecoder.h"
#include "platform/pictures/decoders/IcoDecoder.h"
#include "platform/pictures/decoders/JpegDecoder.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/PngDecoder.h"

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace pp = platform::pictures;

namespace {

[[maybe_unused]] pp::DecodeRequest RequestFor(size_t size) {
    // Small bounds keep most inputs fast under the sanitizers; the others
    // run at the program's own bounds (the memory bound, the time budget),
    // the only ones at which a decoder's own checks against them are
    // reached. Each pair has a full-size decode and a reduced one, as the
    // program asks for at its own size and for the screen.
    pp::DecodeRequest request;
    if (size % 4 < 2) {
        request.maxBytes = 16LL << 20;
        request.maxSourcePixels = 16LL << 20;
        request.budgetMs = 1000;
        if (size % 2) request.maxDisplay = QSize(64, 48);
    } else if (size % 2) {
        request.maxDisplay = QSize(1920, 1080);
    }
    // Some ask what the picture view asks: the region that shows at own
    // size, a placement resolved once the header is read, the size alone.
    if (size % 5 == 3) {
        request.region = QRect(5, 0, 40, 30);
        request.maxDisplay = QSize();
    } else if (size % 7 == 4) {
        request.placement = pp::Placement{{160, 90}, pp::FitFor(size % 2 == 1, true), 1};
    } else if (size % 11 == 6) {
        request.sizeOnly = true;
    }
    return request;
}

// Decodes the input from a file (an anonymous one), through decode(path).
template <typename Decode>
void ThroughFile(const uint8_t* data, size_t size, Decode decode) {
    const int fd = memfd_create("fuzz", 0);
    if (fd < 0) return;
    if (write(fd, data, size) == ssize_t(size)) {
        try {
            decode(QStringLiteral("/proc/self/fd/%1").arg(fd));
        } catch (const platform::Error&) {}
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
#if defined(FUZZ_JPEG)
        // Every third input goes through a file, the way the program reads
        // JPEG pictures (in chunks), the others from memory.
        if (size % 3 == 2) {
            ThroughFile(data, size,
                        [&](const QString& path) { pp::DecodeJpeg(path, RequestFor(size)); });
            return 0;
        }
        pp::DecodeJpegData(bytes, RequestFor(size));
#elif defined(FUZZ_PNG)
        // Every third input goes through a file, as the program reads PNG
        // pictures (the reader of our own reads it in blocks).
        const pp::DecodeRequest request = RequestFor(size);
        if (size % 3 == 2) {
            ThroughFile(data, size, [&](const QString& path) { pp::DecodePng(path, request); });
            return 0;
        }
        pp::DecodePngData(bytes, request);
#elif defined(FUZZ_BMP)
        pp::DecodeBmpData(bytes, RequestFor(size));
#elif defined(FUZZ_ICO)
        pp::DecodeIcoData(bytes, RequestFor(size));
#elif defined(FUZZ_METAFILE)
        // This side of the metafile path: recognising the file and reading
        // its frame, and accepting the helper's reply, whatever it holds.
        pp::EmfFrame(bytes);
        pp::WmfFrame(bytes);
        pp::ExifOrientation(bytes);
        if (pp::ReplyLength(bytes.left(pp::kReplyHeaderBytes), 1 << 20) >= 0)
            pp::ParseReply(bytes, 1 << 20);
#else
#error "FUZZ_<FORMAT> must be defined"
#endif
    } catch (const platform::Error&) {}
    return 0;
}
