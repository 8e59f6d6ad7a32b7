/*
 * Works out, from sizes alone, how far a decoder may reduce a picture for its target. For DCT
 * decoding, ChooseDctScale finds the smallest covering scale, FastDctScale may raise it, and
 * ReducedSize gives the size left to reach. Block averaging takes a whole factor instead, raised
 * further when memory is short. Without a target, each path starts from full size.
 */
#include "Scale.h"

#include <algorithm>
#include <cmath>

namespace platform::pictures {

namespace {

bool HasTarget(QSize target) { return target.isValid() && !target.isEmpty(); }

// Rounds up for a >= 0 and b > 0: 4001 / 8 gives 501.
qint64 CeilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

// No side of a rendered metafile is longer than this (a bound on a frame
// of extreme proportions).
constexpr qint64 kMaxRenderSide = 32767;

}  // namespace

QSize DctScaledSize(QSize stored, int n) {
    return QSize(int(CeilDiv(qint64(stored.width()) * n, 8)),
                 int(CeilDiv(qint64(stored.height()) * n, 8)));
}

int FastDctScale(int n) { return n > 4 ? 8 : n == 3 ? 4 : n; }

QSize ReducedSize(QSize decoded, QSize target) {
    return HasTarget(target) ? decoded.boundedTo(target) : decoded;
}

int ChooseDctScale(QSize stored, QSize target) {
    if (!HasTarget(target) || stored.isEmpty()) return 8;
    // A side already smaller than the target need only keep its own length, so 8/8 always
    // suffices. For 6000 x 4000 and target 1920 x 1080, 2/8 gives 1500 x 1000, too small, and 3/8
    // gives 2250 x 1500, so n is 3.
    const int needW = std::min(stored.width(), target.width());
    const int needH = std::min(stored.height(), target.height());
    for (int n = 1; n < 8; ++n) {
        const QSize s = DctScaledSize(stored, n);
        if (s.width() >= needW && s.height() >= needH) return n;
    }
    return 8;
}

int ChooseBoxFactor(QSize size, QSize target) {
    if (!HasTarget(target) || size.isEmpty()) return 1;
    // The smaller ratio decides, so both sides still cover: 1000 x 500 for 300 x 200 gives min(3,
    // 2) = 2.
    return std::max(1, std::min(size.width() / target.width(), size.height() / target.height()));
}

QSize BoxReducedSize(QSize size, int k) {
    return QSize(int(CeilDiv(size.width(), k)), int(CeilDiv(size.height(), k)));
}

int ChooseBoxFactorWithin(QSize size, QSize target, qint64 maxBytes,
                          const std::function<qint64(int)>& workingBytes) {
    for (int k = ChooseBoxFactor(size, target);; ++k) {
        const QSize out = BoxReducedSize(size, k);
        // The memory bound outranks the target here, so a raised k may go below it.
        if (qint64(out.width()) * out.height() * 4 + workingBytes(k) <= maxBytes) return k;
        if (out.width() == 1 || out.height() == 1) return 0;
    }
}

QSize MetafileRenderSize(QSize frame, QSize target, qint64 maxPixels) {
    if (frame.isEmpty() || maxPixels <= 0) return QSize();
    double w = frame.width();
    double h = frame.height();
    if (HasTarget(target)) {
        // The larger ratio covers both sides: 400 x 100 for 200 x 200 scales by 2 to 800 x 200.
        const double s = std::max(target.width() / w, target.height() / h);
        w *= s;
        h *= s;
    }
    qint64 iw = std::max<qint64>(1, qint64(std::floor(w + 0.5)));
    qint64 ih = std::max<qint64>(1, qint64(std::floor(h + 0.5)));
    if (iw * ih > maxPixels) {
        // Shrink both sides by the same factor, rounding down so the
        // product stays within the bound.
        const double s = std::sqrt(double(maxPixels) / (w * h));
        iw = std::max<qint64>(1, qint64(std::floor(w * s)));
        ih = std::max<qint64>(1, qint64(std::floor(h * s)));
        iw = std::min(iw, maxPixels / ih);
    }
    return QSize(int(std::min<qint64>(iw, kMaxRenderSide)),
                 int(std::min<qint64>(ih, kMaxRenderSide)));
}

}  // namespace platform::pictures
