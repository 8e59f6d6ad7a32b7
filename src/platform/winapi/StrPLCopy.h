#pragma once
// Copying a string into a fixed character field of a system record.

#include <QString>
#include <cstddef>

namespace platform {

// Writes at most maxLength bytes of the text, in the system's code page, and a
// terminating NUL: dest must hold maxLength + 1 bytes. A character that does
// not fit whole is left out. Returns dest.
char* StrPLCopy(char* dest, const QString& source, std::size_t maxLength);

}  // namespace platform
