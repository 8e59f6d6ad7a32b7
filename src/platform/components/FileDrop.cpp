/*
 * Finds the first local file in a drag and tests that it is an existing regular file with a
 * fitting name. For picture drops, one event filter shared by a window and its children repeats
 * that test at enter, move and drop, and hands the path on only at the drop.
 */
#include "FileDrop.h"

#include "FileListBox.h"
#include "platform/pictures/PictureLoader.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace platform {

QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}

namespace {
bool DropsFile(const QMimeData* data) { return QFileInfo(DroppedFile(data)).isFile(); }
}  // namespace

bool DropsPicture(const QMimeData* data) {
    return DropsFile(data) && IsPictureFileName(DroppedFile(data));
}

bool DropsTextFile(const QMimeData* data) {
    return DropsFile(data) && MatchesMask(QFileInfo(DroppedFile(data)).fileName(), "*.txt;*.eti");
}

namespace {

class PictureDrops : public QObject {
public:
    PictureDrops(QWidget* window, std::function<void(const QString&)> take)
        : QObject(window), take_(std::move(take)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all
        // three types.
        auto* drop = static_cast<QDropEvent*>(event);
        // Left to the widget's own handling, so a text box can still take dragged text.
        if (!DropsPicture(drop->mimeData())) return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) take_(DroppedFile(drop->mimeData()));
        return true;
    }

private:
    std::function<void(const QString&)> take_;
};

}  // namespace

void AcceptPictureDrops(QWidget* window, std::function<void(const QString&)> take) {
    auto* drops = new PictureDrops(window, std::move(take));
    window->setAcceptDrops(true);
    window->installEventFilter(drops);
    // Only children that exist now get the filter, so the window's contents must be built before
    // this call.
    for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(drops);
}

}  // namespace platform
