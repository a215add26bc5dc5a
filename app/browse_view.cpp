/*
 * Runs the two-page browse screen: a tree on the left drives what the right page shows, and a
 * choice on either side opens an issue in the page view. A focus change in the tree rebuilds the
 * right page, either as clickable covers or as a sortable article list. Opening tries the selected
 * article row, then the chosen cover, then the tree's focus item. Two flags are shared by these
 * paths: on_window_ tells whether the drawables are in the window now, and details_on_window_
 * whether the article list belongs to the current content, which lets a hidden view come back
 * unchanged.
 */
#include "app/browse_view.h"

#include <algorithm>
#include <memory>

#include "app/application.h"
#include "app/browse_data.h"
#include "app/call.h"
#include "app/chrome.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "archive/article.h"
#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "gadgets/list.h"
#include "gadgets/tree.h"
#include "graphics/font.h"
#include "pdfview/pdf_gadget.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18002, 18009);

namespace {

void click() {
    zVellixArchive::play_sound(zVXSound::click);
}

bool is_article(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zVXArticle::class_id;
}

bool is_issue(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zVXIssue::class_id;
}

// Loads the picture only to measure it and deletes it again; a picture that can't be loaded counts
// as 0 wide.
int picture_width(const char* name) {
    std::unique_ptr<zPicture> picture(load_pak_picture(zString(name), nullptr));
    return picture == nullptr ? 0 : picture->get_width();
}

zString article_cell(const zObjectBase& item) {
    if (!is_article(&item)) return zString(" ");
    return zString(" ") + static_cast<const zVXArticle&>(item).get_name();
}

zString page_cell(const zObjectBase& item) {
    if (!is_article(&item)) return zString("*");
    return vx_browse_page_text(static_cast<const zVXArticle&>(item).get_page());
}

// Both sort orders share this comparison, with direction 1 or -1 flipping the sign. A pair with
// anything but two articles counts as equal.
int article_of(const zObjectBase& a, const zObjectBase& b, int direction) {
    if (!is_article(&a) || !is_article(&b)) return 0;
    return direction * static_cast<const zVXArticle&>(a).get_name().compare_text(
                           static_cast<const zVXArticle&>(b).get_name(), true);
}

int name_ascending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return article_of(a, b, 1);
}

int name_descending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return article_of(a, b, -1);
}

int page_of(const zObjectBase& a, const zObjectBase& b, int direction) {
    if (!is_article(&a) || !is_article(&b)) return 0;
    const int first = static_cast<const zVXArticle&>(a).get_page();
    const int second = static_cast<const zVXArticle&>(b).get_page();
    // Yields -1, 0 or 1 without subtracting, so extreme page numbers can't overflow. Pages 3 and
    // 12 give -1 ascending and 1 descending.
    return direction * ((first > second) - (first < second));
}

int page_ascending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return page_of(a, b, 1);
}

int page_descending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return page_of(a, b, -1);
}

void bottom_of(const zDrawBase* drawable, int fallback, int& bottom) {
    // The fallback is stored first, so a missing picture still gives the layout a usable
    // coordinate.
    bottom = fallback;
    if (drawable == nullptr) return;
    int left = 0, top = 0, right = 0;
    drawable->get_bounds(left, top, right, bottom);
}

}  // namespace

zVXBrowseView::zVXBrowseView(zVXMainWindow& main_window, zDynamicArray* browse_data)
    : zVXViewBase(main_window) {
    browse_title_ = load_pak_picture(zString("browsename.bmp"), nullptr);
    details_title_ = load_pak_picture(zString("detailsname.bmp"), nullptr);
    ok_button_ =
        make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    cancel_button_ = make_pak_button(zString("cancel reg.bmp"), zString("cancel sel.bmp"),
                                     zString("cancel mo.bmp"));
    const zFont font(zString("Times New Roman"), 10);
    tree_ = new zTree(0, 0, 200, 400, 5);
    tree_->set_text_colour(zColour(112, 91, 69));
    tree_->set_font(font);
    tree_bar_ = new zVXSlider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 400, 0, 0, 1,
                              1, false);
    details_ = new zList(0, 0, 100, 100, false, true, true, 0, 10);
    details_bar_ = new zVXSlider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 100, 0, 0,
                                 1, 1, false);
    const zColour selected(45, 101, 136);
    const zColour item(75, 58, 28);
    // Keeps each loaded header in headers_ for the destructor, since the columns don't own them. A
    // missing picture is passed on to the column as null and not recorded.
    auto header = [this](const char* name) {
        zDrawBase* picture = load_pak_picture(zString(name), nullptr);
        if (picture != nullptr) headers_.push_back(picture);
        return picture;
    };
    article_column_ = new zColumn(header("articlesel.bmp"), header("articlereg.bmp"), 150, 30, 14,
                                  selected, item, font, new zStringFunc(&article_cell));
    page_column_ = new zColumn(header("pagesel.bmp"), header("pagereg.bmp"), 25, 30, 14, selected,
                               item, font, new zStringFunc(&page_cell));
    // Clearing first leaves just the two comparisons added here, ascending before descending, in
    // each column.
    article_column_->clear_compares();
    article_column_->add_compare(new zCompare(&name_ascending, nullptr));
    article_column_->add_compare(new zCompare(&name_descending, nullptr));
    page_column_->clear_compares();
    page_column_->add_compare(new zCompare(&page_ascending, nullptr));
    page_column_->add_compare(new zCompare(&page_descending, nullptr));
    // Measured once here because layout() needs both widths on each run and would otherwise load
    // the pictures again.
    spine_strip_width_ = picture_width("c parch.bmp");
    frame_strip_width_ = picture_width("parch01sr.bmp");

    // The tree is filled before its hooks are set, so none of this view's handlers runs on a
    // half-built tree. The scroll bar is therefore fitted by hand at the end of the constructor.
    // Null or empty data leaves the tree empty.
    if (browse_data != nullptr && browse_data->length() > 0)
        vx_fill_browse_tree(*tree_, *browse_data, nullptr, 0);

    tree_->set_hook(zTree::hook_double_click, new zVXCall([this] { open(); }));
    tree_->set_hook(zTree::hook_focus_item, new zVXCall([this] { show_details(); }));
    tree_->set_hook(zTree::hook_expanded, new zVXCall([this] { fit_tree_bar(); }));
    tree_->set_hook(zTree::hook_collapsed, new zVXCall([this] { fit_tree_bar(); }));
    // Tree and bar report to each other, and so do the list and its bar; the handlers compare
    // values before writing so that the exchange comes to rest.
    tree_->set_scroll_callback(this, &zVXBrowseView::on_tree_scrolled);
    tree_bar_->set_change_callback(this, &zVXBrowseView::on_tree_bar);
    details_->set_activate_callback(new zVXCall([this] { open(); }));
    details_->set_scroll_listener(this, &zVXBrowseView::on_details_scrolled);
    details_bar_->set_change_callback(this, &zVXBrowseView::on_details_bar);
    if (ok_button_ != nullptr) ok_button_->set_action(new zVXCall([this] { open(); }));
    if (cancel_button_ != nullptr)
        cancel_button_->set_action(new zVXCall([this] { return_to_page_view(); }));
    fit_tree_bar();
}

zVXBrowseView::~zVXBrowseView() {
    // Runs while on_window_ still tells the truth, so covers and list leave the window before the
    // covers are deleted. hide() then takes out the rest.
    clear_details();
    if (on_window_) hide();
    // The labels and issues belong to the main window's browse tree.
    for (zTreeItem* record : tree_->get_records()) record->release_item();
    delete browse_title_;
    delete details_title_;
    delete ok_button_;
    delete cancel_button_;
    delete tree_;
    delete tree_bar_;
    // The columns are detached from the list first because this view deletes them itself, and
    // their headers go last, after the columns that draw them.
    details_->clear_columns();
    delete details_;
    delete details_bar_;
    delete article_column_;
    delete page_column_;
    for (zDrawBase* picture : headers_) delete picture;
}

zString zVXBrowseView::get_class_name() const {
    return zString("zVXBrowseView");
}

zObjectBase* zVXBrowseView::new_instance(int) const {
    throw zSimpleEx(zString("zVXBrowseView - data in new_instance not allocated"), 3);
}

void zVXBrowseView::show() {
    zVXMainWindow& window = get_main_window();
    if (window.get_current_view() == this) return;
    click();
    become_current();
    zDrawBase* const pieces[] = {browse_title_,  details_title_, ok_button_,
                                 cancel_button_, tree_,          tree_bar_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.add_drawable(piece);
    on_window_ = true;
    // The order of adding differs with the focus: the list goes in before the covers, except for a
    // year group, where it goes in after them. details_on_window_ survives hide(), so this is
    // where a list that was showing before returns.
    const bool year = vx_is_year_group(tree_->get_focus_item());
    if (!year && details_on_window_) add_details_to_window();
    for (zVXThumbnail* thumbnail : thumbnails_) window.add_drawable(thumbnail);
    if (year && details_on_window_) add_details_to_window();
    tree_->set_keyboard_focus(true);
    layout();
}

void zVXBrowseView::add_details_to_window() {
    // Clearing before appending keeps the columns from being added twice, since show() calls this
    // again for a list that already has them.
    details_->clear_columns();
    details_->append_column(article_column_);
    details_->append_column(page_column_);
    details_on_window_ = true;
    // While the view is hidden only the flag is set; show() reads it later and does the adding.
    if (!on_window_) return;
    get_main_window().add_drawable(details_);
    get_main_window().add_drawable(details_bar_);
}

void zVXBrowseView::hide() {
    zVXMainWindow& window = get_main_window();
    // The list and its bar are always included, whether or not they were added. details_on_window_
    // stays as it is, so that show() can tell whether to put them back.
    zDrawBase* const pieces[] = {browse_title_, details_title_, ok_button_, cancel_button_,
                                 tree_,         tree_bar_,      details_,   details_bar_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.remove_drawable(piece);
    for (zVXThumbnail* thumbnail : thumbnails_) {
        window.remove_drawable(thumbnail);
        thumbnail->set_selected(false);
    }
    // The choice is dropped along with the marks; otherwise open() could act on a cover chosen
    // during an earlier visit that no longer looks chosen.
    chosen_ = nullptr;
    on_window_ = false;
}

void zVXBrowseView::close() {
    return_to_page_view();
}

void zVXBrowseView::return_to_page_view() {
    click();
    hide();
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

// Empties the right page for both kinds of content, covers and articles. It leaves shown_item_
// alone, so a caller that puts up new content must set it, as show_details() does. Covers are
// deleted here, not just removed, and chosen_ is reset because it points to one of them.
void zVXBrowseView::clear_details() {
    zVXMainWindow& window = get_main_window();
    for (zVXThumbnail* thumbnail : thumbnails_) {
        if (on_window_) window.remove_drawable(thumbnail);
        delete thumbnail;
    }
    thumbnails_.clear();
    chosen_ = nullptr;
    if (on_window_) {
        window.remove_drawable(details_);
        window.remove_drawable(details_bar_);
    }
    details_on_window_ = false;
    // The selection goes before the rows do, so that it never refers to a row that is gone.
    details_->clear_selection();
    details_->delete_all();
    details_->clear_columns();
}

void zVXBrowseView::show_details() {
    zObjectBase* focus = tree_->get_focus_item();
    // A repeated report for the same item changes nothing, which keeps the chosen cover and the
    // selected row. For an item that is neither a year group nor an issue, such as a CD, the right
    // page ends up empty.
    if (focus == shown_item_) return;
    clear_details();
    if (vx_is_year_group(focus)) {
        // A group's issues directly follow its label in the tree's order, so the walk stops at the
        // first item that is no issue. With the label at index 5, issues at 6 to 8 and the next
        // label at 9, three issues are visited.
        for (zUInt32 i = tree_->get_index(focus) + 1; i < tree_->get_count(); ++i) {
            zObjectBase* next = tree_->get_at(i);
            if (!is_issue(next)) break;
            auto* issue = static_cast<zVXIssue*>(next);
            zDrawBase* cover = load_pak_picture(issue->thumbnail, nullptr);
            // An issue without a cover picture is passed over here; it can still be opened from
            // the tree.
            if (cover == nullptr) continue;
            auto* thumbnail = new zVXThumbnail(cover, issue, vx_cover_label(*issue));
            // A click only marks the cover. The double click runs open(), which finds the issue
            // through chosen_.
            thumbnail->set_action(new zVXCall([this, thumbnail] { choose_thumbnail(thumbnail); }));
            thumbnail->set_on_double_click(new zVXCall([this] { open(); }));
            thumbnails_.push_back(thumbnail);
            if (on_window_) get_main_window().add_drawable(thumbnail);
        }
    } else if (is_issue(focus)) {
        const auto* issue = static_cast<const zVXIssue*>(focus);
        if (issue->articles != nullptr)
            for (zUInt32 i = 0; i < issue->articles->length(); ++i) {
                const auto* article = static_cast<const zVXArticle*>(issue->articles->get(i));
                if (!is_article(article)) continue;
                // The rows are new records, so emptying the list doesn't touch the issue's own
                // articles. The issue's name goes in as the row's issue title because open() finds
                // the issue by that title; the last two arguments are not read by this view.
                details_->append(new zVXArticle(article->get_name(), issue->name,
                                                article->get_page(), zString("unused"), 0));
            }
        add_details_to_window();
    }
    shown_item_ = focus;
    if (on_window_) layout();
}

void zVXBrowseView::choose_thumbnail(zVXThumbnail* pressed) {
    // Reset first, so a pointer that is not among the current covers leaves nothing chosen.
    // Visiting all covers also takes the mark off the previous one.
    chosen_ = nullptr;
    for (zVXThumbnail* thumbnail : thumbnails_) {
        const bool is_pressed = thumbnail == pressed;
        thumbnail->set_selected(is_pressed);
        if (is_pressed) chosen_ = thumbnail;
    }
}

// Answers false, without moving to a page, for null, for an object that is no issue, without a
// page view, or when the record can't be opened. The page is only set after opening succeeded, and
// pages up to 1 need no move.
bool zVXBrowseView::open_issue(const zObjectBase* issue, int page) {
    zVXPDFView* page_view = get_main_window().get_page_view();
    if (!is_issue(issue) || page_view == nullptr) return false;
    if (!page_view->open_issue_record(*static_cast<const zVXIssue*>(issue), 1)) return false;
    if (page > 1) page_view->go_to_page(page);
    return true;
}

void zVXBrowseView::open() {
    click();
    zVXMainWindow& window = get_main_window();
    zGadgetBase* used = nullptr;
    bool opened = false;
    // A selected row wins only when its title still leads to an issue; otherwise the choice falls
    // through to the cover and then to the tree. Rows and covers don't compete, because
    // show_details() clears both before it builds either.
    zObjectBase* row = details_->get_first_selected();
    zVXIssue* row_issue = is_article(row)
                              ? window.find_issue(static_cast<zVXArticle*>(row)->get_issue_title())
                              : nullptr;
    if (row_issue != nullptr) {
        used = details_;
        opened = open_issue(row_issue, static_cast<zVXArticle*>(row)->get_page());
    } else if (chosen_ != nullptr) {
        used = chosen_;
        opened = open_issue(static_cast<const zObjectBase*>(chosen_->get_object()), 1);
    } else if (zObjectBase* focus = tree_->get_focus_item()) {
        if (!is_issue(focus)) {
            // An archive, CD or year label can't be opened, so it expands or collapses instead,
            // and the page view's fit mode is left alone.
            tree_->toggle_expanded(focus);
            return;
        }
        used = tree_;
        opened = open_issue(focus, 1);
    } else {
        return;
    }
    zVXPDFView* page_view = window.get_page_view();
    // A true result implies a page view, since open_issue() answers false without one. After a
    // failure this view stays up and the keyboard returns to the gadget that was used.
    if (opened) {
        click();
        hide();
        page_view->show();
    } else if (used != nullptr) {
        used->set_keyboard_focus(true);
    }
    if (page_view != nullptr && page_view->get_gadget() != nullptr)
        page_view->get_gadget()->set_fit_mode(zPDF::fit_page);
}

void zVXBrowseView::fit_tree_bar() {
    const int shown = static_cast<int>(tree_->get_shown_count());
    if (shown == 0) return;
    const int visible = static_cast<int>(tree_->get_visible_count());
    // The range is the highest first row that still fills the tree: 30 shown rows with 12 visible
    // give 18. When all rows fit it is 0. Both counts shift as items expand or collapse, hence the
    // two hooks.
    tree_bar_->set_slider_range(std::max(0, shown - visible));
    tree_bar_->set_slider_page(visible);
}

void zVXBrowseView::on_tree_bar(int value) {
    // Passes the current horizontal offset back, so moving the bar changes only the row.
    tree_->scroll_to(value, tree_->get_scroll_x());
}

void zVXBrowseView::on_tree_scrolled(int first_visible) {
    if (tree_bar_->get_value() != first_visible) tree_bar_->set_value(first_visible);
}

void zVXBrowseView::on_details_bar(int value) {
    if (details_->get_first_visible() != value) details_->set_first_visible(value);
}

void zVXBrowseView::on_details_scrolled(int first_visible) {
    if (details_bar_->get_value() != first_visible) details_bar_->set_value(first_visible);
}

void zVXBrowseView::layout() {
    zVXMainWindow& window = get_main_window();
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    const zVXContentRect& content = window.get_content_rect();
    int left_x = 0, left_y = 0, right_x = 0, right_y = 0, right_width = 0, right_height = 0;
    window.get_page_tile_position(left_page, left_x, left_y);
    window.get_page_tile_position(right_page, right_x, right_y);
    window.get_page_tile_size(right_page, right_width, right_height);
    // The same sum as in zVXChrome::draw_panel_frame, where it places the panel's right corner;
    // the two must change together or the scroll bars leave the frame. With x0 = 10, nx = 3 and dx
    // = 4 it is 10 + 252 + 8 + 128 = 398.
    const int xr = panel.x0 + 84 * panel.nx + 2 * panel.dx + 128;

    if (browse_title_ != nullptr)
        browse_title_->set_position(left_x + panel.title_x, left_y + panel.title_y);
    int title_bottom = 0;
    bottom_of(browse_title_, left_y + panel.title_y, title_bottom);
    const int tree_y = title_bottom + 10;
    tree_->set_position(content.left + 34, tree_y);
    tree_->set_size(panel.content_width, std::max(0, panel.content_height - 10));
    tree_bar_->set_position(left_x + xr + spine_strip_width_ / 2, tree_y);
    tree_bar_->set_size(frame_strip_width_, tree_->get_height());
    fit_tree_bar();
    // Set after the range has been refitted. The bar counts shown rows, so the first visible item
    // is turned into its row number, or 0 for an empty tree.
    tree_bar_->set_value(tree_->get_first_visible() != nullptr
                             ? static_cast<int>(tree_->get_shown_index(tree_->get_first_visible()))
                             : 0);

    if (details_title_ != nullptr)
        details_title_->set_position(right_x + panel.title_x, right_y + panel.title_y);
    const int bottom_edge = window.get_chrome_geometry().bottom;
    // The buttons hang on the watermark's left edge, with the page's own edge used when there is
    // no watermark. The chrome must have placed its pieces before this runs.
    int watermark_x = right_x;
    if (window.get_chrome() != nullptr)
        if (zDrawBase* watermark = window.get_chrome()->find_piece("watermark right")) {
            int top = 0, right = 0, bottom = 0;
            watermark->get_bounds(watermark_x, top, right, bottom);
        }
    place(ok_button_, -static_cast<double>(watermark_x + 180),
          -static_cast<double>(bottom_edge - 60), anchor_start, anchor_start, right_page);
    place(cancel_button_, -static_cast<double>(watermark_x + 180),
          -static_cast<double>(bottom_edge - 35), anchor_start, anchor_start, right_page);

    // Covers stand four to a row, 55 apart across and 65 down, so number 5, counted from 0, sits
    // one step right and one step down. The start point centres a block of 200 by 175, then moves
    // it up by 25.
    const int first_x = right_x + panel.content_x + (panel.content_width - 200) / 2;
    const int first_y = right_y + panel.content_y + (panel.content_height - 175) / 2 - 25;
    for (size_t i = 0; i < thumbnails_.size(); ++i)
        thumbnails_[i]->set_position(first_x + static_cast<int>(i % 4) * 55,
                                     first_y + static_cast<int>(i / 4) * 65);

    // The list has a parent only while it is in the window, so this part is skipped when covers or
    // nothing are shown.
    if (details_->get_parent() != nullptr) {
        int details_title_bottom = 0;
        bottom_of(details_title_, right_y + panel.title_y, details_title_bottom);
        const int list_y = details_title_bottom + 10;
        details_->set_position(right_x + 54, list_y);
        details_->set_size(panel.content_width, std::max(0, right_height - 120));
        if (details_->get_column_count() > 0) {
            // The initial sort by page is set a single time, so later layouts, such as after a
            // resize, don't undo a sort chosen since.
            if (!columns_fitted_) {
                details_->set_focus_column(page_column_);
                page_column_->set_sort_order(1);
                columns_fitted_ = true;
            }
            const int width = details_->get_width();
            // Both widths are cut to whole pixels: a list 333 wide gives 293 and 39, one pixel
            // short of the full width.
            article_column_->set_width(static_cast<int>(width * 0.88));
            page_column_->set_width(static_cast<int>(width * 0.12));
        }
        details_bar_->set_position(right_x + xr + spine_strip_width_ / 2, list_y);
        details_bar_->set_size(frame_strip_width_, details_->get_height());
    }
}

// The view borrows the main window's browse tree, which must therefore outlive it.
zVXViewBase* make_browse_view(zVXMainWindow& main_window) {
    return new zVXBrowseView(main_window, main_window.get_browse_tree());
}
