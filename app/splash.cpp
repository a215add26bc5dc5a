/*
 * Puts up the start-up window and keeps it current while loading blocks the message loop. The
 * constructor proves the picture loads before it publishes the window, and set_status_text then
 * draws at once through tick. Other threads go through request_repaint, whose flag and posted
 * message lead to on_frame on the GUI thread.
 */
#include "app/splash.h"

#include <memory>

#include "app/skin.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "graphics/font.h"
#include "graphics/surface_base.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "ui/mouse.h"
#include "ui/picture.h"

namespace {

zVXIntroWindow* intro_window = nullptr;

}  // namespace

zVXIntroWindow::zVXIntroWindow(const zString& program_directory)
    : zWindow(0, 0, 100, 100), program_directory_(program_directory) {
    set_title(zString("Welcome to Vellix Archive"));
    const vxp::Rect screen = vxp::get_screen_rect();
    const zString intro = program_directory + zString("intro.pak");
    auto picture = std::make_unique<zPicture>(intro, nullptr, 0, 0, 0, 0, -1, -1);
    // Holds the outcome: "-" for success, empty for a failure without a message, otherwise the
    // exception's text. Attaching here forces the load, so a bad file is found before anything is
    // shown.
    std::string why;
    try {
        if (picture->attach_surface(get_surface()) && picture->get_width() > 0) why = "-";
    } catch (const zSimpleEx& e) {
        why = e.get_message().c_str();
    } catch (const zExceptionBase&) {
    }
    if (why != "-")
        throw zVXSkinError(std::string("The splash picture \"") + intro.c_str() +
                           "\" is missing or damaged." + (why.empty() ? "" : " " + why));
    picture_ = picture.get();
    add_drawable(picture.release());
    status_ = new zText(zString("Initializing..."), 60, 250, zColour(0, 0, 0),
                        zFont(zString("Arial"), 14));
    add_drawable(status_);
    const int width = picture_->get_width(), height = picture_->get_height();
    const int screen_width = screen.right - screen.left, screen_height = screen.bottom - screen.top;
    // Centres by halves: a 400 × 300 picture on a 1024 × 768 screen goes to (312, 234).
    move(screen_width / 2 - width / 2, screen_height / 2 - height / 2, width, height);
    // The status lines are drawn before any paint message is taken, which would size it.
    get_surface()->ensure_size(width, height);
    // Nothing can fail from here on.
    intro_window = this;
    // A constructor that throws gets no destructor call, so a cursor pushed before the checks
    // would never be popped.
    zMouse::push_cursor(wait_cursor, this, 1);
    show(1);
    set_frame_timer(true, 0);
}

// The atomic flag is not copied and starts false; is_copy_ keeps the destructor away from the
// cursor and the global.
zVXIntroWindow::zVXIntroWindow(const zVXIntroWindow& other)
    : zWindow(other),
      zVXStartupWindow(other),
      zVXLoadStatus(other),
      program_directory_(other.program_directory_),
      picture_(other.picture_),
      status_(other.status_),
      is_copy_(true) {}

zVXIntroWindow::~zVXIntroWindow() {
    if (is_copy_) return;
    zMouse::pop_cursor(this);
    // A later splash may have taken the global over, and then it must stay.
    if (intro_window == this) intro_window = nullptr;
}

zString zVXIntroWindow::get_class_name() const {
    return zString("zVXIntroWindow");
}

zObjectBase* zVXIntroWindow::new_instance(int copy) const {
    if (copy == 1) return new zVXIntroWindow(*this);
    // Not just an object: this shows another window and makes it the current splash.
    return new zVXIntroWindow(program_directory_);
}

void zVXIntroWindow::set_status_text(const zString& text) {
    status_->set_text(text);
    tick();
}

void zVXIntroWindow::request_repaint() {
    // Only the caller that turns the flag from false to true posts; the others rely on that
    // message.
    if (repaint_requested_.exchange(true)) return;
    vxp::post_message(get_window(), repaint_message);
}

void zVXIntroWindow::on_frame(int elapsed) {
    // Cleared before drawing, so a request arriving during the frame posts a new message instead
    // of being lost.
    repaint_requested_.store(false);
    zWindow::on_frame(elapsed);
}

zVXIntroWindow* zVXIntroWindow::get_intro_window() {
    return intro_window;
}

zVXStartupWindow* make_intro_window() {
    return new zVXIntroWindow(zVellixArchive::get_program_directory());
}
