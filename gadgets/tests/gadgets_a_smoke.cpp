// One window on a real (virtual) X display holding buttons, toggles, drag
// handles and radio groups in each of their states, drawn with the real fonts.
// The screenshot is left in the build tree as gadgets_a.png for a person to
// look at; a few of its pixels are checked, and the real pointer, moved and
// clicked by xdotool, flips a toggle and moves a handle. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/colour.h"
#include "gadgets/button.h"
#include "gadgets/handle.h"
#include "gadgets/radio.h"
#include "gadgets/tests/smoke_support.h"
#include "gadgets/toggle.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "system/application.h"
#include "ui/border.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"
#include "ui/mouse.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

using namespace display_test;
using gadget_smoke::rgb;

constexpr int window_x = 60;
constexpr int window_y = 50;
constexpr int window_width = 560;
constexpr int window_height = 330;

const zColour white(255, 255, 255);
const zColour black(0, 0, 0);

zText* label(const char* text, int x, int y) {
    return new zText(zString(text), x, y, zColour::window_text_colour, zFont::default_font());
}

// A check box: a sunken 13 x 13 well, white (button face while pressed), with a
// black square when on, and the label beside it.
zDrawBase* check_face(const char* text, bool on, bool pressed) {
    auto* face = new zDrawGroup(0, 0);
    face->add_child(new zBorder(0, 0, 13, 13, z_bevel_sunken, zColour::button_highlight_colour,
                                zColour::button_shadow_colour, zColour::button_face_colour));
    face->add_child(
        new zDrawRectangle(2, 2, 9, 9, pressed ? zColour::button_face_colour : white, true));
    if (on) face->add_child(new zDrawRectangle(4, 4, 5, 5, black, true));
    face->add_child(label(text, 18, 0));
    return face;
}

zToggle* check_box(const char* text, int x, int y) {
    return new zToggle(check_face(text, false, false), check_face(text, true, false),
                       check_face(text, false, true), check_face(text, true, true), x, y);
}

// Radio marks: a sunken well, the chosen one with a black dot.
zDrawBase* radio_mark(bool chosen) {
    auto* mark = new zDrawGroup(0, 0);
    mark->add_child(new zBorder(0, 0, 12, 12, z_bevel_sunken, zColour::button_highlight_colour,
                                zColour::button_shadow_colour, zColour::button_face_colour));
    mark->add_child(new zDrawRectangle(2, 2, 8, 8, white, true));
    if (chosen) mark->add_child(new zDrawRectangle(4, 4, 4, 4, black, true));
    return mark;
}

zRadio* radio_group(zDrawBase* chosen, zDrawBase* unchosen, int x, int y, zUInt32 state) {
    zDynamicArray items;
    const char* names[] = {"Any words", "All words", "Exact phrase"};
    for (int i = 0; i < 3; ++i) items.add(label(names[i], 0, 20 * i));
    auto* radio = new zRadio(items, chosen, unchosen, x, y);
    if (state != 0) radio->set_state(state);
    return radio;
}

class GadgetsSmoke : public gadget_smoke::GadgetsSmoke {
protected:
    template <class F>
    static bool frames_until(zWindow& window, F done) {
        const std::uint32_t start = vxp::milliseconds();
        for (;;) {
            pump_pending();
            window.tick();
            if (done()) return true;
            if (vxp::milliseconds() - start >= deadline_ms) return false;
            vxp::wait_message(10);
        }
    }
    static void pointer(const std::vector<std::string>& args) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        ASSERT_EQ(run(command), 0);
    }
};

TEST_F(GadgetsSmoke, EveryGadgetInEveryState) {
    zWindow window(window_x, window_y, window_width, window_height);
    window.set_title(zString("vx gadgets smoke"));
    window.add_drawable(
        new zDrawRectangle(0, 0, window_width, window_height, zColour::button_face_colour, true));

    // Buttons: released, pressed, with the focus.
    window.add_drawable(label("Buttons", 10, 12));
    auto* released = new zButton(zString("Released"), 110, 8);
    auto* pressed = new zButton(zString("Pressed"), 210, 8);
    auto* focused = new zButton(zString("Focused"), 310, 8);
    for (zButton* b : {released, pressed, focused}) window.add_drawable(b);

    // Toggles: off, on, pressed while off, pressed while on.
    window.add_drawable(label("Toggles", 10, 62));
    auto* off = check_box("Off", 110, 60);
    auto* on = check_box("On", 210, 60);
    auto* pressed_off = check_box("Pressed off", 290, 60);
    auto* pressed_on = check_box("Pressed on", 410, 60);
    for (zToggle* t : {off, on, pressed_off, pressed_on}) window.add_drawable(t);
    on->set_state(1);
    pressed_on->set_state(1);

    // Drag handles: one idle, one being dragged.
    window.add_drawable(label("Handles", 10, 112));
    auto* idle = new zHandle(110, 108, 150, 22);
    auto* dragged = new zHandle(300, 108, 150, 22);
    window.add_drawable(idle);
    window.add_drawable(label("Drag me", 150, 112));
    window.add_drawable(dragged);
    window.add_drawable(label("Being dragged", 330, 112));

    // Radio groups: the first, the second and the third item chosen.
    window.add_drawable(label("Radios", 10, 162));
    zDrawBase* chosen = radio_mark(true);
    zDrawBase* unchosen = radio_mark(false);
    zRadio* radios[] = {radio_group(chosen, unchosen, 110, 160, 0),
                        radio_group(chosen, unchosen, 250, 160, 1),
                        radio_group(chosen, unchosen, 390, 160, 2)};
    for (zRadio* r : radios) window.add_drawable(r);
    window.add_drawable(label("Click the toggle and drag the handle below:", 10, 240));
    auto* target = check_box("Click me", 110, 270);
    window.add_drawable(target);
    auto* moving = new zHandle(300, 266, 100, 22);
    window.add_drawable(moving);

    window.show(1);
    ASSERT_TRUE(wait_until_viewable(window.get_window()));
    pressed->press();
    pressed_off->press();
    pressed_on->press();
    focused->set_keyboard_focus(true);
    dragged->drag_to(310, 115);
    dragged->drag_to(320, 118);

    Screenshot shot;
    ASSERT_TRUE(screenshot_until(
        shot, [&] { window.tick(); },
        [](const Screenshot& s) {
            return s.at(window_x + 1, window_y + 1) == rgb(zColour::button_face_colour) &&
                   s.at(window_x + 110 + 6, window_y + 60 + 6) == rgb(white);
        }));
    const std::string picture = std::string(GADGETS_SMOKE_OUTPUT_DIR) + "/gadgets_a.png";
    EXPECT_EQ(run({"import", "-window", "root", "-crop",
                   std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                       std::to_string(window_x) + "+" + std::to_string(window_y),
                   "+repage", picture}),
              0);

    auto at = [&](int x, int y) { return shot.at(window_x + x, window_y + y); };
    // The released button is raised (light top left), the pressed one sunken.
    EXPECT_EQ(at(111, 9), rgb(zColour::button_highlight_colour));
    EXPECT_EQ(at(211, 9), rgb(zColour::button_shadow_colour));
    // Only the focused button has the dashed mark round it.
    int marks = 0, stray_marks = 0;
    for (int x = 100; x < 420; ++x) {
        const bool mark = at(x, 8) == rgb(zColour::highlight_colour);
        (x >= 310 ? marks : stray_marks) += mark;
    }
    EXPECT_GT(marks, 5);
    EXPECT_EQ(stray_marks, 0);
    // Toggle wells: white when released, face grey when pressed; the on ones
    // have their black square.
    EXPECT_EQ(at(110 + 1 + 3, 60 + 1 + 3), rgb(white));
    EXPECT_EQ(at(210 + 1 + 6, 60 + 1 + 6), rgb(black));
    EXPECT_EQ(at(290 + 1 + 3, 60 + 1 + 3), rgb(zColour::button_face_colour));
    EXPECT_EQ(at(410 + 1 + 6, 60 + 1 + 6), rgb(black));
    // The dragged handle moved by the drag (10, 3).
    EXPECT_EQ(dragged->get_x(), 310);
    EXPECT_EQ(at(310, 111), rgb(zColour::button_highlight_colour));
    // Each radio's dot beside its chosen item only.
    for (int r = 0; r < 3; ++r) {
        for (int item = 0; item < 3; ++item) {
            const int x = 110 + 140 * r, y = 160 + 20 * item + radios[r]->get_mark_offset();
            EXPECT_EQ(at(x + 5, y + 5), rgb(item == r ? black : white)) << r << " " << item;
        }
    }

    // The real pointer: a click on the lower toggle's box flips it; dragging the
    // lower handle moves it by the pointer's movement.
    pointer({"mousemove", std::to_string(window_x + 116), std::to_string(window_y + 276)});
    ASSERT_TRUE(frames_until(window, [&] { return zMouseControl::get_hot() != nullptr; }));
    pointer({"click", "1"});
    ASSERT_TRUE(frames_until(window, [&] { return target->get_state() == 1; }));
    pointer({"mousemove", std::to_string(window_x + 320), std::to_string(window_y + 276)});
    ASSERT_TRUE(frames_until(
        window, [&] { return zMouseControl::get_hot() == moving->get_mouse_control(); }));
    pointer({"mousedown", "1"});
    ASSERT_TRUE(frames_until(window, [&] { return moving->is_dragging(); }));
    pointer({"mousemove", std::to_string(window_x + 350), std::to_string(window_y + 286)});
    ASSERT_TRUE(frames_until(window, [&] { return moving->get_x() == 330; }));
    pointer({"mouseup", "1"});
    ASSERT_TRUE(frames_until(window, [&] { return !moving->is_dragging(); }));
    EXPECT_EQ(moving->get_y(), 276);

    window.clear();
    delete chosen;
    delete unchosen;
}

}  // namespace
