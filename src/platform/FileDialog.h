#pragma once
// What the open- and save-file dialogs share: the filter written as
// "label|pattern|..." pairs, and running Qt's dialog on it.

#include <QString>
#include <QStringList>

class QFileDialog;

namespace platform {

// "*.jpg|*.jpg|*.png|*.png" → {"*.jpg (*.jpg)", "*.png (*.png)"}.
QStringList NameFilters(const QString& filter);

// Shows the dialog with the filter (its first entry selected) and the name
// last chosen; on OK the chosen full path replaces fileName.
bool RunFileDialog(QFileDialog& dialog, const QString& filter, QString& fileName);

} // namespace platform
