/*
 * Builds and draws the book-like frame around the two pages, and runs its buttons and the four
 * page tools. Pictures are loaded first, then handed to the window, and each layout recomputes the
 * geometry from which all positions follow. The window's tree draws one set of pieces, while the
 * render step paints the background and the repeated strips by moving some of those same pieces
 * about and putting them back. Ownership changes on the way: once added, the pieces belong to the
 * window's tree, but tiles, sheet and spare tool faces stay here. Selecting a tool swaps button
 * faces, and the destructor has to undo that swap.
 */
#include "app/chrome.h"

#include <memory>
#include <utility>

#include "app/application.h"
#include "app/call.h"
#include "app/options.h"
#include "app/skin.h"
#include "foundation/colour.h"
#include "graphics/bitmap.h"
#include "graphics/surface_base.h"
#include "pdfview/pdf_gadget.h"
#include "ui/picture.h"
#include "ui/tile.h"
#include "ui/window.h"

namespace {

const zColour white(255, 255, 255);
const zColour magenta(255, 0, 255);

// The watermark is centred by these, whatever the picture's own size.
constexpr int watermark_width = 237;
constexpr int watermark_height = 239;

// Indexes both panel_names and panel_bitmaps_, so the order here must match the name table, and
// its length the 12 in load().
enum PanelBitmap {
    corner_left,
    corner_right,
    top_left_1,
    top_left_2,
    top_right_1,
    top_right_2,
    side_left_1,
    side_left_2,
    side_right_1,
    side_right_2,
    bottom_left,
    bottom_right,
};
constexpr const char* panel_names[12] = {
    "parch01cl.bmp", "parch02cr.bmp", "parch01tl.bmp",  "parch02tl.bmp",
    "parch01tr.bmp", "parch02tr.bmp", "parch01sl.bmp",  "parch02sl.bmp",
    "parch01sr.bmp", "parch02sr.bmp", "parch01bl3.bmp", "parch01br3.bmp",
};

zPicture* picture(const char* name, const zColour* key = nullptr) {
    return load_pak_picture(zString(name), key);
}

// These buttons have no mouse-over face; magenta is the colour key for both pictures.
zVXButton* corner_button(const char* up, const char* down) {
    return new zVXButton(picture(up, &magenta), picture(down, &magenta), 0, 0);
}

zVXButton* skin_button(const char* normal, const char* pressed, const char* over) {
    return make_pak_button(zString(normal), zString(pressed), zString(over));
}

// Pictures may be missing, so null is skipped here and the layout code can list its pieces without
// tests.
void place(zDrawBase* drawable, int x, int y) {
    if (drawable != nullptr) drawable->set_position(x, y);
}

// Moves the drawable for good, not just for this one drawing, which is why render_background() has
// to put the pieces back afterwards.
void draw_at(zDrawBase* drawable, zSurfaceBase& surface, int x, int y) {
    if (drawable == nullptr) return;
    drawable->set_position(x, y);
    drawable->draw(surface, 0);
}

void draw_bitmap(zSurfaceBase& surface, const zBitmapBase* bitmap, int x, int y) {
    if (bitmap != nullptr) surface.bitmap(*bitmap, x, y);
}

// By tool value - 1.
constexpr int tool_cursors[4] = {zVXChrome::cursor_hand, zVXChrome::cursor_text,
                                 zVXChrome::cursor_image, zVXChrome::cursor_zoom};

}  // namespace

zVXChrome::zVXChrome(zWindow& window)
    : window_(window), click_sound_([] { zVellixArchive::play_sound(zVXSound::click); }) {}

zVXChrome::~zVXChrome() {
    // While a tool is selected its button shows the selected face, selected_faces_ still points to
    // that face, and the button's normal face is held only in current_normal_face_. Each face must
    // be deleted exactly once, so what happens here depends on whether the button still exists.
    if (tool_ != 0) {
        zVXButton* button = tools_[tool_ - 1];
        if (!added_ || in_tree(button)) {
            // The selected face comes back to us and goes with the others below.
            button->set_content(current_normal_face_);
        } else {
            // The cleared tree deleted the button and the selected face it showed.
            selected_faces_[tool_ - 1] = nullptr;
            delete current_normal_face_;
        }
    }
    for (zPicture*& face : selected_faces_) delete face;
    // Each tile goes before the picture it was made from. Both pages share one parchment, so that
    // is deleted once, after the two of them.
    delete wood_tile_;
    delete wood_;
    delete sheet_;
    delete left_page_;
    delete right_page_;
    delete parchment_;
    // Once added, the pieces are the window tree's to delete; before that they are still owned
    // here.
    if (!added_) {
        for (const zPiece& piece : pieces_) delete piece.drawable;
    }
}

// Compares addresses only and never looks into the drawable, so it can be asked about a button
// that has already been deleted. Only the root's direct children are searched, which is where
// add_to_window() puts the pieces.
bool zVXChrome::in_tree(const zDrawBase* drawable) const {
    const zDrawGroup& root = window_.get_root();
    for (zUInt32 i = 0; i < root.get_count(); ++i)
        if (root.get_at(i) == drawable) return true;
    return false;
}

void zVXChrome::load() {
    // A second call does nothing, so no picture is loaded twice and no piece is lost.
    if (!pieces_.empty() || wood_ != nullptr) return;
    wood_ = picture("wood01.bmp");
    // The sizes given to the tiles here don't last: layout() sets the real ones.
    wood_tile_ = new zTile(wood_, 0, 18, 100, 100);
    sheet_ = picture("sheet final.bmp", &white);
    parchment_ = picture("parch01.bmp");
    left_page_ = new zTile(parchment_, 0, 0, 100, 100);
    right_page_ = new zTile(parchment_, 0, 0, 100, 100);

    // The pieces the tree holds, in the order it draws them.
    seal_ = skin_button("sealreg.bmp", "seal sel.bmp", "seal mouse.bmp");
    top_left_ = picture("tl.bmp");
    top_right_ = picture("tr.bmp");
    bottom_left_ = picture("bl.bmp");
    const char* bottom_names[4] = {"lthr01bl.bmp", "lthr02bl.bmp", "lthr01br.bmp", "lthr02br.bmp"};
    for (int i = 0; i < 4; ++i) bottom_strips_[i] = picture(bottom_names[i]);
    const char* side_names[4] = {"lthr01sl.bmp", "lthr02sl.bmp", "lthr01sr.bmp", "lthr02sr.bmp"};
    for (int i = 0; i < 4; ++i) side_strips_[i] = picture(side_names[i]);
    top_strips_[0] = picture("lthr01tr.bmp");
    top_strips_[1] = picture("lthr02tr.bmp");
    top_join_ = picture("lthr01tlc.bmp");
    bottom_right_ = picture("lthr01brcr.bmp");
    spine_bottom_ = picture("spineb.bmp");
    spine_top_ = picture("spinet.bmp");
    spine_strip_ = picture("c parch.bmp");
    page_corners_[0] = picture("TL cr.bmp", &magenta);
    page_corners_[1] = picture("TR cr.bmp", &magenta);
    previous_corner_ = corner_button("BL cr up.bmp", "BL cr dn.bmp");
    next_corner_ = corner_button("BR cr up.bmp", "BR cr dn.bmp");
    browse_ = skin_button("browsereg.bmp", "browsesel.bmp", "browsemouse.bmp");
    view_options_ = skin_button("viewreg.bmp", "viewsel.bmp", "viewmouse.bmp");
    search_ = skin_button("searchreg.bmp", "searchsel.bmp", "searchmouse.bmp");
    options_ = skin_button("optionreg.bmp", "optionsel.bmp", "optionmouse.bmp");
    bookmark_ = skin_button("bkmarkreg.bmp", "bkmarksel.bmp", "bkmarkmouse.bmp");
    go_to_ = skin_button("gotoreg.bmp", "gotosel.bmp", "gotomouse.bmp");
    struct ToolNames {
        int tool;
        const char* normal;
        const char* pressed;
        const char* selected;
    };
    const ToolNames tool_names[4] = {
        {tool_zoom, "zoomreg.bmp", "zoomsel.bmp", "zoommouse.bmp"},
        {tool_image, "grafxreg.bmp", "grafxsel.bmp", "grafxmouse.bmp"},
        {tool_hand, "handreg.bmp", "handsel.bmp", "handmouse.bmp"},
        {tool_text, "textreg.bmp", "textsel.bmp", "textmouse.bmp"},
    };
    // Stored by tool value, so the table's own order doesn't matter. The third picture isn't given
    // to the button; it waits in selected_faces_ until select_tool() swaps it in.
    for (const ToolNames& names : tool_names) {
        tools_[names.tool - 1] = corner_button(names.normal, names.pressed);
        selected_faces_[names.tool - 1] = picture(names.selected, &magenta);
    }
    // Loaded twice because each page needs a drawable with a position of its own.
    watermarks_[0] = picture("watermark.bmp");
    watermarks_[1] = picture("watermark.bmp");
    ribbon_ = skin_button("ribbonUP.bmp", "ribbonDN.bmp", "ribbonUP.bmp");

    // The names are the keys for find_piece(), and the browse view looks up "watermark right", so
    // renaming an entry can break a lookup elsewhere. Entries whose picture is missing stay in the
    // list as null.
    pieces_ = {
        {"seal", seal_},
        {"tl.bmp", top_left_},
        {"tr.bmp", top_right_},
        {"bl.bmp", bottom_left_},
        {"lthr01bl.bmp", bottom_strips_[0]},
        {"lthr02bl.bmp", bottom_strips_[1]},
        {"lthr01br.bmp", bottom_strips_[2]},
        {"lthr02br.bmp", bottom_strips_[3]},
        {"lthr01sl.bmp", side_strips_[0]},
        {"lthr02sl.bmp", side_strips_[1]},
        {"lthr01sr.bmp", side_strips_[2]},
        {"lthr02sr.bmp", side_strips_[3]},
        {"lthr01tr.bmp", top_strips_[0]},
        {"lthr02tr.bmp", top_strips_[1]},
        {"lthr01tlc.bmp", top_join_},
        {"lthr01brcr.bmp", bottom_right_},
        {"spineb.bmp", spine_bottom_},
        {"spinet.bmp", spine_top_},
        {"c parch.bmp", spine_strip_},
        {"TL cr.bmp", page_corners_[0]},
        {"TR cr.bmp", page_corners_[1]},
        {"previous", previous_corner_},
        {"next", next_corner_},
        {"browse", browse_},
        {"view options", view_options_},
        {"search", search_},
        {"options", options_},
        {"bookmark", bookmark_},
        {"go to", go_to_},
        {"zoom", tools_[tool_zoom - 1]},
        {"image", tools_[tool_image - 1]},
        {"hand", tools_[tool_hand - 1]},
        {"text", tools_[tool_text - 1]},
        {"watermark.bmp", watermarks_[0]},
        {"watermark right", watermarks_[1]},
        {"ribbon", ribbon_},
    };

    // The panel bitmaps are made for the window's surface, so the window needs one before load()
    // runs; a later call to load() returns early and doesn't fetch them.
    if (zSurfaceBase* surface = window_.get_surface(); surface != nullptr) {
        for (int i = 0; i < 12; ++i)
            panel_bitmaps_[i] = load_pak_bitmap(*surface, zString(panel_names[i]), nullptr);
    }
}

void zVXChrome::add_to_window() {
    // Needs load() to have run, and works once. From here on the destructor leaves the pieces to
    // the window's tree.
    if (added_ || wood_tile_ == nullptr) return;
    added_ = true;
    zSurfaceBase* surface = window_.get_surface();
    // The render step draws these itself.
    wood_tile_->attach_surface(surface);
    if (sheet_ != nullptr) sheet_->attach_surface(surface);
    // The page tiles as well: their parent gives them the window's coordinates.
    for (zTile* page : {left_page_, right_page_}) {
        // The tiles get the root as parent without being added to it, so the tree neither draws
        // nor deletes them; render_pages() and the destructor do that.
        page->set_parent(&window_.get_root());
        page->attach_surface(surface);
    }
    for (const zPiece& piece : pieces_) {
        if (piece.drawable == nullptr) continue;
        window_.add_drawable(piece.drawable);
        if (piece.drawable == seal_) seal_->set_size(100, 25);
    }
    place_pieces();
}

// Call it after load(), since buttons that don't exist yet are skipped. The table only points to
// the caller's functions, but each zVXCall keeps a copy, so the actions object may go away
// afterwards. An empty function makes its button do nothing.
void zVXChrome::wire_buttons(const zVXChromeActions& actions) {
    const std::pair<zVXButton*, const std::function<void()>*> clicks[] = {
        {previous_corner_, &actions.previous_page},
        {next_corner_, &actions.next_page},
        {browse_, &actions.browse},
        {options_, &actions.options},
        {search_, &actions.search},
        {bookmark_, &actions.bookmarks},
        {seal_, &actions.credits},
        {ribbon_, &actions.ribbon},
        {view_options_, &actions.view_options},
        {go_to_, &actions.go_to},
    };
    for (const auto& [button, action] : clicks) {
        if (button != nullptr) button->set_action(new zVXCall(*action));
    }
    for (int tool = tool_hand; tool <= tool_zoom; ++tool) {
        // Tools react to the press itself, not to the finished click. The call holds this object's
        // address, so the chrome must live as long as its tool buttons can be pressed.
        if (tools_[tool - 1] != nullptr)
            tools_[tool - 1]->set_on_press(new zVXCall([this, tool] { select_tool(tool, true); }));
    }
}

void zVXChrome::set_page_gadget(zPDF* page) {
    page_ = page;
    // A gadget that arrives after a tool was chosen takes over that tool and its cursor. With
    // tool_ at 0 nothing has been chosen yet and the gadget keeps its own.
    if (page_ == nullptr || tool_ == 0) return;
    page_->set_tool(tool_);
    page_->end_drag();
    if (page_->get_mouse() != nullptr)
        page_->get_mouse()->set_cursor(tool_cursors[tool_ - 1] + vx_color_cursors);
}

void zVXChrome::layout(int content_width, int content_height) {
    // Has to come first, because place_pieces() and the panel calculation read the new geometry.
    geometry_ = compute_chrome_geometry(content_width, content_height);
    if (wood_tile_ != nullptr) wood_tile_->set_size(content_width, content_height + 18);
    place_pieces();
    // Uses the left page's width and height, and the resulting panel serves for both pages. With
    // left = 20 and spine = 400 the width is 413 - 51 = 362.
    panel_ = compute_panel_geometry(geometry_.spine + 13 - (geometry_.left + 31),
                                    geometry_.bottom - (geometry_.top + 24));
}

// Sets all positions as fixed offsets from the five edges in geometry_. The strip offsets appear
// again in restore_repeated_pieces() and are continued in render_background(), so a change to one
// must be made in all three.
void zVXChrome::place_pieces() {
    const int top = geometry_.top, bottom = geometry_.bottom, left = geometry_.left;
    const int spine = geometry_.spine, right = geometry_.right;
    const int sheet_x = left - 3, sheet_y = top - 29;
    place(sheet_, sheet_x, sheet_y);
    place(top_left_, left, top);
    place(top_right_, right - 240, top);
    place(side_strips_[0], left - 3, top + 24);
    place(side_strips_[2], right + 3, top + 24);
    place(side_strips_[1], left - 3, top + 64);
    place(side_strips_[3], right + 3, top + 64);
    place(bottom_left_, left, bottom);
    place(bottom_right_, right, bottom);
    place(spine_top_, spine, top);
    place(spine_bottom_, spine, bottom);
    place(spine_strip_, spine + 13, top + 24);
    place(top_join_, left + 314, top);
    place(top_strips_[0], spine + 46, top);
    place(top_strips_[1], spine + 86, top);
    place(bottom_strips_[1], left + 274, bottom);
    place(bottom_strips_[0], left + 314, bottom);
    place(bottom_strips_[2], spine + 46, bottom);
    place(bottom_strips_[3], spine + 86, bottom);
    const int page_height = bottom - (top + 24);
    // The left page ends at spine + 13, exactly where the spine strip begins, and the right page
    // starts 20 further on. With spine = 400 and right = 800 the right page runs from 433 to 803.
    if (left_page_ != nullptr) {
        left_page_->set_position(left + 31, top + 24);
        left_page_->set_size(spine + 13 - (left + 31), page_height);
    }
    if (right_page_ != nullptr) {
        right_page_->set_position(spine + 33, top + 24);
        right_page_->set_size(right + 3 - (spine + 33), page_height);
    }
    place(page_corners_[0], left, top);
    place(page_corners_[1], right - 46, top);
    place(previous_corner_, left, bottom - 41);
    place(next_corner_, right - 46, bottom - 41);
    place(browse_, left + 114, top + 1);
    place(search_, left + 224, top + 1);
    place(view_options_, left + 114, bottom + 18);
    place(go_to_, left + 224, bottom + 18);
    place(bookmark_, right - 240, top + 1);
    place(options_, right - 120, top + 1);
    // The four tool buttons stand 41 apart, from right - 240 to right - 117.
    place(tools_[tool_hand - 1], right - 240, bottom + 18);
    place(tools_[tool_zoom - 1], right - 199, bottom + 18);
    place(tools_[tool_image - 1], right - 158, bottom + 18);
    place(tools_[tool_text - 1], right - 117, bottom + 18);
    place(ribbon_, spine + 14, top - 23);
    place(seal_, sheet_x + 130, sheet_y);
    // Comes after the tiles are placed, since it reads their position and size. A tile at x = 51
    // that is 362 wide puts its watermark at 51 + (362 - 237) / 2 = 113.
    for (int page = 0; page < 2; ++page) {
        const zTile* tile = page == 0 ? left_page_ : right_page_;
        if (tile == nullptr) continue;
        place(watermarks_[page], tile->get_x() + (tile->get_width() - watermark_width) / 2,
              tile->get_y() + (tile->get_height() - watermark_height) / 2);
    }
}

// render_background() uses these pieces as stamps and leaves each at its last stamped place.
// Without this step the window's tree would draw them there, and the first rows and columns of the
// frame would stay bare.
void zVXChrome::restore_repeated_pieces() {
    const int top = geometry_.top, bottom = geometry_.bottom, left = geometry_.left;
    const int spine = geometry_.spine, right = geometry_.right;
    place(spine_strip_, spine + 13, top + 24);
    place(side_strips_[0], left - 3, top + 24);
    place(side_strips_[2], right + 3, top + 24);
    place(side_strips_[1], left - 3, top + 64);
    place(side_strips_[3], right + 3, top + 64);
    place(top_join_, left + 314, top);
    place(top_strips_[0], spine + 46, top);
    place(top_strips_[1], spine + 86, top);
    place(bottom_strips_[1], left + 274, bottom);
    place(bottom_strips_[0], left + 314, bottom);
    place(bottom_strips_[2], spine + 46, bottom);
    place(bottom_strips_[3], spine + 86, bottom);
}

void zVXChrome::get_page_tile_position(int page, int& x, int& y) const {
    const zTile* tile = page == 0 ? left_page_ : right_page_;
    // Without a tile the answer comes from the same offsets place_pieces() uses. Any page other
    // than 0 means the right one.
    if (tile == nullptr) {
        x = page == 0 ? geometry_.left + 31 : geometry_.spine + 33;
        y = geometry_.top + 24;
        return;
    }
    x = tile->get_x();
    y = tile->get_y();
}

void zVXChrome::render_background(zSurfaceBase& surface) {
    const int top = geometry_.top, bottom = geometry_.bottom, left = geometry_.left;
    const int spine = geometry_.spine, right = geometry_.right;
    // Painted from back to front: wood, then sheet, then strips. The spine strip is stamped at the
    // second row here because the tree draws only its first, at top + 24.
    if (wood_tile_ != nullptr) wood_tile_->draw(surface, 0);
    if (sheet_ != nullptr) sheet_->draw(surface, 0);
    draw_at(spine_strip_, surface, spine + 13, top + 64);

    // Rows beyond the two the tree draws, alternating the pictures from row 1's.
    int y = top + 104;
    // The tree covers the side rows at top + 24 and top + 64, so row 3 starts at top + 104. With
    // five rows, this adds strips at 104, 144 and 184 below the top, using pairs 0, 1 and 0.
    for (int row = 3; row <= geometry_.rows; ++row, y += 40) {
        const int pair = row % 2 == 1 ? 0 : 1;
        draw_at(side_strips_[pair], surface, left - 3, y);
        draw_at(side_strips_[2 + pair], surface, right + 3, y);
        draw_at(spine_strip_, surface, spine + 13, y);
    }

    // Columns beyond the first, on both sides of the spine; the bottom right runs on past the
    // top strips, under the right corner's width.
    int x1 = spine + 126, x2 = left + 354;
    int column = 2;
    for (; column <= geometry_.columns; ++column, x1 += 40, x2 += 40) {
        // Carries on the alternation of the strips the tree draws. On the right of the spine those
        // stand at 46 and 86, so column 2 falls at 126 and takes the first picture again.
        const bool odd = column % 2 == 1;
        zPicture* top_strip = top_strips_[odd ? 1 : 0];
        zPicture* bottom_left_strip = bottom_strips_[odd ? 0 : 1];
        zPicture* bottom_right_strip = bottom_strips_[odd ? 3 : 2];
        draw_at(top_join_, surface, x2, top);
        draw_at(bottom_left_strip, surface, x2, bottom);
        draw_at(top_strip, surface, x1, top);
        draw_at(bottom_right_strip, surface, x1, bottom);
    }
    // Continues with the column and x1 the first loop ended on. Six strips of 40 make 240, the
    // same distance the top right corner is set in from the right edge. With four columns, this
    // loop draws columns 5 to 10.
    for (; column <= geometry_.columns + 6; ++column, x1 += 40)
        draw_at(bottom_strips_[column % 2 == 1 ? 3 : 2], surface, x1, bottom);

    restore_repeated_pieces();
}

void zVXChrome::render_pages(zSurfaceBase& surface, bool panel_frame) {
    for (zTile* tile : {left_page_, right_page_}) {
        if (tile == nullptr) continue;
        tile->draw(surface, 0);
    }
    if (!panel_frame) return;
    // A second pass, so that both pages are painted before either frame goes on top. The shifted
    // origin lets draw_panel_frame() work in page coordinates and serve both pages.
    for (zTile* tile : {left_page_, right_page_}) {
        if (tile == nullptr) continue;
        zOriginGuard origin(surface, tile->get_x(), tile->get_y());
        draw_panel_frame(surface);
    }
}

void zVXChrome::draw_panel_frame(zSurfaceBase& surface) {
    const zVXPanelGeometry& p = panel_;
    const zBitmapBase* const* b = panel_bitmaps_;
    // Rows are spaced by the height of one right-hand strip. If that bitmap is missing the height
    // is 0 and the rows don't move down.
    const int row_height =
        b[side_right_1] != nullptr ? static_cast<int>(b[side_right_1]->get_height()) : 0;
    draw_bitmap(surface, b[corner_left], p.x0, p.y0);
    const int xr = p.x0 + 84 * p.nx + 2 * p.dx + 128;
    draw_bitmap(surface, b[corner_right], xr, p.y0);
    // y carries on past the loop to place the bottom corners. With y0 = 10, a strip height of 40
    // and ny = 3, rows start at 36, 76 and 116 and the corners at 156.
    int y = p.y0 + 26;
    for (int i = 1; i <= p.ny; ++i, y += row_height) {
        const bool odd = i % 2 == 1;
        draw_bitmap(surface, b[odd ? side_left_2 : side_left_1], p.x0, y);
        draw_bitmap(surface, b[odd ? side_right_1 : side_right_2], xr + 10, y);
    }
    draw_bitmap(surface, b[bottom_left], p.x0, y);
    draw_bitmap(surface, b[bottom_right], xr + 10, y);
    // The top edge grows inwards from both corners, 42 at a time, which is where the 84 per step
    // in xr comes from. With x0 = 10 and xr = 398, three steps put the left strips at 46, 88 and
    // 130 and the right ones at 366, 324 and 282; the closing pieces follow at 172 and 278.
    int xa = p.x0 + 36, xb = xr - 32;
    for (int i = 1; i <= p.nx; ++i, xa += 42, xb -= 42) {
        draw_bitmap(surface, b[top_left_2], xa, p.y0);
        draw_bitmap(surface, b[top_right_1], xb, p.y0);
    }
    draw_bitmap(surface, b[top_left_1], xa, p.y0);
    draw_bitmap(surface, b[top_right_2], xb + 38, p.y0);
}

bool zVXChrome::select_tool(int tool, bool play_sound) {
    // Answers false, with no sound and no change, for a value out of range or the tool already
    // selected.
    if (tool < tool_hand || tool > tool_zoom || tool == tool_) return false;
    if (play_sound && click_sound_) click_sound_();
    // A gadget that already has this tool is left alone. Otherwise the drag is ended, so that one
    // begun with the old tool doesn't go on under the new one.
    if (page_ != nullptr && page_->get_tool() != tool) {
        page_->set_tool(tool);
        page_->end_drag();
    }
    // The old button must get its normal face back before the new one gives its own up, because
    // current_normal_face_ holds only one. Going from tool 1 to tool 4, button 1 returns its
    // selected face to slot 0, then button 4 shows the face from slot 3 and its normal face is
    // kept.
    if (tool_ != 0 && tools_[tool_ - 1] != nullptr)
        selected_faces_[tool_ - 1] =
            static_cast<zPicture*>(tools_[tool_ - 1]->set_content(current_normal_face_));
    zVXButton* button = tools_[tool - 1];
    current_normal_face_ =
        button != nullptr ? button->set_content(selected_faces_[tool - 1]) : nullptr;
    tool_ = tool;
    if (page_ != nullptr && page_->get_mouse() != nullptr)
        page_->get_mouse()->set_cursor(tool_cursors[tool - 1] + vx_color_cursors);
    return true;
}

zVXButton* zVXChrome::get_tool_button(int tool) const {
    return tool >= tool_hand && tool <= tool_zoom ? tools_[tool - 1] : nullptr;
}

zDrawBase* zVXChrome::find_piece(const char* name) const {
    const zString wanted(name);
    for (const zPiece& piece : pieces_)
        if (zString(piece.name) == wanted) return piece.drawable;
    // The sheet is not among the pieces, as the render step draws it, so it is answered
    // separately. Null means an unknown name or a picture that is missing.
    if (wanted == zString("sheet final.bmp")) return sheet_;
    return nullptr;
}
