/*
 * Checks the drawable nodes (rectangle, border, text, picture, viewport and tile) for bounds, hit
 * tests, copying and drawn output. Call order and arguments are compared as log lines on a
 * RecordingSurface, while clipping, offsets and stretching are checked pixel by pixel on a
 * zMemorySurface. A fixed-width font, a draw-counting leaf and bitmaps written at run time make
 * each expected number computable by hand. The fixture restarts the graphics system around every
 * test and removes the bitmap files afterwards. Nodes made with new are handed to a group, whereas
 * fonts and tiled cells stay on the stack and must outlive their users.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/bitmap.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/file_system.h"
#include "platform/raster.h"
#include "ui/border.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"
#include "ui/picture.h"
#include "ui/tests/recording_surface.h"
#include "ui/text.h"
#include "ui/tile.h"

namespace {

using Log = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// A font of fixed metrics: every character is `advance` pixels wide and is
// drawn as a solid cell of the font's height. It belongs to the test, so the
// last handle to go releases nothing.
class FixedFont : public zDependentFontBase {
public:
    // The metrics are set in the body because they are base class members. Line height and leading
    // feed the line step that the text tests compute by hand.
    FixedFont(int height, int leading, int advance)
        : zDependentFontBase(zString("Fixed"), height, z_fw_normal, false, false, 0, false, 0,
                             z_default_pitch),
          advance_(advance) {
        ascent_ = height;
        external_leading_ = leading;
    }
    void release() override {}
    void set_character_extra(int pixels) override { character_extra_ = pixels; }
    int get_width(const zString& s, zUInt32 start, int count) const override {
        return count_from(s, start, count) * advance_;
    }
    // No character is ever reported as hit, so these tests can't be used to check caret or mouse
    // placement within text.
    bool hit_test_char(const zString&, int, zUInt32*, zUInt32) const override { return false; }
    // Greedy: a blank becomes a newline when the next word would not fit.
    void word_wrap(zString& s, int width) const override {
        // Without a positive width nothing could fit, so the string is left as it is.
        if (width <= 0) return;
        std::string text(s.c_str(), s.length());
        std::size_t line_start = 0, last_blank = std::string::npos;
        // The loop runs one step past the last character so that the end of the text closes the
        // final word like a blank does. With 10-pixel characters and width 50, "aa bb cc" passes
        // at i = 5 (50 is not above 50), then at i = 8 measures 80 and breaks at the blank at 5.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != ' ') continue;
            // The npos test is needed because npos is the largest value and would pass the second
            // comparison. A single word wider than the limit has no blank to break at and stays
            // whole.
            if (static_cast<int>(i - line_start) * advance_ > width &&
                last_blank != std::string::npos && last_blank >= line_start) {
                text[last_blank] = '\n';
                line_start = last_blank + 1;
            }
            // Recorded after the width test, so a break goes to the blank before the word that
            // overflowed, not to the one behind it.
            last_blank = i;
        }
        s = zString(text.c_str());
    }
    // The whole run becomes one solid rectangle, so a test can find a line's exact edges by
    // probing pixels. The last two arguments have no influence on the result.
    void draw(vxp::Raster& target, int x, int y, const zString& s, zUInt32 start, int count,
              std::uint32_t colour, int, int) const override {
        target.set_colour(colour);
        target.fill_rectangle(x, y, x + count_from(s, start, count) * advance_, y + height_);
    }

private:
    // Clamps a request to the characters that exist: a negative count means the rest of the
    // string, and a start at or past the end gives 0. With length 5 and start 3, counts of -1 and
    // 9 both give 2. The sign is tested before the cast, which would turn a negative count into a
    // huge one.
    static int count_from(const zString& s, zUInt32 start, int count) {
        if (start >= s.length()) return 0;
        zUInt32 rest = s.length() - start;
        return count < 0 || static_cast<zUInt32>(count) > rest ? static_cast<int>(rest) : count;
    }
    int advance_;
};

// Low byte first, as BMP headers require, whatever the byte order of the host.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 24-bit bottom-up BMP: the left half in one colour, the right half in another.
Bytes make_bmp24(int width, int height, const zColour& left, const zColour& right) {
    Bytes rows;
    // Rows go out from the last to the first because a positive BMP height means bottom-up
    // storage. Each row is padded to a multiple of 4 bytes; testing the total size works because
    // the earlier rows are already aligned. A row 50 pixels wide takes 150 bytes and gets 2 more.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const zColour& c = x < width / 2 ? left : right;
            // 24-bit BMP pixels are stored blue, green, red.
            rows.push_back(c.get_blue());
            rows.push_back(c.get_green());
            rows.push_back(c.get_red());
        }
        while (rows.size() % 4) rows.push_back(0);
    }
    // The 14-byte file header and the 40-byte info header put the pixels at offset 54. A 50 × 50
    // picture has 50 × 152 = 7600 pixel bytes, so its file size field is 7654.
    Bytes b{'B', 'M'};
    put32(b, 54 + static_cast<std::uint32_t>(rows.size()));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    // The remaining info header fields may be zero for an uncompressed picture without a palette.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A leaf of fixed bounds that counts its draws and the surfaces it is given.
class Counter : public zDrawBase {
public:
    Counter(int width, int height) : width_(width), height_(height) {}
    void get_bounds(int& l, int& t, int& r, int& b) const override {
        l = t = 0;
        r = width_;
        b = height_;
    }
    void draw(zSurfaceBase&, int) override { ++draws; }
    // Keeps the pointer only for comparison; the surface is neither used nor owned.
    bool attach_surface(zSurfaceBase* surface) override {
        attached = surface;
        return true;
    }
    int draws = 0;
    zSurfaceBase* attached = nullptr;

private:
    int width_, height_;
};

const zColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), black(0, 0, 0);

// Right and bottom are edge coordinates, left plus width and top plus height, not sizes. A failure
// is reported at these lines, so the calling test has to be found from the test name.
void expect_bounds(const zDrawBase& node, int l, int t, int r, int b) {
    zRectangle box = node.get_bounding_box();
    EXPECT_EQ(box.get_left(), l);
    EXPECT_EQ(box.get_top(), t);
    EXPECT_EQ(box.get_right(), r);
    EXPECT_EQ(box.get_bottom(), b);
}

class DrawablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global surface pointer is cleared and the system shut down before it is started
        // again, so a test doesn't begin with state left by the one before it.
        current_surface = nullptr;
        exit_graphics_system();
        init_graphics_system();
        set_display_mode(nullptr);
        // mkdtemp writes the final name into its argument, so this has to be a modifiable array
        // rather than a string literal.
        char templ[] = "/tmp/ui_Drawables_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        exit_graphics_system();
        // rmdir removes only an empty directory, so the files go first. Files created without
        // write() are not in this list and would keep the directory from being removed.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = dir_ + "/" + name;
        // EXPECT is used since the fatal ASSERT form can't be placed in a function that returns a
        // value.
        EXPECT_TRUE(vxp::fs::replace_file(path, bytes.data(), bytes.size()));
        files_.push_back(path);
        return path;
    }

    // A 32-bit off-screen surface cleared to black.
    std::unique_ptr<zMemorySurface> pixels(int width, int height) {
        auto surface = std::make_unique<zMemorySurface>(templ_, width, height);
        surface->set_back_colour(black);
        surface->clear();
        return surface;
    }
    // The colour is packed by the same surface that holds the pixel, so the comparison doesn't
    // depend on the pixel layout.
    static bool is(zMemorySurface& s, int x, int y, const zColour& c) {
        return s.get_draw_target()->pixel_at(x, y) == s.pack(c);
    }

    RecordingSurface templ_;
    std::string dir_;
    std::vector<std::string> files_;
};

// ---- zDrawRectangle

TEST_F(DrawablesTest, RectangleDefaultsBoundsAndHits) {
    zDrawRectangle plain;
    EXPECT_EQ(plain.get_class_id(), 315);
    EXPECT_TRUE(plain.is_kind_of(39));
    expect_bounds(plain, 0, 0, 180, 30);
    EXPECT_TRUE(plain.is_filled());
    EXPECT_EQ(plain.get_colour().get_red(), zColour::window_text_colour.get_red());
    EXPECT_TRUE(plain.get_colour().is_valid());

    zDrawRectangle r(0, 0, 40, 10, red, false);
    struct Hit {
        int x, y;
        bool hit;
    };
    // Hits include the right and bottom edges: (40, 10) counts and (41, 10) does not. The point
    // (20, 5) shows that an unfilled rectangle is hit in its interior too.
    const Hit hits[] = {{40, 10, true},  {10, 40, false}, {0, 0, true},
                        {41, 10, false}, {20, 5, true},   {-1, 0, false}};
    for (const Hit& h : hits) EXPECT_EQ(r.hit_test(h.x, h.y), h.hit) << h.x << "," << h.y;
    r.set_position(5, 6);
    r.set_size(7, 8);
    expect_bounds(r, 5, 6, 12, 14);
    // new_instance(1) copies the node and new_instance(0) builds a default one. The caller owns
    // the result, hence the unique_ptr.
    std::unique_ptr<zDrawRectangle> copy(static_cast<zDrawRectangle*>(r.new_instance(1)));
    expect_bounds(*copy, 5, 6, 12, 14);
    EXPECT_FALSE(copy->is_filled());
    std::unique_ptr<zDrawRectangle> fresh(static_cast<zDrawRectangle*>(r.new_instance(0)));
    expect_bounds(*fresh, 0, 0, 180, 30);
}

TEST_F(DrawablesTest, RectangleDrawsFilledOrItsOutline) {
    RecordingSurface surface;
    zDrawRectangle filled(1, 2, 3, 4, red, true);
    zDrawRectangle outline(5, 6, 7, 8, green, false);
    filled.draw(surface, 0);
    outline.draw(surface, 0);
    // The last two numbers of an entry are width and height, not the far corner. Pure green is
    // logged as colour 0, so this entry alone does not tell it from black.
    EXPECT_EQ(surface.log, (Log{"colour 255", "fill 1 2 3 4", "colour 0", "rect 5 6 7 8"}));
}

// ---- zBorder

TEST_F(DrawablesTest, BorderIsNeverHit) {
    zBorder border(0, 0, 40, 10, z_bevel_raised, red, green, blue);
    const int points[][2] = {{0, 0}, {20, 5}, {40, 10}, {41, 11}};
    for (const auto& p : points) EXPECT_FALSE(border.hit_test(p[0], p[1]));
    expect_bounds(border, 0, 0, 40, 10);
    EXPECT_EQ(border.get_width(), 40);
    EXPECT_EQ(border.get_x(), 0);
    // A border does not hide what lies under it from the group's hit test.
    zDrawGroup group;
    // The group takes over children made with new, so nothing here deletes them. The border is
    // added second and lies above the rectangle.
    group.add_child(new zDrawRectangle(0, 0, 5, 5, red, true));
    group.add_child(new zBorder(0, 0, 40, 10, z_bevel_raised, red, green, blue));
    int index = -1;
    // Both nodes cover (2, 2), yet the rectangle is found; (20, 8) lies in the border alone, so
    // the group reports no hit.
    EXPECT_EQ(group.find_child_at(2, 2, index), group.get_at(0));
    EXPECT_FALSE(group.hit_test(20, 8));
}

TEST_F(DrawablesTest, BorderTakesItsColoursLightDarkFace) {
    zBorder border(3, 4, 20, 10, z_bevel_double_raised, red, green, blue);
    EXPECT_EQ(border.get_light().get_red(), 255);
    EXPECT_EQ(border.get_dark().get_green(), 255);
    EXPECT_EQ(border.get_face().get_blue(), 255);
    RecordingSurface drawn, expected;
    border.draw(drawn, 0);
    // The expected log comes from calling draw_bevel directly, so the test fixes the argument
    // order without depending on how a bevel is built up.
    expected.draw_bevel(3, 4, 20, 10, z_bevel_double_raised, red, green, blue);
    // Two empty logs would compare equal, so this makes sure something was drawn.
    EXPECT_FALSE(drawn.log.empty());
    EXPECT_EQ(drawn.log, expected.log);

    zBorder plain;
    EXPECT_EQ(plain.get_style(), 0);
    expect_bounds(plain, 0, 0, 0, 0);
    EXPECT_EQ(plain.get_light().get_red(), zColour::button_highlight_colour.get_red());
    EXPECT_EQ(plain.get_dark().get_red(), zColour::button_shadow_colour.get_red());
    EXPECT_EQ(plain.get_face().get_red(), zColour::button_face_colour.get_red());
    std::unique_ptr<zBorder> copy(static_cast<zBorder*>(border.new_instance(1)));
    EXPECT_EQ(copy->get_style(), z_bevel_double_raised);
    expect_bounds(*copy, 3, 4, 23, 14);
}

// ---- zText

TEST_F(DrawablesTest, TextIsSplitAndMeasured) {
    // Declared before the handles and texts that share it, so it is destroyed after them.
    FixedFont face(16, 2, 7);
    zFont font(&face, 1);
    struct Case {
        const char* text;
        zUInt32 lines;
        int width, height;
    };
    // A newline at the end opens one more, empty line. Width is the longest line times 7, and
    // leading counts only between lines: "abcd\ne" is 4 × 7 = 28 wide and 2 × 16 + 3 = 35 high.
    const Case cases[] = {
        {"a\nbb\n", 3, 14, 54},  // 3 × 16 + (1 + 2) × 2
        {"", 1, 0, 16},         {"abc", 1, 21, 16}, {"\n\n", 3, 0, 54}, {"abcd\ne", 2, 28, 35},
    };
    for (const Case& c : cases) {
        zText text(zString(c.text), 3, 4, red, font);
        EXPECT_EQ(text.get_line_count(), c.lines) << c.text;
        EXPECT_EQ(text.get_width(), c.width) << c.text;
        EXPECT_EQ(text.get_height(), c.height) << c.text;
        EXPECT_EQ(std::string(text.get_text().c_str()), c.text);
        expect_bounds(text, 3, 4, 3 + c.width, 4 + c.height);
    }
    zText text(zString("a\nbb\n"), 0, 0, red, font);
    EXPECT_EQ(std::string(text.get_line(2).c_str()), "");
    // New text must be split and measured afresh: 11 characters × 7 = 77, and the height falls
    // back to one line.
    text.set_text(zString("longer line"));
    EXPECT_EQ(text.get_line_count(), 1u);
    EXPECT_EQ(text.get_width(), 77);
    EXPECT_EQ(text.get_height(), 16);
}

TEST_F(DrawablesTest, WordWrapTreatsNewlinesAsBlanks) {
    FixedFont face(10, 0, 10);
    zFont font(&face, 0);
    zText text(zString("aa\nbb cc"), 0, 0, red, font);
    // The old newline has to turn into a blank first, giving "aa bb cc". "aa bb" fills exactly 50
    // pixels and stays together, and "cc" moves to the second line.
    text.word_wrap(50);
    ASSERT_EQ(text.get_line_count(), 2u);
    EXPECT_EQ(std::string(text.get_line(0).c_str()), "aa bb");
    EXPECT_EQ(std::string(text.get_line(1).c_str()), "cc");
    EXPECT_EQ(text.get_width(), 50);
    EXPECT_EQ(text.get_height(), 20);
}

TEST_F(DrawablesTest, TextLinesAreDrawnOneLineStepApart) {
    FixedFont face(16, 2, 7);
    zFont font(&face, 1);
    zText text(zString("a\nbb\n"), 10, 20, red, font);
    RecordingSurface surface;
    text.draw(surface, 0);
    // Empty lines draw nothing on a real surface but are still passed on.
    EXPECT_EQ(surface.log, (Log{"colour 255", "text a 10 20", "text bb 10 39", "text  10 58"}));
    EXPECT_TRUE(surface.get_font().shares_with(font));

    // On pixels, inside a shifted group: the second line's cell starts 19 rows
    // below the first.
    auto screen = pixels(40, 60);
    // Group (2, 3) plus text (1, 1) puts the first cell at (3, 4), covering x 3 to 9 and y 4 to
    // 19. The second covers x 3 to 16 and y 23 to 38, and the probes sit on both sides of these
    // edges.
    zDrawGroup group(2, 3);
    group.add_child(new zText(zString("a\nbb"), 1, 1, green, font));
    group.draw(*screen, 0);
    EXPECT_TRUE(is(*screen, 3, 4, green));
    EXPECT_TRUE(is(*screen, 9, 19, green));
    EXPECT_FALSE(is(*screen, 3, 20, green));  // between the lines
    EXPECT_FALSE(is(*screen, 3, 22, green));
    EXPECT_TRUE(is(*screen, 3, 23, green));
    EXPECT_TRUE(is(*screen, 16, 38, green));
    EXPECT_FALSE(is(*screen, 17, 23, green));
    EXPECT_FALSE(is(*screen, 3, 39, green));
}

TEST_F(DrawablesTest, TextCopiesItsLinesAndSharesItsFont) {
    FixedFont face(16, 2, 7);
    zFont font(&face, 1);
    auto text = std::make_unique<zText>(zString("one\ntwo"), 1, 2, red, font);
    std::unique_ptr<zText> copy(static_cast<zText*>(text->new_instance(1)));
    // The font handle, the text and the copy hold one share each; the face itself adds none.
    EXPECT_EQ(face.get_share_count(), 3);
    // Changing and then destroying the original shows that the copy has its own lines and its own
    // share of the font.
    text->set_text(zString("changed"));
    text.reset();
    EXPECT_EQ(std::string(copy->get_text().c_str()), "one\ntwo");
    EXPECT_TRUE(copy->get_font().shares_with(font));
    EXPECT_EQ(copy->get_class_id(), 27);
    copy.reset();
    EXPECT_EQ(face.get_share_count(), 1);

    zText empty;
    std::unique_ptr<zText> fresh(static_cast<zText*>(empty.new_instance(0)));
    EXPECT_EQ(fresh->get_line_count(), 1u);
    EXPECT_EQ(fresh->get_width(), 0);
    EXPECT_FALSE(fresh->get_colour().is_valid());
    // A default text has no valid colour of its own and uses the default font, from which its one
    // empty line takes its height.
    EXPECT_TRUE(fresh->get_font().shares_with(zFont::default_font()));
    EXPECT_EQ(fresh->get_height(), zFont::default_font().get_font()->get_height());
}

// ---- zPicture

TEST_F(DrawablesTest, PictureTakesTheBitmapsSizeAtItsFirstAttach) {
    std::string path = write("Square.bmp", make_bmp24(50, 50, red, blue));
    auto screen = pixels(120, 60);
    zPicture picture(zString(path.c_str()), nullptr, 4, 5);
    EXPECT_EQ(picture.get_bitmap(), nullptr);
    // Without a given size the box stays empty at (4, 5) until the bitmap is loaded, so layout
    // code can't rely on the size before the first attach or draw.
    expect_bounds(picture, 4, 5, 4, 5);
    EXPECT_TRUE(picture.attach_surface(screen.get()));
    ASSERT_NE(picture.get_bitmap(), nullptr);
    expect_bounds(picture, 4, 5, 54, 55);
    EXPECT_FALSE(picture.is_stretched());
    // A second attach keeps what is loaded.
    zBitmapBase* loaded = picture.get_bitmap();
    EXPECT_TRUE(picture.attach_surface(screen.get()));
    EXPECT_EQ(picture.get_bitmap(), loaded);

    picture.draw(*screen, 0);
    // The picture covers x 4 to 53 and y 5 to 54; columns 3 and 54 are the first outside it and
    // must keep the background.
    EXPECT_TRUE(is(*screen, 4, 5, red));
    EXPECT_TRUE(is(*screen, 53, 54, blue));
    EXPECT_TRUE(is(*screen, 54, 54, black));
    EXPECT_TRUE(is(*screen, 3, 5, black));

    std::unique_ptr<zPicture> copy(static_cast<zPicture*>(picture.new_instance(1)));
    // The copy points to the same bitmap object instead of loading the file again.
    EXPECT_EQ(copy->get_bitmap(), loaded);
    std::unique_ptr<zPicture> fresh(static_cast<zPicture*>(picture.new_instance(0)));
    EXPECT_EQ(fresh->get_bitmap(), nullptr);
    expect_bounds(*fresh, 0, 0, 0, 0);
}

TEST_F(DrawablesTest, PictureLoadsAtItsFirstDrawAndStretchesToAnotherSize) {
    std::string path = write("square.bmp", make_bmp24(50, 50, red, blue));
    auto screen = pixels(120, 60);
    zDrawGroup group(3, 2);
    auto* picture = new zPicture(zString(path.c_str()), nullptr, 1, 1, 100, 50);
    group.add_child(picture);
    EXPECT_EQ(picture->get_bitmap(), nullptr);
    // No surface was attached, so drawing itself has to trigger the load.
    group.draw(*screen, 0);
    ASSERT_NE(picture->get_bitmap(), nullptr);
    EXPECT_TRUE(picture->is_stretched());
    expect_bounds(*picture, 1, 1, 101, 51);
    // The left half of the picture covers 50 columns now, the right half the next 50.
    EXPECT_TRUE(is(*screen, 4, 3, red));
    EXPECT_TRUE(is(*screen, 53, 30, red));
    EXPECT_TRUE(is(*screen, 54, 30, blue));
    EXPECT_TRUE(is(*screen, 103, 52, blue));
    EXPECT_TRUE(is(*screen, 104, 52, black));
    EXPECT_TRUE(is(*screen, 50, 53, black));
}

TEST_F(DrawablesTest, PictureOfTheOwnSizeIsNotStretched) {
    std::string path = write("wide.bmp", make_bmp24(20, 10, red, blue));
    auto screen = pixels(30, 20);
    struct Case {
        int width, height;
        bool stretched;
        int right, bottom;
    };
    // A size of zero or below is replaced by the bitmap's own, separately for each axis. In the
    // last case the height becomes 10, but the width 21 differs from 20, so the picture is
    // stretched.
    const Case cases[] = {{20, 10, false, 20, 10},
                          {0, 10, false, 20, 10},
                          {-3, 0, false, 20, 10},
                          {20, 11, true, 20, 11},
                          {21, 0, true, 21, 10}};
    for (const Case& c : cases) {
        zPicture picture(zString(path.c_str()), nullptr, 0, 0, c.width, c.height);
        EXPECT_TRUE(picture.attach_surface(screen.get()));
        EXPECT_EQ(picture.is_stretched(), c.stretched) << c.width << "x" << c.height;
        expect_bounds(picture, 0, 0, c.right, c.bottom);
    }
}

// ---- viewports on pixels

TEST_F(DrawablesTest, ViewportClipsItsChildrenToItsRectangle) {
    auto screen = pixels(40, 30);
    zDrawGroup group(2, 2);
    auto* viewport = new zViewport(5, 5, 10, 8);
    // Larger than the viewport on all sides, so each visible edge is due to the clip and not to
    // the rectangle.
    viewport->add_child(new zDrawRectangle(-20, -20, 100, 100, red, true));
    group.add_child(viewport);
    group.add_child(new zDrawRectangle(30, 20, 2, 2, green, true));
    group.draw(*screen, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The viewport starts at (2 + 5, 2 + 5) and is 10 × 8, giving x 7 to 16 and y 7 to 14.
            bool inside = x >= 7 && x < 17 && y >= 7 && y < 15;
            // ASSERT stops at the first wrong pixel instead of reporting up to 1200 of them.
            ASSERT_EQ(is(*screen, x, y, red), inside) << x << "," << y;
        }
    }
    // The clip is the group's again for what follows the viewport.
    EXPECT_TRUE(is(*screen, 33, 23, green));
}

// ---- zTile

TEST_F(DrawablesTest, TileGridCoversTheAreaAndItsOffset) {
    Counter cell(10, 10);
    // The cell lives on the stack and the tile only refers to it. The last four arguments are the
    // offset and then the gap.
    zTile tile(&cell, 0, 0, 100, 30, -5, 0, 0, 0);
    EXPECT_EQ(tile.get_columns(), 11);
    EXPECT_EQ(tile.get_rows(), 4);
    RecordingSurface surface;
    tile.draw(surface, 0);
    // 11 columns × 4 rows; cells outside the area are still drawn and left to the clip.
    EXPECT_EQ(cell.draws, 44);
    // Pushes and pops of origin and clip must balance, or later nodes would be drawn shifted or
    // cut off.
    EXPECT_EQ(surface.origin_depth(), 0u);
    EXPECT_EQ(surface.clip_depth(), 0u);
    expect_bounds(tile, 0, 0, 100, 30);

    struct Case {
        int offset_x, offset_y, gap_x, gap_y, width, height, columns, rows;
    };
    // The counts fit (size + |offset|) / step + 1 in whole numbers, where the step is cell size
    // plus gap. In the second row 100 / 15 + 1 = 7, and in the last (9 + 3) / 10 + 1 = 2. The
    // count may exceed what is visible.
    const Case cases[] = {
        {0, 0, 0, 0, 100, 30, 11, 4},
        {0, 0, 5, 5, 100, 30, 7, 3},
        {-15, -3, 0, 0, 10, 10, 3, 2},
        {3, 0, 0, 0, 9, 9, 2, 1},
    };
    for (const Case& c : cases) {
        // One tile is reused, so offset, gap and size are all set again for each case.
        tile.set_offset(c.offset_x, c.offset_y);
        tile.set_gap(c.gap_x, c.gap_y);
        tile.set_size(c.width, c.height);
        EXPECT_EQ(tile.get_columns(), c.columns) << c.offset_x << " " << c.gap_x << " " << c.width;
        EXPECT_EQ(tile.get_rows(), c.rows) << c.offset_y << " " << c.gap_y << " " << c.height;
    }
}

TEST_F(DrawablesTest, TileWithoutAStepDrawsOneTile) {
    // A cell without size and a gap of 0 give a step of 0, which can't divide the area; the count
    // is then 1 on that axis.
    Counter empty(0, 0);
    zTile tile(&empty, 0, 0, 100, 30, -5, 0, 0, 0);
    EXPECT_EQ(tile.get_columns(), 1);
    EXPECT_EQ(tile.get_rows(), 1);
    RecordingSurface surface;
    tile.draw(surface, 0);
    EXPECT_EQ(empty.draws, 1);
    // One axis without a step: one column, every row.
    Counter flat(0, 10);
    zTile strip(&flat, 0, 0, 100, 30, 0, 0, 0, 0);
    strip.draw(surface, 0);
    EXPECT_EQ(flat.draws, 4);
}

TEST_F(DrawablesTest, TilesStartAtTheirGroupsOriginAndAreClippedToTheArea) {
    // One-pixel dots every 10 pixels: group at (7, 3), area (20, 10) 100 × 30,
    // offset (-5, 0). Dots fall at 22 + 10k across and 13 + 10j down; the area
    // spans 27..126 and 13..42.
    auto screen = pixels(140, 50);
    zDrawRectangle dot(0, 0, 1, 1, green, true);
    zDrawGroup group(7, 3);
    // A gap of 9 after a 1-pixel dot makes the step 10. Of the 11 × 4 dots drawn, the column at 22
    // and the row at 43 fall outside the area, which leaves 30.
    group.add_child(new zTile(&dot, 20, 10, 100, 30, -5, 0, 9, 9));
    group.draw(*screen, 0);
    int count = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 140; ++x) {
            bool expected =
                x >= 27 && x < 127 && y >= 13 && y < 43 && (x - 22) % 10 == 0 && (y - 13) % 10 == 0;
            ASSERT_EQ(is(*screen, x, y, green), expected) << x << "," << y;
            count += expected;
        }
    }
    EXPECT_EQ(count, 30);  // 10 columns × 3 rows
    EXPECT_EQ(screen->origin_depth(), 0u);
    // The origin and the clip must be back to the full surface, not merely have balanced stacks.
    EXPECT_EQ(screen->get_origin().get_x(), 0);
    EXPECT_EQ(screen->get_clip().get_right(), 140);
}

TEST_F(DrawablesTest, FilledTilesStopAtTheAreasEdges) {
    auto screen = pixels(60, 40);
    zDrawRectangle cell(0, 0, 10, 10, red, true);
    // The step is 10 + 1 = 11 and the first cell starts at (1, 4). The area covers x 5 to 27 and y
    // 6 to 22, so it cuts both the first and the last cells.
    zTile tile(&cell, 5, 6, 23, 17, -4, -2, 1, 1);
    tile.draw(*screen, 0);
    EXPECT_TRUE(is(*screen, 5, 6, red));
    EXPECT_TRUE(is(*screen, 27, 22, red));
    EXPECT_TRUE(is(*screen, 11, 6, black));  // the first gap column: 5 − 4 + 10
    EXPECT_FALSE(is(*screen, 28, 22, red));
    EXPECT_FALSE(is(*screen, 27, 23, red));
    EXPECT_FALSE(is(*screen, 4, 6, red));
    EXPECT_FALSE(is(*screen, 5, 5, red));
}

TEST_F(DrawablesTest, TilePassesTheSurfaceOnAndFollowsThePicturesSize) {
    std::string path = write("cell.bmp", make_bmp24(8, 4, red, blue));
    auto screen = pixels(40, 40);
    // Declared before the group, so it is still alive when the group destroys the tile that points
    // to it.
    zPicture picture(zString(path.c_str()), nullptr, 0, 0);
    zDrawGroup group;
    auto* tile = new zTile(&picture, 0, 0, 20, 20, 0, 0, 2, 1);
    group.add_child(tile);
    // The picture is not loaded and has no width yet, so the step is the gap alone.
    EXPECT_EQ(tile->get_step_x(), 2);
    EXPECT_TRUE(group.attach_surface(screen.get()));
    EXPECT_NE(picture.get_bitmap(), nullptr);
    // Attaching through group and tile loads the 8 × 4 bitmap, and the steps become 8 + 2 and 4 +
    // 1. The grid is therefore worked out from the cell's current size and not fixed at
    // construction.
    EXPECT_EQ(tile->get_step_x(), 10);
    EXPECT_EQ(tile->get_step_y(), 5);
    EXPECT_EQ(tile->get_columns(), 3);
    EXPECT_EQ(tile->get_rows(), 5);

    Counter counter(1, 1);
    zTile plain(&counter, 0, 0, 5, 5);
    EXPECT_TRUE(plain.attach_surface(screen.get()));
    EXPECT_EQ(counter.attached, screen.get());
}

TEST_F(DrawablesTest, TileOnlyCopies) {
    Counter cell(4, 4);
    zTile tile(&cell, 1, 2, 3, 4);
    EXPECT_EQ(tile.get_class_id(), 337);
    std::unique_ptr<zTile> copy(static_cast<zTile*>(tile.new_instance(1)));
    // The copy refers to the same cell, so that cell has to outlive both tiles.
    EXPECT_EQ(copy->get_tile(), &cell);
    expect_bounds(*copy, 1, 2, 4, 6);
    try {
        // A tile can't exist without a cell, so asking for a default one throws. The delete only
        // matters if it does not throw, and then the next line fails the test.
        delete tile.new_instance(0);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()),
                  "zTile - data in new_instance not allocated");
        EXPECT_EQ(e.get_severity(), 3);
    }
}

TEST_F(DrawablesTest, ClassIds) {
    Counter cell(1, 1);
    struct Case {
        std::unique_ptr<zDrawBase> node;
        int id;
        const char* name;
    };
    // Nodes are held by base pointer, so the id and name checks go through virtual calls. Besides
    // its own id, each class must also answer to kind 39.
    Case cases[] = {
        {std::make_unique<zText>(), 27, "zText"},
        {std::make_unique<zPicture>(), 258, "zPicture"},
        {std::make_unique<zTile>(&cell, 0, 0, 1, 1), 337, "zTile"},
        {std::make_unique<zDrawRectangle>(), 315, "zDrawRectangle"},
        {std::make_unique<zBorder>(), 316, "zBorder"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->get_class_id(), c.id);
        EXPECT_TRUE(c.node->is_kind_of(39)) << c.name;
        EXPECT_EQ(std::string(c.node->get_class_name().c_str()), c.name);
    }
}

}  // namespace
