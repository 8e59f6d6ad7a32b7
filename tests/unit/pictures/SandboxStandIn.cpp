// A stand-in for the metafile helper, started by the decoder as the helper
// is: it confines itself as the helper does, then tries each call of
// SandboxProbes.h on the picture it was given and answers with a picture
// one pixel high, a pixel a probe in their order: white where the probe went
// as the sandbox wants, black where it did not. Its last pixel is black when
// it held a file descriptor above the standard three when it started.
//
// Usage, as the helper's: vellamora-metafile emf|wmf FILE TARGET_W TARGET_H MAX_PIXELS

#include "SandboxProbes.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/MetafileSandbox.h"

#include <QFile>

#include <cstdio>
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

bool WriteAll(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const bool inherited = InheritedAFile();
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 3;
    const auto frame = pp::ReadFrame(std::strcmp(argv[1], "emf") == 0 ? pp::MetafileKind::Emf
                                                                      : pp::MetafileKind::Wmf,
                                     file.readAll());
    if (!frame) return 3;
    const sandboxprobes::Target target = sandboxprobes::Target::For(argv[2]);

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
