#pragma once
// zVXWelcomeView: the panel the main window shows at start-up when "Resume" is off or the last
// document cannot be reopened: a welcome picture on each page, OK, which continues to the last
// document (or, with none, the first issue) or to the browse tree, and Upgrade, which runs the
// external updater and waits for it.

#include <functional>

#include "app/updater.h"
#include "app/view_base.h"

class zDrawBase;
class zPicture;
class zVXButton;
class zVXIssue;
class zVXMainWindow;

class zVXWelcomeView : public zVXViewBase {
public:
    static constexpr int class_id = 18196;
    static constexpr const char* product_name = "VellixArchive";

    explicit zVXWelcomeView(zVXMainWindow& main_window);
    zVXWelcomeView(const zVXWelcomeView&) = delete;
    // Deletes the pictures and buttons (taken out of the window first when shown).
    ~zVXWelcomeView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXWelcomeView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // Nothing when current already; else hides what was shown and adds its pieces.
    void show() override;
    void layout() override;
    void hide() override;
    // OK's action.
    void close() override;

    // With "Resume" on: the last document at its page, zoom and display mode, or the first
    // issue of the browse tree when there is no last document to open; with it off, the browse
    // view.
    void continue_reading();
    // Runs the updater and draws frames until it reports; when it asks the program to close,
    // the main window goes.
    void upgrade();

    // The first issue leaf of the browse tree below its top level (the manual stands there).
    static const zVXIssue* find_first_issue(const zDynamicArray& root);

    // How the wait draws a frame; by default the main window's tick.
    void set_wait_frame(std::function<void()> frame) { wait_frame_ = std::move(frame); }
    const zUpdaterWait& get_wait() const { return wait_; }

    zPicture* get_left_picture() const { return left_; }
    zPicture* get_right_picture() const { return right_; }
    zVXButton* get_upgrade_button() const { return upgrade_; }
    zVXButton* get_ok_button() const { return ok_; }
    bool is_shown() const { return shown_; }

private:
    bool open_first_issue();

    zPicture* left_ = nullptr;
    zPicture* right_ = nullptr;
    zVXButton* upgrade_ = nullptr;
    zVXButton* ok_ = nullptr;
    // The updater's flags: set on the timer thread, read by the wait.
    zUpdaterWait wait_;
    std::function<void()> wait_frame_;
    bool shown_ = false;
};

// The main window's maker of the welcome view (set_view_maker).
zVXViewBase* make_welcome_view(zVXMainWindow& main_window);
