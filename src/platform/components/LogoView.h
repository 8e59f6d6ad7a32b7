#pragma once
// The designer's logo: one of the program's own pictures, named by the
// window's description, drawn at its own size from the top-left corner. At
// a device pixel ratio above 1 it is drawn from the sharper version beside
// it ("logo@2x.png", as QIcon names them) that covers its size there.

#include "PictureWidget.h"

#include <QString>

namespace platform {

class LogoView : public PictureWidget {
    Q_OBJECT
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)

public:
    explicit LogoView(QWidget* parent = nullptr);

    QString pictureFile() const { return pictureFile_; }
    // Set from a window's description: a picture that cannot be loaded
    // leaves the logo empty instead of ending the window's construction.
    void setPictureFile(const QString& path);

    // Shows this picture as it is, without versions.
    void SetPicture(const pictures::Decoded& picture);
    const pictures::Decoded& GetPicture() const { return picture_; }

    // At its own size, anchored top-left.
    QRect TargetRect() const override;

signals:
    void clicked();

protected:
    void BeforeScaling(const QSize& deviceSize) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString pictureFile_;
    // The file the versions lie beside (empty: a picture set as it is), the
    // picture's own pixels, and the version whose pixels picture_ holds.
    QString versionsOf_;
    QImage ownPixels_;
    int versionScale_ = 1;
};

}  // namespace platform
