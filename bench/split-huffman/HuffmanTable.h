#pragma once
// A Huffman table made ready for decoding: most codes, with the magnitude
// bits that follow them, are resolved by one lookup of the next kFastBits
// bits; the rest by the canonical code's limits per length.

#include "BaselineScan.h"

#include <array>
#include <cstdint>

namespace splithuffman {

constexpr int kFastBits = 10;
// The run of a lookup entry that ends the block (EOB, and any other AC
// symbol of size 0 but ZRL, which the format's decoding procedure treats
// alike).
constexpr uint8_t kEndOfBlock = 64;

// A coefficient resolved by the lookup: the bits it takes (code and
// magnitude; 0 when the lookup cannot resolve it), the zeros before it and
// its value. A DC entry's value is the difference to the prediction.
struct FastCoefficient {
    int16_t value = 0;
    uint8_t run = 0;
    uint8_t length = 0;
};

struct DecodingTable {
    std::array<FastCoefficient, 1 << kFastBits> fast{};
    // (length << 8) | symbol for codes of at most kFastBits bits, else 0.
    std::array<uint16_t, 1 << kFastBits> fastSymbol{};
    // For each length n, one past the last code of n bits, and what turns
    // such a code into an index of symbols.
    std::array<uint32_t, 17> limit{};
    std::array<int32_t, 17> offset{};
    std::array<uint8_t, 256> symbols{};
};

enum class TableClass { Dc, Ac };

// Throws Malformed for lengths that no prefix code has.
DecodingTable MakeDecodingTable(const HuffmanDefinition& definition, TableClass tableClass);

// A magnitude category's bits as the signed value they code.
inline int Extend(uint32_t bits, int size) {
    if (size == 0) return 0;
    const int value = int(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

}  // namespace splithuffman
