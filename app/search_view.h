#pragma once
// zVXSearchView: the search panel over both pages of the book. The left page
// composes the query (the query line with its history, basic or advanced
// level, the mode or the NEAR distance, text and titles, the issues to search)
// and shows the progress; the right page lists the pages found. The search runs
// on the GUI thread inside the Search action; the engine's message pumping
// brings Stop, Cancel and quit back in while it runs.

#include <cstdint>

#include "app/application.h"
#include "app/main_window.h"
#include "app/search_query.h"
#include "app/view_base.h"
#include "foundation/colour.h"
#include "foundation/string.h"

class zEditLine;
class zPicture;
class zRadio;
class zText;
class zToggle;
class zVXButton;
class zVXDropDownEditLine;
class zVXSearchResultsList;
class zVXSlider;

class zVXSearchView : public zVXViewBase, public zVXSearchRun {
public:
    static constexpr int class_id = 18008;

    explicit zVXSearchView(zVXMainWindow& main_window);
    zVXSearchView(const zVXSearchView&) = delete;
    zVXSearchView& operator=(const zVXSearchView&) = delete;
    // Keeps NearCount, Advanced and the history in the settings.
    ~zVXSearchView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXSearchView - data in new_instance not allocated" (severity 3): the
    // view owns gadgets that one window shows once.
    zObjectBase* new_instance(int copy) const override;

    void draw(int elapsed) override;
    void show() override;
    void layout() override;
    void hide() override;
    void close() override;

    // zVXSearchRun: running means inside the engine's run, stopped or not.
    bool is_search_running() const override { return session_.is_running(); }
    void stop_search() override { session_.stop(); }

    // ---- actions
    void search();
    void stop();
    void open_result();
    void toggle_advanced();
    void return_to_page_view();
    void fit_history_scroll_bar();
    void load_saved_searches();
    void save_saved_searches();

    // ---- read by the tests
    bool is_advanced() const { return advanced_; }
    zVXSearchSession& get_session() { return session_; }
    zVXDropDownEditLine* get_query_line() const { return query_line_; }
    zVXDropDownEditLine* get_constraint_line() const { return constraint_line_; }
    zVXSearchResultsList* get_results_list() const { return results_list_; }
    zText* get_status_text() const { return status_text_; }
    zText* get_parsed_text() const { return parsed_text_; }
    zText* get_no_results_text() const { return no_results_text_; }
    zToggle* get_text_toggle() const { return text_toggle_; }
    zToggle* get_titles_toggle() const { return titles_toggle_; }
    zRadio* get_level_radio() const { return level_radio_; }
    zRadio* get_mode_radio() const { return mode_radio_; }
    zEditLine* get_near_line() const { return near_line_; }
    zVXButton* get_search_button() const { return search_button_; }
    zVXButton* get_stop_button() const { return stop_button_; }
    zVXButton* get_ok_button() const { return ok_button_; }
    zVXButton* get_cancel_button() const { return cancel_button_; }
    zPicture* get_centre_picture() const { return centre_picture_; }
    const char* get_centre_picture_name() const {
        return advanced_ ? "searchctr adv.bmp" : "searchctr basic.bmp";
    }
    bool is_no_results_shown() const { return no_results_shown_; }
    int get_history_size() const { return history_size_; }
    int get_max_results() const { return max_results_; }

private:
    void make_results_list();
    void make_drop_down_lines();
    void connect_actions();
    void read_settings();
    // Plays unless a level change has silenced the view.
    void play(zVXSound which);
    // The actions that only play a sound (and refit the history bar).
    void on_query_chosen();
    void on_constraint_chosen();
    void on_list_opened();
    void on_near_entered();
    void on_toggled();
    void on_mode_changed();
    void set_status(const zString& text);
    void draw_frame();
    void add_drawables();
    void remove_drawables();
    void show_no_results();
    void hide_no_results();
    zUInt32 read_near_count();
    zVXSearchConstraint* chosen_constraint() const;

    zVXSearchSession session_;
    bool advanced_ = false;
    bool muted_ = false;
    bool switching_level_ = false;
    bool no_results_shown_ = false;
    bool shown_ = false;
    // A refusal or a Stop is kept in the status text over the progress until the run ends.
    bool status_held_ = false;
    int near_count_ = static_cast<int>(vx_default_near_count);
    int max_results_ = 300;
    int history_size_ = 10;

    zPicture* search_title_ = nullptr;
    zPicture* results_title_ = nullptr;
    zPicture* centre_picture_ = nullptr;
    zVXButton* search_button_ = nullptr;
    zVXButton* stop_button_ = nullptr;
    zVXButton* ok_button_ = nullptr;
    zVXButton* cancel_button_ = nullptr;
    zToggle* text_toggle_ = nullptr;
    zToggle* titles_toggle_ = nullptr;
    zRadio* level_radio_ = nullptr;
    zRadio* mode_radio_ = nullptr;
    zPicture* radio_on_ = nullptr;
    zPicture* radio_off_ = nullptr;
    zEditLine* near_line_ = nullptr;
    zText* status_text_ = nullptr;
    zText* parsed_label_ = nullptr;
    zText* parsed_text_ = nullptr;
    zText* no_results_text_ = nullptr;
    zVXSearchResultsList* results_list_ = nullptr;
    zVXSlider* results_scroll_bar_ = nullptr;
    zVXDropDownEditLine* query_line_ = nullptr;
    zVXSlider* query_scroll_bar_ = nullptr;
    zVXDropDownEditLine* constraint_line_ = nullptr;
    zVXSlider* constraint_scroll_bar_ = nullptr;
    // Widths the layout reads: the spine's parchment strip and the frame's right column.
    zPicture* spine_strip_ = nullptr;
    zPicture* frame_column_ = nullptr;
};

// The maker the main window calls for the search kind.
zVXViewBase* make_search_view(zVXMainWindow& main_window);
