#include "platform/components/Memo.h"
#include "platform/files/TextFile.h"

#include <QApplication>
#include <QClipboard>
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

// A paste is held to the bound of a text file, its size counted as the text
// would be saved: UTF-8, CR LF line breaks, less the selection it replaces.
TEST(MemoTest, APastePastTheTextFileBoundIsRefused) {
    struct Case {
        const char* name;
        qsizetype before;  // letters in the box
        bool selectAll;
        QString pasted;
        bool taken;
    };
    const qsizetype bound = qsizetype(platform::kMaxTextFileBytes);
    const QString alef = QString::fromUtf8("\xD7\x90");  // two bytes in UTF-8
    const Case cases[] = {
        {"upToTheBound", bound - 4, false, "abcd", true},
        {"pastTheBound", bound - 3, false, "abcd", false},
        {"aBreakIsCrLf", bound - 3, false, "ab\n", false},
        {"withinInUtf8", bound - 3, false, alef + "a", true},
        {"pastInUtf8", bound - 3, false, alef + alef, false},
        {"replacingTheSelection", bound, true, "corto", true},
        {"pastThoughReplacing", 4, true, QString(bound + 1, QLatin1Char('y')), false},
    };
    for (const Case& c : cases) {
        platform::Memo memo;
        const QString before(c.before, QLatin1Char('x'));
        memo.setText(before);
        if (c.selectAll)
            memo.selectAll();
        else
            memo.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(c.pasted);
        memo.paste();
        const QString expected =
            !c.taken ? before
                     : (c.selectAll ? QString() : before) + platform::NormaliseLineBreaks(c.pasted);
        EXPECT_EQ(memo.text().size(), expected.size()) << c.name;
        EXPECT_TRUE(memo.text() == expected) << c.name;
    }
}

}  // namespace
