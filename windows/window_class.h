#pragma once
// Window classes: the framework's own classes, registered with the platform under
// the framework window procedure, and records naming classes that exist already.
// Also the start-up table of the classes the system knows, and the hooks through
// which the application supplies its instance, its default class and its window
// procedure.

#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"
#include "platform/window_system.h"

// The module instance a class belongs to. The platform has no modules; the value
// is carried for the classes' sake only.
using zInstance = const void*;

// What the describing constructor of zWindowClass registers.
struct zWindowClassDescription {
    zInstance instance = nullptr;
    // 0: no icon; 0x7F00..0x7F05: a system icon; anything else: an icon resource.
    int icon_id = 0;
    zString menu_name;
    int background = 0;
    int cursor = 0;
    std::uint32_t style = 0;
    // Empty: a generated name.
    zString name;
    int class_extra = 0;
    int window_extra = 0;
};

class zWindowClass : public zObjectBase {
public:
    static constexpr int class_id = 23;

    // A new class with a generated name; own_dc asks for a private drawing context
    // and double clicks.
    explicit zWindowClass(bool own_dc);
    explicit zWindowClass(const zWindowClassDescription& description);
    // A record of a class that exists already: nothing is registered.
    zWindowClass(zInstance instance, const zString& name);
    // A copy names the same class and registers nothing.
    zWindowClass(const zWindowClass& other) = default;
    zWindowClass& operator=(const zWindowClass&) = delete;
    // Classes stay registered until the process ends.
    ~zWindowClass() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zString& get_name() const { return name_; }
    zInstance get_instance() const { return instance_; }
    bool is_registered() const { return registered_ != 0; }

    // The value the next generated name takes.
    static unsigned next_generated_number();

private:
    void register_with(const zWindowClassDescription& description);

    zString name_;
    zInstance instance_;
    unsigned char registered_;
};

// The eleven classes of the start-up table, by slot.
enum zControlClassSlot {
    z_vanilla_class,
    z_button_class,
    z_combobox_class,
    z_edit_class,
    z_listbox_class,
    z_scrollbar_class,
    z_static_class,
    z_tree_view_class,
    z_tab_control_class,
    z_list_view_class,
    z_rich_edit_class,
    z_control_class_count
};

// The classes the system knows, built once at start-up: the framework's
// "vanilla" class and records of the system control classes. The table owns the
// class objects; they are reached through control_window_class while it lives.
class zWinCtrlSystem : public zObjectBase {
public:
    static constexpr int class_id = 181;

    explicit zWinCtrlSystem(zInstance instance);
    // A copy owns nothing of its own: the classes live in the global slots, and
    // whichever table goes first deletes them.
    zWinCtrlSystem(const zWinCtrlSystem& other) = default;
    zWinCtrlSystem& operator=(const zWinCtrlSystem&) = delete;
    ~zWinCtrlSystem() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;
};

// Null while no table is alive, and for a slot out of range.
zWindowClass* control_window_class(int slot);

// ---- hooks the application fills

// The instance that classes built without one belong to.
void set_application_instance(zInstance instance);
zInstance application_instance();

// The class of windows created without one. The application builds it at start-up
// and owns it; until it does, such windows cannot be created.
void set_default_window_class(zWindowClass* window_class);
zWindowClass* default_window_class();

// The procedure behind every class the framework registers. Classes register a
// fixed entry that forwards to whatever procedure is installed at the time of the
// message, so the application may install its own after classes exist. Null
// restores default_framework_procedure.
void set_framework_procedure(vxp::WindowProc procedure);
vxp::WindowProc framework_procedure();

// Without the application: the window's object (from the user-data slot, when it
// is the object of that very window) handles the message; without an object the
// platform's default applies.
vxp::LResult default_framework_procedure(vxp::WindowHandle window, std::uint32_t code,
                                         vxp::WParam wparam, vxp::LParam lparam);
