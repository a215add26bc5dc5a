/*
 * Draws a bilevel fax image scaled into a box on a surface, giving each destination pixel the grey
 * that matches its share of white source pixels. One of the create_scale_table calls has to come
 * first: it builds the scaling tables, records the surface's memory and chooses where rows come
 * from, namely the built-in fax decoder, the library's stream or a caller's reader. draw_rows then
 * fetches rows as lists of colour changes, adds their black runs to counters per destination
 * column and turns the counters into pixels once a destination row is complete. Rows are read
 * forward only, so drawing again needs a new set-up.
 */
#include "pdfview/ccitt_draw.h"

// The library's object header must come first: it completes Stream itself.
#include <Object.h>
//
#include <Dict.h>
#include <Stream.h>

#include <algorithm>
#include <cstring>

#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "pdfview/pdf_library.h"

namespace {

// Handed to read_stream_row as its untyped data; it lives only for the duration of one call.
struct StreamSource {
    Stream* stream;
    bool black_is_1;
};

bool read_stream_row(void* data, std::uint8_t* row, int bytes) {
    auto* source = static_cast<StreamSource*>(data);
    // A short row counts as the end of the image; its partial bytes are not used.
    if (source->stream->doGetChars(bytes, row) != bytes) return false;
    if (!source->black_is_1) {
        // Rows are passed on with 1 for black, so data of the other polarity is inverted. Padding
        // bits at the end of the row flip too, but the run search stops at the column count.
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    }
    return true;
}

int read_stream_bytes(void* data, std::uint8_t* buffer, int count) {
    return static_cast<Stream*>(data)->doGetChars(count, buffer);
}

// A 16.16 walk in the unit 65535, so that the last entry falls just short of
// the destination size.
std::vector<int> scale_table(int count, double factor) {
    // Entry k is k × factor, rounded down. For 4 columns on 8 the step is 131070 and the entries
    // are 0, 1, 3, 5 and 7; for 8 on 4 it is 32767 and they are 0, 0, 0, 1, 1, 2, 2, 3 and 3. The
    // product is 64 bits wide so that large images do not overflow it.
    const auto step = static_cast<std::int64_t>(factor * 65535.0);
    // One entry more than there are source positions, because draw_rows looks at the entry after
    // the last row.
    std::vector<int> table(static_cast<std::size_t>(count) + 1);
    for (int k = 0; k <= count; ++k)
        table[static_cast<std::size_t>(k)] = static_cast<int>((k * step) >> 16);
    return table;
}

// grey[black][white] for counts below 256.
struct GreyTable {
    std::uint8_t level[256][256];
    // The table is indexed black first while grey_level takes white first, so the arguments are
    // swapped here.
    GreyTable() {
        for (int b = 0; b < 256; ++b)
            for (int w = 0; w < 256; ++w)
                level[b][w] = static_cast<std::uint8_t>(zCCITTDraw::grey_level(w, b));
    }
};

// Built on first use and then shared, which saves a division per pixel for small counts.
const GreyTable& grey_table() {
    static const GreyTable table;
    return table;
}

// Tries the full key and then its abbreviation, as used by inline images. If neither is present
// the result is a null object, which callers test by type.
Object lookup(Dict* dict, const char* name, const char* short_name) {
    Object value = dict->lookup(name);
    return value.isNull() ? dict->lookup(short_name) : std::move(value);
}

// The first position from x on (below end) whose bit differs from the colour
// (1: black), else end.
int next_change(const std::uint8_t* row, int x, int end, int colour) {
    // A byte with this value lies wholly inside the current run.
    const std::uint8_t same = colour ? 0xFF : 0x00;
    while (x < end) {
        // On a byte boundary whole bytes are skipped, so a blank row of 1728 columns takes 216
        // comparisons. A last partial byte is left to the bit test, which reads the leftmost pixel
        // from the highest bit.
        if ((x & 7) == 0) {
            while (x + 8 <= end && row[x >> 3] == same) x += 8;
            if (x >= end) break;
        }
        if (((row[x >> 3] >> (7 - (x & 7))) & 1) != colour) return x;
        ++x;
    }
    return end;
}

template <typename Pixel>
void put_levels(std::uint8_t* p, const std::uint8_t* levels, int count, const Pixel* pixel_of) {
    auto* out = reinterpret_cast<Pixel*>(p);
    // Copying bytes avoids a typed store, for which the row would have to be aligned to the pixel
    // size.
    for (int j = 0; j < count; ++j) std::memcpy(out + j, &pixel_of[levels[j]], sizeof(Pixel));
}

template <typename Pixel>
void put_white(std::uint8_t* p, int count, Pixel white) {
    auto* out = reinterpret_cast<Pixel*>(p);
    for (int j = 0; j < count; ++j) std::memcpy(out + j, &white, sizeof(Pixel));
}

// Pixel values of the 256 greys for each depth. Level 128 becomes 0x808080, 0x8410 with 5-6-5 bits
// and 0x4210 with 5-5-5. Red and blue get equal values, so their order in the surface's format
// does not matter.
struct PixelTables {
    std::uint32_t p32[256];
    std::uint16_t p16[256];
    std::uint16_t p15[256];
    PixelTables() {
        for (unsigned l = 0; l < 256; ++l) {
            p32[l] = l | l << 8 | l << 16;
            p16[l] = static_cast<std::uint16_t>((l >> 3) << 11 | (l >> 2) << 5 | (l >> 3));
            p15[l] = static_cast<std::uint16_t>((l >> 3) << 10 | (l >> 3) << 5 | (l >> 3));
        }
    }
};

const PixelTables& pixel_tables() {
    static const PixelTables tables;
    return tables;
}

}  // namespace

// Returns 0 to 255 for counts that are not negative, and 0 if there is nothing to average. One
// white and one black pixel give (510 + 2) / 4 = 128, so halves round up.
int zCCITTDraw::grey_level(std::int64_t white, std::int64_t black) {
    const std::int64_t total = white + black;
    if (total <= 0) return 0;
    // nearest(255 × white / total) without floating point.
    return static_cast<int>((510 * white + total) / (2 * total));
}

zFaxDecoder::Parameters zCCITTDraw::fax_parameters(Stream* stream) {
    zFaxDecoder::Parameters p;
    Dict* dict = stream ? stream->getDict() : nullptr;
    if (!dict) return p;
    Object filter = lookup(dict, "Filter", "F");
    Object parms = lookup(dict, "DecodeParms", "DP");
    // With several filters, the last one produces the rows, so its parameters are the entry with
    // the same index: with two filters, entry 1. A list that is too short, or a single dictionary
    // beside a filter array, is not matched and leaves the defaults.
    if (filter.isArray()) {
        const int n = filter.arrayGetLength();
        parms = n > 0 && parms.isArray() && parms.arrayGetLength() >= n ? parms.arrayGet(n - 1)
                                                                        : Object(objNull);
    }
    if (!parms.isDict()) return p;
    // An entry that is absent or of another type leaves the default untouched.
    auto integer = [&](const char* key, int* out) {
        Object v = parms.dictLookup(key);
        if (v.isInt()) *out = v.getInt();
    };
    auto boolean = [&](const char* key, bool* out) {
        Object v = parms.dictLookup(key);
        if (v.isBool()) *out = v.getBool();
    };
    integer("K", &p.k);
    boolean("EndOfLine", &p.end_of_line);
    boolean("EncodedByteAlign", &p.byte_align);
    integer("Columns", &p.columns);
    integer("Rows", &p.rows);
    boolean("EndOfBlock", &p.end_of_block);
    boolean("BlackIs1", &p.black_is_1);
    return p;
}

void zCCITTDraw::create_scale_table(Stream* stream, bool black_is_1, zSurfaceBase& surface,
                                    int columns, int box_width, int rows, int box_height_plus_1,
                                    int x, int y) {
    // Has to run first, as it clears the stream, the reader and any earlier decoder. Until a
    // decoder is set further down, rows come from the library's stream.
    set_up(surface, columns, box_width, rows, box_height_plus_1, x, y);
    stream_ = stream;
    black_is_1_ = black_is_1;
    reader_ = read_stream_row;
    // The raw data, read again from its start: not possible for an inline
    // image, whose bytes come from the content stream itself.
    Stream* raw = stream ? stream->getNextStream() : nullptr;
    if (library_rows_ || !raw || dynamic_cast<EmbedStream*>(stream->getBaseStream())) return;
    zFaxDecoder::Parameters p = fax_parameters(stream);
    // The caller's width replaces the one in the dictionary, since the column tables are built for
    // it and the decoder's runs index them.
    p.columns = columns;
    // The library's filter has read ahead: once its source is rewound, only
    // our decoder may read it.
    if (!zFaxDecoder::accepts(p)) return;
    raw->reset();
    // The decoder reads through a borrowed pointer, so the stream has to stay alive until the
    // drawing is done.
    decoder_ = std::make_unique<zFaxDecoder>(p, read_stream_bytes, raw);
    if (decoder_->reset())
        ++images_decoded_here_;
    else
        decoder_.reset();
}

void zCCITTDraw::create_scale_table(RowReader reader, void* source, zSurfaceBase& surface,
                                    int columns, int box_width, int rows, int box_height_plus_1,
                                    int x, int y) {
    // The reader has to fill (columns + 7) / 8 bytes per call, highest bit leftmost and 1 for
    // black, and return false at the end. The stream stays null here, which makes next_row pass
    // the caller's source.
    set_up(surface, columns, box_width, rows, box_height_plus_1, x, y);
    reader_ = reader;
    source_ = source;
}

void zCCITTDraw::set_up(zSurfaceBase& surface, int columns, int box_width, int rows,
                        int box_height_plus_1, int x, int y) {
    // The depth is checked before any member changes, so an exception leaves the object as it was.
    const int bits = surface.get_bits_per_pixel();
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        throw zSimpleEx("Invalid bits_per_pixel in zCCITTDraw::create_scale_table", 3);
    reader_ = nullptr;
    source_ = nullptr;
    stream_ = nullptr;
    decoder_.reset();
    // Negative sizes become 0, which gives empty tables and makes draw_rows return at once.
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    box_width_ = std::max(box_width, 0);
    bits_per_pixel_ = bits;
    rows_read_ = 0;

    column_table_ =
        scale_table(columns_, columns_ > 0 ? static_cast<long double>(box_width_) / columns_ : 0);
    // The quotient is narrowed to float on purpose of the expression's type; widening it can move
    // a source row to a neighbouring destination row.
    const float row_factor =
        rows_ > 0 ? static_cast<float>(static_cast<double>(box_height_plus_1) / rows_) : 0.0f;
    row_table_ = scale_table(rows_, row_factor);

    // first_[d]: the first source column on destination column d or after it.
    first_.assign(static_cast<std::size_t>(box_width_) + 1, -1);
    // Closes the last column, so that its span can be taken as a difference like the others.
    first_[static_cast<std::size_t>(box_width_)] = columns_;
    // Columns are visited in ascending order and only an unset entry is written, so the lowest
    // source column wins.
    for (int k = 0; k < columns_; ++k) {
        const auto d = static_cast<std::size_t>(column_table_[static_cast<std::size_t>(k)]);
        if (d < static_cast<std::size_t>(box_width_) && first_[d] < 0) first_[d] = k;
    }
    // Destination columns that no source column maps to take the start of their right neighbour
    // and so get a span of 0. Four columns on 8 give starts 0, 1, 2, 2, 3, 3, 4, 4 and spans 1, 1,
    // 0, 1, 0, 1, 0, 0, which add up to 4 again.
    for (int d = box_width_ - 1; d >= 0; --d)
        if (first_[static_cast<std::size_t>(d)] < 0)
            first_[static_cast<std::size_t>(d)] = first_[static_cast<std::size_t>(d) + 1];
    span_.assign(static_cast<std::size_t>(box_width_), 0);
    for (int d = 0; d < box_width_; ++d)
        span_[static_cast<std::size_t>(d)] =
            first_[static_cast<std::size_t>(d) + 1] - first_[static_cast<std::size_t>(d)];
    black_.assign(static_cast<std::size_t>(box_width_), 0);
    // A low end above the high end stands for no black so far; count_row narrows the range from
    // here.
    black_lo_ = box_width_;
    black_hi_ = -1;
    levels_.assign(static_cast<std::size_t>(box_width_), 0);
    row_bytes_.assign(static_cast<std::size_t>((columns_ + 7) / 8), 0);
    // The worst row alternates from a black first column: it has as many changes as columns, and
    // the closing entry comes on top.
    bit_line_.assign(static_cast<std::size_t>(columns_) + 2, columns_);

    // Position, size, memory and stride are taken once. If the surface is moved, resized or given
    // new memory before the drawing, the set-up has to be repeated.
    const zPoint2d origin = surface.get_origin();
    box_x_ = x + origin.get_x();
    box_y_ = y + origin.get_y();
    surface_width_ = surface.get_width();
    surface_height_ = surface.get_height();
    memory_ = surface.get_memory_ptr();
    stride_ = surface.get_stride();
}

// Produces the same form as the decoder: positions where the colour changes, starting from white.
// The byte 0x3C over 8 columns gives 2, 6 and 8 with last_ = 2, so black runs start at the even
// indices. A row that begins black has 0 as its first entry.
void zCCITTDraw::runs_of_bits() {
    int x = 0, n = 0, colour = 0;
    int* line = bit_line_.data();
    line[0] = 0;
    while (x < columns_) {
        const int e = next_change(row_bytes_.data(), x, columns_, colour);
        line[n] = e;
        if (e < columns_) {
            ++n;
            colour ^= 1;
        }
        x = e;
    }
    line[n] = columns_;
    line_ = line;
    last_ = n;
}

bool zCCITTDraw::next_row() {
    if (decoder_) {
        // An empty error text means the data simply ended; any other is latched for the library's
        // caller. Either way there are no more rows.
        if (!decoder_->next_row()) {
            if (!decoder_->error().empty()) zPDFLibrary::latch(decoder_->error().c_str());
            return false;
        }
        line_ = decoder_->line();
        last_ = decoder_->last();
        return true;
    }
    StreamSource stream_source{stream_, black_is_1_};
    void* source = stream_ ? &stream_source : source_;
    // The library reports trouble through the latch and not through the result, so a row that
    // arrives with an error latched is refused as well.
    if (!reader_(source, row_bytes_.data(), static_cast<int>(row_bytes_.size())) ||
        zPDFLibrary::latched())
        return false;
    runs_of_bits();
    return true;
}

void zCCITTDraw::count_row() {
    const int* col = column_table_.data();
    const int* first = first_.data();
    const int* span = span_.data();
    std::int32_t* black = black_.data();
    int lo = black_lo_, hi = black_hi_;
    // Black runs: from the end of each white run to the end of the next run.
    for (int i = 0; i < last_; i += 2) {
        const int a = line_[i];
        const int b = std::min(line_[i + 1], columns_);
        // Skips empty runs and runs beyond the last column, for which the table lookups would be
        // meaningless.
        if (a >= b) continue;
        const int da = col[a];
        const int db = col[b - 1];
        if (da == db) {
            black[da] += b - a;
        } else {
            // A run over several destination columns fills the inner ones completely and the outer
            // two in part. With 8 columns on 4 the starts are 0, 3, 5, 7: a run from 2 up to 6
            // adds 3 - 2 = 1, then the full span 2, then 6 - 5 = 1, four pixels in all.
            black[da] += first[da + 1] - a;
            for (int d = da + 1; d < db; ++d) black[d] += span[d];
            black[db] += b - first[db];
        }
        lo = std::min(lo, da);
        hi = std::max(hi, db);
    }
    black_lo_ = lo;
    black_hi_ = hi;
}

bool zCCITTDraw::compute_levels(int counted, int* lo_out, int* hi_out) {
    // No black at all: the caller writes the whole row white without computing levels.
    if (black_hi_ < 0) return false;
    const int lo = black_lo_;
    int hi = black_hi_;
    // Destination columns without a source column repeat the one before.
    while (hi + 1 < box_width_ && span_[static_cast<std::size_t>(hi) + 1] == 0) ++hi;
    const GreyTable& grey = grey_table();
    // Only this range of levels is refreshed. Outside it old values remain, which is why write_row
    // puts white there instead of reading them.
    for (int j = lo; j <= hi; ++j) {
        const auto index = static_cast<std::size_t>(j);
        const int s = span_[index];
        if (s == 0 && j > 0) {
            levels_[index] = levels_[index - 1];
            continue;
        }
        // The area behind the pixel: 2 rows of 3 columns are 6 pixels, and 2 black ones leave 4
        // white, level 170.
        const std::int64_t pixels = static_cast<std::int64_t>(counted) * s;
        const std::int64_t b = black_[index];
        const std::int64_t w = pixels - b;
        if (b == 0 && pixels > 0)
            levels_[index] = 255;
        else if (b < 256 && w < 256 && w >= 0)
            levels_[index] = grey.level[b][w];
        else
            levels_[index] = static_cast<std::uint8_t>(grey_level(w, b));
    }
    *lo_out = lo;
    *hi_out = hi;
    return true;
}

void zCCITTDraw::write_row(std::uint8_t* destination, bool any, int lo, int hi) {
    // The visible part in box columns. A box of width 20 at -5 on a surface 10 wide shows columns
    // 5 to 14.
    const int first = std::max(0, -box_x_);
    const int last = std::min(box_width_, surface_width_ - box_x_);
    if (first >= last) return;
    // Dividing 15 by 8 would give one byte, but such pixels occupy two.
    const int bytes = bits_per_pixel_ == 15 ? 2 : bits_per_pixel_ / 8;
    std::uint8_t* row = destination + static_cast<std::int64_t>(box_x_) * bytes;
    // [first, last) in three parts: white, levels, white.
    const int a = any ? std::clamp(lo, first, last) : last;
    // Without black both borders move to the right end, so the first white part covers everything
    // and the other two are empty.
    const int b = any ? std::clamp(hi + 1, first, last) : last;
    const PixelTables& t = pixel_tables();
    const std::uint8_t* levels = levels_.data();
    switch (bits_per_pixel_) {
        case 32:
            put_white(row + first * 4, a - first, t.p32[255]);
            put_levels(row + a * 4, levels + a, b - a, t.p32);
            put_white(row + b * 4, last - b, t.p32[255]);
            break;
        case 24:
            std::memset(row + first * 3, 0xFF, static_cast<std::size_t>(a - first) * 3);
            // The three channels of a grey are equal, so one fill per pixel is enough.
            for (int j = a; j < b; ++j) std::memset(row + j * 3, levels[j], 3);
            std::memset(row + b * 3, 0xFF, static_cast<std::size_t>(last - b) * 3);
            break;
        default: {
            const std::uint16_t* table = bits_per_pixel_ == 16 ? t.p16 : t.p15;
            put_white(row + first * 2, a - first, table[255]);
            put_levels(row + a * 2, levels + a, b - a, table);
            put_white(row + b * 2, last - b, table[255]);
            break;
        }
    }
}

void zCCITTDraw::draw_rows() {
    if (rows_ == 0 || columns_ == 0 || box_width_ == 0 || !memory_) return;
    // A box wholly to the side of the surface is still decoded row by row, but nothing is written.
    const bool visible = box_x_ < surface_width_ && box_x_ + box_width_ > 0;

    int k = 0;
    bool ended = false;
    while (k < rows_ && !ended) {
        const int row = row_table_[static_cast<std::size_t>(k)];
        // Destination rows only increase, so nothing below the surface needs decoding any more.
        if (box_y_ + row >= surface_height_) break;
        // Every source row on this destination row is decoded and counted.
        int counted = 0;
        while (k < rows_ && row_table_[static_cast<std::size_t>(k)] == row) {
            if (!next_row()) {
                // Rows already counted for this destination row are still drawn, averaged over the
                // number actually read.
                ended = true;
                break;
            }
            ++rows_read_;
            ++counted;
            ++k;
            count_row();
        }
        if (counted == 0) break;
        // Rows the source does not reach (an enlarged image) repeat this one.
        const int next = row_table_[static_cast<std::size_t>(k)];
        // Four rows with factor 2 lie at 0, 1, 3, 5 and end at 7, so the second is drawn twice, on
        // rows 1 and 2. When shrinking, the entry after the last row can equal the current one,
        // and the minimum of 1 still draws it. After an early end nothing is repeated.
        const int repeat = ended ? 1 : std::max(1, next - row);
        if (visible) {
            int lo = 0, hi = -1;
            const bool any = compute_levels(counted, &lo, &hi);
            for (int r = 0; r < repeat; ++r) {
                const int y = box_y_ + row + r;
                if (y >= surface_height_) break;
                // Rows above the surface are decoded and counted to keep the source in step, but
                // not written.
                if (y >= 0) write_row(memory_ + y * stride_, any, lo, hi);
            }
        }
        // Only the columns touched since the last reset are cleared, which keeps mostly white
        // pages cheap. Without this the counts would run on into the next destination row.
        if (black_hi_ >= 0)
            std::fill(black_.begin() + black_lo_, black_.begin() + black_hi_ + 1, 0);
        black_lo_ = box_width_;
        black_hi_ = -1;
    }
}
