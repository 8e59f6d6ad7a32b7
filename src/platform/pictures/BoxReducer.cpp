/*
 * Averages blocks of source pixels into one output pixel each, keeping only a row of running sums
 * besides the reduced image. AddRow, or a caller using SumsForRow and RowAdded, fills the sums;
 * Flush turns them into an output row when a block is complete, and Take ends the work.
 */
#include "BoxReducer.h"
#include "Scale.h"

#include <algorithm>

namespace platform::pictures {

BoxReducer::BoxReducer(int width, int height, int k, bool alpha)
    : width_(width), height_(height), k_(k), alpha_(alpha) {
    const QSize out = BoxReducedSize(QSize(width, height), k);
    out_ = QImage(out, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!out_.isNull()) out_.fill(alpha ? 0u : 0xff000000u);
    sums_.assign(size_t(out.width()) * 4, 0);
}

void BoxReducer::AddRow(const uchar* rgba) {
    if (out_.isNull() || rowsIn_ >= height_) return;
    quint32* s = sums_.data();
    const int fullBlocks = width_ / k_;
    auto addPixel = [this](quint32* sum, const uchar* p) {
        if (alpha_) {
            // Premultiply before averaging so that transparent pixels do
            // not bleed their colour.
            const quint32 a = p[3];
            sum[0] += (p[0] * a + 127) / 255;
            sum[1] += (p[1] * a + 127) / 255;
            sum[2] += (p[2] * a + 127) / 255;
            sum[3] += a;
        } else {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    };
    const uchar* p = rgba;
    for (int b = 0; b < fullBlocks; ++b, s += 4)
        for (int i = 0; i < k_; ++i, p += 4) addPixel(s, p);
    // With width 10 and k 4, the last 2 pixels go into a third block, where s already points.
    for (int x = fullBlocks * k_; x < width_; ++x, p += 4) addPixel(s, p);
    RowAdded();
}

void BoxReducer::RowAdded() {
    ++rowsIn_;
    if (++rowsInBlock_ == k_ || rowsIn_ == height_) Flush();
}

void BoxReducer::Flush() {
    if (rowsInBlock_ == 0) return;
    // rowsIn_ already counts the latest row: with k 4, rows 1 to 4 give 0 and row 5 gives 1.
    const int y = (rowsIn_ - 1) / k_;
    auto* line = reinterpret_cast<quint32*>(out_.scanLine(y));
    const int outW = out_.width();
    for (int x = 0; x < outW; ++x) {
        const int cols = std::min(k_, width_ - x * k_);
        // Divides by the pixels really added, so partial blocks at the right and bottom edges are
        // not darkened.
        const quint32 n = quint32(cols * rowsInBlock_);
        const quint32* s = &sums_[size_t(x) * 4];
        const quint32 r = (s[0] + n / 2) / n, g = (s[1] + n / 2) / n, b = (s[2] + n / 2) / n;
        const quint32 a = alpha_ ? (s[3] + n / 2) / n : 255;
        line[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rowsInBlock_ = 0;
}

QImage BoxReducer::Take() {
    // Writes a block left partial when rows stopped early; does nothing if none is pending.
    Flush();
    return std::move(out_);
}

}  // namespace platform::pictures
