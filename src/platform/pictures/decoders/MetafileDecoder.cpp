// EMF and WMF: the file is read and recognised and its frame read here,
// then drawn by the helper process, which is handed the bytes read
// (MetafileRun.h). Whatever the helper writes, this side only accepts a
// well-formed reply of the promised size.

#include "MetafileDecoder.h"
#include "MetafileFrame.h"
#include "MetafileRun.h"
#include "platform/core/Error.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace platform::pictures {

namespace {

QString& HelperOverride() {
    static QString path;
    return path;
}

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
    const QByteArray data = ReadPictureFile(path);
    if (data.size() > kMaxMetafileBytes)
        throw Error(QStringLiteral("The metafile %1 is too large").arg(path));
    const std::optional<MetafileFrame> frame = ReadFrame(kind, data);
    if (!frame)
        throw Error(QStringLiteral("Cannot draw the metafile: not a %1 file")
                        .arg(kind == MetafileKind::Emf ? "EMF" : "WMF"));
    // A frame that says its size answers a size-only request without the
    // helper: the drawing follows once the placement is known.
    if (request.sizeOnly && frame->known) return Decoded{QImage(), frame->size};

    // The reply is the picture's only buffer here, within the decoded-buffer
    // bound whatever size the frame claims.
    const qint64 maxBytes = std::min(request.maxBytes, kMaxMetafileRenderPixels * 4);
    const QSize target = RenderTarget(request, *frame);
    HelperCall call;
    call.program = MetafileHelperPath();
    call.arguments = {kind == MetafileKind::Emf ? QStringLiteral("emf") : QStringLiteral("wmf"),
                      QString::number(target.width()), QString::number(target.height()),
                      QString::number(maxBytes / 4)};
    call.input = data;
    call.budgetMs = int(std::max<qint64>(1, deadline.remainingTime()));
    call.cancel = request.cancel;
    return RunMetafileHelper(call, maxBytes, frame->known ? frame->size : QSize());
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
