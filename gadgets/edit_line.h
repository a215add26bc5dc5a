#pragma once
// zEditLine: a single line of text with a caret and a selection, horizontal
// scrolling of a text wider than the line, insert and overwrite modes, a
// bounded history for undo and redo, the clipboard, an optional bevelled border
// and five function objects through which the owner learns of Enter, Escape,
// changes, overflow of the maximum length and scrolling. A word step is two
// characters, not a blank-separated word.
//
// The history holds earlier texts, oldest first; the undo position counts the
// entries before the current text. The oldest entry is the text from before the
// first recorded edit and is kept however deep the history grows, so Escape
// always puts it back.

#include <memory>
#include <vector>

#include "foundation/colour.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"

class zFuncBase;
class zEditLine;
class zSurfaceBase;

struct zEditLineSettings {
    zEditLineSettings(const zString& text, int maximum_length, int x, int y, int width, int height,
                      const zColour& colour, const zFont& font, bool read_only = false,
                      bool border = true, bool fit_to_text = false, int undo_depth = 32,
                      bool with_controls = true)
        : text(text),
          maximum_length(maximum_length),
          x(x),
          y(y),
          width(width),
          height(height),
          colour(colour),
          font(font),
          read_only(read_only),
          border(border),
          fit_to_text(fit_to_text),
          undo_depth(undo_depth),
          with_controls(with_controls) {}

    zString text;
    int maximum_length;  // -1: no limit
    int x, y;
    int width, height;  // -1: derived
    zColour colour;
    zFont font;
    bool read_only;
    bool border;
    bool fit_to_text;
    int undo_depth;  // -1: no limit, 0: no history
    bool with_controls;
};

class zEditLineMouse : public zMouseControl {
public:
    static constexpr int class_id = 200;
    // The system I-beam.
    static constexpr int ibeam_cursor = 32513;

    zEditLineMouse(zEditLine* line, zDrawBase* drawable);
    // The copy serves the same line but is not one of its controllers.
    zEditLineMouse(const zEditLineMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_left_down(int x, int y) override;
    void on_move(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_left_double(int x, int y) override;
    // Hidden or disabled while dragging: the drag ends.
    void on_deactivate() override;

    bool is_dragging() const { return dragging_; }

private:
    zEditLine* line_;
    bool dragging_ = false;
};

class zEditLineKeyboard : public zKeyboardControl {
public:
    static constexpr int class_id = 301;

    zEditLineKeyboard(zEditLine* line, zDrawBase* drawable);
    zEditLineKeyboard(const zEditLineKeyboard& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_char(unsigned code, bool repeat) override;
    void on_key_down(unsigned key, bool repeat) override;
    // Enter and Escape act on release, and only when their press came here.
    void on_key_up(unsigned key) override;
    void on_deactivate() override;

private:
    zEditLine* line_;
    // Enter or Escape pressed while this control had the focus; 0: none.
    unsigned armed_key_ = 0;
};

class zEditLine : public zGadgetBase {
public:
    static constexpr int class_id = 299;

    explicit zEditLine(const zEditLineSettings& settings);
    // Every field, the history and copies of the function objects; no controllers.
    zEditLine(const zEditLine& other);
    zEditLine& operator=(const zEditLine&) = delete;
    ~zEditLine() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int elapsed) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // Builds the controllers over the given drawables, in place of any it had.
    void hook(zDrawBase* mouse_drawable, zDrawBase* keyboard_drawable) override;

    // ---- virtual operations added here, in slot order
    virtual void draw_caret(int x, zSurfaceBase& surface, int elapsed);
    virtual void draw_selection(int x, int width, zSurfaceBase& surface, int elapsed);
    virtual void on_escape();
    virtual void on_enter();
    virtual void on_change();
    virtual void on_overflow();
    virtual void on_scroll();

    // ---- text and selection
    zString get_text() const { return text_; }
    void get_text(zString& out) const { out = text_; }
    zUInt32 get_length() const { return text_.length(); }
    bool is_empty() const;
    void set_text(const zString& text);
    // Throws zSimpleEx (severity 3) past the end of the text.
    void set_caret_position(zUInt32 index);
    zUInt32 get_caret_position() const { return caret_; }
    void set_selection(zUInt32 a, zUInt32 b);
    zUInt32 get_selection_start() const { return selection_start_; }
    zUInt32 get_selection_end() const { return selection_end_; }
    void select_all();
    void extend_selection(zUInt32 index);
    void get_selected_text(zString& out) const;
    void delete_selection();
    void replace_selection(const zString& text);
    void char_index_at(int x, zUInt32& out) const;
    void word_bounds(zUInt32 index, zUInt32& lo, zUInt32& hi) const;

    // ---- scrolling
    void scroll_to_caret();
    void scroll_to_index(zUInt32 index);
    zUInt32 get_first_visible() const { return first_visible_; }

    // ---- history
    void undo();
    // Forward again over what undo stepped back; does nothing at the newest text.
    void redo();
    void revert();
    void clear_undo();
    zUInt32 get_undo_count() const { return undo_position_; }
    zUInt32 get_history_size() const { return static_cast<zUInt32>(history_.size()); }
    void set_revert_on_escape(bool flag) { revert_on_escape_ = flag; }

    // ---- clipboard
    void copy();
    void cut();
    void paste();

    // ---- state
    bool is_read_only() const { return read_only_; }
    void set_read_only(bool flag) { read_only_ = flag; }
    bool is_insert_mode() const { return insert_mode_; }
    void set_insert_mode(bool flag) { insert_mode_ = flag; }
    int get_maximum_length() const { return maximum_length_; }
    bool has_border() const { return border_; }
    const zFont& get_font() const { return font_; }
    const zColour& get_colour() const { return colour_; }
    zUInt32 get_blink_time() const { return blink_time_; }
    // Its keyboard controllers have the focus.
    bool has_focus() const { return has_keyboard_focus(); }

    // ---- function objects, owned; null clears. A function object replaced
    // or left behind by a deleted line while it runs is deleted when it returns.
    void set_enter_callback(zFuncBase* function);
    void set_escape_callback(zFuncBase* function);
    void set_change_callback(zFuncBase* function);
    void set_overflow_callback(zFuncBase* function);
    void set_scroll_callback(zFuncBase* function);

    zEditLineMouse* get_mouse() const { return mouse_; }
    zEditLineKeyboard* get_keyboard() const { return keyboard_; }
    // False once the line is gone; its controllers ask it after every report.
    std::shared_ptr<const bool> life() const { return alive_; }

private:
    struct Running;

    void resize();
    void push_undo();
    // Puts a history text back without recording it; false when the line went away.
    bool restore(const zString& text);
    int inner_width() const;
    void run(zFuncBase* function);
    void replace_function(zFuncBase*& slot, zFuncBase* function);
    void dispose(zFuncBase* function);
    void delete_controllers();

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    zUInt32 selection_start_ = 0;
    zUInt32 selection_end_ = 0;
    zUInt32 caret_ = 0;
    zUInt32 blink_time_ = 0;
    zUInt32 first_visible_ = 0;
    zString text_;
    zColour colour_;
    zFont font_;
    int maximum_length_ = -1;
    int undo_depth_ = 32;
    zUInt32 undo_position_ = 0;
    std::vector<zString> history_;
    bool fit_to_text_ = false;
    bool insert_mode_ = true;
    bool read_only_ = false;
    bool revert_on_escape_ = true;
    bool border_ = true;
    int given_width_ = -1;
    int given_height_ = -1;
    zFuncBase* on_enter_ = nullptr;
    zFuncBase* on_escape_ = nullptr;
    zFuncBase* on_change_ = nullptr;
    zFuncBase* on_overflow_ = nullptr;
    zFuncBase* on_scroll_ = nullptr;

    zEditLineMouse* mouse_ = nullptr;
    zEditLineKeyboard* keyboard_ = nullptr;
    Running* running_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    friend class zEditLineKeyboard;
};
