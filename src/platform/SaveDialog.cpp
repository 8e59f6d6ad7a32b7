#include "SaveDialog.h"

#include "OpenDialog.h"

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
    dialog.setNameFilters(NameFilters(filter_));
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace platform
