/*
 * Checks the fax decoder by coding bitmaps in many ways, decoding them again and comparing the
 * rows with the bitmap's own. Encoders here, in the archive tools and in libtiff supply coded data
 * paired with the parameters that describe it; decode() feeds that data to the decoder through a
 * memory source, checks each coding line and turns it into pixels. The same data also goes through
 * the PDF library's filter, so that two decoders have to agree. Further tests cut, damage or
 * randomise the data. The last ones render whole pages with either decoder, chosen by a static
 * switch that render() sets and puts back.
 */
#include "pdfview/fax_decoder.h"

#include <Object.h>
//
#include <Dict.h>
#include <Stream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "pdfview/ccitt_draw.h"
#include "pdfview/pdf_image_dev.h"
#include "pdfview/pdf_library.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/pdf_test_support.h"
#include "tools/tests/generated_archive.h"

namespace {

using pdf_test::DepthSurface;
using Rows = std::vector<std::vector<bool>>;  // true: black

// The source behind read_memory. It only points at the data, so the string must outlive the
// decoder; pos never passes the string's end.
struct Memory {
    const std::string* data;
    std::size_t pos = 0;
    // Bytes handed out a call at the most, to cross the decoder's chunks.
    std::size_t step = 1 << 20;
};

int read_memory(void* source, std::uint8_t* buffer, int count) {
    auto* m = static_cast<Memory*>(source);
    // The smallest of the room in the buffer, the bytes left and step. At the end of the data this
    // is 0, which is what the decoder gets from then on. With step 3, a request for 100 bytes
    // returns 3 at the most, so codes get split between reads.
    const std::size_t n =
        std::min({static_cast<std::size_t>(count), m->data->size() - m->pos, m->step});
    std::copy_n(m->data->data() + m->pos, n, buffer);
    m->pos += n;
    return static_cast<int>(n);
}

// When reset is false the decoder refused its parameters, and rows and error stay empty.
struct Decoded {
    Rows rows;
    std::string error;
    bool reset = false;
};

// Every row our decoder gives, at most `limit`, each checked for a well-formed
// coding line.
Decoded decode(const std::string& data, const zFaxDecoder::Parameters& p, int limit = 100000,
               std::size_t step = 1 << 20) {
    // The decoder is given the address of m, so m has to be declared first and live as long as d.
    Memory m{&data, 0, step};
    zFaxDecoder d(p, read_memory, &m);
    Decoded out;
    out.reset = d.reset();
    // Leaves before p.columns is used as a vector size: a refused value such as -5 would turn into
    // a huge one there.
    if (!out.reset) return out;
    // The limit is tested before next_row, so no row is decoded and then dropped; the count
    // compared after the loop depends on this.
    while (static_cast<int>(out.rows.size()) < limit && d.next_row()) {
        // The line holds the columns where the colour changes, starting from white, and ends with
        // the row's width at index last(). In 10 columns, 2 white, 3 black and 5 white pixels give
        // 2, 5, 10 with last() 2; a white row is just 10 with last() 0.
        const int* line = d.line();
        EXPECT_GE(line[0], 0);
        // Only the first entry may be 0, for a row that starts black. After it each change lies
        // strictly right of the one before, so no later run is empty.
        for (int i = 1; i <= d.last(); ++i) EXPECT_LT(line[i - 1], line[i]) << i;
        EXPECT_EQ(line[d.last()], p.columns);
        std::vector<bool> row(static_cast<std::size_t>(p.columns), false);
        // Black runs start at the even entries. For 2, 5, 10 the loop sets columns 2 to 4 and
        // stops at i = 2. As i stays below last(), line[i + 1] is always a valid entry.
        for (int i = 0; i < d.last(); i += 2)
            for (int x = line[i]; x < line[i + 1]; ++x) row[static_cast<std::size_t>(x)] = true;
        out.rows.push_back(std::move(row));
    }
    EXPECT_EQ(d.rows_decoded(), static_cast<int>(out.rows.size()));
    out.error = d.error();
    return out;
}

// The rows of the library's own fax filter over the same data.
Rows library_decode(const std::string& data, const zFaxDecoder::Parameters& p, int rows) {
    // The loop below stops as soon as latched() is true, so anything left by an earlier test is
    // cleared first; otherwise no row would be read here.
    zPDFLibrary::init();
    zPDFLibrary::clear();
    auto* parms = new Dict(static_cast<XRef*>(nullptr));
    parms->add("K", Object(p.k));
    parms->add("Columns", Object(p.columns));
    parms->add("Rows", Object(p.rows));
    parms->add("EndOfLine", Object(p.end_of_line));
    parms->add("EncodedByteAlign", Object(p.byte_align));
    parms->add("EndOfBlock", Object(p.end_of_block));
    parms->add("BlackIs1", Object(p.black_is_1));
    auto* dict = new Dict(static_cast<XRef*>(nullptr));
    dict->add("Filter", Object(objName, "CCITTFaxDecode"));
    dict->add("DecodeParms", Object(parms));
    // The stream reads the caller's bytes in place, so data must stay alive until the stream is
    // gone. The dictionaries pass to the objects built on them, and the outermost filter, held by
    // the unique_ptr, takes the base stream with it.
    auto* base = new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(dict));
    std::unique_ptr<Stream> stream(base->addFilters(base->getDict()));
    stream->reset();
    Rows out;
    // Rows come packed and padded to a whole byte: 203 columns take 26 bytes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>((p.columns + 7) / 8));
    // A short read ends the loop, so a row that is only partly there is not returned.
    while (static_cast<int>(out.size()) < rows &&
           stream->doGetChars(static_cast<int>(bytes.size()), bytes.data()) ==
               static_cast<int>(bytes.size()) &&
           !zPDFLibrary::latched()) {
        std::vector<bool> row(static_cast<std::size_t>(p.columns));
        for (int x = 0; x < p.columns; ++x) {
            // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted down by 5.
            const bool bit = (bytes[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            // Without BlackIs1 a 0 bit is black, with it a 1 bit is; comparing the two covers both
            // cases and gives true for black.
            row[static_cast<std::size_t>(x)] = bit == p.black_is_1;
        }
        out.push_back(std::move(row));
    }
    zPDFLibrary::clear();
    return out;
}

// Brings a bitmap into the form that both decoders return, so that results can be compared with
// ==.
Rows rows_of(const mkarchive::Bitmap& b) {
    Rows out;
    for (int y = 0; y < b.height(); ++y) {
        std::vector<bool> row(static_cast<std::size_t>(b.width()));
        for (int x = 0; x < b.width(); ++x) row[static_cast<std::size_t>(x)] = b.black(x, y);
        out.push_back(std::move(row));
    }
    return out;
}

// libtiff's fax encoders, with their options (an encoder apart from ours).
std::string tiff_encode(const mkarchive::Bitmap& bitmap, int compression, std::uint32_t options) {
    using namespace pdf_test::detail;
    MemoryFile file;
    // libtiff does its reading and writing through these callbacks on `file`, which therefore has
    // to outlive the handle and still holds the bytes after it is closed.
    TIFF* tif = TIFFClientOpen("page", "w", &file, mem_read, mem_write, mem_seek, mem_close,
                               mem_size, mem_map, mem_unmap);
    if (!tif) throw std::runtime_error("libtiff could not open a file in memory");
    const auto h = static_cast<std::uint32_t>(bitmap.height());
    // The chain stops at the first field that fails. One strip of the full height keeps the coded
    // data in a single piece, which is what gets cut out below.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(bitmap.width())) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    // This tag belongs to the Group 3 codec, so for other compressions the options argument is
    // ignored.
    if (compression == COMPRESSION_CCITTFAX3)
        ok = ok && TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
    const tmsize_t size = static_cast<tmsize_t>(bitmap.stride()) * static_cast<tmsize_t>(h);
    ok = ok && TIFFWriteEncodedStrip(tif, 0, const_cast<std::uint8_t*>(bitmap.row(0)), size) >= 0;
    // The strip's place and length have to be asked for before TIFFClose, which frees the handle.
    const std::uint64_t offset = ok ? TIFFGetStrileOffset(tif, 0) : 0;
    const std::uint64_t count = ok ? TIFFGetStrileByteCount(tif, 0) : 0;
    TIFFClose(tif);
    // The range is checked against the file's size before the bytes are copied. Throwing here
    // keeps a failed encoding from looking like empty data to a decoder test.
    if (!ok || count == 0 || offset + count > file.data.size())
        throw std::runtime_error("libtiff could not encode the bitmap");
    return std::string(reinterpret_cast<const char*>(file.data.data() + offset),
                       static_cast<std::size_t>(count));
}

namespace g4 {

// The code is right-aligned in bits. Leading zeros belong to a code, so its length has to be kept
// beside it.
struct Code {
    std::uint16_t bits;
    std::uint8_t length;
};
#include "tools/mkarchive/g4_tables.inc"

// Packs codes into bytes, highest bit first. Putting 001 and then 00110101 writes 0x26 (00100110)
// and keeps the last three bits, 101, until more bits or align() complete the byte.
class BitWriter {
public:
    void put(std::uint32_t bits, int length) {
        // Bits already written out stay in the upper part of acc_ and are masked off below. The
        // value must fit in its length, or it would change the bits before it.
        acc_ = acc_ << length | bits;
        fill_ += length;
        while (fill_ >= 8) {
            fill_ -= 8;
            out_ += static_cast<char>((acc_ >> fill_) & 0xFF);
        }
    }
    void put(Code c) { put(c.bits, c.length); }
    void align() {
        // Fills up with zeros, so 3 waiting bits get 5 more. On a byte boundary it adds nothing,
        // and a second call is harmless.
        if (fill_ > 0) put(0, 8 - fill_);
    }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
    std::uint64_t acc_ = 0;
    int fill_ = 0;
};

// Writes a run as make-up codes, which are multiples of 64, and one terminating code for the
// remaining 0 to 63. A run of 6000 becomes 2560, 2560, 832 and 48. The terminating code is written
// even for 0, because it is what ends the run: 64 is make-up 64 and then 0.
void put_run(BitWriter& w, int run, bool black) {
    for (; run > 2560; run -= 2560) w.put(kSharedMakeUp[12]);
    if (run >= 64) {
        const int m = run / 64;
        // Up to 27 × 64 = 1728 each colour has its own table; longer make-up codes are shared by
        // both. The loop above leaves 2560 at the most, so m is at most 40 and the shared index at
        // most 12.
        w.put(m <= 27 ? (black ? kBlackMakeUp : kWhiteMakeUp)[m - 1] : kSharedMakeUp[m - 28]);
        run -= m * 64;
    }
    w.put((black ? kBlackTerminating : kWhiteTerminating)[run]);
}

// Group 4 coded in horizontal mode only (valid whatever the row above), each
// row byte-aligned when asked, with the end-of-block code when asked.
std::string horizontal_only(const mkarchive::Bitmap& b, bool align, bool end_of_block) {
    // Each row becomes alternating runs that start with white. A black row of 10 gives 0 and 10,
    // as the first pixel already differs from white; the step at x == width closes the last run,
    // and is tested first so that no pixel outside the row is read.
    BitWriter w;
    for (int y = 0; y < b.height(); ++y) {
        std::vector<int> runs;
        bool colour = false;
        int start = 0;
        for (int x = 0; x <= b.width(); ++x)
            if (x == b.width() || b.black(x, y) != colour) {
                runs.push_back(x - start);
                start = x;
                colour = !colour;
            }
        // Horizontal mode codes runs in pairs, white then black, so a row that ends in white gets
        // an empty black run: a white row of 10 is coded as 10 and 0.
        if (runs.size() % 2) runs.push_back(0);
        for (std::size_t i = 0; i < runs.size(); i += 2) {
            // 001 announces horizontal mode and has to precede each pair of runs.
            w.put(0x1, 3);
            put_run(w, runs[i], false);
            put_run(w, runs[i + 1], true);
        }
        if (align) w.align();
    }
    if (end_of_block) {
        // Two end-of-line codes in a row, eleven zeros and a one each, mark the end of a Group 4
        // block.
        w.put(0x001, 12);
        w.put(0x001, 12);
    }
    // Without this the last bits, when they do not fill a byte, would stay in the writer and be
    // lost.
    w.align();
    return w.bytes();
}

}  // namespace g4

// One bitmap in one coding, with the parameters that describe it.
struct Coded {
    const char* name;
    std::string data;
    zFaxDecoder::Parameters p;
};

// The same bitmap in every coding under test. A negative k stands for Group 4, 0 for rows coded in
// one dimension, and a positive k for a mix of one and two dimensions. The two helpers below take
// the parameters by value and change one field of the copy.
std::vector<Coded> codings(const mkarchive::Bitmap& b) {
    auto parms = [&](int k, bool align) {
        zFaxDecoder::Parameters p;
        p.k = k;
        p.columns = b.width();
        p.rows = b.height();
        p.byte_align = align;
        return p;
    };
    auto with_eol = [](zFaxDecoder::Parameters p) {
        p.end_of_line = true;
        return p;
    };
    auto without_eob = [](zFaxDecoder::Parameters p) {
        p.end_of_block = false;
        return p;
    };
    // Data and parameters have to match: aligned data goes with byte_align, and data written
    // without an end-of-block code goes with end_of_block off, so the row count is what ends it.
    return {
        {"G4 (ours)", mkarchive::encode_g4(b), parms(-1, false)},
        {"G4 (libtiff)", tiff_encode(b, COMPRESSION_CCITTFAX4, 0), parms(-1, false)},
        {"G3 1-D", tiff_encode(b, COMPRESSION_CCITTFAX3, 0), parms(0, false)},
        {"G3 2-D", tiff_encode(b, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING), parms(4, false)},
        {"G3 1-D, aligned end-of-line codes",
         tiff_encode(b, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS), parms(0, true)},
        {"G3 2-D, aligned end-of-line codes",
         tiff_encode(b, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS),
         parms(4, true)},
        {"1-D, byte-aligned rows without end-of-line codes",
         tiff_encode(b, COMPRESSION_CCITTRLE, 0), parms(0, true)},
        {"G3 1-D, EndOfLine", tiff_encode(b, COMPRESSION_CCITTFAX3, 0), with_eol(parms(0, false))},
        {"G3 2-D, EndOfLine", tiff_encode(b, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING),
         with_eol(parms(2, false))},
        {"G4 without EndOfBlock", mkarchive::encode_g4(b), without_eob(parms(-1, false))},
        {"G4 horizontal only", g4::horizontal_only(b, false, true), parms(-1, false)},
        {"G4 horizontal only, byte-aligned rows", g4::horizontal_only(b, true, true),
         parms(-1, true)},
        {"G4 horizontal only, byte-aligned rows, no end-of-block code",
         g4::horizontal_only(b, true, false), without_eob(parms(-1, true))},
        {"G3 1-D without EndOfBlock", tiff_encode(b, COMPRESSION_CCITTFAX3, 0),
         without_eob(parms(0, false))},
    };
}

// Widths are chosen around the byte size: one column, exactly 8, and 203, which leaves a partly
// filled last byte. Density ranges from even noise to sparse rows with long white runs.
std::vector<mkarchive::Bitmap> bitmaps() {
    std::vector<mkarchive::Bitmap> out;
    out.push_back(pdf_test::noise_bitmap(203, 61, 0.3, 9));
    out.push_back(pdf_test::noise_bitmap(1, 9, 0.5, 2));
    out.push_back(pdf_test::noise_bitmap(8, 17, 0.5, 3));
    out.push_back(pdf_test::block_bitmap(256, 64, 8, 5));
    out.push_back(pdf_test::noise_bitmap(1728, 12, 0.05, 4));
    // Runs longer than the largest make-up code: all white, all black, halves.
    mkarchive::Bitmap wide(6000, 4);
    // Row 0 is left as created and row 1 is filled. Row 2 has 3001 black and 2999 white pixels, so
    // both colours need the 2560 code; row 3 has a single black pixel after 5999 white ones.
    wide.fill(0, 1, 6000, 2);
    wide.fill(0, 2, 3001, 3);
    wide.fill(5999, 3, 6000, 4);
    out.push_back(wide);
    return out;
}

TEST(FaxDecoder, EveryCodingDecodesToTheBitmapAsTheLibraryDoes) {
    for (const mkarchive::Bitmap& b : bitmaps()) {
        const Rows expected = rows_of(b);
        for (const Coded& c : codings(b)) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(b.width()) + "x" +
                         std::to_string(b.height()));
            // Once with all the data in reach of one read, once with three bytes a read, so that
            // codes cross the borders between reads.
            for (std::size_t step : {std::size_t{1} << 20, std::size_t{3}}) {
                // The limit is far above the height of any bitmap here, so the decoder has to find
                // the end by itself; a surplus row would fail the comparison.
                const Decoded ours = decode(c.data, c.p, 100000, step);
                ASSERT_TRUE(ours.reset);
                EXPECT_EQ(ours.error, "");
                EXPECT_TRUE(ours.rows == expected) << ours.rows.size() << " rows";
            }
            EXPECT_TRUE(library_decode(c.data, c.p, b.height()) == expected);
            // BlackIs1 changes nothing in the coding line.
            zFaxDecoder::Parameters inverted = c.p;
            // The coding line holds positions of colour changes and not bits, so the parameter may
            // not affect it.
            inverted.black_is_1 = true;
            EXPECT_TRUE(decode(c.data, inverted).rows == expected);
        }
    }
}

// Tries every prefix, from no bytes to all of them. A cut inside a row must not yield that row
// with wrong pixels, and the count of rows may only grow with the data.
TEST(FaxDecoder, TruncatedDataGivesTheRowsBeforeTheCut) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(45, 12, 0.25, 7);
    const Rows expected = rows_of(b);
    for (const Coded& c : codings(b)) {
        SCOPED_TRACE(c.name);
        std::size_t previous = 0;
        for (std::size_t n = 0; n <= c.data.size(); ++n) {
            const Decoded d = decode(c.data.substr(0, n), c.p);
            // Fatal, because the loop below indexes expected by the decoded rows.
            ASSERT_LE(d.rows.size(), expected.size()) << n;
            for (std::size_t y = 0; y < d.rows.size(); ++y)
                ASSERT_TRUE(d.rows[y] == expected[y]) << n << " bytes, row " << y;
            // More data never gives fewer rows.
            EXPECT_GE(d.rows.size(), previous) << n;
            previous = d.rows.size();
        }
        // The last round had the whole data, so every row must have come out.
        EXPECT_EQ(previous, expected.size());
    }
}

TEST(FaxDecoder, BadCodesEndTheDataWithTheLibrarysMessage) {
    struct Case {
        const char* name;
        std::string data;
        int k, columns;
        std::string error;
        std::size_t rows;
    } cases[] = {
        // White make-up 64 (11011) then white 0 (00110101) in a 10-column row.
        {"row too long", std::string("\xD9\xA8", 2), 0, 10, "CCITTFax row is wrong length (64)", 0},
        // No white code starts with eight zero bits.
        {"bad white code", std::string("\x00\x80", 2), 0, 10,
         "Bad white code (0008) in CCITTFax stream", 0},
        // 0000001 is an extension code, not read here.
        {"bad 2-D code", std::string("\x02\x00", 2), -1, 10,
         "Bad two dim code (0001) in CCITTFax stream", 0},
        // A black row (horizontal: white 0, black 10), then VL3 under its
        // first change, left of the first column.
        {"left of the row", std::string("\x26\xA1\x01\x00", 4), -1, 10,
         "CCITTFax row is wrong length (-3)", 1},
        // White 2 (0111) then black make-up 64 (0000001111) in 10 columns.
        {"black run too long", std::string("\x70\x3C\x00", 3), 0, 10,
         "CCITTFax row is wrong length (64)", 0},
    };
    // Each case fixes both the exact message and the number of good rows before it. For the row
    // too long, 64 is the position reached in a row of 10 columns.
    for (const Case& c : cases) {
        zFaxDecoder::Parameters p;
        p.k = c.k;
        p.columns = c.columns;
        const Decoded d = decode(c.data, p);
        EXPECT_EQ(d.error, c.error) << c.name;
        EXPECT_EQ(d.rows.size(), c.rows) << c.name;
    }
    // Zeros in the middle of real data: the rows before them are right.
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(64, 100, 0.2, 8);
    for (const Coded& c : codings(b)) {
        std::string data = c.data;
        // Eight zero bytes are 64 zero bits, longer than any code, so decoding has to meet a bad
        // code there.
        std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2), 8, '\0');
        const Decoded d = decode(data, c.p);
        EXPECT_NE(d.error.find("CCITTFax stream"), std::string::npos) << c.name << d.error;
        // Bounds on both sides: the undamaged first half must give rows, and decoding must not run
        // on to all 100.
        EXPECT_GT(d.rows.size(), 10u) << c.name;
        EXPECT_LT(d.rows.size(), 100u) << c.name;
        const Rows expected = rows_of(b);
        // The last row is left out of the comparison. A code that began before the zeros may have
        // been completed by them into another valid one, so that row's pixels are not certain.
        for (std::size_t y = 0; y + 1 < d.rows.size(); ++y)
            EXPECT_TRUE(d.rows[y] == expected[y]) << c.name << " row " << y;
    }
}

TEST(FaxDecoder, HostileDataNeverRunsOutOfItsArrays) {
    // Seeded noise in every coding and width: decoding ends, and every row it
    // gives is a well-formed coding line (checked in decode; ASan checks the
    // reads and writes).
    std::mt19937 rng(11);
    long rows = 0;
    for (int round = 0; round < 300; ++round) {
        // Lengths from 0 to 399, so empty data occurs too.
        std::string data(rng() % 400, '\0');
        for (char& c : data) c = static_cast<char>(rng() & 0xFF);
        // Some rounds mostly ones or zeros, where long runs and EOLs hide.
        if (round % 3 == 1)
            for (char& c : data) c = static_cast<char>(c | 0xF7);
        // Only two bits of each byte can survive, which gives the long stretches of zeros that
        // end-of-line codes begin with.
        if (round % 3 == 2)
            for (char& c : data) c = static_cast<char>(c & 0x21);
        zFaxDecoder::Parameters p;
        // The divisors 3, 12, 24 and 48 step through the settings like digits, and all
        // combinations repeat after 96 rounds. Round 50 has k 2, 1 column, no alignment, no
        // end-of-line codes and end_of_block on. The kind of noise also follows round % 3, so it
        // is tied to k.
        p.k = std::vector<int>{-1, 0, 2}[static_cast<std::size_t>(round % 3)];
        p.columns = std::vector<int>{1, 13, 64, 1728}[static_cast<std::size_t>(round / 3 % 4)];
        p.byte_align = round / 12 % 2;
        p.end_of_line = round / 24 % 2;
        p.end_of_block = round / 48 % 2;
        p.rows = 5;
        // The check below permits at most 399 × 8 + 1 = 3193 rows. The limit is far higher, so a
        // decoder that went on past its data would fail the check instead of being cut short by
        // the limit.
        const Decoded d = decode(data, p, 200000);
        // Every row takes at least one bit.
        EXPECT_LE(d.rows.size(), data.size() * 8 + 1) << round;
        rows += static_cast<long>(d.rows.size());
    }
    // Guards against a decoder that passes by refusing everything.
    EXPECT_GT(rows, 0);
    // Columns the decoder cannot hold.
    for (int columns : {0, -5, (1 << 20) + 1}) {
        zFaxDecoder::Parameters p;
        p.columns = columns;
        EXPECT_FALSE(decode("\x80", p).reset) << columns;
    }
}

// ---- our decoder against the library's filter, drawn by the renderer

std::vector<std::uint32_t> render(zPDFDocument& doc, int page, double dpi, bool library_rows,
                                  std::string* error) {
    // Rounded to the nearest pixel: 200 points at 30 dpi are 83.3, so 83.
    const int w = static_cast<int>(doc.page_width(page) * dpi / 72 + 0.5);
    const int h = static_cast<int>(doc.page_height(page) * dpi / 72 + 0.5);
    DepthSurface s(32, w, h + 1);
    // Both renderings start from the same known bytes, so pixels the page does not touch compare
    // equal.
    s.fill_bytes(0x55);
    zPDFImageDev device(&s);
    // The switch is static and applies to every drawing after it, so it is set for this page and
    // turned off again below. Catching the exception lets that reset run after a failed page too,
    // and keeps what was drawn so far for the comparison.
    zCCITTDraw::set_library_rows(library_rows);
    try {
        doc.render_page(device, page, dpi);
    } catch (const zSimpleEx& e) {
        *error = e.get_message().c_str();
    }
    zCCITTDraw::set_library_rows(false);
    std::vector<std::uint32_t> out;
    // Goes over the whole surface, including the extra row below the page, so drawing past the
    // bottom edge is compared as well.
    for (int y = 0; y < s.get_height(); ++y)
        for (int x = 0; x < s.get_width(); ++x) out.push_back(s.raw(x, y));
    return out;
}

TEST(FaxDecoder, PagesDrawTheSameAsThroughTheLibrarysFilter) {
    std::vector<std::filesystem::path> documents;
    const std::filesystem::path archive = generated_archive::tiny_archive();
    ASSERT_FALSE(archive.empty());
    for (const auto& e : std::filesystem::recursive_directory_iterator(archive))
        if (e.path().extension() == ".pdf" && e.path().filename() != "Manual.pdf")
            documents.push_back(e.path());
    // A directory iterator gives no fixed order; sorting makes the runs repeatable.
    std::sort(documents.begin(), documents.end());
    ASSERT_FALSE(documents.empty());
    for (const char* name : {"ccitt-variants.pdf", "two-filters.pdf", "inline-images.pdf"}) {
        documents.push_back(device_test::test_document(name));
        ASSERT_TRUE(std::filesystem::exists(documents.back())) << name;
    }
    // The counter is static and other tests may already have raised it, so only the difference
    // counts.
    const long long before = zCCITTDraw::images_decoded_here();
    int pages = 0;
    for (const auto& path : documents) {
        auto doc = zPDFDocument::open(zString(path.c_str()));
        for (int page = 1; page <= doc->page_count(); ++page) {
            for (double dpi : {30.0, 100.0}) {
                std::string ours_error, library_error;
                const auto ours = render(*doc, page, dpi, false, &ours_error);
                const auto library = render(*doc, page, dpi, true, &library_error);
                EXPECT_TRUE(ours == library)
                    << path.filename() << " page " << page << " at " << dpi;
                // Pages that fail must fail with the same message in both ways; two empty strings
                // mean that neither did.
                EXPECT_EQ(ours_error, library_error) << path.filename() << " page " << page;
            }
            ++pages;
        }
    }
    EXPECT_GT(pages, 6);
    // Shows that our decoder was really at work. If the pages had all gone through the library's
    // filter, the two renderings would agree and prove nothing.
    EXPECT_GT(zCCITTDraw::images_decoded_here() - before, pages);
}

}  // namespace

// Draws the same image once inline and once as an object and expects equal pixels, while the
// counter shows which way each was read.
TEST(FaxDecoder, InlineImagesAreReadThroughTheLibrarysFilter) {
    // Their data cannot be read again from its start: the library's filter
    // reads it, and the operators after it are still read.
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(96, 48, 0.3, 21);
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, pdf_test::Coding::g4);
    // EI marks the end of inline data, so coded bytes that happened to contain it would make the
    // page ambiguous. If the bitmap or its seed changes, this may need another seed.
    ASSERT_EQ(image.data.find("EI"), std::string::npos);
    // The blue rectangle comes after the image on both pages. It can only match if reading went on
    // at the right place behind the inline data.
    const std::string inline_image =
        "q 200 0 0 100 0 0 cm BI /W 96 /H 48 /BPC 1 /CS /G /F /CCF "
        "/DP << /K -1 /Columns 96 /Rows 48 >> ID\n" +
        image.data + "\nEI Q\n0 0 1 rg 10 10 20 20 re f\n";
    const std::string as_object = "0 0 1 rg 10 10 20 20 re f\n";
    pdf_test::TempFile inline_file(pdf_test::one_page_pdf(200, 100, nullptr, inline_image));
    pdf_test::TempFile object_file(pdf_test::one_page_pdf(200, 100, &image, as_object));
    auto inline_doc = zPDFDocument::open(zString(inline_file.path().c_str()));
    auto object_doc = zPDFDocument::open(zString(object_file.path().c_str()));
    std::string inline_error, object_error;
    const long long before = zCCITTDraw::images_decoded_here();
    const auto drawn_inline = render(*inline_doc, 1, 72, false, &inline_error);
    // The inline image leaves the counter alone, and the image object raises it by exactly one.
    EXPECT_EQ(zCCITTDraw::images_decoded_here(), before);
    const auto drawn_object = render(*object_doc, 1, 72, false, &object_error);
    EXPECT_EQ(zCCITTDraw::images_decoded_here(), before + 1);
    EXPECT_EQ(inline_error, "");
    EXPECT_EQ(object_error, "");
    EXPECT_TRUE(drawn_inline == drawn_object);
    // The image is there: not every pixel is the one the surface was filled with.
    EXPECT_GT(std::count(drawn_inline.begin(), drawn_inline.end(), 0xFFFFFFu) +
                  std::count(drawn_inline.begin(), drawn_inline.end(), 0u),
              1000);
}
