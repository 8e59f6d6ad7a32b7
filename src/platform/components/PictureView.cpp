#include "PictureView.h"

#include "platform/core/Error.h"
#include "platform/pictures/PicturePlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <utility>

namespace platform {

namespace {
// How often a reload looks whether its decode has ended: a fraction of any
// decode, and nothing for the interface thread.
constexpr int kReloadPollMs = 5;
}  // namespace

PictureView::PictureView(QWidget* parent) : PictureWidget(parent), reloadPoll_(new QTimer(this)) {
    reloadPoll_->setInterval(kReloadPollMs);
    connect(reloadPoll_, &QTimer::timeout, this, [this] {
        if (reload_ && PictureJobEnded(reload_->job)) EndReload();
    });
}

void PictureView::SetPicture(const pictures::Decoded& picture) {
    ++loads_;  // a load still waiting shows nothing after this
    Hold(picture);
}

void PictureView::Hold(const pictures::Decoded& picture) {
    picture_ = picture;
    source_.clear();
    ForgetScaled();
    decodedFor_.reset();
    askedFor_.reset();
    job_.reset();
    gaveUp_ = false;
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
    const int load = ++loads_;
    const WaitClock::time_point until = WaitClock::now() + std::chrono::milliseconds(budgetMs_);
    ViewRequest request = RequestForNow();
    request.shows.sizeOnly = true;
    const LoadedPicture loaded = LoadPictureUntil(path, request, until, WaitStyle::Answering);
    // While it waited the windows answered: a click may have composed again.
    if (load != loads_) throw Error(QString("A later picture replaced %1").arg(path));
    Hold(loaded.picture);
    until_ = until;
    source_ = path;
    decodedFor_ = loaded.decodedFor;
    // The flags are set once this returns: decode then, on the loader's
    // thread, while the window system shows the window; the first paint
    // waits for it.
    if (loaded.picture.IsNull()) QTimer::singleShot(0, this, [this] { StartDecode(); });
}

void PictureView::ReloadWhenWhole(const QString& path, pictures::Fit fit) {
    const WaitClock::time_point until = WaitClock::now() + std::chrono::milliseconds(budgetMs_);
    const pictures::DecodeRequest largest = RequestFor(AmpleClient(*this));
    reload_.reset();
    reloadPoll_->stop();
    PictureJobHandle job;
    try {
        job = DecodeInBackground(path, largest, until);
    } catch (const std::exception&) {
        emit reloadEnded(path, false);
        return;
    }
    reload_ = Reload{job, path, fit, loads_, until};
    reloadPoll_->start();
}

void PictureView::EndReload() {
    reloadPoll_->stop();
    const Reload reload = *std::exchange(reload_, std::nullopt);
    bool shown = false;
    try {
        const LoadedPicture loaded = WaitForPicture(reload.job, reload.until, WaitStyle::Blocking);
        shown = TakeReloaded(loaded, reload.path, reload.fit, reload.load, reload.until);
    } catch (const std::exception&) {
        // Failed, or out of time: what shows stays.
    }
    emit reloadEnded(reload.path, shown);
}

bool PictureView::TakeReloaded(const LoadedPicture& loaded, const QString& path, pictures::Fit fit,
                               int load, WaitClock::time_point until) {
    if (load != loads_ || loaded.picture.IsNull() || !loaded.picture.complete) return false;
    Hold(loaded.picture);
    source_ = path;
    decodedFor_ = loaded.decodedFor;
    until_ = until;
    SetFit(fit);
    show();
    return true;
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

void PictureView::setStretch(bool on) { SetFit(pictures::FitFor(on, proportional())); }

void PictureView::setProportional(bool on) { SetFit(pictures::FitFor(stretch(), on)); }

void PictureView::SetFit(pictures::Fit fit) {
    fit_ = fit;
    update();
}

QRect PictureView::TargetRect() const {
    return pictures::PlacePicture(picture_.size, size(), fit_);
}

void PictureView::StartDecode() {
    if (source_.isEmpty() || !picture_.IsNull() || job_ || gaveUp_) return;
    const pictures::DecodeRequest largest = RequestFor(AmpleClient(*this));
    try {
        job_ = DecodeInBackground(source_, largest, until_);
    } catch (...) {
        gaveUp_ = true;  // its file is still blocked from before
        return;
    }
    askedFor_ = pictures::Resolve(largest, picture_.size);
}

void PictureView::Take(LoadedPicture loaded) {
    if (loaded.picture.IsNull() || loaded.picture.size != picture_.size)
        return;  // the file changed
    picture_ = std::move(loaded.picture);
    decodedFor_ = loaded.decodedFor;
    ForgetScaled();
}

void PictureView::Prepare() {
    if (source_.isEmpty() || gaveUp_) return;
    const pictures::DecodeTarget need = pictures::Resolve(RequestFor(size()), picture_.size);
    if (!picture_.IsNull() && decodedFor_ && pictures::Covers(*decodedFor_, need)) return;
    // The decoders keep within their bounds by decoding smaller than asked
    // where they must: what came back for a request is all there is, so it
    // is asked for once.
    const bool asked = askedFor_ && pictures::Covers(*askedFor_, need);
    if (asked && !job_) return;
    try {
        if (!asked) {
            job_.reset();  // decoding for less than now shows
            const ViewRequest request = RequestForNow();
            // A picture that showed has a new budget for a larger decode.
            if (decodedFor_) until_ = WaitClock::now() + std::chrono::milliseconds(budgetMs_);
            askedFor_ = pictures::Resolve(request.largest, picture_.size);
            job_ = DecodeInBackground(source_, request.largest, until_);
        }
        // Called from a paint, which may not handle events: a plain wait,
        // until the budget ends.
        const PictureJobHandle job = std::exchange(job_, nullptr);
        Take(WaitForPicture(job, until_, WaitStyle::Blocking));
    } catch (...) {
        // Nothing may escape a paint: the view keeps what it shows (nothing,
        // for a picture that never decoded), and its time is spent.
        job_.reset();
        gaveUp_ = true;
    }
}

}  // namespace platform
