#include "MessageBox.h"

#include "Application.h"
#include "ScreenCentring.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace platform {

std::function<void(MessageKind, const QString&)> messageSeam;

namespace {

// Window managers caption a window in a face larger than a dialog's text,
// often bold, and put up to four or five buttons beside it: a box sized for
// its text alone can be too narrow for its caption, which then shows cut.
int TitleBarWidth(const QString& title, const QFont& font) {
    QFont caption = font;
    caption.setBold(true);
    caption.setPointSizeF(std::max(QFontInfo(font).pointSizeF(), 12.0));
    const QFontMetrics metrics(caption);
    return metrics.horizontalAdvance(title) + 5 * metrics.height();
}

// The plain message and the error report: no owner, centred on the screen,
// at least as wide as the window manager's title bar needs.
class MessageDialog : public QMessageBox {
public:
    MessageDialog(Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, QMessageBox::Ok), centring_(new ScreenCentring(this)) {
        MakeRoomForTitle();
    }

protected:
    // QMessageBox takes its final size as it is shown: centre after that.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centring_->Centre();
    }

private:
    // A spacer in the box's own layout, since the box sets its own fixed
    // size from the layout whenever it lays itself out.
    void MakeRoomForTitle() {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid) return;
        const QMargins margins = grid->contentsMargins();
        const int width = TitleBarWidth(windowTitle(), font()) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }

    ScreenCentring* centring_;
};

void ShowBox(MessageKind kind, QMessageBox::Icon icon, const QString& text) {
    if (messageSeam) {
        messageSeam(kind, text);
        return;
    }
    MessageDialog box(icon, Application ? Application->Title() : QString(), text);
    box.exec();
}

}  // namespace

void ShowMessage(const QString& text) { ShowBox(MessageKind::Message, QMessageBox::NoIcon, text); }

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void ShowErrorReport(const QString& message) {
    ShowBox(MessageKind::ErrorReport, QMessageBox::Critical, ErrorReportText(message));
}

}  // namespace platform
