// The markers before the scan are read for what the entropy decoder needs;
// quantisation tables and application segments are skipped, since the
// coefficients are compared before dequantisation.

#include "BaselineScan.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace splithuffman {

namespace {

// Reads a JPEG's marker segments in file order through one ByteReader and gathers what they say in
// a BaselineScan. The frame header and the Huffman tables that the scan uses have to come before
// the scan header, which checks itself against both and lays out the MCU from them. The
// entropy-coded data follows directly, so it is unstuffed from where the header's reading stopped,
// and its restart markers are then checked against the MCU grid. Any failure leaves as Malformed
// or Unsupported, and no partly filled scan is returned.
constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDht = 0xC4, kDri = 0xDD;
constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1;
constexpr uint8_t kRst0 = 0xD0, kRst7 = 0xD7;

// Byte and Skip keep at_ no greater than size_, which the subtraction in Skip relies on. MoveTo
// checks nothing, so its caller must pass a position within the file.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() {
        if (at_ >= size_) throw Malformed("the file ends inside a marker segment");
        return data_[at_++];
    }
    int Be16() {
        // The high byte gets its own statement because the operands of | may be evaluated in
        // either order.
        const int high = Byte();
        return high << 8 | Byte();
    }
    void Skip(size_t bytes) {
        // Comparing with what remains cannot overflow, as at_ + bytes could. It also catches a
        // segment length below 2: the caller's subtraction goes negative and becomes a huge
        // size_t.
        if (bytes > size_ - at_) throw Malformed("a marker segment runs past the file's end");
        at_ += bytes;
    }
    size_t At() const { return at_; }
    void MoveTo(size_t at) { at_ = at; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

    // The next marker's code, past any fill bytes.
    uint8_t Marker() {
        if (Byte() != 0xFF) throw Malformed("a marker was expected");
        uint8_t code = Byte();
        while (code == 0xFF) code = Byte();
        return code;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool IsOtherFrame(uint8_t code) {
    // SOF2-SOF3, SOF5-SOF7 and the arithmetic-coded SOF9-SOF15; DAC (0xCC)
    // is not a frame but means arithmetic coding all the same.
    return code >= 0xC2 && code <= 0xCF && code != kDht;
}

void ReadFrame(ByteReader& in, BaselineScan& scan) {
    const int length = in.Be16();
    if (in.Byte() != 8) throw Unsupported("samples of other than 8 bits");
    scan.height = in.Be16();
    scan.width = in.Be16();
    const int count = in.Byte();
    // The length counts its own two bytes, so three components give 8 + 9 = 17.
    if (length != 8 + 3 * count) throw Malformed("the frame header's length");
    if (scan.width == 0 || scan.height == 0) throw Unsupported("a height given after the scan");
    if (count < 1 || count > 4) throw Malformed("the number of components");
    // A later frame header replaces the earlier components instead of adding to them.
    scan.components.clear();
    for (int i = 0; i < count; ++i) {
        FrameComponent c;
        c.id = in.Byte();
        const int factors = in.Byte();
        // One byte holds both factors: 0x21 means h = 2 and v = 1.
        c.h = factors >> 4;
        c.v = factors & 15;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) throw Malformed("a sampling factor");
        in.Byte();  // quantisation table
        scan.components.push_back(c);
    }
}

void ReadHuffmanTables(ByteReader& in, BaselineScan& scan) {
    // Taken before the length is read, since the length includes its own two bytes.
    const size_t start = in.At();
    const size_t end = start + size_t(in.Be16());
    // One segment may define several tables, and a later definition of the same class and number
    // overwrites the earlier one.
    while (in.At() < end) {
        const int classAndId = in.Byte();
        const int id = classAndId & 15;
        if (id > 3 || classAndId >> 4 > 1) throw Malformed("a Huffman table's class or number");
        HuffmanDefinition& table =
            (classAndId >> 4) == 0 ? scan.dcDefinitions[id] : scan.acDefinitions[id];
        table.defined = true;
        size_t total = 0;
        for (size_t n = 1; n <= 16; ++n) {
            table.counts[n] = in.Byte();
            total += table.counts[n];
        }
        if (total > 256) throw Malformed("a Huffman table with more than 256 codes");
        // There is exactly one symbol per counted code; MakeDecodingTable indexes symbols by a
        // running count of the codes and does no check of its own.
        table.symbols.resize(total);
        for (uint8_t& symbol : table.symbols) symbol = in.Byte();
    }
    // The loop tests the end only between tables, so a table that overruns the segment is noticed
    // here.
    if (in.At() != end) throw Malformed("a DHT segment's length");
}

// Division rounded up, for a not negative and b positive: Ceil(17, 8) is 3.
int Ceil(int a, int b) { return (a + b - 1) / b; }

// The blocks of one MCU in coding order and the MCU grid: one component
// alone is coded block by block over its own grid; interleaved components
// each give h x v blocks to every MCU.
void LayOutMcus(BaselineScan& scan, const std::vector<McuBlock>& scanComponents) {
    int hMax = 1, vMax = 1;
    for (const FrameComponent& c : scan.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    scan.mcu.clear();
    if (scanComponents.size() == 1) {
        const FrameComponent& c = scan.components[size_t(scanComponents[0].component)];
        // A single block whatever the sampling factors. With h = hMax = 2 and a width of 100, the
        // component is Ceil(200, 2) = 100 samples wide, hence 13 blocks per row.
        scan.mcu.push_back(scanComponents[0]);
        scan.mcusPerRow = Ceil(Ceil(scan.width * c.h, hMax), 8);
        scan.mcuRows = Ceil(Ceil(scan.height * c.v, vMax), 8);
        return;
    }
    // The block is a copy that keeps its component and tables while x and y run over its h x v
    // places. Factors 2x2, 1x1 and 1x1 give 4 + 1 + 1 = 6 blocks, and a width of 100 then takes
    // Ceil(100, 16) = 7 MCUs per row.
    for (McuBlock block : scanComponents) {
        const FrameComponent& c = scan.components[size_t(block.component)];
        for (block.y = 0; block.y < c.v; ++block.y)
            for (block.x = 0; block.x < c.h; ++block.x) scan.mcu.push_back(block);
    }
    if (scan.mcu.size() > 10) throw Malformed("more than 10 blocks in an MCU");
    scan.mcusPerRow = Ceil(scan.width, 8 * hMax);
    scan.mcuRows = Ceil(scan.height, 8 * vMax);
}

void ReadScanHeader(ByteReader& in, BaselineScan& scan) {
    if (scan.components.empty()) throw Malformed("a scan before the frame");
    const int length = in.Be16();
    const size_t count = in.Byte();
    if (length != 6 + 2 * int(count)) throw Malformed("the scan header's length");
    if (count != scan.components.size())
        throw Unsupported("a scan without all of the frame's components");
    std::vector<McuBlock> scanComponents;
    for (size_t i = 0; i < count; ++i) {
        const int id = in.Byte();
        const int tables = in.Byte();
        const auto c = std::find_if(scan.components.begin(), scan.components.end(),
                                    [id](const FrameComponent& f) { return f.id == id; });
        if (c == scan.components.end()) throw Malformed("a scan component not in the frame");
        McuBlock block;
        // Stored as an index into scan.components, not as the file's id, because LayOutMcus looks
        // the component up by it.
        block.component = int(c - scan.components.begin());
        block.dcTable = tables >> 4;
        block.acTable = tables & 15;
        if (block.dcTable > 3 || block.acTable > 3) throw Malformed("a table number");
        if (!scan.dcDefinitions[size_t(block.dcTable)].defined ||
            !scan.acDefinitions[size_t(block.acTable)].defined)
            throw Malformed("a scan using a table never defined");
        scanComponents.push_back(block);
    }
    const int start = in.Byte(), end = in.Byte(), approximation = in.Byte();
    if (start != 0 || end != 63 || approximation != 0)
        throw Malformed("spectral selection in a sequential scan");
    LayOutMcus(scan, scanComponents);
}

// Copies the entropy-coded data without its stuffing (a data byte 0xFF is
// coded as FF 00) and notes where each restart marker stood. Returns the
// code of the marker that ends the scan.
uint8_t UnstuffScan(ByteReader& in, BaselineScan& scan) {
    const uint8_t* from = in.Data() + in.At();
    const uint8_t* const end = in.Data() + in.Size();
    // Each input byte yields at most one output byte, so the rest of the file bounds the output
    // and the copy loop needs no capacity check.
    scan.data.reset(new uint8_t[size_t(end - from) + kGuardBytes]);
    uint8_t* out = scan.data.get();
    scan.intervalStarts.assign(1, 0);
    // Zero can stand for "no marker yet" because FF 00 is stuffing and never ends the loop.
    uint8_t marker = 0;
    while (marker == 0) {
        const auto* ff = static_cast<const uint8_t*>(std::memchr(from, 0xFF, size_t(end - from)));
        if (ff == nullptr) throw Malformed("the scan runs to the file's end");
        std::memcpy(out, from, size_t(ff - from));
        out += ff - from;
        from = ff + 1;
        while (from < end && *from == 0xFF) ++from;
        if (from == end) throw Malformed("the scan runs to the file's end");
        // For 12 FF 00 34 FF D0 56 FF D9 the data becomes 12 FF 34 56, the intervals start at 0
        // and 3, and D9 is returned.
        const uint8_t code = *from++;
        if (code == 0)
            *out++ = 0xFF;
        else if (code >= kRst0 && code <= kRst7)
            scan.intervalStarts.push_back(size_t(out - scan.data.get()));
        else
            marker = code;
    }
    scan.dataBytes = size_t(out - scan.data.get());
    // new[] leaves the bytes uninitialised, so the guard zeros have to be written.
    std::memset(out, 0, kGuardBytes);
    in.MoveTo(size_t(from - in.Data()));
    return marker;
}

void CheckRestartMarkers(const BaselineScan& scan) {
    if (scan.restartInterval == 0) {
        if (scan.intervalStarts.size() > 1) throw Malformed("restart markers without an interval");
        return;
    }
    // Rounded up, as the last interval may be short: 100 MCUs at an interval of 30 need 4 starts,
    // the first of them without a marker.
    const size_t intervals =
        (scan.TotalMcus() + size_t(scan.restartInterval) - 1) / size_t(scan.restartInterval);
    if (scan.intervalStarts.size() < intervals) throw Malformed("restart markers missing");
}

}  // namespace

BaselineScan ReadBaselineScan(const uint8_t* file, size_t size) {
    ByteReader in(file, size);
    if (in.Marker() != kSoi) throw Malformed("no start of image");
    BaselineScan scan;
    // Left only by return or throw; a file that simply stops makes Byte throw.
    for (;;) {
        const uint8_t code = in.Marker();
        if (code == kSof0 || code == kSof1) {
            ReadFrame(in, scan);
        } else if (IsOtherFrame(code)) {
            throw Unsupported("a progressive, lossless or arithmetic-coded frame");
        } else if (code == kDht) {
            ReadHuffmanTables(in, scan);
        } else if (code == kDri) {
            in.Be16();
            scan.restartInterval = in.Be16();
        } else if (code == kSos) {
            // The order matters: the header leaves the reader at the first entropy-coded byte, and
            // the restart check needs both the MCU grid and the interval starts.
            ReadScanHeader(in, scan);
            if (UnstuffScan(in, scan) != kEoi) throw Unsupported("more than one scan");
            CheckRestartMarkers(scan);
            return scan;
        } else if (code == kEoi || code == kSoi) {
            throw Malformed("no scan");
        } else if (code < kRst0 || code > kRst7) {
            // The length includes its own two bytes, already read, so a length of 16 skips 14.
            // Restart markers have no length field and are passed over without a skip.
            in.Skip(size_t(in.Be16() - 2));
        }
    }
}

}  // namespace splithuffman
