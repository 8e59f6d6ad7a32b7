// The text of the system's code page: UTF-8, with Windows-1252 for files
// written on Windows.

#include "platform/core/TextCodec.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(TextCodec, ReadsUtf8AndFallsBackToWindows1252) {
    EXPECT_EQ(platform::DecodeSystemText("caff\xC3\xA8"), QString::fromUtf8("caff\u00E8"));
    EXPECT_EQ(platform::DecodeSystemText("\x80 caff\xE8 \x93x\x94"),
              QString::fromUtf8("\u20AC caff\u00E8 \u201Cx\u201D"));
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D", 5);
    EXPECT_EQ(platform::EncodeSystemText(platform::DecodeSystemText(undefined)).size(), 10);
}

// File names are bytes: every name decodes to a text that gives back its own
// bytes, and a valid UTF-8 name is the plain text it reads as.
struct FileNameCase {
    const char* what;
    QByteArray bytes;
    QString decoded;
};

TEST(FileNameCodec, EveryNameDecodesToATextThatGivesBackItsBytes) {
    const QChar e8(char16_t(0xDCE8)), ff(char16_t(0xDCFF)), c3(char16_t(0xDCC3)),
        a8(char16_t(0xDCA8)), x80(char16_t(0xDC80));
    const FileNameCase cases[] = {
        {"plain", "mare.jpg", "mare.jpg"},
        {"empty", "", ""},
        {"valid UTF-8", "caff\xC3\xA8.jpg", QString::fromUtf8("caff\u00E8.jpg")},
        {"beyond 16 bits", "\xF0\x9F\x98\x80.txt", QString::fromUtf8("\U0001F600.txt")},
        {"a lone byte", "caff\xE8.jpg", QString("caff") + e8 + ".jpg"},
        {"every byte escaped once one is bad", "\xC3\xA8\xE8", QString(c3) + a8 + e8},
        {"a lone continuation byte", "\x80", QString(x80)},
        {"0xFF", "a\xFF", QString("a") + ff},
        {"a cut sequence", "\xC3", QString(QChar(char16_t(0xDCC3)))},
        {"an overlong slash", "\xC0\xAF",
         QString(QChar(char16_t(0xDCC0))) + QChar(char16_t(0xDCAF))},
        {"a surrogate encoded in UTF-8", "\xED\xB3\xA8",
         QString(QChar(char16_t(0xDCED))) + QChar(char16_t(0xDCB3)) + a8},
    };
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::DecodeFileName(c.bytes), c.decoded);
        EXPECT_EQ(platform::EncodeFileName(c.decoded), c.bytes);
    }
}

// Texts that were never decoded from a name: what a person types, or a text
// with lone surrogates of its own.
struct TypedNameCase {
    const char* what;
    QString name;
    QByteArray bytes;
};

TEST(FileNameCodec, ATextWithLoneSurrogatesEncodesAsWellAsItCan) {
    const TypedNameCase cases[] = {
        {"an escaped byte typed alone", QString(QChar(char16_t(0xDCE8))), "\xE8"},
        {"a pair", QString::fromUtf8("\U0001F600"), "\xF0\x9F\x98\x80"},
        // A low surrogate after a high one is half of a pair, not a byte.
        {"a pair whose low half looks like a byte",
         QString(QChar(char16_t(0xD800))) + QChar(char16_t(0xDC80)), "\xF0\x90\x82\x80"},
        // Lone surrogates that stand for no byte cannot name a file's bytes.
        {"a lone high surrogate", QString("a") + QChar(char16_t(0xD800)), "a?"},
        {"a lone low surrogate below the bytes", QString("a") + QChar(char16_t(0xDC41)), "a?"},
    };
    for (const TypedNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::EncodeFileName(c.name), c.bytes);
    }
}

TEST(FileNameCodec, RandomBytesComeBackWhole) {
    QRandomGenerator random(18);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(random.bounded(1, 40), Qt::Uninitialized);
        for (char& b : bytes) b = char(random.bounded(1, 256));  // a name holds no NUL
        if (round % 2) bytes.prepend("caff\xC3\xA8 ");           // valid UTF-8 around bad bytes
        const QString name = platform::DecodeFileName(bytes);
        ASSERT_EQ(platform::EncodeFileName(name), bytes) << bytes.toHex().toStdString();
        ASSERT_EQ(platform::DecodeFileName(platform::EncodeFileName(name)), name);
    }
}
