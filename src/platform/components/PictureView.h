#pragma once
// The picture view: draws its picture into the rectangle that the placement
// rule gives for its current size, from a copy of the part that shows,
// scaled once per size.

#include "platform/pictures/PictureLoader.h"

#include <QWidget>

namespace platform {

class PictureView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool proportional READ proportional WRITE setProportional)
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)

public:
    explicit PictureView(QWidget* parent = nullptr);

    void SetPicture(const Picture& picture);
    const Picture& GetPicture() const { return picture_; }
    void LoadFromFile(const QString& path);  // throws platform::Error
    QString pictureFile() const { return pictureFile_; }
    // Set from a window's description: a picture that cannot be loaded
    // leaves the view empty instead of ending the window's construction.
    void setPictureFile(const QString& path);

    bool stretch() const { return stretch_; }
    void setStretch(bool on);
    bool proportional() const { return proportional_; }
    void setProportional(bool on);

    // The rectangle the picture occupies at the view's current size.
    QRect TargetRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The part `part` (device pixels) of the picture shown at deviceSize.
    const QImage& ScaledFor(const QSize& deviceSize, const QRect& part);
    void EnsureResolution(const QSize& deviceSize);
    void ShowVersionFor(const QSize& deviceSize);

    Picture picture_;
    QString source_;  // the file the picture came from, to decode it again larger
    bool stretch_ = false;
    bool proportional_ = false;
    QImage scaled_;     // the part that shows, ready to blit
    QSize scaledFor_;   // the device size scaled_ was made for
    QRect scaledPart_;  // and the part of it
    QSize askedFor_;    // the largest size already decoded again for
    QString pictureFile_;
    // A picture set from a window's description, and its own pixels, while
    // it shows: sharper versions of it may lie beside it.
    QString versionsOf_;
    QImage ownPixels_;
    int versionScale_ = 1;  // the version whose pixels picture_ holds
};

}  // namespace platform
