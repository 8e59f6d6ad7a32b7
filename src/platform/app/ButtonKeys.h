#pragma once
// Enter presses a focused button, as Space does: in the designer, which is no
// dialog, Qt's buttons take only Space, and in a dialog Enter on a focused
// tool button would press the dialog's default button instead.

#include <QObject>

namespace platform {

// Installed on the application, it turns Enter (and the keypad's Enter) on a
// focused push or tool button into Space, so the button shows pressed while
// the key is held and is clicked when it is let go. Check boxes and radio
// buttons are choices, not commands: Enter there does what it did.
class EnterPressesButtons : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one EnterPressesButtons on the application object, once however
// often it is called.
void PressButtonsWithEnter();

}  // namespace platform
