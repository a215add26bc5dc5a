#pragma once
// Function objects: small heap objects for callbacks that can be invoked and
// copied. Their owner deletes them; they never delete what they refer to.

#include <cstring>

#include "foundation/dynamic_array.h"
#include "foundation/string.h"

class zObjectBase;
class zCollectionBase;

class zFuncBase {
public:
    virtual ~zFuncBase();
    virtual int operator()() = 0;
    virtual zFuncBase* copy_new() const = 0;
};

class zSimpleFunc : public zFuncBase {
public:
    using Function = int (*)(zSimpleFunc*);
    explicit zSimpleFunc(Function fn) : fn_(fn) {}
    int operator()() override;
    zFuncBase* copy_new() const override;
    Function get_function() const { return fn_; }

private:
    Function fn_;
};

class zVoidFunc : public zFuncBase {
public:
    using Function = void (*)();
    explicit zVoidFunc(Function fn) : fn_(fn) {}
    int operator()() override;
    zFuncBase* copy_new() const override;

private:
    Function fn_;
};

// An object and a member function of no arguments. The member pointer is kept
// as bytes beside a typed invoker, so one class serves every receiver class.
class zMethod : public zFuncBase {
public:
    template <class T, class R>
    zMethod(T* object, R (T::*member)()) : object_(object) {
        static_assert(sizeof(member) <= sizeof(member_));
        std::memcpy(member_, &member, sizeof(member));
        invoke_ = member ? &invoke_as<T, R> : nullptr;
    }

    int operator()() override;
    zFuncBase* copy_new() const override;
    void* get_object() const { return object_; }

private:
    using Invoker = void (*)(void* object, const unsigned char* member);

    template <class T, class R>
    static void invoke_as(void* object, const unsigned char* bytes) {
        R (T::*member)();
        std::memcpy(&member, bytes, sizeof(member));
        (static_cast<T*>(object)->*member)();
    }

    zMethod() = default;

    void* object_ = nullptr;
    alignas(void*) unsigned char member_[2 * sizeof(void*)] = {};
    Invoker invoke_ = nullptr;
};

// A function with an argument list (object pointers, not owned).
class zFunction : public zFuncBase {
public:
    using Function = int (*)(zFunction*);
    zFunction(Function fn, const zCollectionBase* arguments);
    zFunction(const zFunction& other);
    ~zFunction() override;
    int operator()() override;
    zFuncBase* copy_new() const override;
    zDynamicArray& get_arguments() { return arguments_; }
    const zDynamicArray& get_arguments() const { return arguments_; }

private:
    Function fn_;
    zDynamicArray arguments_;
};

class zCompareBase {
public:
    virtual ~zCompareBase();
    virtual int operator()(const zObjectBase& first, const zObjectBase& second) = 0;
    virtual zCompareBase* copy_new() const = 0;
};

// Three-way comparison; without a function, the first object's own compare.
class zCompare : public zCompareBase {
public:
    using Function = int (*)(const zObjectBase&, const zObjectBase&, zCompare*);
    zCompare(Function fn, const zCollectionBase* keys);
    zCompare(const zCompare& other);
    ~zCompare() override;
    int operator()(const zObjectBase& first, const zObjectBase& second) override;
    zCompareBase* copy_new() const override;
    zDynamicArray& get_keys() { return keys_; }
    const zDynamicArray& get_keys() const { return keys_; }

private:
    Function fn_;
    zDynamicArray keys_;
};

class zStringFuncBase {
public:
    virtual ~zStringFuncBase();
    virtual zString operator()(const zObjectBase& object) = 0;
    virtual zStringFuncBase* copy_new() const = 0;
};

// Text of an object; "ERROR" (one shared string) without a function.
class zStringFunc : public zStringFuncBase {
public:
    using Function = zString (*)(const zObjectBase&);
    explicit zStringFunc(Function fn) : fn_(fn) {}
    zString operator()(const zObjectBase& object) override;
    zStringFuncBase* copy_new() const override;

private:
    Function fn_;
};
