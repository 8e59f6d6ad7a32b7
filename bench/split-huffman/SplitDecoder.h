#pragma once
// The quantised coefficients of a baseline scan, decoded on several
// threads.
//
// With restart markers each thread takes whole restart intervals, whose
// states are known. Without them the entropy-coded data is cut into equal
// runs of bits and each thread starts at its cut as if a block began there.
// Huffman codes fall into step again within a few codes, so its decode soon
// follows the true one, only with wrong DC predictions and an unknown MCU
// index. The thread before it decodes on past the cut until it reaches a
// block start that the later thread also reached, at the same bit position
// and at a place in the MCU decoded with the same tables: from there the
// later thread's blocks are the true ones and their index is known. A
// later thread keeps DC differences, and their sums by place in the MCU at
// the blocks it records; once all have met, the predictions at the start of
// each thread's blocks follow from those sums, and a pass over each
// thread's blocks turns its differences into DC coefficients.

#include "BaselineScan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace splithuffman {

// Blocks firstBlock to firstBlock + blockCount of the scan, in coding order
// (MCU after MCU, each MCU's blocks in its order), 64 coefficients each.
struct CoefficientSegment {
    size_t firstBlock = 0;
    size_t blockCount = 0;
    int16_t* blocks = nullptr;
};

struct Coefficients {
    std::vector<std::unique_ptr<int16_t[]>> storage;
    std::vector<CoefficientSegment> segments;  // in order, covering every block once
    // For each segment after the first: the blocks its thread decoded before
    // the one where the earlier thread met it.
    std::vector<size_t> blocksBeforeMeeting;
    std::string problem;  // empty when every block decoded as valid data

    // The coefficients of the scan's block `index`, in coding order.
    const int16_t* Block(size_t index) const;
};

// Threads: 1 decodes in order, on the calling thread.
Coefficients DecodeCoefficients(const BaselineScan& scan, size_t threads);

}  // namespace splithuffman
