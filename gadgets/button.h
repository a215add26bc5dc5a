#pragma once
// zButton: a push button that shows a content drawable, or a second one while
// pressed, and tells its owner through function objects when the pointer enters
// or leaves it and when it is pressed, double-clicked or clicked. zButtonMouse
// turns pointer events into press and release, repeating while held;
// zButtonKeyboard presses on Enter and clicks when Enter comes up.
//
// A report may delete the button: nothing of it is touched after a report
// that did.

#include <climits>
#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/string.h"
#include "gadgets/owned_functions.h"
#include "graphics/font.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"

class zFuncBase;
class zSurfaceBase;
class zButtonMouse;
class zButtonKeyboard;

class zButton : public zGadgetBase {
public:
    static constexpr int class_id = 279;

    // Content and pressed content (either may be null) become the button's. A
    // size of INT_MAX comes from the content when the surface is attached. The
    // keyboard control lives on the keyboard drawable, or on the button.
    zButton(zDrawBase* content, zDrawBase* pressed_content, int x, int y, int width = INT_MAX,
            int height = INT_MAX, zDrawBase* keyboard_drawable = nullptr);
    // A raised face with the text, sunken while pressed.
    zButton(const zString& text, int x, int y, zDrawBase* keyboard_drawable = nullptr,
            const zFont& font = zFont::default_font());
    // Cloned contents, copied function objects, controllers of its own.
    zButton(const zButton& other);
    ~zButton() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy): a button has no default form.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    // INT_MAX while the size is still to come from the content.
    void get_size(int& width, int& height) const override {
        width = width_;
        height = height_;
    }
    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    const zDynamicArray& get_children() const override { return children_; }
    zSurfaceBase* get_surface() const override;
    void draw(zSurfaceBase& surface, int argument) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    // The contents are the button's own: nothing is deleted.
    bool delete_child(zDrawBase* child) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // A button hidden while pressed is released without a click.
    void hide() override;

    virtual void create_controls(zDrawBase* keyboard_drawable);
    virtual void press();
    // False when the button was not pressed. A cancelled release does not click.
    virtual bool release(bool cancel);
    virtual void draw_focus(int width, int height, zSurfaceBase& surface, int argument);
    virtual void on_mouse_over();
    virtual void on_mouse_out();
    virtual void on_press();
    virtual void on_double_click();
    // Every press, the repeated ones included.
    virtual void after_press();
    virtual void on_click();

    // The old drawable is the caller's again; the new one is the button's.
    zDrawBase* set_content(zDrawBase* content);
    zDrawBase* set_pressed_content(zDrawBase* pressed_content);
    zDrawBase* get_content() const { return content_; }
    zDrawBase* get_pressed_content() const { return pressed_content_; }

    // Each takes the function object and deletes the one before (once it has
    // stopped running). Mouse over and mouse out may share one object.
    void set_on_press(zFuncBase* function);
    void set_on_double_click(zFuncBase* function);
    void set_action(zFuncBase* function);
    void set_on_mouse_over(zFuncBase* function);
    void set_on_mouse_out(zFuncBase* function);

    bool is_pressed() const { return pressed_ != 0; }
    // The first press's report is running.
    bool is_reporting_press() const { return reporting_press_; }
    bool get_focus_mark() const { return focus_mark_ != 0; }
    void set_focus_mark(bool flag) { focus_mark_ = flag ? 1 : 0; }
    zButtonMouse* get_mouse_control() const { return mouse_; }
    zButtonKeyboard* get_keyboard_control() const { return keyboard_; }
    zDrawBase* get_keyboard_drawable() const;

    // Releases without a click and forgets every held button and key: the
    // button was hidden, or a controller lost its hold on it.
    void reset_press();

protected:
    // Joins the children; the caller passes ownership.
    void adopt(zDrawBase* drawable);
    // Leaves the children; answers the drawable, the caller's again.
    zDrawBase* give_up(zDrawBase* drawable);
    // Runs a report; false when it deleted the button.
    bool report(zFuncBase* function) { return functions_.run(function); }
    zOwnedFunctions::Alive alive() const { return functions_.alive(); }
    void delete_controls();

    zDrawBase* content_ = nullptr;
    zDrawBase* pressed_content_ = nullptr;
    int x_;
    int y_;
    int width_;
    int height_;
    std::uint8_t pressed_ = 0;
    std::uint8_t focus_mark_ = 1;
    bool reporting_press_ = false;
    zDynamicArray children_;
    zSurfaceBase* surface_ = nullptr;

private:
    void replace(zFuncBase*& slot, zFuncBase* function);

    zFuncBase* on_press_ = nullptr;
    zFuncBase* on_double_click_ = nullptr;
    zFuncBase* action_ = nullptr;
    zFuncBase* on_mouse_over_ = nullptr;
    zFuncBase* on_mouse_out_ = nullptr;
    zButtonMouse* mouse_ = nullptr;
    zButtonKeyboard* keyboard_ = nullptr;
    // Null: the button itself.
    zDrawBase* keyboard_drawable_ = nullptr;
    zOwnedFunctions functions_;
};

class zButtonMouse : public zMouseControl {
public:
    static constexpr int class_id = 280;

    explicit zButtonMouse(zButton* button);
    zButtonMouse(const zButtonMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void on_tick(std::uint32_t elapsed_ms) override;
    void on_move(int x, int y) override;
    void on_left_down(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_left_double(int x, int y) override;
    void on_deactivate() override;
    // Disabled while holding: the hold ends without a click.
    void set_enabled(bool flag) override;

    bool is_over() const { return over_ != 0; }
    bool is_holding() const { return holding_ != 0; }
    std::uint32_t get_countdown() const { return countdown_; }
    void forget_hold() { holding_ = 0; }

private:
    zButton* button() const;

    std::uint8_t over_ = 0;
    std::uint8_t holding_ = 0;
    std::uint32_t countdown_ = 0;
};

class zButtonKeyboard : public zKeyboardControl {
public:
    static constexpr int class_id = 281;

    zButtonKeyboard(zButton* button, zDrawBase* drawable);
    zButtonKeyboard(const zButtonKeyboard& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void on_key_down(unsigned virtual_key, bool repeat) override;
    void on_key_up(unsigned virtual_key) override;
    // Losing the focus while pressed releases the button without a click,
    // unless the press's own report moved the focus while the mouse holds it.
    void on_deactivate() override;

    bool is_held() const { return held_ != 0; }
    void forget_hold() { held_ = 0; }

private:
    zButton* button() const;

    std::uint8_t held_ = 0;
};
