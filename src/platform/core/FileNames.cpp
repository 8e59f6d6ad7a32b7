/*
 * Asks the system about paths and turns them into absolute names and URLs. A path handed to a
 * system call or put in a URL first goes through EncodeFileName, and the working folder comes back
 * through DecodeFileName, so a name keeps its bytes both ways.
 */
#include "FileNames.h"

#include "TextCodec.h"

#include <QDir>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString WorkingFolderName() {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) ? DecodeFileName(folder) : QString();
}

}  // namespace

FileFacts FactsOf(const QString& path) {
    struct stat info {};
    FileFacts facts;
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &info) != 0) return facts;
    facts.exists = true;
    facts.isFile = S_ISREG(info.st_mode);
    facts.isFolder = S_ISDIR(info.st_mode);
    facts.size = info.st_size;
    facts.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
    return facts;
}

bool CanListAndEnter(const QString& folder) {
    return ::access(EncodeFileName(folder).constData(), R_OK | X_OK) == 0;
}

QString AbsoluteFileName(const QString& path) {
    if (path.startsWith(u'/')) return QDir::cleanPath(path);
    return QDir::cleanPath(WorkingFolderName() + u'/' + path);
}

bool QtCanName(const QString& path) {
    // An escaped byte is a lone surrogate, which toUtf8 replaces, so the round trip yields a
    // different text.
    return !path.isEmpty() && QString::fromUtf8(path.toUtf8()) == path;
}

QString AbsoluteFolderOf(const QString& path) {
    const QString absolute = AbsoluteFileName(path);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // A slash at 0 means an entry of the root: "/a" gives "/", while "/a/b" has its last slash at
    // 2 and gives "/a".
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

bool EnterFolderByName(const QString& folder) {
    return ::chdir(EncodeFileName(folder).constData()) == 0;
}

QUrl FileUrlOf(const QString& path) {
    return QUrl::fromEncoded("file://" +
                             EncodeFileName(AbsoluteFileName(path)).toPercentEncoding("/"));
}

}  // namespace platform
