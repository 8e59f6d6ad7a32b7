#include "PictureWidget.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    // The widget paints every pixel itself (the picture, and the window's
    // colour around it), so the window does not fill the area first: a
    // repaint costs one blit, not a fill and a blit.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

// The rectangle r of a 32-bit image, sharing its pixels: no copy of a part
// that shows pixel for pixel (a picture at its own size).
QImage SharedPart(const QImage& image, const QRect& r) {
    if (r == image.rect() || image.depth() != 32) return r == image.rect() ? image : image.copy(r);
    auto* owner = new QImage(image);  // keeps the pixels alive as long as the part
    const uchar* first =
        owner->constBits() + qsizetype(r.y()) * owner->bytesPerLine() + qsizetype(r.x()) * 4;
    return QImage(
        first, r.width(), r.height(), owner->bytesPerLine(), owner->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, owner);
}

// The part `part` (device pixels) of the picture shown at `deviceSize`. Only
// that part is ever made: a picture at its own size may claim far more than
// the screen, and only what the view shows needs pixels. The picture's image
// may hold only a part of it (Decoded::part), decoded at some scale.
QImage ScaledPart(const pictures::Decoded& picture, const QSize& deviceSize, const QRect& part) {
    const QImage& image = picture.image;
    const QRect held = picture.Part();
    if (held.isEmpty() || deviceSize.isEmpty()) return QImage();
    const bool whole = held.size() == picture.size;
    if (whole && part == QRect(QPoint(0, 0), deviceSize)) {
        // All of it shows: Qt's area-averaging smooth scale, once per size.
        return image.size() == deviceSize
                   ? image
                   : image.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The part, in the image's pixels.
    const qreal fx =
        qreal(image.width()) / held.width() * picture.size.width() / deviceSize.width();
    const qreal fy =
        qreal(image.height()) / held.height() * picture.size.height() / deviceSize.height();
    const qreal ix = qreal(image.width()) / held.width();
    const qreal iy = qreal(image.height()) / held.height();
    const QRectF source(part.x() * fx - held.x() * ix, part.y() * fy - held.y() * iy,
                        part.width() * fx, part.height() * fy);
    if (source == QRectF(QRect(source.toRect())) && source.size() == QSizeF(part.size()) &&
        image.rect().contains(source.toRect()))
        return SharedPart(image, source.toRect());
    QImage out(part.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(part.size())), image, source);
    return out;
}

}  // namespace

const QImage& PictureWidget::ScaledFor(const QSize& deviceSize, const QRect& part) {
    // Scaling costs far more than a blit: done once per size and part, so a
    // repaint is a blit.
    if (scaled_.isNull() || scaledFor_ != deviceSize || scaledPart_ != part) {
        BeforeScaling(deviceSize);
        scaled_ = ScaledPart(picture_, deviceSize, part);
        scaledFor_ = deviceSize;
        scaledPart_ = part;
    }
    return scaled_;
}

void PictureWidget::paintEvent(QPaintEvent* event) {
    BeforePaint();
    QPainter painter(this);
    const QRect target = picture_.IsNull() ? QRect() : TargetRect();
    const QRect visible = target & rect();
    if (visible.isEmpty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize = (QSizeF(target.size()) * ratio).toSize();
    const QRect part = QRectF(QPointF(visible.topLeft() - target.topLeft()) * ratio,
                              QSizeF(visible.size()) * ratio)
                           .toAlignedRect() &
                       QRect(QPoint(0, 0), deviceSize);
    ScaledFor(deviceSize, part);
    // Under a picture with transparent parts the colour is needed too.
    const QRegion background = scaled_.hasAlphaChannel() || scaled_.isNull()
                                   ? QRegion(event->rect())
                                   : QRegion(event->rect()) - QRegion(visible);
    for (const QRect& r : background) painter.fillRect(r, palette().window());
    if (scaled_.isNull()) return;
    // Tagged with the screen's ratio (once per copy), it maps pixel for pixel.
    if (scaled_.devicePixelRatio() != ratio) scaled_.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(target.topLeft()) + QPointF(part.topLeft()) / ratio, scaled_);
}

}  // namespace platform
