#pragma once
// zVXBookmarkView: the user's bookmarks as a tree on the left page, in named groups, with
// buttons to add groups, rename, delete, import, export and open one. The tree's content is
// bookmark.db (app/bookmark_database.h), written after every change, drags included.

#include "app/view_base.h"
#include "foundation/string.h"

class zDynamicArray;
class zDrawBase;
class zTree;
class zVXArticle;
class zVXButton;
class zVXMainWindow;
class zVXSlider;

class zVXBookmarkView : public zVXViewBase {
public:
    static constexpr int class_id = 18001;

    // Fills the tree from the main window's bookmark list (or the default content when it is
    // null). The tree takes the list's records; the list keeps only its nested lists for the
    // main window to delete.
    zVXBookmarkView(zVXMainWindow& main_window, zDynamicArray* top);
    zVXBookmarkView(const zVXBookmarkView&) = delete;
    // Saves the database (a failure is reported), then deletes the drawables.
    ~zVXBookmarkView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXBookmarkView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    void show() override;
    void layout() override;
    void hide() override;
    void close() override;

    // The ribbon's new bookmark: under the root, then saved. The view takes the record.
    void add_bookmark(zVXArticle* article);
    // Writes bookmark.db; failures travel out.
    void save();
    void fit_scroll_bar();
    void new_group();
    void on_rename_done();
    // Asks before deleting (the confirmation's Okay runs delete_selected).
    void ask_delete();
    // The confirmation's Okay: removes the selection, refits, saves, focuses the tree.
    void delete_selected();
    void go();
    void export_bookmarks();
    void import_bookmarks();

    zTree& get_tree() const { return *tree_; }
    // Program directory + "bookmark.db".
    static zString get_database_path();

    // Shows the delete confirmation for the view; unset, the system's question box asks.
    using zVXDeleteAsker = void (*)(zVXBookmarkView& view);
    static zVXDeleteAsker set_delete_asker(zVXDeleteAsker asker);

private:
    void return_to_page_view();
    void save_reporting();
    void on_slider(int value);
    void on_tree_scrolled(int first_visible);

    zDrawBase* title_ = nullptr;
    zVXButton* new_group_button_ = nullptr;
    zVXButton* edit_button_ = nullptr;
    zVXButton* delete_button_ = nullptr;
    zVXButton* import_button_ = nullptr;
    zVXButton* export_button_ = nullptr;
    zVXButton* go_button_ = nullptr;
    zVXButton* cancel_button_ = nullptr;
    zVXSlider* scroll_bar_ = nullptr;
    zTree* tree_ = nullptr;
    bool on_window_ = false;
    int spine_strip_width_ = 0;
    int frame_strip_width_ = 0;
};

// The main window's maker of the bookmark view (set_view_maker).
zVXViewBase* make_bookmark_view(zVXMainWindow& main_window);
