#include "pdfview/ccitt_draw.h"

// The library's object header must come first: it completes Stream itself.
#include <Object.h>
//
#include <Stream.h>

#include <algorithm>
#include <cstring>

#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "pdfview/pdf_library.h"

namespace {

struct StreamSource {
    Stream* stream;
    bool black_is_1;
};

bool read_stream_row(void* data, std::uint8_t* row, int bytes) {
    auto* source = static_cast<StreamSource*>(data);
    if (source->stream->doGetChars(bytes, row) != bytes) return false;
    if (!source->black_is_1) {
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    }
    return true;
}

// A 16.16 walk in the unit 65535, so that the last entry falls just short of
// the destination size.
std::vector<int> scale_table(int count, double factor) {
    const auto step = static_cast<std::int64_t>(factor * 65535.0);
    std::vector<int> table(static_cast<std::size_t>(count) + 1);
    for (int k = 0; k <= count; ++k)
        table[static_cast<std::size_t>(k)] = static_cast<int>((k * step) >> 16);
    return table;
}

}  // namespace

int zCCITTDraw::grey_level(std::int64_t white, std::int64_t black) {
    const std::int64_t total = white + black;
    if (total <= 0) return 0;
    // nearest(255 × white / total) without floating point.
    return static_cast<int>((510 * white + total) / (2 * total));
}

void zCCITTDraw::create_scale_table(Stream* stream, bool black_is_1, zSurfaceBase& surface,
                                    int columns, int box_width, int rows, int box_height_plus_1,
                                    int x, int y) {
    create_scale_table(read_stream_row, nullptr, surface, columns, box_width, rows,
                       box_height_plus_1, x, y);
    stream_ = stream;
    black_is_1_ = black_is_1;
}

void zCCITTDraw::create_scale_table(RowReader reader, void* source, zSurfaceBase& surface,
                                    int columns, int box_width, int rows, int box_height_plus_1,
                                    int x, int y) {
    const int bits = surface.get_bits_per_pixel();
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        throw zSimpleEx("Invalid bits_per_pixel in zCCITTDraw::create_scale_table", 3);
    reader_ = reader;
    source_ = source;
    stream_ = nullptr;
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    box_width_ = std::max(box_width, 0);
    bits_per_pixel_ = bits;
    rows_read_ = 0;

    column_table_ =
        scale_table(columns_, columns_ > 0 ? static_cast<long double>(box_width_) / columns_ : 0);
    const float row_factor =
        rows_ > 0 ? static_cast<float>(static_cast<double>(box_height_plus_1) / rows_) : 0.0f;
    row_table_ = scale_table(rows_, row_factor);

    span_.assign(static_cast<std::size_t>(box_width_), 0);
    for (int k = 0; k < columns_; ++k) {
        const int d = column_table_[static_cast<std::size_t>(k)];
        if (d < box_width_) ++span_[static_cast<std::size_t>(d)];
    }
    black_.assign(static_cast<std::size_t>(box_width_), 0);
    levels_.assign(static_cast<std::size_t>(box_width_), 0);
    row_bytes_.assign(static_cast<std::size_t>((columns_ + 7) / 8), 0);

    const zPoint2d origin = surface.get_origin();
    box_x_ = x + origin.get_x();
    box_y_ = y + origin.get_y();
    surface_width_ = surface.get_width();
    surface_height_ = surface.get_height();
    memory_ = surface.get_memory_ptr();
    stride_ = surface.get_stride();
}

void zCCITTDraw::write_row(std::uint8_t* destination) {
    const int first = std::max(0, -box_x_);
    const int last = std::min(box_width_, surface_width_ - box_x_);
    for (int j = first; j < last; ++j) {
        const unsigned level = levels_[static_cast<std::size_t>(j)];
        std::uint8_t* p = destination + static_cast<std::int64_t>(box_x_ + j) *
                                            (bits_per_pixel_ == 15 ? 2 : bits_per_pixel_ / 8);
        switch (bits_per_pixel_) {
            case 32: {
                const std::uint32_t v = level | level << 8 | level << 16;
                std::memcpy(p, &v, 4);
                break;
            }
            case 24:
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(level);
                break;
            case 16: {
                const auto v = static_cast<std::uint16_t>((level >> 3) << 11 | (level >> 2) << 5 |
                                                          (level >> 3));
                std::memcpy(p, &v, 2);
                break;
            }
            default: {
                const auto v = static_cast<std::uint16_t>((level >> 3) << 10 | (level >> 3) << 5 |
                                                          (level >> 3));
                std::memcpy(p, &v, 2);
                break;
            }
        }
    }
}

void zCCITTDraw::draw_rows() {
    if (rows_ == 0 || columns_ == 0 || box_width_ == 0 || !memory_) return;
    StreamSource stream_source{stream_, black_is_1_};
    void* source = stream_ ? &stream_source : source_;
    const int bytes = static_cast<int>(row_bytes_.size());
    const bool visible = box_x_ < surface_width_ && box_x_ + box_width_ > 0;

    int k = 0;
    bool ended = false;
    while (k < rows_ && !ended) {
        const int row = row_table_[static_cast<std::size_t>(k)];
        if (box_y_ + row >= surface_height_) break;
        // Every source row on this destination row is decoded and counted.
        int counted = 0;
        while (k < rows_ && row_table_[static_cast<std::size_t>(k)] == row) {
            if (!reader_(source, row_bytes_.data(), bytes) || zPDFLibrary::latched()) {
                ended = true;
                break;
            }
            ++rows_read_;
            ++counted;
            ++k;
            for (int i = 0; i < bytes; ++i) {
                std::uint8_t b = row_bytes_[static_cast<std::size_t>(i)];
                while (b) {
                    const int bit = __builtin_clz(static_cast<unsigned>(b)) - 24;
                    b = static_cast<std::uint8_t>(b & ~(0x80u >> bit));
                    const int column = i * 8 + bit;
                    if (column >= columns_) break;
                    const int d = column_table_[static_cast<std::size_t>(column)];
                    if (d < box_width_) ++black_[static_cast<std::size_t>(d)];
                }
            }
        }
        if (counted == 0) break;
        // Rows the source does not reach (an enlarged image) repeat this one.
        const int next = row_table_[static_cast<std::size_t>(k)];
        const int repeat = ended ? 1 : std::max(1, next - row);
        if (visible) {
            for (int j = 0; j < box_width_; ++j) {
                const auto index = static_cast<std::size_t>(j);
                const std::int64_t pixels = static_cast<std::int64_t>(counted) * span_[index];
                if (pixels == 0 && j > 0) {
                    levels_[index] = levels_[index - 1];
                } else {
                    levels_[index] = static_cast<std::uint8_t>(
                        grey_level(pixels - black_[index], black_[index]));
                }
            }
            for (int r = 0; r < repeat; ++r) {
                const int y = box_y_ + row + r;
                if (y >= surface_height_) break;
                if (y >= 0) write_row(memory_ + y * stride_);
            }
        }
        std::fill(black_.begin(), black_.end(), 0);
    }
}
