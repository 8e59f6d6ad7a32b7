#pragma once
// The colour dialog; its colour starts as black.

#include <QColor>
#include <functional>

class QWidget;

namespace platform {

class ColorDialog {
public:
    bool Execute(QWidget* owner);  // true when the user confirmed a colour
    QColor Color() const { return color_; }
    void SetColor(const QColor& color) { color_ = color; }

    static std::function<bool(ColorDialog&)> answer;  // tests answer through it

private:
    QColor color_ = Qt::black;
};

}  // namespace platform
