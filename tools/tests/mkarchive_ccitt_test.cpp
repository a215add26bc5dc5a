// The page images' Group 4 encoder against libtiff's decoder, and the scan font's printing.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>

#include "tools/mkarchive/ccitt_encoder.h"
#include "tools/mkarchive/page_image.h"
#include "tools/mkarchive/rng.h"
#include "tools/mkarchive/scan_font.h"
#include "tools/tests/test_support.h"

namespace mkarchive {
namespace {

// The rows libtiff decodes from G4 data wrapped in a TIFF file; empty when it fails.
std::vector<uint8_t> libtiff_decode(const std::string& g4, int width, int height) {
    // The directory exists only for this call: both TIFF handles are closed before it is removed
    // at the end. If either open fails, rows keeps no data and the caller sees the empty result.
    const std::filesystem::path dir = archive_test::make_temp_dir("g4");
    const std::string path = (dir / "page.tif").string();
    std::vector<uint8_t> rows;
    if (TIFF* t = TIFFOpen(path.c_str(), "w")) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        // The raw write stores the bytes as they are, so libtiff's own encoder takes no part. One
        // strip holds the whole image because rows per strip equals the height.
        TIFFWriteRawStrip(t, 0, const_cast<char*>(g4.data()), static_cast<tmsize_t>(g4.size()));
        // Closing writes out the TIFF directory, which the read below needs to find the strip and
        // its tags.
        TIFFClose(t);
    }
    if (TIFF* t = TIFFOpen(path.c_str(), "r")) {
        rows.resize(static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height));
        // An error gives -1 and a damaged strip may give a short count; both differ from the full
        // size, so partly decoded rows are dropped.
        if (TIFFReadEncodedStrip(t, 0, rows.data(), static_cast<tmsize_t>(rows.size())) !=
            static_cast<tmsize_t>(rows.size()))
            rows.clear();
        TIFFClose(t);
    }
    std::filesystem::remove_all(dir);
    return rows;
}

// A failed ASSERT leaves only this helper, so the test goes on to its next image, and the trace
// tells which one failed.
void expect_round_trip(const Bitmap& b, const char* name) {
    SCOPED_TRACE(name);
    const std::string g4 = encode_g4(b);
    const std::vector<uint8_t> rows = libtiff_decode(g4, b.width(), b.height());
    ASSERT_FALSE(rows.empty());
    const int stride = b.stride();
    // Keeps the used high bits of a row's last byte, so padding is not compared. Width 850 with
    // stride 107 leaves 2 bits, and 0xFF00 >> 2 cut to a byte is 0xC0; a full last byte gives
    // 0xFF.
    const uint8_t pad = static_cast<uint8_t>(0xFF00u >> (b.width() - (stride - 1) * 8));
    for (int y = 0; y < b.height(); ++y)
        for (int i = 0; i < stride; ++i) {
            const uint8_t mask = i + 1 == stride ? pad : 0xFF;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(stride) + i;
            ASSERT_EQ(rows[at] & mask, b.row(y)[i] & mask) << "row " << y << " byte " << i;
        }
}

// No width here is a multiple of 8, so each image ends its rows in a partly used byte.
TEST(MkarchiveG4, LibtiffDecodesWhatWasEncoded) {
    Bitmap blank(850, 40), black(850, 40), noise(1003, 300), runs(2700, 2 * 2700), art(850, 1100);
    black.fill(0, 0, 850, 40);
    Rng rng(5, salt_of("g4 test"));
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            if (rng.chance(y < 100 ? 100 : y < 200 ? 500 : 950)) noise.fill(x, y, x + 1, y + 1);
    // Every run length of either colour after a white line, so in horizontal mode: white
    // runs of n then black runs of n, n from 0 to 2699.
    for (int n = 0; n < 2700; ++n) {
        // For n = 3, row 6 is 3 white pixels then 2697 black, and row 7 is 3 black then 2697
        // white.
        runs.fill(n, 2 * n, 2700, 2 * n + 1);
        runs.fill(0, 2 * n + 1, n, 2 * n + 2);
    }
    art.frame(10, 10, 840, 1090, 6);
    draw_line_art(art, 60, 200, 790, 900, 3);
    art.text(60, 960, 4, "THE QUICK BROWN FOX");
    Bitmap one(1, 9);
    // Rows 3 and 4 are black; with a single byte per row, the mask is 0x80.
    one.fill(0, 3, 1, 5);
    expect_round_trip(blank, "blank");
    expect_round_trip(black, "black");
    expect_round_trip(noise, "noise");
    expect_round_trip(runs, "runs");
    expect_round_trip(art, "line art");
    expect_round_trip(one, "one column");
}

TEST(MkarchiveScanFont, PrintsInkWhereTheTextLayerPutsTheWords) {
    ScanFont font;
    Bitmap b(kImageWidth, kImageHeight);
    TextRun run;
    run.text = "Minimum";
    run.x = 100;
    run.y = 700;
    run.size = 10;
    font.print(b, run, 0, 1);
    // Ink only between the run's start and end and within the face's height.
    const int x0 = px_of_pt(100),
              x1 = px_of_pt(100 + 10 * (889 + 278 + 500 + 278 + 778 + 500 + 778) / 1000.0);
    // The advances add up to 4001 thousandths, so at size 10 the run ends 40.01 points after its
    // start. Rows grow downward, so the box reaches 41 pixels above the baseline and 2 below.
    const int base = px_of_y(700);
    size_t inside = 0, outside = 0;
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            if (b.black(x, y))
                (x >= x0 - 2 && x < x1 + 2 && y > base - 42 && y <= base + 2 ? inside : outside)++;
    // Without this floor a page with no ink would pass the outside check.
    EXPECT_GT(inside, 600u);
    EXPECT_EQ(outside, 0u);

    // The same noise prints the same pixels; another noise roughens the edges differently.
    Bitmap again(kImageWidth, kImageHeight), other(kImageWidth, kImageHeight);
    font.print(again, run, 0, 1);
    font.print(other, run, 0, 2);
    size_t same = 0, differ = 0;
    // Only a margin around the word is compared, so the rest of the page cannot swell the count of
    // equal pixels.
    for (int y = base - 50; y < base + 10; ++y)
        for (int x = x0 - 5; x < x1 + 5; ++x) {
            EXPECT_EQ(again.black(x, y), b.black(x, y));
            (other.black(x, y) == b.black(x, y) ? same : differ)++;
        }
    EXPECT_GT(differ, 10u);
    // Fewer than 1 pixel in 21 may change: with 11 differing, at least 221 must agree.
    EXPECT_GT(same, differ * 20);
}

}  // namespace
}  // namespace mkarchive
