#pragma once
// zVXCreditsView: the credits over the two pages: a title picture on each page, the
// developer's credit over the left watermark, the publisher's over the right one, and OK, which
// returns to the page view. The seal button and Ctrl+D open it.

#include "app/view_base.h"

class zPicture;
class zVXButton;
class zVXMainWindow;

class zVXCreditsView : public zVXViewBase {
public:
    static constexpr int class_id = 18015;

    explicit zVXCreditsView(zVXMainWindow& main_window);
    zVXCreditsView(const zVXCreditsView&) = delete;
    // Deletes all five pieces (taken out of the window first when shown).
    ~zVXCreditsView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXCreditsView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // Nothing (not even the click) when current already.
    void show() override;
    void layout() override;
    void hide() override;
    // Also OK's action: click, hide, the page view.
    void close() override;

    zPicture* get_left_title() const { return left_title_; }
    zPicture* get_right_title() const { return right_title_; }
    zPicture* get_developer_credit() const { return developer_; }
    zPicture* get_publisher_credit() const { return publisher_; }
    zVXButton* get_ok_button() const { return ok_; }
    bool is_shown() const { return shown_; }

private:
    // The watermark's top-left corner on the page tile (0 left, 2 right).
    void watermark_position(int page, int& x, int& y) const;

    zPicture* left_title_ = nullptr;
    zPicture* right_title_ = nullptr;
    zPicture* developer_ = nullptr;
    zPicture* publisher_ = nullptr;
    zVXButton* ok_ = nullptr;
    bool shown_ = false;
};

// The main window's maker of the credits view (set_view_maker).
zVXViewBase* make_credits_view(zVXMainWindow& main_window);
