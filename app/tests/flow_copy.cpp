// Copying from the page in the real program on a (virtual) X display, as a user does it: the
// text tool chosen with its button on the book, a drag over two lines of issue 1's third page,
// and the text read back from the CLIPBOARD by another client as UTF8_STRING, the words under
// the rectangle as the page's own text layer places them; then the image tool chosen with F7
// on the page before, a drag over its picture, and the picture read back as image/png, the very
// pixels the window shows there; last, a text selection that meets no text leaves the clipboard
// empty. Screenshots are left in the build tree (flow_copy_text.png, flow_copy_picture.png,
// flow_copy_nothing.png). Run by with_display.sh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/chrome_geometry.h"
#include "app/tests/program_under_test.h"
#include "platform/tests/display_test_support.h"
// Xlib's macros come last.
#include "platform/tests/x11_paster.h"

namespace {

using namespace display_test;

constexpr int window_width = 1000, window_height = 800;
constexpr int title_bar = 18;
constexpr int zoom_dpi = 60;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// A word of the page's text layer, in points from the page's top left corner.
struct Word {
    std::string text;
    double left, top, right, bottom;
};

// pdftotext's text with its XML entities replaced.
std::string unescaped(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [name, c] : entities)
            if (text.compare(i, std::strlen(name), name) == 0) {
                out += c;
                i += std::strlen(name);
                replaced = true;
                break;
            }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The words of one page as pdftotext places them, line by line (a line: the words of one
// baseline, left to right).
std::vector<std::vector<Word>> page_lines(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    const ProgramResult r =
        run_program({"pdftotext", "-f", n, "-l", n, "-bbox", "-enc", "UTF-8", pdf, "-"});
    std::vector<std::vector<Word>> lines;
    std::size_t at = 0;
    while ((at = r.out.find("<word ", at)) != std::string::npos) {
        Word w{};
        int used = 0;
        if (std::sscanf(r.out.c_str() + at,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%n", &w.left,
                        &w.top, &w.right, &w.bottom, &used) != 4)
            break;
        const std::size_t text = at + static_cast<std::size_t>(used);
        const std::size_t end = r.out.find("</word>", text);
        if (end == std::string::npos) break;
        w.text = unescaped(r.out.substr(text, end - text));
        at = end;
        if (lines.empty() || std::abs(lines.back().back().bottom - w.bottom) > 1 ||
            w.left < lines.back().back().left)
            lines.emplace_back();
        lines.back().push_back(w);
    }
    return lines;
}

// The page on the book: the box of paper white (the page's margins are blank).
Box page_on(const Screenshot& shot, const Box& book) {
    Box b{book.right, book.bottom, book.left, book.top};
    for (int y = book.top; y < book.bottom; ++y)
        for (int x = book.left; x < book.right; ++x)
            if (shot.at(x, y) == 0xFFFFFFu) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

// The page's colour picture: the box of its clearly coloured pixels.
Box colours_on(const Screenshot& shot, const Box& page) {
    Box b{page.right, page.bottom, page.left, page.top};
    for (int y = page.top; y < page.bottom; ++y)
        for (int x = page.left; x < page.right; ++x) {
            const unsigned c = shot.at(x, y);
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
            if (std::max({r, g, bl}) - std::min({r, g, bl}) > 60) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
        }
    return b;
}

std::vector<unsigned> pixels_of(const Screenshot& shot, const Box& b) {
    std::vector<unsigned> out;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) out.push_back(shot.at(x, y));
    return out;
}

// The selection's red outline along the rectangle's top edge.
bool outlined(const Screenshot& shot, int x1, int x2, int y) {
    int red = 0;
    for (int x = std::min(x1, x2); x < std::max(x1, x2); ++x) red += shot.at(x, y) == 0xFF0000u;
    return red > std::abs(x2 - x1) / 2;
}

void keep(const std::string& name) {
    run({"import", "-window", "root", "-crop",
         std::to_string(window_width) + "x" + std::to_string(window_height) + "+0+0", "+repage",
         std::string(FLOW_OUTPUT_DIR) + "/" + name});
}

class FlowCopy : public ProgramTest {
protected:
    FlowCopy() : ProgramTest("flow-copy") {}

    // Presses at one corner, moves to the other, waits until the window outlines the
    // rectangle, and lets go there.
    static bool drag(int x1, int y1, int x2, int y2, const std::string& picture) {
        run({"xdotool", "mousemove", std::to_string(x1), std::to_string(y1)});
        run({"xdotool", "mousedown", "1"});
        run({"xdotool", "mousemove", std::to_string(x2), std::to_string(y2)});
        Screenshot shot;
        const bool followed =
            wait_until([&] { return shot.take() && outlined(shot, x1, x2, std::min(y1, y2)); });
        keep(picture);
        run({"xdotool", "mouseup", "1"});
        return followed;
    }

    // Pastes until the program's offer has the target: before the release is handled the
    // selection has no owner, or an owner with the earlier offer.
    static x11_paster::Paster::Pasted paste_when_offered(x11_paster::Paster& paster,
                                                         const char* target) {
        x11_paster::Paster::Pasted pasted;
        wait_until([&] {
            pasted = paster.paste(target);
            return !pasted.refused;
        });
        return pasted;
    }

    // A tool button of the book changes its face once it is the current tool.
    static bool button_changes(const Box& button, const std::vector<unsigned>& before) {
        Screenshot shot;
        return wait_until([&] { return shot.take() && pixels_of(shot, button) != before; });
    }
};

TEST_F(FlowCopy, TextAndAPictureCopiedFromThePageArePastedByAnotherProgram) {
    const std::string issue = (archive() / "Vlxq001.pdf").string();
    const std::vector<std::vector<Word>> lines = page_lines(issue, 3);
    ASSERT_GT(lines.size(), 20u);
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=3\nZoomDPI=" + std::to_string(zoom_dpi) +
                  "\nDisplay=0\n",
              "X=0\nY=0\nWidth=" + std::to_string(window_width) +
                  "\nHeight=" + std::to_string(window_height) + "\n");
    ASSERT_TRUE(start_program());
    const zVXChromeGeometry g = compute_chrome_geometry(window_width, window_height - title_bar);
    const Box book{g.content.left, g.content.top, g.content.right, g.content.bottom};

    // The page, 612 x 792 points, at the zoom of the settings.
    const int page_width = 612 * zoom_dpi / 72, page_height = 792 * zoom_dpi / 72;
    Screenshot shot;
    Box page;
    ASSERT_TRUE(wait_until([&] {
        if (!shot.take()) return false;
        page = page_on(shot, book);
        return std::abs(page.width() - page_width) <= 1 &&
               std::abs(page.height() - page_height) <= 1;
    })) << "no page of "
        << page_width << " x " << page_height << " on the book, but " << page.width() << " x "
        << page.height();
    ASSERT_TRUE(settles(shot));
    auto x_of = [&](double points) { return page.left + static_cast<int>(points * zoom_dpi / 72); };
    auto y_of = [&](double points) { return page.top + static_cast<int>(points * zoom_dpi / 72); };

    x11_paster::Paster paster;
    ASSERT_TRUE(paster.ok());

    // The text tool's button, then a rectangle from the middle of the second word of a line in
    // the first column to the middle of the fifth word of the next line.
    const Box text_button{g.right - 117, g.bottom + 18, g.right - 117 + 38, g.bottom + 18 + 22};
    const std::vector<unsigned> text_face = pixels_of(shot, text_button);
    click(text_button.left + 19, text_button.top + 11);
    ASSERT_TRUE(button_changes(text_button, text_face)) << "the text tool was not chosen";
    // Two lines of the first column, one of them with a letter beyond ASCII (the page's
    // text is Windows-1252, the pasted text UTF-8).
    auto full = [](const std::vector<Word>& line) {
        return line.size() >= 6 && line.front().left < 60 && line.back().right < 300;
    };
    auto beyond_ascii = [](const std::vector<Word>& line) {
        for (const Word& w : line)
            for (unsigned char c : w.text)
                if (c >= 0x80) return true;
        return false;
    };
    std::size_t first = 0;
    while (first + 1 < lines.size() &&
           !(full(lines[first]) && full(lines[first + 1]) &&
             (beyond_ascii(lines[first]) || beyond_ascii(lines[first + 1]))))
        ++first;
    ASSERT_LT(first + 1, lines.size()) << "no two such lines in the first column";
    const std::vector<Word>& upper = lines[first];
    const std::vector<Word>& lower = lines[first + 1];
    const double from_x = (upper[1].left + upper[1].right) / 2;
    const double to_x = (lower[4].left + lower[4].right) / 2;
    const double from_y = (upper[0].top + upper[0].bottom) / 2;
    const double to_y = (lower[0].top + lower[0].bottom) / 2;
    // The page sets each line of its text as one string: a line the rectangle meets comes
    // whole, and the next line after a line break.
    std::string expected;
    for (const std::vector<Word>* line : {&upper, &lower}) {
        if (!expected.empty()) expected += "\n";
        for (const Word& w : *line) expected += (&w == &line->front() ? "" : " ") + w.text;
    }
    const int x1 = x_of(from_x), y1 = y_of(from_y), x2 = x_of(to_x), y2 = y_of(to_y);
    ASSERT_TRUE(drag(x1, y1, x2, y2, "flow_copy_text.png")) << "the drag was not outlined";
    const x11_paster::Paster::Pasted text = paste_when_offered(paster, "UTF8_STRING");
    ASSERT_FALSE(text.refused) << "no text on the clipboard";
    EXPECT_EQ(text.bytes, expected);

    // Page Up to page 2, whose text layer is invisible over the scan but whose picture is in
    // colour; F7, the image tool, then a rectangle inside the picture.
    run({"xdotool", "mousemove", "400", std::to_string(window_height - 10)});
    ASSERT_TRUE(settles(shot));
    const std::vector<unsigned> page3 = pixels_of(shot, page);
    key(window(), "Prior");
    ASSERT_TRUE(wait_until([&] { return shot.take() && pixels_of(shot, page) != page3; }))
        << "Page Up did not turn the page";
    ASSERT_TRUE(settles(shot));
    const Box image_button{g.right - 158, g.bottom + 18, g.right - 158 + 38, g.bottom + 18 + 22};
    const std::vector<unsigned> image_face = pixels_of(shot, image_button);
    key(window(), "F7");
    ASSERT_TRUE(button_changes(image_button, image_face)) << "F7 did not choose the image tool";
    ASSERT_TRUE(settles(shot));
    const Box picture = colours_on(shot, page);
    ASSERT_GT(picture.width(), 100) << "no coloured picture on the page";
    ASSERT_GT(picture.height(), 60) << "no coloured picture on the page";
    const Box chosen{picture.left + 8, picture.top + 8, picture.left + 8 + 150,
                     picture.top + 8 + std::min(80, picture.height() - 16)};
    // Dragged from the bottom right, the rectangle is the same.
    ASSERT_TRUE(drag(chosen.right, chosen.bottom, chosen.left, chosen.top, "flow_copy_picture.png"))
        << "the drag was not outlined";
    const x11_paster::Paster::Pasted png = paste_when_offered(paster, "image/png");
    ASSERT_FALSE(png.refused) << "no picture on the clipboard";
    const x11_paster::Image image = x11_paster::decode(png.bytes);
    // One pixel inside each edge of the rectangle.
    const Box inside{chosen.left + 1, chosen.top + 1, chosen.right - 1, chosen.bottom - 1};
    ASSERT_EQ(image.width, inside.width());
    ASSERT_EQ(image.height, inside.height());
    std::vector<unsigned> pasted;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        pasted.push_back(static_cast<unsigned>(image.rgb[i]) << 16 |
                         static_cast<unsigned>(image.rgb[i + 1]) << 8 | image.rgb[i + 2]);
    // Once the outline is gone the window shows exactly what was copied.
    Screenshot after;
    EXPECT_TRUE(wait_until([&] { return after.take() && pixels_of(after, inside) == pasted; }))
        << "the pasted picture is not what the window shows there";
    EXPECT_GT(colours_on(after, inside).width(), 100) << "the pasted picture has no colours";
    // The picture replaced the text.
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);

    // F8, the text tool again, and a rectangle in the page's blank left margin: the selection
    // meets no text, and the clipboard is left empty, the picture gone.
    run({"xdotool", "mousemove", "400", std::to_string(window_height - 10)});
    ASSERT_TRUE(settles(shot));
    const std::vector<unsigned> text_face_again = pixels_of(shot, text_button);
    key(window(), "F8");
    ASSERT_TRUE(button_changes(text_button, text_face_again)) << "F8 did not choose the text tool";
    ASSERT_TRUE(drag(page.left + 8, page.top + 200, page.left + 38, page.top + 260,
                     "flow_copy_nothing.png"))
        << "the drag was not outlined";
    EXPECT_TRUE(wait_until([&] { return paster.paste("image/png").refused; }))
        << "the picture stayed on the clipboard";
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);

    EXPECT_EQ(quit_program(), 0);
}

}  // namespace
