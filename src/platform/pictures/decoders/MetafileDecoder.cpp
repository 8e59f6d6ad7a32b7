// EMF and WMF: the file is recognised and its frame read here, then drawn
// by the helper process. The helper runs in a session and process group of
// its own, all of which is killed when the call ends, whatever the helper
// did; it is held to limits on memory, CPU time and wall time (the decoding
// budget) and may not change files (MetafileSandbox.h). Whatever it writes,
// this side only accepts a well-formed reply of the promised size.

#include "MetafileDecoder.h"
#include "MetafileFrame.h"
#include "MetafileReply.h"
#include "MetafileSandbox.h"
#include "platform/core/Error.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::pictures {

namespace {

QString& HelperOverride() {
    static QString path;
    return path;
}

// Runs in the child between fork and exec: only plain system calls.
void SetUpChild(rlim_t cpuSeconds) noexcept {
    // Its own session, so that killing its group ends whatever it started.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const auto set = [](int resource, rlim_t soft, rlim_t hard) {
        rlimit limit{soft, hard};
        setrlimit(resource, &limit);
    };
    set(RLIMIT_AS, rlim_t(kMetafileAddressSpaceBytes), rlim_t(kMetafileAddressSpaceBytes));
    // SIGXCPU at the soft limit, SIGKILL a second later.
    set(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
    set(RLIMIT_FSIZE, 0, 0);
    set(RLIMIT_CORE, 0, 0);
    MarkFilesCloseOnExec();
    ForbidFileChanges();
}

[[noreturn]] void Fail(const QString& why) {
    throw Error(QStringLiteral("Cannot draw the metafile: %1").arg(why));
}

// One run of the helper; ending it kills the helper's whole group.
class HelperRun {
public:
    HelperRun(const QStringList& arguments, int budgetMs) : deadline_(budgetMs) {
        const rlim_t cpuSeconds = rlim_t(std::max(1, (budgetMs + 999) / 1000));
        process_.setProgram(MetafileHelperPath());
        process_.setArguments(arguments);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.setChildProcessModifier([cpuSeconds] { SetUpChild(cpuSeconds); });
        process_.start(QIODevice::ReadOnly);
        if (!process_.waitForStarted(Remaining()))
            Fail(QStringLiteral("the helper %1 did not start").arg(process_.program()));
        group_ = pid_t(process_.processId());
    }

    ~HelperRun() {
        if (group_ > 0) ::kill(-group_, SIGKILL);
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }

    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    Decoded Read(qint64 maxBytes, QSize size) {
        ReplyReader reply(maxBytes, size);
        while (!reply.Complete()) {
            const qint64 n = process_.read(reply.Next(), reply.Wanted());
            if (n > 0)
                reply.Advance(n);
            else if (!WaitForOutput())
                Fail(QStringLiteral("malformed result"));
        }
        // Whole: the helper must now end, and say no more.
        if (WaitForOutput()) Fail(QStringLiteral("too much output"));
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
            Fail(QStringLiteral("the helper failed"));
        return reply.Take();
    }

private:
    int Remaining() const { return int(std::max<qint64>(0, deadline_.remainingTime())); }

    // Whether output is there to read; false once the helper has ended
    // without any. Throws when the budget is spent.
    bool WaitForOutput() {
        while (process_.bytesAvailable() == 0) {
            if (process_.state() == QProcess::NotRunning) return false;
            if (deadline_.hasExpired()) Fail(QStringLiteral("it took too long"));
            process_.waitForReadyRead(Remaining());
        }
        return true;
    }

    QDeadlineTimer deadline_;
    QProcess process_;
    pid_t group_ = 0;
};

// The size the helper renders for: the target's bound, or at its own size
// one that covers the part that shows; a metafile whose frame does not give
// its size is bounded by the client area (ResolveWithoutSize).
QSize RenderTarget(const DecodeRequest& request, const MetafileFrame& frame) {
    const DecodeTarget target =
        frame.known ? Resolve(request, frame.size) : ResolveWithoutSize(request);
    if (!target.region.isEmpty()) return target.region.size();
    return target.maxDisplay.isValid() ? target.maxDisplay : QSize(0, 0);
}

Decoded Render(MetafileKind kind, const QString& path, const DecodeRequest& request) {
    const QDeadlineTimer deadline(std::max(1, request.budgetMs));
    std::optional<MetafileFrame> frame;
    {
        const QByteArray data = ReadPictureFile(path);
        if (data.size() > kMaxMetafileBytes)
            throw Error(QStringLiteral("The metafile %1 is too large").arg(path));
        frame = ReadFrame(kind, data);
        if (!frame)
            throw Error(QStringLiteral("Cannot draw the metafile: not a %1 file")
                            .arg(kind == MetafileKind::Emf ? "EMF" : "WMF"));
    }
    // A frame that says its size answers a size-only request without the
    // helper: the drawing follows once the placement is known.
    if (request.sizeOnly && frame->known) return Decoded{QImage(), frame->size};

    // The reply is the picture's only buffer here, within the decoded-buffer
    // bound whatever size the frame claims.
    const qint64 maxBytes = std::min(request.maxBytes, kMaxMetafileRenderPixels * 4);
    const QSize target = RenderTarget(request, *frame);
    HelperRun helper({kind == MetafileKind::Emf ? QStringLiteral("emf") : QStringLiteral("wmf"),
                      path, QString::number(target.width()), QString::number(target.height()),
                      QString::number(maxBytes / 4)},
                     int(std::max<qint64>(1, deadline.remainingTime())));
    return helper.Read(maxBytes, frame->known ? frame->size : QSize());
}

}  // namespace

QString MetafileHelperPath() {
    if (!HelperOverride().isEmpty()) return HelperOverride();
    return MetafileHelperFor(QCoreApplication::applicationDirPath());
}

QString MetafileHelperFor(const QString& programFolder) {
    const QDir programs(programFolder);
    QString beside = programs.filePath(QLatin1String(kMetafileHelperName));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QDir::cleanPath(programs.filePath(QLatin1String(VELLAMORA_HELPER_FROM_BIN "/") +
                                             QLatin1String(kMetafileHelperName)));
}

void SetMetafileHelperPath(const QString& path) { HelperOverride() = path; }

Decoded DecodeEmf(const QString& path, const DecodeRequest& request) {
    return Render(MetafileKind::Emf, path, request);
}

Decoded DecodeWmf(const QString& path, const DecodeRequest& request) {
    return Render(MetafileKind::Wmf, path, request);
}

}  // namespace platform::pictures
