// How long the designer's text box and the desk screen's label take to lay
// out one long line, at the bound of a text file and at twice it: a letter
// alone, Latin and Hebrew alternating (the worst found: the box breaks such
// a line in a time that grows with the square of its length), Latin and
// Arabic, mixed scripts with tabs and ampersands and no blank, and the same
// in lines of 80 characters. Each text is as many bytes of UTF-8 as asked.

#include "platform/components/Memo.h"
#include "platform/components/TextLabel.h"
#include "platform/files/TextFile.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const char* const kUnits[] = {
    "x",
    "a\xD7\x90",                                                             // a, alef
    "a\xD8\xB9",                                                             // a, ain
    "ab\xD7\x90\xD7\x91\xD8\xB9\xD8\xB1\xE6\xBC\xA2\xE5\xAD\x97\t&x&",       // no blank
    "ab \xD7\x90\xD7\x91 \xD8\xB9\xD8\xB1 \xE6\xBC\xA2\xE5\xAD\x97 \t&x& ",  // in lines
};
const char* const kNames[] = {"letter", "latinHebrew", "latinArabic", "mixedNoBlank", "lines80"};

// Whole units up to `bytes` of UTF-8; the last text breaks a line every 80
// characters.
QString Text(int unit, qint64 bytes) {
    const QString piece = QString::fromUtf8(kUnits[unit]);
    const qint64 pieceBytes = qint64(qstrlen(kUnits[unit]));
    QString text;
    qint64 size = 0;
    int column = 0;
    while (size + pieceBytes + 2 <= bytes) {
        text += piece;
        size += pieceBytes;
        column += int(piece.size());
        if (unit == 4 && column >= 80) {
            text += QLatin1String("\r\n");
            size += 2;
            column = 0;
        }
    }
    return text;
}

QFont DesignerFont() {
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setBold(true);
    return font;
}

// setText and the first paint, in the text box's designed size, with the
// events it posts (the scroll bar that appears lays the text out again for
// the narrower viewport).
void BM_MemoTakesText(benchmark::State& state) {
    const QString text = Text(int(state.range(0)), state.range(1));
    platform::Memo memo;
    memo.setFont(DesignerFont());
    memo.resize(417, 137);
    memo.show();
    for (auto _ : state) {
        memo.setText(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(memo.grab());
        state.PauseTiming();
        memo.setText(QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(kNames[state.range(0)]);
}

// setCaption (which sizes the label to its text) and one paint.
void BM_LabelDrawsText(benchmark::State& state) {
    const QString text = Text(int(state.range(0)), state.range(1));
    for (auto _ : state) {
        platform::TextLabel label;
        label.setFont(DesignerFont());
        label.setCaption(text);
        QPixmap pixmap(std::min(label.width(), 4096), std::min(label.height(), 4096));
        label.render(&pixmap);
        benchmark::DoNotOptimize(pixmap);
    }
    state.SetLabel(kNames[state.range(0)]);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int unit = 0; unit < 5; ++unit)
        for (const qint64 bytes : {platform::kMaxTextFileBytes, 2 * platform::kMaxTextFileBytes})
            b->Args({unit, bytes});
}

BENCHMARK(BM_MemoTakesText)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelDrawsText)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
