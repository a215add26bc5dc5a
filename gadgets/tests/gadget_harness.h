#pragma once
// The gadget tests' harness: a real zWindow on the headless back end, a clock
// that moves only when a script says so, a font of fixed metrics, and input
// scripts that are posted to the window and pumped through its window
// procedure, so that the keyboard pre-filter and the mouse router deliver them
// as they deliver the user's input. Frames are drawn into the window's back
// buffer and read back from the presented frame.
//
// Script steps, separated by ';' (positions in the window's client coordinates):
//   move X,Y                     the pointer to a point
//   move screen X,Y              the pointer to a screen point (the window may have moved)
//   press B [X,Y]                B: left, right or middle; with a point, the pointer moves
//   release B [X,Y]              there first
//   click B [X,Y]                press and release
//   double B [X,Y]               press, release, press, release: the second press a double click
//   double down B [X,Y]          press, release, press: the double click held
//   key [down|up|repeat] K       K: a key name with modifiers, e.g. Tab, shift+Tab, ctrl+A,
//                                Enter, Escape, Left, F2, 7; without a word, down and up
//   text 'ab'                    typed characters ('' or "")
//   tick N                       the clock moves N ms, then a frame
//   frame                        a frame without moving the clock

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/colour.h"
#include "foundation/function.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/present.h"
#include "platform/raster.h"
#include "platform/tests/wait_probe.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "ui/window.h"
#include "windows/window_class.h"

namespace gadget_test {

// Every character is `advance` pixels wide and is drawn as a solid cell of the
// font's height, so text positions and widths are known to the pixel. It belongs
// to the test: the last handle to go releases nothing.
class FixedFont : public zDependentFontBase {
public:
    FixedFont(int height, int advance)
        : zDependentFontBase(zString("Fixed"), height, z_fw_normal, false, false, 0, false, 0,
                             z_default_pitch),
          advance_(advance) {
        ascent_ = height;
        external_leading_ = 0;
    }
    void release() override {}
    void set_character_extra(int pixels) override { character_extra_ = pixels; }
    int get_width(const zString& s, zUInt32 start, int count) const override {
        return count_from(s, start, count) * (advance_ + character_extra_);
    }
    bool hit_test_char(const zString& s, int x, zUInt32* out, zUInt32 start) const override {
        const int step = advance_ + character_extra_;
        if (x < 0 || start >= s.length() || step <= 0) return false;
        const zUInt32 index = start + static_cast<zUInt32>(x / step);
        if (index >= s.length()) return false;
        if (out != nullptr) *out = index;
        return true;
    }
    // Greedy: a blank becomes a newline when the next word would not fit.
    void word_wrap(zString& s, int width) const override {
        if (width <= 0) return;
        std::string text(s.c_str(), s.length());
        std::size_t line_start = 0, last_blank = std::string::npos;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != ' ') continue;
            if (static_cast<int>(i - line_start) * advance_ > width &&
                last_blank != std::string::npos && last_blank >= line_start) {
                text[last_blank] = '\n';
                line_start = last_blank + 1;
            }
            last_blank = i;
        }
        s = zString(text.c_str());
    }
    void draw(vxp::Raster& target, int x, int y, const zString& s, zUInt32 start, int count,
              std::uint32_t colour, int, int) const override {
        target.set_colour(colour);
        target.fill_rectangle(x, y, x + get_width(s, start, count), y + height_);
    }
    int advance() const { return advance_; }

private:
    static int count_from(const zString& s, zUInt32 start, int count) {
        if (start >= s.length()) return 0;
        zUInt32 rest = s.length() - start;
        return count < 0 || static_cast<zUInt32>(count) > rest ? static_cast<int>(rest) : count;
    }
    int advance_;
};

// 10 pixels high, 6 pixels a character.
inline constexpr int font_height = 10;
inline constexpr int font_advance = 6;
inline FixedFont& fixed_font_face() {
    static FixedFont face(font_height, font_advance);
    return face;
}
inline zFont test_font() {
    return zFont(&fixed_font_face(), 0);
}

// A function object that runs a std::function; copies run the same one.
class zCall : public zFuncBase {
public:
    explicit zCall(std::function<void()> body) : body_(std::move(body)) {}
    int operator()() override {
        if (body_) body_();
        return 0;
    }
    zFuncBase* copy_new() const override { return new zCall(body_); }

private:
    std::function<void()> body_;
};

// ---- scripts

enum class StepKind {
    move,
    move_screen,
    press,
    release,
    click,
    double_click,
    double_down,
    key,
    text,
    tick,
    frame
};
enum class KeyPhase { stroke, down, up, repeat };

struct Step {
    StepKind kind = StepKind::frame;
    vxp::MouseButton button = vxp::MouseButton::left;
    std::optional<vxp::Point> point;
    KeyPhase phase = KeyPhase::stroke;
    std::vector<unsigned> modifiers;  // virtual keys, in the order they go down
    unsigned key = 0;
    std::string text;
    std::uint32_t ms = 0;
    std::string source;  // the step as written, for messages
};

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A key name (any case) to its virtual key; 0 when unknown.
inline unsigned key_code(std::string_view name) {
    const std::string n = lower(name);
    static const std::map<std::string, unsigned> names{
        {"tab", vxp::vk::tab},
        {"enter", vxp::vk::enter},
        {"return", vxp::vk::enter},
        {"escape", vxp::vk::escape},
        {"esc", vxp::vk::escape},
        {"space", vxp::vk::space},
        {"backspace", vxp::vk::back},
        {"back", vxp::vk::back},
        {"delete", vxp::vk::del},
        {"del", vxp::vk::del},
        {"insert", vxp::vk::insert},
        {"home", vxp::vk::home},
        {"end", vxp::vk::end},
        {"pageup", vxp::vk::page_up},
        {"pagedown", vxp::vk::page_down},
        {"left", vxp::vk::left},
        {"right", vxp::vk::right},
        {"up", vxp::vk::up},
        {"down", vxp::vk::down},
        {"shift", vxp::vk::shift},
        {"ctrl", vxp::vk::control},
        {"control", vxp::vk::control},
        {"alt", vxp::vk::alt},
        {"apps", vxp::vk::apps},
    };
    if (auto it = names.find(n); it != names.end()) return it->second;
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z')
        return vxp::vk::letter_a + static_cast<unsigned>(n[0] - 'a');
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9')
        return vxp::vk::digit_0 + static_cast<unsigned>(n[0] - '0');
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        int number = 0;
        for (std::size_t i = 1; i < n.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
            number = number * 10 + (n[i] - '0');
        }
        if (number >= 1 && number <= 24) return vxp::vk::f1 + static_cast<unsigned>(number - 1);
    }
    return 0;
}

// Throws std::invalid_argument naming the step it could not read.
inline std::vector<Step> parse_script(std::string_view script) {
    std::vector<Step> steps;
    std::size_t pos = 0;
    while (pos <= script.size()) {
        // Split at ';' outside quotes.
        std::size_t end = pos;
        char quote = 0;
        while (end < script.size() && (quote != 0 || script[end] != ';')) {
            if (quote == 0 && (script[end] == '\'' || script[end] == '"'))
                quote = script[end];
            else if (quote != 0 && script[end] == quote)
                quote = 0;
            ++end;
        }
        const std::string_view source = trim(script.substr(pos, end - pos));
        pos = end + 1;
        if (source.empty()) continue;

        Step step;
        step.source = std::string(source);
        auto fail = [&](const char* why) {
            throw std::invalid_argument("script step \"" + step.source + "\": " + why);
        };
        std::vector<std::string> words;
        std::string_view rest = source;
        const std::size_t space = rest.find_first_of(" \t");
        const std::string verb = lower(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : trim(rest.substr(space));

        auto read_point = [&](std::string_view text) -> vxp::Point {
            const std::size_t comma = text.find(',');
            if (comma == std::string_view::npos) fail("a point is X,Y");
            try {
                std::size_t used_x = 0, used_y = 0;
                const std::string xs(trim(text.substr(0, comma)));
                const std::string ys(trim(text.substr(comma + 1)));
                const int x = std::stoi(xs, &used_x);
                const int y = std::stoi(ys, &used_y);
                if (used_x != xs.size() || used_y != ys.size()) fail("a point is X,Y");
                return vxp::Point{x, y};
            } catch (const std::logic_error&) {
                fail("a point is X,Y");
            }
            return {};
        };
        auto read_button = [&]() {
            const std::size_t gap = rest.find_first_of(" \t");
            const std::string name = lower(rest.substr(0, gap));
            if (name == "left")
                step.button = vxp::MouseButton::left;
            else if (name == "right")
                step.button = vxp::MouseButton::right;
            else if (name == "middle")
                step.button = vxp::MouseButton::middle;
            else
                fail("the button is left, right or middle");
            rest = gap == std::string_view::npos ? std::string_view() : trim(rest.substr(gap));
            if (!rest.empty()) step.point = read_point(rest);
        };

        if (verb == "move") {
            step.kind = StepKind::move;
            if (lower(rest.substr(0, 6)) == "screen") {
                step.kind = StepKind::move_screen;
                rest = trim(rest.substr(6));
            }
            step.point = read_point(rest);
        } else if (verb == "double" && lower(rest.substr(0, 5)) == "down ") {
            step.kind = StepKind::double_down;
            rest = trim(rest.substr(5));
            read_button();
        } else if (verb == "press" || verb == "release" || verb == "click" || verb == "double") {
            step.kind = verb == "press"     ? StepKind::press
                        : verb == "release" ? StepKind::release
                        : verb == "click"   ? StepKind::click
                                            : StepKind::double_click;
            read_button();
        } else if (verb == "key") {
            step.kind = StepKind::key;
            const std::size_t gap = rest.find_first_of(" \t");
            const std::string first = lower(rest.substr(0, gap));
            if (gap != std::string_view::npos &&
                (first == "down" || first == "up" || first == "repeat")) {
                step.phase = first == "down" ? KeyPhase::down
                             : first == "up" ? KeyPhase::up
                                             : KeyPhase::repeat;
                rest = trim(rest.substr(gap));
            }
            std::vector<unsigned> keys;
            std::size_t start = 0;
            const std::string combo(rest);
            if (combo.empty()) fail("no key named");
            for (;;) {
                // A '+' right at the start or after another '+' is the key itself.
                std::size_t plus = combo.find('+', start + 1);
                const std::string part = combo.substr(
                    start, plus == std::string::npos ? std::string::npos : plus - start);
                unsigned code = part == "+" ? vxp::vk::plus : key_code(part);
                if (code == 0) fail("unknown key");
                keys.push_back(code);
                if (plus == std::string::npos) break;
                start = plus + 1;
            }
            step.key = keys.back();
            keys.pop_back();
            step.modifiers = keys;
            for (unsigned m : step.modifiers)
                if (m != vxp::vk::shift && m != vxp::vk::control && m != vxp::vk::alt)
                    fail("only shift, ctrl and alt combine with a key");
        } else if (verb == "text") {
            step.kind = StepKind::text;
            if (rest.size() < 2 || (rest.front() != '\'' && rest.front() != '"') ||
                rest.back() != rest.front())
                fail("the text is quoted");
            step.text = std::string(rest.substr(1, rest.size() - 2));
        } else if (verb == "tick") {
            step.kind = StepKind::tick;
            try {
                std::size_t used = 0;
                const std::string number(rest);
                const long ms = std::stol(number, &used);
                if (used != number.size() || ms < 0) fail("tick takes milliseconds");
                step.ms = static_cast<std::uint32_t>(ms);
            } catch (const std::logic_error&) {
                fail("tick takes milliseconds");
            }
        } else if (verb == "frame") {
            step.kind = StepKind::frame;
            if (!rest.empty()) fail("frame takes nothing");
        } else {
            fail("unknown step");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// ---- frames

// A rectangle of a presented frame, copied out.
struct Face {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    int count(std::uint32_t pixel) const {
        int n = 0;
        for (std::uint32_t p : pixels) n += p == pixel;
        return n;
    }
    bool has(std::uint32_t pixel) const { return count(pixel) > 0; }
    bool operator==(const Face& other) const = default;
    // One letter per distinct pixel value, in order of first appearance: for
    // failure messages and for comparing shapes whatever the colours.
    std::string picture() const {
        std::map<std::uint32_t, char> letters;
        std::string out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                auto [it, fresh] = letters.emplace(at(x, y), 0);
                if (fresh) it->second = static_cast<char>('a' + (letters.size() - 1) % 26);
                out += it->second;
            }
            out += '\n';
        }
        return out;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Face& face) {
    return os << face.width << "x" << face.height << "\n" << face.picture();
}

// ---- the fixture

class GadgetHarness : public ::testing::Test {
protected:
    static constexpr int window_x = 40;
    static constexpr int window_y = 30;
    static constexpr int window_width = 320;
    static constexpr int window_height = 200;

    void SetUp() override {
        vxp::reset_window_system();
        vxp::reset_pointer_state();
        vxp::forget_presented_frames();
        ASSERT_TRUE(vxp::claim_gui_thread());
        current_surface = nullptr;
        exit_graphics_system();
        init_graphics_system();
        default_class_ = std::make_unique<zWindowClass>(false);
        set_default_window_class(default_class_.get());
        reset_mouse_state();
        install_input_hooks();
        clock_ = std::make_unique<vxp_test::SteppedClock>();
        window_ = std::make_unique<zWindow>(window_x, window_y, window_width, window_height);
        window_->show(1);
        pump();
        // The first frame counts 0 whatever the clock says; later ticks count their steps.
        window_->tick();
    }
    void TearDown() override {
        window_.reset();
        pump();
        // Nothing may stay listed once every gadget has gone with its window.
        EXPECT_TRUE(zKeyboard::get_active_list().empty());
        EXPECT_TRUE(zKeyboardControl::get_focus_queue().empty());
        EXPECT_TRUE(zMouse::get_listeners().empty());
        EXPECT_TRUE(zMouse::get_cursor_stack().empty());
        EXPECT_EQ(zMouseControl::get_hot(), nullptr);
        clock_.reset();
        reset_mouse_state();
        set_default_window_class(nullptr);
        default_class_.reset();
        exit_graphics_system();
        vxp::forget_presented_frames();
        vxp::reset_window_system();
        vxp::reset_pointer_state();
    }

    zWindow& window() { return *window_; }
    vxp::WindowHandle handle() const { return window_->get_window(); }
    vxp_test::SteppedClock& clock() { return *clock_; }

    // Adds the drawable to the window's tree (which shows a gadget) and answers it.
    template <class D>
    D* add(D* drawable) {
        window_->add_drawable(drawable);
        return drawable;
    }

    static void pump() { pump_messages(false, 0); }

    // Runs every step through the window's message queue; a step that cannot be
    // read fails the test and ends the script there.
    void run(std::string_view script) {
        std::vector<Step> steps;
        try {
            steps = parse_script(script);
        } catch (const std::invalid_argument& e) {
            ADD_FAILURE() << e.what();
            return;
        }
        for (const Step& step : steps) perform(step);
    }

    void perform(const Step& step) {
        switch (step.kind) {
            case StepKind::move:
                pointer_ = *step.point;
                vxp::input_mouse_move(handle(), pointer_.x, pointer_.y);
                break;
            case StepKind::move_screen: {
                vxp::Rect rect;
                ASSERT_TRUE(vxp::get_window_rect(handle(), rect));
                pointer_ = vxp::Point{step.point->x - rect.left, step.point->y - rect.top};
                vxp::input_mouse_move(handle(), pointer_.x, pointer_.y);
                break;
            }
            case StepKind::press:
            case StepKind::release:
            case StepKind::click:
            case StepKind::double_click:
            case StepKind::double_down: {
                // The pointer gets there first, as a real one would.
                if (step.point && !(*step.point == pointer_)) {
                    pointer_ = *step.point;
                    vxp::input_mouse_move(handle(), pointer_.x, pointer_.y);
                    pump();
                }
                const bool press = step.kind != StepKind::release;
                const bool release = step.kind != StepKind::press;
                const bool twice =
                    step.kind == StepKind::double_click || step.kind == StepKind::double_down;
                // Presses lie far apart unless they make a double click.
                if (press) button(step.button, true, event_time_ += 10000);
                if (release) button(step.button, false, event_time_ += 10);
                if (twice) button(step.button, true, event_time_ += 10);
                if (step.kind == StepKind::double_click)
                    button(step.button, false, event_time_ += 10);
                break;
            }
            case StepKind::key:
                if (step.phase != KeyPhase::up) {
                    for (unsigned m : step.modifiers) vxp::input_key(handle(), m, true);
                    vxp::input_key(handle(), step.key, true, step.phase == KeyPhase::repeat);
                    pump();
                }
                if (step.phase == KeyPhase::stroke || step.phase == KeyPhase::up) {
                    vxp::input_key(handle(), step.key, false);
                    for (auto m = step.modifiers.rbegin(); m != step.modifiers.rend(); ++m)
                        vxp::input_key(handle(), *m, false);
                }
                break;
            case StepKind::text:
                vxp::input_text(handle(), step.text);
                break;
            case StepKind::tick:
                clock_->advance(step.ms);
                window_->tick();
                break;
            case StepKind::frame:
                window_->tick();
                break;
        }
        pump();
    }

    // The pointer as the last step left it, in client coordinates.
    vxp::Point pointer() const { return pointer_; }

    // ---- reading frames

    // Draws a frame (the clock stands still) and answers the presented pixels.
    const vxp::Raster& draw_frame() {
        window_->tick();
        const vxp::Raster* frame = vxp::presented_frame(handle());
        if (frame == nullptr) throw std::logic_error("the window presented no frame");
        return *frame;
    }
    // A pixel of the last presented frame.
    std::uint32_t pixel(int x, int y) const {
        const vxp::Raster* frame = vxp::presented_frame(handle());
        return frame == nullptr ? 0 : frame->pixel_at(x, y);
    }
    std::uint32_t packed(const zColour& colour) const {
        return static_cast<zSurface&>(*window_->get_surface()).pack(colour);
    }
    // A rectangle of the last presented frame.
    Face face(int x, int y, int width, int height) const {
        Face face;
        face.width = width;
        face.height = height;
        face.pixels.reserve(static_cast<std::size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                face.pixels.push_back(pixel(x + column, y + row));
        return face;
    }
    // A fresh frame's rectangle.
    Face frame_face(int x, int y, int width, int height) {
        draw_frame();
        return face(x, y, width, height);
    }

private:
    void button(vxp::MouseButton which, bool down, std::uint32_t time) {
        vxp::input_mouse_button(handle(), which, down, pointer_.x, pointer_.y, time);
        pump();
    }

    std::unique_ptr<zWindowClass> default_class_;
    std::unique_ptr<vxp_test::SteppedClock> clock_;
    std::unique_ptr<zWindow> window_;
    vxp::Point pointer_{0, 0};
    std::uint32_t event_time_ = 5000000;
};

}  // namespace gadget_test
