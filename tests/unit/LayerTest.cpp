// The small rules of the layer: the error report's wording, the dialogs'
// filters and the text of the system's code page.

#include "platform/MessageBox.h"
#include "platform/FileDialog.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

// The last character is compared with '.' (2E): '?' (3F) and '1' (31) lie above it and gain a
// stop, '%' (25) lies below and does not. Empty text stays empty.
TEST(ErrorReport, AppendsAFullStopWhenTheLastCharacterSortsAboveIt) {
    EXPECT_EQ(platform::ErrorReportText("Disco pieno"), "Disco pieno.");
    EXPECT_EQ(platform::ErrorReportText("Fatto."), "Fatto.");
    EXPECT_EQ(platform::ErrorReportText("Cosa?"), "Cosa?.");
    EXPECT_EQ(platform::ErrorReportText("(file)"), "(file)");  // ')' sorts below '.'
    EXPECT_EQ(platform::ErrorReportText("100%"), "100%");
    EXPECT_EQ(platform::ErrorReportText("ab 1"), "ab 1.");
    EXPECT_EQ(platform::ErrorReportText(""), "");
}

TEST(OpenDialogFilter, EachLabelPatternPairBecomesOneFilter) {
    EXPECT_EQ(platform::NameFilters("*.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp"),
              QStringList({"*.jpg (*.jpg)", "*.png (*.png)", "*.bmp (*.bmp)"}));
    // Semicolons between patterns become the spaces that Qt's name filters expect.
    EXPECT_EQ(platform::NameFilters("Testi|*.txt;*.eti"), QStringList({"Testi (*.txt *.eti)"}));
}

TEST(TextCodec, ReadsUtf8AndFallsBackToWindows1252) {
    EXPECT_EQ(platform::DecodeSystemText("caff\xC3\xA8"), QString::fromUtf8("caff\u00E8"));
    // 80 cannot begin a UTF-8 sequence, so the whole string is read as Windows-1252.
    EXPECT_EQ(platform::DecodeSystemText("\x80 caff\xE8 \x93x\x94"),
              QString::fromUtf8("\u20AC caff\u00E8 \u201Cx\u201D"));
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D", 5);
    // Windows-1252 assigns these five bytes no character. Ten bytes back fits five characters of
    // two UTF-8 bytes each, such as U+0081; replacement characters would take fifteen.
    EXPECT_EQ(platform::EncodeSystemText(platform::DecodeSystemText(undefined)).size(), 10);
}
