/*
 * Shows the bookmark tree with its buttons and scroll bar on the main window's left page, and
 * writes bookmark.db after changes to the tree. Buttons and tree hooks call the methods here,
 * which leave the work on the records to the vx_ functions, then refit the scroll bar where the
 * number of rows may have changed, and save. The constructor moves the records of the main
 * window's list into the tree. The pieces live as long as the view: show and hide only add them to
 * the window and take them off, and layout positions them from the window's geometry.
 */
#include "app/bookmark_view.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/application.h"
#include "app/bookmark_database.h"
#include "app/bookmark_tree.h"
#include "app/call.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "archive/article.h"
#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"
#include "gadgets/tree.h"
#include "graphics/file_dialog.h"
#include "platform/message_box.h"
#include "system/file.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18001, 18009);

namespace {

// Shared by all bookmark views; while it is null, ask_delete shows the message box.
zVXBookmarkView::zVXDeleteAsker delete_asker = nullptr;

const char* const export_filter = "Vellix Bookmarks (*.vbk)|*.vbk|";

int picture_width(const char* name) {
    std::unique_ptr<zPicture> picture(load_pak_picture(zString(name), nullptr));
    // A missing picture counts as width 0, so layout simply adds nothing for it.
    if (picture == nullptr) return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    picture->get_bounds(left, top, right, bottom);
    return right - left;
}

void bounds_of(const zDrawBase* drawable, int& left, int& top, int& right, int& bottom) {
    // A null drawable gives four zeros. Where zero would be a wrong position, layout tests the
    // pointer itself and uses another value.
    left = top = right = bottom = 0;
    if (drawable != nullptr) drawable->get_bounds(left, top, right, bottom);
}

// The list keeps its nested lists, the tree has the records: nothing is deleted twice.
void forget_records(zDynamicArray* list) {
    if (list == nullptr) return;
    // The list "Root", ["A", x] becomes null, [null, null]: lengths and nested lists stay, so the
    // owner can still delete the list without touching the tree's records.
    for (zUInt32 i = 0; i < list->length(); ++i) {
        zObjectBase* element = list->get(i);
        if (element != nullptr && element->get_class_id() == zDynamicArray::class_id)
            forget_records(static_cast<zDynamicArray*>(element));
        else
            (*list)[i] = nullptr;
    }
}

void click() {
    zVellixArchive::play_sound(zVXSound::click);
}

}  // namespace

zVXBookmarkView::zVXBookmarkView(zVXMainWindow& main_window, zDynamicArray* top)
    : zVXViewBase(main_window) {
    title_ = load_pak_picture(zString("bkmarksname.bmp"), nullptr);
    new_group_button_ = make_pak_button(zString("new group reg.bmp"), zString("new group sel.bmp"),
                                        zString("new group mo.bmp"));
    edit_button_ =
        make_pak_button(zString("edit reg.bmp"), zString("edit sel.bmp"), zString("edit mo.bmp"));
    delete_button_ = make_pak_button(zString("delete reg.bmp"), zString("delete sel.bmp"),
                                     zString("delete mo.bmp"));
    import_button_ = make_pak_button(zString("import reg.bmp"), zString("import sel.bmp"),
                                     zString("import mo.bmp"));
    export_button_ = make_pak_button(zString("export reg.bmp"), zString("export sel.bmp"),
                                     zString("export mo.bmp"));
    go_button_ =
        make_pak_button(zString("go reg.bmp"), zString("go sel.bmp"), zString("go mo.bmp"));
    cancel_button_ = make_pak_button(zString("cancel reg.bmp"), zString("cancel sel.bmp"),
                                     zString("cancel mo.bmp"));
    // The sizes given to the bar and the tree are only starting values; layout sets the real ones
    // when the view is shown.
    scroll_bar_ = new zVXSlider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 400, 0, 0,
                                1, 1, false);
    tree_ = new zTree(0, 0, 200, 400, 5);
    vx_prepare_bookmark_tree(*tree_);
    if (top != nullptr && !vx_is_bookmark_contents(*top)) {
        // The list stays the main window's; the file must not be overwritten by a new one.
        vx_set_bookmark_database_aside(get_database_path(), zString("not a bookmark list"));
        // With null the tree starts with the default content, and forget_records leaves the
        // rejected list alone, whose objects did not go to the tree.
        top = nullptr;
    }
    vx_fill_bookmark_tree(*tree_, top);
    forget_records(top);
    spine_strip_width_ = picture_width("c parch.bmp");
    frame_strip_width_ = picture_width("parch01sr.bmp");

    // The hooks are set after the tree is filled, so expanding the root during the fill does not
    // call back into a half-built view.
    tree_->set_hook(zTree::hook_double_click, new zVXCall([this] { go(); }));
    tree_->set_hook(zTree::hook_rename_end, new zVXCall([this] { on_rename_done(); }));
    tree_->set_hook(zTree::hook_expanded, new zVXCall([this] { fit_scroll_bar(); }));
    tree_->set_hook(zTree::hook_collapsed, new zVXCall([this] { fit_scroll_bar(); }));
    tree_->set_hook(zTree::hook_delete, new zVXCall([this] { ask_delete(); }));
    tree_->set_hook(zTree::hook_drag_start, new zVXCall([this] {
                        tree_->get_mouse()->set_cursor(148 + vx_color_cursors);
                    }));
    // A drop changes the tree: it is saved at once, so a crash does not lose the move.
    tree_->set_hook(zTree::hook_drop, new zVXCall([this] {
                        tree_->get_mouse()->set_cursor(150 + vx_color_cursors);
                        // A failed save is reported here instead of being thrown out of the hook
                        // into the tree's drop handling.
                        save_reporting();
                    }));
    // Tree and scroll bar drive each other: scrolling the tree sets the bar, and moving the bar
    // scrolls the tree. on_tree_scrolled stops the circle.
    tree_->set_scroll_callback(this, &zVXBookmarkView::on_tree_scrolled);
    scroll_bar_->set_change_callback(this, &zVXBookmarkView::on_slider);

    // Buttons may be null, here as in show, hide and layout; such a button just gets no action.
    auto set_action = [](zVXButton* button, std::function<void()> action) {
        if (button != nullptr) button->set_action(new zVXCall(std::move(action)));
    };
    set_action(new_group_button_, [this] { new_group(); });
    set_action(edit_button_, [this] {
        click();
        // Only starts the editing. The new text is taken over and saved when the tree calls
        // hook_rename_end.
        if (zObjectBase* focus = tree_->get_focus_item()) tree_->rename(focus);
    });
    set_action(delete_button_, [this] {
        click();
        ask_delete();
    });
    set_action(import_button_, [this] { import_bookmarks(); });
    set_action(export_button_, [this] { export_bookmarks(); });
    set_action(go_button_, [this] { go(); });
    set_action(cancel_button_, [this] { return_to_page_view(); });

    fit_scroll_bar();
}

zVXBookmarkView::~zVXBookmarkView() {
    // Saving needs the tree, so it comes before the deletes, and it must be the reporting form: an
    // exception leaving a destructor would end the program. A view still on the window is then
    // hidden, so that the window keeps no pointers to deleted pieces.
    save_reporting();
    if (on_window_) hide();
    delete title_;
    delete new_group_button_;
    delete edit_button_;
    delete delete_button_;
    delete import_button_;
    delete export_button_;
    delete go_button_;
    delete cancel_button_;
    delete scroll_bar_;
    delete tree_;
}

zString zVXBookmarkView::get_class_name() const {
    return zString("zVXBookmarkView");
}

zObjectBase* zVXBookmarkView::new_instance(int) const {
    // The constructor needs a main window, which this call cannot supply, so it always throws.
    throw zSimpleEx(zString("zVXBookmarkView - data in new_instance not allocated"), 3);
}

zString zVXBookmarkView::get_database_path() {
    // The two parts are joined without a separator, so the program directory has to end with one.
    return zVellixArchive::get_program_directory() + zString(vx_bookmark_database_name);
}

// Answers the former asker so that a caller can put it back; null brings back the message box.
zVXBookmarkView::zVXDeleteAsker zVXBookmarkView::set_delete_asker(zVXDeleteAsker asker) {
    zVXDeleteAsker previous = delete_asker;
    delete_asker = asker;
    return previous;
}

void zVXBookmarkView::show() {
    zVXMainWindow& window = get_main_window();
    // Showing the current view again would add its pieces to the window a second time.
    if (window.get_current_view() == this) return;
    click();
    become_current();
    zDrawBase* const pieces[] = {title_,         new_group_button_, edit_button_, delete_button_,
                                 import_button_, export_button_,    go_button_,   cancel_button_,
                                 tree_,          scroll_bar_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.add_drawable(piece);
    on_window_ = true;
    tree_->set_keyboard_focus(true);
    // Run on every show, because the window's geometry may have changed while the view was hidden.
    layout();
}

void zVXBookmarkView::hide() {
    zVXMainWindow& window = get_main_window();
    zDrawBase* const pieces[] = {title_,         new_group_button_, edit_button_, delete_button_,
                                 import_button_, export_button_,    go_button_,   cancel_button_,
                                 tree_,          scroll_bar_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.remove_drawable(piece);
    // Tells the destructor that there is nothing left to take off the window.
    on_window_ = false;
}

void zVXBookmarkView::close() {
    return_to_page_view();
}

void zVXBookmarkView::return_to_page_view() {
    click();
    hide();
    // Without a page view the bookmark view is still hidden, and nothing takes its place.
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

// The order matters: the go button is aligned with the placed cancel button, the tree fits between
// the placed title and the new group button, and the scroll bar follows the tree.
void zVXBookmarkView::layout() {
    zVXMainWindow& window = get_main_window();
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    int tile_x = 0, tile_y = 0;
    window.get_page_tile_position(left_page, tile_x, tile_y);

    if (title_ != nullptr) title_->set_position(tile_x + panel.title_x, tile_y + panel.title_y);
    const double content_x = tile_x + panel.content_x;
    // Horizontal positions known in pixels are passed to place negated, while 0.425 and the
    // heights from 0.8 to 0.9 are positive fractions.
    place(new_group_button_, -content_x, 0.8, anchor_start, anchor_start, left_page);
    place(edit_button_, -content_x, 0.85, anchor_start, anchor_start, left_page);
    place(delete_button_, -content_x, 0.9, anchor_start, anchor_start, left_page);
    place(import_button_, 0.425, 0.8, anchor_start, anchor_start, left_page);
    place(export_button_, 0.425, 0.9, anchor_start, anchor_start, left_page);
    place(cancel_button_, -(content_x + panel.content_width), 0.9, anchor_end, anchor_start,
          left_page);
    int left = 0, top = 0, right = 0, bottom = 0;
    bounds_of(cancel_button_, left, top, right, bottom);
    // Starts at the left edge of the cancel button, whose bounds are valid only after it has been
    // placed.
    place(go_button_, -static_cast<double>(left), 0.8, anchor_start, anchor_start, left_page);

    bounds_of(title_, left, top, right, bottom);
    const int tree_y = (title_ != nullptr ? bottom : tile_y + panel.title_y) + 10;
    int group_left = 0, group_top = 0, group_right = 0, group_bottom = 0;
    bounds_of(new_group_button_, group_left, group_top, group_right, group_bottom);
    // Without the button its height of 0.8 is worked out here: a content top of 20 and a height of
    // 700 give 20 + 560 = 580. Multiplying before dividing matters, since 8 / 10 alone is 0 in
    // integers.
    if (new_group_button_ == nullptr)
        group_top = window.get_content_rect().top + window.get_content_rect().height * 8 / 10;
    tree_->set_position(tile_x + 36, tree_y);
    // Leaves 10 pixels above the button: with group_top 580 and tree_y 130 the height is 440. In a
    // very low window the difference turns negative and the height becomes 0.
    tree_->set_size(panel.content_width + 38, std::max(0, group_top - 10 - tree_y));

    const int xr = panel.x0 + 84 * panel.nx + 2 * panel.dx + 128;
    // Read back after the tree is sized, so that the bar gets the tree's actual height.
    bounds_of(tree_, left, top, right, bottom);
    scroll_bar_->set_position(tile_x + xr + spine_strip_width_ / 2, tree_y);
    scroll_bar_->set_size(frame_strip_width_, bottom - top);
    fit_scroll_bar();
}

// Has to run after anything that changes the number of rows or the tree's height. With 30 rows
// shown and 12 visible the range is 18 and the page 12; with 5 shown the range is 0. An empty tree
// leaves the bar as it was.
void zVXBookmarkView::fit_scroll_bar() {
    const int shown = static_cast<int>(tree_->get_shown_count());
    if (shown == 0) return;
    const int visible = static_cast<int>(tree_->get_visible_count());
    scroll_bar_->set_slider_range(std::max(0, shown - visible));
    scroll_bar_->set_slider_page(visible);
}

void zVXBookmarkView::on_slider(int value) {
    // Only the vertical position changes; the horizontal one is passed back as it is.
    tree_->scroll_to(value, tree_->get_scroll_x());
}

void zVXBookmarkView::on_tree_scrolled(int first_visible) {
    // When the bar moved the tree, it already holds this value and is not set again, which ends
    // the exchange between the two callbacks.
    if (scroll_bar_->get_value() != first_visible) scroll_bar_->set_value(first_visible);
}

// Lets a failed write throw to the caller; save_reporting is for places that must not throw.
void zVXBookmarkView::save() {
    vx_save_bookmark_tree(*tree_, get_database_path());
}

void zVXBookmarkView::save_reporting() {
    try {
        save();
    } catch (const zExceptionBase& failure) {
        failure.report(error_reporter());
    }
}

void zVXBookmarkView::add_bookmark(zVXArticle* article) {
    // The tree owns the article from here on, even if the save below throws, so the caller must
    // not delete it then.
    vx_add_bookmark(*tree_, article);
    fit_scroll_bar();
    save();
}

void zVXBookmarkView::new_group() {
    click();
    vx_add_bookmark_group(*tree_);
    fit_scroll_bar();
    // Renaming has only just begun, so the file first gets the group as "New Group";
    // on_rename_done saves the typed name.
    save();
}

void zVXBookmarkView::on_rename_done() {
    // Must come before the save, which writes the objects and not the tree's edited texts.
    vx_take_renamed_text(*tree_, tree_->get_report_item());
    save();
}

void zVXBookmarkView::ask_delete() {
    if (delete_asker != nullptr) {
        // The asker takes over the whole question: nothing is deleted here after it returns, so on
        // a yes it has to call delete_selected itself.
        delete_asker(*this);
        return;
    }
    vxp::BoxRequest request;
    request.caption = "Delete Bookmarks";
    request.text = "Are you sure you want to delete\n       selected bookmarks?";
    request.icon = vxp::BoxIcon::warning;
    request.buttons = vxp::BoxButtons::yes_no;
    if (vxp::show_message_box(request) == vxp::BoxChoice::yes) {
        delete_selected();
    } else {
        // The box took the keyboard, so a refusal gives it back to the tree; delete_selected does
        // the same on a yes.
        tree_->set_keyboard_focus(true);
    }
}

void zVXBookmarkView::delete_selected() {
    tree_->remove_selected();
    fit_scroll_bar();
    save();
    tree_->set_keyboard_focus(true);
}

void zVXBookmarkView::go() {
    click();
    if (go_button_ != nullptr) go_button_->set_keyboard_focus(true);
    zObjectBase* focus = tree_->get_focus_item();
    // A double click on a group or the root also arrives here and ends after the click sound.
    if (focus == nullptr || focus->get_class_id() != zVXArticle::class_id) return;
    const auto* bookmark = static_cast<const zVXArticle*>(focus);
    zVXMainWindow& window = get_main_window();
    zVXIssue* issue = window.find_issue(bookmark->get_issue_title());
    zVXPDFView* page = window.get_page_view();
    // The view is hidden only once the issue is open, so when the issue is not found or does not
    // open the user stays with the bookmarks.
    if (issue == nullptr || page == nullptr || !page->open_issue_record(*issue, 1)) return;
    page->go_to_page(bookmark->get_page());
    click();
    hide();
    page->show();
}

void zVXBookmarkView::export_bookmarks() {
    // While another file dialog exists the button does nothing, not even the click sound.
    if (zMsFileDialog::get_instance_count() != 0) return;
    click();
    zMsFileDialog dialog(0, zString(export_filter), 0,
                         vx_dialog_start_directory(zVellixArchive::get_program_directory()), true);
    if (dialog.show_dialog() != 1 || dialog.get_chosen_files().length() == 0) return;
    const auto* chosen = static_cast<const zFile*>(dialog.get_chosen_files().get(0));
    // The answer is ignored, so a selection without bookmarks writes nothing and says nothing. A
    // chosen "trip" is written as "trip.vbk", and "trip.VBK" as "trip.VBK.vbk", because the letter
    // case counts.
    vx_export_bookmarks(*tree_, chosen->get_path());
}

void zVXBookmarkView::import_bookmarks() {
    if (zMsFileDialog::get_instance_count() != 0) return;
    click();
    zMsFileDialog dialog(zMsFileDialog::mode_open, zString(export_filter), 0,
                         vx_dialog_start_directory(zVellixArchive::get_program_directory()), true);
    if (dialog.show_dialog() != 1 || dialog.get_chosen_files().length() == 0) return;
    const auto* chosen = static_cast<const zFile*>(dialog.get_chosen_files().get(0));
    // Null means the tree is unchanged, so there is nothing to refit or save.
    if (vx_import_bookmarks(*tree_, chosen->get_path(), zTime().to_string()) == nullptr) return;
    fit_scroll_bar();
    save();
}

zVXViewBase* make_bookmark_view(zVXMainWindow& main_window) {
    // The list may be null, which gives the default content. The constructor leaves nulls where
    // the records were, so one list can fill only one view.
    return new zVXBookmarkView(main_window, main_window.get_bookmark_list());
}
