// The split decoder gives libjpeg-turbo's coefficients for every layout of
// a sequential JPEG it reads and for any number of threads, including far
// more threads than a small picture has room for; corrupt data is either
// reported or decoded as libjpeg decodes it.

#include "SplitDecoder.h"
#include "BaselineScan.h"
#include "LibjpegCoefficients.h"
#include "PictureMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace sh = splithuffman;

namespace {

// What a test picture is encoded with. h and v hold the sampling factors by component, of which
// the first `components` entries are read; the defaults give 4:2:0. Restart markers are written
// when either restart field is nonzero, and libjpeg lets restartRows win when both are.
struct Encoding {
    int quality = 90;
    int components = 3;  // 1: grey, 3: YCbCr, 4: CMYK
    std::array<int, 4> h{2, 1, 1, 1}, v{2, 1, 1, 1};
    bool optimise = false;  // tables made for the picture, with longer codes
    bool progressive = false;
    int restartRows = 0;
    unsigned restartMcus = 0;
};

[[noreturn]] void EncoderFails(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
}

void SetColours(jpeg_compress_struct& info, const Encoding& e) {
    info.input_components = e.components;
    info.in_color_space = e.components == 1   ? JCS_GRAYSCALE
                          : e.components == 3 ? JCS_RGB
                                              : JCS_CMYK;
    // Must come after the colour space, from which it derives the components, and before
    // everything below: it resets quality, sampling, table optimisation, the scan script and the
    // restart settings to their defaults.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, e.quality, TRUE);
    for (int c = 0; c < e.components; ++c) {
        info.comp_info[c].h_samp_factor = e.h[size_t(c)];
        info.comp_info[c].v_samp_factor = e.v[size_t(c)];
    }
    info.optimize_coding = e.optimise ? TRUE : FALSE;
    if (e.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = e.restartRows;
    info.restart_interval = e.restartMcus;
}

// Compresses the picture in memory, one row at a time, and returns a copy of the file. Channels
// are filled from the RGB bytes without conversion: grey takes red alone, and CMYK takes red,
// green, blue and red again, which is enough where only coefficients are compared.
std::vector<uint8_t> Encode(const QImage& picture, const Encoding& e) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    error.error_exit = EncoderFails;
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes jpeg_mem_dest allocate one with malloc and grow it, hence the
    // std::free below.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    SetColours(info, e);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(rgb.width()) * size_t(e.components));
    while (info.next_scanline < info.image_height) {
        const uchar* from = rgb.constScanLine(int(info.next_scanline));
        for (size_t x = 0; x < size_t(rgb.width()); ++x)
            for (size_t c = 0; c < size_t(e.components); ++c)
                row[x * size_t(e.components) + c] = from[3 * x + c % 3];
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(bytes, bytes + size);
    std::free(bytes);
    return file;
}

std::vector<uint8_t> PhotoJpeg(QSize size, const Encoding& e = {}) {
    return Encode(picturemaker::PhotoLike(size), e);
}

// What differs from libjpeg's coefficients, or what the decoder reported;
// empty when neither.
std::string Difference(const std::vector<uint8_t>& file, size_t threads) {
    sh::LibjpegCoefficients reference(file.data(), file.size());
    const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
    const sh::Coefficients ours = sh::DecodeCoefficients(scan, threads);
    // A decode that stops early can leave the segments short of the last block, and Compare would
    // then look up blocks that none of them covers, so a problem ends the check first.
    if (!ours.problem.empty()) return ours.problem;
    return reference.Compare(scan, ours);
}

// The name becomes the last part of the test's name, so within one table it must be unique and
// made of letters and digits.
struct Case {
    const char* name;
    QSize size;
    Encoding encoding;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Encoding Sampled(std::array<int, 4> h, std::array<int, 4> v, int components = 3) {
    Encoding e;
    e.h = h;
    e.v = v;
    e.components = components;
    return e;
}

Encoding Quality(int quality, bool optimise = false) {
    Encoding e;
    e.quality = quality;
    e.optimise = optimise;
    return e;
}

Encoding Restarts(int rows, unsigned mcus) {
    Encoding e;
    e.restartRows = rows;
    e.restartMcus = mcus;
    return e;
}

// clang-format off
const Case kCases[] = {
    {"Chroma420",          {640, 480},  {}},
    {"Optimised420",       {640, 480},  Quality(90, true)},
    {"Chroma444",          {640, 480},  Sampled({1, 1, 1, 1}, {1, 1, 1, 1})},
    {"Chroma422",          {640, 480},  Sampled({2, 1, 1, 1}, {1, 1, 1, 1})},
    {"Chroma440",          {640, 480},  Sampled({1, 1, 1, 1}, {2, 1, 1, 1})},
    {"Chroma411",          {640, 480},  Sampled({4, 1, 1, 1}, {1, 1, 1, 1})},
    {"Grey",               {640, 480},  Sampled({1, 1, 1, 1}, {1, 1, 1, 1}, 1)},
    {"GreySampled2x2",     {333, 211},  Sampled({2, 1, 1, 1}, {2, 1, 1, 1}, 1)},
    {"Cmyk",               {320, 240},  Sampled({1, 1, 1, 1}, {1, 1, 1, 1}, 4)},
    {"Quality100",         {400, 300},  Quality(100)},
    {"Quality100Optimised",{400, 300},  Quality(100, true)},
    {"Quality20",          {640, 480},  Quality(20)},
    {"OddSize",            {333, 211},  {}},
    {"OnePixel",           {1, 1},      {}},
    {"SevenByThree",       {7, 3},      {}},
    {"OneMcuWide",         {16, 1500},  {}},
    {"OneMcuHigh",         {3000, 16},  {}},
    {"RestartEveryRow",    {640, 480},  Restarts(1, 0)},
    {"RestartEvery7Mcus",  {333, 211},  Restarts(0, 7)},
    {"RestartEveryMcu",    {200, 120},  Restarts(0, 1)},
};
// clang-format on

class EveryLayout : public testing::TestWithParam<Case> {};

// The larger thread counts exceed the work in some cases. OnePixel has one MCU of 6 blocks, so
// with 64 threads many cuts fall inside the same block; RestartEveryRow has 480 / 16 = 30
// intervals, to which the decoder lowers 64 threads.
TEST_P(EveryLayout, GivesLibjpegsCoefficientsOnAnyNumberOfThreads) {
    const std::vector<uint8_t> file = PhotoJpeg(GetParam().size, GetParam().encoding);
    for (size_t threads : {1, 2, 3, 4, 7, 16, 64})
        EXPECT_EQ(Difference(file, threads), "") << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(SplitDecoder, EveryLayout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Also where every block of the MCU has the same tables (CMYK), so that a
// decode may fall into step a block or more out of place in the MCU.
class EveryThreadIsMet : public testing::TestWithParam<Case> {};

// The pictures are large enough to give each cut a long way to fall into step: Chroma420 has 80 *
// 60 MCUs of 6 blocks, 28800 in all, or 7200 a thread on average.
TEST_P(EveryThreadIsMet, WithinItsRecordedBlocks) {
    const std::vector<uint8_t> file = PhotoJpeg(GetParam().size, GetParam().encoding);
    sh::LibjpegCoefficients reference(file.data(), file.size());
    const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
    const sh::Coefficients ours = sh::DecodeCoefficients(scan, 4);
    EXPECT_EQ(ours.problem, "");
    EXPECT_EQ(reference.Compare(scan, ours), "");
    // A thread that is passed over gets no segment, so four segments mean that each later thread
    // was met.
    ASSERT_EQ(ours.segments.size(), 4u);  // no thread's work was decoded again by another
    ASSERT_EQ(ours.blocksBeforeMeeting.size(), 3u);
    // 4096 is kRecordedBlocks in SplitDecoder.cpp; the two must change together.
    for (size_t n : ours.blocksBeforeMeeting) EXPECT_LT(n, 4096u);
    // The segments must join without gap or overlap and end at the scan's last block, since Block
    // finds its segment by firstBlock alone.
    size_t next = 0;
    for (const sh::CoefficientSegment& s : ours.segments) {
        EXPECT_EQ(s.firstBlock, next);
        next += s.blockCount;
    }
    EXPECT_EQ(next, scan.TotalBlocks());
}

// clang-format off
const Case kMeetingCases[] = {
    {"Chroma420", {1280, 960}, {}},
    {"Cmyk",      {1280, 960}, Sampled({1, 1, 1, 1}, {1, 1, 1, 1}, 4)},
    {"Grey",      {1280, 960}, Sampled({1, 1, 1, 1}, {1, 1, 1, 1}, 1)},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SplitDecoder, EveryThreadIsMet, testing::ValuesIn(kMeetingCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(SplitDecoder, TheComparisonSeesOneCoefficientChanged) {
    const std::vector<uint8_t> file = PhotoJpeg({320, 240});
    sh::LibjpegCoefficients reference(file.data(), file.size());
    const sh::BaselineScan scan = sh::ReadBaselineScan(file.data(), file.size());
    // The DC coefficient, the first AC one and the last, so that a comparison that skipped either
    // end of the block would show.
    for (size_t coefficient : {0, 1, 63}) {
        const sh::Coefficients ours = sh::DecodeCoefficients(scan, 3);
        ASSERT_EQ(reference.Compare(scan, ours), "");
        // Block 5 of the last segment, entries 320, 321 and 383. 320 x 240 is a whole number of 16
        // x 16 MCUs (20 by 15), so the block cannot be padding, which Compare leaves out.
        ours.segments.back().blocks[size_t(5) * 64 + coefficient] ^= 1;
        EXPECT_NE(reference.Compare(scan, ours), "") << coefficient;
    }
}

TEST(SplitDecoder, LeavesOutWhatItDoesNotDecode) {
    Encoding progressive;
    progressive.progressive = true;
    const std::vector<uint8_t> file = PhotoJpeg({64, 64}, progressive);
    EXPECT_THROW(sh::ReadBaselineScan(file.data(), file.size()), sh::Unsupported);
    const std::vector<uint8_t> baseline = PhotoJpeg({64, 64});
    // Takes off the end-of-image marker with the bytes before it, so the data stops without one.
    const std::vector<uint8_t> cut(baseline.begin(), baseline.end() - 200);
    EXPECT_THROW(sh::ReadBaselineScan(cut.data(), cut.size()), sh::Malformed);
}

// Bytes of the entropy-coded data changed one at a time (never into or
// next to 0xFF, which would make or break a marker): some changes leave
// data that still decodes, others codes that no table has or blocks of
// more than 64 coefficients.
TEST(SplitDecoder, CorruptDataIsReportedOrDecodedAsLibjpegDecodesIt) {
    const std::vector<uint8_t> file = PhotoJpeg({480, 320});
    const uint8_t scanMarker[] = {0xFF, 0xDA};
    const auto sos =
        size_t(std::search(file.begin(), file.end(), std::begin(scanMarker), std::end(scanMarker)) -
               file.begin());
    ASSERT_LT(sos + 100, file.size());
    int reported = 0, decoded = 0;
    for (size_t i = 0; i < 60; ++i) {
        std::vector<uint8_t> corrupt = file;
        // Spreads 60 places over the coded data. A three-component scan header is 14 bytes with
        // its marker, so sos + 20 is past it, and the last place stays more than 10 bytes short of
        // the file's end. The assertion above keeps the subtraction from wrapping.
        const size_t at = sos + 20 + (file.size() - sos - 30) * i / 60;
        // 0xA5 is the value that the change would turn into 0xFF.
        if (corrupt[at] == 0xFF || corrupt[at - 1] == 0xFF || (corrupt[at] ^ 0x5A) == 0xFF)
            continue;
        corrupt[at] ^= 0x5A;
        sh::LibjpegCoefficients reference(corrupt.data(), corrupt.size());
        const sh::BaselineScan scan = sh::ReadBaselineScan(corrupt.data(), corrupt.size());
        for (size_t threads : {1, 4, 16}) {
            const sh::Coefficients ours = sh::DecodeCoefficients(scan, threads);
            // A reported problem promises nothing about the coefficients; without one they must
            // equal libjpeg's, whatever the thread count.
            if (!ours.problem.empty()) {
                ++reported;
                continue;
            }
            ++decoded;
            EXPECT_EQ(reference.Compare(scan, ours), "")
                << "byte " << at << ", " << threads << " threads";
        }
    }
    // Both outcomes must occur, or one branch of the loop would have gone unexercised.
    EXPECT_GT(reported, 0);
    EXPECT_GT(decoded, 0);
}

}  // namespace
