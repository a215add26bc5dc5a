#pragma once
// zGadgetBase: an interactive drawable, the owner of mouse and keyboard
// controllers that call back into it. A shown gadget's controllers are enabled,
// a hidden one's disabled; since a node is shown when it joins a window's tree
// and hidden when it leaves it, adding a gadget to a window enables its
// controllers. The derived gadget creates and deletes its controllers and its
// function objects; the base only lists the controllers.

#include <vector>

#include "ui/draw_base.h"

class zFuncBase;
class zInputBase;
class zMouseControl;

class zGadgetBase : public zDrawBase {
public:
    static constexpr int class_id = 268;

    // Detached, no controllers, no function objects.
    zGadgetBase();
    // Controllers and function objects belong to the derived gadget that made
    // them: a copy starts without either.
    zGadgetBase(const zGadgetBase& other);
    // Frees the list; controllers still in it are told that their owner is gone.
    ~zGadgetBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    // Children first (last first), then every controller (last first) enabled,
    // or disabled for hide.
    void show() override;
    void hide() override;

    // Gadgets that build their controllers over other drawables override this.
    virtual void hook(zDrawBase* mouse_drawable, zDrawBase* keyboard_drawable);
    // Controller notices; each calls its function object when one is set.
    virtual void on_activate(zInputBase* controller);
    virtual void on_deactivate(zInputBase* controller);
    virtual void on_control_event(zInputBase* controller);

    // Once each; null is ignored.
    void attach_controller(zInputBase* controller);
    // A controller that is deleted leaves its owner's list by itself.
    void detach_controller(zInputBase* controller);
    const std::vector<zInputBase*>& get_controllers() const { return controllers_; }
    // The last mouse control in the list, or null.
    zMouseControl* find_mouse_control() const;
    // Every keyboard control gets set_active (flag), in list order.
    void set_keyboard_focus(bool flag);
    bool has_keyboard_focus() const;
    bool has_active_controller() const;

    // Not owned: the installer deletes them. Each answers the previous one.
    zFuncBase* set_on_activate(zFuncBase* function);
    zFuncBase* set_on_deactivate(zFuncBase* function);
    zFuncBase* set_on_event(zFuncBase* function);

private:
    void enable_controllers(bool flag);

    std::vector<zInputBase*> controllers_;
    zFuncBase* on_activate_ = nullptr;
    zFuncBase* on_deactivate_ = nullptr;
    zFuncBase* on_event_ = nullptr;
};
