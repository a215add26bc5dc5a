// Fonts on the installed faces: sharing, the PDF-name constructor, widths,
// hit tests and word wrap, and drawing inside the measured box.

#include "graphics/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/font_handle.h"
#include "platform/raster.h"
#include "platform/text_freetype.h"
#include "windows/window_core.h"

namespace {

// Counts its deletions, so that sharing can be checked without a face.
class CountedFont : public zTrueTypeFont {
public:
    // The counter belongs to the caller and must outlive the font, since the destructor writes
    // through the pointer. In the tests it is a local declared before the fonts.
    explicit CountedFont(int* deletions)
        : zTrueTypeFont(zString("Arial"), 12), deletions_(deletions) {}
    ~CountedFont() override { ++*deletions_; }

private:
    int* deletions_;
};

// Passes the length explicitly, so a zero byte inside the string would not cut the copy short, and
// bytes above 0x7F come over unchanged.
std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// Pixels are points times dpi over 72, rounded to the nearest: 10 points at 96 dpi is 13.33 and
// gives 13, while 10 points at 120 dpi is 16.67 and gives 17.
TEST(Font, PixelHeightOfPoints) {
    struct Case {
        double points;
        int dpi;
        int pixels;
    };
    const Case cases[] = {{10, 96, 13}, {10, 120, 17}, {12, 96, 16}, {8, 96, 11}, {0, 96, 0}};
    for (const Case& c : cases) EXPECT_EQ(font_pixel_height(c.points, c.dpi), c.pixels);
    // This zFont constructor takes points, so 10.0 becomes 13 pixels. The zTrueTypeFont
    // constructor used further down takes the pixel height itself.
    zFont font(zString("Arial"), 10.0);
    EXPECT_EQ(font.get_font()->get_requested_height(), 13);
    // The size is worked back from the rounded pixel height, so it comes out as 9.75 points rather
    // than the 10 that were asked for.
    EXPECT_NEAR(font.get_font()->get_size(), 13 * 72.0 / 96, 1e-9);
}

TEST(Font, CopiesShareOneFontAndTheLastDeletesIt) {
    int deletions = 0;
    {
        // The raw font has no owner until a zFont wraps it; wrapping is what brings its share
        // count to 1.
        auto* shared = new CountedFont(&deletions);
        auto* first = new zFont(shared, 2);
        EXPECT_EQ(shared->get_share_count(), 1);
        auto* a = new zFont(*first);
        auto* b = new zFont(*first);
        // An argument of 1 copies the object, sharing its font and taking over the line spacing.
        // An argument of 0, tested below, gives a new zFont on the default font instead.
        auto* c = static_cast<zFont*>(first->new_instance(1));
        EXPECT_EQ(shared->get_share_count(), 4);
        EXPECT_TRUE(c->shares_with(*first));
        EXPECT_EQ(c->get_line_spacing(), 2);
        delete a;
        delete b;
        delete c;
        // Three of the four shares are gone, so the count is back at 1 and the font must still be
        // alive.
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(shared->get_share_count(), 1);
        // Gives up the last share and with it deletes the font. From here on the shared pointer
        // dangles, and the counter alone may be read.
        delete first;
        EXPECT_EQ(deletions, 1);
    }
    // Assignment moves a share from one font to the other.
    int other_deletions = 0;
    zFont x(new CountedFont(&deletions), 0);
    zFont y(new CountedFont(&other_deletions), 0);
    // Self-assignment with a single share is the delicate case: giving up the old share before
    // taking the new one would delete the font that is about to be kept.
    x = x;
    EXPECT_EQ(x.get_font()->get_share_count(), 1);
    // The old font of y had one share, so the assignment deletes it, and the font of x goes from
    // one share to two.
    y = x;
    EXPECT_EQ(other_deletions, 1);
    EXPECT_EQ(x.get_font()->get_share_count(), 2);
}

TEST(Font, StaticFontsAndDefaultInstances) {
    const zFont& def = zFont::default_font();
    EXPECT_EQ(text_of(def.get_font()->get_face()), "Arial");
    EXPECT_EQ(def.get_font()->get_requested_height(), 13);
    EXPECT_EQ(def.get_font()->get_weight(), z_fw_normal);
    EXPECT_FALSE(def.get_font()->is_italic());
    EXPECT_FALSE(def.get_font()->is_antialias());
    EXPECT_EQ(def.get_line_spacing(), 0);
    const zFont& fixed = zFont::fixed_font();
    EXPECT_EQ(text_of(fixed.get_font()->get_face()), "Lucida Console");
    EXPECT_FALSE(fixed.get_font()->is_variable_pitch());
    EXPECT_TRUE(def.get_font()->is_variable_pitch());

    zFont other(zString("Times New Roman"), 20);
    // Although other holds a Times New Roman font, an argument of 0 ignores it and yields a zFont
    // that shares the default font.
    zObjectBase* made = other.new_instance(0);
    EXPECT_TRUE(static_cast<zFont*>(made)->shares_with(def));
    // Gives back one share of the default font, which has to survive because the next check
    // compares against it.
    delete made;
    // A null font pointer is accepted and replaced by the default font, so get_font has something
    // to return.
    zFont wrapped(nullptr, 0);
    EXPECT_TRUE(wrapped.shares_with(def));

    // A copy of a face-holding font opens its own face.
    auto* copy = static_cast<zTrueTypeFont*>(other.get_font()->new_instance(1));
    EXPECT_NE(&copy->get_text_face(),
              &static_cast<zTrueTypeFont*>(other.get_font())->get_text_face());
    EXPECT_EQ(copy->get_height(), other.get_font()->get_height());
    EXPECT_EQ(copy->get_share_count(), 0);
    delete copy;
}

TEST(Font, NewWindowsAreGivenTheDefaultFont) {
    // The handle check needs the concrete type, as the face is reached through zTrueTypeFont. The
    // assertion after the cast stops the test before a null pointer could be dereferenced.
    const auto* face = dynamic_cast<const zTrueTypeFont*>(zFont::default_font().get_font());
    ASSERT_NE(face, nullptr);
    EXPECT_NE(default_window_font(), vxp::null_font);
    // Equal handles show that windows draw with the very face held by the default font, not with
    // another one opened from the same name.
    EXPECT_EQ(default_window_font(), vxp::font_handle_of(&face->get_text_face()));
}

TEST(Font, ClassesAndAbstractBase) {
    EXPECT_TRUE(
        class_hierarchy().is_kind_of_class(zTrueTypeFont::class_id, zDependentFontBase::class_id));
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(zFont::class_id, 3));
    zFont font(zString("Arial"), 12);
    EXPECT_EQ(text_of(font.get_class_name()), "zFont");
    EXPECT_EQ(text_of(font.get_font()->get_class_name()), "zTrueTypeFont");
    try {
        // The qualified call bypasses virtual dispatch, so the base implementation runs even
        // though the object is a zTrueTypeFont whose own override would succeed.
        font.get_font()->zDependentFontBase::new_instance(1);
        // Reached when the call returns without throwing; the catch block alone would let that
        // case pass unnoticed.
        ADD_FAILURE();
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(text_of(e.get_message()),
                  "zDependentFontBase - new_instance cannot be called for an abstract class!");
        EXPECT_EQ(e.get_severity(), 4);
    }
}

TEST(Font, MetricsComeFromTheFace) {
    zTrueTypeFont font(zString("Arial"), 20);
    EXPECT_EQ(font.get_requested_height(), 20);
    EXPECT_GT(font.get_height(), 20);  // the cell: character height plus internal leading
    EXPECT_EQ(font.get_height(), font.get_text_face().metrics().height);
    EXPECT_EQ(font.get_ascent(), font.get_text_face().metrics().ascent);
    EXPECT_GE(font.get_external_leading(), 0);
    // 20 pixels at 96 dpi are 20 * 72 / 96 = 15 points.
    EXPECT_NEAR(font.get_size(), 15.0, 1e-9);
}

// One row of the table: the fields down to italic go into the constructor, and those after the
// marker are what the finished font must report.
struct PdfCase {
    const char* name;
    double size;
    double width;
    bool variable_pitch;
    int weight;
    bool italic;
    // expected
    const char* face;
    int out_weight;
    bool out_italic;
    int height;
    // The family of the face that was really opened. It can differ from the face field, which is
    // the name the font reports.
    const char* family;
    int pitch_and_family;
};

// Style words in the name set weight and slant, as ExtraBold gives 800 and Oblique gives italic. A
// given weight other than 400 wins over the name, so Arial-Bold with 600 stays at 600. The Times
// names are replaced by Times New Roman while other names are kept as given, and an unknown name
// with fixed pitch opens the monospaced face. Sizes are cut down, not rounded: 9.7 gives 9.
TEST(Font, PdfNames) {
    const PdfCase cases[] = {
        {"Arial,BoldItalic", 12, 0, true, 400, false, "Arial,BoldItalic", 700, true, 12,
         "Liberation Sans", 2},
        {"Helvetica-ExtraBold", 9.7, 0, true, 400, false, "Helvetica-ExtraBold", 800, false, 9,
         "Liberation Sans", 2},
        {"TimesNewRomanPS-Bold", 14, 0, true, 400, false, "Times New Roman", 700, false, 14,
         "Liberation Serif", 2},
        {"Arial-Bold", 12, 0, true, 600, false, "Arial-Bold", 600, false, 12, "Liberation Sans", 2},
        {"Helvetica-Oblique", 10, 0, true, 400, false, "Helvetica-Oblique", 400, true, 10,
         "Liberation Sans", 2},
        {"Futura-Light", 10, 0, true, 400, false, "Futura-Light", 300, false, 10, "Liberation Sans",
         2},
        {"Impact-Heavy", 10, 0, true, 400, true, "Impact-Heavy", 900, true, 10, "Liberation Sans",
         2},
        {"Courier", 10, 0, false, 400, false, "Courier", 400, false, 10, "Liberation Mono", 8},
        {"Unknown", 10, 0, false, 400, false, "Unknown", 400, false, 10, "Liberation Mono", 8},
        {"Times-Roman", 11, 0, true, 400, false, "Times New Roman", 400, false, 11,
         "Liberation Serif", 2},
        // Sizes below 1, and sizes that are no number, give height 1.
        {"Arial", 0.4, 0, true, 400, false, "Arial", 400, false, 1, "Liberation Sans", 2},
        {"Arial", -3, 0, true, 400, false, "Arial", 400, false, 1, "Liberation Sans", 2},
        {"Arial", std::nan(""), -1, true, 400, false, "Arial", 400, false, 1, "Liberation Sans", 2},
    };
    for (const PdfCase& c : cases) {
        zTrueTypeFont font(zString(c.name), c.size, c.width, c.variable_pitch, c.weight, 0,
                           c.italic, false, 0, false);
        EXPECT_EQ(text_of(font.get_face()), c.face) << c.name;
        EXPECT_EQ(font.get_weight(), c.out_weight) << c.name;
        EXPECT_EQ(font.is_italic(), c.out_italic) << c.name;
        EXPECT_EQ(font.get_requested_height(), c.height) << c.name;
        EXPECT_EQ(font.get_pitch_and_family(), c.pitch_and_family) << c.name;
        EXPECT_EQ(font.get_text_face().family_name(), c.family) << c.name;
        EXPECT_GE(font.get_height(), 1);
    }
}

// Contains single letters, runs of blanks, wide and narrow letters and bytes above 0x7F. The blank
// after each hex escape also ends it, since an escape takes in as many hex digits as follow.
const char* const samples[] = {"Hello, World", "one two three", "a", "caf\xe9 \x80 100",
                               "WWW iii   mmm"};

// Widths must be plain sums of character widths, with no kerning where two strings meet. That lets
// the width of a piece serve as an offset inside the whole.
TEST(Font, WidthsAddUpAndCharacterExtraAddsPerCharacter) {
    zTrueTypeFont font(zString("Arial"), 15);
    for (const char* a : samples) {
        for (const char* b : samples) {
            zString ab = zString(a) + zString(b);
            EXPECT_EQ(font.get_width(ab), font.get_width(zString(a)) + font.get_width(zString(b)));
            // The same over pieces of one string.
            const zUInt32 cut = zString(a).length();
            EXPECT_EQ(font.get_width(ab), font.get_width(ab, 0, cut) + font.get_width(ab, cut));
        }
    }
    for (const char* s : samples) {
        const zString text(s);
        const int plain = font.get_width(text);
        // The extra counts for the last character too: 3 adds 36 pixels to the 12 characters of
        // the first sample, and -1 takes 12 away.
        for (int extra : {1, 3, -1}) {
            font.set_character_extra(extra);
            EXPECT_EQ(font.get_width(text), plain + static_cast<int>(text.length()) * extra);
        }
        // Put back so that the plain width of the next sample is measured without any extra.
        font.set_character_extra(0);
    }
}

TEST(Font, WidthCountsAndStarts) {
    zFont font(zString("Arial"), 14);
    const zString s("abcdef");
    // A count of -1 means up to the end, and a count reaching past the end is cut to what is
    // there: 100 from position 2 measures just the four characters left.
    EXPECT_EQ(font.get_width(s, 0, -1), font.get_width(s));
    EXPECT_EQ(font.get_width(s, 2, 100), font.get_width(s, 2));
    EXPECT_EQ(font.get_width(s, 0, 0), 0);
    // A start at or past the end measures nothing.
    EXPECT_EQ(font.get_width(s, s.length(), -1), 0);
    EXPECT_EQ(font.get_width(s, s.length() + 5, 2), 0);
    EXPECT_EQ(font.get_width(s, z_npos, -1), 0);
    EXPECT_EQ(font.get_width(zString(), 0, -1), 0);
}

// A character owns the pixels from its left edge up to, but not including, its right edge. Both
// end pixels of that span are tried for each start and each character after it.
TEST(Font, HitTestAgreesWithWidthAtEveryBoundary) {
    zTrueTypeFont font(zString("Times New Roman"), 17);
    // With an extra of 2 the added pixels belong to the character before them, so a hit there
    // still finds that character.
    for (int extra : {0, 2}) {
        font.set_character_extra(extra);
        for (const char* p : samples) {
            const zString s(p);
            for (zUInt32 start = 0; start < s.length(); ++start) {
                for (zUInt32 k = start; k < s.length(); ++k) {
                    const int left = font.get_width(s, start, k - start);
                    const int right = font.get_width(s, start, k - start + 1);
                    // 999 lies outside the samples, so it shows whether the index was written. A
                    // hit reports the position in the whole string, not the distance from start,
                    // whereas x is measured from start.
                    zUInt32 index = 999;
                    ASSERT_TRUE(font.hit_test_char(s, left, &index, start)) << p << " " << k;
                    EXPECT_EQ(index, k);
                    index = 999;
                    ASSERT_TRUE(font.hit_test_char(s, right - 1, &index, start));
                    EXPECT_EQ(index, k) << p << " " << k;
                }
                zUInt32 index = 999;
                // The position equal to the full width is the first pixel after the text. It
                // misses, and a miss leaves the index untouched.
                EXPECT_FALSE(font.hit_test_char(s, font.get_width(s, start), &index, start));
                EXPECT_EQ(index, 999u);
            }
            zUInt32 index = 999;
            EXPECT_FALSE(font.hit_test_char(s, -1, &index));
            EXPECT_FALSE(font.hit_test_char(s, 1000000, &index));
            // A start past the end measures nothing.
            EXPECT_FALSE(font.hit_test_char(s, 0, &index, s.length() + 3));
            EXPECT_FALSE(font.hit_test_char(s, 0, &index, z_npos));
            EXPECT_EQ(index, 999u);
            // The index pointer may be null when the caller only needs to know whether there is a
            // hit.
            EXPECT_TRUE(font.hit_test_char(s, 0, nullptr));
        }
    }
}

std::vector<std::string> lines_of(const zString& s) {
    std::vector<std::string> lines;
    std::string text = text_of(s), line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The piece after the last break is added even when it is empty, so n breaks give n + 1 lines
    // and an empty text gives one empty line.
    lines.push_back(line);
    return lines;
}

TEST(Font, WordWrapOfTheExample) {
    zTrueTypeFont font(zString("Arial"), 13);
    zString s("one two three");
    // The limit is inclusive: a line exactly as wide as the limit still fits, so the break falls
    // after two.
    font.word_wrap(s, font.get_width(zString("one two")));
    EXPECT_EQ(text_of(s), "one two\nthree");
}

TEST(Font, EveryWrappedLineFitsItsWidth) {
    const char* text =
        "The quick brown fox jumps over the lazy dog while the archive of every issue "
        "waits on the shelf for a reader with time and a good lamp";
    for (const char* face : {"Arial", "Times New Roman", "Lucida Console"}) {
        zTrueTypeFont font(zString(face), 14);
        // Used as the smallest width tried, so that every word can stand on a line of its own; a
        // wider word would end the wrap early, as the next test shows.
        const int longest_word = font.get_width(zString("archive"));
        for (int width = longest_word; width < 600; width += 7) {
            zString s(text);
            font.word_wrap(s, width);
            // Only blanks changed.
            ASSERT_EQ(s.length(), zString(text).length());
            for (zUInt32 i = 0; i < s.length(); ++i) {
                if (s[i] != text[i]) {
                    EXPECT_TRUE(s[i] == '\n' && text[i] == ' ');
                }
            }
            for (const std::string& line : lines_of(s)) {
                EXPECT_LE(font.get_width(zString(line.c_str())), width) << face << " " << width;
            }
            // Lines are not broken earlier than they need be.
            std::vector<std::string> lines = lines_of(s);
            // Leaves out the last line, which has no following word to test. For the others,
            // adding the next line's first word after a blank must go over the width.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
                EXPECT_GT(font.get_width(zString((lines[i] + " " + next_word).c_str())), width);
            }
        }
    }
}

// The wrap gives up at a word that cannot fit, and the rest of the text stays on one line even
// where later words would have fitted.
TEST(Font, AWordWiderThanTheWidthEndsTheWrap) {
    zTrueTypeFont font(zString("Arial"), 14);
    const int one = font.get_width(zString("short"));
    zString s("short words then extraordinarily long words after it");
    font.word_wrap(s, one + font.get_width(zString(" w")));
    std::vector<std::string> lines = lines_of(s);
    // The lines before the long word fit; the wrap stopped at it.
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(font.get_width(zString(lines[i].c_str())), one + font.get_width(zString(" w")));
    }
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // last line begins with the long word.
    EXPECT_EQ(lines.back().rfind("extraordinarily", 0), 0u) << text_of(s);
    EXPECT_NE(lines.back().find("after it"), std::string::npos);

    // A first word wider than the width leaves the text alone, and so does a
    // width of 0 or less; an empty text stays empty.
    for (int width : {3, 0, -5}) {
        zString t("unbreakable word");
        font.word_wrap(t, width);
        EXPECT_EQ(text_of(t), "unbreakable word") << width;
    }
    zString empty;
    font.word_wrap(empty, 100);
    EXPECT_TRUE(empty.is_empty());
    // Which of the blanks become breaks is left open here; the text must merely keep its length
    // and the call must return.
    zString blanks("      ");
    font.word_wrap(blanks, 1);
    EXPECT_EQ(blanks.length(), 6u);
}

// Any pixel that differs from the background counts as ink, including the blended edges of
// antialiased glyphs, and must lie inside the width and height the font reports.
TEST(Font, DrawnInkLiesInsideTheMeasuredBox) {
    for (int depth : {15, 16, 24, 32}) {
        for (bool antialias : {false, true}) {
            zTrueTypeFont font(zString("Arial"), 16, z_fw_normal, false, false, 1, antialias);
            auto raster = vxp::Raster::create(300, 50, depth);
            ASSERT_TRUE(raster);
            // Both colours are packed for the raster's own format, so they can be compared with
            // pixel_at directly at each depth.
            const std::uint32_t back = vxp::pack_colour(raster->format(), 0, 0, 80);
            const std::uint32_t ink = vxp::pack_colour(raster->format(), 255, 255, 255);
            raster->set_back_colour(back);
            for (const char* p : samples) {
                const zString s(p);
                // A start of 2 lies past the end of the one-letter sample, which must then leave
                // no ink.
                for (zUInt32 start : {0u, 2u}) {
                    raster->clear();
                    const int x = 11, y = 6;
                    font.draw(*raster, x, y, s, start, -1, ink, 6, 2);
                    // Every blank takes its share (6 over 2) of the
                    // justification.
                    int blanks = 0;
                    for (zUInt32 i = start; i < s.length(); ++i) blanks += s[i] == ' ';
                    // Each blank adds 3 pixels however many there are: the last sample has four
                    // blanks and grows by 12, more than the 6 that were passed in.
                    const int w = font.get_width(s, start) + 3 * blanks;
                    bool any = false;
                    for (int py = 0; py < raster->height(); ++py) {
                        for (int px = 0; px < raster->width(); ++px) {
                            if (raster->pixel_at(px, py) == back) continue;
                            any = true;
                            EXPECT_TRUE(px >= x && px < x + w && py >= y &&
                                        py < y + font.get_height())
                                << p << " " << depth << " at " << px << "," << py;
                        }
                    }
                    EXPECT_EQ(any, start < s.length()) << p;
                }
            }
            // A start past the end draws nothing.
            raster->clear();
            // The start equals the length here, the smallest value that is already past the text.
            font.draw(*raster, 0, 0, zString("abc"), 3, -1, ink);
            font.draw(*raster, 0, 0, zString("abc"), z_npos, 1, ink);
            for (int py = 0; py < raster->height(); ++py) {
                for (int px = 0; px < raster->width(); ++px) {
                    ASSERT_EQ(raster->pixel_at(px, py), back);
                }
            }
        }
    }
}

}  // namespace
