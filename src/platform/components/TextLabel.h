#pragma once
// The text label of the desk screen: transparent, left-aligned from its
// top-left corner, tabs expanded, a line per CR LF, never wrapped, "&" marks
// an underlined accelerator and "&&" draws "&". It sizes itself to its text
// after every change of text or font.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

namespace platform {

// The caption as the painter lays it out: every CR LF (and a lone CR or LF)
// becomes one line break.
QString LabelLines(const QString& caption);
// The flags of both measuring and drawing, so that the size fits the drawing.
int LabelDrawFlags();
QSize LabelSize(const QFont& font, const QString& caption);

class TextLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TextLabel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AutoSize();

    QString caption_;
    QColor color_;
};

}  // namespace platform
