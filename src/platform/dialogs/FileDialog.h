#pragma once
// What the open- and save-file dialogs share: the filter written as
// "label|pattern|..." pairs, and running Qt's dialog on it.

#include <QString>
#include <QStringList>

class QFileDialog;

namespace platform {

// "*.jpg|*.jpg|*.png|*.png" → {"*.jpg (*.jpg)", "*.png (*.png)"}. A pattern
// that is a bare extension lists the files that end with it:
// ".txt|.txt" → {".txt (*.txt)"}.
QStringList NameFilters(const QString& filter);

// Shows the dialog with the filter (its first entry selected, only the labels
// shown) and the name last chosen; on OK the chosen full path replaces
// fileName. The dialog opens wide enough for its folder's sizes, types and
// dates to read whole, written in the default locale.
bool RunFileDialog(QFileDialog& dialog, const QString& filter, QString& fileName);

// Qt's own dialogs keep their state in the user's settings "QtProject"
// (~/.config/QtProject.conf): the file dialog its folders and view, the
// colour dialog its custom colours. This points those settings at a folder
// that cannot exist, so every run starts afresh and nothing is written.
// Call it before the first dialog is created.
void KeepNoDialogState();

}  // namespace platform
