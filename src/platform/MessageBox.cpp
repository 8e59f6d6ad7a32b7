/*
 * Shows the program's messages and error reports in a modal box with a single OK button. Both
 * kinds pass through ShowBox, which hands them to messageSeam instead when one is set, so no box
 * opens then.
 */
#include "MessageBox.h"

#include "Application.h"

#include <QMessageBox>

namespace platform {

std::function<void(MessageKind, const QString&)> messageSeam;

namespace {

void ShowBox(MessageKind kind, QMessageBox::Icon icon, const QString& text) {
    if (messageSeam) {
        messageSeam(kind, text);
        return;
    }
    // No parent: the box is centred on the screen, not on a window.
    QMessageBox box(icon, Application ? Application->Title() : QString(), text,
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

void ShowMessage(const QString& text) {
    ShowBox(MessageKind::Message, QMessageBox::NoIcon, text);
}

QString ErrorReportText(const QString& message) {
    // Characters that sort after "." get a full stop: "Disk full" becomes "Disk full.", while
    // "Stop!" stays.
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void ShowErrorReport(const QString& message) {
    ShowBox(MessageKind::ErrorReport, QMessageBox::Critical, ErrorReportText(message));
}

} // namespace platform
