#pragma once
// A baseline JPEG whose restart markers fall at the starts of rows of MCUs,
// decoded in horizontal bands at once, one thread a band.

#include "platform/pictures/Deadline.h"
#include "platform/pictures/RowReducer.h"

#include <QtGlobal>

#include <cstddef>

namespace platform::pictures {

// Where the bands' rows go: the whole picture at scale/8, as stored (not
// turned upright), in Qt's RGB32 byte order; or, when `reducer` is set, its
// rows (width x height) each reduced by it as they come.
struct BandTarget {
    uchar* pixels;
    qsizetype bytesPerLine;
    int width, height;
    int scale;  // the n of the n/8 DCT scale
    RowReducer* reducer = nullptr;
};

// Decodes the JPEG file `data` (all of it, in memory) into `target` in at
// most maxBands bands on as many threads, and returns the number of bands.
// Returns 0 when the target's pixels are not to be used: the file cannot be
// cut into bands (not one interleaved baseline scan, restart markers
// missing, out of order or not at the starts of MCU rows, no end of image)
// or a band did not decode cleanly (an error, a warning of corrupt data,
// the deadline). The caller then decodes the picture in one pass, which
// treats each of those its own way; bands that succeed give the pixels of
// that pass exactly. Throws Error when memory runs out, on any of the
// threads, once all of them have ended.
int DecodeJpegInBands(const uchar* data, size_t size, const BandTarget& target, Deadline deadline,
                      int maxBands);

}  // namespace platform::pictures
