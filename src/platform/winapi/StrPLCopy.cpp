/*
 * Encodes the text first and cuts afterwards, because the limit counts encoded bytes and not
 * QString's characters; the cut then moves back to a character boundary.
 */
#include "StrPLCopy.h"

#include "platform/core/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The longest prefix of at most maxLength bytes that ends between characters.
std::size_t WholeCharacters(const QByteArray& bytes, std::size_t maxLength) {
    std::size_t length = std::min(std::size_t(bytes.size()), maxLength);
    // Only a cut can split a character: for the bytes 61 C3 A8 and a limit of 2, the byte at 2 is
    // a continuation, so length drops to 1.
    if (length < std::size_t(bytes.size()))
        while (length > 0 && IsContinuationByte(bytes[qsizetype(length)])) --length;
    return length;
}

}  // namespace

char* StrPLCopy(char* dest, const QString& source, std::size_t maxLength) {
    const QByteArray bytes = EncodeSystemText(source);
    const std::size_t length = WholeCharacters(bytes, maxLength);
    std::memcpy(dest, bytes.constData(), length);
    dest[length] = '\0';
    return dest;
}

}  // namespace platform
