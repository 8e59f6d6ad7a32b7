#pragma once
// The PNG decoder's parts shared by its two readers: the bytes of the file,
// the choice of what to decode, and the reader of its own for the common
// PNGs (8-bit, not interlaced), which inflates with ISA-L instead of zlib;
// libpng reads all the others.

#include "platform/pictures/Decoded.h"

#include <QImage>
#include <QSize>

#include <cstdio>
#include <optional>

namespace platform::pictures {

// The bytes of a PNG file: in memory, or a file read as decoding goes.
struct PngInput {
    const uchar* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    FILE* file = nullptr;

    // Reads exactly n bytes into out; false at the end of the file.
    bool Read(uchar* out, size_t n);
    // Up to n bytes: in memory *out points into the data, from a file they
    // are read into scratch. Returns how many there were.
    size_t Take(const uchar** out, uchar* scratch, size_t n);
    // Back to the first byte, for the other reader.
    void Rewind();
};

// The reduction factor for a picture of `size` decoded for the target: the
// largest that still covers its maxDisplay, made larger while
// the result and `workingBytes` of scratch would not fit the bound; 1 for a
// region or an interlaced picture (whose rows only complete in the last
// pass). 0: the picture cannot be decoded within the bounds.
int ChoosePngFactor(QSize size, bool interlaced, const DecodeTarget& target, qint64 workingBytes);

// Rows [from, height) of a picture that a damaged file never gave: black,
// or transparent where the picture has alpha.
void FillMissingRows(QImage& image, int from, bool alpha);

// Decodes the PNG at `in` when its header is one this reader takes;
// nullopt when it is not, or when its image data turns out flawed (cut
// short, a bad CRC, a broken stream: how much of such a file shows is
// libpng's to say). The input is then left anywhere: rewind it for libpng,
// with what is left of the time budget. Throws platform::Error as the libpng reader does,
// and on the same files.
std::optional<Decoded> ReadCommonPng(PngInput& in, const DecodeRequest& request);

}  // namespace platform::pictures
