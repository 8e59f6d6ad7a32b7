// The real font dialog, opened from "Colore e Font Scritta" and answered by
// the keyboard and its OK button, as a person answers it.

#include "AppFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using FontDialogUse = AppFixture;

namespace {

// Where the focus is when a key is pressed in the dialog.
enum class Focus { Opening, FamilyList, SizeBox, ColourBox };

QWidget* FocusTarget(QDialog& dialog, Focus focus) {
    switch (focus) {
    case Focus::Opening: return dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    case Focus::FamilyList: return dialog.findChildren<QAbstractItemView*>().value(0);
    case Focus::SizeBox: return dialog.findChildren<QLineEdit*>().value(2);
    case Focus::ColourBox: return dialog.findChild<QComboBox*>();
    }
    return nullptr;
}

struct Answer {
    bool dialogOpened = false;
    bool closedByTheKey = false;
};

// Opens the font dialog through the designer and, once it shows, runs
// `answer` on it; any dialog still open afterwards is cancelled, so a key
// that fails to close it fails the test instead of hanging it.
template <class Respond>
Answer OpenFontDialog(Respond respond) {
    Answer seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen.dialogOpened = true;
        respond(*dialog);
        seen.closedByTheKey = !dialog->isVisible();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
                open->reject();
    });
    Form1->BitBtn5Click();
    return seen;
}

void PressKey(QDialog& dialog, Focus focus, Qt::Key key) {
    QWidget* target = FocusTarget(dialog, focus);
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, key);
}

}  // namespace

TEST_F(FontDialogUse, OkWithoutChangesChangesNothingVisible) {
    const QSize before = Form2->Label1->size();
    const QFontInfo drawnBefore(Form2->Label1->font());
    const Answer seen = OpenFontDialog([](QDialog& dialog) {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(seen.dialogOpened);
    const QFontInfo drawnAfter(Form2->Label1->font());
    EXPECT_EQ(drawnAfter.family(), drawnBefore.family());
    EXPECT_EQ(drawnAfter.pixelSize(), drawnBefore.pixelSize());
    EXPECT_EQ(drawnAfter.bold(), drawnBefore.bold());
    EXPECT_EQ(drawnAfter.italic(), drawnBefore.italic());
    EXPECT_EQ(Form2->Label1->size(), before);
}

struct KeyCase {
    const char* name;
    Focus focus;
    Qt::Key key;
    bool accepts;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FontDialogKeys : public AppFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(FontDialogKeys, OnePressClosesTheWholeDialog) {
    QFont big("DejaVu Sans");
    big.setPointSize(24);
    Form1->FontDialog1.SetFont(big);  // as if confirmed before
    Form2->Label1->setFont(QFont("DejaVu Sans", 8));
    const Answer seen =
        OpenFontDialog([](QDialog& dialog) { PressKey(dialog, GetParam().focus, GetParam().key); });
    ASSERT_TRUE(seen.dialogOpened);
    EXPECT_TRUE(seen.closedByTheKey);
    // Accepted, the dialog's font reaches the label; cancelled, nothing does.
    EXPECT_EQ(Form2->Label1->font().pointSize() == 24, GetParam().accepts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FontDialogKeys,
    testing::Values(KeyCase{"EscapeOnOpening", Focus::Opening, Qt::Key_Escape, false},
                    KeyCase{"EscapeInTheFamilyList", Focus::FamilyList, Qt::Key_Escape, false},
                    KeyCase{"EscapeInTheSizeBox", Focus::SizeBox, Qt::Key_Escape, false},
                    KeyCase{"EscapeInTheColourBox", Focus::ColourBox, Qt::Key_Escape, false},
                    KeyCase{"EnterOnOpening", Focus::Opening, Qt::Key_Return, true},
                    KeyCase{"EnterInTheFamilyList", Focus::FamilyList, Qt::Key_Return, true},
                    KeyCase{"EnterInTheSizeBox", Focus::SizeBox, Qt::Key_Enter, true},
                    KeyCase{"EnterInTheColourBox", Focus::ColourBox, Qt::Key_Return, true}),
    [](const testing::TestParamInfo<KeyCase>& i) { return i.param.name; });
