/*
 * Registers window classes with the system and keeps the process-wide state that windows share:
 * the application instance, the default class, the message procedure and the table of control
 * classes. Constructing a class fills a description and registers it, or just wraps the name of a
 * class the system already has. Messages enter through one fixed entry function, go to the
 * installed or default procedure, and the default one hands them to the window's object. The
 * application instance must be set before classes that read it are built.
 */
#include "windows/window_class.h"

#include <array>
#include <memory>
#include <new>
#include <string>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(23, 3);
VX_REGISTER_CLASS(181, 3);

namespace {

// Numbers generated class names; touched on the GUI thread only.
unsigned class_counter = 0;

zInstance the_instance = nullptr;
// A borrowed pointer: nothing here deletes it, so whoever sets it must keep the object alive or
// set another value first.
zWindowClass* the_default_class = nullptr;
vxp::WindowProc installed_procedure = nullptr;

using zControlClasses = std::array<std::unique_ptr<zWindowClass>, z_control_class_count>;
zControlClasses control_classes;

// The order is tied to the slot numbers: the name at index i - 1 goes to slot i, so "button" lands
// in slot 1 and "RICHEDIT" in slot 10.
constexpr std::array<const char*, z_control_class_count - 1> system_control_names = {
    "button",        "combobox",        "edit",          "listbox", "scrollbar", "static",
    "SysTreeView32", "SysTabControl32", "SysListView32", "RICHEDIT"};

// What every framework class registers: the installed procedure is looked up per
// message, so installing one later reaches classes registered before.
vxp::LResult framework_entry(vxp::WindowHandle window, std::uint32_t code, vxp::WParam wparam,
                             vxp::LParam lparam) {
    return framework_procedure()(window, code, wparam, lparam);
}

zString generated_name() {
    // The post-increment makes the first name zWinClass0 and the next zWinClass1. A number is used
    // up even if the registration that follows fails.
    return zString(32, "zWinClass%u", class_counter++);
}

std::string std_text(const zString& text) {
    return std::string(text.c_str(), text.length());
}

}  // namespace

// ---- zWindowClass

zWindowClass::zWindowClass(bool own_dc) : instance_(application_instance()), registered_(0) {
    zWindowClassDescription description;
    description.instance = instance_;
    description.icon_id = vxp::res::icon_application;
    description.cursor = vxp::res::cursor_arrow;
    description.style = own_dc ? (vxp::cs::own_dc | vxp::cs::double_clicks) : 0;
    register_with(description);
}

zWindowClass::zWindowClass(const zWindowClassDescription& description)
    : instance_(description.instance), registered_(0) {
    register_with(description);
}

// Wraps a class that exists elsewhere: nothing is registered and registered_ stays 0.
zWindowClass::zWindowClass(zInstance instance, const zString& name)
    : name_(name), instance_(instance), registered_(0) {}

zWindowClass::~zWindowClass() = default;

void zWindowClass::register_with(const zWindowClassDescription& description) {
    name_ = description.name.is_empty() ? generated_name() : description.name;
    vxp::WindowClassInfo info;
    info.name = std_text(name_);
    info.style = description.style;
    info.procedure = &framework_entry;
    // System icons and resource icons are both passed by id.
    info.icon = description.icon_id;
    info.cursor = description.cursor;
    info.background = description.background;
    info.menu = std_text(description.menu_name);
    info.class_extra = description.class_extra;
    info.window_extra = description.window_extra;
    // Throwing here abandons the constructor, so no object exists for a class that failed to
    // register.
    if (!vxp::register_window_class(info)) {
        throw zSimpleEx(win32_error_text(zString("zWindowClass::zWindowClass")), 3);
    }
    registered_ = 1;
}

zString zWindowClass::get_class_name() const {
    return zString("zWindowClass");
}

zObjectBase* zWindowClass::new_instance(int copy) const {
    // Only a copy value of 1 duplicates this object; any other builds and registers a new class.
    // nothrow covers allocation alone, so a registration failure still throws.
    zWindowClass* made =
        copy == 1 ? new (std::nothrow) zWindowClass(*this) : new (std::nothrow) zWindowClass(false);
    if (made == nullptr) throw_new_instance_not_allocated("zWindowClass");
    return made;
}

unsigned zWindowClass::next_generated_number() {
    // Reads the counter without advancing it, so repeated calls agree until a name is generated.
    return class_counter;
}

// ---- zWinCtrlSystem

zWinCtrlSystem::zWinCtrlSystem(zInstance instance) {
    zWindowClassDescription vanilla;
    vanilla.instance = instance;
    vanilla.icon_id = vxp::res::icon_application;
    // As in Win32, a system color is passed as its index plus one, which keeps color 0 distinct
    // from no background.
    vanilla.background = vxp::res::color_window + 1;
    vanilla.cursor = vxp::res::cursor_arrow;
    vanilla.style = vxp::cs::vredraw | vxp::cs::hredraw | vxp::cs::double_clicks;
    vanilla.name = "vanilla";

    // Built apart first, so that a failure leaves the slots as they were.
    zControlClasses made;
    made[z_vanilla_class] = std::make_unique<zWindowClass>(vanilla);
    for (int i = 1; i < z_control_class_count; ++i) {
        made[i] = std::make_unique<zWindowClass>(instance, zString(system_control_names[i - 1]));
    }
    // The previous classes move into the local array and are destroyed on return, so pointers
    // obtained earlier from control_window_class become invalid.
    control_classes.swap(made);
}

zWinCtrlSystem::~zWinCtrlSystem() {
    // The slots belong to the process, not to this object, so destroying any instance empties them
    // for every caller.
    for (auto& c : control_classes) c.reset();
}

zString zWinCtrlSystem::get_class_name() const {
    return zString("zWinCtrlSystem");
}

zObjectBase* zWinCtrlSystem::new_instance(int copy) const {
    zWinCtrlSystem* made = copy == 1 ? new (std::nothrow) zWinCtrlSystem(*this)
                                     : new (std::nothrow) zWinCtrlSystem(application_instance());
    if (made == nullptr) throw_new_instance_not_allocated("zWinCtrlSystem");
    return made;
}

zWindowClass* control_window_class(int slot) {
    // Null also comes back for a valid slot while no control system has filled the table. The
    // table keeps ownership of what is returned.
    if (slot < 0 || slot >= z_control_class_count) return nullptr;
    return control_classes[slot].get();
}

// ---- hooks

void set_application_instance(zInstance instance) {
    the_instance = instance;
}
zInstance application_instance() {
    return the_instance;
}

void set_default_window_class(zWindowClass* window_class) {
    the_default_class = window_class;
}
zWindowClass* default_window_class() {
    return the_default_class;
}

void set_framework_procedure(vxp::WindowProc procedure) {
    installed_procedure = procedure;
}

vxp::WindowProc framework_procedure() {
    // Installing null therefore restores the default procedure.
    return installed_procedure != nullptr ? installed_procedure : &default_framework_procedure;
}

vxp::LResult default_framework_procedure(vxp::WindowHandle window, std::uint32_t code,
                                         vxp::WParam wparam, vxp::LParam lparam) {
    zWindowCore* object = zWindowCore::from_handle(window);
    // A handle with no object attached still gets the system's standard handling.
    if (object == nullptr) return vxp::default_window_proc(window, code, wparam, lparam);
    return object->handle_message(code, wparam, lparam);
}
