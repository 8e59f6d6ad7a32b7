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
constexpr size_t kMaxMcuBlocks = 10;

using Predictions = std::array<uint32_t, 4>;  // by frame component
// The first thread, which starts where the scan starts, keeps each
// component's prediction, and its blocks their DC coefficients. A later
// thread cannot know the predictions nor which component a block belongs
// to: it keeps each block's DC difference, and their sums by the block's
// place in the MCU as it counts them.
using DcState = std::array<uint32_t, kMaxMcuBlocks>;

// The scan with its tables ready, shared by the threads.
struct Context {
    const BaselineScan& scan;
    std::array<DecodingTable, 4> dc, ac;
    uint64_t endBit;
    size_t totalBlocks;
    size_t mcuBlocks;
    // The smallest shift of the MCU's blocks under which each block has the
    // tables of the one it lands on (the MCU's size, unless components share
    // tables, as CMYK's do). Two decodes at the same bit position whose
    // places in the MCU differ by a multiple of it decode alike from there.
    size_t tablePeriod;

    explicit Context(const BaselineScan& s)
        : scan(s), endBit(uint64_t(s.dataBytes) * 8), totalBlocks(s.TotalBlocks()),
          mcuBlocks(s.mcu.size()), tablePeriod(TablePeriod(s.mcu)) {
        for (size_t i = 0; i < 4; ++i) {
            if (s.dcDefinitions[i].defined)
                dc[i] = MakeDecodingTable(s.dcDefinitions[i], TableClass::Dc);
            if (s.acDefinitions[i].defined)
                ac[i] = MakeDecodingTable(s.acDefinitions[i], TableClass::Ac);
        }
    }

    static size_t TablePeriod(const std::vector<McuBlock>& mcu) {
        for (size_t period = 1; period < mcu.size(); ++period) {
            if (mcu.size() % period != 0) continue;
            bool same = true;
            for (size_t b = 0; b < mcu.size(); ++b) {
                const McuBlock& x = mcu[b];
                const McuBlock& y = mcu[(b + period) % mcu.size()];
                same &= x.dcTable == y.dcTable && x.acTable == y.acTable;
            }
            if (same) return period;
        }
        return mcu.size();
    }

    bool Decode(BitReader& bits, size_t mcuBlock, uint32_t& prediction, int16_t* out) const {
        const McuBlock& b = scan.mcu[mcuBlock];
        return DecodeBlock(bits, dc[size_t(b.dcTable)], ac[size_t(b.acTable)], prediction, out);
    }
    size_t Component(size_t block) const { return size_t(scan.mcu[block % mcuBlocks].component); }
};

struct BlockRecord {
    uint64_t position;
    DcState dc;  // before the block
};

// Where a thread's decode reached a block start that a later thread's
// decode had recorded: its own block `block` is that thread's `record`.
struct Meeting {
    size_t run = kNone;
    size_t record = 0;
    size_t block = 0;
    DcState dc{};  // before the block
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
    Follower(std::vector<Run>& runs, size_t self, size_t tablePeriod)
        : runs_(runs), candidate_(self + 1), tablePeriod_(tablePeriod) {
        Aim();
    }

    // The first bit position at which Meets needs asking.
    uint64_t nextCheck = std::numeric_limits<uint64_t>::max();

    bool Meets(uint64_t at, size_t block, const DcState& dc, Meeting& meeting) {
        while (candidate_ < runs_.size() && runs_[candidate_].startBit <= at) {
            const Run& later = runs_[candidate_];
            while (!later.recordsReady.load(std::memory_order_acquire)) std::this_thread::yield();
            const std::vector<BlockRecord>& records = later.records;
            while (cursor_ < records.size() && records[cursor_].position < at) ++cursor_;
            if (cursor_ < records.size()) {
                if (records[cursor_].position != at ||
                    cursor_ % tablePeriod_ != block % tablePeriod_)
                    return false;
                meeting = {candidate_, cursor_, block, dc};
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
    size_t tablePeriod_;
    size_t cursor_ = 0;
};

void Publish(Run& run) {
    if (!run.recordsReady.load(std::memory_order_relaxed))
        run.recordsReady.store(true, std::memory_order_release);
}

// One block, keeping the first thread's predictions or a later thread's
// differences (see DcState).
bool DecodeCounted(const Context& c, BitReader& bits, size_t self, size_t b, DcState& dc,
                   int16_t* out) {
    if (self == 0) return c.Decode(bits, b, dc[c.Component(b)], out);
    uint32_t difference = 0;
    const bool valid = c.Decode(bits, b, difference, out);
    dc[b] += difference;
    return valid;
}

// One thread's decode from its cut: until it meets a later thread, the
// data ends, or it has as many blocks as the scan.
void DecodeRun(const Context& c, std::vector<Run>& runs, size_t self) {
    Run& run = runs[self];
    BitReader bits(c.scan.data.get(), run.startBit);
    Follower follower(runs, self, c.tablePeriod);
    DcState dc{};
    if (self > 0) run.records.reserve(kRecordedBlocks);
    size_t n = 0;
    for (size_t b = 0; n < c.totalBlocks; ++n) {
        const uint64_t at = bits.Position();
        if (at >= c.endBit) break;
        if (self > 0 && n < kRecordedBlocks)
            run.records.push_back({at, dc});
        else if (n == kRecordedBlocks)
            Publish(run);
        if (at >= follower.nextCheck && follower.Meets(at, n, dc, run.meeting)) break;
        if (!DecodeCounted(c, bits, self, b, dc, &run.blocks[n * kBlockCoefficients]))
            run.errors.push_back(n);
        if (bits.Position() > c.endBit) break;  // the block ran off the data: not counted
        if (++b == c.mcuBlocks) b = 0;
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

// A later thread's sums of DC differences before its block `index`: from
// its records, or added up from the last one.
DcState SumsBefore(const Context& c, const Run& run, size_t index) {
    if (index < run.records.size()) return run.records[index].dc;
    if (run.meeting.run != kNone && index == run.meeting.block) return run.meeting.dc;
    size_t from = run.records.size() - 1;
    DcState dc = run.records[from].dc;
    for (; from < index; ++from)
        dc[from % c.mcuBlocks] += uint32_t(uint16_t(run.blocks[from * kBlockCoefficients]));
    return dc;
}

// A segment whose blocks hold DC differences, and the predictions before
// its first block.
struct Pending {
    size_t segment;
    Predictions dc;
};

// The predictions after a later thread's blocks first to end (its own
// numbers), given those before them.
Predictions PredictionsAfter(const Context& c, const Run& run, size_t first, size_t end,
                             size_t firstGlobal, Predictions dc) {
    const DcState before = SumsBefore(c, run, first), after = SumsBefore(c, run, end);
    // The run counts block places in the MCU from its cut; the scan's own
    // place of the run's place p is p + shift.
    const size_t shift = (firstGlobal + c.mcuBlocks - first % c.mcuBlocks) % c.mcuBlocks;
    for (size_t p = 0; p < c.mcuBlocks; ++p) dc[c.Component(p + shift)] += after[p] - before[p];
    return dc;
}

struct Chain {
    std::vector<Pending> pending;
    std::string problem;
};

// Follows the meetings from the first thread, whose decode is the true one:
// each thread's blocks count from where the one before it met it.
Chain Assemble(const Context& c, std::vector<Run>& runs, Coefficients& out) {
    Chain chain;
    size_t current = 0, start = 0, global = 0;
    Predictions dc{};
    while (global < c.totalBlocks) {
        Run& run = runs[current];
        const Meeting& m = run.meeting;
        const size_t end = m.run == kNone ? run.count : std::max(start, m.block);
        const size_t count = std::min(end - start, c.totalBlocks - global);
        if (m.run == kNone && count < c.totalBlocks - global) {
            chain.problem = "the data ends before the last block";
            break;
        }
        if (ErrorWithin(run, start, start + count)) chain.problem = "invalid entropy-coded data";
        if (current > 0) chain.pending.push_back({out.segments.size(), dc});
        out.segments.push_back({global, count, run.blocks.get() + start * kBlockCoefficients});
        if (global + count == c.totalBlocks) break;
        if (current == 0)
            for (size_t i = 0; i < c.scan.components.size(); ++i) dc[i] = m.dc[i];
        else
            dc = PredictionsAfter(c, run, start, end, global, dc);
        global += count;
        start = m.record + (start > m.block ? start - m.block : 0);
        out.blocksBeforeMeeting.push_back(start);
        current = m.run;
    }
    return chain;
}

// Turns a later thread's DC differences into DC coefficients.
void ResolveDc(const Context& c, const CoefficientSegment& segment, Predictions dc) {
    size_t b = segment.firstBlock % c.mcuBlocks;
    int16_t* block = segment.blocks;
    for (size_t i = 0; i < segment.blockCount; ++i, block += kBlockCoefficients) {
        uint32_t& prediction = dc[c.Component(b)];
        prediction += uint32_t(uint16_t(block[0]));
        block[0] = int16_t(uint16_t(prediction));
        if (++b == c.mcuBlocks) b = 0;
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
    const Chain chain = Assemble(c, runs, out);
    out.problem = chain.problem;
    RunInParallel(chain.pending.size(), [&](size_t i) {
        ResolveDc(c, out.segments[chain.pending[i].segment], chain.pending[i].dc);
    });
    for (Run& run : runs) out.storage.push_back(std::move(run.blocks));
    return out;
}

// Restart intervals first to end: the prediction starts again at each.
// Returns false when an interval holds invalid data or runs past the next.
bool DecodeIntervals(const Context& c, size_t first, size_t end, int16_t* blocks) {
    const BaselineScan& s = c.scan;
    const size_t interval = size_t(s.restartInterval);
    bool valid = true;
    for (size_t i = first; i < end; ++i) {
        BitReader bits(s.data.get(), uint64_t(s.intervalStarts[i]) * 8);
        const size_t next = i + 1 < s.intervalStarts.size() ? s.intervalStarts[i + 1] : s.dataBytes;
        Predictions dc{};
        const size_t endMcu = std::min(s.TotalMcus(), (i + 1) * interval);
        for (size_t mcu = i * interval; mcu < endMcu; ++mcu)
            for (size_t b = 0; b < c.mcuBlocks; ++b)
                valid &= c.Decode(bits, b, dc[c.Component(b)],
                                  blocks + (mcu * c.mcuBlocks + b) * kBlockCoefficients);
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
    out.segments.push_back({0, c.totalBlocks, blocks});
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
