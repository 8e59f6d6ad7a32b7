// Enter on a focused button presses it, as Space does, in the designer and
// in the program's dialogs, which are opened for real; in a dialog it is the
// focused button that is pressed, not the default one. In the text box Enter
// keeps starting a new line.

#include "AppFixture.h"
#include "platform/dialogs/SaveDialog.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <ostream>

namespace {

// Presses Enter, or the keypad's, on a button given the focus as Tab gives it.
void PressEnter(QWidget* target, Qt::Key key = Qt::Key_Return) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(target->window()));
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(target->hasFocus());
    QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

// What a designer button's handler asked for, through the test's answers.
class DesignerButtons : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        messages_.clear();  // the credits notice of start-up
        platform::OpenDialog::answer = [this](platform::OpenDialog& dialog) {
            asked_ << "open " + dialog.Filter();
            return false;
        };
        platform::SaveDialog::answer = [this](platform::SaveDialog&) {
            asked_ << "save";
            return false;
        };
        platform::ColorDialog::answer = [this](platform::ColorDialog&) {
            asked_ << "colour";
            return false;
        };
        platform::FontDialog::answer = [this](platform::FontDialog&) {
            asked_ << "font";
            return false;
        };
    }

    QStringList asked_;
};

struct ButtonCase {
    const char* name;
    QWidget* (*button)();
    Qt::Key key;
    const char* asks;  // empty: it composes the desk screen
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class EnterOnTheDesignersButtons : public DesignerButtons,
                                   public testing::WithParamInterface<ButtonCase> {};

TEST_P(EnterOnTheDesignersButtons, PressesTheFocusedOne) {
    const ButtonCase& c = GetParam();
    PressEnter(c.button(), c.key);
    EXPECT_EQ(asked_, *c.asks ? QStringList({c.asks}) : QStringList());
    EXPECT_EQ(Form2->isVisible(), !*c.asks);
    EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnterOnTheDesignersButtons,
    testing::Values(
        ButtonCase{"CreaDeskScreen", [] { return static_cast<QWidget*>(Form1->BitBtn1); },
                   Qt::Key_Return, ""},
        ButtonCase{"CreaDeskScreenByTheKeypad",
                   [] { return static_cast<QWidget*>(Form1->BitBtn1); }, Qt::Key_Enter, ""},
        ButtonCase{"ApriGalleria", [] { return static_cast<QWidget*>(Form1->BitBtn2); },
                   Qt::Key_Return, "open *.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp"},
        ButtonCase{"SalvaFileEti", [] { return static_cast<QWidget*>(Form1->BitBtn3); },
                   Qt::Key_Return, "save"},
        ButtonCase{"ColoreSfondo", [] { return static_cast<QWidget*>(Form1->BitBtn4); },
                   Qt::Key_Enter, "colour"},
        ButtonCase{"ColoreEFontScritta", [] { return static_cast<QWidget*>(Form1->BitBtn5); },
                   Qt::Key_Return, "font"},
        ButtonCase{"ApriFileEitOTxtTesti", [] { return static_cast<QWidget*>(Form1->BitBtn6); },
                   Qt::Key_Return, "open *.txt|*.txt|*.eti|*.eti"}),
    [](const testing::TestParamInfo<ButtonCase>& i) { return i.param.name; });

TEST_F(DesignerButtons, EnterLeavesTheCheckBoxesAsTheyAre) {
    for (QCheckBox* box :
         {Form1->CheckBox1, Form1->CheckBox2, Form1->CheckBox3, Form1->CheckBox4}) {
        const bool checked = box->isChecked();
        PressEnter(box);
        EXPECT_EQ(box->isChecked(), checked) << box->text().toStdString();
    }
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_FALSE(Form2->isVisible());
}

// In the running designer, too, every Enter in the text box is a line break.
TEST_F(DesignerButtons, EnterInTheTextBoxStartsANewLine) {
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier,
                                               Qt::ShiftModifier, Qt::KeypadModifier};
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Form1->Memo1->setFocus();
    for (const Qt::KeyboardModifiers modifier : modifiers) {
        Form1->Memo1->setText("");
        QTest::keyClicks(Form1->Memo1, "a");
        QTest::keyClick(Form1->Memo1,
                        modifier & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, modifier);
        QTest::keyClicks(Form1->Memo1, "b");
        EXPECT_EQ(Form1->Memo1->text(), "a\r\nb") << modifier;
    }
    EXPECT_FALSE(Form2->isVisible());
}

// Plays step on the dialog once it is open; whatever the step leaves open is
// cancelled, so no test waits on a dialog. True when the step closed it.
class ModalPlay {
public:
    explicit ModalPlay(const std::function<void(QDialog&)>& step) {
        QTimer::singleShot(0, [this, step] {
            QDialog* dialog = nullptr;
            const QDeadlineTimer deadline(5000);
            while (!(dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                   !deadline.hasExpired())
                QTest::qWait(10);
            if (!dialog) return;
            opened = true;
            step(*dialog);
            closedByTheStep = !dialog->isVisible();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
                    open->reject();
        });
    }

    bool opened = false;
    bool closedByTheStep = false;
};

template <class Button>
Button* ButtonNamed(QWidget& dialog, const QString& text) {
    for (Button* button : dialog.findChildren<Button*>())
        if (button->text() == text) return button;
    return nullptr;
}

using EnterInTheDialogs = AppFixture;

// The file dialog's view buttons are tool buttons: Enter on one switches the
// view, and does not press "Apri", the default button.
TEST_F(EnterInTheDialogs, OnAViewButtonOfTheFileDialogSwitchesTheView) {
    const QString before = Form1->Edit1->text();
    QFileDialog::ViewMode switchedTo = QFileDialog::Detail;
    bool switched = false;
    const ModalPlay play([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        const bool detail = files.viewMode() == QFileDialog::Detail;
        switchedTo = detail ? QFileDialog::List : QFileDialog::Detail;
        auto* other = files.findChild<QToolButton*>(detail ? "listModeButton" : "detailModeButton");
        ASSERT_NE(other, nullptr);
        PressEnter(other);
        switched = files.viewMode() == switchedTo;
    });
    Form1->BitBtn2Click();
    ASSERT_TRUE(play.opened);
    EXPECT_TRUE(switched);
    EXPECT_FALSE(play.closedByTheStep);
    EXPECT_EQ(Form1->Edit1->text(), before);
}

TEST_F(EnterInTheDialogs, OnAFocusedCancelCancelsTheFileDialog) {
    Form1->Edit1->setText("/home/anna/mare.jpg");
    const ModalPlay play([](QDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        PressEnter(buttons->button(QDialogButtonBox::Cancel));
    });
    Form1->BitBtn2Click();
    ASSERT_TRUE(play.opened);
    EXPECT_TRUE(play.closedByTheStep);
    EXPECT_EQ(Form1->Edit1->text(), "/home/anna/mare.jpg");
}

TEST_F(EnterInTheDialogs, OnAColourDialogButtonPressesItAndLeavesTheDialogOpen) {
    int presses = 0;
    const ModalPlay play([&](QDialog& dialog) {
        auto* add = ButtonNamed<QPushButton>(dialog, "&Aggiungi ai colori personalizzati");
        ASSERT_NE(add, nullptr);
        QObject::connect(add, &QPushButton::clicked, [&] { ++presses; });
        PressEnter(add);
    });
    Form1->BitBtn4Click();
    ASSERT_TRUE(play.opened);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(play.closedByTheStep);
}

// The font dialog's OK is its default button: Enter on a focused Cancel
// cancels, and the label keeps its font.
TEST_F(EnterInTheDialogs, OnTheFontDialogsCancelCancels) {
    Form2->Label1->setFont(QFont("DejaVu Sans", 8));
    QFont big("DejaVu Sans");
    big.setPointSize(24);
    Form1->FontDialog1.SetFont(big);
    const ModalPlay play([](QDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        PressEnter(buttons->button(QDialogButtonBox::Cancel));
    });
    Form1->BitBtn5Click();
    ASSERT_TRUE(play.opened);
    EXPECT_TRUE(play.closedByTheStep);
    EXPECT_EQ(Form2->Label1->font().pointSize(), 8);
}

TEST_F(EnterInTheDialogs, OnTheMessageBoxsOkClosesIt) {
    platform::messageSeam = nullptr;  // the real box
    const ModalPlay play([](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        PressEnter(box->button(QMessageBox::Ok));
    });
    platform::ShowErrorReport("Impossibile salvare il file \"nota.txt\": il disco è pieno");
    ASSERT_TRUE(play.opened);
    EXPECT_TRUE(play.closedByTheStep);
}

}  // namespace
