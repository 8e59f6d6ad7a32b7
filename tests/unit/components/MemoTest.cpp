#include "platform/components/Memo.h"
#include "platform/files/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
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

// The box holding `letters` x's, all selected or the cursor at the end; the
// text it holds.
QString Fill(platform::Memo& memo, qsizetype letters, bool selectAll) {
    QString text(letters, QLatin1Char('x'));
    memo.setText(text);
    if (selectAll)
        memo.selectAll();
    else
        memo.moveCursor(QTextCursor::End);
    return text;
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
        const QString before = Fill(memo, c.before, c.selectAll);
        QApplication::clipboard()->setText(c.pasted);
        memo.paste();
        const QString expected =
            !c.taken ? before
                     : (c.selectAll ? QString() : before) + platform::NormaliseLineBreaks(c.pasted);
        EXPECT_EQ(memo.text().size(), expected.size()) << c.name;
        EXPECT_TRUE(memo.text() == expected) << c.name;
    }
}

// What a person does at the keyboard, one key or one input method's text.
enum class Input { Key, Enter, Backspace, InputMethod };

void Give(platform::Memo& memo, Input input, const QString& text) {
    switch (input) {
    case Input::Key: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&memo, &press);
        break;
    }
    case Input::Enter: QTest::keyClick(&memo, Qt::Key_Return); break;
    case Input::Backspace: QTest::keyClick(&memo, Qt::Key_Backspace); break;
    case Input::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&memo, &commit);
        break;
    }
    }
}

// Typing is held to the bound as a paste is: what would make the text longer
// than a text file may be is refused, counted as it would be saved; within
// the bound everything is taken, and deleting always works.
TEST(MemoTest, TypingPastTheTextFileBoundIsRefused) {
    struct Case {
        const char* name;
        qsizetype before;  // letters in the box
        bool selectAll;
        Input input;
        QString typed;
        QString added;  // what the text gains, or nothing when refused
    };
    const qsizetype bound = qsizetype(platform::kMaxTextFileBytes);
    const QString e = QString::fromUtf8("\xC3\xA8");     // two bytes in UTF-8
    const QString alef = QString::fromUtf8("\xD7\x90");  // two bytes too
    // clang-format off
    const Case cases[] = {
        {"aLetterUpToTheBound",   bound - 1, false, Input::Key,         "a",  "a"},
        {"aLetterPastTheBound",   bound,     false, Input::Key,         "a",  ""},
        {"anEnterIsCrLf",         bound - 2, false, Input::Enter,       "",   "\r\n"},
        {"anEnterPastTheBound",   bound - 1, false, Input::Enter,       "",   ""},
        {"twoBytesWithin",        bound - 2, false, Input::Key,         e,    e},
        {"twoBytesPast",          bound - 1, false, Input::Key,         e,    ""},
        {"inPlaceOfTheSelection", bound,     true,  Input::Key,         "a",  "a"},
        {"anInputMethodWithin",   bound - 4, false, Input::InputMethod, alef + alef, alef + alef},
        {"anInputMethodPast",     bound - 3, false, Input::InputMethod, alef + alef, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        platform::Memo memo;
        const QString before = Fill(memo, c.before, c.selectAll);
        Give(memo, c.input, c.typed);
        const QString expected = (c.selectAll ? QString() : before) + c.added;
        EXPECT_EQ(memo.text().size(), expected.size()) << c.name;
        EXPECT_TRUE(memo.text() == expected) << c.name;
    }
}

TEST(MemoTest, AtTheBoundDeletingStillWorks) {
    platform::Memo memo;
    memo.setText(QString(qsizetype(platform::kMaxTextFileBytes), QLatin1Char('x')));
    memo.moveCursor(QTextCursor::End);
    Give(memo, Input::Backspace, {});
    EXPECT_EQ(memo.text().size(), platform::kMaxTextFileBytes - 1);
    Give(memo, Input::Key, "y");
    EXPECT_TRUE(memo.text().endsWith('y'));
    EXPECT_EQ(memo.text().size(), platform::kMaxTextFileBytes);
}

}  // namespace
