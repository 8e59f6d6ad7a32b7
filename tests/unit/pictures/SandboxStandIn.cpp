// A stand-in for the metafile helper, started by the decoder as the helper
// is: it confines itself as the helper does, then tries each call of
// SandboxProbes.h on the file named by SANDBOX_PROBE_FILE in its
// environment (the picture's file: the helper itself is given only its
// bytes) and answers with a picture one pixel high, a pixel a probe in their
// order: white where the probe went as the sandbox wants, black where it did
// not. Its last pixel is black when it held a file descriptor above the
// standard three when it started.
//
// Usage, as the helper's: vellamora-metafile emf|wmf TARGET_W TARGET_H MAX_PIXELS < PICTURE

#include "SandboxProbes.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/MetafileSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pp = platform::pictures;

namespace {

// Before anything of its own is opened.
bool InheritedAFile() {
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < last; ++fd)
        if (fcntl(fd, F_GETFD) != -1) return true;
    return false;
}

QByteArray ReadInput() {
    QByteArray data;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(0, chunk, sizeof chunk)) > 0) data.append(chunk, qsizetype(n));
    return n == 0 ? data : QByteArray();
}

bool WriteAll(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    const char* aimedAt = std::getenv("SANDBOX_PROBE_FILE");
    if (argc != 5 || !aimedAt) return 2;
    const bool inherited = InheritedAFile();
    const auto frame = pp::ReadFrame(std::strcmp(argv[1], "emf") == 0 ? pp::MetafileKind::Emf
                                                                      : pp::MetafileKind::Wmf,
                                     ReadInput());
    if (!frame) return 3;
    const sandboxprobes::Target target = sandboxprobes::Target::For(aimedAt);

    if (!(pp::ConfineToReading() & pp::kSeccompLayer)) return 4;

    QByteArray pixels;
    auto add = [&pixels](bool good) {
        pixels += good ? QByteArray(4, char(0xff)) : QByteArray("\0\0\0\xff", 4);
    };
    for (const sandboxprobes::Probe& p : sandboxprobes::Probes())
        add(sandboxprobes::AsWanted(p, target));
    add(!inherited);
    const QSize image(int(pixels.size() / 4), 1);
    if (!WriteAll(pp::ReplyHeader(frame->size, image)) || !WriteAll(pixels)) return 5;
    return std::fflush(stdout) == 0 ? 0 : 5;
}
