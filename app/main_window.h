#pragma once
// zVXMainWindow: the program's one top-level window, an open book on a desk. Its constructor
// loads the data (browse tree, bookmarks, skin dictionary), builds the issue index, the views,
// the chrome and the keyboard handler, places the window where it was last closed and shows the
// last page read or the welcome view. Its destructor ends the program: it stores the restored
// geometry, deletes the views before the data they point into, and runs the shut-down.
//
// Views that later parts of the program build are plugged in through makers: a kind without a
// maker has no view, and showing it does nothing.

#include <cstdint>
#include <memory>

#include "app/chrome_geometry.h"
#include "foundation/dictionary.h"
#include "foundation/string.h"
#include "ui/window.h"
#include "windows/geometry.h"

class zDynamicArray;
class zIni;
class zVXChrome;
class zVXIssue;
class zVXKeyboard;
class zVXMainWindow;
class zVXPDFView;
class zVXSearchEngine;
class zVXStartupWindow;
class zVXTitleBar;
class zVXViewBase;

// In the order the main window creates them.
enum class zVXViewKind {
    options,
    bookmarks,
    browse,
    search,
    page,
    view_options,
    go_to,
    ribbon,
    credits,
    welcome,
};
inline constexpr int vx_view_kind_count = 10;

// Makes the view of a kind for the main window being built; null: no view. Answers the
// previous maker. The page view is always the main window's own zVXPDFView: a maker for the
// page kind is not asked.
using zVXViewMaker = zVXViewBase* (*)(zVXMainWindow& main_window);
zVXViewMaker set_view_maker(zVXViewKind kind, zVXViewMaker maker);
zVXViewMaker get_view_maker(zVXViewKind kind);

// What quit asks of the search view, which implements it. When a run returns and finds
// zVXMainWindow::is_quitting(), the search view calls finish_quit itself.
class zVXSearchRun {
public:
    virtual ~zVXSearchRun() = default;
    // The count of issues still to search is not 0.
    virtual bool is_search_running() const = 0;
    // Sets that count to 0, which ends the run at its next issue.
    virtual void stop_search() = 0;
};

// Where the window opens.
struct zVXWindowPosition {
    int x = 0;
    int y = 0;
    int width = 785;
    int height = 570;
};
// [Position] of the settings file for a screen of that size: a size below the minimum or not
// less than the screen's, or a corner less than 32 pixels from the screen's far edge or before
// its near one, is clamped and the clamped value written back. Missing keys get their defaults
// written.
zVXWindowPosition read_window_position(const zIni& ini, int screen_width, int screen_height);

class zVXMainWindow : public zWindow {
public:
    static constexpr int class_id = 18004;
    static constexpr int title_bar_height = 18;
    static constexpr int minimum_width = 785;
    static constexpr int minimum_height = 570;
    // Pushed while quitting, plus ColorCursors.
    static constexpr int busy_cursor = 152;
    static constexpr int icon_resource = 101;

    // Takes the splash window (deleted at the end of construction; may be null) and the search
    // engine (deleted first by the destructor; may be null). Throws the data file's error when
    // browse.db or vellix.pak is missing or damaged, leaving nothing behind.
    zVXMainWindow(zVXStartupWindow* splash, zVXSearchEngine* engine);
    // Memberwise: the copy shares every pointer and deletes none of them.
    zVXMainWindow(const zVXMainWindow& other);
    ~zVXMainWindow() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a memberwise copy; other: "zVXMainWindow - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Content size, title bar, wood tile, chrome and current view follow the client size; the
    // restored geometry is remembered while the window is neither minimised nor maximised.
    int on_size(int width, int height, unsigned size_type) override;
    int dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                         vxp::LResult& result) override;
    // The frame: the chrome's background, the current view's hook, the page tiles (with the
    // panel frame for a panel view), then the tree.
    void render(int elapsed) override;

    // ---- quitting

    // The title bar's quit, Ctrl+Q and Alt+F4: nothing while quitting already or while a modal
    // dialog runs; a running search is stopped and finishes the quit when its run returns.
    void quit();
    // The busy cursor and the posted deferred delete (the window goes when it arrives).
    void finish_quit();
    static bool is_quitting();
    // The modal-dialog flag; the dialogs set it while they run.
    static bool is_modal_dialog_running();
    static void set_modal_dialog_running(bool running);

    // ---- data

    // The issue index's record for the name, compared without regard to case; null when none.
    zVXIssue* find_issue(const zString& name) const;
    const zDictionary& get_issue_index() const { return issue_index_; }
    // The contents of browse.db (the root node).
    zDynamicArray* get_browse_tree() const { return browse_tree_; }
    // The contents of bookmark.db; null when the file was absent.
    zDynamicArray* get_bookmark_list() const { return bookmark_list_; }

    // ---- views

    zVXViewBase* get_view(zVXViewKind kind) const;
    zVXPDFView* get_page_view() const { return page_view_; }
    zVXViewBase* get_options_view() const { return get_view(zVXViewKind::options); }
    zVXViewBase* get_bookmark_view() const { return get_view(zVXViewKind::bookmarks); }
    zVXViewBase* get_browse_view() const { return get_view(zVXViewKind::browse); }
    zVXViewBase* get_search_view() const { return get_view(zVXViewKind::search); }
    zVXViewBase* get_view_options_popup() const { return get_view(zVXViewKind::view_options); }
    zVXViewBase* get_go_to_popup() const { return get_view(zVXViewKind::go_to); }
    zVXViewBase* get_ribbon_popup() const { return get_view(zVXViewKind::ribbon); }
    zVXViewBase* get_credits_view() const { return get_view(zVXViewKind::credits); }
    zVXViewBase* get_welcome_view() const { return get_view(zVXViewKind::welcome); }
    // The view's show; nothing for a kind without a view.
    void show_view(zVXViewKind kind);
    zVXViewBase* get_current_view() const { return current_view_; }
    void set_current_view(zVXViewBase* view) { current_view_ = view; }
    bool is_page_view_current() const;
    // One of the three popups.
    bool is_popup(const zVXViewBase* view) const;

    // ---- geometry (valid after the first layout)

    zWindow& as_window() { return *this; }
    int get_content_width() const { return content_width_; }
    int get_content_height() const { return content_height_; }
    const zVXChromeGeometry& get_chrome_geometry() const;
    const zVXContentRect& get_content_rect() const;
    const zVXPanelGeometry& get_panel_geometry() const;
    // The left (0) or right (2) page tile's position, in client coordinates.
    void get_page_tile_position(int page, int& x, int& y) const;
    // The left (0) or right (2) page tile's size.
    void get_page_tile_size(int page, int& width, int& height) const;
    // The screen rectangle the window has when neither minimised nor maximised.
    const zRectangle& get_restored_rectangle() const { return restored_; }

    // ---- parts

    zVXChrome* get_chrome() const { return chrome_; }
    zVXTitleBar* get_title_bar() const { return title_bar_; }
    zVXKeyboard* get_keyboard() const { return keyboard_; }

    // The one main window while it exists, else null.
    static zVXMainWindow* get_main_window();

private:
    zVXMainWindow(const zVXWindowPosition& at, zVXStartupWindow* splash, zVXSearchEngine* engine);
    void build(zVXStartupWindow* splash);
    void load_data(zVXStartupWindow* splash);
    void build_issue_index(const zDynamicArray& root);
    void create_views();
    // made: the construction ended, so the program ends with the window.
    void tear_down(bool made);
    void delete_views();
    void delete_data();
    void remember_restored();
    void write_position();
    static void status(zVXStartupWindow* splash, const char* text);

    zDynamicArray* bookmark_list_ = nullptr;
    zDictionary issue_index_;
    zDynamicArray* browse_tree_ = nullptr;
    zVXViewBase* current_view_ = nullptr;
    zVXViewBase* views_[vx_view_kind_count] = {};
    zVXPDFView* page_view_ = nullptr;
    zVXTitleBar* title_bar_ = nullptr;
    int content_width_ = 0;
    int content_height_ = 0;
    zVXChrome* chrome_ = nullptr;
    zVXKeyboard* keyboard_ = nullptr;
    zVXSearchEngine* engine_ = nullptr;
    zRectangle restored_;
    bool delete_posted_ = false;
    bool is_copy_ = false;
};

// The maker start-up runs (set_main_window_maker): builds the main window and hands it the
// splash and the engine.
bool make_main_window(zVXStartupWindow* splash, zVXSearchEngine* engine);
