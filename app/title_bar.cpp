/*
 * Builds the strip's three buttons once, places them from the window's client width, and turns
 * clicks, drags and double clicks into calls on that window. Attaching the first surface with a
 * window creates the buttons and loads the bitmaps, and layout() then measures them. The window
 * itself is the authority on whether it is maximised: sync_faces() compares that with
 * showing_restore_ and exchanges the button's pictures when they differ. Layout, drawing and
 * toggling all end up there, so a state change made elsewhere is picked up at the next draw.
 */
#include "app/title_bar.h"

#include <climits>
#include <utility>

#include "app/call.h"
#include "app/skin.h"
#include "graphics/bitmap.h"
#include "graphics/surface_base.h"
#include "platform/message_queue.h"
#include "system/application.h"
#include "ui/picture.h"
#include "ui/window.h"

namespace {

// A picture that cannot be loaded is passed on as null. The surface is attached here because the
// restore faces start outside any button.
zPicture* face(const char* name, zSurfaceBase* surface) {
    zPicture* picture = load_pak_picture(zString(name), nullptr);
    if (picture != nullptr) picture->attach_surface(surface);
    return picture;
}

}  // namespace

zVXTitleBar::zVXTitleBar() : zHandle(0, 0, 400, default_height, true) {}

// These two members hold whichever pair the maximise button is not showing, so after an exchange
// they are the maximise pictures. The buttons were handed to the window and are not deleted here.
zVXTitleBar::~zVXTitleBar() {
    delete restore_face_;
    delete restore_pressed_;
}

bool zVXTitleBar::attach_surface(zSurfaceBase* surface) {
    zHandle::attach_surface(surface);
    zWindow* window = surface != nullptr ? surface->get_window() : nullptr;
    // A later attachment (a new surface for the same window) keeps what the first one built.
    if (window == nullptr || minimise_ != nullptr) return true;

    // A non-null minimise_ also marks the strip as built, which is what the test above relies on.
    minimise_ = new zVXButton(face("min up.bmp", surface), face("min dn.bmp", surface), 0, 0);
    minimise_->set_action(new zVXCall([this] { minimise_or_restore(); }));
    window->add_drawable(minimise_);

    zPicture* maximise_face = face("max up.bmp", surface);
    zPicture* maximise_pressed = face("max dn.bmp", surface);
    restore_face_ = face("mid up.bmp", surface);
    restore_pressed_ = face("mid dn.bmp", surface);
    maximise_ = new zVXButton(maximise_face, maximise_pressed, 0, 0);
    maximise_->set_action(new zVXCall([this] { toggle_maximised(); }));
    window->add_drawable(maximise_);

    quit_ = new zVXButton(face("quit up.bmp", surface), face("quit dn.bmp", surface), 0, 0);
    // The action is looked up at the click, so set_quit_action() may be called before or after the
    // buttons exist. Without one the click does nothing.
    quit_->set_action(new zVXCall([this] {
        if (quit_action_) quit_action_();
    }));
    window->add_drawable(quit_);

    title_ = load_pak_bitmap(*surface, zString("tb title.bmp"), nullptr);
    background_ = load_pak_bitmap(*surface, zString("tb bg.bmp"), nullptr);
    // Comes last, since it needs the buttons and the widths of both bitmaps.
    layout();
    return true;
}

void zVXTitleBar::layout() {
    zWindowCore* window = get_moved_window();
    if (window == nullptr) return;
    const int width = window->get_client_width();
    const int title_width = title_ != nullptr ? title_->get_width() : 0;
    const int background_width = background_ != nullptr ? background_->get_width() : 0;
    copies_ = 0;
    // Rounds up so that the copies reach the right edge. With width 800, title 300 and background
    // 64, (64 + 500) / 64 gives 8 copies, which cover 512 of the 500 pixels. The first test also
    // keeps a missing background from dividing by zero.
    if (background_width > 0 && width > title_width)
        copies_ = (background_width + width - title_width) / background_width;
    set_size(width, title_ != nullptr ? title_->get_height() : default_height);
    // A width of INT_MAX counts as 0 and stays out of the arithmetic below. The quit button's
    // width spaces all three: with 800 and 18 they stand at 746, 764 and 782.
    const int b = quit_ != nullptr && quit_->get_width() != INT_MAX ? quit_->get_width() : 0;
    if (minimise_ != nullptr) minimise_->set_position(width - 3 * b, 1);
    if (maximise_ != nullptr) maximise_->set_position(width - 2 * b, 1);
    if (quit_ != nullptr) quit_->set_position(width - b, 1);
    sync_faces();
}

void zVXTitleBar::draw(zSurfaceBase& surface, int) {
    // The window may have changed state by other means than these buttons.
    sync_faces();
    zWindowCore* window = get_moved_window();
    if (window != nullptr && window->is_minimised()) return;
    if (title_ == nullptr) return;
    surface.bitmap(*title_, get_x(), get_y());
    if (background_ == nullptr) return;
    int x = get_x() + title_->get_width();
    for (int i = 0; i < copies_; ++i, x += background_->get_width())
        surface.bitmap(*background_, x, get_y());
}

// The x is ignored, so the bar answers along its whole row.
bool zVXTitleBar::hit_test(int x, int y) const {
    (void)x;
    const int strip = title_ != nullptr ? title_->get_height() : get_height();
    return y >= get_y() && y <= get_y() + strip;
}

void zVXTitleBar::on_double_click() {
    toggle_maximised();
}

void zVXTitleBar::drag_to(int x, int y) {
    zWindowCore* window = get_moved_window();
    if (window != nullptr && window->is_maximised()) return;
    // Motions queued faster than they are taken were placed against where the window was when
    // they came; the drag moves it meanwhile, so the pointer's place on the screen is what counts.
    const vxp::Message* message = get_dispatched_message();
    // Recognises the message being dispatched as the source of x and y: same window, a mouse code,
    // and the same packed position. Otherwise the coordinates are used as given.
    if (window != nullptr && message != nullptr && message->window == window->get_window() &&
        message->code >= vxp::msg::mouse_move && message->code <= vxp::msg::middle_double &&
        message->lparam == vxp::make_lparam(x, y)) {
        x = message->point.x;
        y = message->point.y;
        // Converts with the window's present position. A motion queued at client x 50 with the
        // window at 100 has screen x 150; if the window has since moved to 110, it becomes 40.
        window->screen_to_client(x, y);
    }
    zHandle::drag_to(x, y);
}

void zVXTitleBar::set_quit_action(std::function<void()> action) {
    quit_action_ = std::move(action);
}

void zVXTitleBar::minimise_or_restore() {
    zWindowCore* window = get_moved_window();
    if (window == nullptr) return;
    if (window->is_minimised())
        window->restore(1);
    else
        window->minimise(0);
}

void zVXTitleBar::toggle_maximised() {
    zWindowCore* window = get_moved_window();
    if (window == nullptr) return;
    // A drag begun by the double click's press must not carry on over the new geometry.
    end_drag(false);
    if (window->is_maximised())
        window->restore(1);
    else
        window->maximise();
    sync_faces();
}

void zVXTitleBar::sync_faces() {
    zWindowCore* window = get_moved_window();
    if (window == nullptr || maximise_ == nullptr) return;
    const bool maximised = window->is_maximised();
    // Needed because the exchange below is its own inverse: running it again without a state
    // change would put the wrong pictures back.
    if (maximised == showing_restore_) return;
    // set_content() hands back the picture it replaces, so the member always keeps the one not on
    // show.
    restore_face_ = maximise_->set_content(restore_face_);
    restore_pressed_ = maximise_->set_pressed_content(restore_pressed_);
    showing_restore_ = maximised;
}
