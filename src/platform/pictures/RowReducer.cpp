#include "RowReducer.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::pictures {

namespace {

constexpr quint32 kOne = 4096;  // the weights of one row or column of the result
constexpr int kShift = 24;      // kOne * kOne
constexpr quint32 kHalf = 1U << (kShift - 1);

// sums[k] = w * row[k] (`start`) or sums[k] += w * row[k], for k < n; w is
// at most kOne, so each product fits in the 16 x 16 bit multiply.
void AddWeighted(quint32* __restrict sums, const uchar* __restrict row, size_t n, quint32 w,
                 bool start) {
    size_t k = 0;
#ifdef __SSE2__
    const __m128i weight = _mm_set1_epi16(short(w));
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
        const __m128i halves[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
        for (int h = 0; h < 2; ++h) {
            const __m128i low = _mm_mullo_epi16(halves[h], weight);
            const __m128i high = _mm_mulhi_epu16(halves[h], weight);
            const __m128i products[2] = {_mm_unpacklo_epi16(low, high),
                                         _mm_unpackhi_epi16(low, high)};
            for (int q = 0; q < 2; ++q) {
                auto* at = reinterpret_cast<__m128i*>(sums + k + size_t(8 * h + 4 * q));
                _mm_storeu_si128(at, start ? products[q]
                                           : _mm_add_epi32(_mm_loadu_si128(at), products[q]));
            }
        }
    }
#endif
    if (start)
        for (; k < n; ++k) sums[k] = w * row[k];
    else
        for (; k < n; ++k) sums[k] += w * row[k];
}

// One row of the result from its sums: `Taps` weights a column.
template <int Taps>
void MakePixels(const quint32* sums, const int* first, const quint32* weights, int width, int taps,
                quint32* line) {
    const int n = Taps > 0 ? Taps : taps;
    for (int x = 0; x < width; ++x, weights += n) {
        const quint32* p = sums + size_t(first[x]) * 4;
        quint32 b = kHalf, g = kHalf, r = kHalf;
        for (int t = 0; t < n; ++t, p += 4) {
            b += weights[t] * p[0];
            g += weights[t] * p[1];
            r += weights[t] * p[2];
        }
        line[x] = 0xff000000U | (r >> kShift) << 16 | (g >> kShift) << 8 | b >> kShift;
    }
}

}  // namespace

// Output o covers [o * from, (o + 1) * from) and source i [i * to, (i + 1) *
// to), both in units of 1 / (from * to) of the picture; each source's weight
// is its share of the output's length, rounded so that they add up to kOne.
std::vector<RowReducer::Span> RowReducer::Spans(int from, int to) {
    std::vector<Span> spans(static_cast<size_t>(to));
    const qint64 f = from, t = to;
    for (qint64 o = 0; o < t; ++o) {
        Span& s = spans[size_t(o)];
        const qint64 start = o * f, end = start + f;
        s.first = int(start / t);
        const int last = int((end - 1) / t);
        quint32 before = 0;
        for (int i = s.first; i <= last; ++i) {
            const qint64 covered = std::min<qint64>((i + 1) * t, end) - start;
            const auto upTo = quint32((covered * kOne + f / 2) / f);
            s.weights.push_back(upTo - before);
            before = upTo;
        }
    }
    return spans;
}

qint64 RowReducer::BandBytes(int fromWidth) { return qint64(fromWidth) * 4 * (2 * 4 + 1); }

RowReducer::RowReducer(QSize from, QSize to)
    : from_(from), to_(to), rows_(Spans(from.height(), to.height())),
      firstOut_(size_t(from.height()), 0), out_(to, QImage::Format_RGB32),
      made_(size_t(to.height()), 0) {
    const std::vector<Span> columns = Spans(from.width(), to.width());
    for (const Span& c : columns) taps_ = std::max(taps_, int(c.weights.size()));
    // A padded span does not reach past the row: it starts earlier instead,
    // its weights shifted to match.
    for (const Span& c : columns) {
        const int first = std::min(c.first, from.width() - taps_);
        const size_t shift = size_t(c.first - first);
        firstColumn_.push_back(first);
        for (int t = 0; t < taps_; ++t) {
            const size_t own = size_t(t) - shift;
            columnWeights_.push_back(size_t(t) >= shift && own < c.weights.size() ? c.weights[own]
                                                                                  : 0);
        }
    }
    for (int y = to.height() - 1; y >= 0; --y) {
        const Span& s = rows_[size_t(y)];
        for (size_t i = 0; i < s.weights.size(); ++i) firstOut_[size_t(s.first) + i] = y;
    }
}

void RowReducer::MakeRow(int y, const quint32* sums) {
    auto* line = reinterpret_cast<quint32*>(out_.scanLine(y));
    made_[size_t(y)] = 1;
    const int* first = firstColumn_.data();
    const quint32* w = columnWeights_.data();
    const int width = to_.width();
    // Reducing by less than two, each column takes two or three.
    switch (taps_) {
    case 2: return MakePixels<2>(sums, first, w, width, taps_, line);
    case 3: return MakePixels<3>(sums, first, w, width, taps_, line);
    default: return MakePixels<0>(sums, first, w, width, taps_, line);
    }
}

void RowReducer::KeepPart(int y, const std::vector<quint32>& sums) {
    const std::lock_guard<std::mutex> lock(partsMutex_);
    parts_.push_back({y, sums});
}

void RowReducer::AddRow(const uchar* row) {
    if (onePass_.empty()) onePass_.emplace_back(*this, 0, from_.height());
    onePass_.front().AddRow(row);
}

QImage RowReducer::Take() {
    // The rows that two bands (or more) hold parts of: their sums added.
    std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) { return a.y < b.y; });
    for (size_t i = 0; i < parts_.size();) {
        std::vector<quint32>& sums = parts_[i].sums;
        size_t j = i + 1;
        for (; j < parts_.size() && parts_[j].y == parts_[i].y; ++j)
            for (size_t k = 0; k < sums.size(); ++k) sums[k] += parts_[j].sums[k];
        if (!out_.isNull()) MakeRow(parts_[i].y, sums.data());
        i = j;
    }
    parts_.clear();
    for (int y = 0; y < out_.height(); ++y)
        if (!made_[size_t(y)])
            std::fill_n(reinterpret_cast<quint32*>(out_.scanLine(y)), out_.width(), 0xff000000U);
    return std::move(out_);
}

RowReducer::Band::Band(RowReducer& reducer, int first, int end)
    : r_(reducer), first_(first), end_(std::min(end, reducer.from_.height())), next_(first) {
    for (auto& s : sums_) s.resize(size_t(reducer.from_.width()) * 4);
}

void RowReducer::Band::AddRow(const uchar* row) {
    if (next_ >= end_ || r_.out_.isNull()) return;
    const int i = next_++;
    const size_t n = sums_[0].size();
    for (int y = r_.firstOut_[size_t(i)]; y < r_.to_.height(); ++y) {
        const Span& s = r_.rows_[size_t(y)];
        if (s.first > i) break;
        const quint32 w = s.weights[size_t(i - s.first)];
        // The first row of it in this band starts its sums afresh.
        AddWeighted(sums_[y & 1].data(), row, n, w, i == s.first || i == first_);
        const int last = s.first + int(s.weights.size()) - 1;
        if (i == last || i == end_ - 1) FinishRow(y);
    }
}

void RowReducer::Band::FinishRow(int y) {
    const Span& s = r_.rows_[size_t(y)];
    const int last = s.first + int(s.weights.size()) - 1;
    if (s.first >= first_ && last < end_)
        r_.MakeRow(y, sums_[y & 1].data());
    else
        r_.KeepPart(y, sums_[y & 1]);
}

}  // namespace platform::pictures
