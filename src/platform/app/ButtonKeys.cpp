/*
 * Filters the application's key events and replaces a plain Enter on a focused push or tool button
 * with a Space. Press and release are both translated, since Qt clicks a button on the release.
 */
#include "ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace platform {

namespace {

bool IsPlainEnter(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier here;
    // Ctrl+Enter is still left alone.
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A push or tool button that has the focus: the one the keys go to.
bool IsFocusedCommandButton(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->hasFocus()) return false;
    return qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget);
}

}  // namespace

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event) {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!keyEvent || !IsPlainEnter(*static_cast<QKeyEvent*>(event)) ||
        !IsFocusedCommandButton(watched))
        return QObject::eventFilter(watched, event);
    const auto& enter = *static_cast<QKeyEvent*>(event);
    QKeyEvent space(enter.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                    enter.isAutoRepeat());
    // The Space passes through this filter again, but is not an Enter, so it goes on to the
    // button.
    QCoreApplication::sendEvent(watched, &space);
    return true;
}

void PressButtonsWithEnter() {
    // The installed filter is a child of qApp, which is how a second call finds it.
    if (!qApp || qApp->findChild<EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new EnterPressesButtons(qApp));
}

}  // namespace platform
