#include "LogoView.h"

#include "platform/core/Guard.h"
#include "platform/pictures/PictureLoader.h"

#include <QFile>
#include <QMouseEvent>

namespace platform {

LogoView::LogoView(QWidget* parent) : PictureWidget(parent) {}

void LogoView::SetPicture(const pictures::Decoded& picture) {
    picture_ = picture;
    versionsOf_.clear();
    ForgetScaled();
    update();
}

void LogoView::setPictureFile(const QString& path) {
    pictureFile_ = path;
    pictures::Decoded own;
    if (!Silently([&] { own = LoadPicture(path); })) return SetPicture(pictures::Decoded());
    SetPicture(own);
    versionsOf_ = path;
    ownPixels_ = picture_.image;
    versionScale_ = 1;
}

QRect LogoView::TargetRect() const { return QRect(QPoint(0, 0), picture_.size); }

namespace {

// The name QIcon looks for a picture's version at `scale` times its size by:
// "logo.png" at twice its size is "logo@2x.png".
QString VersionName(const QString& path, int scale) {
    int dot = path.lastIndexOf('.');
    if (dot <= path.lastIndexOf('/')) dot = int(path.size());
    return QString(path).insert(dot, QString("@%1x").arg(scale));
}

}  // namespace

// Shown larger than its own size, the picture is drawn from the smallest
// version that covers that size (the largest there is otherwise), so a
// high-density screen does not scale it up; at its own size, from its own
// pixels.
void LogoView::BeforeScaling(const QSize& deviceSize) {
    if (versionsOf_.isEmpty()) return;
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

void LogoView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace platform
