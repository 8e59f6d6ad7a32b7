/*
 * Reads a JPEG through libjpeg in two ways, with errors turned into exceptions. The constructor
 * decodes the file into coefficient arrays that libjpeg's memory manager owns; Compare then walks
 * them component by component, using BlockOrder to find the same block in the split decoder's
 * output, which is kept in coding order. DecodeAtOneEighth is independent of both and discards the
 * pixels it decodes.
 */
#include "LibjpegCoefficients.h"
#include "BlockDecoder.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace splithuffman {

namespace {

// libjpeg's default handler ends the process; the driver and the test
// report the file instead.
[[noreturn]] void Fail(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
}

// Warnings (corrupt data) are counted, not printed.
void Note(j_common_ptr info, int level) {
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped here.
    if (level < 0) ++info->err->num_warnings;
}

// Where block (x, y) of a component falls in the scan's coding order.
class BlockOrder {
public:
    BlockOrder(const BaselineScan& scan, int component) : scan_(scan) {
        const FrameComponent& c = scan.components[size_t(component)];
        h_ = c.h;
        v_ = c.v;
        within_.assign(size_t(h_) * size_t(v_), 0);
        for (size_t i = 0; i < scan.mcu.size(); ++i)
            if (scan.mcu[i].component == component)
                within_[size_t(scan.mcu[i].y) * size_t(h_) + size_t(scan.mcu[i].x)] = i;
    }

    size_t Index(size_t x, size_t y) const {
        // An MCU of one block has no interleaving: the blocks run in plain rows whatever h_ and v_
        // are, so a lone component sampled 2x2 must not take the path below.
        if (scan_.mcu.size() == 1) return y * size_t(scan_.mcusPerRow) + x;
        // With 2x2 luma first in a six-block MCU and 40 MCUs a row, block (5, 2) lies in MCU 1 *
        // 40 + 2 = 42 at place 1, which gives 42 * 6 + 1 = 253.
        const size_t mcu = y / size_t(v_) * size_t(scan_.mcusPerRow) + x / size_t(h_);
        return mcu * scan_.mcu.size() + within_[y % size_t(v_) * size_t(h_) + x % size_t(h_)];
    }

private:
    const BaselineScan& scan_;
    int h_ = 1, v_ = 1;
    std::vector<size_t> within_;
};

}  // namespace

LibjpegCoefficients::LibjpegCoefficients(const uint8_t* file, size_t size) {
    info_.err = jpeg_std_error(&error_);
    error_.error_exit = Fail;
    error_.emit_message = Note;
    jpeg_create_decompress(&info_);
    // The destructor does not run for an object whose constructor throws, so the struct is
    // released here.
    try {
        jpeg_mem_src(&info_, file, static_cast<unsigned long>(size));
        jpeg_read_header(&info_, TRUE);
        // This reads to the end of the image, so Compare no longer needs the file's bytes; the
        // arrays live until the struct is destroyed.
        arrays_ = jpeg_read_coefficients(&info_);
    } catch (...) {
        jpeg_destroy_decompress(&info_);
        throw;
    }
}

LibjpegCoefficients::~LibjpegCoefficients() { jpeg_destroy_decompress(&info_); }

std::string LibjpegCoefficients::Compare(const BaselineScan& scan, const Coefficients& ours) {
    if (size_t(info_.num_components) != scan.components.size()) return "the number of components";
    for (int c = 0; c < info_.num_components; ++c) {
        const jpeg_component_info& component = info_.comp_info[c];
        const BlockOrder order(scan, c);
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row = (*info_.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&info_), arrays_[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) {
                const int16_t* mine = ours.Block(order.Index(x, y));
                // A bytewise comparison needs both sides to keep 16-bit coefficients in the same
                // order within the block.
                if (std::memcmp(mine, row[0][x], kBlockCoefficients * sizeof(JCOEF)) != 0)
                    return "component " + std::to_string(c) + ", block " + std::to_string(x) +
                           ", " + std::to_string(y);
            }
        }
    }
    return {};
}

void DecodeAtOneEighth(const uint8_t* file, size_t size) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    error.error_exit = Fail;
    error.emit_message = Note;
    jpeg_create_decompress(&info);
    try {
        jpeg_mem_src(&info, file, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        // CMYK stays CMYK: libjpeg converts it to no RGB; 4 bytes a pixel either way.
        if (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK)
            info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        std::vector<JSAMPLE> row(size_t(info.output_width) * 4);
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
        jpeg_finish_decompress(&info);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
}

}  // namespace splithuffman
