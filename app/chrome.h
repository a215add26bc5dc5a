#pragma once
// zVXChrome: the open book the main window is drawn as. It owns the book's pictures and buttons,
// places them by the geometry for the window's size, paints the leather pieces that repeat with
// that size, and draws the parchment frame around a panel view. The main window keeps one and
// hands it the tree it adds the pieces to.

#include <functional>
#include <vector>

#include "app/chrome_geometry.h"

class zBitmapBase;
class zDrawBase;
class zPDF;
class zPicture;
class zSurfaceBase;
class zTile;
class zVXButton;
class zWindow;

struct zVXChromeActions {
    std::function<void()> previous_page;
    std::function<void()> next_page;
    std::function<void()> browse;
    std::function<void()> options;
    std::function<void()> search;
    std::function<void()> bookmarks;
    std::function<void()> credits;
    std::function<void()> ribbon;
    std::function<void()> view_options;
    std::function<void()> go_to;
};

class zVXChrome {
public:
    // The tools' page-gadget values and the cursors they show (before the colour offset).
    static constexpr int tool_hand = 1;
    static constexpr int tool_text = 2;
    static constexpr int tool_image = 3;
    static constexpr int tool_zoom = 4;
    static constexpr int cursor_hand = 156;
    static constexpr int cursor_zoom = 154;
    static constexpr int cursor_text = 162;
    static constexpr int cursor_image = 160;

    explicit zVXChrome(zWindow& window);
    // Gives the current tool button its normal face back and deletes what the window's tree
    // does not hold. Safe before or after the tree is cleared, not after the window is gone.
    ~zVXChrome();
    zVXChrome(const zVXChrome&) = delete;
    zVXChrome& operator=(const zVXChrome&) = delete;

    // The pictures, buttons and panel bitmaps from the skin dictionary; a name the skin lacks
    // leaves its piece empty. Needs the window's surface for the panel bitmaps.
    void load();
    // Adds every piece after the title bar to the window's tree, in drawing order; the pieces
    // the render step draws itself are only attached.
    void add_to_window();
    void wire_buttons(const zVXChromeActions& actions);
    // The gadget the tools act on; null leaves the tools acting on nothing but their faces.
    void set_page_gadget(zPDF* page);

    // Computes the geometry for the content size (client height less the title bar) and places
    // every piece by it.
    void layout(int content_width, int content_height);
    const zVXChromeGeometry& get_geometry() const { return geometry_; }
    const zVXPanelGeometry& get_panel_geometry() const { return panel_; }
    // The left (0) or right (2) page tile's position in client coordinates.
    void get_page_tile_position(int page, int& x, int& y) const;

    // Wood, sheet and the repeated leather and spine pieces, ahead of the current view.
    void render_background(zSurfaceBase& surface);
    // The page tiles, then the panel frame over each when asked.
    void render_pages(zSurfaceBase& surface, bool panel_frame);
    // At the surface's current origin, which is a page tile's position.
    void draw_panel_frame(zSurfaceBase& surface);

    // False when the tool is already the current one (nothing changes, no sound).
    bool select_tool(int tool, bool play_sound);
    int get_tool() const { return tool_; }
    // What a tool change plays; by default the click sound, while the sounds are on.
    void set_click_sound(std::function<void()> sound) { click_sound_ = std::move(sound); }

    // ---- for the main window and the tests

    zTile* get_wood_tile() const { return wood_tile_; }
    zTile* get_page_tile(int page) const { return page == 0 ? left_page_ : right_page_; }
    zVXButton* get_tool_button(int tool) const;
    zVXButton* get_previous_corner() const { return previous_corner_; }
    zVXButton* get_next_corner() const { return next_corner_; }
    zVXButton* get_browse_button() const { return browse_; }
    zVXButton* get_search_button() const { return search_; }
    zVXButton* get_bookmark_button() const { return bookmark_; }
    zVXButton* get_options_button() const { return options_; }
    zVXButton* get_view_options_button() const { return view_options_; }
    zVXButton* get_go_to_button() const { return go_to_; }
    zVXButton* get_ribbon_button() const { return ribbon_; }
    zVXButton* get_seal_button() const { return seal_; }
    // A piece by its skin name ("tl.bmp", "lthr01sl.bmp", "watermark.bmp" the left one,
    // "watermark right" the right one); null when unknown or not loaded.
    zDrawBase* find_piece(const char* name) const;

private:
    struct zPiece {
        const char* name;
        zDrawBase* drawable;
    };

    void place_pieces();
    void restore_repeated_pieces();
    bool in_tree(const zDrawBase* drawable) const;

    zWindow& window_;
    zVXChromeGeometry geometry_;
    zVXPanelGeometry panel_;
    zPDF* page_ = nullptr;
    int tool_ = 0;

    zPicture* wood_ = nullptr;
    zTile* wood_tile_ = nullptr;
    zPicture* sheet_ = nullptr;
    zPicture* parchment_ = nullptr;
    zTile* left_page_ = nullptr;
    zTile* right_page_ = nullptr;
    zPicture* spine_strip_ = nullptr;
    zPicture* top_left_ = nullptr;
    zPicture* top_right_ = nullptr;
    zPicture* bottom_left_ = nullptr;
    zPicture* bottom_strips_[4] = {};  // lthr01bl, lthr02bl, lthr01br, lthr02br
    zPicture* side_strips_[4] = {};    // lthr01sl, lthr02sl, lthr01sr, lthr02sr
    zPicture* top_strips_[2] = {};     // lthr01tr, lthr02tr
    zPicture* top_join_ = nullptr;
    zPicture* bottom_right_ = nullptr;
    zPicture* spine_bottom_ = nullptr;
    zPicture* spine_top_ = nullptr;
    zPicture* page_corners_[2] = {};  // TL cr, TR cr
    zPicture* watermarks_[2] = {};
    zVXButton* previous_corner_ = nullptr;
    zVXButton* next_corner_ = nullptr;
    zVXButton* view_options_ = nullptr;
    zVXButton* go_to_ = nullptr;
    zVXButton* browse_ = nullptr;
    zVXButton* options_ = nullptr;
    zVXButton* search_ = nullptr;
    zVXButton* bookmark_ = nullptr;
    zVXButton* ribbon_ = nullptr;
    zVXButton* seal_ = nullptr;
    // By tool value - 1: hand, text, image, zoom.
    zVXButton* tools_[4] = {};
    zPicture* selected_faces_[4] = {};
    zDrawBase* current_normal_face_ = nullptr;
    // The panel frame's surface bitmaps, in the order of their names in chrome.cpp.
    zBitmapBase* panel_bitmaps_[12] = {};
    std::vector<zPiece> pieces_;
    std::function<void()> click_sound_;
    bool added_ = false;
};
