#pragma once
// The desk screen's picture view: draws its picture into the rectangle that
// the placement rule gives for its current size. A picture loaded from a
// file is decoded when the view knows how it will be placed (its flags are
// set after the load): from the event loop right after the load, in the
// background while the window is being shown, or at the first paint or
// GetPicture(), which wait for that decode; for the largest size the view
// can take on its screen, and only for the part of it that can show.

#include "PictureWidget.h"

#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/PicturePlacement.h"

#include <QStringList>

#include <optional>

namespace platform {

class PictureView : public PictureWidget {
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool proportional READ proportional WRITE setProportional)

public:
    explicit PictureView(QWidget* parent = nullptr);

    void SetPicture(const pictures::Decoded& picture);
    // The picture, decoded first if the view has not decoded it yet.
    const pictures::Decoded& GetPicture();
    // Reads the picture's size (or, where its format cannot tell the size
    // without decoding, decodes it); throws platform::Error when the file is
    // not a picture. Its pixels are decoded once the placement is known.
    void LoadFromFile(const QString& path);

    // Decodes the pictures in the background for a desk screen maximised on
    // the screen of `beside`, fitted as `fit`, so that composing one of
    // them next shows at once. Started from the event loop, after the decode
    // that a load just before has queued.
    static void DecodeAhead(const QStringList& paths, pictures::Fit fit, const QWidget* beside);

    // The two flags of a window's description and of the designer, which
    // make the fit together.
    bool stretch() const { return pictures::Stretches(fit_); }
    void setStretch(bool on);
    bool proportional() const { return pictures::KeepsProportions(fit_); }
    void setProportional(bool on);
    pictures::Fit fit() const { return fit_; }
    void setFit(pictures::Fit fit);

    QRect TargetRect() const override;

protected:
    void BeforePaint() override { Prepare(); }

private:
    // Decodes the picture's file for what the view now needs, unless what it
    // holds (or what it asked for last time) covers that already.
    void Prepare();
    // Starts the decode Prepare will need, in the background where it can.
    void StartDecode();
    pictures::DecodeRequest RequestFor(const QSize& client) const;
    ViewRequest RequestForNow() const;

    QString source_;  // the file the picture came from, to decode it again larger
    std::optional<pictures::DecodeTarget> decodedFor_;  // the picture held, when decoded
    std::optional<pictures::DecodeTarget> askedFor_;    // the last decode asked for
    pictures::Fit fit_ = pictures::Fit::OwnSize;
};

}  // namespace platform
