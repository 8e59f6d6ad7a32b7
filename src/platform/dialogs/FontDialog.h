#pragma once
// The font dialog with its effects: face, size, style, underline, strike-out
// and the text's colour.

#include <QColor>
#include <QFont>
#include <functional>

class QWidget;

namespace platform {

class FontDialog {
public:
    FontDialog(const QFont& font, const QColor& color) : font_(font), color_(color) {}

    bool Execute(QWidget* owner);  // true when the user confirmed a font
    QFont Font() const { return font_; }
    QColor Color() const { return color_; }
    void SetFont(const QFont& font) { font_ = font; }
    void SetColor(const QColor& color) { color_ = color; }

    static std::function<bool(FontDialog&)> answer;  // tests answer through it

private:
    QFont font_;
    QColor color_;
};

}  // namespace platform
