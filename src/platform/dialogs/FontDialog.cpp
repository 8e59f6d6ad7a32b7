#include "FontDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

std::function<bool(FontDialog&)> FontDialog::answer;

namespace {

// The sixteen colours a font dialog traditionally offers.
const struct {
    const char* name;
    QRgb rgb;
} kTextColors[] = {{"Nero", 0x000000},        {"Marrone", 0x800000},      {"Verde", 0x008000},
                   {"Oliva", 0x808000},       {"Blu marino", 0x000080},   {"Porpora", 0x800080},
                   {"Verde acqua", 0x008080}, {"Grigio", 0x808080},       {"Argento", 0xC0C0C0},
                   {"Rosso", 0xFF0000},       {"Verde chiaro", 0x00FF00}, {"Giallo", 0xFFFF00},
                   {"Blu", 0x0000FF},         {"Fucsia", 0xFF00FF},       {"Azzurro", 0x00FFFF},
                   {"Bianco", 0xFFFFFF}};

QComboBox* ColorChooser(const QColor& current, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const auto& entry : kTextColors) {
        QPixmap swatch(16, 16);
        swatch.fill(QColor(entry.rgb));
        combo->addItem(QIcon(swatch), entry.name, QColor(entry.rgb));
    }
    int index = combo->findData(current);
    if (index < 0) {
        QPixmap swatch(16, 16);
        swatch.fill(current);
        combo->addItem(QIcon(swatch), current.name(), current);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    return combo;
}

// The face a font is really drawn with: a designed face that this system
// lacks ("MS Sans Serif") is drawn with its substitute, which is the face the
// dialog must start on, or OK without changes would change the text's look.
QFont FaceDrawn(const QFont& font) {
    // Its style by name, too: the dialog matches styles by their names and
    // takes the first one of the face ("Bold") when no name matches.
    const QFontInfo info(font);
    QFont drawn = font;
    drawn.setFamilies({info.family()});
    drawn.setStyleName(info.styleName());
    return drawn;
}

// Swallowed by Qt's font chooser when it is embedded (it has no default
// button of its own), Enter accepts the whole dialog.
class EnterAccepts : public QObject {
public:
    explicit EnterAccepts(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                dialog_->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* dialog_;
};

// Qt's font chooser is a dialog of its own, embedded here: it closes itself
// on Escape, and on Enter in its lists, which must close the whole dialog
// instead of leaving it without its chooser.
void CloseWithEmbedded(QDialog& dialog, QFontDialog& fonts) {
    QObject::connect(&fonts, &QDialog::finished, &dialog,
                     [&dialog](int result) { dialog.done(result); });
    fonts.installEventFilter(new EnterAccepts(&dialog));
}

}  // namespace

bool FontDialog::Execute(QWidget* owner) {
    if (answer) return answer(*this);
    QDialog dialog(owner);
    auto* fonts = new QFontDialog(FaceDrawn(font_), &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    CloseWithEmbedded(dialog, *fonts);
    auto* colors = ColorChooser(color_, &dialog);
    auto* colorRow = new QFormLayout;
    colorRow->addRow("Colore:", colors);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);  // Enter in the colour row
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    dialog.setWindowTitle(fonts->windowTitle());
    if (dialog.exec() != QDialog::Accepted) return false;
    font_ = fonts->currentFont();
    color_ = colors->currentData().value<QColor>();
    return true;
}

}  // namespace platform
