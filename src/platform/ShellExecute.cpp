/*
 * Opens an existing file or folder in the desktop's default program, behind the signature of the
 * Windows call. The window, folder and show arguments are ignored.
 */
#include "ShellExecute.h"

#include "TextCodec.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

namespace platform {

namespace {

// Windows callers take a result above 32 as success, so this must stay above it.
constexpr HINSTANCE kStarted = 42;

bool IsOpen(const char* verb) { return verb && std::strcmp(verb, "open") == 0; }
bool IsEmpty(const char* text) { return !text || !*text; }

} // namespace

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters,
                        const char*, int) {
    // A null verb is refused too; null and empty parameters count alike.
    if (!IsOpen(verb) || !IsEmpty(parameters)) return SE_ERR_NOASSOC;
    if (IsEmpty(file)) return ERROR_FILE_NOT_FOUND;
    const QFileInfo target(DecodeSystemText(QByteArray(file)));
    if (!target.exists()) return ERROR_FILE_NOT_FOUND;
    const QUrl url = QUrl::fromLocalFile(target.absoluteFilePath());
    return QDesktopServices::openUrl(url) ? kStarted : SE_ERR_NOASSOC;
}

} // namespace platform
