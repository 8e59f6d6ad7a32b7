#pragma once
// Keeps a top-level window's frame centred on the work area of its screen
// while the window manager settles the window's size and frame.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;
class QWindow;

namespace platform {

// Where the client area goes so that the frame around it (the client area
// grown by the frame's margins) is centred on the area. A frame larger than
// the area keeps its top-left corner inside it.
QPoint CentredClientPosition(const QRect& area, const QSize& client, const QMargins& frame);

// Centres the window each time Centre() is called, and again whenever its
// size or its frame margins change while it is shown. A move alone is the
// user's (dragging it) and is left alone.
class ScreenCentring : public QObject {
public:
    explicit ScreenCentring(QWidget* window);

    // Call once the window has the size it is shown with, before it is mapped.
    void Centre();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();
    void PlaceWithin(QScreen* screen, const QMargins& frame);

    QWidget* window_;
    QPointer<QWindow> handle_;  // watched for the window manager's answer
    QPointer<QScreen> screen_;
    QSize size_;  // what the last centring was done for
    QMargins frame_;
};

}  // namespace platform
