#pragma once
// Reduces a picture to a smaller size while its rows arrive, by any ratio:
// each pixel of the result is the average of the area of the source it
// covers (an area filter, the source pixels at its edges weighed by the part
// of them inside it). The whole source is never held: a row is added into
// the one or two rows of sums it falls in, and a row of the result is made
// from its sums once its last source row has come. The rows may come in
// bands, each in order on a thread of its own; the rows of the result
// shared by two bands are made from both bands' sums at the end, so the
// result is the same as from one pass.
//
// Weights are fixed-point, 4096 to a row or column of the result in each
// direction (so a flat colour stays exactly that colour); the sums fit in
// 32 bits.

#include <QImage>
#include <QSize>

#include <mutex>
#include <vector>

namespace platform::pictures {

class RowReducer {
public:
    // Source rows are from.width() pixels in Qt's RGB32 byte order; `to` is
    // no larger than `from` on either side (and not empty).
    RowReducer(QSize from, QSize to);

    // Whether the result could be allocated.
    bool IsNull() const { return out_.isNull(); }

    // The bytes that one band's sums and row take beside the result.
    static qint64 BandBytes(int fromWidth);

    // The source rows [first, end), added in order by one thread.
    class Band {
    public:
        Band(RowReducer& reducer, int first, int end);
        // Adds the next source row; rows past the band's end are ignored.
        void AddRow(const uchar* row);

    private:
        void FinishRow(int y);

        RowReducer& r_;
        int first_, end_, next_;
        std::vector<quint32> sums_[2];  // the sums of the result's rows y with y % 2
    };

    // Adds the next source row of a reducer fed in one pass.
    void AddRow(const uchar* row);

    // The result in Format_RGB32, once every band has ended; rows of it
    // whose source rows never all came are black.
    QImage Take();

private:
    // One row of the result: its first source row, and a weight each for
    // it and the rows after it (4096 in all).
    struct Span {
        int first = 0;
        std::vector<quint32> weights;
    };
    static std::vector<Span> Spans(int from, int to);
    // Makes row y of the result from its sums (a row of the source's width).
    void MakeRow(int y, const quint32* sums);
    // A row of the result whose source rows a band holds only some of.
    void KeepPart(int y, const std::vector<quint32>& sums);

    QSize from_, to_;
    std::vector<Span> rows_;
    // The columns' spans, each padded to `taps` weights (zeros past its own).
    int taps_ = 1;
    std::vector<int> firstColumn_;
    std::vector<quint32> columnWeights_;
    // For each source row: the first row of the result it falls in.
    std::vector<int> firstOut_;
    QImage out_;
    std::vector<char> made_;  // by row of the result (each written by one band only)
    std::mutex partsMutex_;
    struct Part {
        int y;
        std::vector<quint32> sums;
    };
    std::vector<Part> parts_;
    std::vector<Band> onePass_;  // the band of addRow, made at its first row
};

}  // namespace platform::pictures
