/*
 * Gives decoders a picture file either as bytes in memory or as an open handle, throwing on
 * failure. ReadPictureFile sends compiled-in paths to Qt and all others through OpenPictureFile,
 * which checks the reported size before opening. ReadOpenFile then counts the bytes really read,
 * so the bound does not rest on the reported size alone.
 */
#include "ReadFile.h"
#include "Limits.h"
#include "platform/core/Error.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace platform::pictures {

namespace {

// The program's own pictures, which only Qt's file classes can open.
QByteArray ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the picture file %1").arg(path));
    return file.readAll();
}

QByteArray ReadOpenFile(FILE* file) {
    QByteArray data;
    char chunk[64 * 1024];
    while (const size_t got = std::fread(chunk, 1, sizeof chunk, file)) {
        // Checked before appending, so data never grows past the bound. The empty result makes
        // ReadPictureFile throw, which is why its message there says empty or too large.
        if (data.size() + qint64(got) > kMaxFileBytes) return {};
        data.append(chunk, qsizetype(got));
    }
    return data;
}

}  // namespace

QByteArray ReadPictureFile(const QString& path) {
    if (IsResourcePath(path)) {
        QByteArray data = ReadResource(path);
        if (data.isEmpty()) throw Error(QStringLiteral("The picture file %1 is empty").arg(path));
        return data;
    }
    const PictureFile file = OpenPictureFile(path);
    QByteArray data = ReadOpenFile(file.get());
    if (data.isEmpty())
        throw Error(QStringLiteral("The picture file %1 is empty or too large").arg(path));
    return data;
}

PictureFile OpenPictureFile(const QString& path) {
    // By the name's bytes: a name that is not valid UTF-8 opens too.
    const FileFacts facts = FactsOf(path);
    // Size 0 refuses only what isFile marks; anything else reporting 0 is still opened, and
    // ReadPictureFile learns by reading whether it holds bytes.
    if (facts.isFile && facts.size == 0)
        throw Error(QStringLiteral("The picture file %1 is empty").arg(path));
    if (facts.size > kMaxFileBytes)
        throw Error(QStringLiteral("The picture file %1 is too large").arg(path));
    // unique_ptr does not call its deleter on null, so a failed fopen can simply throw.
    PictureFile file(std::fopen(EncodeFileName(path).constData(), "rb"), std::fclose);
    if (!file) throw Error(QStringLiteral("Cannot open the picture file %1").arg(path));
    return file;
}

FileFacts PictureFileFacts(const QString& path) {
    if (!IsResourcePath(path)) return FactsOf(path);
    const QFileInfo info(path);
    FileFacts facts;
    facts.exists = info.exists();
    facts.isFile = info.isFile();
    facts.size = info.size();
    return facts;
}

bool IsResourcePath(const QString& path) { return path.startsWith(QLatin1Char(':')); }

}  // namespace platform::pictures
