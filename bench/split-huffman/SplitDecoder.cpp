#include "SplitDecoder.h"
#include "BlockDecoder.h"
#include "HuffmanTable.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <thread>

namespace splithuffman {

namespace {

// How many of its first block starts a thread keeps for the thread before
// it to meet. Decodes fall into step within a few blocks; one that has not
// met by then is passed, and the earlier thread decodes on to the next cut.
constexpr size_t kRecordedBlocks = 4096;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

using Predictions = std::array<uint32_t, 4>;

// The scan with its tables ready, shared by the threads.
struct Context {
    const BaselineScan& scan;
    std::array<DecodingTable, 4> dc, ac;
    uint64_t endBit;
    size_t totalBlocks;

    explicit Context(const BaselineScan& s)
        : scan(s), endBit(uint64_t(s.dataBytes) * 8), totalBlocks(s.TotalBlocks()) {
        for (size_t i = 0; i < 4; ++i) {
            if (s.dcSpecs[i].defined) dc[i] = MakeDecodingTable(s.dcSpecs[i], TableClass::Dc);
            if (s.acSpecs[i].defined) ac[i] = MakeDecodingTable(s.acSpecs[i], TableClass::Ac);
        }
    }

    bool Decode(BitReader& bits, size_t mcuBlock, Predictions& predictions, int16_t* out) const {
        const McuBlock& b = scan.mcu[mcuBlock];
        return DecodeBlock(bits, dc[size_t(b.dcTable)], ac[size_t(b.acTable)],
                           predictions[size_t(b.component)], out);
    }
};

struct BlockRecord {
    uint64_t position;
    Predictions predictions;  // before the block
};

// Where a thread's decode reached a block start that a later thread's
// decode had recorded: its own block `block` is that thread's `record`.
struct Meeting {
    size_t run = kNone;
    size_t record = 0;
    size_t block = 0;
    Predictions predictions{};
};

struct Run {
    uint64_t startBit = 0;
    std::unique_ptr<int16_t[]> blocks;
    size_t count = 0;            // blocks decoded
    std::vector<size_t> errors;  // the blocks that were no valid data, in order
    std::vector<BlockRecord> records;
    std::atomic<bool> recordsReady{false};
    Meeting meeting;
};

void RunInParallel(size_t count, const std::function<void(size_t)>& work) {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < count; ++i) threads.emplace_back(work, i);
    if (count > 0) work(0);
    for (std::thread& t : threads) t.join();
}

// Compares one thread's block starts with the records of the threads after
// it, from the first whose cut it has passed.
class Follower {
public:
    Follower(std::vector<Run>& runs, size_t self, size_t mcuBlocks)
        : runs_(runs), candidate_(self + 1), mcuBlocks_(mcuBlocks) {
        Aim();
    }

    // The first bit position at which Meets needs asking.
    uint64_t nextCheck = std::numeric_limits<uint64_t>::max();

    bool Meets(uint64_t at, size_t block, const Predictions& predictions, Meeting& meeting) {
        while (candidate_ < runs_.size() && runs_[candidate_].startBit <= at) {
            const Run& later = runs_[candidate_];
            while (!later.recordsReady.load(std::memory_order_acquire)) std::this_thread::yield();
            const std::vector<BlockRecord>& records = later.records;
            while (cursor_ < records.size() && records[cursor_].position < at) ++cursor_;
            if (cursor_ < records.size()) {
                if (records[cursor_].position != at || cursor_ % mcuBlocks_ != block % mcuBlocks_)
                    return false;
                meeting = {candidate_, cursor_, block, predictions};
                return true;
            }
            ++candidate_;
            Aim();
        }
        return false;
    }

private:
    void Aim() {
        cursor_ = 0;
        nextCheck = candidate_ < runs_.size() ? runs_[candidate_].startBit
                                              : std::numeric_limits<uint64_t>::max();
    }

    std::vector<Run>& runs_;
    size_t candidate_;
    size_t mcuBlocks_;
    size_t cursor_ = 0;
};

void Publish(Run& run) {
    if (!run.recordsReady.load(std::memory_order_relaxed))
        run.recordsReady.store(true, std::memory_order_release);
}

// One thread's decode from its cut: until it meets a later thread, the
// data ends, or it has as many blocks as the scan.
void DecodeRun(const Context& c, std::vector<Run>& runs, size_t self) {
    Run& run = runs[self];
    const size_t mcuBlocks = c.scan.mcu.size();
    BitReader bits(c.scan.data.get(), run.startBit);
    Follower follower(runs, self, mcuBlocks);
    Predictions predictions{};
    run.records.reserve(kRecordedBlocks);
    size_t n = 0;
    for (size_t b = 0; n < c.totalBlocks; ++n) {
        const uint64_t at = bits.Position();
        if (at >= c.endBit) break;
        if (n < kRecordedBlocks)
            run.records.push_back({at, predictions});
        else if (n == kRecordedBlocks)
            Publish(run);
        if (at >= follower.nextCheck && follower.Meets(at, n, predictions, run.meeting)) break;
        if (!c.Decode(bits, b, predictions, &run.blocks[n * kBlockCoefficients]))
            run.errors.push_back(n);
        if (bits.Position() > c.endBit) break;  // the block ran off the data: not counted
        if (++b == mcuBlocks) b = 0;
    }
    run.count = n;
    Publish(run);
}

// A decode that starts at a guessed place may meet invalid data before it
// falls into step; only the blocks that count must be valid.
bool ErrorWithin(const Run& run, size_t first, size_t end) {
    const auto error = std::lower_bound(run.errors.begin(), run.errors.end(), first);
    return error != run.errors.end() && *error < end;
}

// Follows the meetings from the first thread, whose decode is the true one:
// each thread's blocks count from where the one before it met it.
void Assemble(const Context& c, std::vector<Run>& runs, Coefficients& out) {
    size_t current = 0, start = 0, global = 0;
    Predictions correction{};
    while (global < c.totalBlocks) {
        Run& run = runs[current];
        const Meeting& m = run.meeting;
        const size_t end = m.run == kNone ? run.count : std::max(start, m.block);
        const size_t count = std::min(end - start, c.totalBlocks - global);
        if (m.run == kNone && count < c.totalBlocks - global) {
            out.problem = "the data ends before the last block";
            return;
        }
        if (ErrorWithin(run, start, start + count)) out.problem = "invalid entropy-coded data";
        out.segments.push_back(
            {global, count, run.blocks.get() + start * kBlockCoefficients, correction});
        global += count;
        if (global == c.totalBlocks) break;
        const Run& next = runs[m.run];
        const Predictions& there = next.records[m.record].predictions;
        for (size_t i = 0; i < correction.size(); ++i) correction[i] += m.predictions[i] - there[i];
        start = m.record + (start > m.block ? start - m.block : 0);
        out.blocksBeforeMeeting.push_back(start);
        current = m.run;
    }
}

void CorrectDc(const Context& c, const CoefficientSegment& segment) {
    if (segment.dcCorrection == Predictions{}) return;
    const size_t mcuBlocks = c.scan.mcu.size();
    size_t b = segment.firstBlock % mcuBlocks;
    int16_t* block = segment.blocks;
    for (size_t i = 0; i < segment.blockCount; ++i, block += kBlockCoefficients) {
        const uint32_t add = segment.dcCorrection[size_t(c.scan.mcu[b].component)];
        block[0] = int16_t(uint16_t(uint32_t(uint16_t(block[0])) + add));
        if (++b == mcuBlocks) b = 0;
    }
}

Coefficients DecodeWithoutRestarts(const Context& c, size_t threads) {
    std::vector<Run> runs(std::max<size_t>(threads, 1));
    for (size_t t = 0; t < runs.size(); ++t) {
        runs[t].startBit = c.endBit * t / runs.size();
        runs[t].blocks.reset(new int16_t[c.totalBlocks * kBlockCoefficients]);
    }
    RunInParallel(runs.size(), [&](size_t t) { DecodeRun(c, runs, t); });
    Coefficients out;
    Assemble(c, runs, out);
    RunInParallel(out.segments.size(), [&](size_t s) { CorrectDc(c, out.segments[s]); });
    for (Run& run : runs) out.storage.push_back(std::move(run.blocks));
    return out;
}

// Restart intervals first to end: the prediction starts again at each.
// Returns false when an interval holds invalid data or runs past the next.
bool DecodeIntervals(const Context& c, size_t first, size_t end, int16_t* blocks) {
    const BaselineScan& s = c.scan;
    const size_t interval = size_t(s.restartInterval), mcuBlocks = s.mcu.size();
    bool valid = true;
    for (size_t i = first; i < end; ++i) {
        BitReader bits(s.data.get(), uint64_t(s.intervalStarts[i]) * 8);
        const size_t next = i + 1 < s.intervalStarts.size() ? s.intervalStarts[i + 1] : s.dataBytes;
        Predictions predictions{};
        const size_t endMcu = std::min(s.TotalMcus(), (i + 1) * interval);
        for (size_t mcu = i * interval; mcu < endMcu; ++mcu)
            for (size_t b = 0; b < mcuBlocks; ++b)
                valid &= c.Decode(bits, b, predictions,
                                  blocks + (mcu * mcuBlocks + b) * kBlockCoefficients);
        valid &= bits.Position() <= uint64_t(next) * 8;
    }
    return valid;
}

Coefficients DecodeWithRestarts(const Context& c, size_t threads) {
    const size_t intervals =
        (c.scan.TotalMcus() + size_t(c.scan.restartInterval) - 1) / size_t(c.scan.restartInterval);
    threads = std::max<size_t>(1, std::min(threads, intervals));
    Coefficients out;
    out.storage.emplace_back(new int16_t[c.totalBlocks * kBlockCoefficients]);
    int16_t* blocks = out.storage.back().get();
    std::vector<char> valid(threads);
    RunInParallel(threads, [&](size_t t) {
        valid[t] =
            DecodeIntervals(c, intervals * t / threads, intervals * (t + 1) / threads, blocks);
    });
    out.segments.push_back({0, c.totalBlocks, blocks, {}});
    if (std::find(valid.begin(), valid.end(), 0) != valid.end())
        out.problem = "invalid entropy-coded data";
    return out;
}

}  // namespace

const int16_t* Coefficients::Block(size_t index) const {
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), index,
                         [](size_t i, const CoefficientSegment& s) { return i < s.firstBlock; });
    const CoefficientSegment& s = *(after - 1);
    return s.blocks + (index - s.firstBlock) * kBlockCoefficients;
}

Coefficients DecodeCoefficients(const BaselineScan& scan, size_t threads) {
    const Context context(scan);
    return scan.restartInterval > 0 ? DecodeWithRestarts(context, threads)
                                    : DecodeWithoutRestarts(context, threads);
}

}  // namespace splithuffman
