#pragma once
// The system colours the forms are designed with, taken from the desktop's palette.

#include <QColor>

namespace platform {

enum SystemColorName { clBtnHighlight, clWindow, clWindowText };

QColor SystemColor(SystemColorName name);

}  // namespace platform
