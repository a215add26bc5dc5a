#pragma once
// zCCITTDraw: draws a bilevel CCITT fax image straight into a surface's memory.
// The image is decoded row by row; for every destination pixel the renderer
// counts how many white and how many black source pixels fall on it and writes
// the share of white as a grey level in the surface's pixel format, so a
// reduction averages in one pass. When the box is larger than the image, source
// pixels are replicated. Only the part of the box inside the surface is
// written.
//
// The fax data is decoded by zFaxDecoder straight into run ends, which are
// counted run by run; an inline image, whose data cannot be read again from its
// start, is read through the library's filter instead.
//
// Use: create_scale_table for the image, then draw_rows. One image at a time,
// GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "pdfview/fax_decoder.h"

class Stream;
class zSurfaceBase;

class zCCITTDraw {
public:
    // A decoded row as the fax coding defines it: 1 for a black pixel.
    using RowReader = bool (*)(void* source, std::uint8_t* row, int bytes);

    // Builds the tables for an image of columns × rows drawn into the box
    // (x, y, box width, box height + 1 — the height as the device passes it)
    // of the surface. The stream is the library's CCITT fax filter, already
    // reset; with black_is_1 its 1 bits are black, else they are white. A
    // surface of another depth than 15, 16, 24 or 32 bits throws zSimpleEx
    // "Invalid bits_per_pixel in zCCITTDraw::create_scale_table" (severity 3).
    void create_scale_table(Stream* stream, bool black_is_1, zSurfaceBase& surface, int columns,
                            int box_width, int rows, int box_height_plus_1, int x, int y);
    // The same with any row source (tests).
    void create_scale_table(RowReader reader, void* source, zSurfaceBase& surface, int columns,
                            int box_width, int rows, int box_height_plus_1, int x, int y);

    // Every renderer reads the rows through the library's filter even where our
    // decoder could read them (tests compare the two).
    static void set_library_rows(bool on) { library_rows_ = on; }
    // Images decoded by our decoder since the program started (tests).
    static long long images_decoded_here() { return images_decoded_here_; }

    // The fax parameters of a stream's dictionary (the CCITT filter is the
    // last of its filters).
    static zFaxDecoder::Parameters fax_parameters(Stream* stream);

    // Decodes and draws the image. The image ends early, with the rows drawn so
    // far, when the stream ends or the library reports an error.
    void draw_rows();

    // The tables (tests): the destination column of source column k (0 to
    // columns) and the destination row of source row k (0 to rows, from the
    // box's top).
    int column_of(int k) const { return column_table_[static_cast<std::size_t>(k)]; }
    int row_of(int k) const { return row_table_[static_cast<std::size_t>(k)]; }
    // Source rows decoded by the last draw_rows.
    int rows_read() const { return rows_read_; }

    // Level 0 (black) to 255 (white) of white among white + black pixels.
    static int grey_level(std::int64_t white, std::int64_t black);

private:
    void set_up(zSurfaceBase& surface, int columns, int box_width, int rows, int box_height_plus_1,
                int x, int y);
    // Decodes the next source row into line_ / last_; false at the end.
    bool next_row();
    // The row of bits in row_bytes_ (1: black) as run ends.
    void runs_of_bits();
    void count_row();
    // Levels of the counted rows into levels_ over [lo, hi]; false when the
    // whole row is white.
    bool compute_levels(int counted, int* lo, int* hi);
    void write_row(std::uint8_t* destination, bool any, int lo, int hi);

    RowReader reader_ = nullptr;
    void* source_ = nullptr;
    Stream* stream_ = nullptr;
    bool black_is_1_ = false;
    static inline bool library_rows_ = false;
    static inline long long images_decoded_here_ = 0;
    std::unique_ptr<zFaxDecoder> decoder_;

    std::vector<int> column_table_;
    std::vector<int> row_table_;
    // Per destination column of the box: the first source column on it (one
    // more entry, the columns) and how many source columns fall on it.
    std::vector<int> first_;
    std::vector<int> span_;
    std::vector<std::int32_t> black_;
    // Destination columns with black counted since the last clear.
    int black_lo_ = 0;  // the box width when none
    int black_hi_ = -1;
    std::vector<std::uint8_t> levels_;
    std::vector<std::uint8_t> row_bytes_;
    // A row as run ends (see zFaxDecoder) when it does not come from it.
    std::vector<int> bit_line_;
    const int* line_ = nullptr;
    int last_ = 0;

    int columns_ = 0;
    int rows_ = 0;
    int box_width_ = 0;
    int bits_per_pixel_ = 0;
    // The box in the surface's pixel grid.
    int box_x_ = 0;
    int box_y_ = 0;
    int surface_width_ = 0;
    int surface_height_ = 0;
    std::uint8_t* memory_ = nullptr;
    std::int64_t stride_ = 0;
    int rows_read_ = 0;
};
