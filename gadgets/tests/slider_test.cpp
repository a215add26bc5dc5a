/*
 * Tests a slider through scripted pointer, key and timer input, and checks its value, its geometry
 * and two kinds of report. The listener hears of each change of value as it happens, while
 * on_change hears once when an interaction ends, and not at all if the value is back where it
 * began. The mouse and keyboard controllers each keep a start value for that comparison and reset
 * it on release. The listener belongs to the fixture and outlives the sliders, so looping tests
 * that compare its values clear them between cases; each new slider starts with an empty list of
 * changes.
 */
#include "gadgets/slider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;

// Records what the slider tells its owner.
class RecordingSlider : public zSlider {
public:
    using zSlider::zSlider;
    // Receives the final value of a drag, a track press or a key stroke. A direct set_value that
    // changes the value arrives here as well.
    void on_change(int value) override {
        changes.push_back(value);
        if (on_change_action) on_change_action();
    }
    // Counts the call and still draws, so the total builds up over all frames drawn since the
    // slider was made.
    void draw_tick(int x1, int y1, int x2, int y2, zSurfaceBase& surface) override {
        ++ticks;
        zSlider::draw_tick(x1, y1, x2, y2, surface);
    }
    std::vector<int> changes;
    std::function<void()> on_change_action;
    int ticks = 0;
};

// Attached through set_change_callback. The value is stored before the action runs, so an action
// that looks at values finds the current report already there.
struct Listener {
    void value_changed(int value) {
        values.push_back(value);
        if (action) action();
    }
    std::vector<int> values;
    std::function<void()> action;
};

// A horizontal slider at (20, 20), 105 x 30: the thumb is 5 wide, so the travel
// is 100 and the value is the pointer's x - 22 over 0 to 100. The thumb's
// centre is at x 22 + value, y 35; the track runs across y 30 to 40.
class SliderTest : public GadgetHarness {
protected:
    // Builds a horizontal slider with a step of 1 and attaches the listener. The slider member is
    // overwritten, so a test that calls this in a loop has to remove and delete the previous one
    // first.
    RecordingSlider* make(int value = 0, int minimum = 0, int maximum = 100, int page = 10) {
        slider = add(new RecordingSlider(20, 20, 105, 30, value, minimum, maximum, 1, page, true,
                                         zSlider::tick_both));
        slider->set_change_callback(&listener, &Listener::value_changed);
        return slider;
    }
    void focus() { slider->set_keyboard_focus(true); }

    RecordingSlider* slider = nullptr;
    Listener listener;
};

// With value 40 the thumb's centre is at 22 + 40 = 62. The track starts half a thumb in from the
// edge, so that the thumb's centre at either end of the range falls on an end of the track.
TEST_F(SliderTest, GeometryFollowsTheValue) {
    make(40);
    zSlider::Box track = slider->get_track_box();
    EXPECT_EQ(track.left, 22);
    EXPECT_EQ(track.width, 100);
    EXPECT_EQ(track.top, 30);
    EXPECT_EQ(track.height, 10);
    int x = 0, y = 0;
    slider->get_thumb_centre(x, y);
    EXPECT_EQ(x, 62);
    EXPECT_EQ(y, 35);
    // 72 - 22 = 50. The y of 0 is above the slider and plays no part, since a horizontal slider
    // reads the value from x.
    EXPECT_EQ(slider->value_at(72, 0), 50);
    int left, top, right, bottom;
    slider->get_bounds(left, top, right, bottom);
    EXPECT_EQ(right - left, 105);
    EXPECT_EQ(bottom - top, 30);
}

// Values follow x - 22: moves to 72 and 92 give 50 and 70. The listener sees both, on_change just
// the last. Once pressed, the thumb follows the pointer even when it is outside the slider.
TEST_F(SliderTest, DraggedThumbFollowsThePointerAndReportsOnceOnRelease) {
    struct Case {
        const char* script;
        std::vector<int> values;
        std::vector<int> changes;
    };
    const std::vector<Case> cases{
        {"move 22,35; press left; move 72,35; move 92,40; release left", {50, 70}, {70}},
        // Back to where it started: no end-of-interaction report.
        {"move 22,35; press left; move 72,35; move 22,35; release left", {50, 0}, {}},
        // Beyond either end the value stops at the range.
        {"move 22,35; press left; move 300,35; release left", {100}, {100}},
        {"move 22,35; press left; move 60,35; move 0,35; release left", {38, 0}, {}},
        // Released far off the slider: still one report.
        {"move 22,35; press left; move 42,190; release left", {20}, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        make(0);
        run(c.script);
        EXPECT_EQ(listener.values, c.values);
        EXPECT_EQ(slider->changes, c.changes);
        EXPECT_FALSE(slider->get_mouse()->is_pressed());
        // no_start marks that no interaction is open; a value left here would be compared with the
        // end of the next drag.
        EXPECT_EQ(slider->get_mouse()->get_start_value(), zSliderMouse::no_start);
        delete window().remove_drawable(slider);
        listener.values.clear();
        // Takes the pointer off the place where the next case puts its slider.
        run("move 0,0");
    }
}

// The first drag starts at 0 and the second at 50. Were the 0 still stored, the second drag would
// end at 50, differ from it and report a change that did not happen.
TEST_F(SliderTest, StartValueIsClearedOnEveryRelease) {
    make(0);
    // A drag that comes back leaves no start value behind ...
    run("move 22,35; press left; move 72,35; move 22,35; release left");
    EXPECT_EQ(slider->get_mouse()->get_start_value(), zSliderMouse::no_start);
    // ... so a later drag from elsewhere that also comes back reports nothing.
    slider->set_value(50);
    // set_value itself reports the move to 50, so that entry is dropped before the drag is judged.
    slider->changes.clear();
    run("move 72,35; press left; move 90,35; move 72,35; release left");
    EXPECT_EQ(slider->get_value(), 50);
    EXPECT_TRUE(slider->changes.empty());

    // The keyboard's start value too.
    focus();
    run("key Right; key Left");
    EXPECT_EQ(slider->get_keyboard()->get_start_value(), zSliderKeyboard::no_start);
    slider->set_value(60);
    slider->changes.clear();
    run("key down Right; key up Right");
    EXPECT_EQ(slider->changes, std::vector<int>{61});
}

// The target is the value under the pressed point: x 30 gives 30 - 22 = 8 and x 60 gives 38. The
// press makes the first step at once, from 0 to 1 or from 50 to 49, and drawn time makes the rest.
TEST_F(SliderTest, HeldTrackStepsTowardsThePressedPointOnDrawnTime) {
    struct Case {
        int start;
        int press_x;
        int first;  // the value right after the press
        int target;
    };
    // Right of the thumb the value grows, left of it it falls, a step at once.
    const std::vector<Case> cases{{0, 30, 1, 8}, {50, 60, 49, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press_x);
        make(c.start);
        run("move " + std::to_string(c.press_x) + ",35; press left");
        EXPECT_EQ(slider->get_value(), c.first);
        EXPECT_TRUE(slider->is_tracking());
        // Drawn time moves it one step per 100 ms until it reaches the target.
        int frames = 0;
        // The cap of 200 frames turns a slider that stalls into a failed check instead of an
        // endless loop.
        while (slider->get_value() != c.target && frames < 200) {
            run("tick 20");
            ++frames;
        }
        EXPECT_EQ(slider->get_value(), c.target);
        // Five frames of 20 ms make one step, so going from 1 to 8 needs at least 5 * 7 = 35
        // frames. Fewer would mean stepping faster than one per 100 ms.
        EXPECT_GT(frames, 5 * std::abs(c.target - c.first) - 1);
        run("tick 500; tick 500");
        EXPECT_EQ(slider->get_value(), c.target) << "overshot";
        run("release left");
        EXPECT_FALSE(slider->is_tracking());
        // The whole hold counts as one interaction, so there is one report however many steps it
        // took.
        EXPECT_EQ(slider->changes, std::vector<int>{c.target});
        delete window().remove_drawable(slider);
        listener.values.clear();
    }
}

TEST_F(SliderTest, HeldTrackStopsWhenThePointerLeavesTheTrack) {
    make(0);
    run("move 60,35; press left; move 60,5; tick 500; tick 500; tick 500");
    EXPECT_EQ(slider->get_value(), 1);
    EXPECT_FALSE(slider->is_tracking());
    run("move 40,35; tick 150; tick 150");
    EXPECT_TRUE(slider->is_tracking());
    EXPECT_EQ(slider->get_value(), 2);
    run("release left");
}

// Each case starts at 50 on a range of 0 to 100. PageDown raises the value and PageUp lowers it,
// by the page of 10. A plain "key" is a press and a release, so each one that changes the value
// gives its own report; PageDown at 100 changes nothing and stays silent.
TEST_F(SliderTest, KeysStepPageAndJump) {
    struct Case {
        bool horizontal;
        const char* keys;
        int value;
        std::vector<int> changes;
    };
    const std::vector<Case> cases{
        {true, "key Right; key Right", 52, {51, 52}},
        {true, "key Left", 49, {49}},
        {true, "key PageDown; key PageUp; key PageUp", 40, {60, 50, 40}},
        {true, "key End", 100, {100}},
        {true, "key Home", 0, {0}},
        {true, "key End; key PageDown", 100, {100}},
        // Up and Down belong to vertical sliders, modifiers to nobody.
        {true, "key Up; key Down", 50, {}},
        {true, "key shift+Right; key ctrl+Left; key alt+End", 50, {}},
        {false, "key Down; key Down; key Up", 51, {51, 52, 51}},
        {false, "key Left; key Right", 50, {}},
        // Repeats step each time and report once, on the release.
        {true, "key down Right; key repeat Right; key repeat Right; key up Right", 53, {53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Built directly because make is for horizontal sliders; a vertical one swaps the two
        // sides. No listener is attached, so only on_change is recorded.
        slider = add(new RecordingSlider(20, 20, c.horizontal ? 105 : 30, c.horizontal ? 30 : 105,
                                         50, 0, 100, 1, 10, c.horizontal, zSlider::tick_both));
        focus();
        run(c.keys);
        EXPECT_EQ(slider->get_value(), c.value);
        EXPECT_EQ(slider->changes, c.changes);
        EXPECT_FALSE(slider->get_keyboard()->is_stepped());
        delete window().remove_drawable(slider);
    }
}

// 150 is clamped to 100 and reported, the second 100 is no change, and -4 becomes 0. Without an
// open interaction both kinds of report come straight from set_value.
TEST_F(SliderTest, SetValueClampsAndReportsOnlyChanges) {
    make(10);
    slider->set_value(150);
    slider->set_value(100);
    slider->set_value(-4);
    EXPECT_EQ(listener.values, (std::vector<int>{100, 0}));
    EXPECT_EQ(slider->changes, (std::vector<int>{100, 0}));
}

// Lowering the maximum pulls a value above it down and reports that once; a value that still fits
// is left alone. A maximum of -5 with a minimum of 0 ends up as 0, leaving a range of a single
// value.
TEST_F(SliderTest, ShrinkingTheRangeClampsTheValue) {
    struct Case {
        int value;
        int maximum;
        int expected;
        std::vector<int> values;
    };
    const std::vector<Case> cases{
        {80, 50, 50, {50}},
        {30, 50, 30, {}},
        // A list shorter than its page asks for a maximum below the minimum.
        {30, -5, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        make(c.value);
        slider->set_slider_range(c.maximum);
        EXPECT_EQ(slider->get_value(), c.expected);
        EXPECT_GE(slider->get_maximum(), slider->get_minimum());
        // Checked before the keys run, since they add listener reports of their own.
        EXPECT_EQ(listener.values, c.values);
        // The thumb and the keys stay inside the new range.
        focus();
        run("key End; key PageDown");
        EXPECT_EQ(slider->get_value(), slider->get_maximum());
        delete window().remove_drawable(slider);
        listener.values.clear();
    }
}

// The travel is the length less the thumb's 5, so lengths 5 and 3 leave none, and equal limits
// leave no range. Either could end up as a divisor when points and values are converted.
TEST_F(SliderTest, DegenerateSlidersNeitherDivideByZeroNorMove) {
    struct Case {
        const char* name;
        int length;
        int minimum;
        int maximum;
        int page;
    };
    const std::vector<Case> cases{
        {"no range", 105, 10, 10, 10},
        {"no travel", 5, 0, 100, 10},
        {"shorter than its thumb", 3, 0, 100, 10},
        {"page 0", 105, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slider = add(new RecordingSlider(20, 20, c.length, 30, c.minimum, c.minimum, c.maximum, 1,
                                         c.page, true, zSlider::tick_both));
        run("move 22,35; press left; move 80,35; tick 300; tick 300; release left; frame");
        // Page 0 leaves an ordinary range in which the drag does move the value, so that case just
        // has to run to its end.
        if (c.page != 0) {
            EXPECT_EQ(slider->get_value(), c.minimum);
            int x = 0, y = 0;
            slider->get_thumb_centre(x, y);
            // Without a value to show, the thumb's centre is half the space left after the travel:
            // 20 + 5 / 2 = 22 for lengths 105 and 5, and 20 + 3 / 2 = 21 for length 3.
            EXPECT_EQ(x, 20 + (c.length - std::max(0, c.length - 5)) / 2);
        }
        delete window().remove_drawable(slider);
    }
}

// The expected count is the number of whole pages in the range plus one, and at least two: 100 /
// 10 + 1 = 11 and 100 / 30 + 1 = 4, while pages of 200 and 0 give 2.
TEST_F(SliderTest, TicksAtEveryPageAndBothEnds) {
    struct Case {
        int page;
        int ticks;
    };
    const std::vector<Case> cases{{10, 11}, {30, 4}, {100, 2}, {200, 2}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        make(0, 0, 100, c.page);
        draw_frame();
        EXPECT_EQ(slider->ticks, c.ticks);
        delete window().remove_drawable(slider);
    }
}

// Removal ends the press as a release would, with one report of the value reached: 62 - 22 = 40
// for the drag, and 1 for the track press, which has made just its first step.
TEST_F(SliderTest, HiddenWhilePressedEndsThePress) {
    struct Case {
        const char* name;
        const char* script;
    };
    const std::vector<Case> cases{{"dragging", "move 22,35; press left; move 62,35"},
                                  {"tracking", "move 80,35; press left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(0);
        run(c.script);
        int value = slider->get_value();
        // The slider is taken out but kept alive, so its state can be examined and it can be added
        // again.
        window().remove_drawable(slider);
        EXPECT_FALSE(slider->get_mouse()->is_pressed());
        EXPECT_FALSE(slider->get_mouse()->is_dragging());
        EXPECT_FALSE(slider->is_tracking());
        EXPECT_EQ(slider->get_mouse()->get_start_value(), zSliderMouse::no_start);
        EXPECT_EQ(slider->changes, std::vector<int>{value});
        add(slider);
        // The script's button is still down here, so a slider that had kept its press would move
        // towards x 100.
        run("move 100,35; tick 300; tick 300; release left");
        EXPECT_EQ(slider->get_value(), value);
        delete window().remove_drawable(slider);
    }
}

// Losing the focus closes the key step and reports 51 at that point. The key's later release finds
// no step open and must not report again.
TEST_F(SliderTest, FocusLostWithAKeyDownEndsTheStep) {
    make(50);
    focus();
    run("key down Right");
    slider->set_keyboard_focus(false);
    EXPECT_FALSE(slider->get_keyboard()->is_stepped());
    EXPECT_EQ(slider->changes, std::vector<int>{51});
    run("key up Right");
    EXPECT_EQ(slider->changes, std::vector<int>{51});
}

// Either report may delete the slider while its own mouse, timer or key handling is still on the
// stack, so that code must not use the slider once a report has returned.
TEST_F(SliderTest, DeletedFromInsideItsOwnReports) {
    struct Case {
        const char* name;
        const char* script;
        bool from_listener;  // else from on_change
        std::size_t after;   // listener reports before the deletion
    };
    const std::vector<Case> cases{
        {"listener, drag", "move 22,35; press left; move 62,35; release left", true, 1},
        {"listener, track press", "move 80,35; press left; release left", true, 1},
        {"listener, track step", "move 80,35; press left; tick 150; tick 150; tick 150", true, 2},
        {"listener, key", "key Right", true, 1},
        {"on_change, release", "move 22,35; press left; move 62,35; release left", false, 0},
        {"on_change, key up", "key Right", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(0);
        focus();
        bool gone = false;
        // Captures by reference, so it deletes the slider the current case built. The flag
        // prevents a second deletion.
        auto remove = [&] {
            if (gone || listener.values.size() < c.after) return;
            gone = true;
            delete window().remove_drawable(slider);
        };
        if (c.from_listener)
            listener.action = remove;
        else
            slider->on_change_action = remove;
        run(c.script);
        // Input that follows the deletion must not reach the slider through a pointer kept for
        // mouse, timer or focus.
        run("release left; tick 300; key Left");
        EXPECT_TRUE(gone);
        // The listener outlives this pass, but the action refers to the pass's local variables, so
        // it has to be dropped here.
        listener.action = nullptr;
    }
}

// new_instance(1) copies the slider with its value, while new_instance(0) makes one with default
// settings. A controller can be copied but not made from nothing: its new_instance(0) throws.
TEST_F(SliderTest, CopiesHaveControllersOfTheirOwn) {
    make(30);
    std::unique_ptr<zObjectBase> copy_object(slider->new_instance(1));
    auto* copy = dynamic_cast<zSlider*>(copy_object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_value(), 30);
    ASSERT_NE(copy->get_mouse(), nullptr);
    EXPECT_NE(copy->get_mouse(), slider->get_mouse());
    EXPECT_NE(copy->get_keyboard(), slider->get_keyboard());
    // The copied controllers must point at the copy, or input to it would move the original.
    EXPECT_EQ(copy->get_mouse()->get_owner(), copy);
    EXPECT_EQ(copy->get_keyboard()->get_owner(), copy);
    EXPECT_EQ(copy->get_controllers().size(), 2u);

    std::unique_ptr<zObjectBase> fresh(slider->new_instance(0));
    auto* plain = dynamic_cast<zSlider*>(fresh.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->get_width(), 180);
    EXPECT_EQ(plain->get_height(), 30);
    EXPECT_EQ(plain->get_maximum(), 100);
    EXPECT_EQ(plain->get_page(), 10);
    EXPECT_EQ(plain->get_tick_style(), zSlider::tick_both);

    zSliderMouse* mouse = slider->get_mouse();
    std::unique_ptr<zObjectBase> mouse_copy(mouse->new_instance(1));
    EXPECT_NE(mouse_copy.get(), nullptr);
    EXPECT_THROW(delete mouse->new_instance(0), zSimpleEx);
    EXPECT_THROW(delete slider->get_keyboard()->new_instance(0), zSimpleEx);
}

}  // namespace

namespace {

// The window is given the focus first, so that there is one to lose, and pump delivers the loss.
// The drag then ends at 62 - 22 = 40 with one report; had it gone on, the move to x 90 would have
// made the value 68.
TEST_F(SliderTest, LosingTheProgramFocusMidDragEndsThePress) {
    make(0);
    vxp::set_focus(handle());
    run("move 22,35; press left; move 62,35");
    vxp::input_focus(vxp::null_window);  // another program took the focus
    pump();
    // The button is up by the time the pointer moves again.
    run("move 90,35; tick 300; tick 300");
    EXPECT_FALSE(slider->get_mouse()->is_pressed());
    EXPECT_FALSE(slider->get_mouse()->is_dragging());
    EXPECT_EQ(slider->get_value(), 40);
    EXPECT_EQ(slider->changes, std::vector<int>{40});
}

}  // namespace
