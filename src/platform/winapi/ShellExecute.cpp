#include "ShellExecute.h"

#include "platform/core/TextCodec.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

namespace platform {

namespace {

constexpr HINSTANCE kStarted = 42;

bool IsOpen(const char* verb) { return verb && std::strcmp(verb, "open") == 0; }
bool IsEmpty(const char* text) { return !text || !*text; }

bool IsDesktopEntryName(const QString& name) {
    return name.endsWith(".desktop", Qt::CaseInsensitive);
}

// The first bytes by which the desktop recognises a desktop entry, whatever
// the file is called (shared-mime-info's magic for application/x-desktop).
bool LooksLikeDesktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;  // what cannot be checked is not handed over
    const QByteArray start = file.read(32);
    for (const char* magic : {"[Desktop Entry]", "[Desktop Action", "[KDE Desktop Entry]",
                              "# Config File", "# KDE Config File"})
        if (start.startsWith(magic)) return true;
    return false;
}

// Only a regular file that is not a desktop entry: the desktop's opener shows
// a folder, waits on a fifo and starts the program that a desktop entry names.
bool MayBeOpened(const QFileInfo& target) {
    if (!target.isFile() || IsDesktopEntryName(target.fileName())) return false;
    const QString resolved = target.canonicalFilePath();
    return !IsDesktopEntryName(QFileInfo(resolved).fileName()) && !LooksLikeDesktopEntry(resolved);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters,
                        const char*, int) {
    if (!IsOpen(verb) || !IsEmpty(parameters)) return SE_ERR_NOASSOC;
    if (IsEmpty(file)) return ERROR_FILE_NOT_FOUND;
    const QFileInfo target(DecodeSystemText(QByteArray(file)));
    if (!MayBeOpened(target)) return ERROR_FILE_NOT_FOUND;
    const QUrl url = QUrl::fromLocalFile(target.absoluteFilePath());
    return QDesktopServices::openUrl(url) ? kStarted : SE_ERR_NOASSOC;
}

}  // namespace platform
