/*
 * Checks a label's drawing by comparing pixels with text painted directly by QPainter, and its
 * size by measuring it before and after each change. MakeLabel fixes the font, pixel size and
 * colour, so that Render's picture of the label and DrawPlain's reference can match exactly. The
 * labels belong to a parent on the test's stack, which deletes them, and no window is shown.
 */
#include "platform/components/TextLabel.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// DrawChildren without DrawWindowBackground keeps the widget's own background out of the picture,
// so the white fill shows through as it does in DrawPlain.
QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage DrawPlain(const QFont& font, const QString& text, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(), size), Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

// Columns at or past `fromX` where the two pictures differ, in rows [top, bottom).
int DifferingPixels(const QImage& a, const QImage& b, int top, int bottom, int fromX = 0) {
    // Both pictures must have the same size, since only the first one's width bounds the loop;
    // callers draw the reference at the label's own size.
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = fromX; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

platform::TextLabel* MakeLabel(QWidget& parent, const QString& caption) {
    auto* label = new platform::TextLabel(&parent);
    QFont font("DejaVu Sans");
    font.setPixelSize(20);
    label->setFont(font);
    label->SetColor(Qt::black);
    label->setCaption(caption);
    return label;
}

}  // namespace

TEST(TextLabel, LineBreaksBecomeLines) {
    EXPECT_EQ(platform::LabelLines("uno\r\ndue\rtre\nquattro"), "uno\ndue\ntre\nquattro");
}

TEST(TextLabel, AmpersandUnderlinesTheNextCharacterAndDoubleDrawsOne) {
    QWidget parent;
    auto* mnemonic = MakeLabel(parent, "R&D");
    auto* literal = MakeLabel(parent, "R&&D");
    EXPECT_EQ(Render(*literal), DrawPlain(literal->font(), "R&D", literal->size()));

    // "R&D" draws the glyphs of "RD"; below the baseline only the D is underlined.
    const QImage drawn = Render(*mnemonic);
    const QImage plain = DrawPlain(mnemonic->font(), "RD", mnemonic->size());
    const QFontMetrics metrics(mnemonic->font());
    const int baseline = metrics.ascent();
    // No difference above the baseline means the ampersand left neither a glyph nor a gap, and the
    // letters stand where "RD" puts them.
    EXPECT_EQ(DifferingPixels(drawn, plain, 0, baseline), 0);
    EXPECT_GT(DifferingPixels(drawn, plain, baseline, drawn.height()), 5);
    // All differing pixels less those from the D onwards leaves those under the R, which must be
    // none: if 12 differ in all and 12 lie under the D, 12 - 12 = 0. The column before the D is
    // counted with it.
    EXPECT_EQ(DifferingPixels(drawn, plain, baseline, drawn.height(), 0) -
                  DifferingPixels(drawn, plain, baseline, drawn.height(),
                                  metrics.horizontalAdvance('R') - 1),
              0);
}

TEST(TextLabel, SizesItselfToItsTextAfterEveryChange) {
    QWidget parent;
    auto* label = MakeLabel(parent, "riga");
    const QSize one = label->size();
    label->setCaption("riga\r\nriga");
    EXPECT_EQ(label->width(), one.width());
    EXPECT_GE(label->height(), 2 * one.height() - 2);
    label->setCaption("riga\triga riga riga riga riga riga riga riga riga riga riga riga");
    EXPECT_GT(label->width(), 10 * one.width());  // never wrapped
    QFont bigger = label->font();
    bigger.setPixelSize(40);
    const QSize before = label->size();
    label->setFont(bigger);
    EXPECT_GT(label->width(), before.width());
    EXPECT_GT(label->height(), before.height());
}
