// Lists in one window on a real (virtual) X display, drawn with the real fonts:
// a list of articles with three columns sorted by year, newest first, with two
// items selected and the focus on one of them; the same kind of list scrolled
// down with a plain selection; and an empty list, which shows nothing. The
// screenshot is left in the build tree as gadgets_lists.png. Run by
// with_display.sh.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/colour.h"
#include "gadgets/list.h"
#include "gadgets/tests/smoke_support.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/draw_rectangle.h"
#include "ui/mouse.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

using namespace display_test;
using gadget_smoke::rgb;

// Where the window sits on the screen. The screenshots are of the whole root window, so the pixel
// lookups below add these two to window coordinates, and the crop of the saved picture starts
// there.
constexpr int window_x = 100;
constexpr int window_y = 80;
constexpr int window_width = 560;
constexpr int window_height = 300;

class Article : public zObjectBase {
public:
    Article(const char* title, int issue, int year) : title(title), issue(issue), year(year) {}
    zString to_string() const override { return zString(title.c_str()); }
    std::string title;
    int issue;
    int year;
};

// The cast is unchecked: it holds because the lists here are given nothing but Articles.
const Article& as_article(const zObjectBase& o) {
    return static_cast<const Article&>(o);
}

zString issue_text(const zObjectBase& o) {
    return zString(16, "%d", as_article(o).issue);
}
zString year_text(const zObjectBase& o) {
    return zString(16, "%d", as_article(o).year);
}
// Three-way result of -1, 0 or 1 without a subtraction, so no pair of ints can overflow:
// order(1994, 1996) is -1.
int order(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
int by_title(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    // std::string::compare promises just a sign, so comparing its result with 0 brings it to -1, 0
    // or 1.
    return order(as_article(a).title.compare(as_article(b).title), 0);
}
int by_title_down(const zObjectBase& a, const zObjectBase& b, zCompare* c) {
    // Swapping the arguments reverses the order and still gives 0 for equal titles, so ties stay
    // ties in both directions.
    return by_title(b, a, c);
}
int by_issue(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return order(as_article(a).issue, as_article(b).issue);
}
int by_issue_down(const zObjectBase& a, const zObjectBase& b, zCompare* c) {
    return by_issue(b, a, c);
}
int by_year(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return order(as_article(a).year, as_article(b).year);
}
int by_year_down(const zObjectBase& a, const zObjectBase& b, zCompare* c) {
    return by_year(b, a, c);
}

class GadgetsSmoke : public gadget_smoke::GadgetsSmoke {};

// Title, issue and year columns, each with its ascending and descending order.
struct Columns {
    // row_height is the pitch of the rows. The header band is 4 pixels taller, the same row + 4
    // the test uses for its backgrounds and for finding the first row.
    explicit Columns(int row_height) {
        const zFont& font = zFont::default_font();
        auto make = [&](const char* header, int width, zStringFuncBase* text, zCompare::Function up,
                        zCompare::Function down) {
            auto column = std::make_unique<zColumn>(
                zString(header), width, row_height + 4, row_height, zColour::highlight_colour,
                zColour::window_text_colour, zColour::highlight_colour, zColour::window_text_colour,
                font, font, text);
            // The column's own compare functions are dropped so that the ascending one lands in
            // position 0 and the descending one in position 1, the two orders the list switches
            // between.
            column->clear_compares();
            column->add_compare(new zCompare(up, nullptr));
            column->add_compare(new zCompare(down, nullptr));
            return column;
        };
        // The widths add up to 150 + 50 + 50 = 250, the width of the lists, and put the Year
        // column 200 pixels in, where header_lit looks for it.
        all.push_back(make("Title", 150, nullptr, by_title, by_title_down));
        all.push_back(make("Issue", 50, new zStringFunc(issue_text), by_issue, by_issue_down));
        all.push_back(make("Year", 50, new zStringFunc(year_text), by_year, by_year_down));
    }
    // Hands over bare pointers while the unique_ptrs stay the owners, so the columns must live as
    // long as the list draws from them.
    void attach(zList& list) {
        for (auto& c : all) list.append_column(c.get());
    }
    std::vector<std::unique_ptr<zColumn>> all;
};

TEST_F(GadgetsSmoke, ListsWithColumnsSortingSelectionAndScrolling) {
    const zColour face = zColour::button_face_colour;
    const zColour ink = zColour::window_text_colour;
    const zFont& font = zFont::default_font();
    const int row = font.get_font()->get_height() + 2;

    // Both filled lists point at these same items. Declared before the window, the vector is
    // destroyed after it.
    std::vector<std::unique_ptr<Article>> articles;
    const struct {
        const char* title;
        int issue;
        int year;
    } data[] = {{"Printers compared", 3, 1994},      {"A faster disk cache", 7, 1991},
                {"Modems at 28,800", 11, 1995},      {"Sound cards on test", 2, 1993},
                {"The new graphics cards", 5, 1996}, {"Writing a shell", 9, 1992},
                {"Spreadsheets for all", 1, 1990},   {"Networks at home", 4, 1997},
                {"Scanners under 500", 8, 1995},     {"Laptops on the road", 6, 1994},
                {"A guide to memory", 10, 1993},     {"Optical drives", 12, 1996}};
    for (const auto& d : data)
        articles.push_back(std::make_unique<Article>(d.title, d.issue, d.year));

    zWindow window(window_x, window_y, window_width, window_height);
    window.set_title(zString("vx lists"));
    window.add_drawable(new zDrawRectangle(0, 0, window_width, window_height, face, true));

    // Header band plus eight rows. Of the twelve articles four do not fit, so a list can scroll no
    // further than first row 12 - 8 = 4.
    const int list_height = (row + 4) + 8 * row;
    // Filled rectangles from the largest to the smallest: the second leaves one pixel of shadow
    // colour showing around the field, and the third lays the header band over its top.
    auto field = [&](int x, int y, int width) {
        window.add_drawable(new zDrawRectangle(x - 1, y - 1, width + 2, list_height + 2,
                                               zColour::button_shadow_colour, true));
        window.add_drawable(
            new zDrawRectangle(x, y, width, list_height, zColour::window_colour, true));
        window.add_drawable(
            new zDrawRectangle(x, y, width, row + 4, zColour::button_face_colour, true));
    };

    // Sorted by year, newest first; two items selected, the focus on the second.
    window.add_drawable(
        new zText(zString("Sorted by year, newest first; two selected"), 10, 10, ink, font));
    field(10, 30, 250);
    Columns sorted_columns(row);
    // The first flag allows several selected items and the third keeps the list sorted; the
    // scrolled list below has both off.
    auto* sorted = new zList(10, 30, 250, list_height, true, true, true, 1, 0);
    sorted_columns.attach(*sorted);
    for (auto& a : articles) sorted->append(a.get());
    // The first call makes Year the sorting column, ascending; the second, on the same column,
    // turns the order round. With a single call 1990 would come first and the assertion below
    // would fail.
    sorted->set_focus_column(2);
    sorted->set_focus_column(2);
    window.add_drawable(sorted);
    // Indices count in the sorted order, so this waits until the sorting is settled: rows 1 and 3
    // are now an article of 1996 and one of 1995. A selection made earlier would have moved along
    // with its items.
    sorted->select(1);
    sorted->select(3);
    sorted->set_focus(3);
    ASSERT_EQ(as_article(*sorted->get_at(0)).year, 1997);

    // Scrolled down by four rows, one selected.
    window.add_drawable(new zText(zString("Scrolled down, one selected"), 290, 10, ink, font));
    field(290, 30, 250);
    Columns plain_columns(row);
    auto* scrolled = new zList(290, 30, 250, list_height, false, true, false, 1, 0);
    plain_columns.attach(*scrolled);
    for (auto& a : articles) scrolled->append(a.get());
    window.add_drawable(scrolled);
    scrolled->set_first_visible(4);
    scrolled->select(6);
    // Setting the focus scrolls the item into view. Item 6 already lies in the visible range 4 to
    // 11, so the first row has to stay 4.
    scrolled->set_focus(6);
    ASSERT_EQ(scrolled->get_first_visible(), 4);

    // An empty list shows nothing at all, not even its header.
    const int empty_y = 40 + list_height + 20;
    window.add_drawable(
        new zText(zString("An empty list: nothing drawn"), 10, empty_y - 4, ink, font));
    Columns empty_columns(row);
    auto* empty = new zList(10, empty_y + 16, 250, 3 * row, false, true, true, 1, 0);
    empty_columns.attach(*empty);
    window.add_drawable(empty);

    window.show(1);
    ASSERT_TRUE(wait_until_viewable(window.get_window()));

    const unsigned highlight = rgb(zColour::highlight_colour);
    // The sorted column's header in the focus colour.
    auto header_lit = [&](const Screenshot& s) {
        // The Year header starts at the list's x of 10 plus 200 for the two columns before it. One
        // pixel in the highlight colour is enough, whatever the shape of the glyphs.
        for (int y = 0; y < row + 4; ++y)
            for (int x = 0; x < 50; ++x)
                if (s.at(window_x + 10 + 200 + x, window_y + 30 + y) == highlight) return true;
        return false;
    };
    Screenshot shot;
    // The window draws while it is ticked, so the ticking goes on between tries until the header
    // shows up lit. The pixel counts below read this same picture.
    ASSERT_TRUE(screenshot_until(
        shot, [&] { window.tick(); }, header_lit));
    const std::string picture = std::string(GADGETS_SMOKE_OUTPUT_DIR) + "/gadgets_lists.png";
    // The crop geometry is width x height + x + y, here 560x300+100+80, and +repage drops the
    // crop's offset from the saved image.
    EXPECT_EQ(run({"import", "-window", "root", "-crop",
                   std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                       std::to_string(window_x) + "+" + std::to_string(window_y),
                   "+repage", picture}),
              0);

    auto count = [&](int x0, int y0, int w, int h, unsigned colour) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += shot.at(window_x + x, window_y + y) == colour;
        return n;
    };
    // Window y of the first row: the lists start at 30 and the header band takes row + 4.
    const int body = 30 + row + 4;
    // Rows 1 and 3 of the sorted list are in the highlight colour, row 0 and 2 are not.
    EXPECT_GT(count(12, body + row + 1, 140, row - 3, highlight), 10);
    EXPECT_GT(count(12, body + 3 * row + 1, 140, row - 3, highlight), 10);
    EXPECT_EQ(count(12, body + 1, 140, row - 3, highlight), 0);
    // Row 0 did draw its text, so the zero above is not merely an empty row.
    EXPECT_GT(count(12, body + 1, 140, row - 3, rgb(ink)), 10);
    // The scrolled list's selection (item 6) is its third row.
    EXPECT_GT(count(292, body + 2 * row + 1, 140, row - 3, highlight), 10);
    // The empty list drew nothing over the face.
    EXPECT_EQ(count(10, empty_y + 16, 250, 3 * row, rgb(ink)), 0);
}

}  // namespace
