#include "ShellExecute.h"

#include "platform/core/FileNames.h"
#include "platform/core/TextCodec.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/MimeApps.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QUrl>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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
bool LooksLikeDesktopEntry(const QByteArray& path) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.constData(), "rb"),
                                                     std::fclose);
    if (!file) return true;  // what cannot be checked is not handed over
    char bytes[32];
    const QByteArray start(bytes, qsizetype(std::fread(bytes, 1, sizeof bytes, file.get())));
    for (const char* magic : {"[Desktop Entry]", "[Desktop Action", "[KDE Desktop Entry]",
                              "# Config File", "# KDE Config File"})
        if (start.startsWith(magic)) return true;
    return false;
}

// Only a regular file that is not a desktop entry: the desktop's opener shows
// a folder, waits on a fifo and starts the program that a desktop entry names.
// Asked by the name's bytes, which need not be valid UTF-8.
bool MayBeOpened(const QString& target) {
    if (!FactsOf(target).isFile || IsDesktopEntryName(target)) return false;
    char resolved[PATH_MAX];
    if (!::realpath(EncodeFileName(target).constData(), resolved)) return false;
    return !IsDesktopEntryName(DecodeFileName(resolved)) && !LooksLikeDesktopEntry(resolved);
}

// This program's own desktop entry, which opens pictures.
QString OwnDesktopId() { return QStringLiteral(VELLAMORA_APP_ID ".desktop"); }

// Where the desktop's default for the file's type is this program, opening
// it there would only load it again: the next application that opens the
// type is started instead, or, with none, nothing.
std::optional<HINSTANCE> OpenPastThisProgram(const QString& path) {
    const XdgFolders folders = XdgFoldersFromEnvironment();
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    const QStringList applications = ApplicationsFor(type, folders);
    if (applications.isEmpty() || applications.constFirst() != OwnDesktopId()) return std::nullopt;
    for (const QString& id : applications.mid(1))
        if (LaunchDesktopEntry(DesktopEntryPath(id, folders), path)) return kStarted;
    return SE_ERR_NOASSOC;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters,
                        const char*, int) {
    if (!IsOpen(verb) || !IsEmpty(parameters)) return SE_ERR_NOASSOC;
    if (IsEmpty(file)) return ERROR_FILE_NOT_FOUND;
    const QString target = DecodeFileName(QByteArray(file));
    if (!MayBeOpened(target)) return ERROR_FILE_NOT_FOUND;
    if (const std::optional<HINSTANCE> past = OpenPastThisProgram(AbsoluteFileName(target)))
        return *past;
    const QUrl url = FileUrlOf(target);
    return QDesktopServices::openUrl(url) ? kStarted : SE_ERR_NOASSOC;
}

}  // namespace platform
