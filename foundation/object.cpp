/*
 * Supplies the default behaviour of the root class: comparison, class identity, text form and
 * copying. Two objects are ordered by class id first and by address within a class. The operators
 * ==  and < go through is_equal and is_less, while the other four go through compare, so a class
 * that overrides one side must keep the other in agreement.
 */
#include "foundation/object.h"

#include <cstdint>

#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"

// The 3 is the same value as zObjectBase::class_id in the header; change them together.
VX_REGISTER_CLASS(3, 0);

zObjectBase::~zObjectBase() = default;

zDataBlock zObjectBase::to_data_block() const {
    return zDataBlock(get_class_id(), 0, nullptr);
}

zString zObjectBase::to_string() const {
    return get_class_name();
}

bool zObjectBase::is_equal(const zObjectBase& other) const {
    return this == &other;
}

bool zObjectBase::is_less(const zObjectBase& other) const {
    // The ids are tested here too, because is_less can be called directly and not just through
    // operator<.
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs;
    // Compared as integers, because < on pointers to unrelated objects has no specified result.
    return reinterpret_cast<std::uintptr_t>(this) < reinterpret_cast<std::uintptr_t>(&other);
}

bool zObjectBase::operator>(const zObjectBase& other) const {
    // These operators test for exactly 1, 0 and -1, so an override of compare must return no other
    // values. A result of 2 would make > false and <= true.
    return compare(other) == 1;
}
bool zObjectBase::operator!=(const zObjectBase& other) const {
    return compare(other) != 0;
}
bool zObjectBase::operator<=(const zObjectBase& other) const {
    return compare(other) != 1;
}
bool zObjectBase::operator>=(const zObjectBase& other) const {
    return compare(other) != -1;
}

zObjectBase::operator zString() const {
    return to_string();
}

int zObjectBase::identity_compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine < theirs) return -1;
    if (mine > theirs) return 1;
    if (this == &other) return 0;
    return reinterpret_cast<std::uintptr_t>(this) < reinterpret_cast<std::uintptr_t>(&other) ? -1
                                                                                             : 1;
}

int zObjectBase::compare(const zObjectBase& other) const {
    return identity_compare(other);
}

bool zObjectBase::operator==(const zObjectBase& other) const {
    // Different ids settle the answer first, so is_equal is called from here only with an object
    // of the same class id.
    return get_class_id() == other.get_class_id() && is_equal(other);
}

bool zObjectBase::operator<(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine == theirs) return is_less(other);
    return mine < theirs;
}

int zObjectBase::get_class_id() const {
    // Names the root's own constant; a derived class has to override this to report its own id.
    return class_id;
}

zString zObjectBase::get_class_name() const {
    return zString("zObjectBase");
}

bool zObjectBase::is_kind_of(int id) const {
    return class_hierarchy().is_kind_of_class(get_class_id(), id);
}

zObjectBase* zObjectBase::clone() const {
    // Copies through the virtual new_instance, so a class that overrides that one gets a working
    // clone; on the root itself this throws.
    return new_instance(1);
}

zObjectBase* zObjectBase::new_instance(int) const {
    throw_abstract_new_instance("zObjectBase");
}

void throw_abstract_new_instance(const char* class_name) {
    throw zSimpleEx(
        zString(256, "%s - new_instance cannot be called for an abstract class!", class_name), 4);
}

void throw_new_instance_not_allocated(const char* class_name) {
    throw zSimpleEx(zString(256, "%s - data in new_instance not allocated", class_name), 3);
}
