#pragma once
// Shrinks a picture by an integer factor while its rows arrive, averaging
// each k x k block: the full-size picture is never held in memory.

#include <QImage>

#include <vector>

namespace platform::pictures {

class BoxReducer {
public:
    // Rows are `width` pixels of 4 bytes, RGBA order; with `alpha` false
    // the fourth byte is ignored and the result is opaque.
    BoxReducer(int width, int height, int k, bool alpha);

    // Adds the next source row; rows past the height are ignored.
    void AddRow(const uchar* rgba);

    // For a caller that adds an opaque row itself, as it makes its pixels:
    // the sums to add to (red, green, blue and a fourth left alone, for
    // each block of k columns; a partial block last), null when the row is
    // to be ignored; then rowAdded() once it has added the whole row.
    quint32* SumsForRow() { return out_.isNull() || rowsIn_ >= height_ ? nullptr : sums_.data(); }
    void RowAdded();

    // The reduced picture in Format_RGB32 or Format_ARGB32_Premultiplied.
    // Rows never received are left transparent black (opaque black without
    // alpha); a partial last block is averaged over the rows it got.
    QImage Take();

private:
    void Flush();

    int width_, height_, k_;
    bool alpha_;
    int rowsIn_ = 0;       // source rows received
    int rowsInBlock_ = 0;  // of them, in the current output row
    QImage out_;
    std::vector<quint32> sums_;  // 4 sums per output pixel
};

}  // namespace platform::pictures
