#pragma once
// zVXBrowseView: the archive as a tree on the left page (archive, CDs, year groups, issues)
// and, on the right page, the covers of the focused year group or the articles of the focused
// issue; any of them opens in the page view.

#include <vector>

#include "app/view_base.h"
#include "foundation/string.h"

class zColumn;
class zDrawBase;
class zDynamicArray;
class zList;
class zObjectBase;
class zTree;
class zVXButton;
class zVXMainWindow;
class zVXSlider;
class zVXThumbnail;

class zVXBrowseView : public zVXViewBase {
public:
    static constexpr int class_id = 18002;

    // Fills the tree from the main window's browse tree. Its labels and issues stay the main
    // window's: the tree hands them back before it goes.
    zVXBrowseView(zVXMainWindow& main_window, zDynamicArray* browse_data);
    zVXBrowseView(const zVXBrowseView&) = delete;
    ~zVXBrowseView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXBrowseView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    void show() override;
    void layout() override;
    void hide() override;
    void close() override;

    // The tree's focus handler: the right page follows the focus item.
    void show_details();
    // The thumbnail click handler: the pressed one is chosen and marked.
    void choose_thumbnail(zVXThumbnail* pressed);
    void open();

    zTree& get_tree() const { return *tree_; }
    zList& get_details() const { return *details_; }
    const std::vector<zVXThumbnail*>& get_thumbnails() const { return thumbnails_; }
    zVXThumbnail* get_chosen_thumbnail() const { return chosen_; }

private:
    void return_to_page_view();
    void clear_details();
    void fit_tree_bar();
    void add_details_to_window();
    bool open_issue(const zObjectBase* issue, int page);
    void on_tree_bar(int value);
    void on_tree_scrolled(int first_visible);
    void on_details_bar(int value);
    void on_details_scrolled(int first_visible);

    zDrawBase* browse_title_ = nullptr;
    zDrawBase* details_title_ = nullptr;
    zVXButton* ok_button_ = nullptr;
    zVXButton* cancel_button_ = nullptr;
    zTree* tree_ = nullptr;
    zVXSlider* tree_bar_ = nullptr;
    zList* details_ = nullptr;
    zVXSlider* details_bar_ = nullptr;
    zColumn* article_column_ = nullptr;
    zColumn* page_column_ = nullptr;
    // The columns' headers: a column draws them but does not own them.
    std::vector<zDrawBase*> headers_;
    bool columns_fitted_ = false;
    std::vector<zVXThumbnail*> thumbnails_;
    zVXThumbnail* chosen_ = nullptr;
    zObjectBase* shown_item_ = nullptr;
    bool on_window_ = false;
    bool details_on_window_ = false;
    int spine_strip_width_ = 0;
    int frame_strip_width_ = 0;
};

// The main window's maker of the browse view (set_view_maker).
zVXViewBase* make_browse_view(zVXMainWindow& main_window);
