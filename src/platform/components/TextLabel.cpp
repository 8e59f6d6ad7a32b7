/*
 * Paints a caption in one colour and keeps the widget as large as the measured text. Measuring and
 * painting go through the same line breaks and flags, so a change to one of them must serve both.
 * A new caption or font resizes the widget; a new colour only repaints it.
 */
#include "TextLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace platform {

QString LabelLines(const QString& caption) {
    QString lines = caption;
    // CR LF goes first: otherwise "a\r\nb" would end up with two breaks instead of one.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

int LabelDrawFlags() {
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
}

QSize LabelSize(const QFont& font, const QString& caption) {
    const QFontMetrics metrics(font);
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), LabelDrawFlags(), LabelLines(caption));
    return bounds.size();
}

TextLabel::TextLabel(QWidget* parent)
    : QWidget(parent), color_(palette().color(QPalette::WindowText)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks reach the window below
    AutoSize();
}

void TextLabel::setCaption(const QString& caption) {
    caption_ = caption;
    AutoSize();
    update();
}

void TextLabel::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TextLabel::AutoSize() { resize(LabelSize(font(), caption_)); }

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) AutoSize();
    QWidget::changeEvent(event);
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(rect(), LabelDrawFlags(), LabelLines(caption_));
}

}  // namespace platform
