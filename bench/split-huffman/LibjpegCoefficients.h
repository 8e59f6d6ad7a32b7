#pragma once
// libjpeg-turbo's own coefficients of a file (jpeg_read_coefficients), the
// reference the split decoder is measured and compared against.

#include "BaselineScan.h"
#include "SplitDecoder.h"

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>

#include <jpeglib.h>

namespace splithuffman {

class LibjpegCoefficients {
public:
    // Decodes every coefficient of the file; throws std::runtime_error
    // where libjpeg fails.
    LibjpegCoefficients(const uint8_t* file, size_t size);
    ~LibjpegCoefficients();
    LibjpegCoefficients(const LibjpegCoefficients&) = delete;
    LibjpegCoefficients& operator=(const LibjpegCoefficients&) = delete;

    // Where `ours` first differs from libjpeg's coefficients, over every
    // block of every component that holds part of the picture (not the
    // padding blocks of an MCU past the picture's edge); empty when none
    // does.
    std::string Compare(const BaselineScan& scan, const Coefficients& ours);

    long Warnings() const { return error_.num_warnings; }

private:
    jpeg_decompress_struct info_{};
    jpeg_error_mgr error_{};
    jvirt_barray_ptr* arrays_ = nullptr;
};

// The machine's floor as the composition benchmarks measure it: Huffman
// decoding and next to nothing else, the picture decoded at 1/8 (each
// block's DC coefficient only) with every row into the same buffer.
void DecodeAtOneEighth(const uint8_t* file, size_t size);

}  // namespace splithuffman
