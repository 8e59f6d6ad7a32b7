/*
 * Turns the pipe-separated filter into Qt's name filters and runs a modal file dialog, with
 * fileName as both preselection and result; cancelling leaves it untouched.
 */
#include "FileDialog.h"

#include <QFileDialog>

namespace platform {

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces, so "*.jpg;*.bmp" becomes "*.jpg *.bmp".
        patterns.replace(';', ' ');
        filters << QString("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

bool RunFileDialog(QFileDialog& dialog, const QString& filter, QString& fileName) {
    dialog.setNameFilters(NameFilters(filter));
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace platform
