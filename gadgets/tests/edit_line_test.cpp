/*
 * Drives an edit line with scripted keys, text and mouse steps and compares the result with a
 * plain string model or with tables of expected values. The fixture puts a line that counts its
 * reports into the harness window, gives it the keyboard focus unless told otherwise, and runs
 * each script through that window, so input takes the route a user's would. The clipboard is state
 * shared between tests and is reset around each one. Later tests turn to what a script alone can't
 * show: focus changes with a key or button held, callbacks that delete or replace things while
 * they run, scrolling, sizes and drawn pixels.
 */
#include "gadgets/edit_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "platform/clipboard.h"
#include "system/clipboard.h"
#include "system/timer.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::Step;
using gadget_test::StepKind;
using gadget_test::zCall;

namespace vk = vxp::vk;

// An edit line at (10, 10) with a border: the test font's characters are 6
// pixels wide, so character i begins at x 10 + 6 i for the press rule, and a
// line 60 pixels wide inside its border holds 10 of them.
constexpr int line_x = 10;
constexpr int line_y = 10;

// Takes the length from the zString itself, so a zero byte inside the text would not cut the
// result short.
std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// What the user should see after a script: a plain string with a caret, a
// selection, an undo and a redo stack, and a clipboard. Only short texts, so
// the first visible character stays 0.
struct Model {
    // The caret stands on one edge of the selection, and start <= end holds between steps. With
    // nothing selected all three indexes are equal. extend() relies on this to find the fixed
    // edge.
    std::string text;
    std::size_t caret = 0, start = 0, end = 0;
    bool insert = true;
    bool read_only = false;
    // The largest value of the type stands for no limit; std::min with it then simply yields the
    // other operand.
    std::size_t max_length = std::string::npos;
    // Each entry is a whole text, with the newest at the back. Caret and selection are not stored,
    // which is why undo and redo put the caret at 0.
    std::vector<std::string> undo_stack, redo_stack;
    std::string clipboard;

    void collapse(std::size_t at) { caret = start = end = at; }
    // Moves the caret and keeps the opposite edge of the selection fixed. With characters 2 to 4
    // selected and the caret at 4, extending to 0 keeps 2 as the anchor and selects 0 to 2, so the
    // selection can turn over around its anchor.
    void extend(std::size_t to) {
        std::size_t anchor = caret == start ? end : start;
        caret = to;
        start = std::min(anchor, to);
        end = std::max(anchor, to);
    }
    // The one path for edits: typing, pasting, cutting and deleting all end here. It records an
    // undo step even if the text comes out the same, so a cut or a paste of nothing still counts
    // as one. A new edit also discards what could be redone: 'abcd', two undos and an 'x' give
    // "xab", and a redo after that does nothing.
    void replace(const std::string& with) {
        undo_stack.push_back(text);
        redo_stack.clear();
        std::size_t at = start;
        if (start == end) {
            // Overtyping removes as many characters as come in, and only when nothing is selected.
            // At the end of the text std::string::erase removes nothing, so '!' typed after
            // "Jello" is simply appended.
            if (!insert) text.erase(caret, with.size());
            at = caret;
        } else {
            text.erase(start, end - start);
        }
        text.insert(at, with);
        // An overlong text keeps its first max_length - 1 characters and its last one. With a
        // limit of 3, "300" plus '5' at the end becomes "3005" and then "305".
        if (max_length != std::string::npos && text.size() > max_length)
            text = text.substr(0, max_length - 1) + text.back();
        // The caret goes behind the inserted text but not past the limit or the end. Pasting 5
        // characters into an empty line limited to 3 would put it at 5, and it lands on 3.
        collapse(std::min(at + with.size(), std::min(max_length, text.size())));
    }
    // Deletes by selecting the range and replacing it with nothing. The early return matters: an
    // empty range must leave the undo stack alone, so Backspace at the start of the text adds no
    // step.
    void erase(std::size_t from, std::size_t to) {
        if (from >= to) return;
        start = from;
        end = to;
        replace("");
    }
    // The current text moves to the redo stack before it is overwritten, so that redo() can bring
    // it back. An empty stack leaves the caret and selection untouched as well.
    void undo() {
        if (undo_stack.empty()) return;
        redo_stack.push_back(text);
        text = undo_stack.back();
        undo_stack.pop_back();
        collapse(0);
    }
    void redo() {
        if (redo_stack.empty()) return;
        undo_stack.push_back(text);
        text = redo_stack.back();
        redo_stack.pop_back();
        collapse(0);
    }
    std::string selected() const { return text.substr(start, end - start); }
    void copy() { clipboard = selected(); }
    // The selected text is taken first because replace() collapses the selection. A read-only line
    // still copies, keeping both its text and its selection.
    void cut() {
        std::string taken = selected();
        if (!read_only) replace("");
        clipboard = taken;
    }
    void paste() {
        if (!read_only) replace(clipboard);
    }
    // Turns a window x into a character index: x 28 gives (28 - 10) / 6 = 3. A point left of the
    // line or behind the last character gives the caller's fallback, since a press and a drag
    // treat those places differently.
    std::size_t index_at(int x, std::size_t otherwise) const {
        int offset = x - line_x;
        // The sign is checked before the division, which rounds toward zero: x 8 would otherwise
        // give -2 / 6 = 0 and count as the first character.
        if (offset < 0) return otherwise;
        auto index = static_cast<std::size_t>(offset / gadget_test::font_advance);
        return index < text.size() ? index : otherwise;
    }

    // Applies one whole key stroke. The modifiers are bits, shift 1, control 2 and alt 4, so
    // ctrl+shift is 3, and a mixture with no branch of its own, such as shift+alt, does nothing
    // for the editing keys.
    void key(unsigned k, int mods) {
        const std::size_t length = text.size();
        // Steps back without passing 0; the index is unsigned, so a plain subtraction at the start
        // of the text would wrap to a huge value.
        auto back = [&](std::size_t n) { return caret > n ? caret - n : 0; };
        // Alt alone is settled before Enter and Escape are looked at, so alt+Enter leaves the
        // history as it is.
        if (mods == 4) {
            if (k == vk::back && !read_only) undo();
            return;
        }
        // Enter accepts the text: nothing typed before it can be undone or reverted afterwards.
        if (k == vk::enter) {
            undo_stack.clear();
            redo_stack.clear();
            return;
        }
        // Going back through undo() fills the redo stack on the way. After Escape has turned "abc"
        // into "ab", ctrl+Y brings "abc" back.
        if (k == vk::escape) {
            while (!undo_stack.empty()) undo();
            return;
        }
        if (mods == 0) {
            if (k == vk::back && !read_only) {
                if (start != end)
                    replace("");
                else if (caret > 0)
                    erase(caret - 1, caret);
            }
            if (k == vk::del && !read_only) {
                if (start != end)
                    replace("");
                else if (caret < length)
                    erase(caret, caret + 1);
            }
            if (k == vk::end) collapse(length);
            if (k == vk::home) collapse(0);
            // Unshifted movement counts from the caret and drops the selection; it doesn't first
            // jump to an edge of it.
            if (k == vk::left) collapse(back(1));
            if (k == vk::right) collapse(std::min(caret + 1, length));
            if (k == vk::insert) insert = !insert;
        } else if (mods == 1) {
            if (k == vk::end) extend(length);
            if (k == vk::home) extend(0);
            // The caret is checked before the subtraction because caret - 1 at 0 would wrap round.
            if (k == vk::left && caret > 0) extend(caret - 1);
            if (k == vk::right && caret < length) extend(caret + 1);
            if (k == vk::insert) paste();
            if (k == vk::del) cut();
        } else if (mods == 2) {
            // The range runs from two characters before the caret to the end of the selection.
            // With nothing selected and the caret at 4, "abcdef" loses characters 2 and 3 and
            // becomes "abef".
            if (k == vk::back && !read_only) erase(back(2), end);
            // The mirror image of ctrl+Backspace: from the start of the selection to two
            // characters behind the caret, stopping at the end of the text. With the caret at 1,
            // "abcdef" becomes "adef".
            if (k == vk::del && !read_only) erase(start, std::min(caret + 2, length));
            if (k == vk::left) collapse(back(2));
            if (k == vk::right) collapse(std::min(caret + 2, length));
            if (k == vk::insert || k == 'C') copy();
            if (k == 'A') {
                // Selecting everything leaves the caret at the front, so a following
                // shift+movement keeps the end of the text as its anchor.
                caret = 0;
                start = 0;
                end = length;
            }
            if (k == 'V') paste();
            if (k == 'X') cut();
            if (k == 'Y' && !read_only) redo();
            if (k == 'Z' && !read_only) undo();
        } else if (mods == 3) {
            if (k == vk::left) extend(back(2));
            if (k == vk::right) extend(std::min(caret + 2, length));
        }
    }

    // Runs the same parsed steps that the harness gives to the real line. Step kinds without a
    // case are ignored, so separate key down and key up steps have no effect on the model.
    void play(const std::vector<Step>& steps) {
        bool dragging = false;
        for (const Step& step : steps) {
            switch (step.kind) {
                case StepKind::text:
                    // Each character is an edit of its own: typing 'abc' takes three undos to
                    // remove.
                    for (char c : step.text)
                        if (!read_only) replace(std::string(1, c));
                    break;
                case StepKind::key: {
                    int mods = 0;
                    // Any modifier other than shift and control counts as alt.
                    for (unsigned m : step.modifiers)
                        mods |= m == vk::shift ? 1 : m == vk::control ? 2 : 4;
                    key(step.key, mods);
                    break;
                }
                case StepKind::press:
                case StepKind::click:
                    // The fallback is the end of the text on both sides, so even a press left of
                    // the first character puts the caret last.
                    collapse(index_at(step.point->x, text.size()));
                    // Only a press starts a drag. A click includes its own release, so moves after
                    // it must not select.
                    dragging = step.kind == StepKind::press;
                    break;
                case StepKind::double_click: {
                    collapse(index_at(step.point->x, text.size()));
                    // Selects two characters to each side of the one hit, within the text. At x 29
                    // the index is 3, so "abcdef" gets the selection 1 to 5 with the caret at 5.
                    std::size_t lo = caret > 2 ? caret - 2 : 0;
                    std::size_t hi = std::min(caret + 2, text.size());
                    caret = hi;
                    start = lo;
                    end = hi;
                    break;
                }
                case StepKind::move:
                    // Unlike a press, a drag off the left side reaches index 0, while one past the
                    // last character reaches the end. Pressing at x 40 and moving to x 2 therefore
                    // selects 0 to 5.
                    if (dragging)
                        extend(index_at(step.point->x, step.point->x > line_x ? text.size() : 0));
                    break;
                case StepKind::release:
                    dragging = false;
                    break;
                default:
                    break;
            }
        }
    }
};

// Records the slots an owner would override.
class RecordingLine : public zEditLine {
public:
    using zEditLine::zEditLine;
    // In these overrides the counter goes up before the base method is called. The base method may
    // run a callback that deletes this very line, after which no member may be touched.
    void on_change() override {
        ++changes;
        zEditLine::on_change();
    }
    void on_overflow() override {
        ++overflows;
        zEditLine::on_overflow();
    }
    void on_scroll() override {
        ++scrolls;
        zEditLine::on_scroll();
    }
    int changes = 0;
    int overflows = 0;
    int scrolls = 0;
};

// Holds the line under test and the shorthand for making, reading and removing it. `line` refers
// to the latest one from make(); a test that adds a second line keeps its own pointer to it.
class EditLineTest : public GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        // The clipboard outlives a single test, so it is cleared on both sides: here against what
        // came before, and in TearDown for what follows.
        vxp::reset_headless_clipboard();
    }
    void TearDown() override {
        GadgetHarness::TearDown();
        vxp::reset_headless_clipboard();
    }

    static zEditLineSettings settings(const char* text = "", int maximum = -1, int width = 60,
                                      int undo_depth = 32) {
        return zEditLineSettings(zString(text), maximum, line_x, line_y, width, -1,
                                 zColour(0, 0, 0), gadget_test::test_font(), false, true, false,
                                 undo_depth, true);
    }
    // The line must be in the window before it is given the focus, because typed keys reach it
    // through the window.
    RecordingLine* make(const zEditLineSettings& s, bool focused = true) {
        line = add(new RecordingLine(s));
        if (focused) line->set_keyboard_focus(true);
        return line;
    }
    RecordingLine* make(const char* text = "", int maximum = -1) {
        return make(settings(text, maximum));
    }
    std::string text() const { return text_of(line->get_text()); }
    static std::string clipboard() {
        zString s;
        zClipboard::get(s);
        return text_of(s);
    }
    // remove_drawable hands the line back without destroying it, so it is deleted here. Clearing
    // the pointer keeps a later use from reaching a dead line.
    void remove_line() {
        delete window().remove_drawable(line);
        line = nullptr;
    }

    RecordingLine* line = nullptr;
};

// The model and the line get the same script from the same empty start, and then all visible state
// is compared, including the number of undo steps. A script can thus be added without working out
// its result by hand.
TEST_F(EditLineTest, ScriptsEndWhereTheStringModelSays) {
    // Example for the second script: 'hello', two steps left to index 3, then 'XY' gives "helXYlo"
    // with the caret at 5. In the third, "lo" is cut and pasted at the front, giving "lohel".
    const std::vector<const char*> scripts{
        "text 'hello'",
        "text 'hello'; key Left; key Left; text 'XY'",
        "text 'hello'; key shift+Left; key shift+Left; key ctrl+X; key Home; key ctrl+V",
        "text 'abc'; key ctrl+Z",
        "text 'abc'; key ctrl+Z; key ctrl+Y",
        "text 'abc'; key ctrl+Z; key ctrl+Z; key ctrl+Y; key ctrl+Y; key ctrl+Y",
        "text 'abcdef'; key Home; key shift+Right; key shift+Right; key Delete; key ctrl+Z; "
        "key ctrl+Z; key ctrl+Y; key ctrl+Y",
        "text 'abcdef'; key ctrl+Left; key ctrl+Backspace; key ctrl+Left; key ctrl+Delete",
        "text 'abcdef'; key Left; key ctrl+shift+Left; key ctrl+shift+Left; text 'Q'",
        "text 'abcdef'; key Home; key ctrl+shift+Right; key ctrl+shift+Right; key ctrl+shift+Right;"
        " key ctrl+C; key End; key ctrl+V; key shift+Insert",
        "text 'abcdef'; move 28,15; click left 28,15; key shift+End; key ctrl+C; key End; key "
        "ctrl+V; "
        "key ctrl+V",
        "text 'ab'; key Enter; text 'cd'; key ctrl+Z; key ctrl+Z; key ctrl+Z",
        "text 'ab'; key Enter; text 'cd'; key ctrl+Z; key Escape; key ctrl+Y",
        "text 'hello'; key Insert; key Home; text 'J'; key End; text '!'; key Insert; text '?'",
        "text 'abcdef'; move 16,15; press left 16,15; move 40,15; release left; text 'Z'",
        "text 'abcdef'; move 40,15; press left 40,15; move 2,15; release left; key ctrl+X; key "
        "ctrl+Z",
        "text 'abcdef'; move 29,15; double left 29,15; key ctrl+X; key ctrl+Z; key ctrl+Y; key "
        "ctrl+Y",
        "text 'abc'; key alt+Backspace; key Home; key Backspace; key Backspace; key ctrl+Z",
        "text 'abc'; key ctrl+A; key ctrl+X; key ctrl+X; key ctrl+V; key ctrl+V; key ctrl+Z",
        "text 'abcd'; key ctrl+Z; key ctrl+Z; text 'x'; key ctrl+Y; key ctrl+Z; key ctrl+Y",
        "text 'abcd'; key shift+Home; key shift+Delete; key shift+Insert; key shift+Insert",
        "text 'abcdef'; key Left; key Left; key shift+Right; key shift+Right; key shift+Home; "
        "key Delete",
        "text 'ab'; key alt+Left; key alt+Home; key F2; key shift+alt+Home",
        // Nothing selected at the end of the text: copy and cut empty the clipboard.
        "text 'abc'; key shift+Left; key ctrl+C; key End; key ctrl+C",
        "text 'abc'; key shift+Left; key ctrl+C; key End; key ctrl+X; key ctrl+Z",
        "text 'abc'; key End; key Delete; key Right; key ctrl+Right; key ctrl+Right; text 'd'",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        make();
        // Needed for every script, not just every test: the new model starts with an empty
        // clipboard, and the previous script may have left text in the real one.
        vxp::reset_headless_clipboard();
        Model model;
        model.play(gadget_test::parse_script(script));
        run(script);
        EXPECT_EQ(text(), model.text);
        EXPECT_EQ(line->get_caret_position(), model.caret);
        EXPECT_EQ(line->get_selection_start(), model.start);
        EXPECT_EQ(line->get_selection_end(), model.end);
        // Equal texts could hide a missing or extra step, such as the one that a cut with nothing
        // selected adds, so the depth is compared too.
        EXPECT_EQ(line->get_undo_count(), model.undo_stack.size());
        EXPECT_EQ(line->is_insert_mode(), model.insert);
        EXPECT_EQ(clipboard(), model.clipboard);
        remove_line();
    }
}

TEST_F(EditLineTest, MaximumLengthKeepsTheLastCharacter) {
    struct Case {
        const char* start;
        const char* script;
        const char* clip;
        const char* text;
        zUInt32 caret;
        int overflows;
    };
    // The paste of "12345" keeps "12" and the final '5' and reports one overflow, not one for each
    // lost character. "12" plus '3' fills the line exactly and is no overflow. '9' in front of
    // "123" makes "9123", cut to "913", with the caret behind the 9.
    const std::vector<Case> cases{
        {"300", "key End; text '5'", "", "305", 3, 1},
        {"", "key ctrl+V", "12345", "125", 3, 1},
        {"12", "key End; text '3'", "", "123", 3, 0},
        {"123", "key Home; text '9'", "", "913", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        make(c.start, 3);
        zClipboard::set(zString(c.clip));
        run(c.script);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(line->get_caret_position(), c.caret);
        EXPECT_EQ(line->overflows, c.overflows);
        remove_line();
    }
}

TEST_F(EditLineTest, ReadOnlyOnlyCopies) {
    make("abcdef");
    line->set_read_only(true);
    line->set_selection(1, 3);
    // ctrl+X comes first and shift+Delete cuts again near the end, so the "bc" found on the
    // clipboard also shows that the refused keys in between left the selection alone.
    run("key ctrl+X; text 'zz'; key ctrl+V; key Backspace; key Delete; key shift+Delete;"
        " key ctrl+Z; key alt+Backspace; key shift+Insert");
    EXPECT_EQ(text(), "abcdef");
    EXPECT_EQ(clipboard(), "bc");
    EXPECT_EQ(line->get_undo_count(), 0u);
    EXPECT_EQ(line->changes, 0);
}

TEST_F(EditLineTest, UndoKeepsTheReadOnlyFlag) {
    for (bool read_only : {false, true}) {
        SCOPED_TRACE(read_only);
        make();
        run("text 'ab'");
        line->set_read_only(read_only);
        // Called directly, not by key: the keys are refused on a read-only line, whereas these
        // methods still change its text. Both passes therefore expect the same texts, and only the
        // flag differs.
        line->undo();
        EXPECT_EQ(text(), "a");
        EXPECT_EQ(line->is_read_only(), read_only);
        line->redo();
        EXPECT_EQ(text(), "ab");
        EXPECT_EQ(line->is_read_only(), read_only);
        line->revert();
        EXPECT_EQ(text(), "");
        EXPECT_EQ(line->is_read_only(), read_only);
        remove_line();
    }
}

TEST_F(EditLineTest, EscapeRevertsAfterAnyNumberOfEdits) {
    struct Case {
        int depth;
        int edits;
    };
    // Pairs with more edits than depth matter here. Ten edits at depth 3 leave only the latest
    // steps, the oldest of them still holding seven of the typed characters, yet Escape must
    // return to "start". So the first text has to survive when older steps are dropped.
    const std::vector<Case> cases{{32, 2}, {32, 32}, {32, 40}, {3, 10}, {1, 5}, {-1, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " deep, " + std::to_string(c.edits) + " edits");
        make(settings("start", -1, 60, c.depth));
        run("key End; text '" + std::string(static_cast<std::size_t>(c.edits), 'x') + "'");
        // The history may hold one entry more than the depth asked for. A negative depth is
        // checked against a bound of 1000 entries.
        EXPECT_LE(line->get_history_size(),
                  c.depth < 0 ? 1000u : static_cast<zUInt32>(c.depth) + 1);
        run("key Escape");
        EXPECT_EQ(text(), "start");
        EXPECT_EQ(line->get_undo_count(), 0u);
        remove_line();
    }
    // Without a history there is nothing to go back to.
    make(settings("start", -1, 60, 0));
    // A new line has its caret at 0 and this script has no End key, so the letters go in front of
    // "start". Neither Escape nor ctrl+Z may take them away.
    run("text 'ab'; key Escape; key ctrl+Z");
    EXPECT_EQ(text(), "abstart");
}

TEST_F(EditLineTest, EnterClearsTheHistoryOnRelease) {
    int enters = 0;
    make("x");
    line->set_enter_callback(new zCall([&] { ++enters; }));
    // Only the down half of the stroke is sent, which must neither report nor clear the two steps
    // made by typing.
    run("key End; text 'ab'; key down Enter");
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(line->get_undo_count(), 2u);
    run("key up Enter");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(line->get_undo_count(), 0u);
    run("key ctrl+Z");
    EXPECT_EQ(text(), "xab");
    // Without revert on Escape, Enter keeps the history and Escape keeps the text.
    line->set_revert_on_escape(false);
    run("text 'c'; key Enter; key Escape");
    EXPECT_EQ(text(), "xabc");
    EXPECT_EQ(line->get_undo_count(), 1u);
}

TEST_F(EditLineTest, EnterAndEscapeActOnlyWhenPressedHere) {
    for (unsigned key : {vk::enter, vk::escape}) {
        SCOPED_TRACE(key);
        const std::string name = key == vk::enter ? "Enter" : "Escape";
        int first_reports = 0, second_reports = 0;
        RecordingLine* first = make("one");
        auto* second = add(new RecordingLine(settings("two")));
        // The parameter is a reference, so the inner capture is bound to the counter in the loop
        // body and stays valid after this helper has returned.
        auto count = [](int& n) { return new zCall([&n] { ++n; }); };
        if (key == vk::enter) {
            first->set_enter_callback(count(first_reports));
            second->set_enter_callback(count(second_reports));
        } else {
            first->set_escape_callback(count(first_reports));
            second->set_escape_callback(count(second_reports));
        }
        run("text '1'; key down " + name);
        // The focus moves before the key comes up: neither line acts.
        second->set_keyboard_focus(true);
        // The release arrives at a line that didn't see the press. The '2' before it proves that
        // the focus really moved, and it lands in front of "two" because that line's caret is
        // still at 0.
        run("text '2'; key up " + name);
        EXPECT_EQ(first_reports, 0);
        EXPECT_EQ(second_reports, 0);
        EXPECT_EQ(text_of(second->get_text()), "2two");
        // A whole stroke on the second line is its own.
        run("key " + name);
        EXPECT_EQ(second_reports, 1);
        EXPECT_EQ(first_reports, 0);
        // Both lines go before the pass ends, since their callbacks refer to counters that live
        // only in this pass.
        delete window().remove_drawable(second);
        remove_line();
    }
}

TEST_F(EditLineTest, FocusLostWithEnterDownForgetsThePress) {
    int enters = 0;
    make("a");
    line->set_enter_callback(new zCall([&] { ++enters; }));
    run("key down Enter");
    // The same line gets the focus back before the key comes up, so checking only who has the
    // focus at release would not be enough: the press itself must be forgotten.
    line->set_keyboard_focus(false);
    line->set_keyboard_focus(true);
    run("key up Enter");
    EXPECT_EQ(enters, 0);
}

TEST_F(EditLineTest, KeyTableCases) {
    struct Case {
        const char* start;
        zUInt32 caret;
        const char* keys;
        const char* text;
        zUInt32 caret_after, sel_start, sel_end;
    };
    // The fourth row turns the selection over: from caret 2 it grows to 2..4, then shift+Home
    // keeps 2 as the anchor and gives 0..2. Several other rows press against an end of the text,
    // where the caret has to stop.
    const std::vector<Case> cases{
        {"abcdef", 1, "key ctrl+Left", "abcdef", 0, 0, 0},
        {"abcdef", 5, "key ctrl+Right", "abcdef", 6, 6, 6},
        {"abcdef", 2, "key shift+Right; key shift+Right", "abcdef", 4, 2, 4},
        {"abcdef", 2, "key shift+Right; key shift+Right; key shift+Home", "abcdef", 0, 0, 2},
        {"abcdef", 0, "key Backspace", "abcdef", 0, 0, 0},
        {"abcdef", 6, "key Delete", "abcdef", 6, 6, 6},
        {"abcdef", 4, "key ctrl+Backspace", "abef", 2, 2, 2},
        {"abcdef", 1, "key ctrl+Delete", "adef", 1, 1, 1},
        {"abcdef", 3, "key ctrl+A", "abcdef", 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make(c.start);
        line->set_caret_position(c.caret);
        // Any step counted after the keys then comes from the keys alone.
        line->clear_undo();
        run(c.keys);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(line->get_caret_position(), c.caret_after);
        EXPECT_EQ(line->get_selection_start(), c.sel_start);
        EXPECT_EQ(line->get_selection_end(), c.sel_end);
        // A key that changed no text must not have left an undo step behind, or a later ctrl+Z
        // would seem to do nothing.
        if (std::string(c.text) == c.start) {
            EXPECT_EQ(line->get_undo_count(), 0u);
        }
        remove_line();
    }
}

TEST_F(EditLineTest, DoubleClickSelectsTwoEachSide) {
    make("abcdef");
    run("move 29,15; double left 29,15");
    EXPECT_EQ(line->get_selection_start(), 1u);
    EXPECT_EQ(line->get_selection_end(), 5u);
    EXPECT_EQ(line->get_caret_position(), 5u);
}

TEST_F(EditLineTest, ClickFocusesAndPlacesTheCaret) {
    make("abcdef", -1);
    // make() gave the line the focus; taking it away lets the click prove that it brings the focus
    // itself.
    line->set_keyboard_focus(false);
    run("move 23,15; click left 23,15");
    EXPECT_TRUE(line->has_focus());
    EXPECT_EQ(line->get_caret_position(), 2u);
    // x 68 gives (68 - 10) / 6 = 9, which is behind the 6 characters, so the caret goes to the end
    // and the 'g' is appended.
    run("move 68,15; click left 68,15");
    EXPECT_EQ(line->get_caret_position(), 6u);
    run("text 'g'");
    EXPECT_EQ(text(), "abcdefg");
}

TEST_F(EditLineTest, SetTextThenTypeGoesToTheStart) {
    make("old text");
    line->set_text(zString("new"));
    EXPECT_EQ(line->get_caret_position(), 0u);
    EXPECT_EQ(line->get_first_visible(), 0u);
    run("text 'X'");
    EXPECT_EQ(text(), "Xnew");
    EXPECT_EQ(line->get_caret_position(), 1u);
}

TEST_F(EditLineTest, CaretPastTheEndThrows) {
    make("abc");
    try {
        line->set_caret_position(4);
        FAIL() << "no throw";
    } catch (const zSimpleEx& e) {
        // Index 3 in "abc" is the place behind the last character and is allowed, so 4 is the
        // first bad value. The failed call must leave the caret where it was.
        EXPECT_EQ(e.get_severity(), 3);
        EXPECT_EQ(text_of(e.get_message()),
                  "zEditLine::set_caret_position(index) -\nCaret given index position: 4, but "
                  "has a maximum of: 3");
    }
    EXPECT_EQ(line->get_caret_position(), 0u);
    line->set_caret_position(3);
    EXPECT_EQ(line->get_caret_position(), 3u);
}

TEST_F(EditLineTest, ClipboardRoundTripBetweenLines) {
    make("copy me");
    auto* other = add(new RecordingLine(settings("[]")));
    run("key ctrl+A; key ctrl+C");
    EXPECT_EQ(clipboard(), "copy me");
    other->set_keyboard_focus(true);
    // End and Left put the caret at index 1, between the brackets, so the paste lands inside them.
    run("key End; key Left; key ctrl+V");
    EXPECT_EQ(text_of(other->get_text()), "[copy me]");
    // Cut takes it away and puts it on the clipboard; lines in the program end
    // with "\n" whatever the clipboard holds.
    run("key Home; key shift+Right; key shift+Right; key shift+Right; key ctrl+X");
    EXPECT_EQ(text_of(other->get_text()), "py me]");
    EXPECT_EQ(clipboard(), "[co");
    zClipboard::set(zString("a\nb"));
    run("key ctrl+V");
    EXPECT_EQ(text_of(other->get_text()), "a\nbpy me]");
}

TEST_F(EditLineTest, LongTextScrollsToKeepTheCaretInView) {
    make(settings("", -1, 60));
    const std::string typed = "abcdefghijklmnopqrst";
    // One character per run lets the view be checked after each edit, including the one that first
    // makes the text scroll.
    for (char c : typed) {
        run(std::string("text '") + c + "'");
        zUInt32 first = line->get_first_visible();
        zUInt32 caret = line->get_caret_position();
        // An ASSERT, because the unsigned subtraction below would wrap if the first visible
        // character lay behind the caret.
        ASSERT_LE(first, caret);
        // The caret never leaves the line.
        EXPECT_LE(static_cast<int>(caret - first) * gadget_test::font_advance, 60) << caret;
    }
    EXPECT_GT(line->get_first_visible(), 0u);
    EXPECT_GT(line->scrolls, 0);
    run("key Home");
    EXPECT_EQ(line->get_first_visible(), 0u);
    run("key Right; key Right");
    EXPECT_EQ(line->get_first_visible(), 0u);
    run("key End");
    // With 20 characters and 11 as the first one shown, the caret stands 9 characters or 54 pixels
    // into the 60 pixel line.
    EXPECT_EQ(line->get_first_visible(), 11u);
    // In the middle the character after the caret stays in view.
    run("key Home; key ctrl+Right; key ctrl+Right; key ctrl+Right; key ctrl+Right; key ctrl+Right");
    EXPECT_EQ(line->get_caret_position(), 10u);
    EXPECT_EQ(line->get_first_visible(), 2u);
    // A press lands on the character drawn there, counting from the first shown.
    run("move 13,15; click left 13,15");
    // The press gives (13 - 10) / 6 = 0 on the screen, and adding the 2 characters scrolled away
    // makes it index 2.
    EXPECT_EQ(line->get_caret_position(), 2u);
}

TEST_F(EditLineTest, FitToTextFollowsTheText) {
    line = add(new RecordingLine(zEditLineSettings(zString("ab"), -1, 0, 0, -1, -1,
                                                   zColour(0, 0, 0), gadget_test::test_font(),
                                                   false, true, true, 32, true)));
    EXPECT_EQ(line->get_height(), gadget_test::font_height + 2);
    // Two characters would need only 12 pixels, but the expected width comes from the font height
    // plus 2, with another 2 for the border. Once the text is longer the characters decide: six of
    // them take 36 + 2 = 38 pixels.
    EXPECT_EQ(line->get_width(), gadget_test::font_height + 2 + 2);
    line->set_keyboard_focus(true);
    run("key End; text 'cdef'");
    EXPECT_EQ(line->get_width(), 6 * gadget_test::font_advance + 2);
}

TEST_F(EditLineTest, SizesFromTheSettings) {
    struct Case {
        int maximum, width, height;
        bool border;
        int expect_width, expect_height;
    };
    // A border adds one pixel on each side, so 50 by 20 becomes 52 by 22. A width of -1 means room
    // for the maximum number of characters, or for 20 if there is no maximum, while 0 is taken
    // literally and not as a request for the default.
    const std::vector<Case> cases{
        {-1, 50, 20, true, 52, 22},
        {-1, -1, -1, true, 20 * gadget_test::font_advance + 2, gadget_test::font_height + 2},
        {3, -1, -1, false, 3 * gadget_test::font_advance, gadget_test::font_height},
        {-1, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        zEditLine l(zEditLineSettings(zString(""), c.maximum, 0, 0, c.width, c.height,
                                      zColour(0, 0, 0), gadget_test::test_font(), false, c.border,
                                      false, 32, false));
        EXPECT_EQ(l.get_width(), c.expect_width);
        EXPECT_EQ(l.get_height(), c.expect_height);
        EXPECT_TRUE(l.get_controllers().empty());
    }
}

TEST_F(EditLineTest, DeletedFromInsideItsOwnReports) {
    struct Case {
        const char* name;
        const char* script;
        std::function<void(zEditLine*, zFuncBase*)> install;
    };
    // Each row deletes the line from a different report. Typing 'abc' has two more characters to
    // come after the first one has destroyed the line, and those must reach nothing.
    const std::vector<Case> cases{
        {"enter", "text 'a'; key Enter",
         [](zEditLine* l, zFuncBase* f) { l->set_enter_callback(f); }},
        {"escape", "text 'a'; key Escape",
         [](zEditLine* l, zFuncBase* f) { l->set_escape_callback(f); }},
        {"change while typing", "text 'abc'",
         [](zEditLine* l, zFuncBase* f) { l->set_change_callback(f); }},
        {"change from undo", "key ctrl+Z",
         [](zEditLine* l, zFuncBase* f) { l->set_change_callback(f); }},
        {"change from a cut", "key ctrl+A; key ctrl+X",
         [](zEditLine* l, zFuncBase* f) { l->set_change_callback(f); }},
        {"overflow", "key End; text '9'",
         [](zEditLine* l, zFuncBase* f) { l->set_overflow_callback(f); }},
        {"scroll", "key End; text 'xxxxxxxxxxxxxxxxxxxxxx'",
         [](zEditLine* l, zFuncBase* f) { l->set_scroll_callback(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The undo case needs a history before the report is installed.
        make(settings("1234", 40));
        run("key End; text '5'");
        int after = 0;
        auto counter = std::make_shared<int>(0);
        // The counter is captured by value, so it lives inside the function object that the line
        // was given. Using it after the line is gone works only if that object is kept alive until
        // its run ends.
        c.install(line, new zCall([this, counter, &after] {
                      delete window().remove_drawable(line);
                      line = nullptr;
                      // The function object's own state is still there.
                      ++*counter;
                      after = *counter;
                  }));
        if (std::string(c.name) == "overflow")
            line->set_text(zString(std::string(40, '0').c_str()));
        // Filling the line to its limit of 40 is preparation for the overflow row. If a callback
        // has already deleted the line by now, there is nothing left to send the script to.
        if (line == nullptr) continue;
        run(c.script);
        EXPECT_EQ(line, nullptr);
        EXPECT_EQ(after, 1);
        // Keys, text and a click where the line used to be: the window must not have kept the
        // deleted line as its focus or mouse target.
        run("key Enter; text 'z'; move 20,15; click left 20,15");
        line = nullptr;
    }
}

TEST_F(EditLineTest, FunctionObjectReplacedWhileItRuns) {
    make("a");
    int runs = 0;
    auto state = std::make_shared<int>(0);
    // Clearing the callback from inside its own run must not destroy the captured state before the
    // two statements after it have used it.
    line->set_enter_callback(new zCall([this, state, &runs] {
        line->set_enter_callback(nullptr);
        ++*state;
        runs = *state;
    }));
    run("key Enter; key Enter");
    EXPECT_EQ(runs, 1);

    // Replaced by a new one inside a run: the new one runs next time.
    int second = 0;
    // The first stroke adds 1 and the second adds 10, making 11. Running the replacement within
    // the first stroke as well would give 21, and keeping the old one would run it twice. The
    // inner capture refers to the test's own variable, so it outlasts the outer function object.
    line->set_enter_callback(new zCall([this, &second] {
        line->set_enter_callback(new zCall([&second] { second += 10; }));
        ++second;
    }));
    run("key Enter; key Enter");
    EXPECT_EQ(second, 11);
}

TEST_F(EditLineTest, HiddenWhileDraggingEndsTheDrag) {
    make("abcdef");
    run("move 16,15; press left 16,15; move 28,15");
    EXPECT_TRUE(line->get_mouse()->is_dragging());
    // The result is not deleted: the test still owns the line through its pointer and puts the
    // same object back below.
    window().remove_drawable(line);
    EXPECT_FALSE(line->get_mouse()->is_dragging());
    add(line);
    // With the drag still alive, x 40 would stretch the selection to index 5. It has to stay at 1
    // to 3, as it was when the line was taken out.
    run("move 40,15; release left; move 46,15");
    EXPECT_EQ(line->get_selection_start(), 1u);
    EXPECT_EQ(line->get_selection_end(), 3u);
}

TEST_F(EditLineTest, CopiesAndHooksNeverShareOrDoubleControllers) {
    make("abc");
    int enters = 0;
    line->set_enter_callback(new zCall([&] { ++enters; }));
    // The copy takes over the text and a working callback but no controllers, as those belong to
    // the line that was hooked.
    std::unique_ptr<zObjectBase> object(line->new_instance(1));
    auto* copy = dynamic_cast<zEditLine*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text_of(copy->get_text()), "abc");
    EXPECT_TRUE(copy->get_controllers().empty());
    copy->on_enter();
    EXPECT_EQ(enters, 1);
    // If the call returned an object instead of throwing, the delete would keep it from leaking.
    EXPECT_THROW(delete line->new_instance(0), zSimpleEx);

    // Hooking a line that already has its controllers must replace them. Were they added instead,
    // each key would be handled more than once and 'd' typed once could appear several times.
    line->hook(line, line);
    line->hook(line, line);
    EXPECT_EQ(line->get_controllers().size(), 2u);
    EXPECT_NE(line->get_mouse(), nullptr);
    // The new pair works: the line is shown, so its controllers are enabled.
    line->set_keyboard_focus(true);
    run("key End; text 'd'; move 11,15; click left 11,15");
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(line->get_caret_position(), 0u);

    EXPECT_THROW(delete line->get_mouse()->new_instance(0), zSimpleEx);
    EXPECT_THROW(delete line->get_keyboard()->new_instance(0), zSimpleEx);
}

TEST_F(EditLineTest, CaretBlinksAndSelectionInverts) {
    make("abcd");
    line->set_caret_position(2);
    // The caret stands at x 10 + 1 + 12 inside the border; it is on for 256 ms,
    // then off for 256 ms, of drawn time.
    const int caret_x = line_x + 1 + 2 * gadget_test::font_advance;
    const int caret_y = line_y + 2;
    const std::uint32_t highlight = packed(zColour::highlight_colour);
    // The ticks add up to 100, 300 and 556 ms. Divided by 256 these fall in periods 0, 1 and 2,
    // and the caret shows in the odd one.
    run("tick 100");
    EXPECT_NE(pixel(caret_x, caret_y), highlight);
    run("tick 200");
    EXPECT_EQ(pixel(caret_x, caret_y), highlight);
    run("tick 256");
    EXPECT_NE(pixel(caret_x, caret_y), highlight);
    // The next tick reaches 812 ms, a period in which a focused caret would show, so its absence
    // comes from the lost focus.
    line->set_keyboard_focus(false);
    run("tick 256");
    EXPECT_NE(pixel(caret_x, caret_y), highlight);

    // With nothing else new, the frame timer still draws each turn of the blink,
    // and only those: every frame it draws shows the caret turned.
    line->set_keyboard_focus(true);
    window().set_frame_timer(true, 0);
    run("frame");  // a focus given by a call, not by a message, is no news
    std::uint64_t frames = window().get_frame_count();
    // Read after the frame above, so that it matches what is on the screen when counting starts.
    bool shown = pixel(caret_x, caret_y) == highlight;
    int turns = 0;
    for (int pass = 0; pass < 64; ++pass) {  // 1024 ms in passes of 16
        clock().advance(16);
        run_idle_timers();
        // A pass without a new frame is the normal case: nothing changed, so nothing should be
        // drawn.
        if (window().get_frame_count() == frames) continue;
        EXPECT_EQ(window().get_frame_count(), frames + 1);
        frames = window().get_frame_count();
        EXPECT_NE(pixel(caret_x, caret_y) == highlight, shown) << pass;
        shown = !shown;
        ++turns;
    }
    // The loop covers four periods of 256 ms. The lower bound leaves room for where in a period it
    // begins and ends.
    EXPECT_GE(turns, 3);
    EXPECT_LE(turns, 4);
    window().set_frame_timer(false, 0);

    // Selected characters show inverted: the test font draws solid cells.
    line->set_selection(1, 3);
    draw_frame();
    const std::uint32_t ink = packed(zColour(0, 0, 0));
    const std::uint32_t inverted = packed(zColour(255, 255, 255));
    EXPECT_EQ(pixel(line_x + 1 + 3, caret_y), ink);
    EXPECT_EQ(pixel(line_x + 1 + 9, caret_y), inverted);
    EXPECT_EQ(pixel(line_x + 1 + 21, caret_y), ink);
}

}  // namespace

namespace {

TEST_F(EditLineTest, LosingTheProgramFocusMidDragEndsTheDrag) {
    make("abcdef");
    // The window needs the input focus first, or there would be none to lose below.
    vxp::set_focus(handle());
    run("move 16,15; press left 16,15; move 28,15");
    vxp::input_focus(vxp::null_window);  // another program took the focus
    // The loss arrives as a message, so it must be handled before the next move is sent.
    pump();
    // x 46 lies behind the last character; a drag still running would stretch the selection to 6.
    run("move 46,15");
    EXPECT_FALSE(line->get_mouse()->is_dragging());
    EXPECT_EQ(line->get_selection_start(), 1u);
    EXPECT_EQ(line->get_selection_end(), 3u);
}

}  // namespace

namespace {

TEST_F(EditLineTest, TabMovesTypingToTheNextLine) {
    RecordingLine* first = make("", -1);
    auto* second = new RecordingLine(settings(""));
    // Placed below the first line so that the two don't overlap and the click at y 15 can hit only
    // the first.
    second->set_position(line_x, 40);
    add(second);
    // Typing has to start from the focus that the click gives, not from the one make() set.
    first->set_keyboard_focus(false);
    run("move 20,15; click left 20,15; text 'a'; key Tab; text 'b'; key Tab; text 'c'");
    EXPECT_FALSE(first->has_focus() && second->has_focus());
    // The second Tab goes round to the first line again, whose caret is still behind the 'a', so
    // 'c' follows it.
    EXPECT_EQ(text_of(first->get_text()) + "|" + text_of(second->get_text()), "ac|b");
}

}  // namespace
