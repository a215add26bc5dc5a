/*
 * Tests a window's frame cycle, surface, drawables and child windows on a platform layer whose
 * clock moves only when a test moves it. The fixture sets up graphics, a default window class and
 * the clock before a test and undoes them after it, so windows local to a test body are gone
 * before the graphics are. Probe subclasses record what the hooks receive, and the tests compare
 * those records with pixels read from the back buffer or from the presented frame. Frames start
 * from a direct tick, a paint message, an idle timer pass or the main loop. An idle pass skips the
 * frame when nothing is new, while a direct tick runs one even if no time has passed.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/present.h"
#include "platform/tests/wait_probe.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "system/timer.h"
#include "ui/draw_base.h"
#include "ui/draw_group.h"
#include "ui/mouse.h"

namespace {

namespace msg = vxp::msg;

// Current time in milliseconds as the window code sees it. Being atomic, it can be read from a
// second thread without a data race.
std::atomic<std::uint32_t> fake_now{1000};
std::uint32_t stepped_clock() {
    return fake_now.load();
}

const zColour red(200, 0, 0);
const zColour blue(0, 0, 200);

// A drawable that fills its bounds and records what each draw received.
class zProbeDrawable : public zDrawBase {
public:
    zProbeDrawable(int left, int top, int right, int bottom, const zColour& colour = red)
        : left_(left), top_(top), right_(right), bottom_(bottom), colour_(colour) {}
    // The check matters: calling an empty std::function throws, and a throw out of a destructor
    // ends the program.
    ~zProbeDrawable() override {
        if (on_delete) on_delete();
    }

    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        left = left_, top = top_, right = right_, bottom = bottom_;
    }
    void draw(zSurfaceBase& surface, int argument) override {
        // Recorded before the throw below, so a draw that fails still counts as a draw.
        arguments.push_back(argument);
        if (throw_in_draw) {
            // Left pushed, as a drawable without guards would leave it.
            surface.push_origin_relative(7, 7);
            // If the frame did not unwind these, the next frame's fill at 0,0 would land at 7,7 or
            // be cut away by the tiny clip.
            surface.push_clip(0, 0, 1, 1);
            throw zSimpleEx(zString("draw failed"), 3);
        }
        surface.set_colour(colour_);
        // Bounds are edges but the fill takes a size: 5,5,20,20 fills 15 by 15 pixels, and 19,19
        // is the last one painted.
        surface.fill_rectangle(left_, top_, right_ - left_, bottom_ - top_);
    }

    std::vector<int> arguments;
    bool throw_in_draw = false;
    std::function<void()> on_delete;

private:
    int left_, top_, right_, bottom_;
    zColour colour_;
};

// A mouse listener that counts its ticks; `during` runs inside each.
class zTickListener : public zMouse {
public:
    // Tests only construct a listener and never hand it to a window; existing is enough for a
    // window's tick to reach it.
    void on_tick(std::uint32_t elapsed) override {
        ticks.push_back(elapsed);
        if (during) during();
    }
    std::vector<std::uint32_t> ticks;
    std::function<void()> during;
};

// Records what every frame hook received; the hooks can be made to act.
class zProbeWindow : public zWindow {
public:
    using zWindow::zWindow;

    // The elapsed time is stored before anything acts, so during_frame can tell from frames.size()
    // which frame it is in, and a frame that throws is still recorded.
    void on_frame(int elapsed) override {
        frames.push_back(elapsed);
        // Read on entry, this shows whether a pending resize was applied before the hook ran or
        // only later in the frame.
        surface_width_at_frame = get_surface()->get_width();
        if (during_frame) during_frame();
        if (throw_in_frame) throw zSimpleEx(zString("frame failed"), 3);
    }
    void on_context_menu(int x, int y) override { menus.push_back({x, y}); }
    void on_paint() override {
        ++paints;
        zWindow::on_paint();
    }

    // Writes the inherited fields directly and sends nothing; the values show when the window is
    // next asked for its minimum size.
    void set_minimum(bool flag, int width, int height) {
        min_size_ = flag ? 1 : 0;
        min_width_ = width;
        min_height_ = height;
    }

    std::vector<int> frames;
    std::vector<std::vector<int>> menus;
    int surface_width_at_frame = 0;
    int paints = 0;
    bool throw_in_frame = false;
    std::function<void()> during_frame;
};

// A plain child window that records its context menus.
class zChildWindow : public zWindowCore {
public:
    // Without a parent the window is made a popup, so one class serves both as a child and as a
    // top-level window taken in later. The test keeps ownership in either case.
    zChildWindow(zWindowCore* parent, int x, int y, int width, int height)
        : zWindowCore(zString("child"), parent != nullptr ? vxp::ws::child : vxp::ws::popup, 0, x,
                      y, width, height, parent) {}
    void on_context_menu(int x, int y) override { menus.push_back({x, y}); }
    std::vector<std::vector<int>> menus;
};

class WindowTest : public ::testing::Test {
protected:
    // Resets first as well as in TearDown, so a test does not depend on what ran before it. The
    // default class is made after the graphics are initialised and before a test body can create a
    // window.
    void SetUp() override {
        vxp::reset_window_system();
        vxp::forget_presented_frames();
        current_surface = nullptr;
        exit_graphics_system();
        init_graphics_system();
        default_class_ = std::make_unique<zWindowClass>(false);
        // Only a raw pointer is passed on; the fixture stays the owner and has to outlive its use.
        set_default_window_class(default_class_.get());
        fake_now = 1000;
        previous_clock_ = vxp::set_clock_source(&stepped_clock);
        reset_mouse_state();
    }
    // Undoes SetUp roughly backwards. The default class pointer is set to null before the class is
    // deleted, so it never points at a freed object.
    void TearDown() override {
        reset_mouse_state();
        vxp::set_clock_source(previous_clock_);
        set_default_window_class(nullptr);
        default_class_.reset();
        exit_graphics_system();
        vxp::forget_presented_frames();
        vxp::reset_window_system();
    }

    // Reads the surface's draw target rather than the presented frame, so it also works when
    // nothing has been presented. The cast is unchecked and needs the window's surface to be a
    // zSurface.
    static std::uint32_t pixel(zWindow& window, int x, int y) {
        auto& surface = static_cast<zSurface&>(*window.get_surface());
        return surface.get_draw_target()->pixel_at(x, y);
    }
    // Converts a colour to the surface's own pixel value, so comparisons do not depend on how
    // channels are laid out.
    static std::uint32_t packed(zWindow& window, const zColour& colour) {
        return static_cast<zSurface&>(*window.get_surface()).pack(colour);
    }

    std::unique_ptr<zWindowClass> default_class_;
    vxp::ClockSource previous_clock_ = nullptr;
};

TEST_F(WindowTest, DefaultsStandForIntMax) {
    zWindow window;
    EXPECT_EQ(window.get_class_id(), 22);
    EXPECT_TRUE(window.is_kind_of(zWindowCore::class_id));
    EXPECT_EQ(std::string(window.get_class_name().c_str()), "zWindow");
    vxp::Rect rect;
    ASSERT_TRUE(vxp::get_window_rect(window.get_window(), rect));
    EXPECT_EQ(rect, (vxp::Rect{0, 0, 320, 200}));
    EXPECT_EQ(vxp::get_window_style(window.get_window()), vxp::ws::popup | vxp::ws::clip_children);
    EXPECT_EQ(window.get_title().length(), 0u);
    EXPECT_TRUE(window.get_auto_render());

    // A class of its own, with a private context and double clicks, kept registered.
    vxp::WindowClassInfo info;
    const zString& name = window.get_window_class_name();
    ASSERT_TRUE(vxp::get_window_class_info(std::string(name.c_str(), name.length()), info));
    EXPECT_EQ(info.style, vxp::cs::own_dc | vxp::cs::double_clicks);
    // Only the first nine characters are compared, because the rest of the name differs from
    // window to window, as the last check of this test shows.
    EXPECT_EQ(std::string(name.c_str(), 9), "zWinClass");

    // The surface belongs to the window, has its size and is current; the root
    // group knows its window and surface.
    ASSERT_NE(window.get_surface(), nullptr);
    EXPECT_EQ(window.get_surface()->get_window(), &window);
    EXPECT_EQ(window.get_surface()->get_width(), 320);
    EXPECT_EQ(window.get_surface()->get_height(), 200);
    EXPECT_EQ(current_surface, window.get_surface());
    EXPECT_EQ(window.get_root().root_window(), &window);
    EXPECT_EQ(window.get_root().get_surface(), window.get_surface());
    // A new window's frame timer is not on the idle list. Tests that rely on idle passes must
    // therefore call set_frame_timer(true, 0) first, and the others call tick themselves.
    EXPECT_FALSE(window.get_frame_timer().is_idle());
    EXPECT_EQ(window.get_frame_timer().get_interval(), 0);

    zWindow placed(10, 20, 64, 48);
    ASSERT_TRUE(vxp::get_window_rect(placed.get_window(), rect));
    // The constructor takes a position and a size, the rectangle holds edges: 10 + 64 = 74 and 20
    // + 48 = 68.
    EXPECT_EQ(rect, (vxp::Rect{10, 20, 74, 68}));
    EXPECT_NE(placed.get_window_class_name(), window.get_window_class_name());
}

TEST_F(WindowTest, ElapsedTimeReachesTheFrameHookAndEveryDrawable) {
    zProbeWindow window(0, 0, 40, 30);
    auto* lower = new zProbeDrawable(0, 0, 10, 10);
    auto* upper = new zProbeDrawable(5, 5, 20, 20);
    window.add_drawable(lower);
    window.add_drawable(upper);

    // The clock reads 1000, 1040, 1055 and 1055 at the four ticks. The repeated last reading shows
    // that a direct tick still draws when the elapsed time is 0.
    const std::vector<std::uint32_t> steps{0, 40, 15, 0};
    for (std::uint32_t step : steps) {
        fake_now += step;
        window.tick();
    }
    // The first frame counts 0 whatever the clock says.
    const std::vector<int> expected{0, 40, 15, 0};
    EXPECT_EQ(window.frames, expected);
    EXPECT_EQ(lower->arguments, expected);
    EXPECT_EQ(upper->arguments, expected);
}

TEST_F(WindowTest, AFrameRunsTheHookTheTreeTheMouseThenPresents) {
    zProbeWindow window(0, 0, 40, 30);
    auto* probe = new zProbeDrawable(0, 0, 10, 10);
    window.add_drawable(probe);
    zTickListener mouse;
    std::vector<std::string> order;
    window.during_frame = [&] { order.push_back("frame"); };
    mouse.during = [&] {
        // One recorded draw means the tree has already run in this frame. The label carries that
        // into the order check, where a plain "mouse" would fail.
        order.push_back(probe->arguments.size() == 1 ? "mouse after draw" : "mouse");
        // Nothing is presented before the mouse has had its tick.
        order.push_back(vxp::presented_frame(window.get_window()) == nullptr ? "unpresented"
                                                                             : "presented");
        EXPECT_EQ(current_surface, window.get_surface());
    };
    window.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "mouse after draw", "unpresented"}));
    EXPECT_NE(vxp::presented_frame(window.get_window()), nullptr);
}

TEST_F(WindowTest, AFrameClearsDrawsInOrderAndPresents) {
    zProbeWindow window(0, 0, 40, 30);
    window.add_drawable(new zProbeDrawable(0, 0, 10, 10, red));
    window.add_drawable(new zProbeDrawable(5, 5, 20, 20, blue));
    // Something left in the back buffer from before is cleared by the frame.
    window.get_surface()->set_colour(red);
    window.get_surface()->fill_rectangle(30, 20, 5, 5);
    window.tick();
    const vxp::Raster* frame = vxp::presented_frame(window.get_window());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pixel_at(2, 2), packed(window, red));
    // Pixel 7,7 lies in both drawables, red covering 0 to 10 and blue 5 to 20, so its colour tells
    // which was drawn last.
    EXPECT_EQ(frame->pixel_at(7, 7), packed(window, blue));  // the later one lies above
    EXPECT_EQ(frame->pixel_at(19, 19), packed(window, blue));
    // Pixel 32,22 is inside the stale fill, columns 30 to 34 and rows 20 to 24, and under neither
    // drawable, so only the clear can have changed it.
    EXPECT_EQ(frame->pixel_at(32, 22), packed(window, window.get_surface()->get_back_colour()));
}

TEST_F(WindowTest, PaintArrivingInsideAFrameRendersNothingExtra) {
    enum class How { sent, pumped };
    for (How how : {How::sent, How::pumped}) {
        SCOPED_TRACE(how == How::sent ? "sent" : "pumped");
        zProbeWindow window(0, 0, 40, 30);
        auto* probe = new zProbeDrawable(0, 0, 10, 10);
        window.add_drawable(probe);
        // Only a shown window is painted; the paints of showing it are not counted.
        window.show(1);
        // Handles the paints caused by showing the window before the counters are reset, so that
        // the counts below come from the tick alone.
        pump_messages(false, 0);
        window.paints = 0;
        window.frames.clear();
        probe->arguments.clear();
        // The hook causes a paint from within the frame. If that paint started a nested frame, the
        // hook would run again and cause another, without end.
        window.during_frame = [&] {
            EXPECT_TRUE(window.is_in_tick());
            if (how == How::sent) {
                vxp::send_message(window.get_window(), msg::paint);
            } else {
                // A handler's own message pump takes the paint of an invalidation.
                vxp::invalidate_rect(window.get_window(), nullptr, false);
                pump_messages(false, 0);
            }
        };
        window.tick();
        EXPECT_EQ(window.paints, 1);
        EXPECT_EQ(window.frames.size(), 1u);
        EXPECT_EQ(probe->arguments.size(), 1u);
        EXPECT_FALSE(window.is_in_tick());

        // Outside a frame a paint is a whole frame.
        window.during_frame = nullptr;
        // The hook has been cleared, so this adds exactly one paint. With it still set, the frame
        // would cause a nested paint and the count would reach 3.
        vxp::send_message(window.get_window(), msg::paint);
        EXPECT_EQ(window.paints, 2);
        EXPECT_EQ(window.frames.size(), 2u);
        EXPECT_EQ(probe->arguments.size(), 2u);
    }
}

TEST_F(WindowTest, AutoRenderOffLeavesTheSurfaceUntouched) {
    zProbeWindow window(0, 0, 40, 30);
    auto* probe = new zProbeDrawable(0, 0, 40, 30);
    window.add_drawable(probe);
    window.get_surface()->set_colour(blue);
    window.get_surface()->fill_rectangle(0, 0, 40, 30);
    // Switches off the clear, the drawing and the presenting. The frame hook, the mouse tick and
    // the time keeping go on, as the two ticks below show.
    window.set_auto_render(false);
    zTickListener mouse;

    window.tick();
    fake_now += 40;
    window.tick();
    EXPECT_EQ(window.frames, (std::vector<int>{0, 40}));
    EXPECT_EQ(mouse.ticks.size(), 2u);
    EXPECT_TRUE(probe->arguments.empty());
    EXPECT_EQ(vxp::presented_frame(window.get_window()), nullptr);
    EXPECT_EQ(pixel(window, 3, 3), packed(window, blue));

    window.set_auto_render(true);
    fake_now += 10;
    window.tick();
    // The elapsed time is 10 and not 50: frames that drew nothing still moved the time base
    // forward.
    EXPECT_EQ(probe->arguments, (std::vector<int>{10}));
    EXPECT_NE(vxp::presented_frame(window.get_window()), nullptr);
    EXPECT_EQ(pixel(window, 3, 3), packed(window, red));
}

TEST_F(WindowTest, RemoveDrawableGivesUpOnlyItsOwnChildren) {
    zWindow window(0, 0, 40, 30);
    auto* mine = new zProbeDrawable(0, 0, 5, 5);
    window.add_drawable(mine);
    window.add_drawable(nullptr);
    EXPECT_EQ(window.get_root().get_count(), 1u);

    zDrawGroup elsewhere(0, 0);
    auto* theirs = new zProbeDrawable(0, 0, 5, 5);
    elsewhere.add_child(theirs);

    EXPECT_EQ(window.remove_drawable(nullptr), nullptr);
    // A drawable whose parent is another group is refused with null and stays where it is, so a
    // caller cannot end up deleting something that group still holds.
    EXPECT_EQ(window.remove_drawable(theirs), nullptr);
    EXPECT_EQ(theirs->get_parent(), &elsewhere);
    EXPECT_EQ(elsewhere.get_count(), 1u);
    EXPECT_EQ(window.get_root().get_count(), 1u);

    EXPECT_EQ(window.remove_drawable(mine), mine);
    EXPECT_EQ(mine->get_parent(), nullptr);
    EXPECT_EQ(window.get_root().get_count(), 0u);
    // Given up, not deleted: it is ours now.
    EXPECT_EQ(window.remove_drawable(mine), nullptr);
    // Removal handed ownership back, so the window will not delete this drawable any more.
    delete mine;
}

TEST_F(WindowTest, ContextMenuGoesToTheChildUnderThePointOnly) {
    zProbeWindow window(100, 100, 200, 150);
    auto* first = new zChildWindow(&window, 10, 10, 50, 40);   // screen 110..160, 110..150
    auto* second = new zChildWindow(&window, 40, 30, 50, 40);  // screen 140..190, 130..170
    ASSERT_EQ(window.get_child_windows().length(), 2u);

    struct Case {
        int x, y;
        int first, second, parent;
    };
    // The counts are the menus expected at the first child, the second child and the parent. The
    // point 160,120 is also above the second child, whose top is 130, so it falls to the parent.
    const std::vector<Case> cases{
        {120, 120, 1, 0, 0},  // inside the first only
        {150, 140, 1, 0, 0},  // inside both: the first in list order
        {180, 160, 0, 1, 0},  // inside the second only
        {160, 120, 0, 0, 1},  // on the first's right edge: outside it
        {250, 200, 0, 0, 1},  // over no child
        {-5, -7, 0, 0, 1},    // negative screen coordinates arrive signed
    };
    for (const Case& c : cases) {
        first->menus.clear();
        second->menus.clear();
        window.menus.clear();
        // Packs y into the high 16 bits and x into the low 16. The mask on x is needed for
        // negative values: -5 is 0xFFFFFFFB and would overwrite y with ones. For -5,-7 the result
        // is 0xFFF9FFFB.
        const auto lparam = static_cast<vxp::LParam>(static_cast<std::uint32_t>(
            (static_cast<std::uint32_t>(c.y) << 16) | (static_cast<std::uint32_t>(c.x) & 0xFFFFu)));
        vxp::send_message(window.get_window(), msg::context_menu, 0, lparam);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(first->menus.size(), static_cast<std::size_t>(c.first));
        EXPECT_EQ(second->menus.size(), static_cast<std::size_t>(c.second));
        // An ASSERT rather than an EXPECT, because the comparison below indexes the first entry.
        ASSERT_EQ(window.menus.size(), static_cast<std::size_t>(c.parent));
        if (c.parent == 1) {
            EXPECT_EQ(window.menus[0], (std::vector<int>{c.x, c.y}));
        }
    }
    // Deleting a child also takes it out of its parent's list, which is why the list is empty
    // afterwards.
    delete second;
    delete first;
    EXPECT_EQ(window.get_child_windows().length(), 0u);
}

TEST_F(WindowTest, MinimumTrackingSizeComesFromTheStoredSize) {
    zProbeWindow window(0, 0, 800, 600);
    struct Case {
        bool flag;
        int expect_x, expect_y;
    };
    // With the flag off, the 3,4 put in by the caller must come back untouched; with it on, the
    // stored 785,570 replaces them.
    for (const Case& c : {Case{false, 3, 4}, Case{true, 785, 570}}) {
        window.set_minimum(c.flag, 785, 570);
        vxp::MinMaxInfo info{};
        info.min_track_size = vxp::Point{3, 4};
        // The handler writes its answer through the pointer in the parameter. Sending is
        // synchronous, so the local structure is still alive and already filled in when the next
        // line reads it.
        vxp::send_message(window.get_window(), msg::get_min_max_info, 0,
                          reinterpret_cast<vxp::LParam>(&info));
        EXPECT_EQ(info.min_track_size.x, c.expect_x);
        EXPECT_EQ(info.min_track_size.y, c.expect_y);
    }
}

TEST_F(WindowTest, PaintAfterSizeDrawsAtTheNewSize) {
    zProbeWindow window(0, 0, 40, 30);
    // Lies wholly outside the original 40 by 30 surface, so it can appear only if the frame draws
    // at the new size.
    window.add_drawable(new zProbeDrawable(50, 35, 60, 45));
    ASSERT_TRUE(vxp::set_window_pos(window.get_window(), vxp::null_window, 0, 0, 80, 60,
                                    vxp::swp::no_move | vxp::swp::no_zorder));
    // The new size waits for the paint; the frame then sees it from its start.
    EXPECT_EQ(window.get_surface()->get_width(), 40);
    // The paint applies the waiting size before the frame hook runs, so the hook sees 80 rather
    // than 40.
    vxp::send_message(window.get_window(), msg::paint);
    EXPECT_EQ(window.surface_width_at_frame, 80);
    EXPECT_EQ(window.get_surface()->get_height(), 60);
    const vxp::Raster* frame = vxp::presented_frame(window.get_window());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 80);
    EXPECT_EQ(frame->height(), 60);
    EXPECT_EQ(frame->pixel_at(55, 40), packed(window, red));

    // A move alone keeps the size.
    ASSERT_TRUE(vxp::set_window_pos(window.get_window(), vxp::null_window, 30, 20, 0, 0,
                                    vxp::swp::no_size | vxp::swp::no_zorder));
    // The zero width and height passed with no_size must be ignored; taken literally they would
    // shrink the surface to nothing.
    vxp::send_message(window.get_window(), msg::paint);
    EXPECT_EQ(window.get_surface()->get_width(), 80);
    EXPECT_EQ(window.frames.size(), 2u);
}

TEST_F(WindowTest, AnExceptionInAFrameLeavesTheWindowUsable) {
    enum class Where { on_frame, draw };
    for (Where where : {Where::on_frame, Where::draw}) {
        SCOPED_TRACE(where == Where::on_frame ? "on_frame" : "draw");
        zProbeWindow window(0, 0, 40, 30);
        auto* probe = new zProbeDrawable(0, 0, 10, 10);
        window.add_drawable(probe);
        window.throw_in_frame = where == Where::on_frame;
        probe->throw_in_draw = where == Where::draw;
        // The exception reaches the caller of tick. On the way out the frame has to drop its
        // in-tick mark and empty the origin and clip stacks, which the next checks confirm.
        EXPECT_THROW(window.tick(), zSimpleEx);
        EXPECT_FALSE(window.is_in_tick());
        EXPECT_EQ(window.get_surface()->origin_depth(), 0u);
        EXPECT_EQ(window.get_surface()->clip_depth(), 0u);
        EXPECT_EQ(window.get_surface()->get_origin().get_x(), 0);
        EXPECT_EQ(window.get_surface()->get_origin().get_y(), 0);

        window.throw_in_frame = false;
        probe->throw_in_draw = false;
        fake_now += 40;
        window.tick();
        // The failed frame is the recorded 0. Its start time was kept although it threw, so the
        // next tick counts 40 and not 0 as a first frame would.
        EXPECT_EQ(window.frames, (std::vector<int>{0, 40}));
        // Only the last entry is compared because the two cases differ: a throwing draw leaves 0
        // and 40, while a throwing hook ends the frame before the tree is drawn and leaves just
        // 40.
        EXPECT_EQ(probe->arguments.back(), 40);
        const vxp::Raster* frame = vxp::presented_frame(window.get_window());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pixel_at(2, 2), packed(window, red));
        // An origin left at 7,7 would move the red fill to 7 through 16, colouring this pixel and
        // leaving 2,2 blank.
        EXPECT_EQ(frame->pixel_at(12, 12), packed(window, window.get_surface()->get_back_colour()));
    }
}

TEST_F(WindowTest, DrawablesGoBeforeTheSurface) {
    // Lives outside the inner scope because the drawables' destructors append to it while the
    // window is being destroyed.
    std::vector<bool> surface_alive;
    {
        auto window = std::make_unique<zWindow>(0, 0, 40, 30);
        zSurfaceBase* surface = window->get_surface();
        for (int i = 0; i < 3; ++i) {
            auto* probe = new zProbeDrawable(0, 0, 5, 5);
            // The surface is current until it is deleted; a drawable may still use it.
            probe->on_delete = [&surface_alive, surface] {
                surface_alive.push_back(current_surface == surface);
                // The surface is touched only while it is still the current one. If the order were
                // wrong, the test would record false rather than read a deleted object.
                if (current_surface == surface) (void)surface->get_width();
            };
            window->add_drawable(probe);
        }
    }
    EXPECT_EQ(surface_alive, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(current_surface, nullptr);
}

TEST_F(WindowTest, ClearDeletesDrawablesLastFirstAndLetsChildrenGo) {
    zWindow window(0, 0, 100, 100);
    std::vector<int> deleted;
    for (int i = 0; i < 3; ++i) {
        auto* probe = new zProbeDrawable(0, 0, 5, 5);
        // The index is captured by value, since the loop variable is gone by the time clear
        // deletes the drawables.
        probe->on_delete = [&deleted, i] { deleted.push_back(i); };
        window.add_drawable(probe);
    }
    auto child = std::make_unique<zChildWindow>(&window, 0, 0, 10, 10);
    window.clear();
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(window.get_root().get_count(), 0u);
    EXPECT_EQ(window.get_child_windows().length(), 0u);
    EXPECT_EQ(child->get_parent(), nullptr);
}

TEST_F(WindowTest, ChildWindowsJoinOnceAndAreLetGoHiddenWithTheWindow) {
    auto window = std::make_unique<zWindow>(0, 0, 100, 100);
    auto child = std::make_unique<zChildWindow>(window.get(), 0, 0, 10, 10);
    EXPECT_EQ(window->get_child_windows().length(), 1u);
    EXPECT_TRUE((vxp::get_window_style(child->get_window()) & vxp::ws::visible) != 0);
    // The constructor already joined the child to its parent, so this second add must not list it
    // twice.
    window->add_child_window(child.get());
    EXPECT_EQ(window->get_child_windows().length(), 1u);

    // A top-level window taken in becomes a child.
    auto other = std::make_unique<zChildWindow>(nullptr, 0, 0, 10, 10);
    window->add_child_window(other.get());
    EXPECT_EQ(other->get_parent(), window.get());
    EXPECT_EQ(window->get_child_windows().length(), 2u);
    window->remove_child_window(other.get());
    EXPECT_EQ(other->get_parent(), nullptr);
    EXPECT_EQ(window->get_child_windows().length(), 1u);

    // Destroys the parent while the child object lives on. The child's platform window must
    // survive, hidden and without a parent, because the child object still owns it.
    window.reset();
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_TRUE(vxp::is_window(child->get_window()));
    EXPECT_FALSE(vxp::is_window_visible(child->get_window()));
}

TEST_F(WindowTest, ContentAreaIsTheUnionOfChildrenAndDrawables) {
    zWindow window(0, 0, 300, 300);
    // With nothing inside, the area is 0 by 0, not some inverted rectangle left from starting a
    // union.
    EXPECT_EQ(window.get_content_area().get_width(), 0);
    EXPECT_EQ(window.get_content_area().get_height(), 0);
    window.add_drawable(new zProbeDrawable(10, 10, 30, 40));
    window.add_drawable(new zProbeDrawable(50, 5, 60, 20));
    // The union runs from 10 to 60 across and from 5 to 40 down, which gives 50 by 35.
    EXPECT_EQ(window.get_content_area().get_width(), 50);
    EXPECT_EQ(window.get_content_area().get_height(), 35);
    auto child = std::make_unique<zChildWindow>(&window, 100, 150, 20, 10);
    // The child covers 100 to 120 and 150 to 160, stretching the union to 10..120 and 5..160, so
    // 110 by 155.
    EXPECT_EQ(window.get_content_area().get_width(), 110);
    EXPECT_EQ(window.get_content_area().get_height(), 155);
}

TEST_F(WindowTest, AnIdleFrameTimerTicksFromTheIdleList) {
    zProbeWindow window(0, 0, 40, 30);
    window.set_frame_timer(true, 0);
    EXPECT_TRUE(window.get_frame_timer().is_idle());
    run_idle_timers();
    fake_now += 16;
    // Without this request the second pass would find nothing new and skip the frame.
    window.request_frame(0);
    run_idle_timers();
    EXPECT_EQ(window.frames, (std::vector<int>{0, 16}));
    window.set_frame_timer(false, 0);
    // The request alone does not bring a frame: with the timer off the idle list no longer reaches
    // this window, and the count stays at 2.
    window.request_frame(0);
    run_idle_timers();
    EXPECT_EQ(window.frames.size(), 2u);
}

// A pass of the idle list 16 ms after the last.
void idle_pass() {
    // The clock moves before the timers run, so a pass already sees the new time, and a frame n
    // passes after the last one counts 16 × n ms.
    fake_now += 16;
    run_idle_timers();
}

struct NewCase {
    const char* name;
    // Makes one kind of news. The drawable pointer is passed by reference so that a case which
    // deletes it can also set it to null.
    std::function<void(zWindow& window, zProbeDrawable*& kept)> cause;
};

// An idle window draws and presents its first frame, then nothing while nothing
// is new; each kind of news gives exactly one frame more.
TEST_F(WindowTest, AFrameWithNothingNewDrawsNothing) {
    // The auto-render case sets true on a window where it is already on, so the call itself counts
    // as news and not a change of value.
    const NewCase cases[] = {
        {"a message",
         [](zWindow& window, zProbeDrawable*&) {
             vxp::post_message(window.get_window(), msg::user + 5);
             pump_messages(false, 0);
         }},
        {"a sent message",
         [](zWindow& window, zProbeDrawable*&) {
             vxp::send_message(window.get_window(), msg::user + 5);
         }},
        {"a drawable added",
         [](zWindow& window, zProbeDrawable*&) {
             window.add_drawable(new zProbeDrawable(0, 0, 2, 2));
         }},
        {"a drawable removed",
         [](zWindow& window, zProbeDrawable*& kept) {
             delete window.remove_drawable(kept);
             kept = nullptr;
         }},
        {"a frame asked for", [](zWindow& window, zProbeDrawable*&) { window.request_frame(0); }},
        {"the auto-render switch",
         [](zWindow& window, zProbeDrawable*&) { window.set_auto_render(true); }},
    };
    for (const NewCase& c : cases) {
        SCOPED_TRACE(c.name);
        zProbeWindow window(0, 0, 40, 30);
        auto* probe = new zProbeDrawable(0, 0, 10, 10);
        auto* other = new zProbeDrawable(20, 20, 30, 30);
        window.add_drawable(probe);
        window.add_drawable(other);
        window.set_frame_timer(true, 0);
        // The first pass draws the first frame and the other three skip, hence a frame count of 1
        // after four passes.
        for (int i = 0; i < 4; ++i) idle_pass();
        EXPECT_EQ(window.get_frame_count(), 1u);
        EXPECT_EQ(probe->arguments.size(), 1u);
        const vxp::Raster* shown = vxp::presented_frame(window.get_window());
        ASSERT_NE(shown, nullptr);
        // Nothing presented since: the shown frame keeps a mark made in it.
        auto* marked = const_cast<vxp::Raster*>(shown);
        // Pixel 39,0 is under none of the drawables used here, so the mark stays until a newly
        // presented frame replaces it.
        marked->set_colour(0x123456);
        marked->pixel(39, 0);

        c.cause(window, other);
        // The first of these passes draws, four passes or 64 ms after the first frame. The other
        // three show that one piece of news is used up by one frame.
        for (int i = 0; i < 4; ++i) idle_pass();
        EXPECT_EQ(window.get_frame_count(), 2u);
        EXPECT_EQ(probe->arguments.size(), 2u);
        // The drawn frame counts its time from the frame before it.
        EXPECT_EQ(window.frames, (std::vector<int>{0, 64}));
        EXPECT_NE(vxp::presented_frame(window.get_window())->pixel_at(39, 0), 0x123456u);
        window.set_frame_timer(false, 0);
    }
}

// While a button is held every pass is a frame, with no message needed: what
// repeats on a held button or steps towards a still pointer runs from frames.
TEST_F(WindowTest, FramesKeepComingWhileAButtonIsHeld) {
    zProbeWindow window(0, 0, 40, 30);
    window.set_frame_timer(true, 0);
    idle_pass();
    vxp::send_message(window.get_window(), msg::left_down, 0, vxp::make_lparam(5, 5));
    for (int i = 0; i < 3; ++i) idle_pass();
    // One frame comes from the first pass and three from the passes with the button down. If the
    // press counted only as a message, the last two would have been skipped.
    EXPECT_EQ(window.frames.size(), 4u);
    vxp::send_message(window.get_window(), msg::left_up, 0, vxp::make_lparam(5, 5));
    for (int i = 0; i < 3; ++i) idle_pass();
    EXPECT_EQ(window.frames.size(), 5u);  // the release is news once
    window.set_frame_timer(false, 0);
}

TEST_F(WindowTest, AFrameAskedForLaterIsDrawnWhenItFallsDue) {
    zProbeWindow window(0, 0, 40, 30);
    window.set_frame_timer(true, 0);
    idle_pass();
    window.request_frame(50);
    // If the later request replaced the earlier one, the frame would come a pass later, at 5 × 16
    // = 80 ms.
    window.request_frame(80);  // the earlier deadline holds
    for (int i = 0; i < 3; ++i) idle_pass();
    // Three passes make 48 ms, still short of the 50 asked for.
    EXPECT_EQ(window.frames.size(), 1u);
    idle_pass();  // 64 ms after the request
    EXPECT_EQ(window.frames, (std::vector<int>{0, 64}));
    // These passes fall at 80 and 96 ms after the requests. Drawing nothing, they show that the
    // frame at 64 ms also used up the request for 80.
    idle_pass();
    idle_pass();
    EXPECT_EQ(window.frames.size(), 2u);
    window.set_frame_timer(false, 0);
}

// A frame that handles messages of its own (presenting, a nested pump) gives
// neither this window nor another one anything new: two windows do not keep
// each other drawing.
TEST_F(WindowTest, MessagesInsideFramesAreNothingNew) {
    zProbeWindow first(0, 0, 40, 30);
    zProbeWindow second(50, 0, 40, 30);
    for (zProbeWindow* window : {&first, &second}) {
        // Each frame sends its own window a message. If that counted as news, every frame would
        // call for another one.
        window->during_frame = [window] { vxp::send_message(window->get_window(), msg::user + 7); };
        window->set_frame_timer(true, 0);
    }
    for (int i = 0; i < 5; ++i) idle_pass();
    EXPECT_EQ(first.get_frame_count(), 1u);
    EXPECT_EQ(second.get_frame_count(), 1u);
    // A message outside the frames reaches both.
    vxp::send_message(first.get_window(), msg::user + 7);
    for (int i = 0; i < 5; ++i) idle_pass();
    EXPECT_EQ(first.get_frame_count(), 2u);
    // The message went to the first window only, yet the second draws as well: news from outside a
    // frame is shared by the windows.
    EXPECT_EQ(second.get_frame_count(), 2u);
    first.set_frame_timer(false, 0);
    second.set_frame_timer(false, 0);
}

// The main loop sleeps while the window has nothing new: until the frame a
// drawable asked for, then without a timeout until a message comes, and the
// frame after that message keeps to the loop's 16 ms pacing.
TEST_F(WindowTest, TheMainLoopWaitsForTheNextAskedFrameOrMessage) {
    // Cleared before and after, so a quit asked for in one test does not carry over into another
    // loop.
    reset_quit_state();
    {
        vxp_test::WaitProbe probe;
        // Replaces real waiting: a timed wait moves the clock on by its whole timeout, and a wait
        // without one, reported as -1, leaves the clock alone.
        probe.on_wait = [](int timeout_ms) {
            if (timeout_ms > 0) fake_now += static_cast<std::uint32_t>(timeout_ms);
        };
        zProbeWindow window(0, 0, 40, 30);
        auto* probe_drawable = new zProbeDrawable(0, 0, 10, 10);
        window.add_drawable(probe_drawable);
        window.during_frame = [&] {
            // The current frame is already in the list, so 1 means the first frame. The second
            // frame asks for nothing, which is what leaves the loop waiting without a timeout, and
            // the third ends the loop.
            if (window.frames.size() == 1) window.request_frame(100);
            if (window.frames.size() == 3) quit();
        };
        window.set_frame_timer(true, 0);
        // A second thread is needed because main_loop keeps this one until quit. It posts only
        // once the loop is in its wait without a timeout.
        std::thread poster([&] {
            // A loop that never waits without a timeout is stopped, not left hanging.
            if (probe.await(1, true))
                vxp::post_message(window.get_window(), msg::user + 3);
            else
                quit();
        });
        main_loop();
        // The thread uses the window and the wait probe by reference, so it must have finished
        // before either goes out of scope.
        poster.join();
        window.set_frame_timer(false, 0);
        EXPECT_EQ(window.frames, (std::vector<int>{0, 100, 16}));
        // The loop waits 100 ms for the requested frame, then without limit for the message, then
        // 16 ms of pacing. The clock stands still in the middle wait, so the third frame counts
        // 16.
        EXPECT_EQ(probe.timeouts(), (std::vector<int>{100, -1, 16}));
        EXPECT_EQ(probe_drawable->arguments.size(), 3u);
    }
    reset_quit_state();
}

TEST_F(WindowTest, ACopyOwnsNeitherSurfaceNorDrawables) {
    zWindow window(0, 0, 40, 30);
    window.add_drawable(new zProbeDrawable(0, 0, 5, 5));
    // An argument of 1 gives a copy that shares the window handle and surface but starts with an
    // empty root group. An argument of 0, used further down, gives a fresh default window.
    std::unique_ptr<zObjectBase> copy(window.new_instance(1));
    auto* same = static_cast<zWindow*>(copy.get());
    EXPECT_EQ(same->get_window(), window.get_window());
    EXPECT_EQ(same->get_surface(), window.get_surface());
    EXPECT_EQ(same->get_root().get_count(), 0u);
    // The copy goes first. If it released what it shares, the handle check and the tick that
    // follow would fail.
    copy.reset();
    EXPECT_TRUE(vxp::is_window(window.get_window()));
    window.tick();
    EXPECT_NE(vxp::presented_frame(window.get_window()), nullptr);

    std::unique_ptr<zObjectBase> fresh(window.new_instance(0));
    vxp::Rect rect;
    ASSERT_TRUE(vxp::get_window_rect(static_cast<zWindow*>(fresh.get())->get_window(), rect));
    EXPECT_EQ(rect, (vxp::Rect{0, 0, 320, 200}));
}

}  // namespace

namespace {

// Claims bounds it does not paint: only its top-left 4 × 4 pixels get its colour.
class zClaimingDrawable : public zDrawBase {
public:
    zClaimingDrawable(int left, int top, int right, int bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}
    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        left = left_, top = top_, right = right_, bottom = bottom_;
    }
    void draw(zSurfaceBase& surface, int) override {
        surface.set_colour(red);
        // The square is moved onto the surface when the bounds start outside it: at -5,-5 it is
        // painted from 0,0, so the red check works in that case too.
        surface.fill_rectangle(std::max(0, left_), std::max(0, top_), 4, 4);
    }

private:
    int left_, top_, right_, bottom_;
};

struct BackdropCase {
    const char* name;
    bool promise;
    int left, top, right, bottom;  // the first drawable's bounds
    // Horizontal shift of the root group, which moves the drawable's bounds relative to the
    // surface.
    int root_x;
    bool small_first;  // a small drawable comes before the covering one
    // The expected result: true if the frame should still clear the surface before drawing.
    bool cleared;
};

TEST_F(WindowTest, AFrameLeavesOutTheClearOnlyUnderAPromisedCoveringBackdrop) {
    // The clear may be left out only if the first drawable, after the root's shift, covers 0 to 40
    // by 0 to 30. A right edge of 39 leaves column 39 bare, a top of 1 leaves row 0, and a root
    // shift of 1 turns 0..40 into 1..41 and leaves column 0.
    const BackdropCase cases[] = {
        {"no promise", false, 0, 0, 40, 30, 0, false, true},
        {"promise, covering", true, 0, 0, 40, 30, 0, false, false},
        {"promise, beyond every edge", true, -5, -5, 50, 50, 0, false, false},
        {"promise, a column short", true, 0, 0, 39, 30, 0, false, true},
        {"promise, a row short", true, 0, 1, 40, 30, 0, false, true},
        {"promise, root moved off the corner", true, 0, 0, 40, 30, 1, false, true},
        {"promise, covering drawable not first", true, 0, 0, 40, 30, 0, true, true},
    };
    for (const BackdropCase& c : cases) {
        zWindow window(0, 0, 40, 30);
        window.get_root().set_position(c.root_x, 0);
        if (c.small_first) window.add_drawable(new zProbeDrawable(30, 20, 32, 22, blue));
        window.add_drawable(new zClaimingDrawable(c.left, c.top, c.right, c.bottom));
        window.set_opaque_backdrop(c.promise);
        EXPECT_EQ(window.get_opaque_backdrop(), c.promise);
        zSurfaceBase& surface = *window.get_surface();
        // Fills the back buffer with a colour the frame itself would not put at the tested spot,
        // so blue there afterwards means the clear did not run.
        surface.set_colour(blue);
        surface.fill_rectangle(0, 0, 40, 30);
        window.tick();
        // Pixel 20,10 is within the claimed bounds but outside the 4 by 4 square really painted
        // and outside the small drawable, so it shows either the old blue or the cleared
        // background.
        const std::uint32_t left_over = pixel(window, 20, 10);
        if (c.cleared) {
            EXPECT_EQ(left_over, packed(window, surface.get_back_colour())) << c.name;
        } else {
            EXPECT_EQ(left_over, packed(window, blue)) << c.name;
        }
        // Confirms that the drawable was drawn in either case; the root's shift moves its square,
        // so a shift of 1 tests pixel 2,1.
        EXPECT_EQ(pixel(window, 1 + c.root_x, 1), packed(window, red)) << c.name;
    }
}

}  // namespace
