// The dialogs' filters, written as "label|pattern|..." pairs.

#include "platform/dialogs/FileDialog.h"

#include <gtest/gtest.h>

// Semicolons inside one pattern become spaces within the same pair of parentheses, so
// "*.txt;*.eti" gives one filter with two wildcards, not two filters.
TEST(OpenDialogFilter, EachLabelPatternPairBecomesOneFilter) {
    EXPECT_EQ(platform::NameFilters("*.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp"),
              QStringList({"*.jpg (*.jpg)", "*.png (*.png)", "*.bmp (*.bmp)"}));
    EXPECT_EQ(platform::NameFilters("Testi|*.txt;*.eti"), QStringList({"Testi (*.txt *.eti)"}));
}
