#include "PictureView.h"

#include "PicturePlacement.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace platform {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::SetPicture(const Picture& picture) {
    picture_ = picture;
    scaled_ = QImage();
    update();
}

void PictureView::LoadFromFile(const QString& path) {
    SetPicture(LoadPicture(path, screen() ? screen()->size() * devicePixelRatioF() : QSize()));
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

const QImage& PictureView::ScaledFor(const QSize& deviceSize) {
    // Scaling a large picture costs far more than a blit: do it once per size.
    if (scaled_.size() != deviceSize) {
        scaled_ = picture_.image.size() == deviceSize
                      ? picture_.image
                      : picture_.image.scaled(deviceSize, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
    }
    return scaled_;
}

void PictureView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    const QRect target = TargetRect();
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QImage& image = ScaledFor((QSizeF(target.size()) * ratio).toSize());
    QPainter painter(this);
    painter.drawImage(QRectF(target), image, QRectF(image.rect()));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace platform
