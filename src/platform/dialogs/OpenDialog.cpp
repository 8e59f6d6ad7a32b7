/*
 * Sets up Qt's dialog to pick one existing file; RunFileDialog does the rest.
 */
#include "OpenDialog.h"

#include "FileDialog.h"

#include <QFileDialog>

namespace platform {

std::function<bool(OpenDialog&)> OpenDialog::answer;

bool OpenDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // fileName_ goes in as the preselected name and is replaced only on acceptance.
    return RunFileDialog(dialog, filter_, fileName_);
}

}  // namespace platform
