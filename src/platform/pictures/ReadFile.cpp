#include "ReadFile.h"
#include "Limits.h"
#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>

namespace platform::pictures {

QByteArray ReadPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the picture file %1").arg(path));
    if (file.size() > kMaxFileBytes)
        throw Error(QStringLiteral("The picture file %1 is too large").arg(path));
    QByteArray data = file.readAll();
    if (data.isEmpty()) throw Error(QStringLiteral("The picture file %1 is empty").arg(path));
    return data;
}

PictureFile OpenPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        throw Error(QStringLiteral("The picture file %1 is empty").arg(path));
    if (info.size() > kMaxFileBytes)
        throw Error(QStringLiteral("The picture file %1 is too large").arg(path));
    PictureFile file(std::fopen(QFile::encodeName(path).constData(), "rb"), std::fclose);
    if (!file) throw Error(QStringLiteral("Cannot open the picture file %1").arg(path));
    return file;
}

bool IsResourcePath(const QString& path) { return path.startsWith(QLatin1Char(':')); }

}  // namespace platform::pictures
