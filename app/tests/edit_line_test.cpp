// The program's edit line: Escape runs its function and then returns to the text of the last
// Enter (or of construction), whatever the base's revert-on-Escape flag says; Enter runs its
// function and then makes the text the one Escape returns to.

#include "app/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::zCall;

class VXEditLineTest : public GadgetHarness {
protected:
    zVXEditLine* make_line(bool base_flag) {
        auto* line = add(new zVXEditLine(zEditLineSettings(
            zString("start"), -1, 10, 10, 200, -1, zColour(0, 0, 0), gadget_test::test_font())));
        line->set_revert_on_escape(base_flag);
        line->set_escape_callback(new zCall([this, line] { seen.push_back(text(*line)); }));
        line->set_enter_callback(new zCall([this, line] { entered.push_back(text(*line)); }));
        line->set_keyboard_focus(true);
        return line;
    }
    static std::string text(const zEditLine& line) { return line.get_text().c_str(); }

    std::vector<std::string> seen;
    std::vector<std::string> entered;
};

TEST_F(VXEditLineTest, EscapeRunsItsFunctionThenReturnsToTheLastEnter) {
    struct Case {
        const char* script;
        const char* after;
        std::vector<std::string> seen;  // the text each Escape's function saw
    };
    const Case cases[] = {
        {"key Escape", "start", {"start"}},
        {"text 'ab'; key Escape", "start", {"startab"}},
        {"text 'ab'; key BackSpace; text 'x'; key Escape", "start", {"startax"}},
        {"text 'ab'; key Enter; key Escape", "startab", {"startab"}},
        {"text 'ab'; key Enter; text 'cd'; key Escape", "startab", {"startabcd"}},
        {"text 'ab'; key Escape; key End; text 'c'; key Escape", "start", {"startab", "startc"}},
    };
    for (bool base_flag : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.script) + (base_flag ? " (base flag on)" : ""));
            seen.clear();
            zVXEditLine* line = make_line(base_flag);
            run("key End");
            run(c.script);
            EXPECT_EQ(text(*line), c.after);
            EXPECT_EQ(seen, c.seen);
            delete window().remove_drawable(line);
        }
    }
}

TEST_F(VXEditLineTest, EnterRunsItsFunctionThenForgetsTheHistory) {
    zVXEditLine* line = make_line(false);
    run("key End; text 'ab'; key Enter");
    EXPECT_EQ(entered, (std::vector<std::string>{"startab"}));
    EXPECT_EQ(line->get_history_size(), 0u);
    EXPECT_EQ(line->get_undo_count(), 0u);
    // Undo has nothing to step back over.
    line->undo();
    EXPECT_EQ(text(*line), "startab");
}

}  // namespace
