#include "PictureView.h"

#include "platform/pictures/PicturePlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace platform {

PictureView::PictureView(QWidget* parent) : PictureWidget(parent) {}

void PictureView::SetPicture(const pictures::Decoded& picture) {
    picture_ = picture;
    source_.clear();
    ForgetScaled();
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
    if (source_.isEmpty()) return;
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
        ForgetScaled();
    } catch (...) {
        // Called from a paint, where nothing may escape: the view keeps what
        // it shows (nothing, for a picture that never decoded).
    }
}

}  // namespace platform
