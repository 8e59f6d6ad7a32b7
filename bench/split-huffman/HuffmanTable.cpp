#include "HuffmanTable.h"

namespace splithuffman {

namespace {

struct Code {
    uint32_t bits;
    int length;
    uint8_t symbol;
};

// Every entry whose index starts with `prefix` (prefixLength bits).
void FillFast(DecodingTable& table, uint32_t prefix, int prefixLength, FastCoefficient entry) {
    const int free = kFastBits - prefixLength;
    const uint32_t first = prefix << free;
    for (uint32_t i = 0; i < (1u << free); ++i) table.fast[first + i] = entry;
}

// The entries of one code and each value of the magnitude bits after it,
// where they fit in the lookup.
void AddFastCoefficients(DecodingTable& table, const Code& code, TableClass tableClass) {
    const int run = tableClass == TableClass::Ac ? code.symbol >> 4 : 0;
    const int size = tableClass == TableClass::Ac ? code.symbol & 15 : code.symbol;
    if (tableClass == TableClass::Ac && size == 0) {
        FastCoefficient entry;
        entry.run = run == 15 ? 15 : kEndOfBlock;
        entry.length = uint8_t(code.length);
        FillFast(table, code.bits, code.length, entry);
        return;
    }
    if (size > 15 || code.length + size > kFastBits) return;
    for (uint32_t magnitude = 0; magnitude < (1u << size); ++magnitude) {
        FastCoefficient entry;
        entry.value = int16_t(Extend(magnitude, size));
        entry.run = uint8_t(run);
        entry.length = uint8_t(code.length + size);
        FillFast(table, code.bits << size | magnitude, code.length + size, entry);
    }
}

}  // namespace

// Codes are assigned in order of length, each one more than the last and
// doubled at each new length (the format's canonical code).
DecodingTable MakeDecodingTable(const HuffmanDefinition& definition, TableClass tableClass) {
    DecodingTable table;
    uint32_t next = 0;
    size_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const uint32_t first = next;
        table.offset[size_t(length)] = int32_t(index) - int32_t(first);
        for (int i = 0; i < definition.counts[size_t(length)]; ++i, ++index, ++next) {
            const Code code{next, length, definition.symbols[index]};
            table.symbols[index] = code.symbol;
            if (length > kFastBits) continue;
            for (uint32_t j = 0; j < (1u << (kFastBits - length)); ++j)
                table.fastSymbol[(code.bits << (kFastBits - length)) + j] =
                    uint16_t(length << 8 | code.symbol);
            AddFastCoefficients(table, code, tableClass);
        }
        if (next > (1u << length)) throw Malformed("Huffman code lengths that overflow");
        table.limit[size_t(length)] = next;
        next <<= 1;
    }
    return table;
}

}  // namespace splithuffman
