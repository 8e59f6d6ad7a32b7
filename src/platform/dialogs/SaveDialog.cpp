#include "SaveDialog.h"

#include "FileDialog.h"

#include <QFileDialog>

namespace platform {

std::function<bool(SaveDialog&)> SaveDialog::answer;

bool SaveDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The name chosen is not the name written (the caller adds an extension),
    // so a question about replacing it would be about the wrong file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return RunFileDialog(dialog, filter_, fileName_);
}

}  // namespace platform
