/*
 * Draws and runs an edit line with an arrow button beside it and a list that drops down below.
 * Keyboard focus drives the state: opening hands the keys to the list, and the list's activation
 * and deactivation handlers then call set_open, which does the actual showing, hiding and
 * parenting. Helper controls and the button hold a pointer back to the gadget and report to its
 * virtual slots, which run the caller's function objects. Since such a function may delete the
 * gadget, code that goes on after one first takes a copy of a shared life flag and tests it before
 * touching a member again.
 */
#include "gadgets/drop_down.h"

#include <utility>

#include "foundation/class_registry.h"
#include "foundation/function.h"
#include "gadgets/button.h"
#include "gadgets/slider.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"

// Registered under the gadget base: kind-of tests do not take it for an edit line.
VX_REGISTER_CLASS(339, 268);

namespace {

// Parking place for the closed list, used for both x and y. set_open moves the list to (0, edit
// height) when it opens and back here when it closes.
constexpr int off_screen = -5000;

// Space set aside for the square button. Height 20 with a border gives 22; height -1 with a font
// 13 high and a border gives 13 + 1 + 2 = 16. The constructor takes this off the total width, so a
// width of 100 leaves 78 for the edit part in the first case.
int button_size(int height, const zFont& font, bool border) {
    int size = height >= 0 ? height : font.get_font()->get_height() + 1;
    return border ? size + 2 : size;
}

bool opens_list(unsigned key) {
    namespace vk = vxp::vk;
    return key == vk::up || key == vk::down || key == vk::page_up || key == vk::page_down;
}

}  // namespace

// ---------------------------------------------------------------- zDropDownList

zDropDownList::zDropDownList(zDropDownEditLine* owner, int x, int y, int width, int height,
                             bool sorted)
    : zList(x, y, width, height, false, false, sorted, 0, 0), owner_(owner) {}

// The owner is called last because on_choose runs function objects that may delete the gadget, and
// this list is a member of it.
void zDropDownList::on_activate() {
    zList::on_activate();
    owner_->on_choose();
}

// Only a keyboard control opens the list; activation of another kind of controller, such as the
// mouse, leaves it as it is. If both keyboard controls activate, the second call finds the list
// open and set_open returns at once.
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
    // Dragging the connected scroll bar would otherwise close the list it scrolls, so the list
    // takes the keys back and stays open.
    if (zSlider* bar = owner_->get_scroll_bar(); bar != nullptr && bar->has_keyboard_focus()) {
        set_keyboard_focus(true);
        return;
    }
    // The focus has already gone elsewhere, so only the open state changes here; close_list would
    // pull the keys back to the line.
    owner_->set_open(true, false);
}

// The notice goes out to the gadget and comes back: on_list_scroll calls notify_scroll, which
// names zList::on_scroll explicitly. A plain virtual call there would land here again and never
// end.
void zDropDownList::on_scroll(int first_visible) {
    owner_->on_list_scroll(first_visible);
}

void zDropDownList::on_control_event(zInputBase* controller) {
    zList::on_control_event(controller);
    if (dynamic_cast<zKeyboardControl*>(controller) == nullptr) return;
    // A click on the arrow button is the button's to handle: it closes the list itself.
    if (owner_->button_holds_pointer_or_keys()) return;
    // Moves the focus to the line; the closing itself follows when the list's keyboard control is
    // deactivated.
    owner_->close_list();
}

// ---------------------------------------------------------------- zDropDownListKeys

zDropDownListKeys::zDropDownListKeys(zDropDownEditLine* owner, zDropDownList* list)
    : zKeyboardControl(list, list, false), owner_(owner) {}

// Handles Escape alone and ignores other keys, which are left to the list's own keyboard control.
// Nothing may follow on_escape, since it can end with the gadget, and this control, deleted.
void zDropDownListKeys::on_key_down(unsigned key, bool) {
    if (get_owner() == nullptr || key != vxp::vk::escape) return;
    owner_->on_escape();
}

// ---------------------------------------------------------------- zDropDownButton

zDropDownButton::zDropDownButton(zDropDownEditLine* owner, zDrawBase* normal_face,
                                 zDrawBase* pressed_face)
    : zButton(normal_face, pressed_face, 0, 0), owner_(owner) {}

zDropDownButton::zDropDownButton(zDropDownEditLine* owner, const zString& text, const zFont& font)
    : zButton(text, 0, 0, nullptr, font), owner_(owner) {}

zDropDownButton::zDropDownButton(const zDropDownButton& other, zDropDownEditLine* owner)
    : zButton(other), owner_(owner) {}

// Only the value 1 makes a drop-down button tied to the same gadget; other values are passed to
// zButton. The gadget's copy constructor does not come through here, as its button must report to
// the new gadget.
zObjectBase* zDropDownButton::new_instance(int copy) const {
    if (copy != 1) return zButton::new_instance(copy);
    return new zDropDownButton(*this, owner_);
}

// The five report handlers share this shape. The life token is taken before the base handler,
// which may run a function that deletes the button, and owner_ is read only if the token still
// holds afterwards.
void zDropDownButton::on_mouse_over() {
    auto still = alive();
    zButton::on_mouse_over();
    if (still) owner_->on_button_over();
}

void zDropDownButton::on_mouse_out() {
    auto still = alive();
    zButton::on_mouse_out();
    if (still) owner_->on_button_out();
}

void zDropDownButton::on_press() {
    auto still = alive();
    zButton::on_press();
    if (still) owner_->on_button_press();
}

void zDropDownButton::after_press() {
    auto still = alive();
    zButton::after_press();
    if (still) owner_->on_button_after_press();
}

void zDropDownButton::on_click() {
    auto still = alive();
    zButton::on_click();
    if (still) owner_->on_button_click();
}

// ---------------------------------------------------------------- zDropDownMouse

zDropDownMouse::zDropDownMouse(zDropDownEditLine* owner, zDrawBase* drawable)
    : zEditLineMouse(owner, drawable), owner_(owner) {}

// A press outside the edit part is dropped before the edit line sees it. The life flag is held by
// a local shared pointer, so it can be read even if the base handler deletes the gadget and this
// control.
void zDropDownMouse::on_left_down(int x, int y) {
    if (!owner_->hit_test(x, y)) return;
    std::shared_ptr<const bool> alive = owner_->drop_down_life();
    zEditLineMouse::on_left_down(x, y);
    if (*alive) owner_->set_open(true, false);
}

// ---------------------------------------------------------------- zDropDownKeyboard

zDropDownKeyboard::zDropDownKeyboard(zDropDownEditLine* owner, zDrawBase* drawable)
    : zEditLineKeyboard(owner, drawable), owner_(owner) {}

void zDropDownKeyboard::on_key_down(unsigned key, bool repeat) {
    if (get_owner() == nullptr) return;
    if (!opens_list(key)) {
        zEditLineKeyboard::on_key_down(key, repeat);
        return;
    }
    // Only the focus is moved here; the list opens when its keyboard control reports activation.
    if (zKeyboard::get_modifiers() == 0) owner_->open_list();
}

// ---------------------------------------------------------------- zDropDownEditLine

zDropDownEditLine::zDropDownEditLine(zDrawBase* normal_face, zDrawBase* pressed_face, int x, int y,
                                     int width, int height, int list_height, int maximum_length,
                                     const zColour& text_colour, const zColour& selected_colour,
                                     const zColour& item_colour, const zFont& font, bool read_only,
                                     bool border, bool button_right, bool sorted,
                                     zStringFuncBase* item_text)
    : zEditLine(zEditLineSettings(zString(""), maximum_length, x, y,
                                  width - button_size(height, font, border), height, text_colour,
                                  font, read_only, border, false, 32, false)),
      list_height_(list_height),
      list_(this, off_screen, off_screen, width, list_height, sorted),
      button_right_(button_right),
      sorted_(sorted) {
    // As high as the line; a line sized by its font gets one pixel between rows.
    const int row = height >= 0 ? height : font.get_font()->get_height() + 1;
    build(selected_colour, item_colour, row, item_text);
    // Measured from the bounds once the base is built, because the height argument may be
    // negative. The button is made square to this height.
    const int side = edit_height();
    if (normal_face == nullptr && pressed_face == nullptr)
        button_ = new zDropDownButton(this, zString("\\/"), font);
    else
        button_ = new zDropDownButton(this, normal_face, pressed_face);
    button_->set_size(side, side);
    connect_button();
    // Leaves room for a button on the left. With x = 10 and a button size of 22 the edit part
    // starts at 32, and set_position then puts a button 22 wide at -22, so that it begins at 10
    // again.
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
    // The column has to be in place before build, which makes a default one only for a list
    // without columns. Copying it keeps the source's colours, row height and item text.
    if (zColumnBase* column = other.list_.get_column(0))
        list_.append_column(static_cast<zColumnBase*>(column->new_instance(1)));
    build(zColour::highlight_colour, zColour::window_text_colour, 0, nullptr);
    // Items are duplicated because each gadget deletes its own; sharing them would delete them
    // twice. Null entries are passed over.
    for (int i = 0; i < other.list_.get_count(); ++i)
        if (zObjectBase* item = other.list_.get_at(i)) list_.append(item->new_instance(1));
    button_ = new zDropDownButton(*other.button_, this);
    connect_button();
    // Each slot owns its function object, so a filled one is duplicated and an empty one stays
    // empty.
    auto copy = [](const std::unique_ptr<zFuncBase>& from, std::unique_ptr<zFuncBase>& to) {
        if (from) to.reset(from->copy_new());
    };
    copy(other.choose_, choose_);
    copy(other.open_changed_, open_changed_);
    copy(other.button_over_, button_over_);
    copy(other.button_out_, button_out_);
    copy(other.button_press_, button_press_);
    copy(other.button_after_press_, button_after_press_);
    copy(other.button_click_, button_click_);
    set_position(get_x(), get_y());
}

// Shared by both constructors, and needs list_ and the edit line to be constructed already. It
// leaves the list hidden, in step with open_ being false.
void zDropDownEditLine::build(const zColour& selected_colour, const zColour& item_colour, int row,
                              zStringFuncBase* item_text) {
    if (list_.get_column_count() == 0) {
        int width = list_.get_width();
        list_.append_column(new zColumn(zString(" "), width, 0, row, selected_colour, item_colour,
                                        selected_colour, item_colour, get_font(), get_font(),
                                        item_text));
    }
    // Escape ends in zEditLine::on_escape, which must not put back an earlier text here.
    set_revert_on_escape(false);
    // Called during construction, so this reaches zDropDownEditLine::hook even if a derived class
    // overrides it.
    hook(this, this);
    // A second keyboard control on the list, for Escape. It is deleted by the destructor and not
    // by delete_controls, so a later hook leaves it in place.
    list_keys_ = new zDropDownListKeys(this, &list_);
    list_.attach_controller(list_keys_);
    list_.hide();
}

// May be called again at any time: the old pair is deleted first, then a new one is attached. The
// new controls are enabled here only if the gadget is already in a window.
void zDropDownEditLine::hook(zDrawBase* mouse_drawable, zDrawBase* keyboard_drawable) {
    delete_controls();
    mouse_ = new zDropDownMouse(this, mouse_drawable);
    keyboard_ = new zDropDownKeyboard(this, keyboard_drawable);
    attach_controller(mouse_);
    attach_controller(keyboard_);
    if (is_in_window()) {
        mouse_->set_enabled(true);
        keyboard_->set_enabled(true);
    }
}

// Each member is set to null before its object is deleted, so nothing reached from a control's
// destructor finds a dangling pointer, and a second call does nothing.
void zDropDownEditLine::delete_controls() {
    // Each leaves the controller list as it goes.
    delete std::exchange(mouse_, nullptr);
    delete std::exchange(keyboard_, nullptr);
}

void zDropDownEditLine::connect_button() {
    button_->set_parent(this);
    set_children();
}

// Rebuilds the list of children from the current state: the button is in it at all times, the list
// and the bar only while open. The array does not own its entries, so clearing it deletes nothing.
// Run this after a change to open_, button_ or scroll_bar_.
void zDropDownEditLine::set_children() {
    children_.clear();
    children_.add(button_);
    if (!open_) return;
    children_.add(&list_);
    if (zSlider* bar = live_scroll_bar()) children_.add(bar);
}

const zDynamicArray& zDropDownEditLine::get_children() const {
    // Called for its side effect: a bar deleted since the last rebuild is taken out of children_
    // before the array is handed out.
    live_scroll_bar();
    return children_;
}

zSlider* zDropDownEditLine::live_scroll_bar() const {
    // The life flag is set and reset together with scroll_bar_, so it is read only when there is a
    // pointer to check. The pointer itself is not followed, as the bar may be gone.
    if (scroll_bar_ != nullptr && !*scroll_bar_life_) {
        // Deleted by its owner while connected: the gadget only forgets it.
        auto* self = const_cast<zDropDownEditLine*>(this);
        // Must be null before set_children runs, because that calls back here; with the dead
        // pointer still set the two would call each other without end.
        self->scroll_bar_ = nullptr;
        self->scroll_bar_life_.reset();
        self->surface_attached_ = false;
        self->set_children();
    }
    return scroll_bar_;
}

zSlider* zDropDownEditLine::get_scroll_bar() const {
    return live_scroll_bar();
}

// The life flag goes false before anything is torn down, so calls further up the stack that hold a
// copy stop using the gadget.
zDropDownEditLine::~zDropDownEditLine() {
    *alive_ = false;
    children_.clear();
    if (zSlider* bar = live_scroll_bar()) {
        // The bar belongs to the caller and may outlive the gadget, so its link to list_ is cut.
        // Its parent is cleared only if it is still this gadget.
        bar->set_change_callback<zList>(nullptr, nullptr);
        if (bar->get_parent() == this) bar->set_parent(nullptr);
    }
    scroll_bar_ = nullptr;
    delete button_;
    delete_controls();
    delete list_keys_;
    // Items and columns are deleted in the body, while list_ still exists; the member itself is
    // destroyed afterwards.
    list_.delete_all();
    list_.delete_all_columns();
}

zString zDropDownEditLine::get_class_name() const {
    return zString("zDropDownEditLine");
}

// With 1 a full copy is made. Any other value gives an empty gadget 100 wide, as high as the
// default font asks, with a sorted list 164 high and a bordered edit part with the button on its
// right.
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

// ---- drawing

void zDropDownEditLine::draw(zSurfaceBase& surface, int elapsed) {
    // The three parts are drawn through virtual methods, and the flag is tested between them in
    // case one deletes the gadget. The list comes last so that it lies on top.
    std::shared_ptr<const bool> alive = alive_;
    draw_edit(surface, elapsed);
    if (!*alive) return;
    draw_button(surface, elapsed);
    if (*alive && open_) draw_list(surface, elapsed);
}

void zDropDownEditLine::draw_edit(zSurfaceBase& surface, int elapsed) {
    zEditLine::draw(surface, elapsed);
}

// The button's position is relative to the gadget, so the origin is shifted for the call. Each
// push needs its pop, or whatever is drawn next is displaced.
void zDropDownEditLine::draw_button(zSurfaceBase& surface, int elapsed) {
    surface.push_origin_relative(get_x(), get_y());
    button_->draw(surface, elapsed);
    surface.pop_origin();
}

void zDropDownEditLine::draw_list(zSurfaceBase& surface, int elapsed) {
    std::shared_ptr<const bool> alive = alive_;
    surface.push_origin_relative(get_x(), get_y());
    list_.draw(surface, elapsed);
    surface.pop_origin();
    // If drawing the list deleted the gadget, no member may be read. The pop above is still right,
    // as it touches only the surface.
    zSlider* bar = *alive ? live_scroll_bar() : nullptr;
    if (bar == nullptr) return;
    // A bar connected later has not been through attach_surface, so it is attached at its first
    // drawing. A failure leaves the flag false and the next drawing tries again.
    if (!surface_attached_) surface_attached_ = bar->attach_surface(&surface);
    // The bar's coordinates count from the list's corner: with the gadget at (10, 20) and the list
    // at (0, 22) the origin moves by (10, 42).
    surface.push_origin_relative(get_x() + list_.get_x(), get_y() + list_.get_y());
    bar->draw(surface, elapsed);
    surface.pop_origin();
}

bool zDropDownEditLine::attach_surface(zSurfaceBase* surface) {
    bool ready = zEditLine::attach_surface(surface);
    // The call stands to the left of &&, so every part is attached even after an earlier one
    // failed; the answer is true only if all succeeded.
    ready = button_->attach_surface(surface) && ready;
    ready = list_.attach_surface(surface) && ready;
    if (zSlider* bar = live_scroll_bar()) ready = bar->attach_surface(surface) && ready;
    set_position(get_x(), get_y());
    return ready;
}

void zDropDownEditLine::set_surface(zSurfaceBase* surface) {
    zEditLine::set_surface(surface);
    button_->set_surface(surface);
    list_.set_surface(surface);
    if (zSlider* bar = live_scroll_bar()) bar->set_surface(surface);
    set_position(get_x(), get_y());
}

// The button is placed against the edit part: one 78 wide puts a right-hand button at (78, 0). A
// closed list is not moved, since it must stay off the screen.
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
    // The button is sized first because its width is taken off here. With a total of 120 and a
    // button 20 wide, the edit part gets 100.
    zEditLine::set_size(width - button_->get_width(), height);
    // The list spans the edit part and the button together, and keeps the height given at
    // construction whatever the new height of the line.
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

void zDropDownEditLine::append_all(const zCollectionBase& collection) {
    list_.append_all(collection);
}

void zDropDownEditLine::insert(zObjectBase* item, int index) {
    list_.insert(item, index);
}

void zDropDownEditLine::remove(zObjectBase* item) {
    if (item == nullptr) return;
    // What gets deleted is the object the list hands back; if that is null, delete does nothing.
    delete list_.remove(*item, 1);
}

void zDropDownEditLine::remove_all() {
    list_.delete_all();
}

void zDropDownEditLine::set_column_width(int width) {
    if (zColumnBase* column = list_.get_column(0)) column->set_width(width);
}

// Asks the column, so a caller's item text function shapes the line's text as it does the list's.
// The cast gives null for a missing column or another column type, and to_string is used then.
zString zDropDownEditLine::item_text(const zObjectBase& item) const {
    if (const auto* column = dynamic_cast<const zColumn*>(list_.get_column(0)))
        return column->item_text(item);
    return item.to_string();
}

// A null item answers -1. When the item is found, this call does not pass it to the list, so its
// ownership does not change.
int zDropDownEditLine::select(zObjectBase* item) {
    int index = -1;
    if (item == nullptr) return index;
    if (list_.find(*item, index)) return index;
    list_.append(item);
    // Looked up again because a sorted list need not add at the end: "bee" put into "ant", "cat"
    // lands at 1, not 2.
    list_.find(*item, index);
    if (index >= 0) list_.set_focus(index);
    on_item_text(item);
    return index;
}

// ---- opening and closing

void zDropDownEditLine::open_list() {
    list_.set_keyboard_focus(true);
}

// Closing follows from the list losing the keys, but that path is skipped while the arrow button
// holds them. Callers that need the list closed for certain call set_open(true, false) next.
void zDropDownEditLine::close_list() {
    set_keyboard_focus(true);
}

void zDropDownEditLine::set_open(bool explicit_value, bool open) {
    bool next = explicit_value ? open : !open_;
    // Asking for the present state does nothing, so the open-changed function runs once per real
    // change even when several paths close the list.
    if (next == open_) return;
    open_ = next;
    zSlider* bar = live_scroll_bar();
    if (open_) {
        list_.set_parent(this);
        list_.set_position(0, edit_height());
        list_.show();
        // Each opening starts afresh at the first item, whatever was focused before. An empty list
        // opens with nothing selected.
        if (!list_.is_empty()) {
            list_.clear_selection();
            list_.set_focus(0);
            list_.select(0);
        }
        if (bar != nullptr) bar->set_parent(this);
    } else {
        list_.hide();
        list_.set_parent(nullptr);
        list_.set_position(off_screen, off_screen);
        if (bar != nullptr) bar->set_parent(nullptr);
    }
    // The children are brought up to date before the report, so a function that looks at them sees
    // the new state. The report is last because it may delete the gadget.
    set_children();
    on_open_changed(open_);
}

// ---- slots

void zDropDownEditLine::on_escape() {
    // The typed text stays; the list closes and the line takes the keys again.
    std::shared_ptr<const bool> alive = alive_;
    if (open_) close_list();
    if (!*alive) return;
    // Makes sure of the closed state if moving the focus did not bring it about; otherwise it has
    // no effect.
    set_open(true, false);
    if (!*alive) return;
    zEditLine::on_escape();
}

// A null item leaves the text in the line as it was, which covers a choice made with no item in
// focus.
void zDropDownEditLine::on_item_text(zObjectBase* item) {
    if (item != nullptr) set_text(item_text(*item));
}

void zDropDownEditLine::on_spare_1() {}
void zDropDownEditLine::on_spare_2() {}
void zDropDownEditLine::on_spare_3() {}

void zDropDownEditLine::on_choose() {
    std::shared_ptr<const bool> alive = alive_;
    // The chosen text is in the line before the line reports Enter.
    on_item_text(list_.get_focus_item());
    if (!*alive) return;
    // The list is still open while the Enter report and the choose function run, unless one of
    // them closes it. Closing comes last, and each step is skipped once the gadget is gone.
    on_enter();
    if (!*alive) return;
    run(choose_);
    if (!*alive) return;
    close_list();
}

void zDropDownEditLine::set_scroll_bar(zSlider* slider) {
    // The old bar is released first, so it no longer scrolls this list. This also holds when the
    // same bar is set again, which simply reconnects it.
    if (zSlider* old = live_scroll_bar()) {
        old->set_change_callback<zList>(nullptr, nullptr);
        if (old->get_parent() == this) old->set_parent(nullptr);
    }
    scroll_bar_ = slider;
    scroll_bar_life_ = slider != nullptr ? slider->life() : nullptr;
    // A new bar has yet to meet the surface; draw_list attaches it.
    surface_attached_ = false;
    if (slider == nullptr) {
        list_.set_scroll_listener<zDropDownEditLine>(nullptr, nullptr);
    } else {
        // The link runs both ways: the bar's changes set the list's first visible row directly,
        // and the list's scrolling sets the bar's value through bar_first_visible.
        slider->set_change_callback(static_cast<zList*>(&list_), &zList::set_first_visible);
        // Through the gadget, which stops passing them on once the bar is gone.
        list_.set_scroll_listener(this, &zDropDownEditLine::bar_first_visible);
        list_.set_scroll_range_method(&zDropDownEditLine::bar_range);
        list_.set_scroll_page_method(&zDropDownEditLine::bar_page);
        // A bar set while the list is closed gets its parent from set_open later.
        if (open_) slider->set_parent(this);
    }
    set_children();
}

void zDropDownEditLine::bar_first_visible(int first_visible) {
    if (zSlider* bar = live_scroll_bar()) bar->set_value(first_visible);
}

void zDropDownEditLine::bar_range(int range) {
    if (zSlider* bar = live_scroll_bar()) bar->set_slider_range(range);
}

void zDropDownEditLine::bar_page(int page) {
    if (zSlider* bar = live_scroll_bar()) bar->set_slider_page(page);
}

// Lets the list ignore a press meant for the arrow button. If the list closed first,
// on_button_press would find open_ false and open it again, so the button could never close it.
bool zDropDownEditLine::button_holds_pointer_or_keys() const {
    if (button_->has_keyboard_focus()) return true;
    const zButtonMouse* mouse = button_->get_mouse_control();
    return mouse != nullptr && mouse->is_over();
}

void zDropDownEditLine::on_list_scroll(int first_visible) {
    list_.notify_scroll(first_visible);
}

void zDropDownEditLine::on_button_over() {
    run(button_over_);
}

void zDropDownEditLine::on_button_out() {
    run(button_out_);
}

void zDropDownEditLine::on_button_after_press() {
    run(button_after_press_);
}

void zDropDownEditLine::on_button_click() {
    run(button_click_);
}

void zDropDownEditLine::on_button_press() {
    std::shared_ptr<const bool> alive = alive_;
    if (open_) {
        close_list();
        if (!*alive) return;
        // The button may hold the keys at this point, in which case the list's deactivation left
        // it open; this closes it.
        set_open(true, false);
        if (!*alive) return;
        // Closing with the button takes over the focused item, unlike Escape. Pressing it twice on
        // a filled list without moving puts the first item's text in the line, since opening
        // focuses item 0.
        on_item_text(list_.get_focus_item());
    } else {
        open_list();
    }
    if (!*alive) return;
    run(button_press_);
}

void zDropDownEditLine::on_open_changed(bool) {
    run(open_changed_);
}

// As in the setters below, the slot takes ownership and deletes the function object it held
// before.
void zDropDownEditLine::set_choose_callback(zFuncBase* function) {
    choose_.reset(function);
}

void zDropDownEditLine::set_open_changed_callback(zFuncBase* function) {
    open_changed_.reset(function);
}

void zDropDownEditLine::set_button_over_callback(zFuncBase* function) {
    button_over_.reset(function);
}

void zDropDownEditLine::set_button_out_callback(zFuncBase* function) {
    button_out_.reset(function);
}

void zDropDownEditLine::set_button_press_callback(zFuncBase* function) {
    button_press_.reset(function);
}

void zDropDownEditLine::set_button_after_press_callback(zFuncBase* function) {
    button_after_press_.reset(function);
}

void zDropDownEditLine::set_button_click_callback(zFuncBase* function) {
    button_click_.reset(function);
}

// The slot is empty while its function runs, so a nested report to the same slot does nothing.
void zDropDownEditLine::run(std::unique_ptr<zFuncBase>& slot) {
    if (!slot) return;
    // Held here while it runs: it may delete the gadget, or replace itself.
    std::unique_ptr<zFuncBase> running = std::move(slot);
    std::shared_ptr<const bool> alive = alive_;
    (*running)();
    // The flag is tested first because slot refers to a member of the gadget. A function set
    // during the run stays; otherwise the one that ran goes back for next time. If the gadget is
    // gone, the function object is deleted on leaving.
    if (*alive && !slot) slot = std::move(running);
}
