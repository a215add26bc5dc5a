#pragma once
// zToggle: a button with an on look and a state that every completed click
// flips before the action runs, so that the action reads the new state. It
// uses the button's controllers.

#include <climits>
#include <cstdint>

#include "gadgets/button.h"

class zToggle : public zButton {
public:
    static constexpr int class_id = 282;

    // The four faces (any may be null) become the toggle's; it starts off.
    zToggle(zDrawBase* content, zDrawBase* on_content, zDrawBase* pressed_content,
            zDrawBase* on_pressed_content, int x, int y, int width = INT_MAX, int height = INT_MAX,
            zDrawBase* keyboard_drawable = nullptr);
    zToggle(const zToggle& other);
    // The button part deletes the faces, the on faces with them.
    ~zToggle() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void draw(zSurfaceBase& surface, int argument) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    bool release(bool cancel) override;

    // Calls the switch hook of the new state even when it does not change.
    virtual void set_state(int state);
    virtual void toggle();
    virtual void on_switched_on();
    virtual void on_switched_off();

    int get_state() const { return state_; }
    zDrawBase* get_on_content() const { return on_content_; }
    zDrawBase* get_on_pressed_content() const { return on_pressed_content_; }

private:
    zDrawBase* on_content_ = nullptr;
    zDrawBase* on_pressed_content_ = nullptr;
    std::uint8_t state_ = 0;
};
