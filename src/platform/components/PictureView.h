#pragma once
// The desk screen's picture view: draws its picture into the rectangle that
// the placement rule gives for its current size. A picture loaded from a
// file is decoded when the view knows how it will be placed (its flags are
// set after the load): on a thread of the loader's, started from the event
// loop right after the load, while the window is being shown; the first
// paint or GetPicture() waits for it. For the largest size the view can take
// on its screen, and only for the part of it that can show.
//
// One time budget for each picture, on the wall clock, from the load: the
// header's read (during which the windows keep answering) and the decode
// the paint waits for share it. A picture whose budget ran out, or whose
// decode failed, is not decoded again in the same composition (a paint, a
// resize); a later resize of a picture that showed has a budget of its own.

#include "PictureWidget.h"

#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/PicturePlacement.h"

#include <QStringList>

class QTimer;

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
    // without decoding, decodes it), on a thread of its own, waiting for it
    // until the picture's budget ends while the windows keep answering;
    // throws platform::Error when the file is not a picture, does not answer
    // in time, or a later load or SetPicture came first. Its pixels are
    // decoded once the placement is known.
    void LoadFromFile(const QString& path);

    // Decodes the file again on a thread of the loader's, for the largest
    // size the view can take, and shows the new picture, placed as `fit`,
    // once all of it decoded. Until then the view keeps what it shows, and
    // keeps it for good when the file fails, is not there or decodes only in
    // part (one still being written); reloadEnded says which. A load or
    // SetPicture supersedes a reload still decoding, and so does a later
    // reload. The view waits for nothing: the windows go on meanwhile.
    void ReloadWhenWhole(const QString& path, pictures::Fit fit);

    // The time budget of one picture (kDecodeBudgetMs); lowered by tests.
    static void SetTimeBudgetMs(int ms) { budgetMs_ = ms; }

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
    pictures::Fit CurrentFit() const { return fit_; }
    void SetFit(pictures::Fit fit);

    QRect TargetRect() const override;

signals:
    // A reload ended, with the new picture shown or with the old one kept.
    void reloadEnded(const QString& path, bool shown);

protected:
    void BeforePaint() override { Prepare(); }

private:
    // Decodes the picture's file for what the view now needs, unless what it
    // holds (or what it asked for last time) covers that already.
    void Prepare();
    // Starts the decode Prepare will need, in the background where it can.
    void StartDecode();
    // Takes the picture a decode gave, when it is of the same file.
    void Take(LoadedPicture loaded);
    // Holds the picture and forgets everything about the one before.
    void Hold(const pictures::Decoded& picture);
    // Shows a reload's picture when it came whole and nothing replaced the
    // view's picture since the reload started; whether it did.
    bool TakeReloaded(const LoadedPicture& loaded, const QString& path, pictures::Fit fit, int load,
                      WaitClock::time_point until);
    // Ends the reload running, once its job has ended.
    void EndReload();
    pictures::DecodeRequest RequestFor(const QSize& client) const;
    ViewRequest RequestForNow() const;

    QString source_;  // the file the picture came from, to decode it again larger
    std::optional<pictures::DecodeTarget> decodedFor_;  // the picture held, when decoded
    std::optional<pictures::DecodeTarget> askedFor_;    // the last decode asked for
    PictureJobHandle job_;                              // the decode running for it
    WaitClock::time_point until_;                       // the end of its budget
    bool gaveUp_ = false;                               // its time ran out, or its decode failed
    int loads_ = 0;  // counts the loads, to tell a load that a later one came
    // The reload running: its decode, polled until it ends, and what it is for.
    struct Reload {
        PictureJobHandle job;
        QString path;
        pictures::Fit fit;
        int load;
        WaitClock::time_point until;
    };
    std::optional<Reload> reload_;
    QTimer* reloadPoll_;
    static inline int budgetMs_ = pictures::kDecodeBudgetMs;
    pictures::Fit fit_ = pictures::Fit::OwnSize;
};

}  // namespace platform
