/*
 * Turns mouse and keyboard input into caret moves, selections and edits of one line of text, and
 * draws the result. Every change of the text after construction goes through replace_selection,
 * which records the old text, edits, trims to the maximum length, places the caret and then runs
 * the owner's function objects. Undo, redo and revert take the same path with recording switched
 * off. A function object may delete the line while it runs, so code that continues after one first
 * takes a copy of the shared alive_ flag and tests it before touching any member.
 */
#include "gadgets/edit_line.h"

#include <algorithm>
#include <utility>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"
#include "system/clipboard.h"
#include "ui/window.h"

// The first numbers match the class_id constants of zEditLine, zEditLineMouse and
// zEditLineKeyboard, in that order.
VX_REGISTER_CLASS(299, 268);
VX_REGISTER_CLASS(200, 269);
VX_REGISTER_CLASS(301, 270);

// A function object being run; a chain through the nested runs of one line.
struct zEditLine::Running {
    zFuncBase* function;
    // The records live on the stack of run(), so this link is valid just while the outer call is
    // still active; null marks the outermost run.
    Running* outer;
    // The function was let go while it ran: the run deletes it on return.
    bool orphan = false;
};

namespace {

// Steps back without going below zero. The indices are unsigned, so a plain subtraction would
// wrap: 5 back by 2 gives 3, but 1 back by 2 gives 0.
zUInt32 back_by(zUInt32 index, zUInt32 count) {
    return index > count ? index - count : 0;
}

}  // namespace

// ---------------------------------------------------------------- zEditLine

zEditLine::zEditLine(const zEditLineSettings& settings)
    : x_(settings.x),
      y_(settings.y),
      text_(settings.text),
      colour_(settings.colour),
      font_(settings.font),
      maximum_length_(settings.maximum_length),
      undo_depth_(settings.undo_depth),
      fit_to_text_(settings.fit_to_text),
      read_only_(settings.read_only),
      border_(settings.border),
      given_width_(settings.width),
      given_height_(settings.height) {
    // Measures the text with the font, so it relies on the initialisers above having set both,
    // along with the border and the given sizes.
    resize();
    // A virtual call made during construction binds to zEditLine's own hook; an override in a
    // derived class is not reached from here.
    if (settings.with_controls) hook(this, this);
}

// The controllers, running_ and alive_ are left to their default initialisers. The copy needs its
// own alive_ flag: a shared one would report the copy as gone as soon as the original was deleted.
zEditLine::zEditLine(const zEditLine& other)
    : zGadgetBase(other),
      x_(other.x_),
      y_(other.y_),
      width_(other.width_),
      height_(other.height_),
      selection_start_(other.selection_start_),
      selection_end_(other.selection_end_),
      caret_(other.caret_),
      blink_time_(other.blink_time_),
      first_visible_(other.first_visible_),
      text_(other.text_),
      colour_(other.colour_),
      font_(other.font_),
      maximum_length_(other.maximum_length_),
      undo_depth_(other.undo_depth_),
      undo_position_(other.undo_position_),
      history_(other.history_),
      fit_to_text_(other.fit_to_text_),
      insert_mode_(other.insert_mode_),
      read_only_(other.read_only_),
      revert_on_escape_(other.revert_on_escape_),
      border_(other.border_),
      given_width_(other.given_width_),
      given_height_(other.given_height_) {
    // Each line deletes its own function objects, so the copy must get new ones rather than the
    // same pointers.
    auto copy = [](const zFuncBase* function) {
        return function != nullptr ? function->copy_new() : nullptr;
    };
    on_enter_ = copy(other.on_enter_);
    on_escape_ = copy(other.on_escape_);
    on_change_ = copy(other.on_change_);
    on_overflow_ = copy(other.on_overflow_);
    on_scroll_ = copy(other.on_scroll_);
}

// The flag falls first, so every method still waiting for a function object to return sees that
// the line is gone. A function object running at this moment is not deleted here but marked as
// orphan, and its run deletes it later.
zEditLine::~zEditLine() {
    *alive_ = false;
    dispose(on_enter_);
    dispose(on_escape_);
    dispose(on_change_);
    dispose(on_overflow_);
    dispose(on_scroll_);
    delete_controllers();
}

// Each member is null before its controller's destructor runs, so get_mouse and get_keyboard
// cannot hand out a pointer to a dying object.
void zEditLine::delete_controllers() {
    delete std::exchange(mouse_, nullptr);
    delete std::exchange(keyboard_, nullptr);
}

zString zEditLine::get_class_name() const {
    return zString("zEditLine");
}

zObjectBase* zEditLine::new_instance(int copy) const {
    if (copy == 1) return new zEditLine(*this);
    throw zSimpleEx(zString("zEditLine - data in new_instance not allocated"), 3);
}

void zEditLine::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zEditLine::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

// Takes the outer size, border included, unlike the settings, whose width and height exclude it.
// On a line that fits its text, the next edit computes the size anew.
void zEditLine::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}

void zEditLine::hook(zDrawBase* mouse_drawable, zDrawBase* keyboard_drawable) {
    // One pair of controllers at a time: a second hook replaces the first pair.
    delete_controllers();
    mouse_ = new zEditLineMouse(this, mouse_drawable);
    keyboard_ = new zEditLineKeyboard(this, keyboard_drawable);
    attach_controller(mouse_);
    attach_controller(keyboard_);
    if (is_in_window()) {
        mouse_->set_enabled(true);
        keyboard_->set_enabled(true);
    }
}

int zEditLine::inner_width() const {
    return border_ ? width_ - 2 : width_;
}

// Derives the outer size, with 2 pixels added for the border's two sides. Without fitting, the
// width comes from the settings, else from the maximum length in widths of "W", else from 20 of
// them: a maximum of 10 and a "W" of 12 pixels give 120, or 122 with a border.
void zEditLine::resize() {
    int b = border_ ? 2 : 0;
    int font_height = font_.get_font()->get_height();
    if (fit_to_text_) {
        height_ = font_height + b;
        // The height is the lower limit, so an empty text still leaves a visible box. It already
        // includes the border here: a font height of 16 gives a height of 18 and a minimum width
        // of 20.
        width_ = std::max(font_.get_width(text_), height_) + b;
        return;
    }
    int w_width = font_.get_width(zString("W"));
    if (given_width_ >= 0)
        width_ = given_width_;
    else if (maximum_length_ >= 0)
        width_ = maximum_length_ * w_width;
    else
        width_ = 20 * w_width;
    width_ += b;
    height_ = (given_height_ >= 0 ? given_height_ : font_height) + b;
}

// ---- function objects

void zEditLine::run(zFuncBase* function) {
    if (function == nullptr) return;
    Running running{function, running_};
    running_ = &running;
    // A copy of the pointer, not a reference to the member, because the flag must outlive the
    // line.
    std::shared_ptr<bool> alive = alive_;
    // Works as a destructor so that the chain is unwound and an orphan deleted even when the
    // function object throws. If the line is gone, only the local record may be used.
    struct Unwind {
        zEditLine* line;
        Running& running;
        std::shared_ptr<bool>& alive;
        ~Unwind() {
            if (*alive) line->running_ = running.outer;
            if (running.orphan) delete running.function;
        }
    } unwind{this, running, alive};
    (*function)();
}

// Deletes a function object at once, or leaves that to run() while it is executing.
void zEditLine::dispose(zFuncBase* function) {
    if (function == nullptr) return;
    // The outermost run of it deletes it, once every nested run has returned.
    Running* owner = nullptr;
    // The walk goes from the innermost run outwards and keeps the last match. If F runs, and
    // inside it F runs again and is replaced, the outer record gets the mark; deleting after the
    // inner run would destroy F while its outer call was still executing.
    for (Running* r = running_; r != nullptr; r = r->outer)
        if (r->function == function) owner = r;
    if (owner != nullptr)
        owner->orphan = true;
    else
        delete function;
}

// The slot holds the new pointer before the old one is disposed of. Setting the same pointer again
// must not delete it, hence the comparison. One object must not sit in two slots, since each slot
// disposes of its own.
void zEditLine::replace_function(zFuncBase*& slot, zFuncBase* function) {
    zFuncBase* old = std::exchange(slot, function);
    if (old != function) dispose(old);
}

void zEditLine::set_enter_callback(zFuncBase* function) {
    replace_function(on_enter_, function);
}
void zEditLine::set_escape_callback(zFuncBase* function) {
    replace_function(on_escape_, function);
}
void zEditLine::set_change_callback(zFuncBase* function) {
    replace_function(on_change_, function);
}
void zEditLine::set_overflow_callback(zFuncBase* function) {
    replace_function(on_overflow_, function);
}
void zEditLine::set_scroll_callback(zFuncBase* function) {
    replace_function(on_scroll_, function);
}

// The handler runs before the revert, so it still sees the edited text. The revert steps back
// through undo, so the abandoned text stays reachable with redo.
void zEditLine::on_escape() {
    std::shared_ptr<const bool> alive = alive_;
    run(on_escape_);
    if (*alive && revert_on_escape_) revert();
}

// Emptying the history makes the accepted text the new base: a later Escape goes back to this text
// and not to an earlier one. Without revert on Escape the history is kept.
void zEditLine::on_enter() {
    std::shared_ptr<const bool> alive = alive_;
    run(on_enter_);
    if (*alive && revert_on_escape_) clear_undo();
}

void zEditLine::on_change() {
    run(on_change_);
}

void zEditLine::on_overflow() {
    run(on_overflow_);
}

void zEditLine::on_scroll() {
    run(on_scroll_);
}

// ---- text and selection

bool zEditLine::is_empty() const {
    return text_.length() == 0 || (text_.length() == 1 && text_[0] == '\0');
}

// Counts as an ordinary edit: it is recorded for undo, trimmed to the maximum length and reported.
// The function objects run before the caret and the view go back to the start.
void zEditLine::set_text(const zString& text) {
    std::shared_ptr<const bool> alive = alive_;
    select_all();
    replace_selection(text);
    if (!*alive) return;
    first_visible_ = 0;
    caret_ = selection_start_ = selection_end_ = 0;
}

// An index equal to the length is valid and means behind the last character. Any selection
// collapses to the new position.
void zEditLine::set_caret_position(zUInt32 index) {
    if (index > text_.length())
        throw zSimpleEx(zString(120,
                                "zEditLine::set_caret_position(index) -\nCaret given index "
                                "position: %i, but has a maximum of: %u",
                                static_cast<int>(index), text_.length()),
                        3);
    caret_ = selection_start_ = selection_end_ = index;
}

// Accepts the ends in either order, but neither checks them against the length nor moves the
// caret; callers pass indices within the text.
void zEditLine::set_selection(zUInt32 a, zUInt32 b) {
    selection_start_ = std::min(a, b);
    selection_end_ = std::max(a, b);
}

void zEditLine::select_all() {
    selection_start_ = 0;
    selection_end_ = text_.length();
}

// Moves the caret and keeps the opposite end of the selection fixed. With 3 to 7 selected and the
// caret at 7, extending to 2 keeps 3 and selects 2 to 3. The anchor must be read before caret_
// changes.
void zEditLine::extend_selection(zUInt32 index) {
    zUInt32 anchor = caret_ == selection_start_ ? selection_end_ : selection_start_;
    caret_ = index;
    set_selection(anchor, index);
}

void zEditLine::get_selected_text(zString& out) const {
    // The string refuses a substring that starts at its end, even an empty one.
    if (selection_start_ == selection_end_) {
        out = zString();
        return;
    }
    out = text_.substring(selection_start_, selection_end_ - selection_start_);
}

// With nothing selected this still passes through push_undo and on_change, so the Backspace and
// Del keys choose a range first.
void zEditLine::delete_selection() {
    replace_selection(zString());
}

// Does not test read_only_: the user's edit paths check it beforehand, while restore depends on
// being able to change the text with the flag set. The line may be gone when this returns, so
// callers that continue must check.
void zEditLine::replace_selection(const zString& text) {
    std::shared_ptr<const bool> alive = alive_;
    // Must come before the first change of text_, since it stores the text as it is now.
    push_undo();
    zUInt32 start = selection_start_;
    // Without a selection the edit happens at caret_, whatever position the empty selection has.
    if (selection_start_ == selection_end_) {
        if (!insert_mode_) {
            // Overwriting stops at the end of the text: with "abcdef", the caret at 4 and "xyz"
            // coming in, just 2 characters are removed and the result is "abcdxyz".
            zUInt32 over = std::min(text.length(), text_.length() - caret_);
            text_.remove(caret_, over);
        }
        start = caret_;
        text_.insert(text, start);
    } else {
        text_.remove(selection_start_, selection_end_ - selection_start_);
        text_.insert(text, start);
    }

    bool overflow = false;
    if (maximum_length_ >= 0 && text_.length() > static_cast<zUInt32>(maximum_length_)) {
        auto m = static_cast<zUInt32>(maximum_length_);
        // A maximum of zero is handled apart because m - 1 would wrap around.
        if (m == 0)
            text_ = zString();
        else
            text_.remove(m - 1, text_.length() - m);
        // The cut starts at the last allowed place and spares the final character: with a maximum
        // of 10, adding "k" to "abcdefghij" removes the "j" and leaves "abcdefghik".
        overflow = true;
    }

    zUInt32 caret = start + text.length();
    if (maximum_length_ >= 0) caret = std::min(caret, static_cast<zUInt32>(maximum_length_));
    // The caret and selection are made valid before any function object runs, so a handler that
    // queries or edits the line finds them consistent.
    caret_ = selection_start_ = selection_end_ = caret;

    if (overflow) {
        on_overflow();
        if (!*alive) return;
    }
    // The edit may have shortened the text, and an overflow handler may have changed it again, so
    // both positions are limited to the present length.
    if (first_visible_ > text_.length()) first_visible_ = text_.length();
    if (caret_ > text_.length()) caret_ = selection_start_ = selection_end_ = text_.length();
    if (fit_to_text_) {
        resize();
        // A line that grows with its text has no need to scroll, so the view returns to the first
        // character.
        if (first_visible_ != 0) {
            first_visible_ = 0;
            on_scroll();
            if (!*alive) return;
        }
    }
    // Comes last: nothing here touches the line afterwards, so no test of the flag is needed.
    on_change();
}

void zEditLine::char_index_at(int x, zUInt32& out) const {
    font_.hit_test_char(text_, x - get_x(), &out, first_visible_);
}

void zEditLine::word_bounds(zUInt32 index, zUInt32& lo, zUInt32& hi) const {
    lo = back_by(index, 2);
    hi = std::min(index + 2, text_.length());
}

// ---- scrolling

void zEditLine::scroll_to_caret() {
    scroll_to_index(first_visible_ < caret_ ? caret_ + 1 : caret_);
}

// Scrolls as little as needed. A target left of the view becomes the first visible character; one
// beyond the right edge pulls the view along until it fits.
void zEditLine::scroll_to_index(zUInt32 index) {
    if (first_visible_ > index) {
        first_visible_ = index;
        on_scroll();
        return;
    }
    if (first_visible_ == index) return;
    // The text area: inside the border when there is one.
    int width = inner_width();
    zUInt32 outside = 0;
    if (!font_.hit_test_char(text_, width, &outside, first_visible_) || outside >= index) return;
    int w = font_.get_width(text_, first_visible_, static_cast<int>(index - first_visible_));
    // Finds the character at the overhang and starts behind it, so none is left half cut. With
    // characters of 10 pixels, a width of 50, the view at 0 and index 8, the range takes 80, the
    // overhang is 30, the character there is 3, and the view starts at 4.
    zUInt32 fit = first_visible_;
    font_.hit_test_char(text_, w - width, &fit, first_visible_);
    first_visible_ = std::min(first_visible_ + (fit - first_visible_) + 1, text_.length());
    on_scroll();
}

// ---- history

void zEditLine::push_undo() {
    if (read_only_ || undo_depth_ == 0) return;
    if (undo_position_ < history_.size()) {
        history_.erase(history_.begin() + undo_position_, history_.end());
    } else if (undo_depth_ > 0 && history_.size() >= static_cast<std::size_t>(undo_depth_)) {
        // The oldest text stays for Escape; the one after it makes room.
        if (history_.size() < 2) return;
        // With a depth of 3, entries A, B, C and the current text D, B is dropped and D added,
        // giving A, C, D with the position back at 3. With a depth of 1 there is no second entry
        // to drop, so the edit goes unrecorded.
        history_.erase(history_.begin() + 1);
        --undo_position_;
    }
    ++undo_position_;
    history_.push_back(text_);
}

bool zEditLine::restore(const zString& text) {
    std::shared_ptr<const bool> alive = alive_;
    bool read_only = read_only_;
    // Makes push_undo return at once. That keeps the step out of the history and also protects the
    // text argument, which refers to an entry of history_ that an erase or push could move.
    // Handlers called meanwhile see the line as read-only.
    read_only_ = true;
    set_text(text);
    if (!*alive) return false;
    read_only_ = read_only;
    set_caret_position(0);
    return true;
}

// With entries A, B and the current text C, the first undo stores C as a third entry, sets the
// position to 1 and shows B; redo then finds C at 2.
void zEditLine::undo() {
    if (undo_position_ == 0) return;
    // The current text stays in the history, so that redo can bring it back.
    if (undo_position_ == history_.size()) history_.push_back(text_);
    --undo_position_;
    restore(history_[undo_position_]);
}

void zEditLine::redo() {
    if (undo_position_ + 1 >= history_.size()) return;
    ++undo_position_;
    restore(history_[undo_position_]);
}

// The number of steps is fixed at the start, so a handler that records new edits on the way cannot
// keep the loop going. Each step reports its own change.
void zEditLine::revert() {
    std::shared_ptr<const bool> alive = alive_;
    for (zUInt32 steps = undo_position_; steps > 0 && *alive; --steps) undo();
}

void zEditLine::clear_undo() {
    history_.clear();
    undo_position_ = 0;
}

// ---- clipboard

void zEditLine::copy() {
    zString selected;
    get_selected_text(selected);
    zClipboard::set(selected);
}

// On a read-only line this just copies. The text is held in a local because the deletion removes
// it from the line and may even end the line; the clipboard is filled afterwards in either case.
void zEditLine::cut() {
    zString selected;
    get_selected_text(selected);
    if (!read_only_) {
        std::shared_ptr<const bool> alive = alive_;
        delete_selection();
        if (!*alive) {
            zClipboard::set(selected);
            return;
        }
    }
    zClipboard::set(selected);
}

void zEditLine::paste() {
    if (read_only_) return;
    zString text;
    zClipboard::get(text);
    replace_selection(text);
}

// ---- drawing

void zEditLine::draw(zSurfaceBase& surface, int elapsed) {
    // The guards move the origin to the line's corner and then inside the border, so everything
    // drawn below uses coordinates of the text area.
    zOriginGuard origin(surface, x_, y_);
    int inner_w = width_;
    int inner_h = height_;
    if (border_) {
        surface.draw_bevel(0, 0, width_, height_, z_bevel_sunken, zColour::button_highlight_colour,
                           zColour::button_shadow_colour, zColour::button_face_colour);
        surface.set_colour(zColour::window_colour);
        surface.fill_rectangle(1, 1, width_ - 2, height_ - 2);
        inner_w -= 2;
        inner_h -= 2;
    }
    zOriginGuard inner(surface, border_ ? 1 : 0, border_ ? 1 : 0);
    zClipGuard clip(surface, 0, 0, inner_w, inner_h);

    surface.set_colour(colour_);
    surface.set_font(font_);
    if (first_visible_ < text_.length())
        surface.text(text_, 0, 0, static_cast<int>(first_visible_));

    // Just the visible part is marked: with characters of 10 pixels, the view at 4 and 2 to 7
    // selected, the mark starts at 0 and is 30 wide. It must follow the text, because it inverts
    // what is already drawn.
    if (selection_start_ != selection_end_ && first_visible_ <= selection_end_) {
        zUInt32 s = std::max(first_visible_, selection_start_);
        int x0 = font_.get_width(text_, first_visible_, static_cast<int>(s - first_visible_));
        if (x0 <= inner_w) {
            int w = font_.get_width(text_, s, static_cast<int>(selection_end_ - s));
            w = std::min(w, inner_w - x0);
            draw_selection(x0, w, surface, elapsed);
        }
    }

    if (has_focus() && first_visible_ <= caret_) {
        int x = font_.get_width(text_, first_visible_, static_cast<int>(caret_ - first_visible_));
        if (x <= inner_w) draw_caret(x, surface, elapsed);
    }
}

void zEditLine::draw_selection(int x, int width, zSurfaceBase& surface, int) {
    surface.set_write_mode(z_write_xor);
    surface.set_colour(zColour(255, 255, 255));
    surface.fill_rectangle(x, 0, width, border_ ? height_ - 2 : height_);
    // The caret is drawn next and would be inverted as well if the mode stayed on XOR.
    surface.set_write_mode(z_write_replace);
}

// The caret is hidden for 256 units of elapsed time and shown for the next 256. The frame request
// precedes the early return, since without it nothing would wake the hidden half. At 300 the caret
// shows and 212 units are asked for, which leads to 512, the next change.
void zEditLine::draw_caret(int x, zSurfaceBase& surface, int elapsed) {
    blink_time_ += static_cast<zUInt32>(elapsed);
    // Windows draw only when something is new: the blink asks for its next turn.
    if (zWindow* window = get_window()) window->request_frame(int(256 - (blink_time_ & 255)));
    if ((blink_time_ & 256) == 0) return;
    surface.set_colour(zColour::highlight_colour);
    int ascent = font_.get_font()->get_ascent();
    // The shape tells the mode: a solid bar for insert, an outlined box for overwrite.
    if (insert_mode_)
        surface.fill_rectangle(x, 0, 2, ascent + 1);
    else
        surface.rectangle(x, 0, 3, ascent + 1);
}

// ---------------------------------------------------------------- zEditLineMouse

zEditLineMouse::zEditLineMouse(zEditLine* line, zDrawBase* drawable)
    : zMouseControl(line, drawable, 2, false, ibeam_cursor), line_(line) {}

// dragging_ is not taken over, so the copy starts outside any drag.
zEditLineMouse::zEditLineMouse(const zEditLineMouse& other)
    : zMouseControl(other), line_(other.line_) {}

zString zEditLineMouse::get_class_name() const {
    return zString("zEditLineMouse");
}

zObjectBase* zEditLineMouse::new_instance(int copy) const {
    if (copy == 1) return new zEditLineMouse(*this);
    throw zSimpleEx(zString("zEditLineMouse - data in new_instance not allocated"), 3);
}

void zEditLineMouse::on_left_down(int x, int y) {
    if (!line_->hit_test(x, y)) return;
    // The end of the text is preset for the case that the hit test writes no index.
    zUInt32 index = line_->get_length();
    line_->char_index_at(x, index);
    line_->set_caret_position(index);
    dragging_ = true;
}

// There is no hit test on the line itself here, so a drag goes on selecting when the pointer
// leaves it. The preset index is the end of the text for a pointer right of the line's left edge,
// otherwise the start.
void zEditLineMouse::on_move(int x, int y) {
    if (!dragging_) return;
    if (!zMouse::is_pressed()) {
        // The press ended without a release reaching us (the capture was lost).
        dragging_ = false;
        return;
    }
    (void)y;
    zUInt32 index = x > line_->get_x() ? line_->get_length() : 0;
    line_->char_index_at(x, index);
    line_->extend_selection(index);
}

void zEditLineMouse::on_left_up(int, int) {
    dragging_ = false;
}

// Works from the caret and not from x, so it relies on an earlier press having placed it. With the
// caret at 5 in a text of 10, it selects 3 to 7.
void zEditLineMouse::on_left_double(int x, int y) {
    if (!line_->hit_test(x, y)) return;
    zUInt32 lo = 0;
    zUInt32 hi = 0;
    line_->word_bounds(line_->get_caret_position(), lo, hi);
    // The order matters: set_caret_position collapses the selection, so the range is set after it.
    // The caret at hi keeps lo as the anchor for a later extension.
    line_->set_caret_position(hi);
    line_->set_selection(lo, hi);
}

void zEditLineMouse::on_deactivate() {
    dragging_ = false;
    zMouseControl::on_deactivate();
}

// ---------------------------------------------------------------- zEditLineKeyboard

zEditLineKeyboard::zEditLineKeyboard(zEditLine* line, zDrawBase* drawable)
    : zKeyboardControl(line, drawable, false), line_(line) {}

zEditLineKeyboard::zEditLineKeyboard(const zEditLineKeyboard& other)
    : zKeyboardControl(other), line_(other.line_) {}

zString zEditLineKeyboard::get_class_name() const {
    return zString("zEditLineKeyboard");
}

zObjectBase* zEditLineKeyboard::new_instance(int copy) const {
    if (copy == 1) return new zEditLineKeyboard(*this);
    throw zSimpleEx(zString("zEditLineKeyboard - data in new_instance not allocated"), 3);
}

void zEditLineKeyboard::on_char(unsigned code, bool) {
    if (line_->read_only_) return;
    // Taken before the edit: the handlers may delete the line and with it this controller, after
    // which line_ can no longer be read.
    std::shared_ptr<const bool> alive = line_->life();
    char c = static_cast<char>(code);
    line_->replace_selection(zString(&c, 1));
    if (*alive) line_->scroll_to_caret();
}

// Maps a key and its exact modifier combination to one action on the line. The length, the caret
// and the read-only state are read once, before any action changes them.
void zEditLineKeyboard::on_key_down(unsigned key, bool) {
    namespace vk = vxp::vk;
    if (key == vk::enter || key == vk::escape) {
        armed_key_ = key;
        return;
    }
    zEditLine& line = *line_;
    std::shared_ptr<const bool> alive = line.life();
    const int mods = zKeyboard::get_modifiers();
    constexpr int shift = 1;
    constexpr int ctrl = 2;
    constexpr int alt = 4;
    const bool read_only = line.read_only_;
    const zUInt32 length = line.get_length();
    const zUInt32 caret = line.caret_;
    // Skips the range check of set_caret_position, so the callers limit the index themselves.
    auto collapse = [&](zUInt32 at) {
        line.caret_ = line.selection_start_ = line.selection_end_ = at;
    };
    // Selects [from, to) and deletes it as an edit; nothing for an empty range.
    auto erase = [&](zUInt32 from, zUInt32 to) {
        if (from >= to) return;
        line.set_selection(from, to);
        line.delete_selection();
    };
    // Stays true for keys handled below, including edits refused on a read-only line; they bring
    // the caret into view. Any other key leaves the scroll position alone.
    bool listed = true;
    if (mods == alt) {
        if (key == vk::back) {
            if (!read_only) line.undo();
        }
    } else if (mods == 0) {
        switch (key) {
            case vk::back:
                if (read_only) break;
                if (line.selection_start_ != line.selection_end_)
                    line.delete_selection();
                else if (caret > 0)
                    erase(caret - 1, caret);
                break;
            case vk::end:
                collapse(length);
                break;
            case vk::home:
                collapse(0);
                break;
            case vk::left:
                collapse(back_by(caret, 1));
                break;
            case vk::right:
                collapse(std::min(caret + 1, length));
                break;
            case vk::insert:
                line.insert_mode_ = !line.insert_mode_;
                break;
            case vk::del:
                if (read_only) break;
                if (line.selection_start_ != line.selection_end_)
                    line.delete_selection();
                else if (caret < length)
                    erase(caret, caret + 1);
                break;
            default:
                listed = false;
        }
    } else if (mods == shift) {
        switch (key) {
            case vk::end:
                line.extend_selection(length);
                break;
            case vk::home:
                line.extend_selection(0);
                break;
            case vk::left:
                if (caret > 0) line.extend_selection(caret - 1);
                break;
            case vk::right:
                if (caret < length) line.extend_selection(caret + 1);
                break;
            case vk::insert:
                if (!read_only) line.paste();
                break;
            case vk::del:
                // No read-only test is needed, because cut makes it itself and still copies.
                line.cut();
                break;
            default:
                listed = false;
        }
    } else if (mods == ctrl) {
        switch (key) {
            case vk::back:
                // The range ends at the selection's end: without a selection and the caret at 5 it
                // removes 3 and 4; with 5 to 8 selected and the caret at 5 it removes 3 to 7.
                if (!read_only) erase(back_by(caret, 2), line.selection_end_);
                break;
            case vk::left:
                collapse(back_by(caret, 2));
                break;
            case vk::right:
                collapse(std::min(caret + 2, length));
                break;
            case vk::insert:
            case vk::letter_a + ('C' - 'A'):
                line.copy();
                break;
            case vk::del:
                // The mirror of Ctrl+Backspace, from the selection's start to two places behind
                // the caret, limited to the length.
                if (!read_only) erase(line.selection_start_, std::min(caret + 2, length));
                break;
            case vk::letter_a:
                // With the caret at the start, the view goes to the beginning and a later Shift
                // extension keeps the end of the text as its anchor.
                line.caret_ = 0;
                line.select_all();
                break;
            case vk::letter_a + ('V' - 'A'):
                if (!read_only) line.paste();
                break;
            case vk::letter_a + ('X' - 'A'):
                line.cut();
                break;
            case vk::letter_a + ('Y' - 'A'):
                if (!read_only) line.redo();
                break;
            case vk::letter_a + ('Z' - 'A'):
                if (!read_only) line.undo();
                break;
            default:
                listed = false;
        }
    } else if (mods == (shift | ctrl)) {
        switch (key) {
            case vk::left:
                line.extend_selection(back_by(caret, 2));
                break;
            case vk::right:
                line.extend_selection(std::min(caret + 2, length));
                break;
            default:
                listed = false;
        }
    } else {
        listed = false;
    }
    // An edit, undo or paste may have ended the line and this controller, so the local flag
    // decides whether the line may still be used.
    if (listed && *alive) line.scroll_to_caret();
}

void zEditLineKeyboard::on_key_up(unsigned key) {
    if (key != vxp::vk::enter && key != vxp::vk::escape) return;
    // A release whose press went elsewhere (the focus moved in between) is not ours.
    if (armed_key_ != key) return;
    // Disarmed before the report, because the handler may delete the line together with this
    // controller; no member is touched after that call.
    armed_key_ = 0;
    if (key == vxp::vk::enter)
        line_->on_enter();
    else
        line_->on_escape();
}

void zEditLineKeyboard::on_deactivate() {
    armed_key_ = 0;
    zKeyboardControl::on_deactivate();
}
