#include "PictureView.h"

#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/pictures/PicturePlacement.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace platform {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // The view paints every pixel itself (the picture, and the window's
    // colour around it), so the window does not fill the area first: a
    // repaint costs one blit, not a fill and a blit.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::SetPicture(const pictures::Decoded& picture) {
    picture_ = picture;
    source_.clear();
    versionsOf_.clear();
    scaled_ = QImage();
    decodedFor_.reset();
    askedFor_.reset();
    update();
}

const pictures::Decoded& PictureView::GetPicture() {
    Prepare();
    return picture_;
}

namespace {

// The largest client area the view can have on its screen: a desk screen is
// maximised there, and decoding for it once spares decoding again when the
// window manager has answered.
QSize AmpleClient(const QWidget& view) {
    return view.screen() ? view.size().expandedTo(view.screen()->size()) : view.size();
}

pictures::DecodeRequest Placed(const pictures::Placement& placement) {
    pictures::DecodeRequest request;
    request.placement = placement;
    return request;
}

}  // namespace

pictures::DecodeRequest PictureView::RequestFor(const QSize& client) const {
    return Placed({client, fit_, devicePixelRatioF()});
}

ViewRequest PictureView::RequestForNow() const {
    return {RequestFor(size()), RequestFor(AmpleClient(*this))};
}

void PictureView::LoadFromFile(const QString& path) {
    ViewRequest request = RequestForNow();
    request.shows.sizeOnly = true;
    const LoadedPicture loaded = LoadPicture(path, request);
    SetPicture(loaded.picture);
    source_ = path;
    decodedFor_ = loaded.decodedFor;
    // The flags are set once this returns: decode then, on the loader's
    // thread, while the window system shows the window; the first paint
    // waits for it.
    if (loaded.picture.isNull()) QTimer::singleShot(0, this, [this] { StartDecode(); });
}

void PictureView::DecodeAhead(const QStringList& paths, pictures::Fit fit, const QWidget* beside) {
    const QScreen* screen = beside ? beside->screen() : nullptr;
    if (!screen) return;
    const pictures::DecodeRequest request =
        Placed({screen->size(), fit, screen->devicePixelRatio()});
    // Queued behind the decode a composition has just queued (LoadFromFile),
    // so that the picture being shown does not share the processor with the
    // ones that may be shown next.
    QTimer::singleShot(0, qApp, [paths, request] { platform::DecodeAhead(paths, request); });
}

void PictureView::setPictureFile(const QString& path) {
    pictureFile_ = path;
    pictures::Decoded own;
    if (!Silently([&] { own = LoadPicture(path); })) return SetPicture(pictures::Decoded());
    SetPicture(own);
    versionsOf_ = path;
    ownPixels_ = picture_.image;
    versionScale_ = 1;
}

void PictureView::setStretch(bool on) { setFit(pictures::FitFor(on, proportional())); }

void PictureView::setProportional(bool on) { setFit(pictures::FitFor(stretch(), on)); }

void PictureView::setFit(pictures::Fit fit) {
    fit_ = fit;
    update();
}

QRect PictureView::TargetRect() const {
    return pictures::PlacePicture(picture_.size, size(), fit_);
}

void PictureView::StartDecode() {
    if (source_.isEmpty() || !picture_.isNull()) return;
    if (!DecodeInBackground(source_, RequestFor(AmpleClient(*this)))) Prepare();
}

void PictureView::Prepare() {
    if (source_.isEmpty() || !versionsOf_.isEmpty()) return;
    const pictures::DecodeTarget need = pictures::Resolve(RequestFor(size()), picture_.size);
    if (!picture_.isNull() && decodedFor_ && pictures::Covers(*decodedFor_, need)) return;
    // The decoders keep within their bounds by decoding smaller than asked
    // where they must, and a file that failed fails again: what came back
    // for a request is all there is, so it is asked for once.
    if (askedFor_ && pictures::Covers(*askedFor_, need)) return;
    const ViewRequest request = RequestForNow();
    askedFor_ = pictures::Resolve(request.largest, picture_.size);
    try {
        LoadedPicture loaded = LoadPicture(source_, request);
        if (loaded.picture.isNull() || loaded.picture.size != picture_.size)
            return;  // the file changed
        picture_ = std::move(loaded.picture);
        decodedFor_ = loaded.decodedFor;
        scaled_ = QImage();
    } catch (...) {
        // Called from a paint, where nothing may escape: the view keeps what
        // it shows (nothing, for a picture that never decoded).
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

const QImage& PictureView::ScaledFor(const QSize& deviceSize, const QRect& part) {
    // Scaling costs far more than a blit: done once per size and part, so a
    // repaint is a blit.
    if (scaled_.isNull() || scaledFor_ != deviceSize || scaledPart_ != part) {
        if (!versionsOf_.isEmpty()) ShowVersionFor(deviceSize);
        scaled_ = ScaledPart(picture_, deviceSize, part);
        scaledFor_ = deviceSize;
        scaledPart_ = part;
    }
    return scaled_;
}

void PictureView::paintEvent(QPaintEvent* event) {
    Prepare();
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
