#include "PictureView.h"

#include "Error.h"
#include "Guard.h"
#include "PicturePlacement.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace platform {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // The view paints every pixel itself (the picture, and the window's
    // colour around it), so the window does not fill the area first: a
    // repaint costs one blit, not a fill and a blit.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::SetPicture(const Picture& picture) {
    picture_ = picture;
    source_.clear();
    scaled_ = QImage();
    update();
}

void PictureView::LoadFromFile(const QString& path) {
    // Decoded for the largest size it can take here, the whole screen; if it
    // is later shown larger (at its own size, flags off), it is decoded again.
    SetPicture(LoadPicture(path, screen() ? screen()->size() * devicePixelRatioF() : QSize()));
    source_ = path;
}

void PictureView::setPictureFile(const QString& path) {
    pictureFile_ = path;
    if (!Silently([&] { LoadFromFile(path); })) SetPicture(Picture());
}

void PictureView::setStretch(bool on) {
    stretch_ = on;
    update();
}

void PictureView::setProportional(bool on) {
    proportional_ = on;
    update();
}

QRect PictureView::TargetRect() const {
    const QSize own = picture_.size;
    return QRect(QPoint(0, 0), PlacePicture(own.width(), own.height(), width(), height(),
                                            stretch_, proportional_));
}

void PictureView::EnsureResolution(const QSize& deviceSize) {
    // A picture decoded at a reduced scale that must now show larger than
    // that scale is decoded again for the new size (never above its own).
    const QSize have = picture_.image.size();
    if (source_.isEmpty() || have == picture_.size) return;
    if (deviceSize.width() <= have.width() && deviceSize.height() <= have.height()) return;
    try {
        Picture sharper = LoadPicture(source_, deviceSize.expandedTo(have));
        if (!sharper.isNull() && sharper.size == picture_.size) {
            picture_ = sharper;
            scaled_ = QImage();
        }
    } catch (...) {
        // Inside a paint nothing may escape: keep showing the picture as it is.
    }
}

const QImage& PictureView::ScaledFor(const QSize& deviceSize) {
    // Scaling a large picture costs far more than a blit: do it once per
    // size, with Qt's area-averaging smooth scale, so a repaint is a blit.
    if (scaled_.size() != deviceSize) {
        EnsureResolution(deviceSize);
        scaled_ = picture_.image.size() == deviceSize
                      ? picture_.image
                      : picture_.image.scaled(deviceSize, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
    }
    return scaled_;
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = picture_.isNull() ? QRect() : TargetRect();
    if (target.isEmpty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    ScaledFor((QSizeF(target.size()) * ratio).toSize());
    // Under a picture with transparent parts the colour is needed too.
    const QRegion background = scaled_.hasAlphaChannel()
                                   ? QRegion(event->rect())
                                   : QRegion(event->rect()) - QRegion(target);
    for (const QRect& r : background) painter.fillRect(r, palette().window());
    // Tagged with the screen's ratio (once per copy), it maps pixel for pixel.
    if (scaled_.devicePixelRatio() != ratio) scaled_.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), scaled_);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace platform
