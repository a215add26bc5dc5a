#include "pdfview/pdf_output_dev.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/search_engine.h"
#include "archive/tests/file_system_scope.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "pdfview/tests/device_test_support.h"
#include "tools/mkarchive/font_metrics.h"

namespace {

using device_test::colour_at;
using device_test::count_colour;
using device_test::count_ink;
using device_test::describe;
using device_test::Owner;
using device_test::paper;
using device_test::same;
using pdf_test::DepthSurface;
using pdf_test::TempFile;

// A device and its target (a memory surface of the first page's size) for one
// document.
struct Page {
    explicit Page(const std::filesystem::path& path, Owner* owner = nullptr, int bits = 32,
                  const zColour& paper_colour = paper)
        : doc(device_test::open(path)), bits_(bits), owner_(owner), paper_(paper_colour) {}

    zSurfaceBase& render(int page, double dpi) {
        const int rotation = doc->page_rotation(page);
        double w = doc->page_width(page), h = doc->page_height(page);
        if (rotation == 90 || rotation == 270) std::swap(w, h);
        width = device_test::page_pixels(w, dpi);
        height = device_test::page_pixels(h, dpi);
        if (!target) {
            kit = std::make_unique<DepthSurface>(bits_, 8, 8);
            target =
                std::make_unique<zMemorySurface>(*kit, std::max(width, 1), std::max(height, 1));
            device = std::make_unique<zPDFOutputDev>(owner_, target.get(), paper_);
        }
        doc->render_page(*device, page, dpi);
        return *device->get_page_surface();
    }

    std::unique_ptr<zPDFDocument> doc;
    std::unique_ptr<DepthSurface> kit;
    std::unique_ptr<zMemorySurface> target;
    std::unique_ptr<zPDFOutputDev> device;
    int width = 0, height = 0;

private:
    int bits_;
    Owner* owner_;
    zColour paper_;
};

// The test documents are 612 × 792 points; at 72 dpi a point is a pixel and
// device y is 792 − y.
constexpr int page_top = 792;

// Runs f and expects zSimpleEx with the message and severity 3.
template <typename F>
void expect_error(F&& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()), message);
        EXPECT_EQ(e.get_severity(), 3);
    }
    EXPECT_FALSE(zPDFLibrary::latched());
}

// A one-page document in points of its own with fonts F1 (objects 6 and 7)
// described by the flags, and the content.
std::string font_page(const std::string& content, const std::string& base_font = "Helvetica",
                      int flags = 32) {
    return pdf_test::one_page_pdf(
        612, 792, nullptr, content, "/Font << /F1 6 0 R >> ",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /" + base_font + " /FontDescriptor 7 0 R >>",
         "<< /Type /FontDescriptor /FontName /" + base_font + " /Flags " + std::to_string(flags) +
             " /FontBBox [0 -200 1000 900] /AvgWidth 441 >>"});
}

std::vector<std::string> collected_texts(const Owner& owner) {
    std::vector<std::string> out;
    for (const auto& c : owner.collected) out.push_back(c.text);
    return out;
}

// Pixels of the colour on the top edge of a box.
long edge_pixels(zSurfaceBase& s, const zRectangle& box, const zColour& c) {
    return count_colour(s, box.get_left(), box.get_top(), box.get_right(), box.get_top() + 1, c);
}

// ---- paths

TEST(PDFOutputDev, OnlyRectanglesAreFilled) {
    Page p(device_test::test_document("vector-paths.pdf"));
    zSurfaceBase& s = p.render(1, 72);
    const struct {
        const char* what;
        int left, top, right, bottom;  // PDF x and device y, a little inside the shape
        zColour colour;
        bool filled;
    } cases[] = {
        {"rectangle", 76, 96, 268, 188, zColour(203, 25, 25), true},
        {"closed quadrilateral", 324, 96, 516, 188, zColour(0, 0, 255), true},
        {"fill and stroke", 404, 636, 536, 728, zColour(255, 255, 0), true},
        {"triangle", 72, 242, 272, 392, zColour(0, 153, 0), false},
        {"curves", 320, 242, 520, 412, zColour(127, 127, 127), false},
        {"two rectangles in one path", 72, 632, 272, 732, zColour(51, 51, 153), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long area = static_cast<long>(c.right - c.left) * (c.bottom - c.top);
        const long got = count_colour(s, c.left, c.top, c.right, c.bottom, c.colour);
        EXPECT_EQ(got, c.filled ? area : 0) << describe(colour_at(s, c.left + 5, c.top + 5));
    }
    // Strokes are lines of one pixel in the stroke colour, whatever the width.
    EXPECT_EQ(count_colour(s, 72, page_top - 350, 541, page_top - 349, zColour(0, 0, 0)), 469);
    EXPECT_EQ(count_ink(s, 72, page_top - 353, 541, page_top - 351), 0);
    EXPECT_GT(count_colour(s, 72, page_top - 300, 460, page_top - 200, zColour(255, 0, 0)), 380);
    // The filled and stroked rectangle's outline.
    EXPECT_GT(count_colour(s, 400, page_top - 160, 541, page_top - 159, zColour(0, 0, 0)), 130);
}

// ---- text and fonts

TEST(PDFOutputDev, FontsAreMadeFromTheDescriptor) {
    const struct {
        const char* base_font;
        int flags;
        const char* face;
        int family;
        bool fixed;
        int weight;
        bool italic;
    } cases[] = {
        {"Helvetica", 32, "Times New Roman", 16, false, 400, false},
        {"ABCDEF+Garamond", 32, "Times New Roman", 16, false, 400, false},
        {"ABCDEF+Garamond", 4, "Garamond", 16, false, 400, false},
        {"ABCDEF+Garamond", 4 | 2, "Garamond", 32, false, 400, false},
        {"GHIJKL+Scribble", 4 | 8 | 2, "Scribble", 64, false, 400, false},
        {"Courier", 32 | 1, "Times New Roman", 16, true, 400, false},
        {"Heavy", 32 | 0x40000, "Times New Roman", 16, false, 700, false},
        {"Slanted", 32 | 0x40, "Times New Roman", 16, false, 400, true},
        {"AB+CD+AFaceNameOfMoreThanThirtyTwoCharacters", 4, "CD+AFaceNameOfMoreThanThirtyTwoC", 16,
         false, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base_font + std::string(" ") + std::to_string(c.flags));
        TempFile file(font_page("BT /F1 12 Tf 72 700 Td (Text) Tj ET\n", c.base_font, c.flags));
        Page p(file.path());
        p.render(1, 72);
        ASSERT_EQ(p.device->get_font_cache().count(), 1);
        const zDependentFontBase* font = p.device->get_font_cache().entry(0)->font.get_font();
        EXPECT_STREQ(font->get_face().c_str(), c.face);
        EXPECT_EQ(font->get_pitch_and_family() & 0xF0, c.family);
        EXPECT_EQ(font->get_pitch_and_family() & 0x0F, c.fixed ? z_mono_font : z_variable_pitch);
        EXPECT_EQ(font->get_weight(), c.weight);
        EXPECT_EQ(font->is_italic(), c.italic);
        EXPECT_TRUE(font->is_antialias());
        EXPECT_FALSE(font->is_underline());
    }
}

TEST(PDFOutputDev, TheCacheKeepsThirtyTwoFontsMostRecentFirst) {
    Page p(device_test::test_document("many-fonts.pdf"));
    p.render(1, 72);
    const zPDFFontCache& cache = p.device->get_font_cache();
    EXPECT_EQ(cache.fonts_made(), 40);
    ASSERT_EQ(cache.count(), 32);
    // The fonts' objects were written in the order the page uses them.
    for (int i = 0; i + 1 < cache.count(); ++i)
        EXPECT_GT(cache.entry(i)->object, cache.entry(i + 1)->object) << i;
    // Every string was drawn with a font of its own.
    EXPECT_EQ(p.device->get_text_items().length(), 40u);
    // The first fonts come back after the cache let them go, and each is made
    // again, which pushes the next ones out in turn.
    p.render(1, 72);
    EXPECT_EQ(cache.fonts_made(), 80);
    EXPECT_EQ(cache.count(), 32);

    // A page with fewer fonts than the cache holds makes none the second time.
    Page few(device_test::test_document("text-operators.pdf"));
    few.render(1, 72);
    const int made = few.device->get_font_cache().fonts_made();
    EXPECT_GT(made, 0);
    EXPECT_LE(made, 32);
    few.render(1, 72);
    EXPECT_EQ(few.device->get_font_cache().fonts_made(), made);
}

TEST(PDFOutputDev, ACachedFontMovesToTheFront) {
    // F1 at 12, then 20, then 12 again: the third string finds the first entry
    // and moves it back to the front.
    TempFile file(
        font_page("BT /F1 12 Tf 72 700 Td (One) Tj /F1 20 Tf (Two) Tj /F1 12 Tf (Three) Tj ET\n"));
    Page p(file.path());
    p.render(1, 72);
    const zPDFFontCache& cache = p.device->get_font_cache();
    EXPECT_EQ(cache.fonts_made(), 2);
    ASSERT_EQ(cache.count(), 2);
    EXPECT_EQ(static_cast<int>(cache.entry(0)->vertical_size), 12);
    EXPECT_EQ(static_cast<int>(cache.entry(1)->vertical_size), 20);
    EXPECT_EQ(p.device->get_current_font(), cache.entry(0));
    p.device->reset_font_cache();
    EXPECT_EQ(p.device->get_font_cache().count(), 0);
    EXPECT_EQ(p.device->get_current_font(), nullptr);
    // The page's items keep their fonts.
    EXPECT_TRUE(p.device->find_text(zString("Two"), true));
}

TEST(PDFOutputDev, RenderModesChooseTheColourAndModeThreeIsOnlyFramed) {
    const zColour blue(0, 0, 255);
    const struct {
        int mode;
        bool drawn;
        zColour colour;
    } cases[] = {
        {0, true, zColour(255, 0, 0)},
        {1, true, zColour(0, 0, 255)},
        {2, true, zColour(255, 0, 0)},
        {3, false, zColour(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempFile file(font_page("1 0 0 rg 0 0 1 RG BT /F1 24 Tf " + std::to_string(c.mode) +
                                " Tr 72 700 Td (Hidden words) Tj ET\n"));
        Owner owner;
        owner.has_hits = owner.marking = owner.collecting = true;
        owner.highlight = [](const zString&) { return true; };
        owner.selection = zRectangle(0, 0, 612, 792);
        Page p(file.path(), &owner);
        zSurfaceBase& s = p.render(1, 72);
        const long ink = count_ink(s, 60, 60, 300, 100);
        EXPECT_EQ(owner.collected.size(), c.drawn ? 1u : 0u);
        // Every string is offered to the highlight, the invisible one too.
        EXPECT_EQ(owner.highlight_asks, 1);
        if (c.drawn) {
            EXPECT_GT(count_colour(s, 60, 70, 300, 100, c.colour), 50);
        } else {
            // Only the hit's frame: its outline, and nothing inside it.
            const long framed = count_colour(s, 60, 60, 300, 100, blue);
            EXPECT_GT(framed, 100);
            EXPECT_EQ(ink, framed);
            EXPECT_EQ(count_ink(s, 74, 72, 200, 90), 0);
        }
    }
}

TEST(PDFOutputDev, TextSitsOnItsBaselineInsideItsBox) {
    // 24-point text at (72, 700): the baseline is device row 92 and the box
    // runs up from it by the font size.
    TempFile file(font_page("BT /F1 24 Tf 72 700 Td (Baseline) Tj ET\n"));
    Owner owner;
    owner.collecting = true;
    owner.selection = zRectangle(0, 0, 612, 792);
    Page p(file.path(), &owner);
    zSurfaceBase& s = p.render(1, 72);
    ASSERT_EQ(owner.collected.size(), 1u);
    const zRectangle box = owner.collected[0].box;
    EXPECT_EQ(box.get_left(), 72);
    EXPECT_EQ(box.get_bottom(), 92);
    EXPECT_EQ(box.get_top(), 92 - 24);
    // The library's Helvetica metrics give the advance.
    EXPECT_GT(box.get_width(), 80);
    // The frame of the selection aside, the ink lies inside the box ("Baseline"
    // has no descenders).
    const long all = count_ink(s, 0, 0, 612, 792);
    const long frame = count_colour(s, 0, 0, 612, 792, zColour(255, 0, 0));
    EXPECT_GT(all - frame, 300);
    EXPECT_EQ(
        count_ink(s, box.get_left(), box.get_top(), box.get_right() + 2, box.get_bottom() + 2),
        all);
}

TEST(PDFOutputDev, TextBoxesFollowSpacingRiseAndScaling) {
    // text-operators at 72 dpi, Times-Roman 14: the box of a string runs over
    // its advance, the glyph widths with the character and word spacing for
    // every character and blank, times the horizontal scaling; the rise lifts
    // its baseline.
    auto advance = [](const std::string& text, double tc, double tw, double tz) {
        const long blanks = std::count(text.begin(), text.end(), ' ');
        return (mkarchive::text_width_pt(text, 14) + tc * static_cast<double>(text.size()) +
                tw * static_cast<double>(blanks)) *
               tz;
    };
    const double base = advance("Base", 0, 0, 1), raised = advance("raised", 0, 0, 1);
    const struct {
        std::string text;
        double left;
        int bottom;
        double width;
    } cases[] = {
        {"Kerned", 72, 72, advance("Kerned", 0, 0, 1)},
        {"Spaced letters", 72, 102, advance("Spaced letters", 3, 0, 1)},
        {"Wide word spacing here", 72, 132, advance("Wide word spacing here", 0, 12, 1)},
        {"Base", 72, 162, base},
        {"raised", 72 + base, 156, raised},
        {"lowered", 72 + base + raised, 166, advance("lowered", 0, 0, 1)},
        {"Horizontal scaling", 72, 312, advance("Horizontal scaling", 0, 0, 1.5)},
    };
    Owner owner;
    owner.collecting = true;
    owner.selection = zRectangle(0, 0, 612, 792);
    Page p(device_test::test_document("text-operators.pdf"), &owner);
    p.render(1, 72);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found =
            std::find_if(owner.collected.begin(), owner.collected.end(),
                         [&](const Owner::Collected& got) { return got.text == c.text; });
        ASSERT_NE(found, owner.collected.end());
        const zRectangle& box = found->box;
        EXPECT_NEAR(box.get_left(), c.left, 1);
        EXPECT_EQ(box.get_bottom(), c.bottom);
        EXPECT_EQ(box.get_height(), 14);
        EXPECT_NEAR(box.get_width(), c.width, 1);
    }
}

// ---- search hits

class HitsTest : public ::testing::Test {
protected:
    index_files::FileSystemScope files_;
};

// A string's word in lower case, when it is letters with at most a trailing
// stop or comma; empty otherwise.
std::string word_of(std::string text) {
    while (!text.empty() && std::strchr(".,;:!?", text.back())) text.pop_back();
    std::string w;
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return w;
}

// Whether a string holds the word among other characters (its match is the
// tokenizer's business).
bool holds(const std::string& text, const std::string& word) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

TEST_F(HitsTest, OnlyMatchingWordsAreFramedAndOnlyOnPagesWithHits) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    const std::filesystem::path dir = documents[0].parent_path();
    zVXSearchEngine engine(zString((dir.string() + "/").c_str()), nullptr);
    // The page with the visible text layer, and a word it holds more than once.
    Page probe(documents[0]);
    int text_page = 0;
    for (int page = 1; page <= probe.doc->page_count() && !text_page; ++page) {
        probe.render(page, 72);
        if (probe.device->get_text_items().length() > 100) text_page = page;
    }
    ASSERT_GT(text_page, 0) << "no page with a visible text layer";
    std::map<std::string, int> counts;
    const zDynamicArray& items = probe.device->get_text_items();
    for (zUInt32 i = 0; i < items.length(); ++i)
        ++counts[word_of(static_cast<zPDFTextItem*>(items.get(i))->get_text().c_str())];
    std::string query;
    for (const auto& [word, n] : counts)
        if (word.size() > 4 && n >= 2 && n <= 5) query = word;
    ASSERT_FALSE(query.empty());
    engine.parse_query(zString(query.c_str()), zVXSearchEngine::mode_any_words);

    const struct {
        bool has_hits, marking;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hits " << c.has_hits << " marking " << c.marking);
        Owner owner;
        owner.has_hits = c.has_hits;
        owner.marking = c.marking;
        owner.highlight = [&](const zString& text) { return engine.match_highlight(text); };
        Page p(documents[0], &owner);
        zSurfaceBase& s = p.render(text_page, 72);
        const zDynamicArray& drawn = p.device->get_text_items();
        int framed = 0;
        for (zUInt32 i = 0; i < drawn.length(); ++i) {
            const auto* item = static_cast<zPDFTextItem*>(drawn.get(i));
            const zRectangle& box = item->get_box();
            const bool blue = edge_pixels(s, box, zColour(0, 0, 255)) >= box.get_width() / 2;
            const std::string text = item->get_text().c_str();
            const bool matches = word_of(text) == query;
            if (!matches && holds(text, query)) continue;
            EXPECT_EQ(blue, matches && c.has_hits && c.marking) << item->get_text().c_str();
            framed += blue;
        }
        EXPECT_EQ(framed, c.has_hits && c.marking ? counts[query] : 0);
    }
}

// The planted words of the generator's ground truth with the pages ("issue:page") they are on.
std::vector<std::pair<std::string, std::vector<std::string>>> planted_words(
    const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::ifstream in(dir / "groundtruth.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, word, place;
        std::getline(fields, kind, '\t');
        std::getline(fields, word, '\t');
        if (kind != "word") continue;
        std::vector<std::string> places;
        while (fields >> place) places.push_back(place);
        out.push_back({word, places});
    }
    return out;
}

TEST_F(HitsTest, APlantedWordOnAScannedPageIsFramedOverItsPrint) {
    // Most pages of the archive carry their words only as an invisible layer over the scan.
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    const std::filesystem::path dir = documents[0].parent_path();
    zVXSearchEngine engine(zString((dir.string() + "/").c_str()), nullptr);
    const zColour blue(0, 0, 255);
    int pages_seen = 0;
    for (const auto& [word, places] : planted_words(dir)) {
        for (const std::string& place : places) {
            const std::size_t colon = place.find(':');
            const int issue = std::stoi(place.substr(0, colon));
            const int page = std::stoi(place.substr(colon + 1));
            char name[32];
            if (issue > 100000)
                std::snprintf(name, sizeof name, "Qvnx%03d.pdf", issue - 100000);
            else
                std::snprintf(name, sizeof name, "Vlxq%03d.pdf", issue);
            if (!std::filesystem::exists(dir / name)) continue;
            SCOPED_TRACE(word + " on " + place);
            engine.parse_query(zString(word.c_str()), zVXSearchEngine::mode_any_words);
            Owner owner;
            owner.marking = true;
            owner.highlight = [&](const zString& text) { return engine.match_highlight(text); };
            Page p(dir / name, &owner);
            zSurfaceBase& plain = p.render(page, 100);
            // Only pages without drawn text: the visible layer has its own test.
            if (p.device->get_text_items().length() > 0) continue;
            ++pages_seen;
            EXPECT_EQ(count_colour(plain, 0, 0, p.width, p.height, blue), 0);

            owner.has_hits = true;
            zSurfaceBase& s = p.render(page, 100);
            int left = p.width, top = p.height, right = -1, bottom = -1;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if (same(colour_at(s, x, y), blue)) {
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "no frame";
            // One frame per occurrence; the printed word lies inside it.
            const int width = right - left + 1, height = bottom - top + 1;
            EXPECT_GT(width, height);
            long dark = 0;
            for (int y = top + 1; y < bottom; ++y)
                for (int x = left + 1; x < right; ++x) dark += device_test::grey_at(s, x, y) < 128;
            EXPECT_GT(dark, long(width) * height / 20);
        }
    }
    EXPECT_GT(pages_seen, 0) << "no planted word on a page with an invisible layer";
}

// ---- selection

TEST(PDFOutputDev, SelectionFramesAndCollectsTheStringsItMeets) {
    // text-operators at 72 dpi: "Kerned ..." on baseline 72 (a TJ of seven
    // strings), "Spaced letters" on 102, "Wide word spacing here" on 132.
    const std::vector<std::string> kerned = {"Kerned", "T", "o", "w", "er", "AV", "A"};
    const struct {
        const char* what;
        bool collecting, right_page;
        zRectangle selection;
        std::vector<std::string> texts;
    } cases[] = {
        {"inside a line", true, false, zRectangle(60, 95, 300, 97), {"Spaced letters"}},
        {"touching a box's bottom edge", true, false, zRectangle(0, 72, 612, 80), kerned},
        {"touching a box's top edge",
         true,
         false,
         zRectangle(0, 110, 612, 118),
         {"Wide word spacing here"}},
        {"right-hand page", true, true, zRectangle(180, 95, 420, 97), {"Spaced letters"}},
        {"between lines", true, false, zRectangle(0, 104, 612, 106), {}},
        {"not collecting", false, false, zRectangle(0, 0, 612, 792), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        owner.collecting = c.collecting;
        owner.right_page = c.right_page;
        owner.left_page_width = 100;
        owner.selection = c.selection;
        Page p(device_test::test_document("text-operators.pdf"), &owner);
        zSurfaceBase& s = p.render(1, 72);
        EXPECT_EQ(collected_texts(owner), c.texts);
        for (const auto& got : owner.collected) {
            EXPECT_GE(edge_pixels(s, got.box, zColour(255, 0, 0)), got.box.get_width() / 2)
                << got.text;
            EXPECT_EQ(got.box.get_height(), 14) << got.text;
        }
        if (owner.collected.empty()) {
            EXPECT_EQ(count_colour(s, 0, 0, 612, 792, zColour(255, 0, 0)), 0);
        }
    }
}

// ---- rotated pages

TEST(PDFOutputDev, TextBoxesOnRotatedPagesTurnWithThePage) {
    Owner owner;
    owner.collecting = true;
    owner.selection = zRectangle(-10000, -10000, 10000, 10000);
    Page p(device_test::test_document("rotated.pdf"), &owner);
    p.render(1, 72);
    ASSERT_EQ(owner.collected.size(), 2u);
    const std::vector<Owner::Collected> upright = owner.collected;
    // The first lines differ in length ("0", "90", "270"): their boxes match
    // but for the edge where the advance ends.
    const struct {
        int page;
        // The upright page's box turned with the page.
        std::function<zRectangle(const zRectangle&)> turn;
        int advance_edge;  // 1 top, 3 bottom
    } cases[] = {
        {2,
         [](const zRectangle& b) {
             return zRectangle(792 - b.get_bottom(), b.get_left(), 792 - b.get_top(),
                               b.get_right());
         },
         3},
        {3,
         [](const zRectangle& b) {
             return zRectangle(b.get_top(), 612 - b.get_right(), b.get_bottom(),
                               612 - b.get_left());
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        owner.collected.clear();
        owner.placed.clear();
        p.render(c.page, 72);
        ASSERT_EQ(owner.placed.size(), 1u);
        EXPECT_EQ(owner.placed[0].width, 792);
        EXPECT_EQ(owner.placed[0].height, 612);
        ASSERT_EQ(owner.collected.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const zRectangle want = c.turn(upright[i].box);
            const zRectangle got = owner.collected[i].box;
            EXPECT_NEAR(got.get_left(), want.get_left(), 1) << i;
            if (i > 0 || c.advance_edge != 1) {
                EXPECT_NEAR(got.get_top(), want.get_top(), 1) << i;
            }
            EXPECT_NEAR(got.get_right(), want.get_right(), 1) << i;
            if (i > 0 || c.advance_edge != 3) {
                EXPECT_NEAR(got.get_bottom(), want.get_bottom(), 1) << i;
            }
            // Taller than wide: the text runs down or up the page.
            EXPECT_GT(got.get_height(), 5 * got.get_width());
        }
        // Drawn without frames, the turned text lies inside its boxes.
        owner.collecting = false;
        zSurfaceBase& s = p.render(c.page, 72);
        long inside = 0;
        for (const auto& got : owner.collected) {
            const zRectangle& b = got.box;
            const long ink =
                count_ink(s, b.get_left() - 3, b.get_top(), b.get_right() + 3, b.get_bottom() + 1);
            EXPECT_GT(ink, 10 * b.get_height() / 4) << got.text;
            inside += ink;
        }
        // (The widened boxes overlap, so the sum may count a pixel twice.)
        EXPECT_LE(count_ink(s, 0, 0, 792, 612), inside);
        owner.collecting = true;
    }
}

TEST(PDFOutputDev, WithImagesOffEveryImageIsAnOutlinedWhiteBox) {
    const struct {
        const char* document;
        std::vector<zRectangle> boxes;  // device pixels at 72 dpi
        zRectangle text_after;          // where text follows the images
    } cases[] = {
        {"inline-images.pdf",
         {zRectangle(72, 104, 200, 232), zRectangle(240, 104, 368, 232),
          zRectangle(408, 104, 536, 232)},
         zRectangle(72, 280, 200, 296)},
        {"two-filters.pdf", {zRectangle(72, 72, 392, 312), zRectangle(72, 362, 327, 692)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        for (bool images : {true, false}) {
            SCOPED_TRACE(images);
            Page p(device_test::test_document(c.document));
            p.render(1, 72);  // makes the device
            p.device->set_draw_images(images);
            const int drawn =
                p.device->jpeg_images() + p.device->other_images() + p.device->ccitt_images();
            zSurfaceBase& s = p.render(1, 72);
            const int now =
                p.device->jpeg_images() + p.device->other_images() + p.device->ccitt_images();
            EXPECT_EQ(now - drawn, images ? static_cast<int>(c.boxes.size()) : 0);
            for (const zRectangle& b : c.boxes) {
                const long inside =
                    count_colour(s, b.get_left() + 1, b.get_top() + 1, b.get_right() - 1,
                                 b.get_bottom() - 1, zColour(255, 255, 255));
                const long area = static_cast<long>(b.get_width() - 2) * (b.get_height() - 2);
                const long edge = count_colour(s, b.get_left(), b.get_top(), b.get_right(),
                                               b.get_top() + 1, zColour(255, 0, 0));
                if (images) {
                    EXPECT_GT(area - inside, area / 50);
                    EXPECT_EQ(edge, 0);
                } else {
                    EXPECT_EQ(inside, area);
                    EXPECT_EQ(edge, b.get_width());
                }
            }
            if (c.text_after.get_width() > 0) {
                const zRectangle& t = c.text_after;
                EXPECT_GT(count_ink(s, t.get_left(), t.get_top(), t.get_right(), t.get_bottom()),
                          40);
            }
        }
    }
}

// Channels within one level: the colour map's values are truncated on the
// way to bytes.
bool near(const zColour& a, const zColour& b) {
    return std::abs(a.get_red() - b.get_red()) <= 1 &&
           std::abs(a.get_green() - b.get_green()) <= 1 &&
           std::abs(a.get_blue() - b.get_blue()) <= 1;
}

// An RGB image of columns × 1 pixels, one colour each, drawn into a box.
std::string strip_page(int columns, const std::string& box_matrix, bool inline_image) {
    std::string data;
    for (int i = 0; i < columns; ++i) {
        data += static_cast<char>(i * 40);
        data += static_cast<char>(255 - i * 40);
        data += static_cast<char>(100);
    }
    const std::string w = std::to_string(columns);
    if (inline_image)
        return pdf_test::one_page_pdf(612, 792, nullptr,
                                      "q " + box_matrix + " cm BI /W " + w +
                                          " /H 1 /BPC 8 /CS /RGB ID\n" + data + "\nEI Q\n");
    mkarchive::PdfWriter wr;
    const std::uint32_t catalog = wr.reserve(), pages = wr.reserve(), page = wr.reserve(),
                        content = wr.reserve(), picture = wr.reserve();
    wr.stream_object(picture,
                     "/Type /XObject /Subtype /Image /Width " + w +
                         " /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                     data);
    wr.object(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
    wr.object(pages, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    wr.object(page,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << "
              "/Im1 5 0 R >> >> /Contents 4 0 R >>");
    wr.stream_object(content, "", "q " + box_matrix + " cm /Im1 Do Q\n");
    return wr.finish(catalog, 0);
}

TEST(PDFOutputDev, OtherImagesAreScaledByWholePixels) {
    // Three columns into eight pixels: 8 = 3 × 2 + 2, so the running remainder
    // gives the columns 2, 3 and 3 pixels.
    const struct {
        int columns;
        std::string matrix;
        std::vector<int> spans;
    } cases[] = {
        {3, "8 0 0 4 100 600", {2, 3, 3}},
        {4, "6 0 0 4 100 600", {1, 2, 1, 2}},
        {2, "10 0 0 4 100 600", {5, 5}},
        {5, "3 0 0 4 100 600", {0, 1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        for (bool inline_image : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.columns << " columns, inline " << inline_image);
            TempFile file(strip_page(c.columns, c.matrix, inline_image));
            Page p(file.path());
            zSurfaceBase& s = p.render(1, 72);
            EXPECT_EQ(p.device->other_images(), 1);
            int x = 100;
            for (int i = 0; i < c.columns; ++i) {
                const zColour want(static_cast<std::uint8_t>(i * 40),
                                   static_cast<std::uint8_t>(255 - i * 40), 100);
                for (int k = 0; k < c.spans[static_cast<std::size_t>(i)]; ++k, ++x)
                    for (int y = 188; y < 192; ++y)
                        EXPECT_TRUE(near(colour_at(s, x, y), want))
                            << "column " << i << " at " << x << "," << y << " "
                            << describe(colour_at(s, x, y));
            }
            EXPECT_TRUE(same(colour_at(s, x, 190), paper));
            EXPECT_TRUE(same(colour_at(s, 99, 190), paper));
            EXPECT_TRUE(same(colour_at(s, 100, 187), paper));
            EXPECT_TRUE(same(colour_at(s, 100, 192), paper));
        }
    }
}

TEST(PDFOutputDev, JpegPicturesOfBothOrientationsFillTheirBoxes) {
    Page p(device_test::test_document("large-jpegs.pdf"));
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        zSurfaceBase& s = p.render(page, 72);
        EXPECT_EQ(p.device->jpeg_images(), page);
        // Pictures are scaled into 540 × 680 from (36, 40) up: their lower
        // middle is drawn, the margins are not.
        EXPECT_LT(count_colour(s, 100, 400, 400, 700, paper), 100);
        EXPECT_EQ(count_ink(s, 0, 0, 30, 792), 0);
    }
}

// ---- pages and errors

TEST(PDFOutputDev, EachPageStartsOnPaperAndIsCopiedOntoTheTarget) {
    const zColour cream(250, 240, 200);
    Owner owner;
    Page p(device_test::test_document("rotated.pdf"), &owner, 32, cream);
    zSurfaceBase& first = p.render(1, 72);
    ASSERT_EQ(owner.placed.size(), 1u);
    EXPECT_EQ(owner.placed[0].width, 612);
    EXPECT_EQ(owner.placed[0].height, 792);
    EXPECT_EQ(first.get_width(), 612);
    EXPECT_TRUE(same(colour_at(first, 300, 700), cream));
    EXPECT_TRUE(same(colour_at(*p.target, 300, 700), cream));
    EXPECT_EQ(p.device->get_text_items().length(), 2u);
    // The same size keeps the surface; a turned page gets one of its size.
    zSurfaceBase* kept = p.device->get_page_surface();
    p.render(1, 72);
    EXPECT_EQ(p.device->get_page_surface(), kept);
    EXPECT_EQ(p.device->get_text_items().length(), 2u);
    p.render(2, 72);
    EXPECT_EQ(p.device->get_page_surface()->get_width(), 792);
    EXPECT_EQ(p.device->get_page_surface()->get_height(), 612);
    EXPECT_EQ(owner.placed.size(), 3u);
}

TEST(PDFOutputDev, NothingIsDrawnOnceTheLatchIsHeld) {
    // After the error the interpreter runs on to its next abort check: every
    // operation it still calls must draw nothing.
    const std::string after =
        "1 0 0 rg 100 600 50 50 re f BT /F1 24 Tf 72 500 Td (Hello) Tj ET "
        "0 0 0 RG 72 400 m 500 400 l S q 40 0 0 40 300 300 cm BI /W 2 /H 2 /BPC 8 /CS /G ID\n" +
        std::string("\x00\x40\x80\xC0", 4) + "\nEI Q\n";
    const struct {
        const char* what;
        std::string content;
        bool bbox;
        std::string message;
    } cases[] = {
        {"unknown operator", "0 0 1 rg 10 700 50 50 re f foo\n" + after, true,
         "Unknown operator 'foo'"},
        {"missing FontBBox",
         "0 0 1 rg 10 700 50 50 re f BT /F1 12 Tf 72 450 Td (Gone) Tj ET\n" + after, false,
         "GfxFont::GfxFont - font \"Helvetica\" does not have required attribute FontBBox\n"},
    };
    const zColour grey(90, 90, 90);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string descriptor =
            std::string("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 ") +
            (c.bbox ? "/FontBBox [0 -200 1000 900] " : "") + "/AvgWidth 441 >>";
        TempFile file(pdf_test::one_page_pdf(
            612, 792, nullptr, c.content, "/Font << /F1 6 0 R >> ",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 7 0 R >>",
             descriptor}));
        auto doc = device_test::open(file.path());
        DepthSurface kit(32, 8, 8);
        zMemorySurface target(kit, 612, 792);
        target.set_colour(grey);
        target.fill_rectangle(0, 0, 612, 792);
        zPDFOutputDev device(nullptr, &target, paper);
        expect_error([&] { doc->render_page(device, 1, 72); }, c.message);
        zSurfaceBase& s = *device.get_page_surface();
        // What came before the error stays; nothing after it is drawn.
        EXPECT_EQ(count_colour(s, 0, 0, 612, 792, zColour(0, 0, 255)), 50 * 50);
        EXPECT_EQ(count_ink(s, 0, 100, 612, 792), 0);
        EXPECT_EQ(device.get_text_items().length(), 0u);
        // The page is not copied onto the target while the error is held...
        EXPECT_EQ(count_colour(target, 0, 0, 612, 792, grey), 612 * 792);
        // ...but can be afterwards, as far as it was drawn.
        device.blit(false);
        EXPECT_EQ(count_colour(target, 0, 0, 612, 792, zColour(0, 0, 255)), 50 * 50);
        EXPECT_EQ(count_colour(target, 0, 0, 612, 792, paper), 612 * 792 - 50 * 50);
    }
}

// ---- hostile documents

// A page drawing an RGB image XObject of the claimed size with the data given,
// under the matrix, and then a red rectangle.
std::string claimed_image_page(const std::string& size, const std::string& data,
                               const std::string& matrix, const std::string& more = {}) {
    mkarchive::PdfWriter w;
    const std::uint32_t catalog = w.reserve(), pages = w.reserve(), page = w.reserve(),
                        content = w.reserve(), picture = w.reserve();
    w.stream_object(
        picture,
        "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
        data);
    w.object(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(pages, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(page,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << "
             "/Im1 5 0 R >> >> /Contents 4 0 R >>");
    w.stream_object(content, "",
                    "q " + matrix + " cm /Im1 Do Q 1 0 0 rg 10 10 20 20 re f\n" + more);
    return w.finish(catalog, 0);
}

TEST(PDFOutputDev, ClaimedSizesAndHugeTransformsAreBounded) {
    const std::string grey(12, '\x80');
    const struct {
        const char* what;
        std::string pdf;
        long long most_rows;  // rows converted at most
        long painted;         // pixels of the image's grey at least
    } cases[] = {
        {"a billion columns",
         claimed_image_page("/Width 1000000000 /Height 1", grey, "100 0 0 100 0 0"), 0, 0},
        {"a million rows of data that end",
         claimed_image_page("/Width 4 /Height 1000000", grey, "100 0 0 100 0 0"), 1, 0},
        {"a box far larger than the page",
         claimed_image_page("/Width 2 /Height 2", grey,
                            "1000000000000 0 0 1000000000000 -500000000000 -500000000000"),
         2, 612L * 792 - 400},
        {"a box far off the page",
         claimed_image_page(
             "/Width 2 /Height 2", grey,
             "1000000000000000 0 0 1000000000000000 100000000000000 100000000000000"),
         2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.pdf);
        Page p(file.path());
        zSurfaceBase* rendered = nullptr;
        try {
            rendered = &p.render(1, 72);
        } catch (const zSimpleEx& e) {
            FAIL() << e.get_message().c_str();
        }
        zSurfaceBase& s = *rendered;
        EXPECT_LE(p.device->image_rows(), c.most_rows);
        EXPECT_GE(count_ink(s, 0, 0, 612, 792) - 400, c.painted);
        // The operators after the image still run.
        EXPECT_EQ(count_colour(s, 10, 762, 30, 782, zColour(255, 0, 0)), 400);
    }
}

TEST(PDFOutputDev, PagesTooLargeForMemoryAreRefused) {
    const struct {
        const char* what;
        double side;  // points
        int dpi;
        int pixels;  // a side of the page surface; 0: refused
    } cases[] = {
        {"the largest page PDF knows at the smallest zoom", 14400, 7, 1400},
        {"a big page zoomed in", 5000, 144, 0},
        {"a page a mile wide", 160000, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(pdf_test::one_page_pdf(c.side, c.side, nullptr, "1 0 0 rg 0 0 9 9 re f\n"));
        auto doc = device_test::open(file.path());
        DepthSurface kit(32, 8, 8);
        zMemorySurface target(kit, 160, 160);
        zPDFOutputDev device(nullptr, &target, paper);
        if (c.pixels == 0) {
            expect_error([&] { doc->render_page(device, 1, c.dpi); },
                         "zPDFOutputDev::startPage - the page is too large to show");
            EXPECT_EQ(device.get_page_surface(), nullptr);
        } else {
            doc->render_page(device, 1, c.dpi);
            ASSERT_NE(device.get_page_surface(), nullptr);
            EXPECT_EQ(device.get_page_surface()->get_width(), c.pixels);
            EXPECT_EQ(device.get_page_surface()->get_height(), c.pixels);
        }
    }
}

TEST(PDFOutputDev, ScansEnlargedBeyondAnyPageAreNotDrawn) {
    const mkarchive::Bitmap b = pdf_test::noise_bitmap(64, 64, 0.3, 3);
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, pdf_test::Coding::g4);
    // Drawn over the page, then enlarged so that the page shows a sliver of it,
    // then at the largest box that is still drawn.
    TempFile file(pdf_test::one_page_pdf(
        612, 792, &image,
        "q 1000000000000 0 0 1000000000000 -500000000000 -500000000000 cm /Im1 Do Q "
        "q 65536 0 0 65536 0 0 cm /Im1 Do Q 1 0 0 rg 10 10 20 20 re f\n"));
    Page p(file.path());
    zSurfaceBase& s = p.render(1, 72);
    EXPECT_EQ(p.device->ccitt_images(), 2);
    EXPECT_EQ(count_colour(s, 10, 762, 30, 782, zColour(255, 0, 0)), 400);
}

TEST(PDFOutputDev, HugeTextKeepsItsWorkToThePage) {
    // Upright and turned strings a million pixels long.
    TempFile file(
        font_page("BT /F1 200000 Tf 10 400 Td (WWW) Tj ET "
                  "BT /F1 200000 Tf 0 1 -1 0 300 10 Tm (WWW) Tj ET "
                  "1 0 0 rg 10 10 20 20 re f\n"));
    DepthSurface kit(32, 8, 8);
    zMemorySurface smoothing(kit, 300, 60);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Owner owner;
        owner.smoothing = smooth;
        owner.smoothing_surface = &smoothing;
        Page p(file.path(), &owner);
        zSurfaceBase& s = p.render(1, 72);
        EXPECT_EQ(count_colour(s, 10, 762, 30, 782, zColour(255, 0, 0)), 400);
        EXPECT_LE(smoothing.get_width(), 2 * 612);
        EXPECT_LE(smoothing.get_height(), 2 * 792);
    }
}

TEST(PDFOutputDev, ATextItemTakesNoUseBeyondTheCount) {
    zPDFFontEntry entry{1, 0, 10, 12, zFont(nullptr, 0), UINT16_MAX - 1};
    {
        zPDFTextItem first(zString("a"), zRectangle(0, 0, 5, 5), &entry, paper, paper);
        EXPECT_EQ(entry.use_count, UINT16_MAX);
        EXPECT_EQ(first.get_entry(), &entry);
        zPDFTextItem second(zString("b"), zRectangle(0, 0, 5, 5), &entry, paper, paper);
        EXPECT_EQ(entry.use_count, UINT16_MAX);
        EXPECT_EQ(second.get_entry(), nullptr);
    }
    EXPECT_EQ(entry.use_count, UINT16_MAX - 1);
    EXPECT_EQ(class_hierarchy().is_kind_of_class(zPDFTextItem::class_id, 39), true);
}

// ---- smoothing, finding text, pixel formats

// Mean difference of the 8 × 8 block means of two pages, in grey levels.
double mean_block_difference(zSurfaceBase& a, zSurfaceBase& b) {
    const int w = std::min(a.get_width(), b.get_width());
    const int h = std::min(a.get_height(), b.get_height());
    double total = 0;
    long blocks = 0;
    for (int by = 0; by + 8 <= h; by += 8)
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            double d = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    d += device_test::grey_at(a, x, y) - device_test::grey_at(b, x, y);
            total += std::fabs(d) / 64;
            ++blocks;
        }
    return blocks ? total / blocks : 0;
}

TEST(PDFOutputDev, SmoothedTextIsDrawnAtTwiceTheSizeAndHalved) {
    Page plain(device_test::test_document("text-operators.pdf"));
    zSurfaceBase& reference = plain.render(1, 72);

    DepthSurface kit(32, 8, 8);
    zMemorySurface smoothing(kit, 300, 60);
    Owner owner;
    owner.smoothing = true;
    owner.smoothing_surface = &smoothing;
    owner.collecting = true;
    owner.selection = zRectangle(0, 0, 612, 792);
    Page smooth(device_test::test_document("text-operators.pdf"), &owner);
    zSurfaceBase& s = smooth.render(1, 72);
    // The smoothing surface holds twice the largest box of upright text (turned
    // text is not smoothed).
    int widest = 0, tallest = 0;
    for (const auto& c : owner.collected) {
        if (c.box.get_height() > c.box.get_width()) continue;
        widest = std::max(widest, c.box.get_width());
        tallest = std::max(tallest, c.box.get_height());
    }
    EXPECT_GT(widest, 150);
    EXPECT_GE(smoothing.get_width(), 2 * widest);
    EXPECT_GE(smoothing.get_height(), 2 * tallest);
    // Fonts are made at twice the size.
    const zPDFFontEntry* entry = smooth.device->get_font_cache().entry(0);
    EXPECT_NEAR(entry->font.get_font()->get_requested_height(), 2 * entry->vertical_size, 1);
    // The same text in the same places: only the glyphs' edges differ.
    owner.collecting = false;
    smooth.render(1, 72);
    EXPECT_GT(count_ink(s, 0, 0, 612, 792), count_ink(reference, 0, 0, 612, 792) / 2);
    EXPECT_LT(mean_block_difference(s, reference), 1.5);
    // Descenders ("spacing" on baseline 132) are smoothed with the rest.
    EXPECT_GT(count_ink(s, 72, 134, 260, 138), count_ink(reference, 72, 134, 260, 138) / 2);

    // A string running off the page's right and bottom edges is cut there.
    TempFile file(font_page("BT /F1 30 Tf 560 10 Td (Over the edge) Tj ET\n"));
    Page edge(file.path(), &owner);
    zSurfaceBase& e = edge.render(1, 72);
    EXPECT_GT(count_ink(e, 560, 740, 612, 792), 50);
    EXPECT_EQ(count_ink(e, 0, 0, 550, 792), 0);
}

TEST(PDFOutputDev, FindTextMarksAndUnmarksTheDrawnStrings) {
    Page p(device_test::test_document("text-operators.pdf"));
    zSurfaceBase& s = p.render(1, 72);
    const zDynamicArray& items = p.device->get_text_items();
    const zPDFTextItem* wide = nullptr;
    for (zUInt32 i = 0; i < items.length(); ++i) {
        const auto* item = static_cast<const zPDFTextItem*>(items.get(i));
        if (std::string(item->get_text().c_str()) == "Wide word spacing here") wide = item;
    }
    ASSERT_NE(wide, nullptr);
    const zRectangle box = wide->get_box();
    const long area = static_cast<long>(box.get_width()) * box.get_height();
    const long ink = count_ink(s, box.get_left(), box.get_top(), box.get_right(), box.get_bottom());
    EXPECT_LT(ink, area / 2);
    std::vector<std::uint32_t> before;
    for (int y = box.get_top(); y < box.get_bottom(); ++y)
        for (int x = box.get_left(); x < box.get_right(); ++x)
            before.push_back(dynamic_cast<zSurface&>(s).get_draw_target()->pixel_at(x, y));
    auto changed = [&] {
        long n = 0;
        std::size_t i = 0;
        for (int y = box.get_top(); y < box.get_bottom(); ++y)
            for (int x = box.get_left(); x < box.get_right(); ++x)
                n += dynamic_cast<zSurface&>(s).get_draw_target()->pixel_at(x, y) != before[i++];
        return n;
    };

    const struct {
        const char* text;
        bool mark, found;
        zUInt32 marked;
    } steps[] = {
        {"spacing", true, true, 1},   // marked: the box in the text colour
        {"letters", false, true, 0},  // found, not marked; "spacing" unmarked
        {"zzz", true, false, 0},
        {"e", true, true, 0},  // in almost every string
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(p.device->find_text(zString(step.text), step.mark), step.found);
        if (std::string(step.text) != "e") {
            EXPECT_EQ(p.device->get_marked_items().length(), step.marked);
        }
        const long now =
            count_ink(s, box.get_left(), box.get_top(), box.get_right(), box.get_bottom());
        if (step.marked) {
            EXPECT_GT(now, area / 2);
        } else if (std::string(step.text) != "e") {
            // Unmarked, the string is as it was drawn.
            EXPECT_EQ(now, ink);
            EXPECT_EQ(changed(), 0);
        }
    }
    EXPECT_GT(p.device->get_marked_items().length(), 5u);
    // A new page forgets the items and the marks.
    p.render(1, 72);
    EXPECT_EQ(p.device->get_marked_items().length(), 0u);
    EXPECT_FALSE(p.device->find_text(zString("zzz"), true));
}

TEST(PDFOutputDev, EveryPixelFormatShowsTheSamePage) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    const std::filesystem::path paths[] = {device_test::test_document("vector-paths.pdf"),
                                           device_test::test_document("two-filters.pdf"),
                                           documents[0]};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename());
        Page full(path);
        zSurfaceBase& reference = full.render(2 <= full.doc->page_count() ? 2 : 1, 72);
        for (int bits : {15, 16, 24}) {
            SCOPED_TRACE(bits);
            Page p(path, nullptr, bits);
            zSurfaceBase& s = p.render(2 <= p.doc->page_count() ? 2 : 1, 72);
            EXPECT_EQ(s.get_bits_per_pixel(), bits);
            // Five or six bits a channel cost at most 8 levels a pixel.
            EXPECT_LT(mean_block_difference(s, reference), bits < 24 ? 5.0 : 0.5);
        }
    }
}

// ---- against the library's own rasteriser

struct BlockDifference {
    double worst = 0, mean = 0;
    long blocks = 0;
};

// The 8 × 8 block means of our page against the library's rasteriser's, in
// grey levels.
BlockDifference compare_with_splash(zPDFDocument& doc, int page, double dpi, zSurfaceBase& ours) {
    device_test::Splash splash;
    splash.startDoc(doc.library_document());
    doc.render_page(splash, page, dpi);
    SplashBitmap* bitmap = splash.getBitmap();
    EXPECT_EQ(bitmap->getWidth(), ours.get_width());
    EXPECT_EQ(bitmap->getHeight(), ours.get_height());
    const int w = std::min(bitmap->getWidth(), ours.get_width());
    const int h = std::min(bitmap->getHeight(), ours.get_height());
    BlockDifference d;
    double total = 0;
    for (int by = 0; by + 8 <= h; by += 8)
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            double a = 0, b = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    a += device_test::grey_at(ours, x, y);
                    const unsigned char* p =
                        bitmap->getDataPtr() + y * bitmap->getRowSize() + 3 * x;
                    b += (p[0] + p[1] + p[2]) / 3.0;
                }
            const double diff = std::fabs(a - b) / 64;
            d.worst = std::max(d.worst, diff);
            total += diff;
            ++d.blocks;
        }
    d.mean = d.blocks ? total / d.blocks : 0;
    return d;
}

TEST(PDFOutputDev, EveryIssuePageMatchesTheLibraryRasteriser) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    int pages = 0, text_pages = 0, jpeg_pages = 0;
    double worst = 0;
    for (const auto& path : documents) {
        for (double dpi : {72.0, 100.0}) {
            Page p(path);
            for (int page = 1; page <= p.doc->page_count(); ++page) {
                SCOPED_TRACE(testing::Message()
                             << path.filename() << " page " << page << " at " << dpi << " dpi");
                const int jpegs = p.device ? p.device->jpeg_images() : 0;
                const int ccitt = p.device ? p.device->ccitt_images() : 0;
                zSurfaceBase& ours = p.render(page, dpi);
                EXPECT_EQ(p.device->ccitt_images(), ccitt + 1) << "every page is a scan";
                jpeg_pages += p.device->jpeg_images() > jpegs;
                text_pages += p.device->get_text_items().length() > 0;
                const BlockDifference d = compare_with_splash(*p.doc, page, dpi, ours);
                // Both average the scan and place each picture in the same box;
                // they differ by a pixel where an edge falls, and where a
                // visible text layer is drawn, in the glyphs of another face
                // (a block of text differs by a third of its contrast at most).
                EXPECT_LT(d.mean, 8.0);
                EXPECT_LT(d.worst, 85.0);
                worst = std::max(worst, d.worst);
                ++pages;
            }
        }
    }
    // The archive's issues hold both kinds of text layer and pictures.
    EXPECT_GT(text_pages, 0);
    EXPECT_GT(jpeg_pages, 0);
    EXPECT_GE(pages, 8);
    RecordProperty("worst_block_difference", std::to_string(worst));
}

TEST(PDFOutputDev, PicturesOfTheTestDocumentsMatchTheLibraryRasteriser) {
    // Pictures the right way up, in their boxes, through every filter. What
    // differs is the edges of the pictures (a pixel's shift moves a block by up
    // to 32 levels) and the pages' short labels in another face.
    for (const char* name : {"large-jpegs.pdf", "two-filters.pdf", "inline-images.pdf"}) {
        Page p(device_test::test_document(name));
        for (int page = 1; page <= p.doc->page_count(); ++page) {
            SCOPED_TRACE(testing::Message() << name << " page " << page);
            zSurfaceBase& ours = p.render(page, 72);
            const BlockDifference d = compare_with_splash(*p.doc, page, 72, ours);
            EXPECT_LT(d.mean, 2.0);
            EXPECT_LT(d.worst, 48.0);
        }
    }
}

// ---- pictures to look at

TEST(PDFOutputDev, WritesPagesOfAnIssueAt100DpiForAPerson) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    // A scan page with a picture, and a page with a visible text layer.
    bool scan_written = false, text_written = false;
    for (const auto& path : documents) {
        Page p(path);
        for (int page = 1; page <= p.doc->page_count(); ++page) {
            const int jpegs = p.device ? p.device->jpeg_images() : 0;
            zSurfaceBase& s = p.render(page, 100);
            const bool picture = p.device->jpeg_images() > jpegs;
            const bool text = p.device->get_text_items().length() > 0;
            std::string name;
            if (picture && !text && !scan_written) name = "device_scan_page_100dpi.png";
            if (text && !text_written) name = "device_text_layer_page_100dpi.png";
            if (name.empty()) continue;
            (picture && !text ? scan_written : text_written) = true;
            device_test::write_png(name, s, p.width, p.height);
            EXPECT_GT(std::filesystem::file_size(name), 10000u);
            RecordProperty(name, path.filename().string() + " page " + std::to_string(page));
        }
    }
    EXPECT_TRUE(scan_written);
    EXPECT_TRUE(text_written);
}

}  // namespace
