#include "ScreenCentring.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace platform {

QPoint CentredClientPosition(const QRect& area, const QSize& client, const QMargins& frame) {
    const QSize outer = client.grownBy(frame);
    const int left = area.x() + std::max(0, (area.width() - outer.width()) / 2);
    const int top = area.y() + std::max(0, (area.height() - outer.height()) / 2);
    return QPoint(left + frame.left(), top + frame.top());
}

namespace {

// The frame margins the window manager gave, once it has mapped the window;
// before that the platform reports none.
std::optional<QMargins> KnownFrame(const QWindow* handle) {
    if (!handle || !handle->isExposed()) return std::nullopt;
    return handle->frameMargins();
}

// The last frame seen on any window this centred: window managers frame
// their dialogs alike.
QMargins lastFrame;

// Before the window manager has framed the window: the frame of another of
// the program's shown windows, or the last one seen.
QMargins EstimatedFrame(const QWindow* self) {
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other == self || other->type() == Qt::Popup || other->type() == Qt::ToolTip) continue;
        const std::optional<QMargins> frame = KnownFrame(other);
        if (frame && !frame->isNull()) return *frame;
    }
    return lastFrame;
}

// The screen the user is working on, as for any dialog without an owner.
QScreen* ScreenInUse() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

ScreenCentring::ScreenCentring(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void ScreenCentring::Centre() {
    QWindow* handle = window_->windowHandle();
    if (handle && handle != handle_) {
        handle_ = handle;
        handle->installEventFilter(this);
    }
    const std::optional<QMargins> known = KnownFrame(handle);
    PlaceWithin(ScreenInUse(), known ? *known : EstimatedFrame(handle));
}

void ScreenCentring::PlaceWithin(QScreen* screen, const QMargins& frame) {
    screen_ = screen;
    size_ = window_->size();
    frame_ = frame;
    if (!screen) return;
    window_->setGeometry(
        QRect(CentredClientPosition(screen->availableGeometry(), size_, frame), size_));
}

void ScreenCentring::Follow() {
    if (!window_->isVisible() || !screen_) return;
    const std::optional<QMargins> known = KnownFrame(handle_);
    if (known && !known->isNull()) lastFrame = *known;
    const QMargins frame = known ? *known : frame_;
    if (window_->size() == size_ && frame == frame_) return;
    PlaceWithin(screen_, frame);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Expose:
        // Seen before the window handles it; the geometry is already the new one.
        Follow();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
