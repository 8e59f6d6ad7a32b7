// One libFuzzer target per decoder, chosen at build time by FUZZ_<FORMAT>:
// the bytes go to the decoder from memory, and every third JPEG input
// through a file, read in chunks as the program reads JPEG files. The
// metafile target takes them through this side of the metafile path (the
// frame, the helper's reply) and the EXIF orientation reader. Errors are
// expected; crashes, leaks, hangs and sanitizer reports are not.

#include "platform/core/Error.h"
#include "platform/pictures/Orientation.h"
#include "platform/pictures/decoders/IcoDecoder.h"
#include "platform/pictures/decoders/JpegDecoder.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/PngDecoder.h"
#include "platform/pictures/decoders/QtReader.h"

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
    return request;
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
            const int fd = memfd_create("fuzz.jpg", 0);
            if (fd >= 0) {
                if (write(fd, data, size) == ssize_t(size)) {
                    try {
                        pp::DecodeJpeg(QStringLiteral("/proc/self/fd/%1").arg(fd),
                                       RequestFor(size));
                    } catch (const platform::Error&) {}
                }
                close(fd);
            }
            return 0;
        }
        pp::DecodeJpegData(bytes, RequestFor(size));
#elif defined(FUZZ_PNG)
        pp::DecodePngData(bytes, RequestFor(size));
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
