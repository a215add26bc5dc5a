// The book chrome in a headless window over a skin of flat colours: every piece's position over
// a table of window sizes, the rows and columns that render repeats (read back from the frame),
// the panel frame drawn only when asked, and the tools.
#include "app/chrome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/skin.h"
#include "app/tests/flat_skin.h"
#include "gadgets/tests/gadget_harness.h"
#include "pdfview/pdf_gadget.h"
#include "system/file_core.h"
#include "tools/mkarchive/pdf_writer.h"
#include "ui/tile.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the main window's render: the chrome's own steps ahead of the tree.
class zChromeBackdrop : public zDrawBase {
public:
    explicit zChromeBackdrop(zVXChrome& chrome) : chrome_(chrome) {}
    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        // An empty box at -10,-10, outside the window, so by its bounds the backdrop covers no
        // point that a test clicks.
        left = top = right = bottom = -10;
    }
    void draw(zSurfaceBase& surface, int) override {
        // The background goes first because the pages are painted over it on the same surface.
        chrome_.render_background(surface);
        chrome_.render_pages(surface, panel_frame);
    }
    // Read at each draw, so a change shows from the next draw_frame() on.
    bool panel_frame = false;

private:
    // A reference, not ownership: once the chrome is gone, no frame may be drawn while the
    // backdrop is still in the tree.
    zVXChrome& chrome_;
};

// The book's edges as the window size gives them.
struct Book {
    int rows, columns, top, bottom, left, spine, right;
};

// Works the edges out again from the window size instead of asking compute_chrome_geometry(), so
// the tests don't compare the chrome with itself. For 785 x 570, h is 552, rows 459 / 40 = 11,
// columns 91 / 80 = 1, bottom 511, left 31 / 2 = 15, spine 369 and right 735.
Book book_for(int client_width, int client_height) {
    const int w = client_width, h = client_height - 18;
    Book b{};
    // Integer division keeps whole 40 pixel rows only; the height left over stays outside the
    // book.
    b.rows = (h - 93) / 40;
    b.columns = (w - 694) / 80;
    b.top = 47;
    b.bottom = 71 + 40 * b.rows;
    // Centres the book in the width. An odd pixel left over is dropped, so 785 and 786 both give
    // 15.
    b.left = (w - 80 * b.columns - 674) / 2;
    b.spine = b.left + 40 * b.columns + 314;
    b.right = b.spine + 40 * b.columns + 326;
    return b;
}

// The height includes the 18 pixels that resize() and book_for() take off. The sizes below give 1,
// 1, 2, 3, 3 and 4 columns and 11, 11, 12, 13, 13 and 16 rows, so odd and even counts of both
// occur.
struct WindowSize {
    int width, height;
};
// The minimum, one more each way, odd sizes, 40 pixels taller, and the largest the headless
// screen holds.
const std::vector<WindowSize> sizes{{785, 570}, {786, 571}, {865, 610},
                                    {944, 649}, {945, 650}, {1023, 767}};

// The suite shares one skin folder on disk, while each test gets its own file system, skin
// dictionary and chrome. Every test starts with the chrome loaded, in the tree and laid out for
// 785 x 570.
class ChromeTest : public gadget_test::GadgetHarness {
protected:
    static void SetUpTestSuite() { skin_ = new flat_skin::Skin(flat_skin::write()); }
    static void TearDownTestSuite() {
        fs::remove_all(skin_->directory);
        delete skin_;
    }

    void SetUp() override {
        GadgetHarness::SetUp();
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        load_skin_dictionary(zString((skin_->directory.string() + "/").c_str()));
        chrome_ = std::make_unique<zVXChrome>(window());
        // Counts the clicks in place of playing them, so a test can tell a sound from silence.
        chrome_->set_click_sound([this] { ++clicks_; });
        chrome_->load();
        // Added before the chrome's pieces so that it is first in the tree and draws under them;
        // added later, it would paint the desk and pages over the buttons.
        backdrop_ = add(new zChromeBackdrop(*chrome_));
        chrome_->add_to_window();
        resize(785, 570);
    }
    // The page gadget and the chrome go before the harness takes down the window they were used
    // with, and the dictionary goes before the file system. vx_color_cursors is a global, so it is
    // put back to 0 for the next test.
    void TearDown() override {
        page_.reset();
        chrome_.reset();
        vx_color_cursors = 0;
        GadgetHarness::TearDown();
        delete_skin_dictionary();
        file_system_.reset();
    }

    // Moves the window, lets the events through, then lays the chrome out by hand, since no main
    // window is there to do it. Nothing is drawn here: a test calls draw_frame() before it reads
    // pixels.
    void resize(int width, int height) {
        window().move(window_x, window_y, width, height);
        pump();
        chrome_->layout(width, height - 18);
        book_ = book_for(width, height);
    }
    std::uint32_t colour_of(const char* name) const { return packed(skin_->colour(name)); }
    // Which picture of the skin shows at a point of the last frame.
    std::string shown_at(int x, int y) const {
        // The lookup from colour to name works because each picture of the skin is one flat
        // colour. Two pictures of the same colour would both be reported under the first name
        // found.
        const std::uint32_t seen = pixel(x, y);
        for (const auto& [name, colour] : skin_->colours)
            if (packed(colour) == seen) return name;
        // Gives the unknown colour's value, so a failed comparison prints what was really on the
        // screen.
        return "nothing (" + std::to_string(seen) + ")";
    }
    // A point inside a button's face, which it draws one pixel in.
    void press_button(const zDrawBase* button) {
        run("click left " + std::to_string(button->get_x() + 4) + "," +
            std::to_string(button->get_y() + 4));
    }

    static flat_skin::Skin* skin_;
    std::unique_ptr<zFileSystem> file_system_;
    std::unique_ptr<zVXChrome> chrome_;
    std::unique_ptr<zPDF> page_;
    // Handed to the window's tree by add(). A test that removes and deletes it leaves this pointer
    // stale and must not use it again.
    zChromeBackdrop* backdrop_ = nullptr;
    // Overwritten by every resize(); a test that holds a reference to it sees the new edges.
    Book book_{};
    int clicks_ = 0;
};

flat_skin::Skin* ChromeTest::skin_ = nullptr;

TEST_F(ChromeTest, EveryPieceStandsWhereTheGeometrySaysForEveryWindowSize) {
    for (const WindowSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        resize(size.width, size.height);
        const Book& b = book_;
        // At 785 x 570 the sheet starts at 12,18: 3 pixels left of the book and right below the 18
        // pixels kept off the layout height.
        const int sheet_x = b.left - 3, sheet_y = b.top - 29;
        const int tile_height = b.bottom - (b.top + 24);
        // Both page tiles come out 40 * columns + 296 wide. At the minimum size that is 336 each,
        // with a height of 440.
        const int left_tile_width = b.spine + 13 - (b.left + 31);
        const int right_tile_width = b.right + 3 - (b.spine + 33);
        struct Expected {
            const char* piece;
            int x, y;
        };
        // Names are those that find_piece() knows, some of them picture files and some roles such
        // as "previous". Repeated pieces are listed at the place of their first copy. The
        // watermarks are centred in their tiles: at the minimum the left one is at 46 + 99 / 2 =
        // 95 and 71 + 201 / 2 = 171.
        const std::vector<Expected> expected{
            {"sheet final.bmp", sheet_x, sheet_y},
            {"tl.bmp", b.left, b.top},
            {"tr.bmp", b.right - 240, b.top},
            {"lthr01sl.bmp", b.left - 3, b.top + 24},
            {"lthr01sr.bmp", b.right + 3, b.top + 24},
            {"lthr02sl.bmp", b.left - 3, b.top + 64},
            {"lthr02sr.bmp", b.right + 3, b.top + 64},
            {"bl.bmp", b.left, b.bottom},
            {"lthr01brcr.bmp", b.right, b.bottom},
            {"spinet.bmp", b.spine, b.top},
            {"spineb.bmp", b.spine, b.bottom},
            {"c parch.bmp", b.spine + 13, b.top + 24},
            {"lthr01tlc.bmp", b.left + 314, b.top},
            {"lthr01tr.bmp", b.spine + 46, b.top},
            {"lthr02tr.bmp", b.spine + 86, b.top},
            {"lthr02bl.bmp", b.left + 274, b.bottom},
            {"lthr01bl.bmp", b.left + 314, b.bottom},
            {"lthr01br.bmp", b.spine + 46, b.bottom},
            {"lthr02br.bmp", b.spine + 86, b.bottom},
            {"TL cr.bmp", b.left, b.top},
            {"TR cr.bmp", b.right - 46, b.top},
            {"previous", b.left, b.bottom - 41},
            {"next", b.right - 46, b.bottom - 41},
            {"browse", b.left + 114, b.top + 1},
            {"search", b.left + 224, b.top + 1},
            {"view options", b.left + 114, b.bottom + 18},
            {"go to", b.left + 224, b.bottom + 18},
            {"bookmark", b.right - 240, b.top + 1},
            {"options", b.right - 120, b.top + 1},
            {"hand", b.right - 240, b.bottom + 18},
            {"zoom", b.right - 199, b.bottom + 18},
            {"image", b.right - 158, b.bottom + 18},
            {"text", b.right - 117, b.bottom + 18},
            {"ribbon", b.spine + 14, b.top - 23},
            {"seal", sheet_x + 130, sheet_y},
            {"watermark.bmp", b.left + 31 + (left_tile_width - 237) / 2,
             b.top + 24 + (tile_height - 239) / 2},
            {"watermark right", b.spine + 33 + (right_tile_width - 237) / 2,
             b.top + 24 + (tile_height - 239) / 2},
        };
        // Once laid out, and again after a frame has moved the repeated pieces about.
        for (const char* when : {"laid out", "after a frame"}) {
            SCOPED_TRACE(when);
            for (const Expected& e : expected) {
                const zDrawBase* piece = chrome_->find_piece(e.piece);
                ASSERT_NE(piece, nullptr) << e.piece;
                EXPECT_EQ(piece->get_x(), e.x) << e.piece;
                EXPECT_EQ(piece->get_y(), e.y) << e.piece;
            }
            // Page tiles 0 and 2 are the left and right page; the rectangles are given as left,
            // top, right, bottom.
            const zTile* left_page = chrome_->get_page_tile(0);
            const zTile* right_page = chrome_->get_page_tile(2);
            EXPECT_EQ(left_page->get_bounding_box(),
                      zRectangle(b.left + 31, b.top + 24, b.spine + 13, b.bottom));
            EXPECT_EQ(right_page->get_bounding_box(),
                      zRectangle(b.spine + 33, b.top + 24, b.right + 3, b.bottom));
            int x = 0, y = 0;
            chrome_->get_page_tile_position(2, x, y);
            EXPECT_EQ(x, b.spine + 33);
            EXPECT_EQ(y, b.top + 24);
            // Drawing at the end of the first pass is what gives the second pass something to
            // check: render moves the repeated pieces along and has to leave them at their first
            // places.
            draw_frame();
        }
        EXPECT_EQ(chrome_->get_seal_button()->get_width(), 100);
        EXPECT_EQ(chrome_->get_seal_button()->get_height(), 25);
        const zVXChromeGeometry& g = chrome_->get_geometry();
        EXPECT_EQ(g.content.left, b.left + 34);
        EXPECT_EQ(g.content.width, b.right - b.left - 34);
        // Shows that the chrome fed the panel geometry with the size of its page tile; at the
        // minimum, 336 by 440 gives a content width of 224.
        EXPECT_EQ(chrome_->get_panel_geometry().content_width,
                  compute_panel_geometry(left_tile_width, tile_height).content_width);
    }
}

TEST_F(ChromeTest, TheTreeHoldsThePiecesInDrawingOrderAfterWhatWasThere) {
    const zDrawGroup& root = window().get_root();
    const std::vector<const char*> order{
        "seal",           "tl.bmp",       "tr.bmp",       "bl.bmp",        "lthr01bl.bmp",
        "lthr02bl.bmp",   "lthr01br.bmp", "lthr02br.bmp", "lthr01sl.bmp",  "lthr02sl.bmp",
        "lthr01sr.bmp",   "lthr02sr.bmp", "lthr01tr.bmp", "lthr02tr.bmp",  "lthr01tlc.bmp",
        "lthr01brcr.bmp", "spineb.bmp",   "spinet.bmp",   "c parch.bmp",   "TL cr.bmp",
        "TR cr.bmp",      "previous",     "next",         "browse",        "view options",
        "search",         "options",      "bookmark",     "go to",         "zoom",
        "image",          "hand",         "text",         "watermark.bmp", "watermark right",
        "ribbon"};
    // The one extra child is the backdrop. ASSERT, because the loop below indexes the children by
    // position.
    ASSERT_EQ(root.get_count(), order.size() + 1);
    EXPECT_EQ(root.get_at(0), backdrop_);
    // Children are shifted by one behind the backdrop, so order[0], the seal, is child 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(root.get_at(static_cast<zUInt32>(i + 1)), chrome_->find_piece(order[i]))
            << order[i];
    // Drawn by the render step, not by the tree.
    EXPECT_EQ(chrome_->get_page_tile(0)->get_parent(), &root);
    EXPECT_EQ(chrome_->find_piece("sheet final.bmp")->get_parent(), nullptr);
}

// Read back from the frame: each row of side strips and each column of leather shows the
// picture its parity asks for, and nothing is drawn past the last one.
TEST_F(ChromeTest, RenderRepeatsTheRowsAndColumnsWithAlternatingPictures) {
    for (const WindowSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        resize(size.width, size.height);
        draw_frame();
        const Book& b = book_;
        // Runs one row past the end to prove that the repetition stops. With 11 rows, row 12 is
        // sampled at y 531, below the book's bottom edge at 511, where the desk must show.
        for (int row = 1; row <= b.rows + 1; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            // The middle of each 40 pixel strip: row 1 is at 47 + 24 + 20 = 91, row 2 at 131.
            const int y = b.top + 24 + 40 * (row - 1) + 20;
            const bool past = row > b.rows;
            const bool odd = row % 2 == 1;
            EXPECT_EQ(shown_at(b.left - 2, y), past  ? "wood01.bmp"
                                               : odd ? "lthr01sl.bmp"
                                                     : "lthr02sl.bmp");
            EXPECT_EQ(shown_at(b.right + 36, y), past  ? "wood01.bmp"
                                                 : odd ? "lthr01sr.bmp"
                                                       : "lthr02sr.bmp");
            // The parchment strip between the pages starts at spine + 13, so this is its second
            // pixel column. Past the last row the lower spine piece lies there instead.
            EXPECT_EQ(shown_at(b.spine + 14, y), past ? "spineb.bmp" : "c parch.bmp");
        }
        // Below the top buttons' faces, above the bottom ones'.
        const int top = b.top + 22, bottom = b.bottom + 5;
        // Right of the spine there are columns + 1 strips, left of it columns, so the loop goes
        // one past the longer run. With one column the third right sample is at 369 + 46 + 80 + 5
        // = 500, inside the corner piece that starts at 495.
        for (int column = 1; column <= b.columns + 2; ++column) {
            SCOPED_TRACE("top column " + std::to_string(column));
            const bool odd = column % 2 == 1;
            EXPECT_EQ(shown_at(b.spine + 46 + 40 * (column - 1) + 5, top), column > b.columns + 1
                                                                               ? "tr.bmp"
                                                                           : odd ? "lthr01tr.bmp"
                                                                                 : "lthr02tr.bmp");
            // The strips left of the spine at the top all use one picture, so only the end of the
            // run matters. With one column, samples 2 and 3 fall on 374 and 414, both on the spine
            // piece that starts at 369.
            EXPECT_EQ(shown_at(b.left + 314 + 40 * (column - 1) + 5, top),
                      column > b.columns ? "spinet.bmp" : "lthr01tlc.bmp");
            // The bottom run starts 40 pixels further left than the top one, so it has one strip
            // more and begins with the lthr02 picture. With one column the samples at 294, 334 and
            // 374 show lthr02bl, lthr01bl and the spine.
            EXPECT_EQ(shown_at(b.left + 274 + 40 * (column - 1) + 5, bottom),
                      column > b.columns + 1 ? "spineb.bmp"
                      : odd                  ? "lthr02bl.bmp"
                                             : "lthr01bl.bmp");
        }
        // This run goes on under the tool buttons up to the corner piece, which takes columns + 7
        // strips: with one column, 8 strips from 415 end at 735, the book's right edge.
        for (int column = 1; column <= b.columns + 8; ++column) {
            SCOPED_TRACE("bottom right column " + std::to_string(column));
            EXPECT_EQ(shown_at(b.spine + 46 + 40 * (column - 1) + 5, bottom),
                      column > b.columns + 7 ? "lthr01brcr.bmp"
                      : column % 2 == 1      ? "lthr01br.bmp"
                                             : "lthr02br.bmp");
        }
        // The desk and the pages.
        EXPECT_EQ(shown_at(2, 30), "wood01.bmp");
        EXPECT_EQ(shown_at(b.left + 40, b.top + 80), "parch01.bmp");
        // Taken 19 pixels above the top of the "next" button, which would otherwise hide the page.
        EXPECT_EQ(shown_at(b.right - 10, b.bottom - 60), "parch01.bmp");
    }
}

TEST_F(ChromeTest, ThePanelFrameIsDrawnOnBothPagesOnlyWhenAsked) {
    // The smallest and the largest size are enough to see the frame with its shortest and its
    // longest runs.
    for (const WindowSize& size : {sizes.front(), sizes.back()}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        resize(size.width, size.height);
        const zVXPanelGeometry& p = chrome_->get_panel_geometry();
        // The x that the right side's pieces are measured from, relative to the tile. At the
        // minimum it is 10 + 84 + 68 + 128 = 290.
        const int xr = p.x0 + 84 * p.nx + 2 * p.dx + 128;
        // Positions are relative to a page tile's corner, so one list serves both pages, whose
        // tiles have the same size.
        struct Spot {
            const char* picture;
            int x, y;
        };
        // The top pieces low down, where the page corners above them end.
        const int top = p.y0 + 24;
        std::vector<Spot> spots{
            {"parch01cl.bmp", p.x0 + 2, top},
            {"parch02cr.bmp", xr + 34, top},
            {"parch02tl.bmp", p.x0 + 38, top},
            {"parch01tl.bmp", p.x0 + 36 + 42 * p.nx + 2, top},
            {"parch02tr.bmp", xr + 6 - 42 * p.nx + 2, top},
            {"parch01bl3.bmp", p.x0 + 2, p.y0 + 26 + 40 * p.ny + 2},
            {"parch01br3.bmp", xr + 12, p.y0 + 26 + 40 * p.ny + 2},
        };
        // The two sides alternate in opposite step: the first row has parch02 on the left and
        // parch01 on the right. At the minimum the samples run from y 73 in row 1 to y 353 in row
        // 8.
        for (int i = 1; i <= p.ny; ++i) {
            const int y = p.y0 + 26 + 40 * (i - 1) + 20;
            spots.push_back({i % 2 == 1 ? "parch02sl.bmp" : "parch01sl.bmp", p.x0 + 2, y});
            spots.push_back({i % 2 == 1 ? "parch01sr.bmp" : "parch02sr.bmp", xr + 12, y});
        }
        // The same spots are read without the frame first. Each must show bare parchment then,
        // which proves that the frame pictures seen in the second round come from the flag.
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(asked ? "asked" : "not asked");
            backdrop_->panel_frame = asked;
            draw_frame();
            for (int page : {0, 2}) {
                int tx = 0, ty = 0;
                chrome_->get_page_tile_position(page, tx, ty);
                for (const Spot& s : spots)
                    EXPECT_EQ(shown_at(tx + s.x, ty + s.y), asked ? s.picture : "parch01.bmp")
                        << s.picture << " on page " << page;
            }
        }
    }
}

// A one-page document for the page gadget's drag state.
fs::path one_page_document() {
    mkarchive::PdfWriter writer;
    // The numbers are reserved before anything is written because the objects refer to each other:
    // the catalog names the page list, and the page list and the page name one another.
    const uint32_t catalog = writer.reserve(), pages = writer.reserve(), page = writer.reserve();
    writer.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    writer.object(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    writer.object(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                            " 0 R /MediaBox [0 0 200 300] >>");
    // The process id in the name keeps test processes running at the same time from writing the
    // same file. The caller removes it.
    const fs::path path =
        fs::temp_directory_path() / ("vx-chrome-page-" + std::to_string(::getpid()) + ".pdf");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << writer.finish(catalog, 0);
    return path;
}

TEST_F(ChromeTest, EachToolButtonSelectsItsToolFaceAndCursor) {
    struct Case {
        const char* button;
        const char* normal;
        const char* selected;
        int tool;
        int cursor;
    };
    // The hand stands last on purpose. It is the tool selected at the start and again at the end
    // of each round, so the last case is the right "previous" tool for the first case of both
    // rounds.
    const std::vector<Case> cases{
        {"zoom", "zoomreg.bmp", "zoommouse.bmp", zPDF::tool_zoom, 154},
        {"text", "textreg.bmp", "textmouse.bmp", zPDF::tool_text, 162},
        {"image", "grafxreg.bmp", "grafxmouse.bmp", zPDF::tool_image, 160},
        {"hand", "handreg.bmp", "handmouse.bmp", zPDF::tool_hand, 156},
    };
    // The gadget is not added to the window; the test presses it directly, and 50,50 lies inside
    // its 100 by 100 area.
    page_ = std::make_unique<zPDF>(0, 0, 100, 100, false, zColour(178, 178, 178),
                                   zColour(255, 255, 255));
    const fs::path document = one_page_document();
    page_->open_document(zString(document.c_str()), 1);
    chrome_->set_page_gadget(page_.get());
    chrome_->wire_buttons(zVXChromeActions{});
    // As at start-up: the hand, without the sound.
    ASSERT_TRUE(chrome_->select_tool(zVXChrome::tool_hand, false));
    EXPECT_EQ(clicks_, 0);
    for (const int colour_cursors : {0, 1}) {
        vx_color_cursors = static_cast<std::uint8_t>(colour_cursors);
        const Case* previous = &cases.back();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + (colour_cursors ? ", colour" : ""));
            // Starts a drag, so that the checks below can show that changing the tool ends it.
            page_->press(50, 50);
            ASSERT_TRUE(page_->is_dragging());
            const int clicks = clicks_;
            const zDrawBase* button = chrome_->find_piece(c.button);
            press_button(button);
            // One expected number is compared with the chrome's tool and the page gadget's, so the
            // two sets of tool constants must keep equal values.
            EXPECT_EQ(chrome_->get_tool(), c.tool);
            EXPECT_EQ(page_->get_tool(), c.tool);
            EXPECT_FALSE(page_->is_dragging());
            // The colour cursors are numbered one above the plain ones: zoom is 154, or 155 with
            // vx_color_cursors set.
            EXPECT_EQ(page_->get_mouse()->get_cursor(), c.cursor + colour_cursors);
            EXPECT_EQ(clicks_, clicks + 1);
            // The faces change on screen only with a new frame. Three pixels in is inside the
            // face, which starts one pixel in from the button's corner.
            draw_frame();
            EXPECT_EQ(shown_at(button->get_x() + 3, button->get_y() + 3), c.selected);
            const zDrawBase* before = chrome_->find_piece(previous->button);
            EXPECT_EQ(shown_at(before->get_x() + 3, before->get_y() + 3), previous->normal);
            previous = &c;
        }
    }
    page_.reset();
    chrome_->set_page_gadget(nullptr);
    fs::remove(document);
}

TEST_F(ChromeTest, TheCurrentToolAgainChangesNothingAndPlaysNothing) {
    page_ = std::make_unique<zPDF>(0, 0, 100, 100, false, zColour(178, 178, 178),
                                   zColour(255, 255, 255));
    chrome_->set_page_gadget(page_.get());
    chrome_->wire_buttons(zVXChromeActions{});
    ASSERT_TRUE(chrome_->select_tool(zVXChrome::tool_zoom, true));
    EXPECT_EQ(clicks_, 1);
    // Marks that a repeated selection would overwrite.
    page_->get_mouse()->set_cursor(999);
    // The page gadget now disagrees with the chrome, whose current tool is still zoom. Any work
    // done by a repeated selection would put the cursor or the tool back and show up below.
    page_->set_tool(zPDF::tool_text);
    EXPECT_FALSE(chrome_->select_tool(zVXChrome::tool_zoom, true));
    // The same again through the button, which must take the same path as the direct call: no
    // sound, no change.
    press_button(chrome_->find_piece("zoom"));
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(page_->get_mouse()->get_cursor(), 999);
    EXPECT_EQ(page_->get_tool(), zPDF::tool_text);
    draw_frame();
    const zDrawBase* zoom = chrome_->find_piece("zoom");
    EXPECT_EQ(shown_at(zoom->get_x() + 3, zoom->get_y() + 3), "zoommouse.bmp");
    page_.reset();
    chrome_->set_page_gadget(nullptr);
}

TEST_F(ChromeTest, EveryOtherButtonRunsItsActionWhenClicked) {
    std::vector<std::string> ran;
    // Each action notes its own words, so two buttons wired the wrong way round are told apart.
    // The notes hold a reference to ran, so no button may be clicked once the test body has ended.
    auto note = [&ran](const char* what) { return [&ran, what] { ran.emplace_back(what); }; };
    zVXChromeActions actions;
    actions.previous_page = note("previous page");
    actions.next_page = note("next page");
    actions.browse = note("browse");
    actions.options = note("options");
    actions.search = note("search");
    actions.bookmarks = note("bookmarks");
    actions.credits = note("credits");
    actions.ribbon = note("ribbon");
    actions.view_options = note("view options");
    actions.go_to = note("go to");
    chrome_->wire_buttons(actions);
    // Pairs a piece with the note its click must leave. The names differ in places: the seal runs
    // the credits, and "bookmark" runs bookmarks.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"previous", "previous page"},
        {"next", "next page"},
        {"browse", "browse"},
        {"options", "options"},
        {"search", "search"},
        {"bookmark", "bookmarks"},
        {"seal", "credits"},
        {"ribbon", "ribbon"},
        {"view options", "view options"},
        {"go to", "go to"},
    };
    for (const auto& [button, action] : cases) {
        SCOPED_TRACE(button);
        ran.clear();
        // A press alone does nothing; the click acts.
        const zDrawBase* piece = chrome_->find_piece(button);
        const std::string at =
            std::to_string(piece->get_x() + 5) + "," + std::to_string(piece->get_y() + 5);
        run("press left " + at);
        EXPECT_TRUE(ran.empty());
        run("release left " + at);
        // Compares the whole list, so an action that ran twice, or a second action run by the same
        // click, fails too.
        EXPECT_EQ(ran, std::vector<std::string>{action});
    }
}

// The main window may clear its tree before or after the chrome goes; either way each face is
// deleted once (the sanitizer build checks).
TEST_F(ChromeTest, TheChromeGoesCleanlyBeforeOrAfterTheTreeIsCleared) {
    // Selecting a tool first changes a button's face, so the clean-up is tried on a chrome that is
    // no longer in its initial state.
    ASSERT_TRUE(chrome_->select_tool(zVXChrome::tool_text, false));
    // The backdrop refers to the chrome and goes first. The tree is then cleared while the chrome
    // still exists, which is the first of the two orders.
    delete window().remove_drawable(backdrop_);
    window().clear();
    chrome_.reset();

    // The other order: this chrome is a local and is destroyed at the end of the test body, while
    // its pieces are still in the window's tree and before TearDown() runs.
    zVXChrome second(window());
    second.load();
    second.add_to_window();
    ASSERT_TRUE(second.select_tool(zVXChrome::tool_image, false));
}

// A skin that lacks pictures leaves those pieces empty; the rest is laid out and drawn.
TEST_F(ChromeTest, PicturesTheSkinLacksLeaveTheirPiecesEmpty) {
    // The fixture's backdrop and chrome make way before another skin is loaded, so the window is
    // left to the chrome built from the partial one.
    delete window().remove_drawable(backdrop_);
    chrome_.reset();
    // The names given are the pictures left out. They cover a repeated side strip, a piece of the
    // panel frame and a corner that is drawn once, so each way of drawing meets a gap.
    flat_skin::Skin partial = flat_skin::write({"lthr02sl.bmp", "parch01sr.bmp", "tl.bmp"});
    load_skin_dictionary(zString((partial.directory.string() + "/").c_str()));
    zVXChrome chrome(window());
    chrome.load();
    chrome.add_to_window();
    // 582 pixels of content height give 489 / 40 = 12 rows, so the even rows, which want the
    // missing left strip, do occur.
    chrome.layout(800, 600 - 18);
    EXPECT_EQ(chrome.find_piece("lthr02sl.bmp"), nullptr);
    EXPECT_EQ(chrome.find_piece("tl.bmp"), nullptr);
    ASSERT_NE(chrome.find_piece("lthr01sl.bmp"), nullptr);
    zSurfaceBase& surface = *window().get_surface();
    // Called directly, since the backdrop that normally makes these calls has been removed. The
    // frame is asked for so that its missing side piece is reached.
    chrome.render_background(surface);
    chrome.render_pages(surface, true);
    // After rendering, the strip that does exist is back at the first row, 71, although its even
    // partner is missing.
    EXPECT_EQ(chrome.find_piece("lthr01sl.bmp")->get_y(), 47 + 24);
    // This folder belongs to the test alone; the suite's clean-up removes only the shared one.
    fs::remove_all(partial.directory);
}

}  // namespace
