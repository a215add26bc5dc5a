#pragma once
// zVXOptionsView: the panel on the right page where the program's options are set: resume the
// last page, sounds, font smoothing of the page text, images in printouts, the size of the
// query history and the largest number of search results. OK writes them to the settings file
// at once; Cancel, or leaving for another view, drops the changes. Upgrade runs the updater.

#include <cstdint>
#include <vector>

#include "app/updater.h"
#include "app/view_base.h"
#include "foundation/string.h"

class zDrawBase;
class zEditLine;
class zPicture;
class zToggle;
class zVXButton;

class zVXOptionsView : public zVXViewBase {
public:
    static constexpr int class_id = 18006;
    static constexpr int history_low_default = 10;
    static constexpr int history_maximum = 25;
    static constexpr int results_low_default = 100;
    static constexpr int results_maximum = 300;

    // Loads the gadgets from the settings.
    explicit zVXOptionsView(zVXMainWindow& main_window);
    zVXOptionsView(const zVXOptionsView&) = delete;
    // Deletes the pictures and gadgets (out of the window first).
    ~zVXOptionsView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXOptionsView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // Nothing while current; else becomes current and puts its drawables on the window.
    void show() override;
    void layout() override;
    // Reloads the gadgets from the settings (dropping unapplied changes) and takes the drawables
    // off the window.
    void hide() override;
    // return_to_page_view.
    void close() override;

    // The gadgets from the settings.
    void load();
    // The gadgets to the settings (the two numbers clamped), the font-smoothing flag to the page
    // gadget, and the settings file saved.
    void apply();
    // OK: apply, hide (the lines then show the clamped values), show the page view.
    void apply_and_close();
    // Cancel: hide, show the page view.
    void return_to_page_view();
    // Upgrade: starts the updater and draws frames until it answers; an updater that asks the
    // program to end gets the main window's quit.
    void run_updater();

    // The number a line holds, read as decimal (0 without digits), within 1..maximum: below 1
    // gives the low default.
    static int clamp_setting(const zString& text, int low_default, int maximum);

    bool is_shown() const { return shown_; }
    bool get_sounds() const { return sounds_ != 0; }
    // Set by the updater's functions on the timer thread.
    const zUpdaterWait& get_updater_wait() const { return updater_wait_; }

    zPicture* get_title() const { return title_; }
    zPicture* get_centre_picture() const { return centre_; }
    zToggle* get_resume_toggle() const { return resume_; }
    zToggle* get_sounds_toggle() const { return sounds_toggle_; }
    zToggle* get_font_smoothing_toggle() const { return smoothing_; }
    zToggle* get_print_images_toggle() const { return print_images_; }
    zEditLine* get_history_line() const { return history_line_; }
    zEditLine* get_results_line() const { return results_line_; }
    zVXButton* get_upgrade_button() const { return upgrade_; }
    zVXButton* get_ok_button() const { return ok_; }
    zVXButton* get_cancel_button() const { return cancel_; }

private:
    zToggle* make_toggle();
    zEditLine* make_line(int maximum_length, int width);
    // What show puts on the window, in order.
    std::vector<zDrawBase*> drawables() const;

    zPicture* title_ = nullptr;
    zPicture* centre_ = nullptr;
    zToggle* resume_ = nullptr;
    zToggle* sounds_toggle_ = nullptr;
    zToggle* smoothing_ = nullptr;
    zToggle* print_images_ = nullptr;
    zEditLine* history_line_ = nullptr;
    zEditLine* results_line_ = nullptr;
    zVXButton* upgrade_ = nullptr;
    zVXButton* ok_ = nullptr;
    zVXButton* cancel_ = nullptr;
    zUpdaterWait updater_wait_;
    std::uint8_t sounds_ = 0;
    bool shown_ = false;
};

// The maker the main window's options kind uses (make_main_window installs it).
zVXViewBase* make_options_view(zVXMainWindow& main_window);
