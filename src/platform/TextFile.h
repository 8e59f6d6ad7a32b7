#pragma once
// The text files of the designer's text box: plain text in the system's code
// page with CR LF line breaks, no header and no encoding mark.

#include <QString>

namespace platform {

// Every CR LF, lone CR and lone LF becomes one CR LF.
QString NormaliseLineBreaks(const QString& text);

// The whole file, decoded (UTF-8, or Windows-1252 when not valid UTF-8), with
// its line breaks normalised. Anything but a regular file fails at once rather
// than blocking, as a fifo would. Throws platform::Error.
QString LoadTextFile(const QString& path);

// Stores the text unchanged, in UTF-8. The bytes go to a new file beside the
// target, which then replaces it: a failed save leaves an existing file whole.
// Throws platform::Error with the system's reason.
void SaveTextFile(const QString& path, const QString& text);

} // namespace platform
