/*
 * Turns CCITT fax bits into rows of run ends. reset sizes the arrays and settles how the first row
 * is coded, so it must come before next_row. Each next_row runs decode_1d or decode_2d, then
 * end_of_row consumes what separates the rows and picks the coding of the next. Codes are looked
 * up in prebuilt tables. line_ outlives a call because decode_2d reads it as the previous row
 * before overwriting it.
 */
#include "pdfview/fax_decoder.h"

#include <algorithm>
#include <cstdio>

namespace {

// The code is right-aligned, so its length is needed to tell leading zeros: 0x07 in 6 bits is
// 000111, a white run of 1, but in 4 bits 0111, a white run of 2.
struct Code {
    std::uint16_t code;
    std::uint8_t bits;
};

// The modified Huffman codes: terminating runs 0 to 63 and make-up runs 64 to
// 1728 of each colour, and the make-up runs 1792 to 2560 both share.
constexpr Code white_terminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
constexpr Code white_make_up[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8},
    {0x65, 8}, {0x68, 8}, {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9},
    {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9}, {0xD8, 9}, {0xD9, 9}, {0xDA, 9},
    {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};
constexpr Code black_terminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
    {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
};
constexpr Code black_make_up[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
constexpr Code shared_make_up[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

// Each width is that of the longest code in its table, so one look-up settles any code; white
// needs 12 for the shared make-up codes.
constexpr int white_bits = 12;
constexpr int black_bits = 13;
constexpr int mode_bits = 7;

// The order matters: decode_2d gets the offset by subtracting v0 or vl1, so vr2 gives 4 - 2 = 2
// columns.
enum Mode : std::uint8_t { pass, horizontal, v0, vr1, vr2, vr3, vl1, vl2, vl3 };

struct Entry {
    std::int16_t value;  // run length or mode
    std::uint8_t bits;   // 0: no code starts with these bits
};

// Look-up by the next `width` bits: every index that starts with a code holds it.
struct Tables {
    // Zeroed so that an index no code fills keeps bits at 0, the mark of a bad code.
    Entry white[1 << white_bits] = {};
    Entry black[1 << black_bits] = {};
    Entry mode[1 << mode_bits] = {};

    // Puts the code at the top of the index and fills every value of the free low bits. Black run
    // 2 is 11 in 2 bits; width 13 leaves 11 free, so indices 6144 to 8191 hold it.
    static void put(Entry* table, int width, unsigned code, int bits, int value) {
        const int free = width - bits;
        for (unsigned low = 0; low < (1u << free); ++low)
            table[(code << free) | low] =
                Entry{static_cast<std::int16_t>(value), static_cast<std::uint8_t>(bits)};
    }
    Tables() {
        for (int i = 0; i < 64; ++i) {
            put(white, white_bits, white_terminating[i].code, white_terminating[i].bits, i);
            put(black, black_bits, black_terminating[i].code, black_terminating[i].bits, i);
        }
        for (int i = 0; i < 27; ++i) {
            put(white, white_bits, white_make_up[i].code, white_make_up[i].bits, 64 * (i + 1));
            put(black, black_bits, black_make_up[i].code, black_make_up[i].bits, 64 * (i + 1));
        }
        for (int i = 0; i < 13; ++i) {
            put(white, white_bits, shared_make_up[i].code, shared_make_up[i].bits, 1792 + 64 * i);
            put(black, black_bits, shared_make_up[i].code, shared_make_up[i].bits, 1792 + 64 * i);
        }
        put(mode, mode_bits, 0x1, 1, v0);
        put(mode, mode_bits, 0x3, 3, vr1);
        put(mode, mode_bits, 0x2, 3, vl1);
        put(mode, mode_bits, 0x1, 3, horizontal);
        put(mode, mode_bits, 0x1, 4, pass);
        put(mode, mode_bits, 0x3, 6, vr2);
        put(mode, mode_bits, 0x2, 6, vl2);
        put(mode, mode_bits, 0x3, 7, vr3);
        put(mode, mode_bits, 0x2, 7, vl3);
    }
};

// Built once, on the first call, and only read afterwards, so all decoders share it.
const Tables& tables() {
    static const Tables t;
    return t;
}

constexpr int end_of_line_code = 0x001;
constexpr int chunk_size = 16384;
constexpr int max_columns = 1 << 20;

}  // namespace

zFaxDecoder::zFaxDecoder(const Parameters& parameters, ByteSource read, void* source)
    : p_(parameters), read_(read), source_(source), columns_(parameters.columns) {}

// Places each byte right below the bits already held, which needs word_ to be zero below count_;
// the left shift in skip keeps it so. The loop ends with at least 57 bits unless the source runs
// out, enough for the widest peek.
void zFaxDecoder::refill() {
    while (count_ <= 56) {
        if (chunk_pos_ >= chunk_len_) {
            if (source_ended_) return;
            chunk_len_ = read_(source_, chunk_.data(), chunk_size);
            chunk_pos_ = 0;
            if (chunk_len_ <= 0) {
                chunk_len_ = 0;
                source_ended_ = true;
                return;
            }
        }
        word_ |= static_cast<std::uint64_t>(chunk_[static_cast<std::size_t>(chunk_pos_++)])
                 << (56 - count_);
        count_ += 8;
    }
}

bool zFaxDecoder::fail(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return fail(text);
}

bool zFaxDecoder::fail(const char* text) {
    if (error_.empty()) error_ = text;
    ended_ = true;
    return false;
}

bool zFaxDecoder::accepts(const Parameters& parameters) {
    return parameters.columns >= 1 && parameters.columns <= max_columns;
}

bool zFaxDecoder::reset() {
    word_ = 0;
    count_ = 0;
    chunk_.assign(chunk_size, 0);
    chunk_pos_ = chunk_len_ = 0;
    source_ended_ = false;
    overrun_ = false;
    rows_ = 0;
    error_.clear();
    // Stays set when the parameters are refused, so next_row then answers false without touching
    // line_.
    ended_ = true;
    if (!accepts(p_)) return false;
    // Room for a run end per column, the final one and the padding the
    // reference walk reads past the last change.
    line_.assign(static_cast<std::size_t>(columns_) + 2, columns_);
    reference_.assign(static_cast<std::size_t>(columns_) + 4, columns_);
    last_ = 0;
    // An all-white row, the reference of a first row coded in two dimensions.
    line_[0] = columns_;
    ended_ = false;
    end_of_line_ = p_.end_of_line;
    // Negative k codes every row in two dimensions, zero every row in one; with positive k a tag
    // bit decides, 1 meaning one dimension.
    next_2d_ = p_.k < 0;
    while (more() && peek(12) == 0) skip(1);
    // A code found here turns end_of_line_ on even if the parameters did not, and end_of_row then
    // searches for one between rows.
    if (peek(12) == end_of_line_code) {
        skip(12);
        end_of_line_ = true;
    }
    if (p_.k > 0) {
        next_2d_ = !peek(1);
        skip(1);
    }
    return true;
}

// Adds make-up codes until a terminating code, below 64, closes the run: white 200 is 192 (010111)
// plus 8 (10011).
int zFaxDecoder::run(int black) {
    int total = 0;
    for (;;) {
        if (!more()) {
            ended_ = true;
            return -1;
        }
        const unsigned bits = peek(black_bits);
        const Entry e = black ? tables().black[bits] : tables().white[bits >> 1];
        if (e.bits == 0) {
            fail(black ? "Bad black code (%04x) in CCITTFax stream"
                       : "Bad white code (%04x) in CCITTFax stream",
                 static_cast<int>(black ? bits : bits >> 1));
            return -1;
        }
        skip(e.bits);
        total += e.value;
        if (e.value < 64) return total;
        // Checked after each make-up code, so a long chain of them cannot overflow total.
        if (total > columns_) {
            fail("CCITTFax row is wrong length (%d)", total);
            return -1;
        }
    }
}

// The parity of last_ is the colour of the run ending there. The other colour opens a new entry,
// the same colour extends this one: with ends 0, 5, an empty white run changes nothing and a black
// run of 3 then turns 5 into 8. Ends grow strictly, so last_ never passes the columns.
bool zFaxDecoder::add(int a1, int black) {
    int& a0 = line_[static_cast<std::size_t>(last_)];
    if (a1 <= a0) return true;
    if (a1 > columns_) return fail("CCITTFax row is wrong length (%d)", a1);
    if ((last_ & 1) ^ black) ++last_;
    line_[static_cast<std::size_t>(last_)] = a1;
    return true;
}

// A left offset can put the change before the last end, so ends at or beyond it are dropped: with
// ends 3, 10 and a1 = 2, last_ returns to 0 and the line is just 2.
bool zFaxDecoder::add_back(int a1, int black) {
    const int a0 = line_[static_cast<std::size_t>(last_)];
    if (a1 > a0) return add(a1, black);
    if (a1 < a0) {
        if (a1 < 0) return fail("CCITTFax row is wrong length (%d)", a1);
        while (last_ > 0 && a1 <= line_[static_cast<std::size_t>(last_) - 1]) --last_;
        line_[static_cast<std::size_t>(last_)] = a1;
    }
    return true;
}

// Rows start white, so one that begins with black codes an empty white run first.
bool zFaxDecoder::decode_1d() {
    line_[0] = 0;
    last_ = 0;
    int black = 0;
    while (line_[static_cast<std::size_t>(last_)] < columns_) {
        const int length = run(black);
        if (length < 0 || !add(line_[static_cast<std::size_t>(last_)] + length, black))
            return false;
        black ^= 1;
    }
    return true;
}

bool zFaxDecoder::decode_2d() {
    // The reference line: this row's run ends up to the last below the
    // columns, then the columns.
    {
        int i = 0;
        while (i < last_ && line_[static_cast<std::size_t>(i)] < columns_) {
            reference_[static_cast<std::size_t>(i)] = line_[static_cast<std::size_t>(i)];
            ++i;
        }
        // The walk below stops at the first of these; entries further on are
        // never reached (and are in the array whatever they hold).
        std::fill_n(reference_.begin() + i, 4, columns_);
    }
    const int* ref = reference_.data();
    // Index bound of the reference walk: entry b1 + 1 must stay inside.
    const int ref_end = static_cast<int>(reference_.size()) - 2;
    line_[0] = 0;
    last_ = 0;
    int black = 0;
    // Not advanced before the first code: a reference row that begins with black has its first end
    // at 0, and v0 must be able to repeat it.
    int b1 = 0;
    auto a0 = [this] { return line_[static_cast<std::size_t>(last_)]; };
    // Steps by two to stay on ends of the colour in progress.
    auto advance = [&] {
        while (b1 < ref_end && ref[b1] <= a0() && ref[b1] < columns_) b1 += 2;
        if (b1 > ref_end) b1 = ref_end;
    };
    while (a0() < columns_) {
        if (!more()) {
            ended_ = true;
            return false;
        }
        const unsigned bits = peek(mode_bits);
        const Entry e = tables().mode[bits];
        if (e.bits == 0) return fail("Bad two dim code (%04x) in CCITTFax stream", int(bits));
        skip(e.bits);
        switch (e.value) {
            // The run continues past two reference ends without changing colour, so black stays as
            // it is and the next run lengthens the same entry.
            case pass:
                if (!add(ref[b1 + 1], black)) return false;
                if (ref[b1 + 1] < columns_ && b1 + 2 <= ref_end) b1 += 2;
                break;
            case horizontal: {
                const int first = run(black);
                if (first < 0) return false;
                const int second = run(black ^ 1);
                if (second < 0) return false;
                if (!add(a0() + first, black)) return false;
                // When the first run fills the row the second is not added, but its code has been
                // read, so the bits stay in step.
                if (a0() < columns_ && !add(a0() + second, black ^ 1)) return false;
                advance();
                break;
            }
            case v0:
            case vr1:
            case vr2:
            case vr3:
                if (!add(ref[b1] + (e.value - v0), black)) return false;
                black ^= 1;
                if (a0() < columns_) {
                    if (b1 < ref_end) ++b1;
                    advance();
                }
                break;
            default:
                if (!add_back(ref[b1] - (e.value - vl1 + 1), black)) return false;
                black ^= 1;
                if (a0() < columns_) {
                    // After a left offset an earlier reference end may lie ahead again. With
                    // reference ends 2, 9, 10, 20 and b1 = 2, vl3 puts the change at 10 - 3 = 7,
                    // and the next is measured from 9; stepping forward would give 20.
                    if (b1 > 0)
                        --b1;
                    else
                        ++b1;
                    advance();
                }
                break;
        }
    }
    return true;
}

// After a row: the end-of-line code, fill bits, the byte alignment, the tag of
// the next row and the end of the block, in the library's order.
bool zFaxDecoder::end_of_row() {
    bool got_end_of_line = false;
    if (!p_.end_of_block && p_.rows > 0 && rows_ == p_.rows) {
        ended_ = true;
    } else if (end_of_line_ || !p_.byte_align) {
        // When end-of-line codes are expected, anything before one is skipped; otherwise only zero
        // fill is. The code is eleven zeros and a one, so skipping only while twelve zeros lie
        // ahead leaves it whole.
        if (end_of_line_) {
            while (more() && peek(12) != end_of_line_code) skip(1);
        } else {
            while (more() && peek(12) == 0) skip(1);
        }
        if (more() && peek(12) == end_of_line_code) {
            skip(12);
            got_end_of_line = true;
        }
    }
    // Bytes enter word_ whole, so count_ & 7 is the rest of the current byte: with 61 bits held, 5
    // are dropped.
    if (p_.byte_align && !got_end_of_line) skip(count_ & 7);
    if (!more()) ended_ = true;
    if (!ended_ && p_.k > 0) {
        next_2d_ = !peek(1);
        skip(1);
    }
    // Here no search was made above, so both codes of the block end are tested together; taking
    // the first leaves the second to the next test.
    if (p_.end_of_block && !end_of_line_ && p_.byte_align && peek(24) == 0x001001) {
        skip(12);
        got_end_of_line = true;
    }
    if (p_.end_of_block && got_end_of_line && peek(12) == end_of_line_code) {
        skip(12);
        if (p_.k > 0) skip(1);
        // Without negative k a block ends in six codes: two already taken and four here.
        if (p_.k >= 0) {
            for (int i = 0; i < 4; ++i) {
                if (peek(12) != end_of_line_code) return fail("Bad RTC code in CCITTFax stream");
                skip(12);
                if (p_.k > 0) skip(1);
            }
        }
        ended_ = true;
    }
    // True even when ended_ was just set: the row in line_ still counts, and the following
    // next_row answers false.
    return true;
}

bool zFaxDecoder::next_row() {
    if (ended_) return false;
    const bool ok = next_2d_ ? decode_2d() : decode_1d();
    // A row finished with bits past the end is one cut short.
    if (!ok || overrun_) {
        ended_ = true;
        return false;
    }
    // Counted first, because end_of_row compares rows_ with the expected number of rows.
    ++rows_;
    return end_of_row();
}
