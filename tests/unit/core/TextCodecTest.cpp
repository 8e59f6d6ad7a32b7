// The text of the system's code page: UTF-8, with Windows-1252 for files
// written on Windows.

#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, ReadsUtf8AndFallsBackToWindows1252) {
    EXPECT_EQ(platform::DecodeSystemText("caff\xC3\xA8"), QString::fromUtf8("caff\u00E8"));
    EXPECT_EQ(platform::DecodeSystemText("\x80 caff\xE8 \x93x\x94"),
              QString::fromUtf8("\u20AC caff\u00E8 \u201Cx\u201D"));
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D", 5);
    EXPECT_EQ(platform::EncodeSystemText(platform::DecodeSystemText(undefined)).size(), 10);
}
