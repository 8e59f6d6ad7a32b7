#include "platform/pictures/RowReducer.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/pictures/Scale.h"
#include "platform/pictures/decoders/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>

#include <jpeglib.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// Reduces `picture` (RGB32) to `to`, its rows cut into bands at `cuts`.
QImage Reduce(const QImage& picture, QSize to, const std::vector<int>& cuts = {}) {
    pp::RowReducer reducer(picture.size(), to);
    std::vector<int> ends = cuts;
    ends.push_back(picture.height());
    int first = 0;
    for (const int end : ends) {
        pp::RowReducer::Band band(reducer, first, end);
        for (int y = first; y < end; ++y) band.AddRow(picture.constScanLine(y));
        first = end;
    }
    return reducer.Take();
}

struct ReduceCase {
    QSize from, to;
};

void PrintTo(const ReduceCase& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class RowReducerSizes : public testing::TestWithParam<ReduceCase> {};

TEST_P(RowReducerSizes, KeepsAFlatColourAndGivesInBandsWhatOnePassGives) {
    const ReduceCase& c = GetParam();
    QImage flat(c.from, QImage::Format_RGB32);
    flat.fill(0xff3c9ae1);
    const QImage reduced = Reduce(flat, c.to);
    ASSERT_EQ(reduced.size(), c.to);
    for (int y = 0; y < c.to.height(); ++y)
        for (int x = 0; x < c.to.width(); ++x) ASSERT_EQ(reduced.pixel(x, y), 0xff3c9ae1u);
    const QImage photo = pm::PhotoLike(c.from).convertToFormat(QImage::Format_RGB32);
    const QImage onePass = Reduce(photo, c.to);
    const int h = c.from.height();
    for (const std::vector<int>& cuts :
         {std::vector<int>{h / 2}, {1, h / 3, h / 3 + 1, h - 1}, {h / 4, h / 2, 3 * h / 4}}) {
        EXPECT_TRUE(Reduce(photo, c.to, cuts) == onePass);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RowReducerSizes,
                         testing::Values(ReduceCase{{300, 200}, {162, 108}},  // 4/8 to the fit
                                         ReduceCase{{301, 199}, {300, 199}},  // one column less
                                         ReduceCase{{640, 480}, {321, 240}},  // just above half
                                         ReduceCase{{2000, 90}, {7, 3}},      // far smaller
                                         ReduceCase{{50, 40}, {1, 1}},        // to one pixel
                                         ReduceCase{{37, 41}, {37, 41}}));    // as it is

TEST(RowReducer, AveragesTheAreaEachPixelCovers) {
    // Three columns to two: the middle column is shared half and half.
    QImage from(3, 1, QImage::Format_RGB32);
    from.setPixel(0, 0, 0xff000000);
    from.setPixel(1, 0, 0xff646464);
    from.setPixel(2, 0, 0xffc8c8c8);
    const QImage to = Reduce(from, {2, 1});
    // (0 + 100 / 2) / 1.5 = 33.3; (100 / 2 + 200) / 1.5 = 166.7
    EXPECT_EQ(to.pixel(0, 0), 0xff212121u);
    EXPECT_EQ(to.pixel(1, 0), 0xffa7a7a7u);
}

TEST(RowReducer, RowsThatNeverCameAreBlack) {
    QImage from(4, 4, QImage::Format_RGB32);
    from.fill(Qt::white);
    pp::RowReducer reducer(from.size(), {2, 2});
    pp::RowReducer::Band band(reducer, 0, 4);
    band.AddRow(from.constScanLine(0));
    band.AddRow(from.constScanLine(1));
    const QImage to = reducer.Take();
    EXPECT_EQ(to.pixel(1, 0), 0xffffffffu);
    EXPECT_EQ(to.pixel(1, 1), 0xff000000u);
}

// What the decoder gave before its rows were reduced: the smallest N/8 that
// covers the target (the full scale for 5/8 to 7/8), then Qt's smooth scale.
QImage DecodedAsBefore(const QByteArray& data, QSize target) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    const int n = pp::ChooseDctScale({int(cinfo.image_width), int(cinfo.image_height)}, target);
    cinfo.scale_num = unsigned(n > 4 ? 8 : n);
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    QImage out(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct QualityCase {
    QSize picture, target;
};

void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.picture << " to " << c.target; }

class RowReducerQuality : public testing::TestWithParam<QualityCase> {};

// The documented error of the reduced rows against the picture as it was
// shown before: a mean difference of at most 1 level in 255 and no channel
// of any pixel more than 8 levels apart (seen: means of 0.5 to 0.61, half
// the pixels a level apart by rounding; at most 4 levels, at the sharpest
// edges of the picture decoded at 4/8 rather than 3/8).
TEST_P(RowReducerQuality, ShowsThePictureAsTheSmoothScaleDid) {
    const QualityCase& c = GetParam();
    pm::JpegOptions o;
    o.quality = 90;
    const QByteArray jpeg = pm::Jpeg(pm::PhotoLike(c.picture), o);
    const QImage before = DecodedAsBefore(jpeg, c.target);
    const QImage now = pp::DecodeJpegData(jpeg, {c.target}).image;
    ASSERT_EQ(now.size(), before.size());
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) {
            const QRgb a = now.pixel(x, y), b = before.pixel(x, y);
            for (const int shift : {0, 8, 16}) {
                const int d = std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
                sum += d;
                worst = std::max(worst, d);
            }
        }
    const double mean = sum / (3.0 * now.width() * now.height());
    std::printf("mean difference %.3f, largest %d\n", mean, worst);
    EXPECT_LE(mean, 1.0);
    EXPECT_LE(worst, 8);
}

INSTANTIATE_TEST_SUITE_P(Table, RowReducerQuality,
                         testing::Values(QualityCase{{3000, 2000}, {810, 540}},    // 3/8 before
                                         QualityCase{{3000, 2000}, {1620, 1080}},  // 5/8 before
                                         QualityCase{{1920, 1080}, {1552, 873}},   // 7/8 before
                                         QualityCase{{1600, 1200}, {180, 135}}));  // 1/8, reduced

}  // namespace
