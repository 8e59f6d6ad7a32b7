/*
 * Carries a numbered message through Qt's event queue inside a custom event, and gets it back out
 * after checking the event's type.
 */
#include "WindowMessage.h"

#include <QCoreApplication>
#include <QWidget>

namespace platform {

namespace {

const QEvent::Type kWindowMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(const TMessage& message)
        : QEvent(kWindowMessageType), message_(message) {}
    TMessage& Message() { return message_; }

private:
    TMessage message_;
};

}  // namespace

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) return FALSE;
    // The queue owns the event and deletes it after delivery, so a pointer from WindowMessageOf is
    // good only during the handling.
    QCoreApplication::postEvent(window, new WindowMessageEvent({message, wParam, lParam, 0}));
    return TRUE;
}

TMessage* WindowMessageOf(QEvent* event) {
    if (event->type() != kWindowMessageType) return nullptr;
    return &static_cast<WindowMessageEvent*>(event)->Message();
}

}  // namespace platform
