/*
 * Gives each input object a serial from one growing counter and records it by address from
 * construction to destruction, so a stored pointer can be checked without being dereferenced.
 */
#include "ui/input_base.h"

#include <unordered_map>

#include "foundation/class_registry.h"
#include "foundation/string.h"

VX_REGISTER_CLASS(190, 3);

namespace {

struct LiveInputs {
    std::unordered_map<const zInputBase*, std::uint64_t> serials;
    std::uint64_t next = 1;
};

// Never destroyed: inputs held by static objects may end after it would.
LiveInputs& live() {
    static LiveInputs* inputs = new LiveInputs;
    return *inputs;
}

}  // namespace

zInputBase::zInputBase() : serial_(live().next++) {
    live().serials[this] = serial_;
}

zInputBase::zInputBase(const zInputBase& other) : zObjectBase(other), serial_(live().next++) {
    live().serials[this] = serial_;
}

zInputBase::~zInputBase() {
    live().serials.erase(this);
}

zString zInputBase::get_class_name() const {
    return zString("zInputBase");
}

zObjectBase* zInputBase::new_instance(int) const {
    throw_abstract_new_instance("zInputBase");
}

void zInputBase::set_enabled(bool flag) {
    set_active(flag);
}

bool zInputBase::is_live(const zInputBase* input, std::uint64_t serial) {
    if (input == nullptr) return false;
    auto it = live().serials.find(input);
    // The serial settles reused addresses: if the object with serial 5 is deleted and a new one
    // lands there with serial 9, a reference holding 5 finds 9 and counts as dead.
    return it != live().serials.end() && it->second == serial;
}
