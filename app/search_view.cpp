/*
 * Runs the search page of the main window. The gadgets are built once and live as long as the
 * view; showing puts them on the window and hiding takes them off, with a flag that tells which
 * state holds. A search gathers the gadgets' states into a request and stays inside the session's
 * run while messages are pumped, so presses, frames, hiding and quitting can arrive before it
 * returns. Hits then fill the results list, from which a row opens in the page view. The query
 * history is loaded at construction and saved at every hide and at destruction.
 */
#include "app/search_view.h"

#include <new>

#include "app/application.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/search_drop_down.h"
#include "app/search_results.h"
#include "app/search_saved.h"
#include "app/skin.h"
#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "gadgets/edit_line.h"
#include "gadgets/radio.h"
#include "gadgets/toggle.h"
#include "graphics/font.h"
#include "pdfview/pdf_gadget.h"
#include "platform/clock.h"
#include "system/application.h"
#include "ui/mouse.h"
#include "ui/picture.h"
#include "ui/text.h"

VX_REGISTER_CLASS(18008, 18009);

namespace {

const zColour brown(127, 87, 16);
const zColour parsed_colour(32, 95, 128);
const zColour white(255, 255, 255);

const char* const times = "Times New Roman";

// The skin's picture, or an empty one, so that a skin without it still leaves
// every radio with all its items.
zPicture* picture(const char* name, const zColour* key = nullptr) {
    zPicture* made = load_pak_picture(zString(name), key);
    return made != nullptr ? made : new zPicture();
}

zToggle* make_toggle() {
    return new zToggle(picture("toggle blank.bmp", &white), picture("toggle.bmp"), nullptr, nullptr,
                       0, 0);
}

// The page gadget's document for "Current Issue"; none while no document is open.
class PageDocument : public zVXDocumentSource {
public:
    explicit PageDocument(zPDF* gadget) : gadget_(gadget) {}
    bool get_document_path(zString& out) const override {
        if (gadget_ == nullptr || !gadget_->is_open()) return false;
        out = gadget_->get_document_path();
        return true;
    }

private:
    // Borrowed, and null when the window has no page view. The path is asked for at the time of
    // the call, so a document opened or closed since construction is taken into account.
    zPDF* gadget_;
};

// Zero and negative numbers count as unset: a "SearchCount" of 0 gives the fallback 10, while 25
// gives 25. The fallback also serves when there are no options at all.
int setting(const char* key, int fallback) {
    zVXOptions* options = zVellixArchive::get_options();
    if (options == nullptr) return fallback;
    const int value = options->get_number(key);
    return value > 0 ? value : fallback;
}

}  // namespace

// The test has to come before the constructor, which dereferences the engine pointer to set up its
// session.
zVXViewBase* make_search_view(zVXMainWindow& main_window) {
    if (zVellixArchive::get_search_engine() == nullptr) return nullptr;
    return new zVXSearchView(main_window);
}

// The last steps depend on their order. Saved queries go into the query line, so the drop-down
// lines must exist before the history is loaded. The actions are connected at the very end, so
// none of the set-up calls above can reach this view's handlers or play a sound.
zVXSearchView::zVXSearchView(zVXMainWindow& main_window)
    : zVXViewBase(main_window), session_(*zVellixArchive::get_search_engine()) {
    zVXOptions* options = zVellixArchive::get_options();
    advanced_ = options != nullptr && options->get_text("Advanced") == zString("on");
    const int near_setting = options != nullptr ? options->get_number("NearCount") : 0;

    search_title_ = picture("searchname.bmp");
    results_title_ = picture("resultsname.bmp");
    centre_picture_ = picture(advanced_ ? "searchctr adv.bmp" : "searchctr basic.bmp");
    search_button_ = make_pak_button(zString("search reg.bmp"), zString("search sel.bmp"),
                                     zString("search mo.bmp"));
    stop_button_ =
        make_pak_button(zString("stop reg.bmp"), zString("stop sel.bmp"), zString("stop mo.bmp"));
    ok_button_ =
        make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    cancel_button_ = make_pak_button(zString("cancel reg.bmp"), zString("cancel sel.bmp"),
                                     zString("cancel mo.bmp"));

    text_toggle_ = make_toggle();
    text_toggle_->set_state(1);
    titles_toggle_ = make_toggle();

    radio_on_ = picture("radioON.bmp");
    radio_off_ = picture("radioOFF.bmp");
    zDynamicArray levels;
    levels.add(picture("basic off.bmp"));
    levels.add(picture("advanced off.bmp"));
    level_radio_ = new zRadio(levels, radio_on_, radio_off_, 0, 0);
    // Item 0 is the basic level and item 1 the advanced one, the same numbers toggle_advanced()
    // uses. The callback is not connected yet, so setting the state here does not switch the
    // level.
    if (advanced_) level_radio_->set_state(1);
    zDynamicArray modes;
    modes.add(picture("any off.bmp"));
    modes.add(picture("all off.bmp"));
    modes.add(picture("phrase off.bmp"));
    mode_radio_ = new zRadio(modes, radio_on_, radio_off_, 0, 0);
    // States count from 0 in the order the pictures were added, so 1 selects the middle item, the
    // one drawn from "all off.bmp".
    mode_radio_->set_state(1);

    near_line_ = new zEditLine(zEditLineSettings(
        zString(near_setting, zRadix(10)), 3, 0, 0, 15, 11, zColour::window_text_colour,
        zFont(zString(times), 10), false, true, false, 32, true));

    status_text_ = new zText(zString(), 0, 0, brown, zFont(zString(times), 12));
    parsed_label_ =
        new zText(zString("Parsed search query:"), 0, 0, brown, zFont(zString(times), 11.0));
    parsed_text_ = new zText(zString(), 0, 0, parsed_colour, zFont(zString(times), 10.0));
    no_results_text_ =
        new zText(zString(vx_search_no_results_text), 0, 0, brown, zFont(zString(times), 16.0));

    spine_strip_ = picture("c parch.bmp");
    frame_column_ = picture("parch01sr.bmp");

    // The list and its slider are created together, as each is given a pointer to the other.
    make_results_list();
    make_drop_down_lines();
    history_size_ = setting("SearchCount", 10);
    load_saved_searches();
    connect_actions();
}

// The near count and the history are read out of the gadgets, so both are saved before the first
// delete.
zVXSearchView::~zVXSearchView() {
    try {
        // A view destroyed while shown must first leave the window, which would otherwise keep
        // pointers to deleted gadgets.
        if (shown_) remove_drawables();
        near_count_ = static_cast<int>(read_near_count());
        if (zVXOptions* options = zVellixArchive::get_options()) {
            options->set_number("NearCount", near_count_);
            options->set_text("Advanced", zString(advanced_ ? "on" : "off"));
        }
        save_saved_searches();
    } catch (const zExceptionBase&) {
        // The settings stay as they were; the gadgets still go.
    }
    delete query_line_;
    delete query_scroll_bar_;
    delete constraint_line_;
    delete constraint_scroll_bar_;
    delete results_list_;
    delete results_scroll_bar_;
    delete search_title_;
    delete results_title_;
    delete centre_picture_;
    delete search_button_;
    delete stop_button_;
    delete ok_button_;
    delete cancel_button_;
    delete text_toggle_;
    delete titles_toggle_;
    delete level_radio_;
    delete mode_radio_;
    // Both radios were built with this same pair of pictures, so the pair is deleted once, and
    // only after both radios are gone.
    delete radio_on_;
    delete radio_off_;
    delete near_line_;
    delete status_text_;
    delete parsed_label_;
    delete parsed_text_;
    delete no_results_text_;
    delete spine_strip_;
    delete frame_column_;
}

zString zVXSearchView::get_class_name() const {
    return zString("zVXSearchView");
}

// A view needs its main window, and this signature has no way to pass one, so the call throws
// instead of answering an object.
zObjectBase* zVXSearchView::new_instance(int) const {
    throw zSimpleEx(zString("zVXSearchView - data in new_instance not allocated"), 3);
}

// ---- construction

void zVXSearchView::make_results_list() {
    results_list_ = new zVXSearchResultsList;
    results_scroll_bar_ = new zVXSlider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 50,
                                        0, 0, 1, 1, false);
    // List and slider are wired in both directions: moving the slider sets the list's first
    // visible row, and the list reports its position, range and page size back. Dropping one
    // direction would let the two drift apart. The casts give the base types whose methods are
    // named.
    results_scroll_bar_->set_change_callback(static_cast<zList*>(results_list_),
                                             &zList::set_first_visible);
    results_list_->set_scroll_listener(static_cast<zSlider*>(results_scroll_bar_),
                                       &zSlider::set_value);
    results_list_->set_scroll_range_method(&zSlider::set_slider_range);
    results_list_->set_scroll_page_method(&zSlider::set_slider_page);
}

// Each line gets a scroll bar of its own. The view keeps both bars and deletes each after the line
// that uses it.
void zVXSearchView::make_drop_down_lines() {
    query_line_ = new zVXDropDownEditLine(picture("droparrowUP.bmp"), picture("droparrowDN.bmp"),
                                          zString("drop02.bmp"), 0, 0, 135, 15, false);
    query_line_->set_column_width(114);
    query_scroll_bar_ = new zVXSlider(zString("drop thumb UP.bmp"), zString("drop thumb DN.bmp"), 0,
                                      0, 24, 90, 0, 0, 1, 1, false);
    query_line_->set_scroll_bar(query_scroll_bar_);

    constraint_line_ =
        new zVXDropDownEditLine(picture("droparrowUP.bmp"), picture("droparrowDN.bmp"),
                                zString("drop02.bmp"), 0, 0, 135, 15, true);
    constraint_line_->set_column_width(114);
    constraint_scroll_bar_ =
        new zVXSlider(zString("drop thumb UP.bmp"), zString("drop thumb DN.bmp"), 0, 0, 24, 90, 0,
                      0, 1, 1, false);
    constraint_line_->set_scroll_bar(constraint_scroll_bar_);
    // The line's items are names: the constraints themselves are the engine's.
    const zDynamicArray& constraints = session_.get_engine().get_constraints();
    // The names go in by the engine's order without gaps, so item i of the line stands for
    // constraint i. chosen_constraint() relies on this: sorting the names or leaving one out here
    // would make a search use a different constraint from the one displayed.
    for (zUInt32 i = 0; i < constraints.length(); ++i)
        constraint_line_->append(new zString(constraints.get(i)->to_string()));
    // With two or more constraints the second one is preselected. Focus and text are set
    // separately, and both are needed: the text is what the user reads, the focus index is what
    // chosen_constraint() reads.
    if (constraint_line_->get_count() > 1) {
        constraint_line_->get_list().set_focus(1);
        constraint_line_->set_text(constraint_line_->get_list().get_at(1)->to_string());
    }
}

// Enter in the query line leads to the same method as the search button, and activating a row to
// the same one as the OK button, so a change to either method reaches both ways in.
void zVXSearchView::connect_actions() {
    search_button_->set_on_press(new zMethod(this, &zVXSearchView::search));
    stop_button_->set_on_press(new zMethod(this, &zVXSearchView::stop));
    ok_button_->set_on_press(new zMethod(this, &zVXSearchView::open_result));
    cancel_button_->set_on_press(new zMethod(this, &zVXSearchView::return_to_page_view));
    results_list_->set_activate_callback(new zMethod(this, &zVXSearchView::open_result));
    query_line_->set_enter_callback(new zMethod(this, &zVXSearchView::search));
    query_line_->set_choose_callback(new zMethod(this, &zVXSearchView::on_query_chosen));
    query_line_->set_open_changed_callback(new zMethod(this, &zVXSearchView::on_list_opened));
    constraint_line_->set_choose_callback(new zMethod(this, &zVXSearchView::on_constraint_chosen));
    constraint_line_->set_open_changed_callback(new zMethod(this, &zVXSearchView::on_list_opened));
    near_line_->set_enter_callback(new zMethod(this, &zVXSearchView::on_near_entered));
    text_toggle_->set_on_press(new zMethod(this, &zVXSearchView::on_toggled));
    titles_toggle_->set_on_press(new zMethod(this, &zVXSearchView::on_toggled));
    const zMethod level(this, &zVXSearchView::toggle_advanced);
    level_radio_->set_change_callback(&level);
    const zMethod mode(this, &zVXSearchView::on_mode_changed);
    mode_radio_->set_change_callback(&mode);
}

void zVXSearchView::on_query_chosen() {
    play(zVXSound::list_choose);
    fit_history_scroll_bar();
}

void zVXSearchView::on_constraint_chosen() {
    play(zVXSound::list_choose);
}

void zVXSearchView::on_list_opened() {
    play(zVXSound::list_open);
}

void zVXSearchView::on_near_entered() {
    play(zVXSound::click);
}

void zVXSearchView::on_toggled() {
    play(zVXSound::toggle);
}

void zVXSearchView::on_mode_changed() {
    play(zVXSound::search_mode);
}

// Runs at each show, so a changed result limit takes effect the next time the view comes up; a
// search started before that still uses the value read earlier.
void zVXSearchView::read_settings() {
    history_size_ = setting("SearchCount", 10);
    max_results_ = setting("MaxSearch", 300);
}

// Muted while toggle_advanced() hides and shows the view again, so that the click of show() is not
// heard on top of the mode sound.
void zVXSearchView::play(zVXSound which) {
    if (!muted_) zVellixArchive::play_sound(which);
}

void zVXSearchView::set_status(const zString& text) {
    status_text_->set_text(text);
}

// Asks the window for a frame right away, for places where a changed text has to be seen before
// the code goes on.
void zVXSearchView::draw_frame() {
    get_main_window().tick();
}

// ---- the window's drawables

void zVXSearchView::add_drawables() {
    zVXMainWindow& window = get_main_window();
    for (zDrawBase* d :
         {static_cast<zDrawBase*>(search_title_), static_cast<zDrawBase*>(results_title_),
          static_cast<zDrawBase*>(centre_picture_), static_cast<zDrawBase*>(search_button_),
          static_cast<zDrawBase*>(stop_button_), static_cast<zDrawBase*>(ok_button_),
          static_cast<zDrawBase*>(cancel_button_), static_cast<zDrawBase*>(text_toggle_),
          static_cast<zDrawBase*>(titles_toggle_), static_cast<zDrawBase*>(level_radio_),
          advanced_ ? static_cast<zDrawBase*>(near_line_) : static_cast<zDrawBase*>(mode_radio_),
          static_cast<zDrawBase*>(results_list_), static_cast<zDrawBase*>(results_scroll_bar_),
          static_cast<zDrawBase*>(status_text_), static_cast<zDrawBase*>(parsed_label_),
          static_cast<zDrawBase*>(parsed_text_), static_cast<zDrawBase*>(constraint_line_),
          static_cast<zDrawBase*>(query_line_)})
        if (d != nullptr) window.add_drawable(d);
}

// Names both the near line and the mode radio, so the removal does not depend on the level at the
// time. One of them was not added, and remove_drawable() has to accept that. A gadget added above
// must be listed here too, or it stays on the window after a hide.
void zVXSearchView::remove_drawables() {
    zVXMainWindow& window = get_main_window();
    for (zDrawBase* d :
         {static_cast<zDrawBase*>(search_title_), static_cast<zDrawBase*>(results_title_),
          static_cast<zDrawBase*>(centre_picture_), static_cast<zDrawBase*>(search_button_),
          static_cast<zDrawBase*>(stop_button_), static_cast<zDrawBase*>(ok_button_),
          static_cast<zDrawBase*>(cancel_button_), static_cast<zDrawBase*>(text_toggle_),
          static_cast<zDrawBase*>(titles_toggle_), static_cast<zDrawBase*>(level_radio_),
          static_cast<zDrawBase*>(near_line_), static_cast<zDrawBase*>(mode_radio_),
          static_cast<zDrawBase*>(results_list_), static_cast<zDrawBase*>(results_scroll_bar_),
          static_cast<zDrawBase*>(status_text_), static_cast<zDrawBase*>(parsed_label_),
          static_cast<zDrawBase*>(parsed_text_), static_cast<zDrawBase*>(constraint_line_),
          static_cast<zDrawBase*>(query_line_)})
        if (d != nullptr) window.remove_drawable(d);
    hide_no_results();
}

void zVXSearchView::show_no_results() {
    // A search that Cancel or Escape left running ends on a hidden view.
    if (no_results_shown_ || !shown_) return;
    get_main_window().add_drawable(no_results_text_);
    no_results_shown_ = true;
    // Puts the newly added text in its place on the right page.
    layout();
}

void zVXSearchView::hide_no_results() {
    // Returning early lets search() and remove_drawables() call this without knowing whether the
    // text is up.
    if (!no_results_shown_) return;
    get_main_window().remove_drawable(no_results_text_);
    no_results_shown_ = false;
}

// ---- the view protocol

void zVXSearchView::draw(int) {
    // Until the engine has counted the issues (the frame that shows the parsed query) the run
    // has not begun: the status still says only that it is searching.
    if (!session_.is_running() || session_.get_remaining() == 0 || status_held_) return;
    // Written again on every frame of a run, so any other status would be replaced at the next
    // frame. status_held_ is what lets the busy and stopping texts stay.
    set_status(vx_search_progress_text(session_.get_remaining(), session_.get_found_count()));
}

void zVXSearchView::show() {
    zVXMainWindow& window = get_main_window();
    if (window.get_current_view() == this) return;
    play(zVXSound::click);
    become_current();
    read_settings();
    add_drawables();
    shown_ = true;
    query_line_->select_all();
    query_line_->set_keyboard_focus(true);
    layout();
}

// Works out every position from the window's present geometry and keeps nothing between calls, so
// it has to run again after that geometry changes. Tile 0 carries the search controls and tile 2
// the results.
void zVXSearchView::layout() {
    zVXMainWindow& window = get_main_window();
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    const int bottom = window.get_chrome_geometry().bottom;
    int lx, ly, rx, ry, lw, lh, rw, rh;
    window.get_page_tile_position(0, lx, ly);
    window.get_page_tile_position(2, rx, ry);
    window.get_page_tile_size(0, lw, lh);
    window.get_page_tile_size(2, rw, rh);
    // The watermarks are centred on their tiles.
    const int lwx = lx + (lw - 237) / 2, lwy = ly + (lh - 239) / 2;
    const int rwx = rx + (rw - 237) / 2;

    search_title_->set_position(lx + panel.title_x, ly + panel.title_y);
    centre_picture_->set_position(lwx, lwy);
    // The search options below are offset from the centre picture's corner, so they keep their
    // places on it wherever the tile moves.
    const int cx = lwx, cy = lwy;

    // The buttons take x from the watermark but y from the window's bottom edge: with bottom at
    // 600, Search sits at 540 and Stop at 565. OK and Cancel use the same two rows on the other
    // page.
    search_button_->set_position(lwx + 180, bottom - 60);
    stop_button_->set_position(lwx + 180, bottom - 35);
    status_text_->set_position(lx + panel.content_x, bottom - 60);

    text_toggle_->set_position(cx + 95, cy + 68);
    titles_toggle_->set_position(cx + 9, cy + 68);
    level_radio_->get_item(0)->set_position(cx + 9, cy + 20);
    level_radio_->get_item(1)->set_position(cx + 62, cy + 20);
    mode_radio_->get_item(0)->set_position(cx + 9, cy + 106);
    mode_radio_->get_item(1)->set_position(cx + 50, cy + 106);
    mode_radio_->get_item(2)->set_position(cx + 90, cy + 106);
    near_line_->set_position(cx + 95, cy + 92);
    query_line_->set_position(cx + 61, cy + 43);
    constraint_line_->set_position(cx + 98, cy + 134);
    // Without a surface the gadgets are only positioned. The spine strip and the frame column are
    // never added as drawables; their widths place and size the results scroll bar further down.
    if (zSurfaceBase* surface = window.get_surface()) {
        level_radio_->attach_surface(surface);
        if (!advanced_) mode_radio_->attach_surface(surface);
        spine_strip_->attach_surface(surface);
        frame_column_->attach_surface(surface);
    }

    parsed_label_->set_position(lx + panel.content_x, cy + 190);
    parsed_text_->set_position(lx + panel.content_x, cy + 190 + parsed_label_->get_height());
    parsed_text_->word_wrap(panel.content_width);

    results_title_->set_position(rx + panel.title_x, ry + panel.title_y);
    ok_button_->set_position(rwx + 180, bottom - 60);
    cancel_button_->set_position(rwx + 180, bottom - 35);

    place(no_results_text_, 0.5, 0.25, anchor_centre, anchor_start, right_page);

    // The list starts 10 below the results title, but its height comes from the tile alone: a tile
    // 600 high gives a list of 475. The scroll bar takes the same top and height, so the two stay
    // level.
    const int list_y = results_title_->get_y() + results_title_->get_height() + 10;
    const int list_height = rh - 125;
    results_list_->layout(rx + 54, list_y, panel.content_width, list_height);
    // Where the panel frame's top-right piece is drawn.
    const int xr = panel.x0 + 84 * panel.nx + 2 * panel.dx + 128;
    results_scroll_bar_->set_position(rx + xr + spine_strip_->get_width() / 2, list_y);
    results_scroll_bar_->set_size(frame_column_->get_width(), list_height);
}

// The flag guards only the removal, so hiding a view that is already hidden still saves the
// history.
void zVXSearchView::hide() {
    if (shown_) remove_drawables();
    shown_ = false;
    save_saved_searches();
}

// Unlike return_to_page_view(), this asks a running search to stop. The run returns later, to a
// hidden view, and what search() does after it has to cope with that.
void zVXSearchView::close() {
    stop();
    play(zVXSound::click);
    hide();
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

// Leaves a running search going. Its hits still go into the list when it ends, ready for the next
// show.
void zVXSearchView::return_to_page_view() {
    play(zVXSound::click);
    hide();
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

// ---- searching

zUInt32 zVXSearchView::read_near_count() {
    const zUInt32 near = vx_near_count(advanced_, near_line_->get_text());
    // The line is rewritten with the count actually used when its own number did not decide it: at
    // the basic level, or when the entry is 0 or below. An advanced entry above zero stays as
    // typed.
    if (!advanced_ || near_line_->get_text().to_int() <= 0)
        near_line_->set_text(zString(static_cast<int>(near), zRadix(10)));
    return near;
}

zVXSearchConstraint* zVXSearchView::chosen_constraint() const {
    const int index = constraint_line_->get_list().get_focus_index();
    const zVXSearchEngine& engine = session_.get_engine();
    // Null stands for no choice. With 5 constraints, indexes 0 to 4 answer one, while -1 and 5
    // answer null. The sign is tested before the cast to unsigned.
    if (index < 0 || static_cast<zUInt32>(index) >= engine.get_constraints().length())
        return nullptr;
    return engine.get_constraint(static_cast<zUInt32>(index));
}

void zVXSearchView::search() {
    // Stop leaves the engine inside its run: only its return ends the search.
    if (session_.is_running()) {
        set_status(zString(vx_search_busy_text));
        // Keeps draw() from writing the progress over this text; the first call of search(), still
        // waiting in its run, lifts the hold.
        status_held_ = true;
        draw_frame();
        return;
    }
    constraint_line_->on_choose();
    play(zVXSound::search_start);
    const zString query = query_line_->get_text();
    // An empty query ends here, before the history, the old rows and the status are touched.
    if (query.is_empty()) return;

    vx_add_to_history(*query_line_, query, history_size_);
    fit_history_scroll_bar();
    // The rows refer to objects the engine owns, so the list lets go of them before a new run can
    // replace them.
    results_list_->show_results(zDynamicArray());
    hide_no_results();

    zVXSearchRequest request;
    request.text = query;
    request.mode = vx_search_mode(advanced_, static_cast<int>(mode_radio_->get_state()));
    request.constraint = chosen_constraint();
    request.near_count = read_near_count();
    near_count_ = static_cast<int>(request.near_count);
    request.search_text = text_toggle_->get_state() != 0;
    request.search_titles = titles_toggle_->get_state() != 0;
    request.max_results = static_cast<zUInt32>(max_results_);

    zVXMainWindow& window = get_main_window();
    zVXPDFView* page_view = window.get_page_view();
    zPDF* gadget = page_view != nullptr ? page_view->get_gadget() : nullptr;
    // Lives on this stack frame for the whole run, which is given only its address.
    const PageDocument document(gadget);

    zVXSearchOutcome outcome;
    {
        // The braces limit the busy cursor to the run: the object goes when the block ends, by the
        // early return as well.
        const zCursorPush busy(vx_color_cursors ? 153 : 152, 1);
        set_status(zString(vx_search_searching_text));
        zVXSearchSession::Hooks hooks;
        const int wrap_width = window.get_panel_geometry().content_width;
        // Called from within the run. It draws a frame itself, so that the parsed query can be
        // read while the search is still to come.
        hooks.parsed = [this, wrap_width](const zString& parsed) {
            parsed_text_->set_text(parsed);
            parsed_text_->word_wrap(wrap_width);
            draw_frame();
        };
        hooks.pump.clock = [] { return vxp::milliseconds(); };
        // Pumping messages is what keeps Stop, Cancel and quitting within reach during the run. It
        // is also why this view's handlers can be entered while search() is still on the stack.
        hooks.pump.pump = [] { pump_messages(true, 0); };
        outcome = session_.run(request, &document, hooks);
        // Lifted whatever the outcome. The texts set below need no hold, since draw() leaves the
        // status alone once the session is no longer running.
        status_held_ = false;
        if (outcome == zVXSearchOutcome::searched) {
            // A quit that arrived during the run is completed once the run has returned, and
            // nothing more of the view is touched after it.
            if (zVXMainWindow::is_quitting()) {
                window.finish_quit();
                return;
            }
            if (gadget != nullptr) {
                // The hits are updated before the redraw, so that pages already on view are drawn
                // with the marks of this search.
                gadget->update_search_hits();
                gadget->redraw_pages();
            }
            set_status(zString());
        }
    }
    if (outcome == zVXSearchOutcome::no_current_issue) set_status(zString(vx_search_no_issue_text));
    if (outcome == zVXSearchOutcome::bad_query) set_status(session_.get_message());

    // The same question for the outcomes that did not enter the branch above.
    if (zVXMainWindow::is_quitting()) {
        window.finish_quit();
        return;
    }
    const zDynamicArray& results = session_.get_results();
    // Everything but a search with hits ends in the no-results text. For a missing current issue
    // or a bad query the status beside it gives the reason; for a search without hits it is empty.
    if (outcome == zVXSearchOutcome::searched && results.length() > 0) {
        results_list_->show_results(results);
        set_status(vx_search_found_text(results.length()));
    } else {
        show_no_results();
    }
    draw_frame();
    play(zVXSound::search_done);
}

void zVXSearchView::stop() {
    // When the session answers false there is no text, hold or sound, so close() can call this
    // without asking whether a search is running.
    if (!session_.stop()) return;
    set_status(zString(vx_search_stopping_text));
    status_held_ = true;
    play(zVXSound::search_stop);
}

void zVXSearchView::toggle_advanced() {
    // Keeping the level radio in step reports its change back here.
    if (switching_level_) return;
    switching_level_ = true;
    play(zVXSound::search_mode);
    muted_ = true;
    // Hiding comes before the centre picture is deleted, because the window holds that picture
    // while the view is shown. The level flips in between, so that show() adds the gadgets of the
    // new one.
    hide();
    advanced_ = !advanced_;
    level_radio_->set_state(advanced_ ? 1 : 0);
    zVXMainWindow& window = get_main_window();
    delete centre_picture_;
    centre_picture_ = picture(get_centre_picture_name());
    // show() returns at once for the view that is already current, so the window is first told
    // that it has none.
    window.set_current_view(nullptr);
    show();
    muted_ = false;
    switching_level_ = false;
}

// ---- the results and the history

void zVXSearchView::open_result() {
    play(zVXSound::click);
    if (results_list_->is_empty()) return;
    // The cast holds because show_results() is what fills this list, with the engine's result
    // objects.
    auto* result = static_cast<zVXSearchResult*>(results_list_->get_focus_item());
    zVXPDFView* page_view = get_main_window().get_page_view();
    if (result == nullptr || result->get_issue() == nullptr || page_view == nullptr) return;
    zString file;
    result->get_issue()->issue_pdf_file_name(file);
    const int cd = static_cast<int>(result->get_issue()->issue_cd_number());
    // Checked before anything is opened or hidden: on a refusal the search view stays up with its
    // rows and focus, and another result can be picked.
    if (!page_view->check_file(file, cd)) return;
    page_view->open_document(file, static_cast<int>(result->get_page()), cd);
    // The page may be the one already shown, rendered before this search's hits were known.
    if (zPDF* gadget = page_view->get_gadget()) gadget->redraw_pages();
    play(zVXSound::click);
    hide();
    page_view->show();
}

void zVXSearchView::fit_history_scroll_bar() {
    zSlider* bar = query_line_->get_scroll_bar();
    zList& list = query_line_->get_list();
    if (bar == nullptr || list.get_count() < 1) return;
    const int visible = list.get_visible_count();
    bar->set_slider_page(visible);
    // The range is the highest first row, not the number of rows: 12 queries with 5 visible give
    // 7, and rows 7 to 11 then fill the list. An empty history leaves the bar as it was.
    bar->set_slider_range(list.get_count() - visible);
}

void zVXSearchView::load_saved_searches() {
    // Without settings there is no file to keep the history in.
    if (vx_ini_file_path().is_empty()) return;
    vx_load_saved_searches(zIni(vx_ini_file_path()), *query_line_);
    fit_history_scroll_bar();
}

void zVXSearchView::save_saved_searches() {
    if (vx_ini_file_path().is_empty()) return;
    // Reads the size afresh instead of using history_size_, so a change to the option made since
    // the last show already counts for this save.
    vx_save_saved_searches(zIni(vx_ini_file_path()), *query_line_, setting("SearchCount", 10));
}
