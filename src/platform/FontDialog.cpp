/*
 * Picks a font and a text colour in one modal dialog, by embedding Qt's font dialog above a colour
 * list. Both start from font_ and color_, which are written back only on OK, so cancelling keeps
 * the previous choice. When the answer hook is set, it decides the result and no window is built.
 */
#include "FontDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace platform {

std::function<bool(FontDialog&)> FontDialog::answer;

namespace {

// The sixteen colours a font dialog traditionally offers.
const struct {
    const char* name;
    QRgb rgb;
} kTextColors[] = {
    {"Nero", 0x000000},     {"Marrone", 0x800000}, {"Verde", 0x008000},
    {"Oliva", 0x808000},    {"Blu marino", 0x000080}, {"Porpora", 0x800080},
    {"Verde acqua", 0x008080}, {"Grigio", 0x808080}, {"Argento", 0xC0C0C0},
    {"Rosso", 0xFF0000},    {"Verde chiaro", 0x00FF00}, {"Giallo", 0xFFFF00},
    {"Blu", 0x0000FF},      {"Fucsia", 0xFF00FF},   {"Azzurro", 0x00FFFF},
    {"Bianco", 0xFFFFFF}};

QComboBox* ColorChooser(const QColor& current, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    // QColor ignores the alpha byte of a QRgb, so 0x800000 gives an opaque colour.
    for (const auto& entry : kTextColors) {
        QPixmap swatch(16, 16);
        swatch.fill(QColor(entry.rgb));
        combo->addItem(QIcon(swatch), entry.name, QColor(entry.rgb));
    }
    int index = combo->findData(current);
    // A current colour outside the table is appended under its hex name, such as "#123456", so
    // that OK with the list untouched returns it unchanged.
    if (index < 0) {
        QPixmap swatch(16, 16);
        swatch.fill(current);
        combo->addItem(QIcon(swatch), current.name(), current);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    return combo;
}

} // namespace

bool FontDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QDialog dialog(owner);
    auto* fonts = new QFontDialog(font_, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QFontDialog is a window of its own by default; as a plain widget it sits in the layout,
    // and the outer buttons alone accept or reject.
    fonts->setWindowFlags(Qt::Widget);
    auto* colors = ColorChooser(color_, &dialog);
    auto* colorRow = new QFormLayout;
    colorRow->addRow("Colore:", colors);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    dialog.setWindowTitle(fonts->windowTitle());
    if (dialog.exec() != QDialog::Accepted) return false;
    // selectedFont() is filled only when the font dialog itself is accepted, which never happens
    // here, hence currentFont().
    font_ = fonts->currentFont();
    color_ = colors->currentData().value<QColor>();
    return true;
}

} // namespace platform
