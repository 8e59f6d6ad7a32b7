/*
 * Asks for a colour through Qt's dialog, or through answer when that is set.
 */
#include "ColorDialog.h"

#include <QColorDialog>

namespace platform {

std::function<bool(ColorDialog&)> ColorDialog::answer;

bool ColorDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QColorDialog dialog(color_, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // A cancel has already returned, so it keeps the old colour.
    color_ = dialog.selectedColor();
    return true;
}

}  // namespace platform
