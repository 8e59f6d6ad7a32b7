#pragma once
// What the two picture widgets share (the desk screen's PictureView and the
// designer's LogoView): a picture drawn into the rectangle TargetRect gives
// at the widget's current size, from a copy of the part that shows, scaled
// once per size, with the window's colour around it.

#include "platform/pictures/Decoded.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace platform {

class PictureWidget : public QWidget {
public:
    explicit PictureWidget(QWidget* parent = nullptr);

    // The rectangle the picture occupies at the widget's current size.
    virtual QRect TargetRect() const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Called at each paint before anything is drawn.
    virtual void BeforePaint() {}
    // Called before the picture is scaled for `deviceSize` (device pixels):
    // a widget may change the picture's pixels there.
    virtual void BeforeScaling(const QSize& /*deviceSize*/) {}

    // The picture shown, and the scaled copy to forget when its pixels change.
    pictures::Decoded picture_;
    void ForgetScaled() { scaled_ = QImage(); }

private:
    // The part `part` (device pixels) of the picture shown at deviceSize.
    const QImage& ScaledFor(const QSize& deviceSize, const QRect& part);

    QImage scaled_;     // the part that shows, ready to blit
    QSize scaledFor_;   // the device size scaled_ was made for
    QRect scaledPart_;  // and the part of it
};

}  // namespace platform
