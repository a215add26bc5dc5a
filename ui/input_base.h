#pragma once
// The base of keyboard handlers and mouse listeners, and the liveness record
// that lets the routers call handlers that may delete themselves or each other:
// every input object has a serial, and a walk over a list takes a snapshot of
// (object, serial) pairs and calls only those still alive with the same serial.

#include <cstdint>
#include <vector>

#include "foundation/object.h"

class zInputBase : public zObjectBase {
public:
    static constexpr int class_id = 190;

    zInputBase();
    // A copy is a new input object with a serial of its own.
    zInputBase(const zInputBase& other);
    zInputBase& operator=(const zInputBase&) = delete;
    ~zInputBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Default: set_active with the flag.
    virtual void set_enabled(bool flag);
    virtual void set_active(bool flag) = 0;
    virtual bool is_active() const = 0;

    std::uint64_t get_serial() const { return serial_; }
    // True while the object at that address is the one that had the serial.
    static bool is_live(const zInputBase* input, std::uint64_t serial);

private:
    std::uint64_t serial_;
};

// A reference that knows whether its object still exists.
template <class T>
class zInputRef {
public:
    zInputRef() = default;
    explicit zInputRef(T* input) : input_(input), serial_(input ? input->get_serial() : 0) {}
    // Null once the object has been deleted.
    T* get() const { return zInputBase::is_live(input_, serial_) ? input_ : nullptr; }

private:
    T* input_ = nullptr;
    std::uint64_t serial_ = 0;
};

template <class T>
std::vector<zInputRef<T>> snapshot_inputs(const std::vector<T*>& list) {
    std::vector<zInputRef<T>> refs;
    refs.reserve(list.size());
    for (T* input : list) refs.emplace_back(input);
    return refs;
}
