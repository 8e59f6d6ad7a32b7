#include "platform/components/Memo.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the text box is given is what it gives back, character for character.
TEST(MemoTest, KeepsEveryCharacterOfItsText) {
    const QString cases[] = {"Testo Scritta......",
                             "uno\r\ndue",
                             "uno\r\ndue\r\n",
                             "\r\n\r\n",
                             "",
                             QString("a") + QChar(0xA0) + "b",    // non-breaking space
                             QString("a") + QChar(0x2028) + "b",  // line separator
                             QString("a") + QChar(0) + "b\tc",
                             QString::fromUtf8("caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x8C\x8A")};
    platform::Memo memo;
    for (const QString& text : cases) {
        memo.setText(text);
        EXPECT_EQ(memo.text(), text) << text.toStdString();
    }
}

TEST(MemoTest, LoneBreaksComeBackAsCrLf) {
    platform::Memo memo;
    memo.setText("uno\ndue\rtre");
    EXPECT_EQ(memo.text(), "uno\r\ndue\r\ntre");
}

// However Enter is typed, it starts a new line: CR LF, never a separator.
TEST(MemoTest, EveryTypedEnterIsALineBreak) {
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier,
                                               Qt::ShiftModifier,
                                               Qt::ControlModifier,
                                               Qt::ControlModifier | Qt::ShiftModifier,
                                               Qt::KeypadModifier,
                                               Qt::ShiftModifier | Qt::KeypadModifier,
                                               Qt::ControlModifier | Qt::KeypadModifier};
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const Qt::KeyboardModifiers modifier : modifiers) {
            platform::Memo memo;
            QTest::keyClicks(&memo, "uno");
            QTest::keyClick(&memo, key, modifier);
            QTest::keyClicks(&memo, "due");
            EXPECT_EQ(memo.text(), "uno\r\ndue") << key << " " << modifier;
        }
    }
}

}  // namespace
