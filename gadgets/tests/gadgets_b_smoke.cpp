// Sliders and edit lines in one window on a real (virtual) X display, drawn
// with the real fonts: sliders at several values, one of them under the
// pointer, a vertical one; an edit line with a selection and the caret, a long
// line scrolled to its end, a read-only one and one without a border. The
// screenshot is left in the build tree as gadgets_b.png. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/colour.h"
#include "gadgets/edit_line.h"
#include "gadgets/slider.h"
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

constexpr int window_x = 100;
constexpr int window_y = 80;
constexpr int window_width = 480;
constexpr int window_height = 300;

class GadgetsSmoke : public gadget_smoke::GadgetsSmoke {
protected:
    static void move_pointer(int x, int y) {
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), 0);
    }
};

zEditLine* make_line(const char* text, int x, int y, bool read_only, bool border) {
    return new zEditLine(zEditLineSettings(zString(text), -1, x, y, 190, -1,
                                           zColour::window_text_colour, zFont::default_font(),
                                           read_only, border, false, 32, true));
}

TEST_F(GadgetsSmoke, SlidersAndEditLinesInTheirStates) {
    const zColour face = zColour::button_face_colour;
    const zColour ink = zColour::window_text_colour;
    const zFont& font = zFont::default_font();

    zWindow window(window_x, window_y, window_width, window_height);
    window.set_title(zString("vx sliders and edit lines"));
    window.add_drawable(new zDrawRectangle(0, 0, window_width, window_height, face, true));

    // Sliders, left column.
    struct SliderRow {
        const char* label;
        int value;
        int ticks;
    };
    const std::vector<SliderRow> rows{{"Slider at 0", 0, zSlider::tick_both},
                                      {"Slider at 35", 35, zSlider::tick_both},
                                      {"Slider at 100, under the pointer", 100, zSlider::tick_both},
                                      {"Slider at 70, ticks below", 70, zSlider::tick_below},
                                      {"Slider at 50, no ticks", 50, zSlider::tick_none}};
    std::vector<zSlider*> sliders;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int y = 10 + static_cast<int>(i) * 55;
        window.add_drawable(new zText(zString(rows[i].label), 20, y, ink, font));
        auto* slider =
            new zSlider(20, y + 18, 180, 30, rows[i].value, 0, 100, 1, 10, true, rows[i].ticks);
        window.add_drawable(slider);
        sliders.push_back(slider);
    }
    window.add_drawable(new zText(zString("Vertical"), 210, 10, ink, font));
    auto* vertical = new zSlider(215, 28, 30, 150, 60, 0, 100, 1, 20, false, zSlider::tick_both);
    window.add_drawable(vertical);

    // Edit lines, right column.
    window.add_drawable(new zText(zString("Selection and caret"), 270, 10, ink, font));
    zEditLine* selected = make_line("Select a word here", 270, 28, false, true);
    window.add_drawable(selected);
    window.add_drawable(new zText(zString("A long line, scrolled to its end"), 270, 65, ink, font));
    zEditLine* scrolled = make_line(
        "This line is far too long for its box, so it scrolls to the end", 270, 83, false, true);
    window.add_drawable(scrolled);
    window.add_drawable(new zText(zString("Read-only"), 270, 120, ink, font));
    zEditLine* read_only = make_line("Nothing can change this", 270, 138, true, true);
    window.add_drawable(read_only);
    window.add_drawable(new zText(zString("No border"), 270, 175, ink, font));
    zEditLine* plain = make_line("Plain text, no frame", 270, 193, false, false);
    window.add_drawable(plain);

    scrolled->set_caret_position(scrolled->get_length());
    scrolled->scroll_to_caret();
    ASSERT_GT(scrolled->get_first_visible(), 0u);
    read_only->set_selection(0, 7);

    // The word "word": caret after it, selected from its start.
    selected->set_caret_position(9);
    selected->extend_selection(13);
    selected->set_keyboard_focus(true);

    window.show(1);
    ASSERT_TRUE(wait_until_viewable(window.get_window()));
    const zSlider* hovered = sliders[2];
    move_pointer(window_x + hovered->get_x() + 178, window_y + hovered->get_y() + 15);
    ASSERT_TRUE(pump_until([&] {
        window.tick();
        return hovered->has_active_controller();
    }));

    // The caret blinks; wait for a frame that shows it.
    const zString& text = selected->get_text();
    const int caret_x = selected->get_x() + 1 + font.get_width(text, 0, 13);
    const int caret_y = selected->get_y() + 3;
    const unsigned highlight = rgb(zColour::highlight_colour);
    Screenshot shot;
    ASSERT_TRUE(screenshot_until(
        shot, [&] { window.tick(); },
        [&](const Screenshot& s) {
            return s.at(window_x + caret_x, window_y + caret_y) == highlight;
        }));
    const std::string picture = std::string(GADGETS_SMOKE_OUTPUT_DIR) + "/gadgets_b.png";
    EXPECT_EQ(run({"import", "-window", "root", "-crop",
                   std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                       std::to_string(window_x) + "+" + std::to_string(window_y),
                   "+repage", picture}),
              0);

    auto at = [&](int x, int y) { return shot.at(window_x + x, window_y + y); };
    // The selection shows inverted: the window colour under it turns black.
    const int selection_x = selected->get_x() + 1 + font.get_width(text, 0, 9) + 1;
    const int bottom_row = selected->get_y() + selected->get_height() - 2;
    EXPECT_EQ(at(selection_x, bottom_row), rgb(zColour(0, 0, 0)));
    EXPECT_EQ(at(selected->get_x() + 3, bottom_row), rgb(zColour::window_colour));
    // Text is drawn in the line, in its colour.
    int ink_pixels = 0;
    for (int y = 0; y < scrolled->get_height(); ++y)
        for (int x = 0; x < scrolled->get_width(); ++x)
            ink_pixels += at(scrolled->get_x() + x, scrolled->get_y() + y) == rgb(ink);
    EXPECT_GT(ink_pixels, 30);
    // Each slider's thumb is where its value says, in the button-face colour.
    for (const zSlider* slider : sliders) {
        if (slider == hovered) continue;
        int x = 0, y = 0;
        slider->get_thumb_centre(x, y);
        EXPECT_EQ(at(x, y - 4), rgb(face)) << slider->get_value();
    }
}

}  // namespace
