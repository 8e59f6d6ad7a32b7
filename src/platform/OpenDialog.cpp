/*
 * Asks for one existing file, through the answer function when one is set, else in a Qt dialog.
 * fileName_ is preselected and changes only on acceptance, so cancelling keeps the former name.
 */
#include "OpenDialog.h"

#include <QFileDialog>

namespace platform {

std::function<bool(OpenDialog&)> OpenDialog::answer;

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log)" and "All (*)"; a last part without a
    // partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << QString("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

bool OpenDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(filter_));
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace platform
