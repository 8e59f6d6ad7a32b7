/*
 * Converts bytes to text and back, for plain text and for file names. Both decoders try UTF-8
 * first and differ in the fallback: system text is read as Windows-1252, while a file name has its
 * high bytes escaped reversibly. DisplayFileName joins the two by turning a name back into bytes
 * and decoding these as text.
 */
#include "TextCodec.h"

#include <QStringDecoder>

namespace platform {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it
// leaves undefined keep their Latin-1 (C1 control) meaning so nothing is lost.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

}  // namespace

QString DecodeSystemText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return DecodeWindows1252(bytes);
    return text;
}

QByteArray EncodeSystemText(const QString& text) { return text.toUtf8(); }

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80, and its
    // DC80 is no escaped byte.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           (i == 0 || !name[i - 1].isHighSurrogate());
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (!utf8.hasError()) return name;
    QString escaped(bytes.size(), Qt::Uninitialized);
    QChar* out = escaped.data();
    // One invalid byte escapes the valid sequences too: C3 A9 E8 becomes DCC3 DCA9 DCE8.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte < 0x80 ? char16_t(byte) : char16_t(kEscapeBase + byte));
    }
    return escaped;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray bytes;
    qsizetype plain = 0;  // start of the run not yet encoded
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsEscapedByte(name, i)) continue;
        // For "a", DCE8, "b" this appends "a" and then the byte E8; the return adds the "b".
        bytes += QStringView(name).mid(plain, i - plain).toUtf8();
        bytes += char(name[i].unicode() - kEscapeBase);
        plain = i + 1;
    }
    return bytes + QStringView(name).mid(plain).toUtf8();
}

QString DisplayFileName(const QString& name) { return DecodeSystemText(EncodeFileName(name)); }

}  // namespace platform
