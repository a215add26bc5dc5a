/*
 * Wraps plain functions, member calls, comparisons and text conversions in objects that can be
 * called and duplicated through their base classes. Each call tests its function pointer first and
 * has a fallback when it is null. Arguments and keys are held as shared pointers in a
 * zDynamicArray, so their objects must outlive the function object and its copies.
 */
#include "foundation/function.h"

#include <new>

#include "foundation/collection_base.h"
#include "foundation/exceptions.h"
#include "foundation/object.h"

namespace {

[[noreturn]] void throw_copy_failed(const char* text) {
    throw zSimpleEx(zString(text), 3);
}

// The argument or key array of a new function object: the collection's own
// element pointers, no copies.
void take_elements(zDynamicArray& array, const zCollectionBase* collection) {
    if (collection == nullptr) return;
    // Making room once avoids growing 8 entries at a time; nothing needs keeping, as the array is
    // still empty.
    array.reserve(collection->length(), false);
    array.add_all(*collection);
}

}  // namespace

zFuncBase::~zFuncBase() = default;
zCompareBase::~zCompareBase() = default;
zStringFuncBase::~zStringFuncBase() = default;

// ---- zSimpleFunc

int zSimpleFunc::operator()() {
    // The function receives this object, and without a function the result is 0.
    return fn_ != nullptr ? fn_(this) : 0;
}

zFuncBase* zSimpleFunc::copy_new() const {
    auto* copy = new (std::nothrow) zSimpleFunc(fn_);
    if (copy == nullptr) throw_copy_failed("zSimpleFunc::copy_new - unable to allocate data");
    return copy;
}

// ---- zVoidFunc

int zVoidFunc::operator()() {
    if (fn_ != nullptr) fn_();
    return 0;
}

zFuncBase* zVoidFunc::copy_new() const {
    auto* copy = new (std::nothrow) zVoidFunc(fn_);
    if (copy == nullptr) throw_copy_failed("zVoidFunc::copy_new - unable to allocate data");
    return copy;
}

// ---- zMethod

int zMethod::operator()() {
    // Both the object and the invoker are needed for the call; if either is null nothing happens.
    // The result is 0 in both cases.
    if (object_ != nullptr && invoke_ != nullptr) invoke_(object_, member_);
    return 0;
}

zFuncBase* zMethod::copy_new() const {
    auto* copy = new (std::nothrow) zMethod(*this);
    if (copy == nullptr) throw_copy_failed("zMethod::copy_new - unable to allocate data");
    return copy;
}

// ---- zFunction

zFunction::zFunction(Function fn, const zCollectionBase* arguments) : fn_(fn) {
    take_elements(arguments_, arguments);
}

// Copies the argument pointers into an array of its own, so later changes to one list do not show
// in the other, while the argument objects stay shared.
zFunction::zFunction(const zFunction& other)
    : zFuncBase(other), fn_(other.fn_), arguments_(other.arguments_) {}

// The array frees its pointer array only; the arguments stay alive.
zFunction::~zFunction() = default;

int zFunction::operator()() {
    return fn_ != nullptr ? fn_(this) : 0;
}

zFuncBase* zFunction::copy_new() const {
    // The null check covers only the function object itself; a failure while copying the arguments
    // throws from the copy constructor.
    auto* copy = new (std::nothrow) zFunction(*this);
    if (copy == nullptr) throw_copy_failed("zFunction::copy_new - unable to allocate data");
    return copy;
}

// ---- zCompare

zCompare::zCompare(Function fn, const zCollectionBase* keys) : fn_(fn) {
    take_elements(keys_, keys);
}

zCompare::zCompare(const zCompare& other)
    : zCompareBase(other), fn_(other.fn_), keys_(other.keys_) {}

zCompare::~zCompare() = default;

// Without a function the order is that of first.compare(second). A function also receives this
// object, through which it can reach the keys.
int zCompare::operator()(const zObjectBase& first, const zObjectBase& second) {
    return fn_ != nullptr ? fn_(first, second, this) : first.compare(second);
}

zCompareBase* zCompare::copy_new() const {
    auto* copy = new (std::nothrow) zCompare(*this);
    if (copy == nullptr) throw_copy_failed("zCompare::copy_new - unable to allocate data");
    return copy;
}

// ---- zStringFunc

zString zStringFunc::operator()(const zObjectBase& object) {
    if (fn_ != nullptr) return fn_(object);
    // One text for every zStringFunc without a function, made when first needed.
    static const zString error_text("ERROR");
    return error_text;
}

// The caller owns the copy. Only the function pointer is carried over, so a copy without a
// function also answers with the error text.
zStringFuncBase* zStringFunc::copy_new() const {
    auto* copy = new (std::nothrow) zStringFunc(fn_);
    if (copy == nullptr) throw_copy_failed("zStringFunc::copy_new - unable to allocate data");
    return copy;
}
