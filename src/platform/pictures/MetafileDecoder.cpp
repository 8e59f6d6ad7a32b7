// EMF and WMF: the file is recognised and its frame read here, then drawn
// by the helper process under limits on memory, CPU time, output size and
// wall time. Whatever the helper does, this side only accepts a well-formed
// reply of the promised size.

#include "Decoders.h"
#include "MetafileFrame.h"
#include "MetafileHelper.h"
#include "MetafileReply.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

namespace platform::pictures {

namespace {

// A local static is built on first use, and the reference lets the setter write through it. An
// empty path means no override.
QString& HelperOverride()
{
    static QString path;
    return path;
}

void LimitChild()
{
    // Runs in the child between fork and exec: only plain system calls.
    const auto set = [](int resource, rlim_t value) {
        // Soft and hard limits get the same value, so the helper cannot raise them again without
        // privilege, and they survive the exec.
        rlimit limit{value, value};
        setrlimit(resource, &limit);
    };
    set(RLIMIT_AS, rlim_t(kMetafileAddressSpaceBytes));
    set(RLIMIT_CPU, rlim_t(kMetafileCpuSeconds));
    set(RLIMIT_FSIZE, 0);
    set(RLIMIT_CORE, 0);
}

// Ends the helper before throwing, so that one which hangs or floods its output is not left
// running; the wait for its end is bounded to a second.
[[noreturn]] void Fail(QProcess& process, const QString& why)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    throw Error(QStringLiteral("Cannot draw the metafile: %1").arg(why));
}

Decoded Render(MetafileKind kind, const QString& path, const DecodeRequest& request)
{
    {
        // The bytes serve only to check the kind and the frame here. The inner scope frees them
        // before the helper starts, which gets the path and not the data.
        const QByteArray data = ReadPictureFile(path);
        if (data.size() > kMaxMetafileBytes)
            throw Error(QStringLiteral("The metafile %1 is too large").arg(path));
        if (!ReadFrame(kind, data))
            throw Error(QStringLiteral("Cannot draw the metafile: not a %1 file")
                            .arg(kind == MetafileKind::Emf ? "EMF" : "WMF"));
    }

    // The smaller of the two bounds holds: 4096 x 4096 pixels at 4 bytes make 64 MB, however much
    // more the request allows. The helper is told the same bound in pixels, hence the division by
    // 4 below.
    const qint64 maxBytes = std::min(request.maxBytes, kMaxMetafileRenderPixels * 4);
    // 0 x 0 on the command line stands for a request without a display bound, since an invalid
    // QSize would pass as -1 x -1.
    const QSize target = request.maxDisplay.isValid() ? request.maxDisplay : QSize(0, 0);
    QProcess process;
    process.setProgram(MetafileHelperPath());
    process.setArguments({kind == MetafileKind::Emf ? QStringLiteral("emf") : QStringLiteral("wmf"),
                          path, QString::number(target.width()), QString::number(target.height()),
                          QString::number(maxBytes / 4)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(LimitChild);

    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kMetafileTimeoutMs))
        Fail(process, QStringLiteral("the helper %1 did not start").arg(process.program()));

    QByteArray reply;
    qint64 expected = -1;
    // Reads the header first, then the length it promises, with one clock over all rounds so that
    // a helper sending a few bytes at a time gains no time.
    for (;;) {
        const qint64 left = kMetafileTimeoutMs - clock.elapsed();
        if (left <= 0)
            Fail(process, QStringLiteral("it took too long"));
        if (process.bytesAvailable() == 0 && !process.waitForReadyRead(int(left))) {
            if (process.state() == QProcess::NotRunning)
                break;
            continue;  // timed out or interrupted: the clock decides
        }
        // Before the header is known no byte past it is taken. Afterwards one byte more than is
        // missing is asked for, so that excess output shows without being buffered whole.
        const qint64 want = expected < 0 ? kReplyHeaderBytes - reply.size()
                                         : expected - reply.size() + 1;
        reply += process.read(std::max<qint64>(want, 1));
        if (expected < 0 && reply.size() >= kReplyHeaderBytes) {
            expected = ReplyLength(reply.left(kReplyHeaderBytes), maxBytes);
            if (expected < 0)
                Fail(process, QStringLiteral("malformed result"));
        }
        if (expected >= 0 && reply.size() > expected)
            Fail(process, QStringLiteral("too much output"));
    }
    // Output that arrived just as the helper ended is still in the pipe's buffer; the extra byte
    // again makes an overlong reply fail in ParseReply.
    reply += process.read(expected < 0 ? kReplyHeaderBytes : expected - reply.size() + 1);
    // A helper that crashed or reported failure is refused even if its reply looks whole.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Error(QStringLiteral("Cannot draw the metafile: the helper failed"));
    return ParseReply(reply, maxBytes);
}

} // namespace

QString MetafileHelperPath()
{
    if (!HelperOverride().isEmpty())
        return HelperOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kMetafileHelperName));
}

void SetMetafileHelperPath(const QString& path) { HelperOverride() = path; }

Decoded DecodeEmf(const QString& path, const DecodeRequest& request)
{
    return Render(MetafileKind::Emf, path, request);
}

Decoded DecodeWmf(const QString& path, const DecodeRequest& request)
{
    return Render(MetafileKind::Wmf, path, request);
}

} // namespace platform::pictures
