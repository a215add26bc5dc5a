// Makes the test documents with the built mkpdftest and checks with poppler's tools that each
// holds what it claims: its pages, images, fonts, text and outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tools/tests/test_support.h"

namespace archive_test {
namespace {

namespace fs = std::filesystem;

// Runs the built mkpdftest once for the whole suite and looks at the PDFs it wrote through
// poppler's command-line tools and through their raw bytes. The fixture keeps the documents in a
// docs folder under one temporary directory, and the helpers here turn the tables of pdfimages and
// pdffonts into rows that can be counted or compared. The tests treat docs as read-only, since one
// counts its files and another compares it with a second run; anything they produce goes beside it
// and is removed afterwards. The command-line test needs no documents and works in a folder of its
// own.
std::string mkpdftest_path() {
    // The environment folder wins only if it really holds the program; if the variable is unset or
    // the file is not there, the path compiled in is used.
    if (const char* dir = std::getenv("VX_TOOLS_DIR")) {
        fs::path p = fs::path(dir) / "mkpdftest";
        if (fs::exists(p)) return p.string();
    }
    return MKPDFTEST_PATH;
}

// One row of pdfimages -list, reduced to the columns the tests compare.
struct ImageLine {
    int page, width, height;
    std::string type, colour, enc;
};

std::vector<ImageLine> image_list(const std::string& out) {
    std::vector<ImageLine> images;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        ImageLine i;
        // These three columns are read only to step over them, as the stream extracts fields
        // strictly from left to right.
        int num, comp, bpc;
        // The heading and the dashed rule need no special skipping: neither starts with an
        // integer, so the extraction fails and the line is dropped. Columns after enc are left
        // unread.
        if (f >> i.page >> num >> i.type >> i.width >> i.height >> i.colour >> comp >> bpc >> i.enc)
            images.push_back(i);
    }
    return images;
}

// Rows of pdffonts after its two header lines.
std::vector<std::string> font_lines(const std::string& out) {
    std::vector<std::string> fonts;
    std::istringstream lines(out);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n)
        if (n >= 2 && !line.empty()) fonts.push_back(line);
    return fonts;
}

// GoogleTest builds a new fixture object for each test, so the document folder has to be static
// for the tests to share one run of the tool.
class TestDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fs::path(make_temp_dir("mkpdftest"));
        // The docs folder is not made here, so the tool has to create its own output folder. It
        // must also stay silent on stderr, not just exit with 0.
        RunResult r = run({mkpdftest_path(), "--out", (*dir / "docs").string()}, *dir);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.err, "");
    }
    static void TearDownTestSuite() {
        // Removes docs together with whatever a failed test left beside it, as a fatal assertion
        // returns before that test's own cleanup.
        fs::remove_all(*dir);
        delete dir;
        dir = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir / "docs" / name).string(); }
    static RunResult tool(std::vector<std::string> argv) { return run(argv, *dir); }

    // Valid only between SetUpTestSuite and TearDownTestSuite; path() and tool() dereference it
    // without a check.
    static fs::path* dir;
};

fs::path* TestDocuments::dir = nullptr;

// What one document must show. The image and font counts are for the whole file, not for a page.
struct DocumentCase {
    const char* file;
    // Checked twice, against the file's header and against what pdfinfo reports.
    const char* version;
    int pages;
    bool encrypted;
    size_t images;
    size_t fonts;
    std::vector<std::string> text;  // found by pdftotext, in order
};

TEST_F(TestDocuments, EachOpensWithItsPagesFontsImagesAndText) {
    const DocumentCase cases[] = {
        {"vector-paths.pdf", "1.2", 1, false, 0, 1, {"Filled rectangles"}},
        {"text-operators.pdf",
         "1.2",
         1,
         false,
         0,
         2,
         {// Character spacing pulls the letters apart; rise splits the line.
          "Kerned Tower AVA", "S p a c e d", "Wide word spacing here", "raised", "lowered",
          "Slanted by the text matrix", "Stretched", "Turned", "Horizontal scaling",
          "Fixed pitch text", "Stroked outline", "Invisible words"}},
        {"many-fonts.pdf", "1.2", 1, false, 0, 40, {"Font 1 Times-Roman", "Font 40"}},
        {"inline-images.pdf", "1.2", 1, false, 3, 1, {"Three inline images", "Text after"}},
        {"two-filters.pdf", "1.2", 1, false, 2, 1, {"ASCIIHex over DCT"}},
        {"large-jpegs.pdf", "1.2", 4, false, 4, 1, {"Portrait 1536 x 2048", "Landscape 1900"}},
        {"rotated.pdf", "1.2", 3, false, 0, 1, {"rotated by 0", "long edge", "90", "270"}},
        {"nested-outline.pdf", "1.2", 6, false, 0, 1, {"target page 1", "target page 6"}},
        {"ccitt-variants.pdf", "1.2", 4, false, 4, 1, {"Group 4 (K -1)", "BlackIs1"}},
        {"ccitt-truncated.pdf", "1.2", 1, false, 1, 1, {"two fifths"}},
        {"missing-fontbbox.pdf", "1.2", 1, false, 0, 1, {"has no FontBBox"}},
        {"version-1.4.pdf", "1.4", 1, false, 0, 1, {"version 1.4"}},
        {"encrypted.pdf", "1.2", 1, true, 0, 1, {"standard security handler", "40-bit key"}},
    };
    // The folder must hold exactly as many files as the table has rows, so a document added to
    // mkpdftest also needs a row here. Adding the bool counts 1 for a regular file and 0 for
    // anything else.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(*dir / "docs")) files += e.is_regular_file();
    EXPECT_EQ(files, std::size(cases));
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = read_file(path(c.file));
        // Nine bytes are the five of "%PDF-", three of the version and the newline, so nothing may
        // stand between the version and the line end.
        EXPECT_EQ(bytes.substr(0, 9), std::string("%PDF-") + c.version + "\n");
        RunResult info = tool({"pdfinfo", path(c.file)});
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.err, "");
        // The blanks are pdfinfo's own column padding and must match exactly. The newline closes
        // the number, so an expected 1 is not satisfied by 14 pages.
        EXPECT_NE(info.out.find("Pages:           " + std::to_string(c.pages) + "\n"),
                  std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find(std::string("PDF version:     ") + c.version + "\n"),
                  std::string::npos);
        // No newline is expected here, because pdfinfo lists the permissions after "yes" on the
        // same line.
        EXPECT_NE(info.out.find(c.encrypted ? "Encrypted:       yes" : "Encrypted:       no"),
                  std::string::npos);
        // Compares two truth values, so a stray /Encrypt in a plain document fails just as a
        // missing one does in the encrypted document.
        EXPECT_EQ(bytes.find("/Encrypt") != std::string::npos, c.encrypted);

        RunResult images = tool({"pdfimages", "-list", path(c.file)});
        EXPECT_EQ(images.err, "");
        EXPECT_EQ(image_list(images.out).size(), c.images) << images.out;
        RunResult fonts = tool({"pdffonts", path(c.file)});
        EXPECT_EQ(fonts.err, "");
        EXPECT_EQ(font_lines(fonts.out).size(), c.fonts) << fonts.out;

        // -raw keeps the text in content-stream order, on which the ordered search below depends;
        // the final "-" sends it to stdout.
        RunResult text = tool({"pdftotext", "-raw", path(c.file), "-"});
        EXPECT_EQ(text.status, 0);
        // Only the truncated fax stream is damaged on purpose; text extraction never decodes it.
        EXPECT_EQ(text.err, "");
        // Each search starts behind the previous match, so the strings must appear in the table's
        // order. In rotated.pdf, "90" has to come after "long edge". A string that is not found
        // leaves the position alone, so the remaining ones are still checked from the last match.
        size_t at = 0;
        for (const std::string& t : c.text) {
            size_t found = text.out.find(t, at);
            EXPECT_NE(found, std::string::npos) << t << " in\n" << text.out;
            if (found != std::string::npos) at = found + t.size();
        }
    }
}

TEST_F(TestDocuments, ImagesHaveTheirSizesCodingsAndFilters) {
    struct Want {
        const char* file;
        std::vector<std::vector<std::string>> images;  // page type width height colour enc
    };
    // Rows stand in the order pdfimages lists them. Comparing whole lists means that a missing,
    // extra or reordered image fails, not just a wrong size.
    const Want wants[] = {
        {"inline-images.pdf",
         {{"1", "image", "16", "16", "gray", "image"},
          {"1", "image", "64", "1", "gray", "image"},
          {"1", "image", "8", "8", "rgb", "image"}}},
        {"two-filters.pdf",
         {{"1", "image", "320", "240", "rgb", "jpeg"},
          {"1", "image", "850", "1100", "gray", "ccitt"}}},
        {"large-jpegs.pdf",
         {{"1", "image", "1536", "2048", "rgb", "jpeg"},
          {"2", "image", "2048", "1536", "gray", "jpeg"},
          {"3", "image", "1400", "1900", "gray", "jpeg"},
          {"4", "image", "1900", "1400", "rgb", "jpeg"}}},
        {"ccitt-variants.pdf",
         {{"1", "image", "850", "1100", "gray", "ccitt"},
          {"2", "image", "850", "1100", "gray", "ccitt"},
          {"3", "image", "850", "1100", "gray", "ccitt"},
          {"4", "image", "850", "1100", "gray", "ccitt"}}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.file);
        RunResult r = tool({"pdfimages", "-list", path(w.file)});
        std::vector<std::vector<std::string>> got;
        // Numbers go back to text so that a row has the same shape as the expected one and a
        // mismatch prints the complete list.
        for (const ImageLine& i : image_list(r.out))
            got.push_back({std::to_string(i.page), i.type, std::to_string(i.width),
                           std::to_string(i.height), i.colour, i.enc});
        EXPECT_EQ(got, w.images);
    }
    // The enc column names only the image coding, such as jpeg for ASCIIHex over DCT, so the outer
    // filter has to be looked up in the file itself. The array lists filters in decoding order,
    // outermost first.
    const std::string two = read_file(path("two-filters.pdf"));
    EXPECT_NE(two.find("/Filter [/ASCIIHexDecode /DCTDecode]"), std::string::npos);
    EXPECT_NE(two.find("/Filter [/FlateDecode /CCITTFaxDecode]"), std::string::npos);
    const std::string fax = read_file(path("ccitt-variants.pdf"));
    // The blank after each number ends it, so "/K 4 " cannot be found inside "/K 40".
    for (const char* parms : {"/K -1 ", "/K 0 ", "/K 4 ", "/BlackIs1 true"})
        EXPECT_NE(fax.find(parms), std::string::npos) << parms;
}

// The four codings of one bitmap decode to the same pixels and render alike; the truncated
// stream is reported as damaged.
TEST_F(TestDocuments, CcittCodingsDecodeToOneBitmap) {
    const fs::path out = *dir / "fax";
    // pdfimages and pdftoppm are given a file prefix inside this folder, so the folder must exist
    // before they write.
    fs::create_directories(out);
    RunResult r = tool({"pdfimages", path("ccitt-variants.pdf"), (out / "img").string()});
    ASSERT_EQ(r.err, "");
    std::vector<std::string> decoded;
    for (int i = 0; i < 4; ++i) {
        char name[32];
        // pdfimages numbers its files from 000 across the pages, and one-bit images come out as
        // .pbm, so the four codings are img-000 to img-003.
        std::snprintf(name, sizeof name, "img-%03d.pbm", i);
        decoded.push_back(read_file(out / name));
    }
    const std::string header = "P4\n850 1100\n";
    ASSERT_EQ(decoded[0].substr(0, header.size()), header);
    // A packed bitmap row fills whole bytes: 850 pixels need 106.25, so 107, and 1100 rows make
    // 117700 bytes after the header.
    ASSERT_EQ(decoded[0].size(), header.size() + 107u * 1100u);
    // Counts bytes with at least one black pixel, not the pixels themselves. Without this floor
    // four blank bitmaps would pass as equal.
    size_t black = std::count_if(decoded[0].begin() + static_cast<long>(header.size()),
                                 decoded[0].end(), [](char c) { return c != 0; });
    EXPECT_GT(black, 5000u);
    // A plain truth test keeps a failure from printing two bitmaps of over 100 KB each; the
    // coding's index is enough to find it.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(decoded[i] == decoded[0]) << "coding " << i;

    // Rendered without the labels above the images.
    r = tool({"pdftoppm", "-r", "30", "-gray", "-y", "60", "-W", "255", "-H", "300",
              path("ccitt-variants.pdf"), (out / "page").string()});
    // At 30 dpi the 60 rows skipped at the top are two inches of the page. The labels there differ
    // between the pages and would spoil the comparison.
    ASSERT_EQ(r.err, "");
    const std::string first = read_file(out / "page-1.pgm");
    // In a binary graymap a zero byte is a black pixel, so this makes sure the crop shows the
    // image and not bare paper.
    EXPECT_GT(std::count(first.begin(), first.end(), '\0'), 100);
    for (int p = 2; p <= 4; ++p)
        EXPECT_TRUE(read_file(out / ("page-" + std::to_string(p) + ".pgm")) == first) << p;

    r = tool(
        {"pdftoppm", "-r", "30", "-gray", path("ccitt-truncated.pdf"), (out / "cut").string()});
    // Only the message is checked, not the exit status. Rendering has to decode the fax data,
    // which is why the damage shows here and not in pdftotext.
    EXPECT_NE(r.err.find("CCITTFax"), std::string::npos) << r.err;
    fs::remove_all(out);
}

TEST_F(TestDocuments, FontsCoverStylesPitchesSymbolsAndSubsets) {
    RunResult r = tool({"pdffonts", path("many-fonts.pdf")});
    const std::vector<std::string> fonts = font_lines(r.out);
    ASSERT_EQ(fonts.size(), 40u);
    size_t subsets = 0, truetype = 0;
    for (const std::string& f : fonts) {
        if (f.find("TrueType") != std::string::npos) ++truetype;
        // The subset column: a six-letter tag and a plus.
        std::istringstream cols(f);
        std::string name;
        cols >> name;
        // In "ABCDEF+Garamond" the plus is at index 6. The length test comes first, so the index
        // is in range and at least one character follows the plus.
        if (name.size() > 7 && name[6] == '+') ++subsets;
    }
    EXPECT_GE(subsets, 10u);
    EXPECT_GE(truetype, 20u);
    const std::string bytes = read_file(path("many-fonts.pdf"));
    // The trailing blank closes the value, so "/Flags 4 " is not found in a longer number that
    // begins with 4.
    for (const char* flags : {"/Flags 32 ", "/Flags 33 ", "/Flags 4 ", "/Flags 12 ", "/Flags 96 ",
                              "/Flags 262176 ", "/Flags 262240 "})
        EXPECT_NE(bytes.find(flags), std::string::npos) << flags;
    // The blank appended to each name asks for the full name: "Courier " does not match
    // Courier-Bold.
    for (const char* name : {"Times-Bold", "Courier", "Symbol", "ABCDEF+Garamond", "Arial,Bold"})
        EXPECT_NE(r.out.find(std::string(name) + " "), std::string::npos) << name;

    const std::string missing = read_file(path("missing-fontbbox.pdf"));
    // The descriptor has to be there, or the absence of /FontBBox would prove nothing.
    EXPECT_NE(missing.find("/FontDescriptor"), std::string::npos);
    EXPECT_EQ(missing.find("/FontBBox"), std::string::npos);
}

TEST_F(TestDocuments, PagesAreRotatedAndTheOutlineNestsUtf16Titles) {
    // With a page range pdfinfo prints a line for each page, and only those lines carry the
    // rotation.
    RunResult r = tool({"pdfinfo", "-f", "1", "-l", "3", path("rotated.pdf")});
    for (const char* rot :
         {"Page    1 rot:   0\n", "Page    2 rot:   90\n", "Page    3 rot:   270\n"})
        EXPECT_NE(r.out.find(rot), std::string::npos) << rot << r.out;

    r = tool({"pdfinfo", path("nested-outline.pdf")});
    EXPECT_NE(
        r.out.find(
            "Title:           Outline: nested, in UTF-16 \u2014 \u00dcn\u00efc\u00f6d\u00e9\n"),
        std::string::npos)
        << r.out;
    r = tool({"pdftohtml", "-xml", "-i", "-stdout", "-q", path("nested-outline.pdf")});
    EXPECT_EQ(r.err, "");
    // If there is no outline, find gives npos and substr would throw. Clamping to the size yields
    // an empty string, and the comparison below then fails with a readable message.
    const std::string outline = r.out.substr(std::min(r.out.find("<outline>"), r.out.size()));
    // An <outline> right after an item holds that item's children, so the pages 1 to 6 run depth
    // first. The emoji lies beyond U+FFFF and takes a surrogate pair in UTF-16.
    const char* want =
        "<outline>\n<item page=\"1\">Part One: \u00dcber Stra\u00dfen</item>\n<outline>\n"
        "<item page=\"2\">Chapter 1.1: \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac</item>\n"
        "<outline>\n<item page=\"3\">Section 1.1.1: \u65e5\u672c\u8a9e\u306e\u898b\u51fa\u3057"
        "</item>\n</outline>\n<item page=\"4\">Chapter 1.2: \u00c7a commence</item>\n"
        "</outline>\n<item page=\"5\">Part Two: \u0420\u0443\u0441\u0441\u043a\u0438\u0439 "
        "\u0442\u0435\u043a\u0441\u0442</item>\n<outline>\n<item page=\"6\">Chapter 2.1: Emoji "
        "\U0001F600 beyond the BMP</item>\n</outline>\n</outline>\n";
    // Only the leading part is compared, so whatever the XML holds after the outline does not
    // matter.
    EXPECT_EQ(outline.substr(0, std::string(want).size()), want);
}

// Sample colours of the rendered vector page (36 dpi: half a pixel per point).
TEST_F(TestDocuments, VectorPathsRenderInTheirColours) {
    // This is a file prefix, not a folder; pdftoppm adds the page number and writes vector-1.ppm.
    const fs::path out = *dir / "vector";
    RunResult r = tool({"pdftoppm", "-r", "36", path("vector-paths.pdf"), out.string()});
    ASSERT_EQ(r.err, "");
    const std::string ppm = read_file(out.string() + "-1.ppm");
    // 306 by 396 pixels at 36 dpi is a page of 612 by 792 points, the height that colour() flips
    // against.
    const std::string header = "P6\n306 396\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    // PDF coordinates start at the bottom left and image rows at the top, so y is flipped. Point
    // (172, 650) becomes column 86, row 71, and its red byte is at 15 + (71 * 306 + 86) * 3 =
    // 65451. The casts to unsigned char keep levels above 127 from turning negative.
    auto colour = [&](double x_pt, double y_pt) {
        const size_t x = static_cast<size_t>(x_pt / 2), y = static_cast<size_t>((792 - y_pt) / 2);
        const size_t at = header.size() + (y * 306 + x) * 3;
        return std::vector<int>{static_cast<unsigned char>(ppm[at]),
                                static_cast<unsigned char>(ppm[at + 1]),
                                static_cast<unsigned char>(ppm[at + 2])};
    };
    // Points are chosen inside each shape, away from its edges, where antialiasing would mix
    // colours. The ring and its hole together show the fill rule: a hole filled like the ring
    // would come out blue.
    const struct {
        double x, y;
        std::vector<int> rgb;
    } samples[] = {
        {172, 650, {204, 26, 26}},    // rectangle by re
        {420, 650, {0, 0, 255}},      // closed quadrilateral
        {172, 430, {0, 153, 0}},      // triangle
        {420, 450, {128, 128, 128}},  // curved shape
        {100, 110, {51, 51, 153}},    // even-odd ring
        {172, 110, {255, 255, 255}},  // its hole
        {470, 110, {255, 255, 0}},    // filled and stroked
        {300, 250, {255, 255, 255}},  // paper
    };
    for (const auto& s : samples) {
        std::vector<int> got = colour(s.x, s.y);
        // Two levels of slack per channel allow for rounding of the colours, so an expected 51
        // accepts 49 to 53.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], s.rgb[k], 2) << s.x << "," << s.y;
    }
    fs::remove(out.string() + "-1.ppm");
}

TEST_F(TestDocuments, SameBytesOnEveryRun) {
    // The suite's own run is the first of the two. The second goes beside docs, not into it, so
    // the file count in the other test stays right.
    RunResult r = tool({mkpdftest_path(), "--out", (*dir / "again").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& e : fs::directory_iterator(*dir / "docs"))
        EXPECT_TRUE(read_file(e.path()) == read_file(*dir / "again" / e.path().filename()))
            << e.path().filename();
    fs::remove_all(*dir / "again");
}

// A plain TEST under another suite name, since GoogleTest does not allow TEST and TEST_F to share
// one suite.
TEST(MkpdftestCommandLine, HelpAndBadArguments) {
    const fs::path dir = make_temp_dir("mkpdftest-args");
    RunResult r = run({mkpdftest_path(), "--help"}, dir);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so the usage line must come first.
    EXPECT_EQ(r.out.rfind("usage: mkpdftest --out DIR\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    // No arguments, an option without its value, and an unknown option: each must exit with 2 and
    // show the usage on stderr.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--out"}, {"--bogus", "x"}}) {
        std::vector<std::string> argv = {mkpdftest_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        r = run(argv, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: mkpdftest"), std::string::npos);
    }
    // Neither the help nor a refused command line may leave output behind.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace archive_test
