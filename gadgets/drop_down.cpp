#include "gadgets/drop_down.h"

#include "foundation/class_registry.h"
#include "foundation/function.h"
#include "gadgets/button.h"
#include "gadgets/slider.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"

// Registered under the gadget base: kind-of tests do not take it for an edit line.
VX_REGISTER_CLASS(339, 268);

namespace {

constexpr int off_screen = -5000;

// Runs a member of the gadget from one of its button's reports.
class zDropDownSlot : public zFuncBase {
public:
    zDropDownSlot(zDropDownEditLine* owner, void (zDropDownEditLine::*slot)())
        : owner_(owner), slot_(slot) {}
    int operator()() override {
        (owner_->*slot_)();
        return 0;
    }
    zFuncBase* copy_new() const override { return new zDropDownSlot(owner_, slot_); }

private:
    zDropDownEditLine* owner_;
    void (zDropDownEditLine::*slot_)();
};

int button_size(int height, const zFont& font, bool border) {
    int size = height >= 0 ? height : font.get_font()->get_height() + 1;
    return border ? size + 2 : size;
}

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
    // The arrow button closes the list itself when its press arrives.
    if (const zButton* button = owner_->get_button(); button->has_keyboard_focus()) return;
    if (zSlider* bar = owner_->get_scroll_bar(); bar != nullptr && bar->has_keyboard_focus()) {
        set_keyboard_focus(true);
        return;
    }
    owner_->set_open(true, false);
}

void zDropDownList::on_scroll(int first_visible) {
    owner_->on_list_scroll(first_visible);
}

void zDropDownList::on_control_event(zInputBase* controller) {
    zList::on_control_event(controller);
    if (dynamic_cast<zKeyboardControl*>(controller) == nullptr) return;
    // A click on the arrow button is the button's to handle: it closes the list itself.
    if (owner_->button_holds_pointer_or_keys()) return;
    owner_->close_list();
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

zDropDownEditLine::zDropDownEditLine(zDrawBase* normal_face, zDrawBase* pressed_face, int x, int y,
                                     int width, int height, int list_height, int maximum_length,
                                     const zColour& text_colour, const zColour& selected_colour,
                                     const zColour& item_colour, const zFont& font, bool read_only,
                                     bool border, bool button_right, bool sorted)
    : zEditLine(zEditLineSettings(zString(""), maximum_length, x, y,
                                  width - button_size(height, font, border), height, text_colour,
                                  font, read_only, border, false, 32, true)),
      list_height_(list_height),
      list_(this, off_screen, off_screen, width, list_height, sorted),
      button_right_(button_right),
      sorted_(sorted) {
    const int row = (height >= 0 ? height : font.get_font()->get_height()) + 1;
    build(selected_colour, item_colour, row);
    const int side = edit_height();
    if (normal_face == nullptr && pressed_face == nullptr)
        button_ = new zButton(zString("\\/"), 0, 0, nullptr, font);
    else
        button_ = new zButton(normal_face, pressed_face, 0, 0);
    button_->set_size(side, side);
    connect_button();
    if (!button_right_) zEditLine::set_position(x + button_size(height, font, border), y);
    set_position(get_x(), get_y());
}

zDropDownEditLine::zDropDownEditLine(const zDropDownEditLine& other)
    : zEditLine(other),
      list_height_(other.list_height_),
      list_(this, off_screen, off_screen, other.list_.get_width(), other.list_height_,
            other.sorted_),
      button_right_(other.button_right_),
      sorted_(other.sorted_) {
    // The edit line copies no controllers: the copy builds its own.
    hook(this, this);
    if (zColumnBase* column = other.list_.get_column(0))
        list_.append_column(static_cast<zColumnBase*>(column->new_instance(1)));
    build(zColour::highlight_colour, zColour::window_text_colour, 0);
    for (int i = 0; i < other.list_.get_count(); ++i)
        if (zObjectBase* item = other.list_.get_at(i)) list_.append(item->new_instance(1));
    button_ = static_cast<zButton*>(other.button_->new_instance(1));
    connect_button();
    if (other.choose_) choose_.reset(other.choose_->copy_new());
    if (other.open_changed_) open_changed_.reset(other.open_changed_->copy_new());
    if (other.button_press_) button_press_.reset(other.button_press_->copy_new());
    set_position(get_x(), get_y());
}

void zDropDownEditLine::build(const zColour& selected_colour, const zColour& item_colour, int row) {
    if (list_.get_column_count() == 0) {
        int width = list_.get_width();
        list_.append_column(new zColumn(zString(" "), width, 0, row, selected_colour, item_colour,
                                        selected_colour, item_colour, get_font(), get_font(),
                                        nullptr));
    }
    set_revert_on_escape(false);
    line_keys_ = new zDropDownKeys(this, this, false);
    attach_controller(line_keys_);
    list_keys_ = new zDropDownKeys(this, &list_, true);
    list_.attach_controller(list_keys_);
    list_.hide();
}

void zDropDownEditLine::connect_button() {
    using D = zDropDownEditLine;
    button_->set_on_mouse_over(new zDropDownSlot(this, &D::on_button_over));
    button_->set_on_mouse_out(new zDropDownSlot(this, &D::on_button_out));
    button_->set_on_press(new zDropDownSlot(this, &D::on_button_press));
    button_->set_action(new zDropDownSlot(this, &D::on_button_click));
    button_->set_parent(this);
    set_children();
}

void zDropDownEditLine::set_children() {
    children_.clear();
    children_.add(button_);
    if (!open_) return;
    children_.add(&list_);
    if (scroll_bar_ != nullptr) children_.add(scroll_bar_);
}

zDropDownEditLine::~zDropDownEditLine() {
    *alive_ = false;
    children_.clear();
    if (scroll_bar_ != nullptr) {
        scroll_bar_->set_change_callback<zList>(nullptr, nullptr);
        if (scroll_bar_->get_parent() == this) scroll_bar_->set_parent(nullptr);
    }
    delete button_;
    delete line_keys_;
    delete list_keys_;
    list_.delete_all();
    list_.delete_all_columns();
}

zString zDropDownEditLine::get_class_name() const {
    return zString("zDropDownEditLine");
}

zObjectBase* zDropDownEditLine::new_instance(int copy) const {
    if (copy == 1) return new zDropDownEditLine(*this);
    return new zDropDownEditLine(nullptr, nullptr, 0, 0, 100, -1, 164, -1,
                                 zColour::window_text_colour, zColour::highlight_colour,
                                 zColour::window_text_colour, zFont::default_font(), false, true,
                                 true, true);
}

int zDropDownEditLine::edit_height() const {
    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    return bottom - top;
}

void zDropDownEditLine::draw(zSurfaceBase& surface, int elapsed) {
    std::shared_ptr<const bool> alive = alive_;
    zEditLine::draw(surface, elapsed);
    if (!*alive) return;
    surface.push_origin_relative(get_x(), get_y());
    button_->draw(surface, elapsed);
    surface.pop_origin();
    if (!*alive || !open_) return;
    surface.push_origin_relative(get_x(), get_y());
    list_.draw(surface, elapsed);
    surface.pop_origin();
    if (!*alive || scroll_bar_ == nullptr) return;
    if (!surface_attached_) surface_attached_ = scroll_bar_->attach_surface(&surface);
    surface.push_origin_relative(get_x() + list_.get_x(), get_y() + list_.get_y());
    scroll_bar_->draw(surface, elapsed);
    surface.pop_origin();
}

bool zDropDownEditLine::attach_surface(zSurfaceBase* surface) {
    bool ready = zEditLine::attach_surface(surface);
    ready = button_->attach_surface(surface) && ready;
    ready = list_.attach_surface(surface) && ready;
    if (scroll_bar_ != nullptr) ready = scroll_bar_->attach_surface(surface) && ready;
    set_position(get_x(), get_y());
    return ready;
}

void zDropDownEditLine::set_surface(zSurfaceBase* surface) {
    zEditLine::set_surface(surface);
    button_->set_surface(surface);
    list_.set_surface(surface);
    if (scroll_bar_ != nullptr) scroll_bar_->set_surface(surface);
    set_position(get_x(), get_y());
}

void zDropDownEditLine::set_position(int x, int y) {
    zEditLine::set_position(x, y);
    if (open_) list_.set_position(0, edit_height());
    // Gadget-relative: beside the edit part.
    if (button_right_)
        button_->set_position(get_width(), 0);
    else
        button_->set_position(-button_->get_width(), 0);
}

void zDropDownEditLine::set_size(int width, int height) {
    button_->set_size(height, button_->get_height());
    zEditLine::set_size(width - button_->get_width(), height);
    list_.set_size(width, list_height_);
    if (zColumnBase* column = list_.get_column(0)) column->set_width(width);
    set_position(get_x(), get_y());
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
        if (scroll_bar_ != nullptr) scroll_bar_->set_parent(this);
    } else {
        list_.hide();
        list_.set_parent(nullptr);
        list_.set_position(off_screen, off_screen);
        if (scroll_bar_ != nullptr) scroll_bar_->set_parent(nullptr);
    }
    set_children();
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

void zDropDownEditLine::set_scroll_bar(zSlider* slider) {
    if (scroll_bar_ != nullptr) {
        scroll_bar_->set_change_callback<zList>(nullptr, nullptr);
        if (scroll_bar_->get_parent() == this) scroll_bar_->set_parent(nullptr);
    }
    scroll_bar_ = slider;
    surface_attached_ = false;
    if (slider == nullptr) {
        list_.set_scroll_listener<zSlider>(nullptr, nullptr);
    } else {
        slider->set_change_callback(static_cast<zList*>(&list_), &zList::set_first_visible);
        list_.set_scroll_listener(slider, &zSlider::set_value);
        list_.set_scroll_range_method(&zSlider::set_slider_range);
        list_.set_scroll_page_method(&zSlider::set_slider_page);
        if (open_) slider->set_parent(this);
    }
    set_children();
}

bool zDropDownEditLine::button_holds_pointer_or_keys() const {
    if (button_->has_keyboard_focus()) return true;
    const zButtonMouse* mouse = button_->get_mouse_control();
    return mouse != nullptr && mouse->is_over();
}

void zDropDownEditLine::on_list_scroll(int first_visible) {
    list_.notify_scroll(first_visible);
}

void zDropDownEditLine::on_button_over() {}
void zDropDownEditLine::on_button_out() {}
void zDropDownEditLine::on_button_after_press() {}
void zDropDownEditLine::on_button_click() {}

void zDropDownEditLine::on_button_press() {
    std::shared_ptr<const bool> alive = alive_;
    if (open_) {
        close_list();
        if (!*alive) return;
        set_open(true, false);
        if (!*alive) return;
        if (zObjectBase* item = list_.get_focus_item()) set_text(item->to_string());
    } else {
        open_list();
    }
    if (!*alive) return;
    run(button_press_);
}

void zDropDownEditLine::set_button_press_callback(zFuncBase* function) {
    button_press_.reset(function);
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
