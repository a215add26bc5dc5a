/*
 * Encodes small pictures with libjpeg, decodes them through zJpegImage and compares the pixels of
 * the reader's surface with the colours that went in. The pictures reach the reader as bytes in
 * memory, as a range of an open file, or as image streams that the PDF library hands to an output
 * device while it displays a generated page. Damaged inputs are made by cutting or patching the
 * bytes of a good picture, so each differs from a decodable one in a known way. A small reference
 * surface gives each reader its pixel depth, and pixels are read back straight from surface
 * memory. The last part writes a decoded picture as a PNG with a minimal encoder of its own.
 */
#include "pdfview/jpeg_image.h"

#include <GfxState.h>
#include <GlobalParams.h>
#include <Object.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/raster.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The channels are int rather than bytes so that sums and differences in the comparisons cannot
// wrap.
struct Rgb {
    int r, g, b;
};

// Colours of the 16 × 16 blocks, left to right and then down.
const Rgb palette[] = {{220, 30, 30},  {30, 200, 40},   {40, 50, 210},
                       {240, 240, 60}, {250, 250, 250}, {10, 10, 10}};
// A flat block of 16 covers whole 8 × 8 DCT blocks, and a whole 16 × 16 unit where chroma is
// halved both ways, so in a picture that starts on the grid no coding unit mixes two palette
// colours.
constexpr int block = 16;

// Counts blocks row by row and wraps after the six palette entries. With 3 columns, pixel (20, 18)
// is in block row 1, column 1, so the index is 1 * 3 + 1 = 4, the near-white entry. The caller's
// column count must match the one the picture was encoded with.
Rgb block_colour(int x, int y, int columns) {
    return palette[(y / block * columns + x / block) % 6];
}

// Integer luma with weights that add up to 1000; the 500 rounds to nearest. The first palette
// entry (220, 30, 30) gives 86810 + 500 = 87310, so 87. Encoder and checks both call this, so they
// agree on the rounding.
int grey_of(const Rgb& c) {
    return (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
}

// A JPEG made by libjpeg: flat blocks of the palette, or `pixel` when given.
Bytes make_jpeg(int width, int height, int components, bool progressive, int quality = 95,
                J_COLOR_SPACE space = JCS_UNKNOWN, const Bytes* pixel_data = nullptr,
                int restart_rows = 0, const std::string& app_marker = "") {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    // The standard error manager exits the process on a fatal error, so a bad combination of
    // arguments here ends the whole test program and not just one test.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    // A null buffer with size 0 makes jpeg_mem_dest allocate and grow the output itself. The
    // caller then owns that memory and releases it with free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    // An explicit colour space wins; otherwise one component means grey and anything else RGB.
    // Four-component pictures must therefore name their space, as the CMYK case does.
    c.in_color_space = space != JCS_UNKNOWN ? space : components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and reset the other coding parameters, so this has to
    // come after the colour space and before quality, progression and restarts.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    // Counted in rows of coding units; 0 writes no restart markers.
    c.restart_in_rows = restart_rows;
    jpeg_start_compress(&c, TRUE);
    // Extra markers are accepted only between jpeg_start_compress and the first scanline.
    // JPEG_APP0 + 1 is APP1, the segment that carries Exif data.
    if (!app_marker.empty()) {
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app_marker.data()),
                          static_cast<unsigned>(app_marker.size()));
    }
    Bytes row(static_cast<std::size_t>(width * components));
    // Rounds up so that a partial block still counts: a width of 48 gives 3 columns and a width of
    // 8 gives 1.
    int columns = (width + block - 1) / block;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &row[static_cast<std::size_t>(x * components)];
            // Given pixels are interleaved with no padding between rows, so the vector must hold
            // width * height * components bytes; nothing here checks that.
            if (pixel_data) {
                std::memcpy(p,
                            &(*pixel_data)[static_cast<std::size_t>((y * width + x) * components)],
                            static_cast<std::size_t>(components));
                continue;
            }
            Rgb colour = block_colour(x, y, columns);
            if (components == 1) {
                p[0] = static_cast<std::uint8_t>(grey_of(colour));
            } else {
                p[0] = static_cast<std::uint8_t>(colour.r);
                p[1] = static_cast<std::uint8_t>(colour.g);
                p[2] = static_cast<std::uint8_t>(colour.b);
                // Components after the third are set to 0, because the row buffer is reused and
                // must not depend on what it held before.
                for (int i = 3; i < components; ++i) p[i] = 0;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing flushes the encoder and stores the final address and size in out and size. Both
    // may have changed as the buffer grew, so the copy below must come after this call.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A kit surface of any depth, to make memory surfaces of that depth from.
class DepthSurface : public zSurface {
public:
    // The depth alone picks the pixel format. Tests use instances both as format references, where
    // 8 × 8 is enough, and as targets to draw into.
    DepthSurface(int bits, int width, int height)
        : zSurface(zFont::default_font(), bits, standard(bits), width, height) {
        reset_state(z_solid_line);
    }

private:
    // Static because it runs while the arguments of the base constructor are being evaluated, when
    // no part of the object exists yet.
    static vxp::PixelFormat standard(int bits) {
        vxp::PixelFormat format;
        vxp::standard_pixel_format(bits, &format);
        return format;
    }
};

// Builds the pixel value from its bytes, lowest first, so the result does not depend on the
// machine's byte order: bytes 0x00, 0xF8 give 0xF800. At 32 bits the fourth byte is part of the
// value. Coordinates are not checked and must lie inside the surface.
std::uint32_t raw_pixel(zSurfaceBase& surface, int x, int y) {
    int bytes = vxp::bytes_per_pixel(surface.get_bits_per_pixel());
    const std::uint8_t* p = surface.get_memory_ptr() + y * surface.get_stride() + x * bytes;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t{p[i]} << (8 * i);
    return value;
}

// Takes the format from the depth, so it holds for surfaces in the standard format of their depth,
// such as those made from a DepthSurface.
Rgb colour_at(zSurfaceBase& surface, int x, int y) {
    vxp::PixelFormat format;
    vxp::standard_pixel_format(surface.get_bits_per_pixel(), &format);
    std::uint8_t r, g, b;
    vxp::unpack_colour(format, raw_pixel(surface, x, y), &r, &g, &b);
    return {r, g, b};
}

// The image area of the reader's surface, row by row.
Bytes image_pixels(const zJpegImage& reader) {
    zSurfaceBase& s = *reader.get_surface();
    int bytes = vxp::bytes_per_pixel(s.get_bits_per_pixel());
    Bytes out;
    for (int y = 0; y < reader.get_image_height(); ++y) {
        const std::uint8_t* row = s.get_memory_ptr() + y * s.get_stride();
        // Copies only the picture's own width, which leaves out stride padding and any surface to
        // the right of it. Readers whose surfaces differ in size can thus be compared byte for
        // byte, as long as their depths match.
        out.insert(out.end(), row, row + reader.get_image_width() * bytes);
    }
    return out;
}

// The source is built from the vector's pointer and size, so the vector must stay unchanged until
// the read returns.
bool read_bytes(zJpegImage& reader, const Bytes& jpeg, bool bottom_up = false) {
    return reader.read(zImageSource::memory(jpeg.data(), jpeg.size()), bottom_up);
}

// Within what JPEG and the surface's own precision allow.
void expect_near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
    // Three separate non-fatal checks, so one failure shows every channel that is off.
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// Checks the inside of every block (block edges blur where chroma is subsampled).
void expect_blocks(zSurfaceBase& surface, int width, int height, bool grey, int tolerance,
                   const std::string& name) {
    // Divides without rounding up, unlike make_jpeg. The two agree only for widths that are
    // multiples of 16, which all callers pass.
    int columns = width / block;
    // Starting at 4 and testing 8 pixels covers positions 4 to 11 of each 16, which leaves a
    // margin of 4 on every side.
    for (int y = 4; y < height; y += block) {
        for (int x = 4; x < width; x += block) {
            for (int dy = 0; dy < 8; ++dy) {
                for (int dx = 0; dx < 8; ++dx) {
                    Rgb want = block_colour(x + dx, y + dy, columns);
                    if (grey) {
                        int g = grey_of(want);
                        want = {g, g, g};
                    }
                    expect_near(
                        colour_at(surface, x + dx, y + dy), want, tolerance,
                        name + " at " + std::to_string(x + dx) + "," + std::to_string(y + dy));
                }
            }
        }
    }
}

// Gives each test a directory of its own. Files made through write_file are remembered and removed
// with it.
class JpegImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/jpeg_image_test_XXXXXX";
        // mkdtemp replaces the X characters in place, which is why the template is a local array
        // and not a literal. A fatal failure here keeps the test body from running.
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        // Files go first because rmdir removes only an empty directory. A name written twice is
        // listed twice; the second unlink fails and that result is ignored.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }

    std::string write_file(const std::string& name, const std::string& data) {
        std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path, std::ios::binary).write(data.data(), static_cast<long>(data.size()));
        files_.push_back(path);
        return path;
    }

    // A member because it needs write_file; its body stands below, after the PDF helpers it uses.
    void expect_pdf_images(const Bytes& jpeg);

    std::string dir_;
    std::vector<std::string> files_;
};

// Runs each of the four encodings into each of the four depths, 16 decodes in all, with a fresh
// reader every time.
TEST_F(JpegImageTest, FlatBlocksDecodeInEveryPixelFormat) {
    struct Kind {
        const char* name;
        int components;
        bool progressive;
    };
    const Kind kinds[] = {{"grey baseline", 1, false},
                          {"grey progressive", 1, true},
                          {"colour baseline", 3, false},
                          {"colour progressive", 3, true}};
    // The surface's own precision adds to the JPEG error: 8 levels at 5 bits.
    const std::array<std::pair<int, int>, 4> depths{{{32, 6}, {24, 6}, {16, 12}, {15, 12}}};
    for (const Kind& kind : kinds) {
        Bytes jpeg = make_jpeg(48, 32, kind.components, kind.progressive);
        for (auto [bits, tolerance] : depths) {
            std::string name = std::string(kind.name) + " into " + std::to_string(bits);
            DepthSurface reference(bits, 8, 8);
            // Larger than the 48 × 32 picture, so the reader has no need to grow its surface, and
            // the 0xA5 fill written below is still there to be checked after the decode.
            zJpegImage reader(reference, 64, 64);
            ASSERT_EQ(reader.get_bits_per_pixel(), bits);
            // The fourth byte of a 32-bit pixel is kept.
            std::memset(reader.get_surface()->get_memory_ptr(), 0xA5,
                        static_cast<std::size_t>(reader.get_surface()->get_stride() * 64));
            ASSERT_TRUE(read_bytes(reader, jpeg)) << name << ": " << reader.last_message();
            EXPECT_TRUE(reader.is_loaded());
            EXPECT_EQ(reader.get_image_width(), 48);
            EXPECT_EQ(reader.get_image_height(), 32);
            expect_blocks(*reader.get_surface(), 48, 32, kind.components == 1, tolerance, name);
            if (bits == 32) {
                // Byte 3 is the unused byte of the very first pixel, which lies inside the decoded
                // area, so a decoder that wrote whole 32-bit words would have changed it.
                EXPECT_EQ(reader.get_surface()->get_memory_ptr()[3], 0xA5) << name;
            }
        }
    }
}

// Compares packed values exactly, with no tolerance. A full five-bit channel is 31, so red is 31
// << 11 = 0xF800 at 16 bits and 31 << 10 = 0x7C00 at 15 bits, where the top bit must stay clear.
TEST_F(JpegImageTest, FullIntensityPacksToTheTopValueOfEachDepth) {
    Bytes white(8 * 8, 255);
    Bytes red;
    for (int i = 0; i < 64; ++i) red.insert(red.end(), {255, 0, 0});
    Bytes white_jpeg = make_jpeg(8, 8, 1, false, 100, JCS_UNKNOWN, &white);
    Bytes red_jpeg = make_jpeg(8, 8, 3, false, 100, JCS_UNKNOWN, &red);
    struct Case {
        const Bytes* jpeg;
        int bits;
        std::uint32_t want;
    };
    const Case cases[] = {{&white_jpeg, 16, 0xFFFF},
                          {&white_jpeg, 15, 0x7FFF},
                          {&red_jpeg, 16, 0xF800},
                          {&red_jpeg, 15, 0x7C00}};
    for (const Case& c : cases) {
        DepthSurface reference(c.bits, 8, 8);
        zJpegImage reader(reference, 8, 8);
        ASSERT_TRUE(read_bytes(reader, *c.jpeg));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(raw_pixel(*reader.get_surface(), x, y), c.want) << c.bits;
            }
        }
    }
}

TEST_F(JpegImageTest, BottomUpWritesTheFirstScanlineIntoTheLastRow) {
    // Two rows: black over white.
    Bytes rows(8, 0);
    rows.insert(rows.end(), 8, 255);
    // Two rows in a surface of eight: the flip has to use the picture's height, so the black first
    // scanline is expected in row 1 and not in row 7.
    Bytes two = make_jpeg(8, 2, 1, false, 100, JCS_UNKNOWN, &rows);
    DepthSurface reference(16, 8, 8);
    zJpegImage reader(reference, 8, 8);
    ASSERT_TRUE(read_bytes(reader, two, true));
    EXPECT_LT(colour_at(*reader.get_surface(), 3, 1).r, 40);
    EXPECT_GT(colour_at(*reader.get_surface(), 3, 0).r, 215);

    // Every row of a larger picture lands mirrored, bit for bit.
    Bytes jpeg = make_jpeg(48, 32, 3, true);
    for (int bits : {32, 24, 16, 15}) {
        DepthSurface ref(bits, 8, 8);
        // Both readers decode the same bytes, so any JPEG error is the same in both and row y must
        // equal row 31 - y exactly.
        zJpegImage down(ref, 48, 32);
        zJpegImage up(ref, 48, 32);
        ASSERT_TRUE(read_bytes(down, jpeg));
        ASSERT_TRUE(read_bytes(up, jpeg, true));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                ASSERT_EQ(raw_pixel(*down.get_surface(), x, y),
                          raw_pixel(*up.get_surface(), x, 31 - y))
                    << bits << " bits at " << x << "," << y;
            }
        }
    }
}

TEST_F(JpegImageTest, FileRangeAndBytesGiveIdenticalPixels) {
    Bytes jpeg = make_jpeg(48, 32, 3, false);
    std::string data = "%PDF-1.2 leading bytes that are not the picture\n";
    // The picture starts after the leading text, so a reader that ignored the offset would meet
    // bytes that are no JPEG.
    std::int64_t offset = static_cast<std::int64_t>(data.size());
    data.append(jpeg.begin(), jpeg.end());
    data += "\nendstream trailing bytes";
    std::string path = write_file("range.bin", data);
    // One descriptor serves all the cases, so a read must not rely on the file position the
    // previous one left behind.
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DepthSurface reference(32, 8, 8);
    zJpegImage from_bytes(reference, 48, 32);
    ASSERT_TRUE(read_bytes(from_bytes, jpeg));
    struct Case {
        const char* name;
        std::int64_t length;
        bool decoded;
    };
    const auto size = static_cast<std::int64_t>(jpeg.size());
    // A length of -1 runs on into the trailing text, which must be ignored after the end marker.
    // Ending 10 bytes early cuts off the end marker and the bytes before it, and the read must
    // fail even though the file itself goes on.
    const Case cases[] = {{"exact length", size, true},
                          {"to the end of the file", -1, true},
                          {"range ends before the picture", size - 10, false}};
    for (const Case& c : cases) {
        zJpegImage from_file(reference, 48, 32);
        ASSERT_EQ(from_file.read(zImageSource::file(fd, offset, c.length), false), c.decoded)
            << c.name;
        if (c.decoded) {
            EXPECT_EQ(image_pixels(from_file), image_pixels(from_bytes)) << c.name;
        }
    }
    close(fd);
}

TEST_F(JpegImageTest, SurfaceGrowsToThePicture) {
    Bytes jpeg = make_jpeg(80, 48, 3, false);
    DepthSurface reference(32, 8, 8);
    // Too small in both directions for 80 × 48, so width and height both have to grow.
    zJpegImage reader(reference, 64, 16);
    ASSERT_TRUE(read_bytes(reader, jpeg));
    EXPECT_EQ(reader.get_surface_width(), 80);
    EXPECT_EQ(reader.get_surface_height(), 48);
    EXPECT_EQ(reader.get_surface()->get_width(), 80);
    expect_blocks(*reader.get_surface(), 80, 48, false, 6, "grown");
    // A smaller picture later keeps the grown surface.
    Bytes small = make_jpeg(16, 16, 1, false);
    ASSERT_TRUE(read_bytes(reader, small));
    // Surface size and picture size are separate: after the 16 × 16 picture the surface is still
    // 80 wide while the image width is 16. Code that needs the picture's extent must not take it
    // from the surface.
    EXPECT_EQ(reader.get_surface_width(), 80);
    EXPECT_EQ(reader.get_image_width(), 16);
}

// Puts a claimed width and height into the frame header.
Bytes with_size(Bytes jpeg, int width, int height) {
    // Starts behind the two-byte start marker and looks for a baseline (0xC0) or progressive
    // (0xC2) frame header. After the marker come a two-byte length and a precision byte, then
    // height and width, high byte first: 60000 is stored as 0xEA, 0x60. The vector is taken by
    // value, so the caller's picture stays intact.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST_F(JpegImageTest, BadPicturesAnswerFalseAndDrawNothing) {
    Bytes good = make_jpeg(48, 32, 3, false);
    Bytes progressive = make_jpeg(48, 32, 3, true);
    // Code counts of the first Huffman table that add up to more than its 256 codes.
    Bytes bad_table = good;
    for (std::size_t i = 2; i + 21 < good.size(); ++i) {
        // After the marker, the two-byte length and the table's class byte come 16 counts, one for
        // each code length, at offsets 5 to 20. Setting each to 0x7F claims 16 * 127 = 2032 codes.
        if (good[i] == 0xFF && good[i + 1] == 0xC4) {
            for (std::size_t k = i + 5; k < i + 21; ++k) bad_table[k] = 0x7F;
            break;
        }
    }
    Bytes not_jpeg{'G', 'I', 'F', '8', '9', 'a', 0, 0};
    // A valid JPEG that differs from the accepted ones in its component count, so it tests the
    // refusal of a format rather than of damage.
    Bytes cmyk = make_jpeg(16, 16, 4, false, 90, JCS_CMYK);
    struct Case {
        const char* name;
        Bytes jpeg;
    };
    // Removing only the last two bytes leaves all the scan data and still has to fail. At 32 bits
    // 60000 × 60000 pixels would take 14.4 GB, while 4000 × 4000 would take just 64 MB and is out
    // of proportion only to the data of a 48 × 32 picture.
    const Case cases[] = {
        {"header cut", Bytes(good.begin(), good.begin() + 100)},
        {"scan cut", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
        {"end marker missing", Bytes(good.begin(), good.end() - 2)},
        {"progressive scans cut",
         Bytes(progressive.begin(),
               progressive.begin() + static_cast<long>(progressive.size() / 2))},
        {"bad Huffman table", bad_table},
        {"not a JPEG", not_jpeg},
        {"four components", cmyk},
        {"huge claim", with_size(good, 60000, 60000)},
        {"large claim in a small file", with_size(good, 4000, 4000)},
    };
    DepthSurface reference(32, 8, 8);
    DepthSurface target(32, 40, 40);
    // Exactly the size of the good picture, so any growth for a refused size shows up in the size
    // checks below.
    zJpegImage reader(reference, 48, 32);
    for (const Case& c : cases) {
        target.set_back_colour(zColour(0, 0, 255));
        target.clear();
        // Each case starts from a loaded picture. That way a false is_loaded() afterwards shows
        // that the failure dropped the old picture, not merely that none was ever loaded.
        ASSERT_TRUE(read_bytes(reader, good)) << c.name;
        EXPECT_FALSE(read_bytes(reader, c.jpeg)) << c.name;
        EXPECT_FALSE(reader.is_loaded()) << c.name;
        EXPECT_FALSE(reader.last_message().empty()) << c.name;
        // Nothing was allocated for a refused size.
        EXPECT_EQ(reader.get_surface_width(), 48) << c.name;
        EXPECT_EQ(reader.get_surface_height(), 32) << c.name;
        // Drawing after a failed read must leave the target as it was cleared. The samples at 0,
        // 13, 26 and 39 in each direction span the whole box and must be pure blue.
        reader.draw(target, 0, 0, 40, 40);
        for (int y = 0; y < 40; y += 13) {
            for (int x = 0; x < 40; x += 13) {
                expect_near(colour_at(target, x, y), {0, 0, 255}, 0, c.name);
            }
        }
        // A good picture afterwards decodes normally.
        ASSERT_TRUE(read_bytes(reader, good)) << c.name;
        // The same reader must recover from every kind of failure, so no decoder state may survive
        // a failed read.
        expect_blocks(*reader.get_surface(), 48, 32, false, 6, c.name);
    }
}

TEST_F(JpegImageTest, HugeClaimInATinyFileIsRefusedFromTheFileToo) {
    Bytes huge = with_size(make_jpeg(16, 16, 1, false), 65000, 65000);
    std::string path = write_file("huge.jpg", std::string(huge.begin(), huge.end()));
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DepthSurface reference(32, 8, 8);
    zJpegImage reader(reference, 16, 16);
    // The range claims 1 << 30 bytes for a file that is far shorter, so the claimed length cannot
    // be what makes the picture's size believable. The refusal must come before the surface grows.
    EXPECT_FALSE(reader.read(zImageSource::file(fd, 0, 1 << 30), false));
    EXPECT_EQ(reader.get_surface_width(), 16);
    EXPECT_NE(reader.last_message().find("too large"), std::string::npos);
    close(fd);
}

TEST_F(JpegImageTest, EndlessProgressiveScansAreRefused) {
    // The last scan again and again: the library only warns about a repeated
    // refinement, so each copy costs a pass over the picture.
    Bytes jpeg = make_jpeg(48, 32, 3, true);
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        // Keeps the position of the last start-of-scan marker. Inside coded data a 0xFF byte is
        // followed by a stuffed zero or a restart marker, so the pair cannot turn up there by
        // chance.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    }
    ASSERT_GT(last, 0u);
    // From the last scan header up to the two-byte end marker. The Huffman table it uses was
    // defined earlier and stays in force, so the copies decode without bringing it along.
    Bytes scan(jpeg.begin() + static_cast<long>(last), jpeg.end() - 2);
    struct Case {
        int copies;
        bool decoded;
    };
    DepthSurface reference(32, 8, 8);
    zJpegImage reader(reference, 48, 32);
    // Twenty extra scans must still decode, so repetition alone is no reason for refusal; going
    // past z_jpeg_max_scans is. The limit is used by name, so the test follows it when it changes.
    for (const Case& c : {Case{20, true}, Case{z_jpeg_max_scans + 50, false}}) {
        Bytes endless(jpeg.begin(), jpeg.end() - 2);
        for (int i = 0; i < c.copies; ++i) endless.insert(endless.end(), scan.begin(), scan.end());
        // The end marker was left off the copy of the picture above and is put back here, so the
        // stream is complete and only the number of scans can make it fail.
        endless.insert(endless.end(), {0xFF, 0xD9});
        EXPECT_EQ(read_bytes(reader, endless), c.decoded) << c.copies;
        if (!c.decoded) {
            EXPECT_NE(reader.last_message().find("too many scans"), std::string::npos);
        }
    }
}

TEST_F(JpegImageTest, DrawStretchesThePictureIntoTheBox) {
    Bytes jpeg = make_jpeg(48, 32, 3, false);
    DepthSurface reference(32, 8, 8);
    zJpegImage reader(reference, 64, 64);
    ASSERT_TRUE(read_bytes(reader, jpeg));
    // The target has 16 bits and the reader's surface 32, so drawing converts the depth as well as
    // the size.
    DepthSurface target(16, 120, 80);
    target.set_back_colour(zColour(0, 0, 0));
    target.clear();
    // The box is twice the picture in both directions. The samples are block centres: column 2,
    // row 1 is read at (10 + 64 + 16, 5 + 32 + 16) = (90, 53) and must show palette[5].
    reader.draw(target, 10, 5, 96, 64);
    // Block (column, row) of the picture covers 32 × 32 pixels of the box.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            Rgb want = palette[row * 3 + column];
            expect_near(colour_at(target, 10 + column * 32 + 16, 5 + row * 32 + 16), want, 12,
                        "block " + std::to_string(column) + "," + std::to_string(row));
        }
    }
    // The box covers x 10 to 105 and y 5 to 68. One sample lies above and to the left of it, the
    // other below and to the right, and both must keep the cleared black.
    expect_near(colour_at(target, 5, 2), {0, 0, 0}, 0, "outside the box");
    expect_near(colour_at(target, 110, 75), {0, 0, 0}, 0, "outside the box");
}

// ---- DCT images inside PDF documents, through the PDF library's streams

std::string hex_of(const Bytes& bytes) {
    // Writes the high half of each byte first and breaks the line after 32 bytes, or 64 digits;
    // the ASCIIHex filter skips white space. The closing > is that filter's end-of-data mark.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        if (i % 32 == 31) out += '\n';
    }
    return out + ">";
}

// Keeps the document together with the position of its plain JPEG data, which the test compares
// with the file range found from the stream.
struct PdfFile {
    std::string data;
    std::int64_t jpeg_offset = 0;  // of the plain DCT XObject's data
};

// One page: a DCT XObject, an ASCIIHex + DCT XObject, the same two as inline
// images, then a filled rectangle that is only reached when each inline image's
// data was read no further than its end.
PdfFile make_pdf(const Bytes& jpeg) {
    // The dictionaries below state 48 × 32 RGB, so the picture passed in must have that size and
    // three components. A string holds the binary data, zero bytes included.
    std::string raw(jpeg.begin(), jpeg.end());
    std::string hex = hex_of(jpeg);
    std::string image =
        "/Type /XObject /Subtype /Image /Width 48 /Height 32 /ColorSpace "
        "/DeviceRGB /BitsPerComponent 8 ";
    // The four images are placed at heights 0, 40, 80 and 120, so none covers another. Their order
    // here is the order in which the output device sees them and must match the table in
    // expect_pdf_images.
    std::string content =
        "q 48 0 0 32 0 0 cm /Im1 Do Q\nq 48 0 0 32 0 40 cm /Im2 Do Q\n"
        "q 48 0 0 32 0 80 cm BI /W 48 /H 32 /CS /RGB /BPC 8 /F /DCT ID " +
        raw +
        "\nEI Q\n"
        "q 48 0 0 32 0 120 cm BI /W 48 /H 32 /CS /RGB /BPC 8 /F [/AHx /DCT] "
        "ID\n" +
        hex + "\nEI Q\n0 0 10 10 re f\n";
    PdfFile pdf;
    std::string& out = pdf.data;
    out = "%PDF-1.2\n";
    std::vector<std::size_t> offsets;
    // Notes the offset before writing and takes the number from the count of offsets, so objects
    // are numbered from 1 in call order. The references in the bodies, such as 4 0 R for the
    // contents, depend on that order of calls.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [&](const std::string& dict, const std::string& data, std::int64_t* at) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n<< " + dict + " /Length " +
               std::to_string(data.size()) + " >>\nstream\n";
        // Taken right after the stream keyword's newline, so it is the file position of the first
        // data byte.
        if (at) *at = static_cast<std::int64_t>(out.size());
        out += data + "\nendstream\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << "
        "/Im1 5 0 R /Im2 6 0 R >> >> /Contents 4 0 R >>");
    stream("", content, nullptr);
    stream(image + "/Filter /DCTDecode", raw, &pdf.jpeg_offset);
    stream(image + "/Filter [/ASCIIHexDecode /DCTDecode]", hex, nullptr);
    // The table's own position is needed for startxref and has to be taken before the table is
    // appended.
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        char line[24];
        // Every entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter n, a space and a newline. With the final zero it fits the buffer of 24.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Results are copied out during the callback and checked after the page is done.
// within_small_limit starts as true, so finding it false proves that the limited read took place
// and was refused.
struct SeenImage {
    bool inline_image = false;
    bool in_file = false;
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool decoded = false;
    Bytes pixels;
    bool within_small_limit = true;
    Bytes bytes_read;
};

// Decodes every image the page draws, as the page output device does.
class ImageDev : public OutputDev {
public:
    // Borrows both the reader and the descriptor and closes neither. A descriptor of -1 stands for
    // having no file to read from.
    ImageDev(zJpegImage& reader, int fd) : reader_(reader), fd_(fd) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    // Counts the rectangle at the end of the page content, which shows that the parser got past
    // both inline images.
    void fill(GfxState*) override { ++fills; }
    void drawImage(GfxState*, Object*, Stream* str, int, int, GfxImageColorMap*, bool, const int*,
                   bool inline_image) override {
        SeenImage seen;
        seen.inline_image = inline_image;
        seen.in_file = dct_file_range(str, &seen.start, &seen.length);
        // Inline images skip these extra reads: their data lie within the page content, and
        // reading them here would use up what the decode below still needs.
        if (!inline_image && !seen.in_file) {
            // Filtered data are taken whole, within the limit.
            Bytes bytes;
            seen.within_small_limit = read_dct_bytes(str, bytes, 64);
            // The second read has to deliver the whole picture although the first one stopped at
            // its limit, so each read must start again from the beginning of the stream.
            seen.bytes_read = read_dct_bytes(str, bytes) ? bytes : Bytes{};
        }
        seen.decoded = reader_.read_stream(str, fd_, false);
        // Copied at once, because the next image is decoded into the same surface.
        if (seen.decoded) seen.pixels = image_pixels(reader_);
        images.push_back(seen);
    }

    std::vector<SeenImage> images;
    int fills = 0;

private:
    zJpegImage& reader_;
    int fd_;
};

TEST_F(JpegImageTest, PdfImagesDecodeThroughTheLibraryStreams) {
    // The library needs its global parameters before a document is opened. They are created only
    // if absent and then stay for the rest of the process.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // An embedded thumbnail's end marker, restarts and stuffed bytes are all part of
    // the picture: the data end only at the picture's own end marker.
    const std::string thumbnail("Exif\0\0\xFF\xD8\xFF\xD9\xFF\xD9", 12);
    // The first picture is progressive. The second is baseline with a restart marker after each
    // row of coding units and an APP1 segment that itself contains end markers, so a plain search
    // for 0xFF 0xD9 would stop too early.
    const Bytes pictures[] = {make_jpeg(48, 32, 3, true),
                              make_jpeg(48, 32, 3, false, 95, JCS_UNKNOWN, nullptr, 1, thumbnail)};
    for (const Bytes& jpeg : pictures) expect_pdf_images(jpeg);
}

void JpegImageTest::expect_pdf_images(const Bytes& jpeg) {
    PdfFile pdf = make_pdf(jpeg);
    std::string path = write_file("images.pdf", pdf.data);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DepthSurface reference(32, 8, 8);
    zJpegImage expected(reference, 48, 32);
    ASSERT_TRUE(read_bytes(expected, jpeg));
    // The same JPEG decoded straight from memory is the yardstick: every route through the
    // document has to give exactly these pixels.
    Bytes want = image_pixels(expected);

    PDFDoc doc(std::make_unique<GooString>(path.c_str()));
    ASSERT_TRUE(doc.isOk());
    struct Expect {
        bool inline_image;
        bool in_file;
    };
    // In page order: plain XObject, hex-coded XObject, plain inline, hex-coded inline. Only the
    // first has its JPEG bytes unencoded in a stream of their own, so only it has a file range.
    const Expect order[] = {{false, true}, {false, false}, {true, false}, {true, false}};
    // With -1 the range is still found but cannot be read directly, so the data must come through
    // the library's stream, with identical pixels.
    for (int document_fd : {fd, -1}) {
        // Starts at 16 × 16, so the first image also makes the surface grow.
        zJpegImage reader(reference, 16, 16);
        ImageDev dev(reader, document_fd);
        doc.displayPage(&dev, 1, 72, 72, 0, true, false, false);
        ASSERT_EQ(dev.images.size(), 4u) << document_fd;
        // One fill means the rectangle was reached. Had an inline image been read too far or not
        // far enough, the operators after it would have been lost or misread.
        EXPECT_EQ(dev.fills, 1) << document_fd;
        for (std::size_t i = 0; i < 4; ++i) {
            const SeenImage& seen = dev.images[i];
            std::string name = "image " + std::to_string(i) + " fd " + std::to_string(document_fd);
            EXPECT_EQ(seen.inline_image, order[i].inline_image) << name;
            EXPECT_EQ(seen.in_file, order[i].in_file) << name;
            if (seen.in_file) {
                EXPECT_EQ(seen.start, pdf.jpeg_offset) << name;
                EXPECT_EQ(seen.length, static_cast<std::int64_t>(jpeg.size())) << name;
            }
            if (!seen.inline_image && !seen.in_file) {
                EXPECT_FALSE(seen.within_small_limit) << name;
                EXPECT_EQ(seen.bytes_read, jpeg) << name;
            }
            ASSERT_TRUE(seen.decoded) << name << ": " << reader.last_message();
            EXPECT_EQ(seen.pixels, want) << name;
        }
    }
    close(fd);
}

// ---- PNG of a decoded picture, to look at

std::uint32_t crc32_of(const std::string& data) {
    // The CRC-32 that PNG uses, one bit at a time: the register starts as all ones, shifts right
    // and is inverted at the end. The four letters IEND give 0xAE426082.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// High byte first, as PNG and the zlib checksum want it: 0x01020304 becomes the bytes 1, 2, 3, 4.
void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// The length counts the data alone, while the checksum covers the type and the data.
void png_chunk(std::string& out, const char* type, const std::string& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    put_be32(out, crc32_of(body));
}

// An RGB PNG with stored (uncompressed) deflate blocks.
std::string make_png(zSurfaceBase& surface, int width, int height) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Every PNG row starts with a filter byte; 0 means the samples are stored unchanged.
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            Rgb c = colour_at(surface, x, y);
            raw += static_cast<char>(c.r);
            raw += static_cast<char>(c.g);
            raw += static_cast<char>(c.b);
        }
    }
    std::string z = "\x78\x01";
    // A stored block has a 16-bit length, hence the step of 65535. Its header is a byte that is 1
    // for the last block, the length with the low byte first, and the length's complement. A 160 ×
    // 96 picture has 96 * 481 = 46176 raw bytes, or 0xB460, so one block starting 01 60 B4 9F 4B.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
    }
    // The Adler-32 checksum that closes the zlib data. It runs over the raw rows, not over the
    // block headers.
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, b << 16 | a);
    std::string ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(width));
    put_be32(ihdr, static_cast<std::uint32_t>(height));
    // Eight bits a sample, colour type 2 for RGB, then the compression, filter and interlace
    // methods. The explicit length is needed because the text contains zero bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    png_chunk(png, "IHDR", ihdr);
    png_chunk(png, "IDAT", z);
    png_chunk(png, "IEND", "");
    return png;
}

TEST_F(JpegImageTest, WritesAPngOfADecodedPicture) {
    // A gradient under the blocks, so that the picture shows more than flat areas.
    const int w = 160, h = 96;
    Bytes rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Halving the coordinates doubles the blocks to 32 pixels, so a row holds 160 / 2 / 16
            // = 5 of them.
            Rgb c = block_colour(x / 2, y / 2, w / 2 / block);
            // Three parts block colour to one part ramp. The largest red is (250 * 3 + 253) / 4 =
            // 250, so the sum always fits a byte.
            rgb.push_back(static_cast<std::uint8_t>((c.r * 3 + x * 255 / w) / 4));
            rgb.push_back(static_cast<std::uint8_t>((c.g * 3 + y * 255 / h) / 4));
            rgb.push_back(static_cast<std::uint8_t>(c.b));
        }
    }
    Bytes jpeg = make_jpeg(w, h, 3, true, 90, JCS_UNKNOWN, &rgb);
    DepthSurface reference(16, 8, 8);
    zJpegImage reader(reference, 64, 64);
    ASSERT_TRUE(read_bytes(reader, jpeg, true));
    std::string png = make_png(*reader.get_surface(), w, h);
    // Written to the working directory and not removed, so that it can be opened after the run.
    // The check below only asks whether the file can be opened.
    std::ofstream("jpeg_image_decoded.png", std::ios::binary)
        .write(png.data(), static_cast<long>(png.size()));
    EXPECT_TRUE(std::ifstream("jpeg_image_decoded.png").good());
}

}  // namespace
