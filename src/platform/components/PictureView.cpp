#include "PictureView.h"

#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/pictures/PicturePlacement.h"

#include <QFile>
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
    versionsOf_.clear();
    scaled_ = QImage();
    askedFor_ = QSize();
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
    if (!Silently([&] { LoadFromFile(path); })) return SetPicture(Picture());
    versionsOf_ = path;
    ownPixels_ = picture_.image;
    versionScale_ = 1;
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
    return QRect(QPoint(0, 0), PlacePicture(own.width(), own.height(), width(), height(), stretch_,
                                            proportional_));
}

void PictureView::EnsureResolution(const QSize& deviceSize) {
    if (!versionsOf_.isEmpty()) return ShowVersionFor(deviceSize);
    // A picture decoded at a reduced scale that must now show larger than
    // that scale is decoded again for the new size (never above its own).
    // The decoders keep within their bounds by decoding smaller than asked
    // where they must, so what comes back for a size is all there is: it is
    // asked for once.
    const QSize have = picture_.image.size();
    if (source_.isEmpty() || have == picture_.size) return;
    if (deviceSize.width() <= have.width() && deviceSize.height() <= have.height()) return;
    if (deviceSize.width() <= askedFor_.width() && deviceSize.height() <= askedFor_.height())
        return;
    askedFor_ = deviceSize.expandedTo(askedFor_);
    try {
        Picture sharper = LoadPicture(source_, deviceSize.expandedTo(have));
        if (!sharper.isNull() && sharper.size == picture_.size &&
            sharper.image.width() > have.width()) {
            picture_ = sharper;
            scaled_ = QImage();
        }
    } catch (...) {
        // Inside a paint nothing may escape: keep showing the picture as it is.
    }
}

namespace {

// The name QIcon looks for a picture's version at `scale` times its size by:
// "logo.png" at twice its size is "logo@2x.png".
QString VersionName(const QString& path, int scale) {
    int dot = path.lastIndexOf('.');
    if (dot <= path.lastIndexOf('/')) dot = int(path.size());
    return QString(path).insert(dot, QString("@%1x").arg(scale));
}

}  // namespace

// The program's own pictures (set from a window's description) may have
// sharper versions beside them, named as for QIcon: shown larger than its own
// size, the picture is drawn from the smallest version that covers that size
// (the largest there is otherwise), so a high-density screen does not scale
// it up; at its own size, from its own pixels.
void PictureView::ShowVersionFor(const QSize& deviceSize) {
    const QSize own = picture_.size;
    if (own.isEmpty()) return;
    const qreal wanted =
        qMax(qreal(deviceSize.width()) / own.width(), qreal(deviceSize.height()) / own.height());
    int scale = 1;
    for (int n = 2; n <= 9 && scale < wanted; ++n)
        if (QFile::exists(VersionName(versionsOf_, n))) scale = n;
    if (scale == versionScale_) return;
    const QImage pixels = scale == 1 ? ownPixels_ : QImage(VersionName(versionsOf_, scale));
    if (pixels.size() != own * scale) return;  // not a version of this picture
    picture_.image = pixels;
    versionScale_ = scale;
}

namespace {

// The part `part` of the picture `image` shown at `deviceSize`. Only that
// part is ever made: a picture at its own size may claim far more than the
// screen, and only what the view shows needs pixels.
QImage ScaledPart(const QImage& image, const QSize& deviceSize, const QRect& part) {
    if (part == QRect(QPoint(0, 0), deviceSize)) {
        // All of it shows: Qt's area-averaging smooth scale, once per size.
        return image.size() == deviceSize
                   ? image
                   : image.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.size() == deviceSize) return image.copy(part);
    QImage out(part.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    const qreal sx = qreal(image.width()) / deviceSize.width();
    const qreal sy = qreal(image.height()) / deviceSize.height();
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(part.size())), image,
                      QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
    return out;
}

}  // namespace

const QImage& PictureView::ScaledFor(const QSize& deviceSize, const QRect& part) {
    // Scaling costs far more than a blit: done once per size and part, so a
    // repaint is a blit.
    if (scaled_.isNull() || scaledFor_ != deviceSize || scaledPart_ != part) {
        EnsureResolution(deviceSize);
        scaled_ = ScaledPart(picture_.image, deviceSize, part);
        scaledFor_ = deviceSize;
        scaledPart_ = part;
    }
    return scaled_;
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = picture_.isNull() ? QRect() : TargetRect();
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

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace platform
