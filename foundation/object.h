#pragma once
// Root of every class: class ids, the eighteen virtual operations and the
// copying convention of new_instance (1 copies, anything else makes a default
// object; the caller owns the result).

#include <cstdint>

using zUInt32 = std::uint32_t;

// "-1" of the u32 interfaces: the default end, count or size.
inline constexpr zUInt32 z_npos = 0xFFFFFFFFu;

class zString;
class zDataBlock;

class zObjectBase {
public:
    static constexpr int class_id = 3;

    zObjectBase() = default;
    zObjectBase(const zObjectBase&) = default;
    zObjectBase& operator=(const zObjectBase&) = default;

    virtual ~zObjectBase();
    virtual zDataBlock to_data_block() const;
    virtual zString to_string() const;
    virtual bool is_equal(const zObjectBase& other) const;
    virtual bool is_less(const zObjectBase& other) const;
    virtual bool operator>(const zObjectBase& other) const;
    virtual bool operator!=(const zObjectBase& other) const;
    virtual bool operator<=(const zObjectBase& other) const;
    virtual bool operator>=(const zObjectBase& other) const;
    virtual operator zString() const;
    virtual int compare(const zObjectBase& other) const;
    virtual bool operator==(const zObjectBase& other) const;
    virtual bool operator<(const zObjectBase& other) const;
    virtual int get_class_id() const;
    virtual zString get_class_name() const;
    virtual bool is_kind_of(int class_id) const;
    virtual zObjectBase* clone() const;
    virtual zObjectBase* new_instance(int copy) const;

protected:
    // Identity order shared by the defaults: class ids (signed) first, then
    // addresses (unsigned).
    int identity_compare(const zObjectBase& other) const;
};

// Throws the abstract-class error of new_instance (severity 4) for the named class.
[[noreturn]] void throw_abstract_new_instance(const char* class_name);

// Throws "<class> - data in new_instance not allocated" (severity 3).
[[noreturn]] void throw_new_instance_not_allocated(const char* class_name);
