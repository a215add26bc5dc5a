// Faces on the installed Liberation fonts: name resolution, metrics, the shared
// advances of measuring and drawing, and ink kept inside the measured box.

#include "platform/text_freetype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vxp;

// A negative height asks for a character height and a positive one for a cell height, as the
// metrics tests below check. The result can be null, so callers assert on it before use.
std::unique_ptr<TextFace> make_face(const char* name, int height, bool antialias = false,
                                    int weight = font_weight::normal, bool italic = false,
                                    bool underline = false, int pitch_and_family = 0) {
    FontRequest request;
    request.face = name;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    request.underline = underline;
    request.antialias = antialias;
    request.pitch_and_family = pitch_and_family;
    return TextFace::create(request);
}

// known is the expected answer to whether the name itself settled the face; when it is false,
// pitch_and_family chose it.
struct ResolveCase {
    const char* name;
    int pitch_and_family;
    GenericFace face;
    bool known;
};

// Several rows pair a name with a pitch that contradicts it, to prove the order of the rules:
// "TimesNewRoman" with a fixed pitch must still be serif, and "Arial-BoldMT" with mono_font still
// sans. The two "Frutiger-Roman" rows share a name and differ in pitch and family alone, so the
// cut at '-' must not make that name known.
TEST(TextFaceResolve, NamesThenCutNamesThenPitchAndFamily) {
    const ResolveCase cases[] = {
        {"Arial", 0, GenericFace::sans, true},
        {"arial", 0, GenericFace::sans, true},
        {"Times New Roman", 0, GenericFace::serif, true},
        {"TimesNewRoman", pitch::fixed, GenericFace::serif, true},
        {"Lucida Console", 0, GenericFace::mono, true},
        {"Courier New", pitch::variable, GenericFace::mono, true},
        {"Liberation Serif", 0, GenericFace::serif, true},
        // PDF names: the cut at ',' or '-' decides.
        {"Arial,BoldItalic", pitch::variable, GenericFace::sans, true},
        {"Helvetica-ExtraBold", pitch::variable, GenericFace::sans, true},
        {"Arial-BoldMT", pitch::mono_font, GenericFace::sans, true},
        {"Courier-Oblique", pitch::variable, GenericFace::mono, true},
        {"Times-Roman", pitch::variable, GenericFace::serif, true},
        // Unknown names: the pitch and family value decides.
        {"Frutiger-Roman", pitch::variable | family::roman, GenericFace::serif, false},
        {"Frutiger-Roman", pitch::mono_font, GenericFace::mono, false},
        {"Frutiger", pitch::fixed, GenericFace::mono, false},
        {"Frutiger", family::modern, GenericFace::mono, false},
        {"Frutiger", pitch::variable | family::swiss, GenericFace::sans, false},
        {"Frutiger", 0, GenericFace::sans, false},
        {"", family::roman, GenericFace::serif, false},
    };
    for (const ResolveCase& c : cases) {
        // Starts as the opposite of the expected value, so a resolve_face that leaves it unwritten
        // fails the check below.
        bool known = !c.known;
        EXPECT_EQ(resolve_face(c.name, c.pitch_and_family, &known), c.face)
            << c.name << " " << c.pitch_and_family;
        EXPECT_EQ(known, c.known) << c.name;
    }
}

TEST(TextFaceCreate, OpensTheLiberationFamilyInTheAskedStyle) {
    struct Case {
        const char* name;
        int weight;
        bool italic;
        const char* family;
        bool bold_style;
        bool italic_style;
    };
    const Case cases[] = {
        {"Arial", 400, false, "Liberation Sans", false, false},
        {"Arial", 700, false, "Liberation Sans", true, false},
        {"Times New Roman", 400, true, "Liberation Serif", false, true},
        {"Lucida Console", 700, true, "Liberation Mono", true, true},
        {"NoSuchFace", 400, false, "Liberation Sans", false, false},
    };
    for (const Case& c : cases) {
        auto face = make_face(c.name, -13, false, c.weight, c.italic);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->family_name(), c.family) << c.name;
        // Searched as a substring because one style name can carry both words; comparing the
        // result with false also catches a bold or italic nobody asked for.
        EXPECT_EQ(face->style_name().find("Bold") != std::string::npos, c.bold_style) << c.name;
        EXPECT_EQ(face->style_name().find("Italic") != std::string::npos, c.italic_style) << c.name;
    }
}

TEST(TextFaceMetrics, HeightsFromTheFaceTables) {
    for (int em : {8, 13, 20, 48}) {
        auto face = make_face("Arial", -em);
        ASSERT_TRUE(face);
        const TextMetrics& m = face->metrics();
        EXPECT_EQ(m.height, m.ascent + m.descent);
        // The cell is taller than the character height by the internal leading.
        EXPECT_GE(m.height, em);
        // With an em of 13 and a cell of 15, for instance, the internal leading must be 2. The
        // equality ties the size really opened to the size asked for, which the sum of ascent and
        // descent alone would not.
        EXPECT_EQ(m.internal_leading, m.height - em);
        EXPECT_GT(m.ascent, m.descent);
        EXPECT_GT(m.descent, 0);
        EXPECT_GE(m.external_leading, 0);
        EXPECT_GT(m.average_width, 0);
        EXPECT_GE(m.max_width, m.average_width);
        // Bit 0 set means variable pitch, the Windows text metrics convention; the fixed-pitch
        // test below expects the same bit clear.
        EXPECT_EQ(m.pitch_and_family & 1, 1) << "variable pitch";
    }
    // A positive height is the cell height.
    for (int cell : {10, 16, 33}) {
        auto face = make_face("Times New Roman", cell);
        ASSERT_TRUE(face);
        // A whole pixel either way is accepted: a request for 16 passes with a cell of 15, 16 or
        // 17.
        EXPECT_LE(std::abs(face->metrics().height - cell), 1) << cell;
    }
    auto bold = make_face("Arial", -20, false, font_weight::bold);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->metrics().weight, 700);
}

TEST(TextFaceMetrics, FixedPitchFaceAdvancesAlike) {
    auto face = make_face("Lucida Console", -14);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->metrics().pitch_and_family & 1, 0);
    // Runs over the printable ASCII characters from '!' to '~', leaving out the blank and the
    // delete code.
    for (int c = 0x21; c < 0x7F; ++c) EXPECT_EQ(face->advance(c), face->advance('M')) << c;
    EXPECT_EQ(face->advance('M'), face->metrics().average_width);
}

TEST(TextFaceMetrics, WidthScalesTheAverageCharacter) {
    FontRequest request;
    request.face = "Arial";
    request.height = -16;
    auto plain = TextFace::create(request);
    ASSERT_TRUE(plain);
    // The first face is made with the default width to learn its natural average; the same request
    // then asks for twice that. Height is untouched, so the second face must stretch sideways and
    // keep its cell height.
    request.width = plain->metrics().average_width * 2;
    auto wide = TextFace::create(request);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->metrics().average_width, request.width, 1);
    EXPECT_EQ(wide->metrics().height, plain->metrics().height);
    // Asks for more than one and a half times the advance, not exactly double, to leave room for
    // rounding. A plain advance of 13 gives 13 * 3 / 2 = 19, so the wide one must be at least 20.
    EXPECT_GT(wide->advance('M'), plain->advance('M') * 3 / 2);
}

// The escapes are Windows-1252 bytes: e acute, the euro sign and a pair of curly quotes. A hex
// escape runs on through any hex digit, so a letter from a to f placed straight after one would
// become part of it. No sample is empty, which the drawing test relies on when it expects ink from
// each.
const char* const samples[] = {
    "Hello, World", "The quick brown fox", "1234567890", "a", "caf\xe9 \x80 100 \x93quoted\x94",
    "iiiWWW   mmm"};

TEST(TextFaceMeasure, WidthsAddUpOverConcatenation) {
    for (bool antialias : {false, true}) {
        auto face = make_face("Arial", -15, antialias);
        ASSERT_TRUE(face);
        for (const char* a : samples) {
            for (const char* b : samples) {
                std::string ab = std::string(a) + b;
                // The sum holds only if a character's advance is a whole number that does not
                // depend on its neighbours. Kerning across the joint, or fractions rounded once at
                // the end of a run, would break it, and callers could no longer measure a line
                // piece by piece.
                EXPECT_EQ(face->extent(ab.data(), ab.size()),
                          face->extent(a, std::strlen(a)) + face->extent(b, std::strlen(b)))
                    << ab;
            }
        }
    }
}

TEST(TextFaceMeasure, CharacterExtraAddsOncePerCharacter) {
    auto face = make_face("Times New Roman", -17);
    ASSERT_TRUE(face);
    for (const char* s : samples) {
        const std::size_t n = std::strlen(s);
        for (int extra : {-2, 1, 3, 10}) {
            // The extra is counted after the last character too, and for blanks: "Hello, World"
            // has 12 characters, so an extra of 3 widens it by 36 and an extra of -2 narrows it by
            // 24.
            EXPECT_EQ(face->extent(s, n, TextSpacing{extra, 0, 0}),
                      face->extent(s, n) + static_cast<std::int64_t>(n) * extra)
                << s << " " << extra;
        }
    }
}

TEST(TextFaceMeasure, JustificationSpreadsOverTheBlanks) {
    auto face = make_face("Arial", -12);
    ASSERT_TRUE(face);
    const std::string s = "one two three four";
    for (int extra : {-5, 0, 7, 10}) {
        // The text has three blanks, matching the last value, and the middle value is the total to
        // share among them. Neither 7, 10 nor -5 divides by 3, so the remainder has to be handed
        // out as well: 2 for each blank would give 6 where 7 is expected.
        TextSpacing spacing{0, extra, 3};
        EXPECT_EQ(face->extent(s.data(), s.size(), spacing),
                  face->extent(s.data(), s.size()) + extra);
    }
}

TEST(TextFaceMeasure, FitAgreesWithExtentAtEveryBoundary) {
    auto face = make_face("Arial", -13);
    ASSERT_TRUE(face);
    for (const char* s : samples) {
        const std::size_t n = std::strlen(s);
        for (TextSpacing spacing : {TextSpacing{}, TextSpacing{2, 0, 0}}) {
            for (std::size_t k = 1; k <= n; ++k) {
                // w is exactly the width of the first k characters, so k must fit in w and k - 1
                // in one pixel less. This needs each character to widen the run: a following
                // character with no advance would also fit in w and turn the answer into k + 1.
                const std::int64_t w = face->extent(s, k, spacing);
                EXPECT_EQ(face->fit(s, n, w, spacing), k) << s << " " << k;
                EXPECT_EQ(face->fit(s, n, w - 1, spacing), k - 1) << s << " " << k;
            }
            EXPECT_EQ(face->fit(s, n, -1, spacing), 0u);
        }
    }
}

// Draws the text on a buffer of the back colour and answers the box around the
// pixels that changed (empty when none did).
RasterRect ink_box(const TextFace& face, Raster& raster, int x, int y, const std::string& text,
                   std::uint32_t colour, const TextSpacing& spacing = {}) {
    // Clears first, so a call sees its own ink alone, and leaves the drawing on the raster for
    // callers that go on to inspect pixels. The colour must differ from the back colour, or the
    // ink cannot be told from the background.
    raster.clear();
    face.draw(raster, x, y, text.data(), text.size(), colour, spacing);
    // Starts inside out, so the first changed pixel sets all four sides and a drawing without ink
    // stays empty. Right and bottom are exclusive: a single pixel at (5, 3) gives 5, 3, 6, 4.
    RasterRect box{raster.width(), raster.height(), 0, 0};
    for (int py = 0; py < raster.height(); ++py) {
        for (int px = 0; px < raster.width(); ++px) {
            if (raster.pixel_at(px, py) == raster.back_colour()) continue;
            box.left = std::min(box.left, px);
            box.top = std::min(box.top, py);
            box.right = std::max(box.right, px + 1);
            box.bottom = std::max(box.bottom, py + 1);
        }
    }
    return box;
}

TEST(TextFaceDraw, InkLiesInsideTheMeasuredBoxOnEveryFormat) {
    for (int depth : {15, 16, 24, 32}) {
        for (bool antialias : {false, true}) {
            for (bool underline : {false, true}) {
                for (const char* name : {"Arial", "Times New Roman", "Lucida Console"}) {
                    auto face =
                        make_face(name, -18, antialias, font_weight::normal, false, underline);
                    ASSERT_TRUE(face);
                    auto raster = Raster::create(320, 60, depth);
                    ASSERT_TRUE(raster);
                    // Packed anew for each raster, since the same red, green and blue become
                    // different pixel values at different depths.
                    raster->set_back_colour(pack_colour(raster->format(), 10, 20, 30));
                    const std::uint32_t ink = pack_colour(raster->format(), 250, 240, 5);
                    for (const char* s : samples) {
                        // The offset leaves free pixels to the left and above, so ink that strays
                        // out of the measured box shows up there instead of being cut off at the
                        // buffer's edge.
                        const int x = 7, y = 9;
                        RasterRect box = ink_box(*face, *raster, x, y, s, ink, {1, 0, 0});
                        const std::int64_t w = face->extent(s, std::strlen(s), {1, 0, 0});
                        // Must come before the bounds: an empty box has its left and top at the
                        // buffer's size and its right and bottom at 0, which would pass all four
                        // of them.
                        ASSERT_FALSE(box.empty()) << name << " " << s;
                        EXPECT_GE(box.left, x) << name << " " << s << " " << depth;
                        EXPECT_GE(box.top, y) << name << " " << s << " " << depth;
                        EXPECT_LE(box.right, x + w) << name << " " << s << " " << depth;
                        EXPECT_LE(box.bottom, y + face->metrics().height)
                            << name << " " << s << " " << depth;
                        if (underline) {
                            // The underline runs below the baseline across the run.
                            EXPECT_GT(box.bottom, y + face->metrics().ascent);
                            // The box may fall at most two pixels short of the measured width,
                            // extra spacing included, even where the last glyph's own ink ends
                            // earlier.
                            EXPECT_GE(box.right - box.left, w - 2);
                        }
                    }
                }
            }
        }
    }
}

TEST(TextFaceDraw, MonoGlyphsUseTheColourExactly) {
    auto face = make_face("Arial", -16, false);
    ASSERT_TRUE(face);
    auto raster = Raster::create(200, 40, 16);
    ASSERT_TRUE(raster);
    const std::uint32_t ink = pack_colour(raster->format(), 255, 0, 0);
    raster->set_back_colour(0);
    // Called for the drawing it leaves behind; the box is not needed. With the back colour at 0,
    // any pixel that is not 0 below was drawn, and without smoothing it must hold the ink value
    // itself, not a blend.
    ink_box(*face, *raster, 2, 2, "Mono glyphs", ink);
    int inked = 0;
    for (int y = 0; y < raster->height(); ++y) {
        for (int x = 0; x < raster->width(); ++x) {
            std::uint32_t p = raster->pixel_at(x, y);
            if (p != 0) {
                EXPECT_EQ(p, ink);
                ++inked;
            }
        }
    }
    // Keeps the loop above from passing on a blank buffer, where no pixel would be compared at
    // all.
    EXPECT_GT(inked, 20);
}

TEST(TextFaceDraw, KeepsToTheClipAndTheBuffer) {
    auto face = make_face("Arial", -20, true);
    ASSERT_TRUE(face);
    for (int depth : {15, 16, 24, 32}) {
        auto raster = Raster::create(100, 30, depth);
        ASSERT_TRUE(raster);
        raster->set_clip(RasterRect{20, 5, 60, 18});
        const std::uint32_t ink = pack_colour(raster->format(), 255, 255, 255);
        // The run starts at x = 3, left of the clip, and sixteen wide letters carry it past x =
        // 60, so glyphs are cut or skipped on both sides.
        RasterRect box = ink_box(*face, *raster, 3, 0, "WWWWWWWWWWWWWWWW", ink);
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.left, 20);
        EXPECT_GE(box.top, 5);
        EXPECT_LE(box.right, 60);
        EXPECT_LE(box.bottom, 18);
        // Off the buffer's edges, and a clip outside the buffer, draw nothing
        // and stay in bounds.
        raster->set_clip(RasterRect{-50, -50, 500, 500});
        // The clip now reaches beyond the 100 by 30 buffer, so draw has to limit itself to the
        // buffer as well. The first run starts 40 pixels left of it and 10 above; the second
        // starts near the bottom right corner and runs over both edges.
        ink_box(*face, *raster, -40, -10, "WWWWWWWWWWWWWWWWWWWWWWW", ink);
        ink_box(*face, *raster, 90, 25, "WWWW", ink);
        // This clip is inside out, with left 60 beyond right 10 and top 20 below bottom 5, so it
        // holds no pixel and nothing may be drawn.
        raster->set_clip(RasterRect{60, 20, 10, 5});
        EXPECT_TRUE(ink_box(*face, *raster, 0, 0, "WWW", ink).empty());
    }
}

TEST(TextFaceDraw, DrawnAdvanceIsTheMeasuredAdvance) {
    // Drawing "X" after a run puts its ink at the run's measured width.
    auto face = make_face("Lucida Console", -16);
    ASSERT_TRUE(face);
    auto raster = Raster::create(300, 30, 32);
    ASSERT_TRUE(raster);
    const std::uint32_t ink = pack_colour(raster->format(), 255, 255, 255);
    // Gives the right edge of a lone "|" drawn at 0. After a prefix that edge must move by exactly
    // the prefix's measured width.
    RasterRect alone = ink_box(*face, *raster, 0, 0, "|", ink);
    for (const char* prefix : {"ab", "abc def", "iiii"}) {
        for (int extra : {0, 2}) {
            RasterRect box = ink_box(*face, *raster, 0, 0, std::string(prefix), ink, {extra, 0, 0});
            (void)box;
            // Compare against an empty prefix drawn at the measured offset.
            std::string text = std::string(prefix) + "|";
            raster->clear();
            face->draw(*raster, 0, 0, text.data(), text.size(), ink, {extra, 0, 0});
            // Includes the extra after the prefix's last character, since that also pushes the "|"
            // along: for "ab" with an extra of 2 the offset is two advances plus 4. The extra
            // after the "|" itself moves no ink, so alone can be measured without any.
            const std::int64_t offset = face->extent(prefix, std::strlen(prefix), {extra, 0, 0});
            int rightmost = -1;
            for (int y = 0; y < raster->height(); ++y) {
                for (int x = 0; x < raster->width(); ++x) {
                    // Counts any pixel that is not 0 as ink, which relies on a new raster having 0
                    // as its back colour.
                    if (raster->pixel_at(x, y) != 0) rightmost = std::max(rightmost, x);
                }
            }
            EXPECT_EQ(rightmost + 1, offset + alone.right) << prefix << " " << extra;
        }
    }
}

TEST(TextFaceEncoding, Windows1252BothWays) {
    struct Case {
        unsigned char byte;
        char32_t code;
    };
    // Bytes from 0x80 to 0x9F are where Windows-1252 departs from Latin-1, so they need a table;
    // 0x41, 0xA0, 0xE9 and 0xFF map to themselves. 0x81 has no character in the code page and is
    // expected to pass through unchanged both ways.
    const Case cases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160},
                          {0x93, 0x201C}, {0x9F, 0x0178}, {0xA0, 0xA0},   {0xE9, 0xE9},
                          {0xFF, 0xFF},   {0x81, 0x81}};
    for (const Case& c : cases) {
        EXPECT_EQ(windows_1252_to_unicode(c.byte), c.code) << int(c.byte);
        EXPECT_EQ(unicode_to_windows_1252(c.code), c.byte) << int(c.byte);
    }
    EXPECT_EQ(unicode_to_windows_1252(0x2603), -1);
    // The first code past one byte: cutting it to its low byte would give 0 instead of the
    // refusal, -1.
    EXPECT_EQ(unicode_to_windows_1252(0x100), -1);
    // The euro sign has a glyph of its own, not the missing-glyph box.
    auto face = make_face("Arial", -20);
    ASSERT_TRUE(face);
    EXPECT_GT(face->advance(0x80), 0);
    EXPECT_NE(face->advance(0x80), face->advance(0x81));
}

}  // namespace

// Draws a run on a fresh buffer and answers its pixels.
std::vector<std::uint32_t> drawn(const TextFace& face, const std::string& text, int depth) {
    auto raster = Raster::create(240, 40, depth);
    raster->set_back_colour(pack_colour(raster->format(), 10, 20, 30));
    raster->clear();
    // The run's origin at (2, 1) lies outside this clip, so clipping takes part in the comparisons
    // too.
    raster->set_clip(RasterRect{4, 2, 230, 36});
    face.draw(*raster, 2, 1, text.data(), text.size(), pack_colour(raster->format(), 250, 240, 5));
    std::vector<std::uint32_t> pixels;
    // Row by row, raw pixel values: two results can be compared only when drawn at the same depth.
    for (int y = 0; y < raster->height(); ++y)
        for (int x = 0; x < raster->width(); ++x) pixels.push_back(raster->pixel_at(x, y));
    return pixels;
}

// Tests take the difference between two readings, so the count need not start at zero.
std::uint64_t rasterised() {
    return glyph_cache_stats().rasterised;
}

// Restores the cache's bound and empties it around a test.
class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The call hands back the previous bound, kept for TearDown. Eight megabytes is ample for
        // these short runs, so nothing is evicted until a test lowers the bound. The cache is
        // shared by all faces, hence the clear: glyphs left by an earlier test would upset the
        // counts.
        limit_ = set_glyph_cache_limit(std::size_t{8} << 20);
        clear_glyph_cache();
    }
    void TearDown() override {
        set_glyph_cache_limit(limit_);
        clear_glyph_cache();
    }
    std::size_t limit_ = 0;
};

TEST_F(GlyphCacheTest, DrawingAgainRendersNoGlyphAndGivesTheSamePixels) {
    const std::string text = "Item 12 Item 21 \xe9";  // five distinct glyphs and a blank
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "antialiased" : "one-bit");
        clear_glyph_cache();
        auto face = make_face("Arial", -13, antialias);
        ASSERT_TRUE(face);
        // Read after the face is made, so the difference covers drawing alone. The text has 17
        // characters but 8 different ones, and the blank counts as a rendered glyph like the rest.
        const std::uint64_t before = rasterised();
        const auto first = drawn(*face, text, 32);
        EXPECT_EQ(rasterised() - before, 8u);  // I t e m space 1 2 é
        const auto again = drawn(*face, text, 32);
        EXPECT_EQ(rasterised() - before, 8u);
        EXPECT_EQ(again, first);
        // A second face of the same file, size and smoothing shares the glyphs.
        auto same = make_face("Helvetica", -13, antialias);
        // Helvetica resolves to the same sans file as Arial, so the cache must go by the opened
        // font and not by the requested name.
        ASSERT_TRUE(same);
        EXPECT_EQ(drawn(*same, text, 32), first);
        EXPECT_EQ(rasterised() - before, 8u);
        // Another size, another smoothing or another format: glyphs of their own
        // where the face differs, none where only the buffer does.
        auto larger = make_face("Arial", -14, antialias);
        drawn(*larger, text, 32);
        // Eight for the first size and eight more for this one. Drawing at depth 16 next adds
        // none, so a cached glyph cannot depend on the buffer's pixel format.
        EXPECT_EQ(rasterised() - before, 16u);
        drawn(*face, text, 16);
        EXPECT_EQ(rasterised() - before, 16u);
    }
}

TEST_F(GlyphCacheTest, EvictedGlyphsAreRenderedAgainToTheSamePixels) {
    auto face = make_face("Times New Roman", -18, true);
    ASSERT_TRUE(face);
    const std::string text = "abcabc";
    const auto first = drawn(*face, text, 24);
    ASSERT_EQ(glyph_cache_stats().glyphs, 3u);
    // No room: the bound empties the cache, and every character then evicts
    // the one before.
    set_glyph_cache_limit(1);
    // Checked before anything is drawn: lowering the bound has to evict at once, not at the next
    // insertion.
    EXPECT_EQ(glyph_cache_stats().glyphs, 0u);
    const std::uint64_t before = rasterised();
    EXPECT_EQ(drawn(*face, text, 24), first);
    // All six characters miss, where a roomy cache needed three renderings for the same text. The
    // one-byte bound must still let a glyph be drawn, whether or not it is kept afterwards.
    EXPECT_EQ(rasterised() - before, 6u);
    EXPECT_LE(glyph_cache_stats().glyphs, 1u);

    // Least recently drawn goes first: with room for two glyphs of that size,
    // drawing "a" again keeps it over "e", so "c" evicts "e".
    set_glyph_cache_limit(std::size_t{8} << 20);
    clear_glyph_cache();
    drawn(*face, "ae", 24);
    // The bound is what "a" and "e" occupy plus 64 bytes. The test depends on "c" needing more
    // than those 64, so that something must go, and on its fitting once "e" is gone.
    set_glyph_cache_limit(glyph_cache_stats().bytes + 64);
    drawn(*face, "a", 24);
    drawn(*face, "c", 24);
    ASSERT_EQ(glyph_cache_stats().glyphs, 2u);
    const std::uint64_t mark = rasterised();
    // "a" must be checked before "e". Drawing "e" brings it back into a full cache and evicts
    // another glyph, and without this draw that would be "a", the older of the two.
    drawn(*face, "a", 24);
    EXPECT_EQ(rasterised(), mark);
    drawn(*face, "e", 24);
    EXPECT_EQ(rasterised(), mark + 1);
}
