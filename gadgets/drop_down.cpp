#include "gadgets/drop_down.h"

#include "foundation/class_registry.h"
#include "foundation/function.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"

// Registered under the gadget base: kind-of tests do not take it for an edit line.
VX_REGISTER_CLASS(339, 268);

namespace {

constexpr int off_screen = -5000;

}  // namespace

// ---------------------------------------------------------------- zDropDownList

zDropDownList::zDropDownList(zDropDownEditLine* owner, int x, int y, int width, int height,
                             bool sorted)
    : zList(x, y, width, height, false, false, sorted, 0, 0), owner_(owner) {}

void zDropDownList::on_activate() {
    zList::on_activate();
    owner_->on_choose();
}

void zDropDownList::on_activate(zInputBase* controller) {
    zList::on_activate(controller);
    if (dynamic_cast<zKeyboardControl*>(controller) != nullptr) owner_->set_open(true, true);
}

void zDropDownList::on_deactivate(zInputBase* controller) {
    zList::on_deactivate(controller);
    if (dynamic_cast<zKeyboardControl*>(controller) == nullptr) return;
    // Either of the list's two keyboard controls may still hold the focus.
    for (zInputBase* c : get_controllers())
        if (c != controller && dynamic_cast<zKeyboardControl*>(c) != nullptr && c->is_active())
            return;
    owner_->set_open(true, false);
}

void zDropDownList::on_control_event(zInputBase* controller) {
    zList::on_control_event(controller);
    if (dynamic_cast<zKeyboardControl*>(controller) != nullptr) owner_->close_list();
}

// ---------------------------------------------------------------- zDropDownKeys

zDropDownKeys::zDropDownKeys(zDropDownEditLine* owner, zGadgetBase* gadget, bool in_list)
    : zKeyboardControl(gadget, gadget, false), owner_(owner), in_list_(in_list) {}

void zDropDownKeys::on_key_down(unsigned key, bool) {
    namespace vk = vxp::vk;
    if (get_owner() == nullptr) return;
    if (in_list_) {
        if (key == vk::escape) owner_->on_escape();
        return;
    }
    bool opens = key == vk::up || key == vk::down || key == vk::page_up || key == vk::page_down;
    if (opens && zKeyboard::get_modifiers() == 0) owner_->open_list();
}

// ---------------------------------------------------------------- zDropDownEditLine

zDropDownEditLine::zDropDownEditLine(int x, int y, int width, int height, int list_height,
                                     int maximum_length, const zColour& text_colour,
                                     const zColour& selected_colour, const zColour& item_colour,
                                     const zFont& font, bool read_only, bool border, bool sorted)
    : zEditLine(zEditLineSettings(zString(""), maximum_length, x, y, width, height, text_colour,
                                  font, read_only, border, false, 32, true)),
      list_height_(list_height),
      list_(this, off_screen, off_screen, width, list_height, sorted) {
    const int row = font.get_font()->get_height() + 1;
    auto* column = new zColumn(zString(" "), width, 0, row, selected_colour, item_colour,
                               selected_colour, item_colour, font, font, nullptr);
    list_.append_column(column);
    set_revert_on_escape(false);
    line_keys_ = new zDropDownKeys(this, this, false);
    attach_controller(line_keys_);
    list_keys_ = new zDropDownKeys(this, &list_, true);
    list_.attach_controller(list_keys_);
    list_.hide();
}

zDropDownEditLine::~zDropDownEditLine() {
    *alive_ = false;
    delete line_keys_;
    delete list_keys_;
    list_.delete_all();
    list_.delete_all_columns();
}

zString zDropDownEditLine::get_class_name() const {
    return zString("zDropDownEditLine");
}

zObjectBase* zDropDownEditLine::new_instance(int) const {
    return new zDropDownEditLine(0, 0, 100, -1, 164, -1, zColour::window_text_colour,
                                 zColour::highlight_colour, zColour::window_text_colour,
                                 zFont::default_font(), false, true, true);
}

int zDropDownEditLine::edit_height() const {
    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    return bottom - top;
}

void zDropDownEditLine::draw(zSurfaceBase& surface, int elapsed) {
    std::shared_ptr<const bool> alive = alive_;
    zEditLine::draw(surface, elapsed);
    if (!*alive || !open_) return;
    surface.push_origin_relative(get_x(), get_y());
    list_.draw(surface, elapsed);
    surface.pop_origin();
}

void zDropDownEditLine::set_position(int x, int y) {
    zEditLine::set_position(x, y);
}

void zDropDownEditLine::set_size(int width, int height) {
    zEditLine::set_size(width, height);
    list_.set_size(width, list_height_);
    if (zColumnBase* column = list_.get_column(0)) column->set_width(width);
    if (open_) list_.set_position(0, edit_height());
}

bool zDropDownEditLine::hit_test(int x, int y) const {
    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    return x >= left && x <= right && y >= top && y <= bottom;
}

// ---- the list

void zDropDownEditLine::append(zObjectBase* item) {
    list_.append(item);
}

void zDropDownEditLine::insert(zObjectBase* item, int index) {
    list_.insert(item, index);
}

void zDropDownEditLine::remove(zObjectBase* item) {
    if (item == nullptr) return;
    delete list_.remove(*item, 1);
}

void zDropDownEditLine::remove_all() {
    list_.delete_all();
}

void zDropDownEditLine::set_column_width(int width) {
    if (zColumnBase* column = list_.get_column(0)) column->set_width(width);
}

int zDropDownEditLine::select(zObjectBase* item) {
    int index = -1;
    if (item == nullptr) return index;
    if (list_.find(*item, index)) return index;
    list_.append(item);
    list_.find(*item, index);
    if (index >= 0) list_.set_focus(index);
    set_text(item->to_string());
    return index;
}

// ---- opening and closing

void zDropDownEditLine::open_list() {
    list_.set_keyboard_focus(true);
}

void zDropDownEditLine::close_list() {
    set_keyboard_focus(true);
}

void zDropDownEditLine::set_open(bool explicit_value, bool open) {
    bool next = explicit_value ? open : !open_;
    if (next == open_) return;
    open_ = next;
    if (open_) {
        list_.set_parent(this);
        list_.set_position(0, edit_height());
        list_.show();
        if (!list_.is_empty()) {
            list_.clear_selection();
            list_.set_focus(0);
            list_.select(0);
        }
    } else {
        list_.hide();
        list_.set_parent(nullptr);
        list_.set_position(off_screen, off_screen);
    }
    on_open_changed(open_);
}

// ---- slots

void zDropDownEditLine::on_escape() {
    // The typed text stays; the list closes and the line takes the keys again.
    std::shared_ptr<const bool> alive = alive_;
    if (open_) close_list();
    if (!*alive) return;
    set_open(true, false);
    if (!*alive) return;
    zEditLine::on_escape();
}

void zDropDownEditLine::on_choose() {
    std::shared_ptr<const bool> alive = alive_;
    // The chosen text is in the line before the line reports Enter.
    if (zObjectBase* item = list_.get_focus_item()) set_text(item->to_string());
    if (!*alive) return;
    on_enter();
    if (!*alive) return;
    run(choose_);
    if (!*alive) return;
    close_list();
}

void zDropDownEditLine::on_open_changed(bool) {
    run(open_changed_);
}

void zDropDownEditLine::set_choose_callback(zFuncBase* function) {
    choose_.reset(function);
}

void zDropDownEditLine::set_open_changed_callback(zFuncBase* function) {
    open_changed_.reset(function);
}

void zDropDownEditLine::run(std::unique_ptr<zFuncBase>& slot) {
    if (!slot) return;
    // Held here while it runs: it may delete the gadget, or replace itself.
    std::unique_ptr<zFuncBase> running = std::move(slot);
    std::shared_ptr<const bool> alive = alive_;
    (*running)();
    if (*alive && !slot) slot = std::move(running);
}
