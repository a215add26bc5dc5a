#pragma once
// The views of the main window. Every panel is a zVXViewBase: it knows the main window, places
// its gadgets in proportion to the book's inner content rectangle and follows one show, layout,
// hide and close protocol; the main window keeps one current view. The popups over the page view
// (go-to, ribbon, view options) share zVXPopupViewBase, whose panel slides open and shut over a
// few frames.

#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"

class zDrawBase;
class zPicture;
class zVXMainWindow;
class zViewport;

// What the keyboard asks of the popups; a popup carries out those it offers (its buttons'
// actions, sound included) and the keyboard falls back on the page view for the others.
enum class zVXViewCommand {
    previous_outline,
    next_outline,
    single_page,
    facing_pages,
    fit_width,
    fit_height,
    print,
};

class zVXViewBase : public zObjectBase {
public:
    static constexpr int class_id = 18009;

    // Horizontal references of place and get_x.
    static constexpr int left_page = 0;
    static constexpr int whole_spread = 1;
    static constexpr int right_page = 2;
    // Which point of a drawable a position names.
    static constexpr int anchor_start = 0;
    static constexpr int anchor_centre = 1;
    static constexpr int anchor_end = 2;

    explicit zVXViewBase(zVXMainWindow& main_window);
    zVXViewBase(const zVXViewBase& other) = default;
    zVXViewBase& operator=(const zVXViewBase&) = delete;
    ~zVXViewBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws "zVXViewBase - new_instance cannot be called for an abstract class!"
    // (severity 4).
    zObjectBase* new_instance(int copy) const override;

    // ---- virtual operations, in slot order

    // fx, fy: fractions of the content rectangle; a negative one is an absolute window
    // position (its magnitude, truncated). page: left_page, whole_spread or right_page.
    virtual void place(zDrawBase* drawable, double fx, double fy, int x_anchor, int y_anchor,
                       int page);
    // Width: fraction of the half width (of the width when whole); height: of the height.
    virtual void size(zDrawBase* drawable, double width_fraction, double height_fraction,
                      bool whole_spread);
    virtual int get_x(double fraction, int page) const;
    virtual int get_y(double fraction) const;
    // The per-frame hook of the current view, with the milliseconds since the previous frame.
    virtual void draw(int elapsed);
    virtual void show() = 0;
    virtual void layout() = 0;
    virtual void hide() = 0;
    // What Escape and the Cancel buttons call.
    virtual void close() = 0;

    // Dialogs (built on this base) answer true: the view shortcuts leave them alone.
    virtual bool is_dialog() const { return false; }
    // True when the view carried the command out.
    virtual bool run_command(zVXViewCommand) { return false; }

    zVXMainWindow& get_main_window() const { return *main_window_; }

protected:
    // What a panel view's show starts with: hides the current view (unless it is this one) and
    // the page view when shown, then makes this view the current one.
    void become_current();

private:
    zVXMainWindow* main_window_;
};

class zVXPopupViewBase : public zVXViewBase {
public:
    static constexpr int class_id = 18013;

    // States of the slide.
    static constexpr int still = 0;
    static constexpr int opening = 1;
    static constexpr int closing = 2;
    // Milliseconds between two steps of the slide.
    static constexpr int step_interval = 80;

    // step: pixels per step of the slide; full_extent: pixels when fully open.
    zVXPopupViewBase(zVXMainWindow& main_window, int step, int full_extent);
    // The copy shares nothing it would delete: it gets no panel of its own.
    zVXPopupViewBase(const zVXPopupViewBase& other);
    // Takes the panel out of the window and deletes it (with what it holds).
    ~zVXPopupViewBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy of the fields; other: "zVXPopupViewBase - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Nothing without a shown page view holding an open document. Its own button again
    // dismisses it; another popup is hidden at once.
    void show() override;
    void layout() override;
    // Takes the panel out of the window; state, accumulator, extent and the cleared word to 0.
    void hide() override;
    // Starts closing.
    void close() override;
    // The slide: every step_interval milliseconds of opening or closing time the extent grows or
    // shrinks by the step; fully open runs on_open, fully shut hands back to the page view.
    void draw(int elapsed) override;

    // ---- added after close
    virtual void dismiss();

    // When the slide reaches the full extent.
    virtual void on_open();
    // After each step of the slide, with the new extent (the popup moves its panel).
    virtual void on_extent_changed(int extent);

    zViewport* get_panel() const { return panel_; }
    zPicture* get_background() const { return background_; }
    int get_state() const { return state_; }
    int get_extent() const { return extent_; }
    int get_accumulator() const { return accumulator_; }
    int get_step() const { return step_; }
    int get_full_extent() const { return full_extent_; }
    bool is_panel_shown() const { return panel_added_; }

protected:
    // The popup's own panel (owned from then on) and picture (the panel or the popup owns it,
    // as the popup arranges).
    void set_panel(zViewport* panel);
    void set_background(zPicture* picture) { background_ = picture; }
    std::uint32_t cleared_word_ = 0;

private:
    zViewport* panel_ = nullptr;
    zPicture* background_ = nullptr;
    int accumulator_ = 0;
    int extent_ = 0;
    int state_ = still;
    int step_;
    int full_extent_;
    bool panel_added_ = false;
    bool owns_panel_ = true;
};
