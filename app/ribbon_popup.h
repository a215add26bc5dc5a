#pragma once
// zVXRibbonView: the new-bookmark popup. The ribbon button on the spine slides it in from the
// left across the top of the book while a document is open. It shows a name field and, read
// only, the issue, the printed page number (the page less 2: the covers are not numbered) and
// today's date; Enter in the name field adds a bookmark for the current page to the bookmark
// view.

#include "app/view_base.h"
#include "foundation/colour.h"
#include "ui/text.h"

class zDrawGroup;
class zEditLine;
class zVXMainWindow;

// Red, green and blue as fractions of full intensity; each component truncated.
zColour colour_from_fractions(double red, double green, double blue);

class zVXRibbonView : public zVXPopupViewBase {
public:
    static constexpr int class_id = 18014;
    static constexpr int step = 160;
    static constexpr int full_extent = 380;
    static constexpr int panel_height = 17;
    // The issue title of a document the search index does not know.
    static constexpr const char* manual_title = "Online Manual";

    explicit zVXRibbonView(zVXMainWindow& main_window);
    zVXRibbonView(const zVXRibbonView&) = delete;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXRibbonView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // Empties the name field, fills the issue, page and date texts, places the panel at the top
    // of the book, then the page view's layout.
    void layout() override;
    // The content moves in from the left as the panel opens.
    void on_extent_changed(int extent) override;
    // The name field is emptied and gets the focus.
    void on_open() override;

    // Enter in the name field: nothing for an empty name; else a bookmark of the current page,
    // handed to the bookmark view, and the popup slides shut.
    void add_bookmark();

    zDrawGroup& get_content() const { return *content_; }
    zEditLine& get_name_field() const { return *name_; }
    zText& get_issue_text() const { return *issue_; }
    zText& get_page_text() const { return *page_; }
    zText& get_date_text() const { return *date_; }

private:
    zDrawGroup* content_ = nullptr;
    zEditLine* name_ = nullptr;
    zText* issue_ = nullptr;
    zText* page_ = nullptr;
    zText* date_ = nullptr;
};

// The main window's maker of the ribbon popup (set_view_maker).
zVXViewBase* make_ribbon_popup(zVXMainWindow& main_window);
