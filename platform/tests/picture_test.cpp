/*
 * Builds BMP and PCX files byte by byte and checks that the decoder returns the right pixels or
 * refuses with a reason. A picture is described by a function from a position to an index into
 * palette16; the writers turn it into a file and expect_pixels compares the decoded raster with
 * the same function, so both sides share one source. Other tests patch, shorten or overstate
 * headers, to show that a size is refused before a buffer is made for it.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "temp_directory.h"

namespace {

using namespace vxp;
using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
};

// Components are multiples of 8, so that every depth down to five bits per
// component holds them exactly.
const Rgb palette16[16] = {
    {0, 0, 0},     {248, 0, 0},     {0, 248, 0},   {0, 0, 248},   {248, 248, 0}, {0, 248, 248},
    {248, 0, 248}, {248, 248, 248}, {128, 64, 32}, {32, 64, 128}, {64, 128, 32}, {200, 16, 96},
    {16, 200, 96}, {96, 16, 200},   {40, 80, 120}, {120, 80, 40},
};

// Low byte first, as both BMP fields and the halves in put32 need it.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A picture as a grid of palette indexes.
using Indexes = std::function<int(int x, int y)>;

// What make_bmp writes: the header fields and the pixels as palette indexes.
struct BmpFixture {
    // The height is positive even for a top-down picture; make_bmp writes the sign. For a paletted
    // picture an index must also fit the bit depth.
    int width, height, bits;
    int compression;  // 0 plain, 1 RLE8, 2 RLE4
    bool top_down;
    int colours;  // palette entries used by the index function
    // Has to return 0 to 15, since it indexes palette16.
    Indexes index;
};

// Encodes one row as pairs of count and index, closed by the end-of-line mark 0 0. A count is one
// byte, so longer runs are split at 255. With runs16, row 0 of 17 pixels becomes five runs of
// three and one of two: 3 0, 3 1, 3 2, 3 3, 3 4, 2 5, then 0 0, which is 14 bytes.
Bytes rle8_rows(const BmpFixture& s, int y) {
    Bytes out;
    for (int x = 0; x < s.width;) {
        int v = s.index(x, y), n = 1;
        while (x + n < s.width && n < 255 && s.index(x + n, y) == v) ++n;
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(v));
        x += n;
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes rle4_rows(const BmpFixture& s, int y) {
    Bytes out;
    for (int x = 0; x < s.width;) {
        int v = s.index(x, y), n = 1;
        while (x + n < s.width && n < 255 && s.index(x + n, y) == v) ++n;
        out.push_back(static_cast<std::uint8_t>(n));
        // A four-bit run alternates between the two halves of this byte, so a run of one colour
        // needs the index in both: 5 becomes 0x55. The count is still in pixels.
        out.push_back(static_cast<std::uint8_t>(v << 4 | v));
        x += n;
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A BMP written by hand, independent of the decoder under test.
Bytes make_bmp(const BmpFixture& s) {
    // Built first, because the file size and the image size in the header depend on its length.
    Bytes pixels;
    const bool paletted = s.bits <= 8;
    for (int row = 0; row < s.height; ++row) {
        // BMP rows are stored from the bottom up unless the height is negative, so the first row
        // written is normally the last of the picture.
        int y = s.top_down ? row : s.height - 1 - row;
        if (s.compression == 1) {
            Bytes r = rle8_rows(s, y);
            pixels.insert(pixels.end(), r.begin(), r.end());
            continue;
        }
        if (s.compression == 2) {
            Bytes r = rle4_rows(s, y);
            pixels.insert(pixels.end(), r.begin(), r.end());
            continue;
        }
        Bytes line;
        std::uint32_t acc = 0;
        int acc_bits = 0;
        for (int x = 0; x < s.width; ++x) {
            int i = s.index(x, y);
            const Rgb& c = palette16[i];
            if (paletted) {
                // The leftmost pixel ends up in the highest bits of the byte.
                acc = acc << s.bits | static_cast<std::uint32_t>(i);
                acc_bits += s.bits;
                if (acc_bits == 8) {
                    line.push_back(static_cast<std::uint8_t>(acc));
                    acc = 0;
                    acc_bits = 0;
                }
            } else if (s.bits == 16) {
                // Five bits for each component, with red on top: (200, 16, 96) becomes 25, 2, 12,
                // packed as 0x644C.
                put16(line, (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            } else {
                line.push_back(c.b);
                line.push_back(c.g);
                line.push_back(c.r);
                if (s.bits == 32) line.push_back(0x5A);  // an unused byte that is not 0
            }
        }
        // A last byte that is not full is moved up, so its pixels start at the high end. A 1-bit
        // row of 13 pixels leaves five bits, shifted by 3. The row is then filled to a multiple of
        // four bytes.
        if (acc_bits > 0) line.push_back(static_cast<std::uint8_t>(acc << (8 - acc_bits)));
        while (line.size() % 4) line.push_back(0);
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    // The end-of-bitmap mark 0 1, needed only by the run-length forms.
    if (s.compression) {
        pixels.push_back(0);
        pixels.push_back(1);
    }
    Bytes b;
    int palette_entries = paletted ? 1 << s.bits : 0;
    // File header, info header and four bytes for each palette entry: 1078 for 8 bits, 54 without
    // a palette.
    std::uint32_t offset = 14 + 40 + 4 * palette_entries;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(s.width));
    // Written as an unsigned bit pattern; a negative height marks the rows as running from the top
    // down.
    put32(b, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(s.bits));
    put32(b, static_cast<std::uint32_t>(s.compression));
    put32(b, static_cast<std::uint32_t>(pixels.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, static_cast<std::uint32_t>(palette_entries));
    put32(b, 0);
    for (int i = 0; i < palette_entries; ++i) {
        // The colours repeat every 16 entries, so that a 256-entry palette is full.
        const Rgb& c = palette16[i % 16];
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The two top bits mark a count, which leaves six bits and a longest run of 63. A single byte of
// 0xC0 or more would be read as a count, so it is written as a run of one: 200 becomes C1 C8,
// while a single 64 stays as it is.
void pcx_encode(Bytes& out, const Bytes& line) {
    for (std::size_t x = 0; x < line.size();) {
        std::uint8_t v = line[x];
        std::size_t n = 1;
        while (x + n < line.size() && n < 63 && line[x + n] == v) ++n;
        if (n > 1 || v >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
        out.push_back(v);
        x += n;
    }
}

// planes 1: 8-bit paletted; planes 3: 24-bit, one plane per component.
Bytes make_pcx(int width, int height, int planes, const Indexes& index) {
    // Rounded up to an even length, 7 to 8. The box edges here are stored in one byte, so 3 +
    // width - 1 may not pass 255; the widest picture used is 250.
    int bytes_per_line = (width + 1) & ~1;
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[4] = 3;  // xmin 3, ymin 7: the size is max - min + 1
    b[6] = 7;
    b[8] = static_cast<std::uint8_t>(3 + width - 1);
    b[10] = static_cast<std::uint8_t>(7 + height - 1);
    b[12] = 72;
    b[14] = 72;
    b[65] = static_cast<std::uint8_t>(planes);
    b[66] = static_cast<std::uint8_t>(bytes_per_line);
    b[68] = 1;
    for (int y = 0; y < height; ++y) {
        for (int p = 0; p < planes; ++p) {
            // Lines and planes are encoded one by one, so a run does not cross from one into the
            // next. The padding byte stays 0.
            Bytes line(bytes_per_line, 0);
            for (int x = 0; x < width; ++x) {
                int i = index(x, y);
                const Rgb& c = palette16[i];
                line[x] = planes == 1 ? static_cast<std::uint8_t>(i)
                          : p == 0    ? c.r
                          : p == 1    ? c.g
                                      : c.b;
            }
            pcx_encode(b, line);
        }
    }
    // The palette sits at the end of the file: a marker byte and 256 entries of three bytes, 769
    // in all.
    if (planes == 1) {
        b.push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            const Rgb& c = palette16[i % 16];
            b.push_back(c.r);
            b.push_back(c.g);
            b.push_back(c.b);
        }
    }
    return b;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = dir_.file(name);
        EXPECT_TRUE(fs::replace_file(path, bytes.data(), bytes.size()));
        return path;
    }

    // Every pixel of the buffer against the index function.
    // five_bit: the picture held five bits per component, which the decoder
    // widens in its own way; those five bits must survive.
    static void expect_pixels(const Raster& r, int width, int height, const Indexes& index,
                              const std::string& what, bool five_bit = false) {
        // These ASSERTs leave only this helper, not the test that called it. They stop the loops
        // from reading a raster of the wrong size and from repeating one fault for every pixel.
        ASSERT_EQ(r.width(), width) << what;
        ASSERT_EQ(r.height(), height) << what;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb& c = palette16[index(x, y)];
                if (!five_bit) {
                    ASSERT_EQ(r.pixel_at(x, y), pack_colour(r.format(), c.r, c.g, c.b))
                        << what << " at " << x << "," << y;
                    continue;
                }
                std::uint8_t red, green, blue;
                // The low three bits may differ after widening, so they are shifted away: 200 has
                // to come back as 25 in the top five bits.
                unpack_colour(r.format(), r.pixel_at(x, y), &red, &green, &blue);
                ASSERT_EQ(red >> 3, c.r >> 3) << what << " at " << x << "," << y;
                ASSERT_EQ(green >> 3, c.g >> 3) << what << " at " << x << "," << y;
                ASSERT_EQ(blue >> 3, c.b >> 3) << what << " at " << x << "," << y;
            }
        }
    }

    vxp_test::TempDirectory dir_{"vx-picture"};
};

// Neighbours differ and rows are shifted against each other, so swapped pixels or a picture turned
// upside down would show. runs16 holds each index for three pixels, which gives the run-length
// forms something to pack.
const Indexes diagonal16 = [](int x, int y) { return (x + 2 * y) % 16; };
const Indexes runs16 = [](int x, int y) { return (x / 3 + y) % 16; };

TEST_F(PictureTest, BmpDepthsAndLayoutsDecodeIntoEveryFormat) {
    struct Case {
        const char* name;
        BmpFixture fixture;
    };
    // The widths are chosen so that rows do not end evenly: 13 one-bit pixels and 7 four-bit
    // pixels leave a byte part full, and 5 pixels of 24 bits take 15 bytes and one of padding.
    const Case cases[] = {
        {"1 bit", {13, 5, 1, 0, false, 2, [](int x, int y) { return (x + y) % 2; }}},
        {"4 bits", {7, 4, 4, 0, false, 16, diagonal16}},
        {"8 bits", {5, 3, 8, 0, false, 16, diagonal16}},
        {"16 bits", {5, 3, 16, 0, false, 16, diagonal16}},
        {"24 bits", {5, 3, 24, 0, false, 16, diagonal16}},
        {"32 bits", {5, 3, 32, 0, false, 16, diagonal16}},
        {"8 bits top-down", {6, 4, 8, 0, true, 16, diagonal16}},
        {"24 bits top-down", {3, 5, 24, 0, true, 16, diagonal16}},
        {"RLE8", {17, 4, 8, 1, false, 16, runs16}},
        {"RLE4", {17, 4, 4, 2, false, 16, runs16}},
    };
    for (const Case& c : cases) {
        Bytes bytes = make_bmp(c.fixture);
        for (int bits : {15, 16, 24, 32}) {
            PixelFormat format;
            ASSERT_TRUE(standard_pixel_format(bits, &format));
            std::string error;
            auto r =
                decode_picture(bytes.data(), bytes.size(), PictureType::bmp, bits, format, &error);
            ASSERT_TRUE(r) << c.name << " into " << bits << ": " << error;
            EXPECT_EQ(r->bits_per_pixel(), bits);
            expect_pixels(*r, c.fixture.width, c.fixture.height, c.fixture.index,
                          std::string(c.name) + " into " + std::to_string(bits),
                          c.fixture.bits == 16);
        }
    }
}

// The box runs from 3 to 9 and from 7 to 11. Reading only the far edges would give 10 by 12, so
// this checks that the near edges are subtracted.
TEST_F(PictureTest, PcxSizesComeFromTheHeader) {
    for (int planes : {1, 3}) {
        Bytes bytes = make_pcx(7, 5, planes, runs16);
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(
            read_picture_size(bytes.data(), bytes.size(), PictureType::pcx, &w, &h, &error));
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 5);
        std::string path = write("p" + std::to_string(planes) + ".pcx", bytes);
        auto r = load_picture_file(path, PictureType::pcx, 32, display_pixel_format(), &error);
        ASSERT_TRUE(r) << error;
        expect_pixels(*r, 7, 5, runs16, "pcx planes " + std::to_string(planes));
    }
}

// The pixel offset in a BMP header counts from the start of the picture. In the archive those
// pixels lie at 37 + 54, so the loader has to work from the start of the range, not of the file.
TEST_F(PictureTest, FromAFileAndFromAByteRangeOfOne) {
    BmpFixture fixture{9, 4, 24, 0, false, 16, diagonal16};
    Bytes bmp = make_bmp(fixture);
    std::string path = write("one.bmp", bmp);
    std::string error;
    auto whole = load_picture_file(
        path, PictureType::bmp, 16,
        [] {
            PixelFormat f;
            standard_pixel_format(16, &f);
            return f;
        }(),
        &error);
    ASSERT_TRUE(whole) << error;
    expect_pixels(*whole, 9, 4, diagonal16, "whole file");

    // An archive: other bytes before and after the picture.
    Bytes archive(37, 0xEE);
    archive.insert(archive.end(), bmp.begin(), bmp.end());
    archive.insert(archive.end(), 50, 0xDD);
    std::string archive_path = write("archive.pak", archive);
    fs::FileHandle file = fs::open_file(archive_path, fs::OpenOptions{});
    ASSERT_NE(file, fs::invalid_file);
    auto ranged = load_picture_range(file, 37, bmp.size(), 32, display_pixel_format(), &error);
    ASSERT_TRUE(ranged) << error;
    expect_pixels(*ranged, 9, 4, diagonal16, "byte range");

    // A range cut short inside the pixels, and one beyond the end of the file.
    EXPECT_FALSE(load_picture_range(file, 37, bmp.size() - 10, 32, display_pixel_format(), &error));
    EXPECT_FALSE(error.empty());
    // Emptied between the calls; otherwise the reason left by the one before would satisfy the
    // next check.
    error.clear();
    EXPECT_FALSE(
        load_picture_range(file, archive.size() - 10, 20, 32, display_pixel_format(), &error));
    EXPECT_FALSE(error.empty());
    fs::close_file(file);

    error.clear();
    EXPECT_FALSE(load_picture_file(dir_.file("missing.bmp"), PictureType::bmp, 32,
                                   display_pixel_format(), &error));
    EXPECT_FALSE(error.empty());
}

// A BMP header with no palette, followed by the data.
Bytes bmp_header(std::int32_t width, std::int32_t height, int bits, int compression,
                 const Bytes& data) {
    // The data starts right at 54 even for depths that would have a palette. The accepted cases
    // built from this are therefore put only to read_picture_size.
    Bytes b{'B', 'M'};
    put32(b, static_cast<std::uint32_t>(54 + data.size()));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(bits));
    put32(b, static_cast<std::uint32_t>(compression));
    for (int i = 0; i < 5; ++i) put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A PCX header of a width × height box, followed by `data` bytes of zeros; the line length is
// the least even one unless given.
Bytes pcx_header(int width, int height, int bits, int planes, std::size_t data,
                 int bytes_per_line = -1) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = static_cast<std::uint8_t>(bits);
    // Here the box starts at 0, so the far edge is the size less one, in two bytes: 8192 gives
    // 0x1FFF, stored as FF 1F.
    b[8] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    b[9] = static_cast<std::uint8_t>((width - 1) >> 8);
    b[10] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    b[11] = static_cast<std::uint8_t>((height - 1) >> 8);
    b[65] = static_cast<std::uint8_t>(planes);
    // Bits rounded up to whole 16-bit units, then counted in bytes: 17 one-bit pixels make 2
    // units, 4 bytes.
    if (bytes_per_line < 0) bytes_per_line = (width * bits + 15) / 16 * 2;
    b[66] = static_cast<std::uint8_t>(bytes_per_line & 0xFF);
    b[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
    b.resize(b.size() + data, 0);
    return b;
}

// A header must not claim more pixels than its bytes can give: the decoder
// makes a buffer of the claimed size before it reads a single run.
TEST_F(PictureTest, SizesBeyondWhatTheBytesCanHoldAreRefusedFromTheHeader) {
    struct Case {
        const char* name;
        PictureType type;
        Bytes bytes;
        bool accepted;
    };
    // A two-byte RLE code yields at most 255 pixels, so 4 bytes reach 510, and a fifth adds
    // nothing. A two-byte PCX run yields at most 63 bytes: 63 pixels of 8 bits, 504 of one bit, or
    // 21 in three planes. Plain rows count with their padding: 3 pixels of 24 bits take 12 bytes,
    // two rows 24. PCX lines must hold the width, 3 bytes for 17 one-bit pixels, and may be up to
    // 32767 long.
    const Case cases[] = {
        {"RLE8 8192 x 8192 in 54 bytes", PictureType::bmp, bmp_header(8192, 8192, 8, 1, {}), false},
        // Ends at once, leaving every pixel to the buffer's zeros.
        {"RLE8 8192 x 8192 in 56 bytes", PictureType::bmp, bmp_header(8192, 8192, 8, 1, {0, 1}),
         false},
        {"RLE4 8192 x 8192 in 58 bytes", PictureType::bmp, bmp_header(8192, 8192, 4, 2, Bytes(4)),
         false},
        {"RLE8 510 pixels in 4 bytes", PictureType::bmp, bmp_header(510, 1, 8, 1, Bytes(4)), true},
        {"RLE8 511 pixels in 4 bytes", PictureType::bmp, bmp_header(511, 1, 8, 1, Bytes(4)), false},
        {"RLE8 511 pixels in 5 bytes", PictureType::bmp, bmp_header(511, 1, 8, 1, Bytes(5)), false},
        {"RLE8 top-down 255 x 2 in 4 bytes", PictureType::bmp, bmp_header(255, -2, 8, 1, Bytes(4)),
         true},
        {"RLE4 255 x 2 in 4 bytes", PictureType::bmp, bmp_header(255, 2, 4, 2, Bytes(4)), true},
        {"RLE4 256 x 2 in 4 bytes", PictureType::bmp, bmp_header(256, 2, 4, 2, Bytes(4)), false},
        {"plain 8192 x 8192 in 54 bytes", PictureType::bmp, bmp_header(8192, 8192, 24, 0, {}),
         false},
        {"plain 3 x 2 with its rows", PictureType::bmp, bmp_header(3, 2, 24, 0, Bytes(24)), true},
        {"plain 3 x 2 a byte short", PictureType::bmp, bmp_header(3, 2, 24, 0, Bytes(23)), false},
        {"plain with bit count 0", PictureType::bmp, bmp_header(3, 2, 0, 0, Bytes(24)), false},
        {"unknown compression", PictureType::bmp, bmp_header(3, 2, 8, 9, Bytes(1000)), false},
        {"PCX 8192 x 8192 in 130 bytes", PictureType::pcx, pcx_header(8192, 8192, 8, 1, 2), false},
        {"PCX 8 bits, 63 pixels in 2 bytes", PictureType::pcx, pcx_header(63, 1, 8, 1, 2), true},
        {"PCX 8 bits, 64 pixels in 2 bytes", PictureType::pcx, pcx_header(64, 1, 8, 1, 2), false},
        {"PCX 8 bits, 64 pixels in 3 bytes", PictureType::pcx, pcx_header(64, 1, 8, 1, 3), false},
        {"PCX 1 bit, 504 pixels in 2 bytes", PictureType::pcx, pcx_header(504, 1, 1, 1, 2), true},
        {"PCX 1 bit, 505 pixels in 2 bytes", PictureType::pcx, pcx_header(505, 1, 1, 1, 2), false},
        {"PCX 3 planes, 21 pixels in 2 bytes", PictureType::pcx, pcx_header(21, 1, 8, 3, 2), true},
        {"PCX 3 planes, 22 pixels in 2 bytes", PictureType::pcx, pcx_header(22, 1, 8, 3, 2), false},
        {"PCX with no planes", PictureType::pcx, pcx_header(4, 1, 8, 0, 100), false},
        {"PCX lines of 65535 bytes", PictureType::pcx, pcx_header(6, 4, 8, 1, 100, 0xFFFF), false},
        {"PCX lines of 32768 bytes", PictureType::pcx, pcx_header(6, 4, 8, 1, 100, 0x8000), false},
        {"PCX lines of 32767 bytes", PictureType::pcx, pcx_header(6, 4, 8, 1, 100, 0x7FFF), true},
        {"PCX lines shorter than the width", PictureType::pcx, pcx_header(6, 4, 8, 1, 100, 5),
         false},
        {"PCX 1-bit lines shorter than the width", PictureType::pcx,
         pcx_header(17, 4, 1, 1, 100, 2), false},
        {"PCX 1-bit lines of the width", PictureType::pcx, pcx_header(17, 4, 1, 1, 100, 3), true},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::string error;
        EXPECT_EQ(read_picture_size(c.bytes.data(), c.bytes.size(), c.type, &w, &h, &error),
                  c.accepted)
            << c.name << ": " << error;
        // The reason is filled exactly when the size is refused.
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
        // decode_picture has to apply the same limits itself, since a caller may go to it without
        // asking for the size first.
        if (!c.accepted) {
            error.clear();
            EXPECT_FALSE(decode_picture(c.bytes.data(), c.bytes.size(), c.type, 32,
                                        display_pixel_format(), &error))
                << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

// Long runs come close to the limit without reaching it.
TEST_F(PictureTest, HonestRunLengthPicturesOfLongRunsStillDecode) {
    // A 1000-pixel row becomes runs of 255, 255, 190, 255 and 45: ten bytes and an end mark. The
    // PCX pictures are 250 wide and so hold a single colour, in runs of 63, 63, 63 and 61.
    const Indexes bands = [](int x, int) { return x < 700 ? 5 : 9; };
    struct Case {
        const char* name;
        PictureType type;
        Bytes bytes;
        int width, height;
    };
    const Case cases[] = {
        {"RLE8", PictureType::bmp, make_bmp(BmpFixture{1000, 3, 8, 1, false, 16, bands}), 1000, 3},
        {"RLE4", PictureType::bmp, make_bmp(BmpFixture{1000, 3, 4, 2, true, 16, bands}), 1000, 3},
        {"PCX 8 bits", PictureType::pcx, make_pcx(250, 3, 1, bands), 250, 3},
        {"PCX 3 planes", PictureType::pcx, make_pcx(250, 3, 3, bands), 250, 3},
    };
    for (const Case& c : cases) {
        std::string error;
        auto r = decode_picture(c.bytes.data(), c.bytes.size(), c.type, 32, display_pixel_format(),
                                &error);
        ASSERT_TRUE(r) << c.name << ": " << error;
        expect_pixels(*r, c.width, c.height, bands, c.name);
    }
}

TEST_F(PictureTest, DamagedPicturesFailWithAReason) {
    Bytes good = make_bmp(BmpFixture{5, 3, 8, 0, false, 16, diagonal16});
    Bytes rle = make_bmp(BmpFixture{17, 4, 8, 1, false, 16, runs16});
    Bytes pcx = make_pcx(7, 5, 1, runs16);
    // Takes the bytes by value, so each case damages its own copy and the good picture stays whole
    // for the next. The place and the new bytes must lie inside it.
    auto patched = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> with) {
        for (std::uint8_t v : with) b[at++] = v;
        return b;
    };
    auto cut = [](Bytes b, std::size_t keep) {
        b.resize(keep);
        return b;
    };
    struct Case {
        const char* name;
        PictureType type;
        Bytes bytes;
    };
    // In the BMP patches 10 is the pixel offset, 14 the header size, 18 the width and height, 28
    // the bit count. The huge size is 65536 by 65536, whose product is 0 in 32 bits. "pixels cut"
    // removes just the last row's three padding bytes. "RLE cut" leaves bytes enough for the size
    // limit but two runs of the last row, so the decoder has to notice. The inverted PCX box runs
    // from 9 to 2.
    const Case cases[] = {
        {"empty", PictureType::bmp, {}},
        {"magic only", PictureType::bmp, {'B', 'M'}},
        {"not a BMP", PictureType::bmp, patched(good, 0, {'X', 'Y'})},
        {"header cut", PictureType::bmp, cut(good, 30)},
        {"width 0", PictureType::bmp, patched(good, 18, {0, 0, 0, 0})},
        {"negative width", PictureType::bmp, patched(good, 18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge size", PictureType::bmp, patched(good, 18, {0, 0, 1, 0, 0, 0, 1, 0})},
        {"pixels cut", PictureType::bmp, cut(good, good.size() - 3)},
        {"offset past the end", PictureType::bmp, patched(good, 10, {0xFF, 0xFF, 0, 0})},
        {"bit count 7", PictureType::bmp, patched(good, 28, {7, 0})},
        {"header size 0", PictureType::bmp, patched(good, 14, {0, 0, 0, 0})},
        {"RLE cut", PictureType::bmp, cut(rle, rle.size() - 12)},
        {"PCX header cut", PictureType::pcx, cut(pcx, 100)},
        {"PCX not a PCX", PictureType::pcx, patched(pcx, 0, {0x0B})},
        {"PCX inverted box", PictureType::pcx, patched(pcx, 4, {9, 0, 0, 0, 2, 0})},
        {"PCX data cut", PictureType::pcx, cut(pcx, 140)},
        {"PCX as BMP", PictureType::bmp, pcx},
        {"BMP as PCX", PictureType::pcx, good},
    };
    for (const Case& c : cases) {
        std::string error;
        auto r = decode_picture(c.bytes.data(), c.bytes.size(), c.type, 32, display_pixel_format(),
                                &error);
        EXPECT_FALSE(r) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
