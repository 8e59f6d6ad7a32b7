#pragma once
// What the entropy decoder needs from a sequential Huffman-coded JPEG with
// one scan: the frame's components, the scan's Huffman tables and the
// blocks of one MCU in coding order, and the entropy-coded data with its
// byte stuffing removed, cut where its restart markers stood.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace splithuffman {

// A valid file this decoder leaves to libjpeg (progressive, arithmetic,
// 12-bit, several scans): the driver reports it and moves on.
struct Unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that breaks the format where the decoder needs it whole.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Code lengths and symbols of one table, as a DHT segment gives them.
struct HuffmanDefinition {
    bool defined = false;
    std::array<uint8_t, 17> counts{};  // counts[n]: codes of n bits, n = 1..16
    std::vector<uint8_t> symbols;      // in code order
};

struct FrameComponent {
    int id = 0;
    int h = 1, v = 1;  // sampling factors
};

// One block of an MCU: its frame component, its tables, and its place in
// the component's block grid within the MCU.
struct McuBlock {
    int component = 0;
    int dcTable = 0, acTable = 0;
    int x = 0, y = 0;
};

// Zero bytes after the data: the bit reader reads up to 8 bytes ahead, and
// a decode that runs off the end finishes its block before it is stopped.
constexpr size_t kGuardBytes = 4096;

struct BaselineScan {
    int width = 0, height = 0;
    std::vector<FrameComponent> components;  // in frame order
    std::array<HuffmanDefinition, 4> dcDefinitions, acDefinitions;
    std::vector<McuBlock> mcu;  // in coding order
    int mcusPerRow = 0, mcuRows = 0;
    int restartInterval = 0;  // MCUs; 0: no restart markers
    // The unstuffed entropy-coded data, dataBytes long, then kGuardBytes
    // zeros; and where each restart interval starts in it (the first at 0).
    std::unique_ptr<uint8_t[]> data;
    size_t dataBytes = 0;
    std::vector<size_t> intervalStarts;

    size_t TotalMcus() const { return size_t(mcusPerRow) * size_t(mcuRows); }
    size_t TotalBlocks() const { return TotalMcus() * mcu.size(); }
};

// Throws Unsupported or Malformed.
BaselineScan ReadBaselineScan(const uint8_t* file, size_t size);

}  // namespace splithuffman
