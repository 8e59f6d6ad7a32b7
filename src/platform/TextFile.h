#pragma once
// The text files of the designer's text box: plain text in the system's code
// page with CR LF line breaks, no header and no encoding mark.

#include <QString>
#include <QtGlobal>

namespace platform {

// Every CR LF, lone CR and lone LF becomes one CR LF.
QString NormaliseLineBreaks(const QString& text);

// A screenful of text is a few kilobytes. The text box and the desk screen's
// label lay out every character, the label about a second for each megabyte
// of text (several for binary data): a text file over this bound is refused
// before it is read.
constexpr qint64 kMaxTextFileBytes = 1 << 20;

// The whole file, decoded (UTF-8, or Windows-1252 when not valid UTF-8), with
// its line breaks normalised. Anything but a regular file fails at once rather
// than blocking, as a fifo would, and so does a file over the bound. The name
// is encoded with EncodeFileName. Throws platform::Error.
QString LoadTextFile(const QString& path);

// Stores the text unchanged, in UTF-8. The bytes go to a new file beside the
// target, which then replaces it: a failed save (a full disk, a file-size
// limit) leaves an existing file whole. A target that exists and is not a
// regular file (folder, device, fifo, socket, also behind a link) is left
// untouched. Throws platform::Error with the system's reason.
void SaveTextFile(const QString& path, const QString& text);

} // namespace platform
