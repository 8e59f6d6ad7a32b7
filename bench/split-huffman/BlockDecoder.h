#pragma once
// The inner loop: a bit reader over unstuffed data and the decoding of one
// block of 64 coefficients, into libjpeg's layout (natural order, DC
// first, as 16-bit integers).

#include "HuffmanTable.h"

#include <cstdint>
#include <cstring>

namespace splithuffman {

// The format codes coefficients in zigzag order; kNaturalOrder[k] is where
// the k-th of them goes in the block.
constexpr uint8_t kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr size_t kBlockCoefficients = 64;

// Bits most significant first, kept left-aligned in a 64-bit word. A refill
// tops it up to 56 bits or more in one unaligned load, without a branch:
// the bytes it loads past the whole ones counted are loaded again next
// time, and ORed over the same bits. The data must be followed by 8
// readable bytes.
class BitReader {
public:
    BitReader(const uint8_t* data, uint64_t bitPosition) : data_(data) { MoveTo(bitPosition); }

    void MoveTo(uint64_t bitPosition) {
        next_ = data_ + bitPosition / 8;
        buffer_ = 0;
        count_ = 0;
        Refill();
        Skip(int(bitPosition % 8));
    }
    void Refill() {
        uint64_t word;
        std::memcpy(&word, next_, sizeof word);
        buffer_ |= __builtin_bswap64(word) >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }
    uint64_t Peek() const { return buffer_; }
    void Skip(int bits) {
        buffer_ <<= bits;
        count_ -= unsigned(bits);
    }
    uint32_t Take(int bits) {
        const auto value = uint32_t(buffer_ >> (64 - bits));
        Skip(bits);
        return value;
    }
    uint64_t Position() const { return uint64_t(next_ - data_) * 8 - count_; }

private:
    const uint8_t* data_;
    const uint8_t* next_ = nullptr;
    uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A code longer than the lookup, or one whose magnitude bits do not fit in
// it. Returns the symbol, or -1 for bits that are no code of the table (one
// bit is then taken, so that a decode always moves on).
inline int DecodeSymbol(BitReader& bits, const DecodingTable& table) {
    const uint64_t word = bits.Peek();
    const uint16_t known = table.fastSymbol[word >> (64 - kFastBits)];
    if (known != 0) {
        bits.Skip(known >> 8);
        return known & 255;
    }
    for (int length = kFastBits + 1; length <= 16; ++length) {
        const auto code = uint32_t(word >> (64 - length));
        if (code < table.limit[size_t(length)]) {
            bits.Skip(length);
            const int32_t index = int32_t(code) + table.offset[size_t(length)];
            return table.symbols[size_t(index)];
        }
    }
    bits.Skip(1);
    return -1;
}

inline int TakeValue(BitReader& bits, int size) {
    return size == 0 ? 0 : Extend(bits.Take(size), size);
}

// The prediction counts modulo 2^32, as a decode that starts at a guessed
// place may add up anything; the block keeps its low 16 bits.
// Returns false where the data is no valid block (an unknown code, a DC
// category beyond 15, coefficients past the 64th): the block ends there,
// and the caller notes it.
inline bool DecodeBlock(BitReader& bits, const DecodingTable& dc, const DecodingTable& ac,
                        uint32_t& prediction, int16_t* block) {
    std::memset(block, 0, kBlockCoefficients * sizeof *block);
    bits.Refill();
    const FastCoefficient first = dc.fast[bits.Peek() >> (64 - kFastBits)];
    if (first.length != 0) {
        bits.Skip(first.length);
        prediction += uint32_t(first.value);
    } else {
        const int size = DecodeSymbol(bits, dc);
        if (size < 0 || size > 15) return false;
        prediction += uint32_t(TakeValue(bits, size));
    }
    block[0] = int16_t(uint16_t(prediction));
    for (unsigned k = 1; k < kBlockCoefficients;) {
        bits.Refill();
        const FastCoefficient entry = ac.fast[bits.Peek() >> (64 - kFastBits)];
        int run, value;
        if (entry.length != 0) {
            bits.Skip(entry.length);
            run = entry.run;
            value = entry.value;
        } else {
            const int symbol = DecodeSymbol(bits, ac);
            if (symbol < 0) return false;
            const int size = symbol & 15;
            run = size == 0 && symbol >> 4 != 15 ? kEndOfBlock : symbol >> 4;
            value = TakeValue(bits, size);
        }
        if (run == kEndOfBlock) return true;
        k += unsigned(run);
        if (k >= kBlockCoefficients) return false;
        block[kNaturalOrder[k]] = int16_t(value);
        ++k;
    }
    return true;
}

}  // namespace splithuffman
