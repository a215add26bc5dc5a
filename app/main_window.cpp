/*
 * Builds the program's main window, owns its data and views, and takes them down again.
 * Construction reads the saved position, loads the node files, creates the views through a table
 * of makers, then adds the frame graphics and shows the first view. Those makers have to be set
 * beforehand, since the table is read just once per window. Size messages and frames are passed to
 * the chrome and the current view. Quitting only posts a delete, and the destructor later does the
 * real work through the same tear-down that a failed construction uses.
 */
#include "app/main_window.h"

#include <memory>
#include <new>
#include <string>

#include "app/application.h"
#include "app/chrome.h"
#include "app/keyboard.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "app/title_bar.h"
#include "app/view_base.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/data_block.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "system/data_file.h"
#include "system/file_core.h"
#include "system/ini.h"
#include "ui/mouse.h"
#include "ui/tile.h"

VX_REGISTER_CLASS(18004, 22);

namespace {

// State shared by the whole program. build sets main_window before any view is made, quit sets
// quitting, and tear_down resets both.
zVXMainWindow* main_window = nullptr;
bool quitting = false;
bool modal_dialog_running = false;
// Indexed by view kind. An empty entry means that create_views makes no view of that kind.
zVXViewMaker view_makers[vx_view_kind_count] = {};

// The geometry getters return references, so they need objects that outlive the call for the time
// when there is no chrome.
const zVXChromeGeometry no_geometry{};
const zVXPanelGeometry no_panel{};

// Letters of Windows-1252 text in upper case: ASCII and the accented Latin-1 range.
zString upper_copy(const zString& text) {
    std::string out = text.c_str();
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Lower and upper case lie 0x20 apart in both ranges: 0xE9 becomes 0xC9. 0xF7 is the
        // division sign, not a letter, and 0xFF is left out because 0xFF - 0x20 is 0xDF, a
        // different letter.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = static_cast<char>(u - 0x20);
    }
    return zString(out.c_str());
}

// The browse tree's and the bookmarks' nodes nest: every node array is deleted with what it
// holds. Deep trees are walked with a stack of their own.
void delete_node_tree(zDynamicArray* root) {
    if (root == nullptr) return;
    // Nodes still to be searched wait in pending; those already searched are collected in nodes.
    // Recursion would use call stack in proportion to the depth of the file's tree.
    std::vector<zDynamicArray*> pending{root};
    std::vector<zDynamicArray*> nodes;
    while (!pending.empty()) {
        zDynamicArray* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        for (zUInt32 i = 0; i < node->length(); ++i) {
            zObjectBase* element = node->get(i);
            // A nested node is queued, whereas a leaf is deleted at once. Either way the slot is
            // set to null, so no array still points at something deleted when it is cleared below.
            if (auto* child = dynamic_cast<zDynamicArray*>(element))
                pending.push_back(child);
            else
                delete element;
            (*node)[i] = nullptr;
        }
    }
    for (zDynamicArray* node : nodes) {
        node->clear();
        delete node;
    }
}

// The data file's root block as a node tree; the file's own errors travel out.
zDynamicArray* read_node_file(const zString& path) {
    // Opens an existing file only, so a missing one is an error and not a new empty file.
    zDataFile file(path, zFileSettings(1, 0, zFileSettings::open_existing), zFileAttributes());
    std::unique_ptr<zDataBlock> block(file.read_new(nullptr, 0));
    // Not a list at its root: as damaged as a wrong size.
    if (block == nullptr || block->get_block_class_id() != zDynamicArray::class_id)
        throw zDataBlockEx(3);
    // The caller owns the new tree. The block is freed on return, and also when this constructor
    // throws.
    return new zDynamicArray(*block);
}

zVXOptions* settings() {
    return zVellixArchive::get_options();
}

}  // namespace

// Returns the maker it replaces so that the caller can put it back. Views that exist already are
// not affected.
zVXViewMaker set_view_maker(zVXViewKind kind, zVXViewMaker maker) {
    zVXViewMaker& slot = view_makers[static_cast<int>(kind)];
    zVXViewMaker previous = slot;
    slot = maker;
    return previous;
}

zVXViewMaker get_view_maker(zVXViewKind kind) {
    return view_makers[static_cast<int>(kind)];
}

// ---- construction

namespace {

// Runs before the window exists, because the base class needs the position to be constructed.
// Without options the default position is used.
zVXWindowPosition settings_position() {
    const vxp::Rect screen = vxp::get_screen_rect();
    zVXOptions* options = settings();
    if (options == nullptr) return zVXWindowPosition();
    return read_window_position(options->get_ini(), screen.width(), screen.height());
}

}  // namespace

// Delegates so that the settings are read once and all four values come from the same reading.
zVXMainWindow::zVXMainWindow(zVXStartupWindow* splash, zVXSearchEngine* engine)
    : zVXMainWindow(settings_position(), splash, engine) {}

zVXMainWindow::zVXMainWindow(const zVXWindowPosition& at, zVXStartupWindow* splash,
                             zVXSearchEngine* engine)
    : zWindow(at.x, at.y, at.width, at.height), engine_(engine) {
    // Gives restored_ a usable rectangle before build, during which size messages may already
    // update it.
    restored_ = get_rectangle();
    try {
        build(splash);
    } catch (...) {
        // No destructor runs for a window that was never made: undo here, views first.
        if (splash != nullptr) delete splash;
        // With false, tear_down skips the exit sound, the saving of the position and the shutting
        // down of the application. The search engine is still released, so the caller must not
        // delete it after an exception.
        tear_down(false);
        throw;
    }
}

// The copy points at the same views, trees and chrome as the original. is_copy_ makes its
// destructor return early, since otherwise they would be deleted twice.
zVXMainWindow::zVXMainWindow(const zVXMainWindow& other)
    : zWindow(other),
      bookmark_list_(other.bookmark_list_),
      issue_index_(other.issue_index_),
      browse_tree_(other.browse_tree_),
      current_view_(other.current_view_),
      page_view_(other.page_view_),
      title_bar_(other.title_bar_),
      content_width_(other.content_width_),
      content_height_(other.content_height_),
      chrome_(other.chrome_),
      keyboard_(other.keyboard_),
      engine_(other.engine_),
      restored_(other.restored_),
      is_copy_(true) {
    for (int i = 0; i < vx_view_kind_count; ++i) views_[i] = other.views_[i];
}

// A value that has to be corrected is also written back, so the file agrees with the window that
// is opened. Values within range cause no write.
zVXWindowPosition read_window_position(const zIni& ini, int screen_width, int screen_height) {
    const zString section("Position");
    auto write = [&](const char* key, int value) {
        ini.write_string(zString(key), zString(32, "%d", value), section);
    };
    zVXWindowPosition at;
    at.height = ini.read_int(zString("Height"), zVXMainWindow::minimum_height, section);
    if (at.height < zVXMainWindow::minimum_height) {
        at.height = zVXMainWindow::minimum_height;
        write("Height", at.height);
    } else if (at.height > screen_height - 1) {
        // The largest height is one less than the screen's: 1079 on a screen 1080 high. The width
        // follows the same rule.
        at.height = screen_height - 1;
        write("Height", at.height);
    }
    at.width = ini.read_int(zString("Width"), zVXMainWindow::minimum_width, section);
    if (at.width < zVXMainWindow::minimum_width) {
        at.width = zVXMainWindow::minimum_width;
        write("Width", at.width);
    } else if (at.width > screen_width - 1) {
        at.width = screen_width - 1;
        write("Width", at.width);
    }
    at.x = ini.read_int(zString("X"), 0, section);
    // At least 32 pixels must remain between the left edge and the end of the screen. On a width
    // of 1024 an X of 992 is kept, as 992 + 32 = 1024, while 993 goes back to 0. Y is treated
    // likewise.
    if (at.x < 0 || at.x + 32 > screen_width) {
        at.x = 0;
        write("X", at.x);
    }
    at.y = ini.read_int(zString("Y"), 0, section);
    if (at.y < 0 || at.y + 32 > screen_height) {
        at.y = 0;
        write("Y", at.y);
    }
    return at;
}

// Both the splash and its status sink may be missing; the text is then dropped.
void zVXMainWindow::status(zVXStartupWindow* splash, const char* text) {
    if (splash == nullptr) return;
    if (zVXLoadStatus* sink = splash->get_load_status()) sink->set_status_text(zString(text));
}

// The order matters. Data comes before the views, which may use it, and the chrome must exist
// before its buttons are wired and before the layout. An exception at any step before the end
// travels to the constructor, which undoes what has been built so far.
void zVXMainWindow::build(zVXStartupWindow* splash) {
    issue_index_.clear();
    self_delete_ = 1;
    keyboard_ = new zVXKeyboard(*this);
    load_data(splash);

    status(splash, "Creating Views...");
    // Set before the views are made, so that get_main_window already answers while their
    // constructors run.
    main_window = this;
    create_views();

    status(splash, "Loading Bitmaps...");
    chrome_ = new zVXChrome(*this);
    chrome_->load();

    set_title(zString("Vellix Archive"));
    if (get_surface() != nullptr) get_surface()->set_back_colour(zColour(0, 0, 0));
    set_icon(icon_resource);

    title_bar_ = new zVXTitleBar();
    title_bar_->set_quit_action([this] { quit(); });
    add_drawable(title_bar_);
    chrome_->add_to_window();

    status(splash, "Initializing GUI...");
    zVXChromeActions actions;
    // The handlers look page_view_ up at each click and test it, because it becomes null once the
    // views are deleted.
    actions.previous_page = [this] {
        if (page_view_ != nullptr) page_view_->previous_page();
    };
    actions.next_page = [this] {
        if (page_view_ != nullptr) page_view_->next_page();
    };
    actions.browse = [this] { show_view(zVXViewKind::browse); };
    actions.options = [this] { show_view(zVXViewKind::options); };
    actions.search = [this] { show_view(zVXViewKind::search); };
    actions.bookmarks = [this] { show_view(zVXViewKind::bookmarks); };
    actions.credits = [this] { show_view(zVXViewKind::credits); };
    actions.ribbon = [this] { show_view(zVXViewKind::ribbon); };
    actions.view_options = [this] { show_view(zVXViewKind::view_options); };
    actions.go_to = [this] { show_view(zVXViewKind::go_to); };
    chrome_->wire_buttons(actions);
    min_size_ = 1;
    min_width_ = minimum_width;
    min_height_ = minimum_height;
    set_resizable(true);
    vxp::set_focus(get_window());

    page_view_->show();
    // The chrome gets the gadget before a tool is selected, so the selection has a gadget to apply
    // to.
    chrome_->set_page_gadget(page_view_->get_gadget());
    chrome_->select_tool(zVXChrome::tool_hand, false);

    status(splash, "Initializing GUI - Drawing...");
    // The client size is known now: lay everything out once before the first frame.
    const zArea client = get_client_area();
    on_size(client.get_width(), client.get_height(), vxp::size_type::restored);
    set_frame_timer(true, 0);
    tick();

    bool resumed = false;
    if (settings() != nullptr && settings()->get_text("Resume") == "on") {
        try {
            // A failed resume is reported but does not stop start-up: resumed stays false and the
            // welcome view is shown instead.
            resumed = page_view_->resume();
        } catch (const zExceptionBase&) {
            report_caught_exception();
        }
    }
    if (!resumed) show_view(zVXViewKind::welcome);

    if (splash != nullptr) {
        // The splash type need not be a window, hence the cast. It is hidden before the main
        // window appears and deleted only after that.
        if (auto* window = dynamic_cast<zWindowCore*>(splash)) window->hide();
    }
    show(1);
    delete splash;
    set_pump_interval(0, false, 0);
}

void zVXMainWindow::load_data(zVXStartupWindow* splash) {
    const zString& directory = zVellixArchive::get_program_directory();
    status(splash, "Loading Data - Browse Tree...");
    // This file is required: an error in reading it ends construction. The bookmark file below may
    // be absent, but one that exists and is damaged fails in the same way.
    browse_tree_ = read_node_file(directory + zString("browse.db"));
    const zString bookmarks = directory + zString("bookmark.db");
    if (vxp::fs::exists(bookmarks.c_str())) {
        status(splash, "Loading Data - Bookmarks...");
        bookmark_list_ = read_node_file(bookmarks);
    }
    status(splash, "Loading Data - Resources...");
    load_skin_dictionary(directory);
    // Comes after the browse tree has been read, as the index is made from its issues.
    build_issue_index(*browse_tree_);
}

void zVXMainWindow::build_issue_index(const zDynamicArray& root) {
    // Depth first, element 0 of every node being its label.
    struct Step {
        const zDynamicArray* node;
        zUInt32 next;
    };
    // Walks start at 1 to step over the label. Each entry remembers where to go on in its node
    // once a child has been finished.
    std::vector<Step> stack{{&root, 1}};
    while (!stack.empty()) {
        // This reference points into the vector, and push_back may move the elements. The position
        // is therefore advanced first, and step is not used after a push.
        Step& step = stack.back();
        if (step.next >= step.node->length()) {
            stack.pop_back();
            continue;
        }
        zObjectBase* element = step.node->get(step.next++);
        if (auto* child = dynamic_cast<const zDynamicArray*>(element)) {
            // A node met twice would be walked for ever.
            bool cycle = child == &root;
            // The comparison covers the nodes on the path from the root to here, which is enough
            // to stop a loop.
            for (const Step& s : stack) cycle = cycle || s.node == child;
            if (!cycle) stack.push_back({child, 1});
            continue;
        }
        auto* issue = dynamic_cast<const zVXIssue*>(element);
        if (issue == nullptr) continue;
        // The index holds copies under upper-case names, so its entries do not depend on the
        // tree's own objects.
        auto copy = std::make_unique<zVXIssue>(*issue);
        auto key = std::make_unique<zString>(upper_copy(issue->name));
        // The pointers are released only after add has returned. If it throws, both objects are
        // still freed here.
        issue_index_.add(key.get(), copy.get());
        key.release();
        copy.release();
    }
}

void zVXMainWindow::create_views() {
    for (int i = 0; i < vx_view_kind_count; ++i) {
        const auto kind = static_cast<zVXViewKind>(i);
        if (kind == zVXViewKind::page) {
            page_view_ = new zVXPDFView(*this);
            // The same object is kept in two places: views_ owns it, and page_view_ is a typed
            // shortcut that must not be deleted as well.
            views_[i] = page_view_;
            continue;
        }
        if (zVXViewMaker maker = view_makers[i]) views_[i] = maker(*this);
    }
}

// ---- destruction

zVXMainWindow::~zVXMainWindow() {
    if (is_copy_) return;
    // An exception leaving a destructor would end the program, so it is reported here instead.
    try {
        tear_down(true);
    } catch (...) {
        report_caught_exception();
    }
}

// Also has to cope with a window that was only partly built, so pointers may still be null. made
// tells a finished window from a failed one.
void zVXMainWindow::tear_down(bool made) {
    if (engine_ != nullptr) {
        // An engine that the application also holds must go through the application, so that it
        // does not keep a pointer to a deleted object. Another engine is deleted directly.
        if (zVellixArchive::get_search_engine() == engine_)
            zVellixArchive::release_search_engine();
        else
            delete engine_;
        engine_ = nullptr;
    }
    // Stops the frames before the views and the chrome that they draw are deleted.
    set_frame_timer(false, 0);
    if (made) zVellixArchive::play_sound(zVXSound::exit);
    if (current_view_ != nullptr) current_view_->hide();
    // Has to come before shut_down, because it still needs the application's options.
    if (made) write_position();
    delete_views();
    delete chrome_;
    chrome_ = nullptr;
    clear();
    // The title bar was handed over with add_drawable, so the pointer is only forgotten here and
    // not deleted.
    title_bar_ = nullptr;
    delete keyboard_;
    keyboard_ = nullptr;
    delete_data();
    // Takes back the busy cursor that finish_quit pushed under this window.
    zMouse::pop_cursor(this);
    if (main_window == this) main_window = nullptr;
    // Cleared so that a main window made later in the same process can quit too.
    quitting = false;
    if (made) zVellixArchive::shut_down();
}

void zVXMainWindow::delete_views() {
    current_view_ = nullptr;
    for (zVXViewBase*& view : views_) {
        zVXViewBase* going = view;
        // The slot is emptied before the delete, so get_view returns null for a view that is being
        // destroyed.
        view = nullptr;
        delete going;
    }
    page_view_ = nullptr;
}

void zVXMainWindow::delete_data() {
    delete_node_tree(browse_tree_);
    browse_tree_ = nullptr;
    delete_node_tree(bookmark_list_);
    bookmark_list_ = nullptr;
    issue_index_.delete_contents();
    delete_skin_dictionary();
}

void zVXMainWindow::write_position() {
    zVXOptions* options = settings();
    if (options == nullptr) return;
    // Picks up the latest rectangle if the window is in its normal state. A maximised or minimised
    // window saves the last normal one, so the next start does not take the full-screen size as
    // its own.
    remember_restored();
    const zIni& ini = options->get_ini();
    const zString section("Position");
    const int values[] = {restored_.get_left(), restored_.get_top(), restored_.get_width(),
                          restored_.get_height()};
    const char* keys[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i)
        ini.write_string(zString(keys[i]), zString(32, "%d", values[i]), section);
}

void zVXMainWindow::remember_restored() {
    if (!is_maximised() && !is_minimised()) restored_ = get_rectangle();
}

zString zVXMainWindow::get_class_name() const {
    return zString("zVXMainWindow");
}

zObjectBase* zVXMainWindow::new_instance(int copy) const {
    // The nothrow form returns null when memory runs out, so that case and an unsupported copy
    // value end in the same exception.
    zVXMainWindow* made = copy == 1 ? new (std::nothrow) zVXMainWindow(*this) : nullptr;
    if (made == nullptr)
        throw zSimpleEx(zString("zVXMainWindow - data in new_instance not allocated"), 3);
    return made;
}

// ---- messages and frames

int zVXMainWindow::on_size(int width, int height, unsigned size_type) {
    zWindow::on_size(width, height, size_type);
    content_width_ = width;
    // The title bar is part of the client area, so its height is taken off what the content may
    // use.
    content_height_ = height - title_bar_height;
    if (size_type == vxp::size_type::restored) remember_restored();
    if (title_bar_ != nullptr) title_bar_->layout();
    // Size messages can arrive before build has made the chrome. The sizes are stored by then, and
    // build calls this method again later.
    if (chrome_ == nullptr) return 1;
    if (zTile* wood = chrome_->get_wood_tile()) wood->set_size(width, height);
    // A zero width or height leaves no room for a layout, so the previous one is kept.
    if (width != 0 && height != 0) {
        chrome_->layout(content_width_, content_height_);
        if (current_view_ != nullptr) current_view_->layout();
    }
    return 1;
}

int zVXMainWindow::dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                                    vxp::LResult& result) {
    // The deferred delete ends this object inside the base's handling: nothing after it.
    if (code == vxp::msg::move && !is_copy_) remember_restored();
    // A window manager's close (its Alt+F4 among them) is the program's own quit.
    if (code == vxp::msg::close && !is_copy_) {
        quit();
        // Returns without calling the base, so the close message does not end the window while
        // quit is waiting for a search or has refused.
        result = 0;
        return 0;
    }
    return zWindow::dispatch_message(code, wparam, lparam, result);
}

void zVXMainWindow::render(int elapsed) {
    zSurfaceBase* surface = get_surface();
    if (surface == nullptr || chrome_ == nullptr) {
        zWindow::render(elapsed);
        return;
    }
    // Painted from back to front: background, current view, page tiles, then the window's
    // drawables on top.
    chrome_->render_background(*surface);
    if (current_view_ != nullptr) current_view_->draw(elapsed);
    // True for a view that takes the page's place. The page view itself and the three popups do
    // not count.
    const bool panel =
        current_view_ != nullptr && current_view_ != page_view_ && !is_popup(current_view_);
    chrome_->render_pages(*surface, panel);
    draw_tree(elapsed);
}

// ---- quitting

void zVXMainWindow::quit() {
    // A second request is ignored, and so is one made while a modal dialog runs.
    if (quitting || modal_dialog_running) return;
    quitting = true;
    auto* search = dynamic_cast<zVXSearchRun*>(get_search_view());
    // A running search is only told to stop, and finish_quit is not called on this path. quitting
    // stays true, so a repeated quit does not get past the first test.
    if (search != nullptr && search->is_search_running()) {
        search->stop_search();
        return;
    }
    finish_quit();
}

void zVXMainWindow::finish_quit() {
    // Guards against posting the delete twice, since finish_quit can also be called from outside
    // quit.
    if (delete_posted_) return;
    delete_posted_ = true;
    zMouse::push_cursor(busy_cursor + vx_color_cursors, this, 1);
    // Posts the delete instead of deleting at once, because the call may come from a handler of
    // this window or of something it owns.
    post_delete();
}

bool zVXMainWindow::is_quitting() {
    return quitting;
}

bool zVXMainWindow::is_modal_dialog_running() {
    return modal_dialog_running;
}

// While this is true, quit does nothing and zVXKeyboard ignores keys. Whoever sets it must clear
// it again.
void zVXMainWindow::set_modal_dialog_running(bool running) {
    modal_dialog_running = running;
}

zVXMainWindow* zVXMainWindow::get_main_window() {
    return main_window;
}

// ---- data and views

zVXIssue* zVXMainWindow::find_issue(const zString& name) const {
    // Folds the name just as build_issue_index does, so letter case does not matter. The result is
    // the index's own copy, which the caller must not delete.
    return dynamic_cast<zVXIssue*>(issue_index_.find(upper_copy(name)));
}

zVXViewBase* zVXMainWindow::get_view(zVXViewKind kind) const {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < vx_view_kind_count ? views_[index] : nullptr;
}

void zVXMainWindow::show_view(zVXViewKind kind) {
    if (zVXViewBase* view = get_view(kind)) view->show();
}

bool zVXMainWindow::is_page_view_current() const {
    // The null test is needed: before there are any views both pointers are null and would compare
    // equal.
    return current_view_ != nullptr && current_view_ == page_view_;
}

bool zVXMainWindow::is_popup(const zVXViewBase* view) const {
    // A null view is ruled out first, as it would otherwise equal the empty slot of a popup that
    // was never made.
    return view != nullptr &&
           (view == get_view(zVXViewKind::go_to) || view == get_view(zVXViewKind::ribbon) ||
            view == get_view(zVXViewKind::view_options));
}

const zVXChromeGeometry& zVXMainWindow::get_chrome_geometry() const {
    return chrome_ != nullptr ? chrome_->get_geometry() : no_geometry;
}

const zVXContentRect& zVXMainWindow::get_content_rect() const {
    return get_chrome_geometry().content;
}

const zVXPanelGeometry& zVXMainWindow::get_panel_geometry() const {
    return chrome_ != nullptr ? chrome_->get_panel_geometry() : no_panel;
}

void zVXMainWindow::get_page_tile_position(int page, int& x, int& y) const {
    // Set first, so that the caller gets defined values even without a chrome.
    x = y = 0;
    if (chrome_ != nullptr) chrome_->get_page_tile_position(page, x, y);
}

void zVXMainWindow::get_page_tile_size(int page, int& width, int& height) const {
    width = height = 0;
    if (chrome_ == nullptr) return;
    if (zTile* tile = chrome_->get_page_tile(page)) tile->get_size(width, height);
}

bool make_main_window(zVXStartupWindow* splash, zVXSearchEngine* engine) {
    // The pointer is not kept here: build registers the window in main_window, and finish_quit
    // later posts its delete. If construction fails, the exception goes to the caller.
    new zVXMainWindow(splash, engine);
    return true;
}
