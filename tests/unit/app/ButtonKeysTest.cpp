// Enter on a focused button presses it, as Space does: in a plain window and
// in a dialog, where the focused button is pressed and not the default one.

#include "platform/app/ButtonKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

enum class Window { Plain, DialogWithDefault };
enum class Button { Push, Tool, Check };

// One row of the table: where the button stands, what kind it is, the key sent to it, and whether
// that must click it.
struct ButtonCase {
    const char* name;
    Window window;
    Button button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool pressed;  // whether the focused button is clicked
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// A window with the button under test, focused, and in a dialog a default
// button beside it that Enter must not reach.
struct Scene {
    explicit Scene(Window window) {
        if (window == Window::DialogWithDefault) {
            auto* dialog = new QDialog;
            // The scene owns the window from here on, and the window, as Qt parent, owns the
            // buttons and the layout.
            top.reset(dialog);
            auto* ok = new QPushButton("OK", dialog);
            ok->setDefault(true);
            // QDialog clicks its default button on an Enter that the focused child leaves
            // unhandled. Here that accepts the dialog and hides it, which DialogOpen then reports.
            QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
            new QVBoxLayout(dialog);
            dialog->layout()->addWidget(ok);
        } else {
            top = std::make_unique<QWidget>();
            new QVBoxLayout(top.get());
        }
    }

    // Puts the button into the window and returns once it has been given the focus. The window is
    // shown and active first, since a widget has the keyboard focus only in the active window. The
    // window keeps ownership of the returned button.
    QAbstractButton* Add(Button kind) {
        QAbstractButton* button = nullptr;
        switch (kind) {
        case Button::Push: button = new QPushButton("Premi", top.get()); break;
        case Button::Tool: button = new QToolButton(top.get()); break;
        case Button::Check: button = new QCheckBox("Scelta", top.get()); break;
        }
        button->setFocusPolicy(Qt::StrongFocus);
        // The lambda holds this scene's address, so a scene must stay where it was built for as
        // long as its button lives.
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++clicks; });
        top->layout()->addWidget(button);
        top->show();
        top->activateWindow();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method must
        // return the button.
        EXPECT_TRUE(QTest::qWaitForWindowActive(top.get()));
        button->setFocus();
        return button;
    }

    bool DialogOpen() const { return top->isVisible(); }

    std::unique_ptr<QWidget> top;
    int clicks = 0;
};

class EnterOnButtons : public testing::TestWithParam<ButtonCase> {
protected:
    // GoogleTest builds a new fixture for each row, so each row installs its own filter. Qt drops
    // a destroyed filter from the application, which is why no TearDown removes it.
    void SetUp() override { qApp->installEventFilter(&keys_); }

private:
    platform::EnterPressesButtons keys_;
};

TEST_P(EnterOnButtons, PressTheFocusedButtonOnly) {
    const ButtonCase& c = GetParam();
    Scene scene(c.window);
    QAbstractButton* button = scene.Add(c.button);
    // Sends both the press and the release. The click is counted at the release.
    QTest::keyClick(button, c.key, c.modifiers);
    EXPECT_EQ(scene.clicks, c.pressed ? 1 : 0);
    // A click would toggle the box, so its staying unchecked is a second sign that the key did
    // nothing. This holds while the table's check box rows expect no press.
    if (c.button == Button::Check) {
        EXPECT_FALSE(button->isChecked());
    }
    if (c.pressed) {
        EXPECT_TRUE(scene.DialogOpen()) << "the dialog's default button was pressed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnterOnButtons,
    testing::Values(ButtonCase{"ReturnOnAPushButton", Window::Plain, Button::Push, Qt::Key_Return,
                               Qt::NoModifier, true},
                    ButtonCase{"KeypadEnterOnAPushButton", Window::Plain, Button::Push,
                               Qt::Key_Enter, Qt::KeypadModifier, true},
                    ButtonCase{"ReturnOnAToolButton", Window::Plain, Button::Tool, Qt::Key_Return,
                               Qt::NoModifier, true},
                    ButtonCase{"ReturnOnAPushButtonInADialog", Window::DialogWithDefault,
                               Button::Push, Qt::Key_Return, Qt::NoModifier, true},
                    ButtonCase{"ReturnOnAToolButtonInADialog", Window::DialogWithDefault,
                               Button::Tool, Qt::Key_Return, Qt::NoModifier, true},
                    ButtonCase{"KeypadEnterOnAToolButtonInADialog", Window::DialogWithDefault,
                               Button::Tool, Qt::Key_Enter, Qt::KeypadModifier, true},
                    ButtonCase{"SpaceStillPresses", Window::Plain, Button::Push, Qt::Key_Space,
                               Qt::NoModifier, true},
                    ButtonCase{"ReturnLeavesACheckBox", Window::Plain, Button::Check,
                               Qt::Key_Return, Qt::NoModifier, false},
                    ButtonCase{"ShiftReturnIsNoPress", Window::Plain, Button::Push, Qt::Key_Return,
                               Qt::ShiftModifier, false}),
    [](const testing::TestParamInfo<ButtonCase>& i) { return i.param.name; });

// As with Space, the button shows pressed while Enter is held, repeats of the
// key do not press it again, and it is clicked once when the key is let go.
TEST(EnterHeld, PressesOnceWhenLetGo) {
    // Declared before the scene and so destroyed after it: the filter is there for the button's
    // whole life.
    platform::EnterPressesButtons keys;
    qApp->installEventFilter(&keys);
    Scene scene(Window::Plain);
    QAbstractButton* button = scene.Add(Button::Push);
    QTest::keyPress(button, Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as an auto-repeat, as a held key produces. It is sent
        // directly to the button.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(button, &again);
    }
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(scene.clicks, 0);
    QTest::keyRelease(button, Qt::Key_Return);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(scene.clicks, 1);
}

TEST(PressButtonsWithEnter, InstallsOneFilterHoweverOftenCalled) {
    platform::PressButtonsWithEnter();
    platform::PressButtonsWithEnter();
    // The filter is looked for among the application's direct children, so the second call must
    // have found the first one's filter and added none.
    EXPECT_EQ(
        qApp->findChildren<platform::EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly)
            .size(),
        1);
    Scene scene(Window::Plain);
    QTest::keyClick(scene.Add(Button::Push), Qt::Key_Return);
    EXPECT_EQ(scene.clicks, 1);
    // The filter belongs to the application and would otherwise stay installed for the tests that
    // run later in this process.
    delete qApp->findChild<platform::EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace
