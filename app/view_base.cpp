/*
 * Turns fractions of the main window's content rectangle into pixel positions and sizes, and runs
 * the timed slide of popup panels. For a popup, show puts the panel in the window and sets the
 * opening state, dismiss sets the closing state, and draw moves the extent step by step until it
 * is full or zero. Both show and dismiss ask the window for a frame, since the slide advances only
 * in draw. hide ends the slide at once and resets it, so the next show starts from zero.
 */
#include "app/view_base.h"

#include <cmath>

#include "app/application.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "ui/draw_base.h"
#include "ui/draw_group.h"

VX_REGISTER_CLASS(18009, 3);
VX_REGISTER_CLASS(18013, 18009);

namespace {

// Truncates towards zero, as the layout's products do.
int truncate(double value) {
    return static_cast<int>(value);
}

}  // namespace

// ---- zVXViewBase

zVXViewBase::zVXViewBase(zVXMainWindow& main_window) : main_window_(&main_window) {}

zVXViewBase::~zVXViewBase() = default;

zString zVXViewBase::get_class_name() const {
    return zString("zVXViewBase");
}

zObjectBase* zVXViewBase::new_instance(int) const {
    throw zSimpleEx(zString("zVXViewBase - new_instance cannot be called for an abstract class!"),
                    4);
}

// On the right page the fraction is measured back from the right edge, so 1.0 lands exactly on
// r.right whatever rounding half_width carries. With right 1000 and half_width 400, 0.25 gives
// 1000 - 300 = 700.
int zVXViewBase::get_x(double fraction, int page) const {
    const zVXContentRect& r = main_window_->get_content_rect();
    if (page == whole_spread) return r.left + truncate(fraction * r.width);
    if (page == right_page) return r.right - truncate((1.0 - fraction) * r.half_width);
    return r.left + truncate(fraction * r.half_width);
}

int zVXViewBase::get_y(double fraction) const {
    const zVXContentRect& r = main_window_->get_content_rect();
    return r.top + truncate(fraction * r.height);
}

void zVXViewBase::size(zDrawBase* drawable, double width_fraction, double height_fraction,
                       bool whole) {
    if (drawable == nullptr) return;
    const zVXContentRect& r = main_window_->get_content_rect();
    drawable->set_size(truncate((whole ? r.width : r.half_width) * width_fraction),
                       truncate(r.height * height_fraction));
}

void zVXViewBase::place(zDrawBase* drawable, double fx, double fy, int x_anchor, int y_anchor,
                        int page) {
    if (drawable == nullptr) return;
    int x = fx >= 0 ? get_x(fx, page) : truncate(std::fabs(fx));
    if (x_anchor == anchor_end) x -= drawable->get_width();
    if (x_anchor == anchor_centre) x -= drawable->get_width() / 2;
    int y = fy >= 0 ? get_y(fy) : truncate(std::fabs(fy));
    if (y_anchor == anchor_end) y -= drawable->get_height();
    if (y_anchor == anchor_centre) y -= drawable->get_height() / 2;
    drawable->set_position(x, y);
}

void zVXViewBase::draw(int) {}

void zVXViewBase::become_current() {
    zVXMainWindow& window = *main_window_;
    zVXViewBase* current = window.get_current_view();
    if (current != nullptr && current != this) current->hide();
    // The page view is looked at separately because it can stay shown beneath a popup that is the
    // current view. When it is itself the current view, it has just been hidden above.
    zVXPDFView* page = window.get_page_view();
    if (page != nullptr && page != this && page != current && page->is_shown()) page->hide();
    window.set_current_view(this);
}

// ---- zVXPopupViewBase

zVXPopupViewBase::zVXPopupViewBase(zVXMainWindow& main_window, int step, int full_extent)
    : zVXViewBase(main_window), step_(step), full_extent_(full_extent) {}

// The copy keeps the panel pointer without owning it, so neither its destructor nor its set_panel
// removes or deletes the original's panel.
zVXPopupViewBase::zVXPopupViewBase(const zVXPopupViewBase& other)
    : zVXViewBase(other),
      cleared_word_(other.cleared_word_),
      panel_(other.panel_),
      background_(other.background_),
      accumulator_(other.accumulator_),
      extent_(other.extent_),
      state_(other.state_),
      step_(other.step_),
      full_extent_(other.full_extent_),
      panel_added_(false),
      owns_panel_(false) {}

zVXPopupViewBase::~zVXPopupViewBase() {
    if (!owns_panel_) return;
    if (panel_added_) get_main_window().remove_drawable(panel_);
    delete panel_;
}

zString zVXPopupViewBase::get_class_name() const {
    return zString("zVXPopupViewBase");
}

zObjectBase* zVXPopupViewBase::new_instance(int copy) const {
    if (copy == 1) return new zVXPopupViewBase(*this);
    throw zSimpleEx(zString("zVXPopupViewBase - data in new_instance not allocated"), 3);
}

void zVXPopupViewBase::set_panel(zViewport* panel) {
    // Without this check, passing the same panel again would delete it and then keep the dangling
    // pointer.
    if (panel == panel_) return;
    if (owns_panel_) {
        if (panel_added_) get_main_window().remove_drawable(panel_);
        delete panel_;
    }
    panel_ = panel;
    owns_panel_ = true;
    panel_added_ = false;
}

void zVXPopupViewBase::show() {
    zVXMainWindow& window = get_main_window();
    zVXPDFView* page = window.get_page_view();
    if (page == nullptr || !page->is_shown() || !page->has_document()) return;
    zVXViewBase* current = window.get_current_view();
    // Only a popup is hidden here. Any other current view, such as the page view, stays in the
    // window under the panel.
    if (window.is_popup(current)) {
        if (current == this) {
            dismiss();
            return;
        }
        current->hide();
    }
    zVellixArchive::play_sound(zVXSound::click);
    window.set_current_view(this);
    if (panel_ != nullptr && !panel_added_) {
        window.add_drawable(panel_);
        panel_added_ = true;
    }
    state_ = opening;
    layout();
    window.request_frame(0);
}

void zVXPopupViewBase::layout() {}

void zVXPopupViewBase::hide() {
    if (panel_ != nullptr && panel_added_) {
        get_main_window().remove_drawable(panel_);
        panel_added_ = false;
    }
    state_ = still;
    accumulator_ = 0;
    extent_ = 0;
    cleared_word_ = 0;
}

void zVXPopupViewBase::close() {
    dismiss();
}

void zVXPopupViewBase::dismiss() {
    cleared_word_ = 0;
    state_ = closing;
    get_main_window().request_frame(0);
}

// With a step of 80 and a full extent of 140, opening goes 0, 80, 140, the second step being cut
// to the limit. Closing goes 140, 60, then -20, which is raised to 0.
void zVXPopupViewBase::draw(int elapsed) {
    if (state_ == still) return;
    accumulator_ += elapsed;
    // Frames come only when something asks for them: the slide asks for its next step.
    get_main_window().request_frame(step_interval - accumulator_);
    // One step per frame at most, however long the frame was.
    if (accumulator_ < step_interval) return;
    // Time beyond the interval is dropped, not carried over: a frame of 200 ms makes one step, and
    // the next step needs a full interval again.
    accumulator_ = 0;
    if (state_ == opening) {
        extent_ = extent_ + step_ >= full_extent_ ? full_extent_ : extent_ + step_;
        on_extent_changed(extent_);
        if (extent_ == full_extent_) {
            state_ = still;
            on_open();
        }
        return;
    }
    extent_ -= step_;
    if (extent_ > 0) {
        on_extent_changed(extent_);
        return;
    }
    extent_ = 0;
    on_extent_changed(extent_);
    zVXMainWindow& window = get_main_window();
    // The page view takes over only if this popup is still current, so a view that replaced it
    // meanwhile keeps its place. hide then sets the state to still, which stops further steps.
    if (window.get_current_view() == this) window.set_current_view(window.get_page_view());
    hide();
}

void zVXPopupViewBase::on_open() {}

void zVXPopupViewBase::on_extent_changed(int) {}
