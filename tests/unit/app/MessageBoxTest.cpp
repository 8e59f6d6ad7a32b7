// The error report's wording.

#include "platform/app/MessageBox.h"

#include <gtest/gtest.h>

// A full stop is added when the last character's code is above that of '.', 0x2E: '?' is 0x3F and
// gets one, '%' is 0x25 and gets none. Empty text stays empty.
TEST(ErrorReport, AppendsAFullStopWhenTheLastCharacterSortsAboveIt) {
    EXPECT_EQ(platform::ErrorReportText("Disco pieno"), "Disco pieno.");
    EXPECT_EQ(platform::ErrorReportText("Fatto."), "Fatto.");
    EXPECT_EQ(platform::ErrorReportText("Cosa?"), "Cosa?.");
    EXPECT_EQ(platform::ErrorReportText("(file)"), "(file)");  // ')' sorts below '.'
    EXPECT_EQ(platform::ErrorReportText("100%"), "100%");
    EXPECT_EQ(platform::ErrorReportText("ab 1"), "ab 1.");
    EXPECT_EQ(platform::ErrorReportText(""), "");
}
