/*
 * Runs dialogs inside the main window on a nested message pump. show() remembers the current view,
 * takes its place and hangs the handle, which carries the group of gadgets, on the window; it also
 * resets the result, so it belongs before run_modal(). run_modal() then pumps until running_ is 0.
 * The key controller turns Enter and Escape into virtual calls on the dialog, and whichever action
 * ends it goes through end_modal(), which clears running_ and gives the window back.
 */
#include "app/dialog_base.h"

#include "app/application.h"
#include "app/main_window.h"
#include "app/skin.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/draw_group.h"
#include "ui/picture.h"
#include "ui/window.h"

namespace {

// How long the modal pump sleeps between frames when no message waits; a message ends the
// sleep at once.
constexpr std::uint32_t frame_wait_ms = 15;

const zColour magenta(255, 0, 255);

}  // namespace

// ---- zVXDialogHandle

zVXDialogHandle::zVXDialogHandle(zViewport* group)
    : zHandle(0, 0, 100, 20, false, 2), group_(group) {
    children_.add(group_);
    group_->set_parent(this);
}

zVXDialogHandle::~zVXDialogHandle() {
    // The group outlives the handle, so it must not keep a parent pointer to it. A group that has
    // since been given another parent is left alone.
    if (group_->get_parent() == this) group_->set_parent(nullptr);
    while (children_.length() != 0) children_.pop(children_.length() - 1);
}

zObjectBase* zVXDialogHandle::new_instance(int) const {
    throw zSimpleEx(zString("zVXDialogHandle - data in new_instance not allocated"), 3);
}

void zVXDialogHandle::draw(zSurfaceBase& surface, int argument) {
    surface.push_origin_relative(get_x(), get_y());
    group_->draw(surface, argument);
    surface.pop_origin();
}

bool zVXDialogHandle::attach_surface(zSurfaceBase* surface) {
    zHandle::attach_surface(surface);
    // Both receive the surface, but the answer is the group's alone.
    return group_->attach_surface(surface);
}

void zVXDialogHandle::set_surface(zSurfaceBase* surface) {
    zHandle::set_surface(surface);
    group_->set_surface(surface);
}

bool zVXDialogHandle::hit_test(int, int) const {
    return true;
}

void zVXDialogHandle::drag_to(int, int) {}
void zVXDialogHandle::end_drag(bool) {}
void zVXDialogHandle::on_double_click() {}
void zVXDialogHandle::on_drag_start() {}
void zVXDialogHandle::on_drag(int, int) {}
void zVXDialogHandle::on_drag_end() {}

// ---- zVXDialogKeys

zVXDialogKeys::zVXDialogKeys(zVXDialogHandle* handle, zVXDialogViewBase* dialog)
    : zKeyboardControl(handle, handle, true), dialog_(dialog) {}

zObjectBase* zVXDialogKeys::new_instance(int) const {
    throw zSimpleEx(zString("zVXDialogKeys - data in new_instance not allocated"), 3);
}

void zVXDialogKeys::on_key_down(unsigned key, bool repeat) {
    // Repeats are ignored, so an Enter already held down when the dialog takes the focus does not
    // arm it: its release finds pressed_ at 0 and does nothing.
    if (repeat || (key != vxp::vk::enter && key != vxp::vk::escape)) return;
    pressed_ = key;
}

void zVXDialogKeys::on_key_up(unsigned key) {
    if (key != pressed_) return;
    pressed_ = 0;
    // Ctrl+Enter and the like belong to nobody here.
    if (get_modifiers() != 0) return;
    if (key == vxp::vk::enter)
        dialog_->on_enter_key();
    else
        dialog_->on_escape_key();
}

void zVXDialogKeys::on_deactivate() {
    // Otherwise a press made before the focus was lost could fire on a release that comes after it
    // returns.
    pressed_ = 0;
    zKeyboardControl::on_deactivate();
}

// ---- zVXDialogViewBase

zVXDialogViewBase::zVXDialogViewBase(zVXMainWindow& main_window) : zVXViewBase(main_window) {
    group_ = new zViewport(0, 0, 100, 100);
    frame_ = load_pak_picture(zString(frame_name), &magenta);
    // Added first, so the gadgets a derived constructor appends come after the frame in the group.
    if (frame_ != nullptr) group_->add_child(frame_);
    handle_ = new zVXDialogHandle(group_);
    keys_ = new zVXDialogKeys(handle_, this);
    handle_->attach_controller(keys_);
}

zVXDialogViewBase::~zVXDialogViewBase() {
    // hide() uses the handle, so it runs before anything is deleted. The handle goes before the
    // group because its destructor still reads the group's parent.
    if (shown_) hide();
    running_ = 0;
    delete keys_;
    delete handle_;
    delete group_;
}

zString zVXDialogViewBase::get_class_name() const {
    return zString("zVXDialogViewBase");
}

zObjectBase* zVXDialogViewBase::new_instance(int) const {
    throw zSimpleEx(zString("zVXDialogViewBase - data in new_instance not allocated"), 3);
}

void zVXDialogViewBase::show() {
    // A second pass would record the dialog as its own previous view, and draw() would then call
    // itself without end.
    if (shown_) return;
    zVXMainWindow& window = get_main_window();
    zVXMainWindow::set_modal_dialog_running(true);
    zVellixArchive::play_sound(zVXSound::click);
    result_ = 0;
    previous_ = window.get_current_view();
    window.set_current_view(this);
    window.add_drawable(handle_);
    // Set before layout(), which returns at once while this is false.
    shown_ = true;
    const int width = frame_ != nullptr ? frame_->get_width() : 100;
    const int height = frame_ != nullptr ? frame_->get_height() : 100;
    group_->set_size(width, height);
    handle_->set_size(width, height);
    handle_->set_keyboard_focus(true);
    layout();
}

void zVXDialogViewBase::layout() {
    if (!shown_) return;
    place(handle_, 0.5, 0.5, anchor_centre, anchor_centre, whole_spread);
}

void zVXDialogViewBase::hide() {
    if (!shown_) return;
    shown_ = false;
    zVXMainWindow& window = get_main_window();
    // If another view has become current in the meantime, it stays.
    if (window.get_current_view() == this) window.set_current_view(previous_);
    handle_->set_keyboard_focus(false);
    window.remove_drawable(handle_);
    previous_ = nullptr;
    zVXMainWindow::set_modal_dialog_running(false);
}

void zVXDialogViewBase::close() {
    end_modal();
}

void zVXDialogViewBase::draw(int elapsed) {
    if (previous_ != nullptr) previous_->draw(elapsed);
}

void zVXDialogViewBase::end_modal() {
    running_ = 0;
    hide();
}

void zVXDialogViewBase::on_enter_key() {}

void zVXDialogViewBase::on_escape_key() {}

int zVXDialogViewBase::run_modal() {
    // A failure that travels out of a handler must not leave the window inert.
    struct Restore {
        zVXDialogViewBase& dialog;
        ~Restore() {
            // After a normal end running_ is already 0 and nothing is left to do. A break out of
            // the loop or an exception leaves it at 1, and the dialog is taken down here.
            if (dialog.running_ == 0) return;
            dialog.end_modal();
        }
    } restore{*this};
    running_ = 1;
    while (running_ != 0) {
        if (::is_quitting() || zVXMainWindow::get_main_window() == nullptr) break;
        pump_messages_while(true, 0, [this] { return running_ != 0; });
        // running_ is tested again so that a dialog ended by the pump returns without one more
        // sleep.
        if (running_ != 0 && !is_message_pending()) vxp::wait_message(frame_wait_ms);
    }
    return result_;
}

void zVXDialogViewBase::add_to_dialog(zDrawBase* drawable) {
    if (drawable != nullptr) group_->add_child(drawable);
}
