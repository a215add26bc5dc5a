#include "pdfview/ccitt_draw.h"

#include <Object.h>
//
#include <Dict.h>
#include <Stream.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "pdfview/pdf_library.h"
#include "pdfview/tests/pdf_test_support.h"

namespace {

using pdf_test::Coding;
using pdf_test::DepthSurface;

// A 32-bit pixel of a surface filled with bytes 0x55.
constexpr std::uint32_t kept = 0x55555555u;

struct Fax {
    std::string data;
    int columns, rows, k;
    bool black_is_1 = false;
};

Fax fax_of(const mkarchive::Bitmap& b, Coding coding, bool black_is_1 = false) {
    return Fax{pdf_test::encode(b, coding), b.width(), b.height(), pdf_test::k_of(coding),
               black_is_1};
}

// Decodes the fax data with the library's filter and draws it into the box.
int draw(zSurfaceBase& surface, const Fax& fax, int box_width, int box_height, int x = 0,
         int y = 0) {
    zPDFLibrary::init();
    zPDFLibrary::clear();
    // The library's filter, made as a document's stream dictionary makes it.
    auto* parms = new Dict(static_cast<XRef*>(nullptr));
    parms->add("K", Object(fax.k));
    parms->add("Columns", Object(fax.columns));
    parms->add("Rows", Object(fax.rows));
    parms->add("BlackIs1", Object(fax.black_is_1));
    auto* dict = new Dict(static_cast<XRef*>(nullptr));
    dict->add("Filter", Object(objName, "CCITTFaxDecode"));
    dict->add("DecodeParms", Object(parms));
    auto* data =
        new MemStream(fax.data.data(), 0, static_cast<Goffset>(fax.data.size()), Object(dict));
    std::unique_ptr<Stream> stream(data->addFilters(data->getDict()));
    EXPECT_EQ(stream->getKind(), strCCITTFax);
    stream->reset();
    zCCITTDraw renderer;
    renderer.create_scale_table(stream.get(), fax.black_is_1, surface, fax.columns, box_width,
                                fax.rows, box_height + 1, x, y);
    renderer.draw_rows();
    return renderer.rows_read();
}

std::vector<int> levels(DepthSurface& s) {
    std::vector<int> out;
    for (int y = 0; y < s.get_height(); ++y)
        for (int x = 0; x < s.get_width(); ++x) out.push_back(pdf_test::level_at(s, x, y));
    return out;
}

// A row source of one row repeated: all white, all black or half and half.
struct Rows {
    std::vector<std::uint8_t> row;
    int left;
};
bool next_row(void* data, std::uint8_t* row, int bytes) {
    auto* rows = static_cast<Rows*>(data);
    if (rows->left-- <= 0) return false;
    std::copy(rows->row.begin(), rows->row.begin() + bytes, row);
    return true;
}

TEST(CCITTDraw, ColumnTableWalksInUnitsOf65535) {
    DepthSurface s(32, 600, 10);
    Rows rows{std::vector<std::uint8_t>(300, 0), 0};
    zCCITTDraw r;
    r.create_scale_table(next_row, &rows, s, 2400, 600, 10, 11, 0, 0);
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(r.column_of(k), 0) << k;
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(r.column_of(k), 1) << k;
    EXPECT_EQ(r.column_of(2399), 599);
}

TEST(CCITTDraw, GreyLevelIsTheShareOfWhite) {
    struct Case {
        long white, black;
        int level;
    } cases[] = {{1, 1, 128},           {255, 0, 255},  {0, 255, 0},  {1, 2, 85}, {2, 1, 170},
                 {100000, 100000, 128}, {3000, 1, 255}, {1, 3000, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zCCITTDraw::grey_level(c.white, c.black), c.level) << c.white << "/" << c.black;
}

TEST(CCITTDraw, EveryPixelFormatGetsTheLevel) {
    // Columns 0-1 white, 2-3 black: drawn 2 wide, each pixel gets half of each
    // only in the middle; drawn 1 wide, the single pixel is the mix.
    struct Case {
        int bits;
        std::uint8_t pattern;
        std::uint32_t pixel;
    } cases[] = {
        {32, 0x00, 0xFFFFFF}, {24, 0x00, 0xFFFFFF}, {16, 0x00, 0xFFFF}, {15, 0x00, 0x7FFF},
        {32, 0xFF, 0},        {24, 0xFF, 0},        {16, 0xFF, 0},      {15, 0xFF, 0},
        {32, 0x0F, 0x808080}, {24, 0x0F, 0x808080}, {16, 0x0F, 0x8410}, {15, 0x0F, 0x4210},
    };
    for (const Case& c : cases) {
        DepthSurface s(c.bits, 3, 3);
        s.fill_bytes(0x55);
        Rows rows{std::vector<std::uint8_t>(1, c.pattern), 4};
        zCCITTDraw r;
        r.create_scale_table(next_row, &rows, s, 8, 1, 4, 1, 1, 1);
        r.draw_rows();
        EXPECT_EQ(s.raw(1, 1), c.pixel) << c.bits << " " << int(c.pattern);
        // Nothing outside the 1 × 1 box.
        const std::uint32_t untouched = s.raw(0, 0);
        EXPECT_EQ(s.raw(2, 1), untouched) << c.bits;
        EXPECT_EQ(s.raw(1, 2), untouched) << c.bits;
        EXPECT_EQ(s.raw(1, 0), untouched) << c.bits;
    }
}

TEST(CCITTDraw, BoxesWiderThanFourThousandPixelsAreCounted) {
    // 9000 columns, black on the left half, onto a 4500-pixel box.
    std::vector<std::uint8_t> row(9000 / 8, 0);
    std::fill(row.begin(), row.begin() + row.size() / 2, 0xFF);
    Rows rows{row, 2};
    DepthSurface s(32, 4600, 2);
    s.fill_bytes(0x55);
    zCCITTDraw r;
    r.create_scale_table(next_row, &rows, s, 9000, 4500, 2, 1, 0, 0);
    r.draw_rows();
    EXPECT_EQ(r.rows_read(), 2);
    EXPECT_EQ(s.raw(0, 0), 0u);
    EXPECT_EQ(s.raw(2000, 0), 0u);
    EXPECT_EQ(s.raw(2300, 0), 0xFFFFFFu);
    EXPECT_EQ(s.raw(4100, 0), 0xFFFFFFu);
    EXPECT_EQ(s.raw(4499, 0), 0xFFFFFFu);
    EXPECT_EQ(s.raw(4500, 0), kept);
    EXPECT_EQ(s.raw(0, 1), kept);
}

TEST(CCITTDraw, EightBitSurfaceIsRefused) {
    class EightBit : public DepthSurface {
    public:
        EightBit() : DepthSurface(32, 4, 4) {}
        int get_bits_per_pixel() const override { return 8; }
    } s;
    Rows rows{std::vector<std::uint8_t>(1, 0), 1};
    zCCITTDraw r;
    try {
        r.create_scale_table(next_row, &rows, s, 8, 4, 1, 2, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "Invalid bits_per_pixel in zCCITTDraw::create_scale_table");
        EXPECT_EQ(e.get_severity(), 3);
    }
}

TEST(CCITTDraw, BlockBitmapsReduceExactlyToTheCounts) {
    // 8 × 8 blocks reduced 4, 8 and 3.3 times: every pixel is the share of
    // white among exactly the source pixels the tables put on it.
    const mkarchive::Bitmap b = pdf_test::block_bitmap(256, 192, 8, 5);
    const Fax fax = fax_of(b, Coding::g4);
    for (int box : {64, 32, 77}) {
        const int box_height = box * 192 / 256;
        const pdf_test::Model m = pdf_test::reduce(b, box, box_height);
        DepthSurface s(32, box, m.height);
        s.fill_bytes(0x55);
        EXPECT_EQ(draw(s, fax, box, box_height), 192);
        EXPECT_FALSE(zPDFLibrary::latched()) << zPDFLibrary::message().c_str();
        int wrong = 0, solid = 0;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < box; ++x) {
                const int want = m.level[static_cast<std::size_t>(y * box + x)];
                if (want == 0 || want == 255) ++solid;
                if (pdf_test::level_at(s, x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << box;
        EXPECT_GT(solid, box * m.height / 8) << box;
    }
}

TEST(CCITTDraw, EveryCodingOfOneBitmapDrawsTheSame) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(203, 61, 0.3, 9);
    struct Case {
        Coding coding;
        bool black_is_1;
    } cases[] = {{Coding::g4, false}, {Coding::g3_1d, false}, {Coding::g3_2d, false},
                 {Coding::g4, true},  {Coding::g3_1d, true},  {Coding::g3_2d, true}};
    const pdf_test::Model m = pdf_test::reduce(b, 70, 21);
    std::vector<int> expected(m.level.begin(), m.level.end());
    for (const Case& c : cases) {
        DepthSurface s(24, 70, m.height);
        EXPECT_EQ(draw(s, fax_of(b, c.coding, c.black_is_1), 70, 21), 61);
        EXPECT_FALSE(zPDFLibrary::latched()) << zPDFLibrary::message().c_str();
        EXPECT_EQ(levels(s), expected) << int(c.coding) << " " << c.black_is_1;
    }
}

TEST(CCITTDraw, MeanGreyIsTheWhiteFraction) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(500, 300, 0.37, 3);
    long white = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) white += !b.black(x, y);
    // The whole image on one pixel.
    DepthSurface one(32, 1, 1);
    draw(one, fax_of(b, Coding::g4), 1, 0);
    EXPECT_EQ(pdf_test::level_at(one, 0, 0), static_cast<int>(255.0 * white / (500 * 300) + 0.5));
    // And on a 100 × 60 box: the mean of the levels within a level of it.
    DepthSurface s(32, 100, 61);
    draw(s, fax_of(b, Coding::g4), 100, 60);
    double sum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) sum += pdf_test::level_at(s, x, y);
    EXPECT_NEAR(sum / 6000, 255.0 * white / (500 * 300), 1.0);
}

TEST(CCITTDraw, TruncatedStreamDrawsTheRowsBeforeTheCut) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(128, 400, 0.2, 4);
    Fax fax = fax_of(b, Coding::g4);
    const pdf_test::Model m = pdf_test::reduce(b, 64, 200);
    DepthSurface whole(32, 64, m.height);
    EXPECT_EQ(draw(whole, fax, 64, 200), 400);
    EXPECT_EQ(levels(whole), m.level);

    fax.data.resize(fax.data.size() / 2);
    DepthSurface cut(32, 64, m.height);
    cut.fill_bytes(0x55);
    const int read = draw(cut, fax, 64, 200);
    zPDFLibrary::clear();
    EXPECT_GT(read, 40);
    EXPECT_LT(read, 400);
    // Two source rows a destination row; the row at the cut may hold one.
    for (int y = 0; y < read / 2 - 1; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(cut.raw(x, y), whole.raw(x, y)) << x << "," << y;
    for (int y = read / 2 + 1; y < m.height; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(cut.raw(x, y), kept) << x << "," << y;
}

TEST(CCITTDraw, BadCodeLatchesAndKeepsTheRowsDrawn) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(64, 100, 0.2, 8);
    Fax fax = fax_of(b, Coding::g4);
    // Past the middle, bytes of zeros: no fax code begins with eight zero bits.
    const std::size_t at = fax.data.size() / 2;
    for (std::size_t i = at; i < at + 8; ++i) fax.data[i] = 0;
    DepthSurface s(32, 64, 100);
    s.fill_bytes(0x55);
    const int read = draw(s, fax, 64, 99);
    ASSERT_TRUE(zPDFLibrary::latched());
    EXPECT_NE(std::string(zPDFLibrary::message().c_str()).find("CCITTFax stream"),
              std::string::npos)
        << zPDFLibrary::message().c_str();
    EXPECT_GT(read, 10);
    EXPECT_LT(read, 100);
    EXPECT_EQ(pdf_test::level_at(s, 3, 0), b.black(3, 0) ? 0 : 255);
    EXPECT_EQ(s.raw(3, 99), kept);
    zPDFLibrary::clear();
}

TEST(CCITTDraw, BoxesAreCutAtTheSurfaceEdges) {
    // The same image drawn whole into a large surface and partly outside a
    // small one on every side: the visible part matches, nothing else moves.
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(120, 90, 0.4, 6);
    const Fax fax = fax_of(b, Coding::g4);
    DepthSurface big(32, 200, 200);
    draw(big, fax, 60, 45, 50, 50);
    const int drawn_height = pdf_test::reduce(b, 60, 45).height;
    struct Case {
        int x, y;
    } cases[] = {{-20, -15}, {30, 20}, {-30, 25}, {10, -40}};
    for (const Case& c : cases) {
        DepthSurface small(32, 50, 40);
        small.fill_bytes(0x55);
        draw(small, fax, 60, 45, c.x, c.y);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const int bx = x - c.x, by = y - c.y;
                const bool inside = bx >= 0 && bx < 60 && by >= 0 && by < drawn_height;
                const std::uint32_t want = inside ? big.raw(50 + bx, 50 + by) : kept;
                ASSERT_EQ(small.raw(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST(CCITTDraw, EnlargingReplicatesPixels) {
    // A 16 × 16 checkerboard of 1-pixel squares drawn 3 times larger: every
    // pixel of the box is pure black or white, and each column and row of the
    // box repeats the source column or row under it.
    mkarchive::Bitmap b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) & 1) b.fill(x, y, x + 1, y + 1);
    DepthSurface s(32, 48, 48);
    s.fill_bytes(0x55);
    draw(s, fax_of(b, Coding::g4), 48, 47);
    int runs = 0;
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 48; ++x) {
            const int level = pdf_test::level_at(s, x, y);
            ASSERT_TRUE(level == 0 || level == 255) << x << "," << y << ": " << level;
            if (x > 0 && level != pdf_test::level_at(s, x - 1, y)) ++runs;
        }
    // 16 squares a row, 15 changes, on every row.
    EXPECT_EQ(runs, 15 * 47);
    // An all-white image enlarged has no black pixel anywhere.
    mkarchive::Bitmap white(10, 10);
    DepthSurface w(32, 37, 37);
    draw(w, fax_of(white, Coding::g4), 37, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(pdf_test::level_at(w, x, y), 255) << x << "," << y;
}

}  // namespace
