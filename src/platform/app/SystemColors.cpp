/*
 * Maps each designed colour to a role of the application's palette, read afresh at every call,
 * with black for a value outside the enum.
 */
#include "SystemColors.h"

#include <QApplication>
#include <QPalette>

namespace platform {

QColor SystemColor(SystemColorName name) {
    const QPalette palette = QApplication::palette();
    switch (name) {
    case clBtnHighlight: return palette.color(QPalette::Light);
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::WindowText);
    }
    return Qt::black;
}

}  // namespace platform
