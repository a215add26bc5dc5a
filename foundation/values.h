#pragma once
// Small value objects that wrap one value so that it can live in collections,
// be compared, shown as text and written as a data block. Objects of different
// classes order by class id.

#include <cstdint>

#include "foundation/data_block.h"
#include "foundation/object.h"
#include "foundation/string.h"

class zInteger : public zObjectBase {
public:
    static constexpr int class_id = 185;

    explicit zInteger(int value = 0) : value_(value) {}
    zInteger(const zInteger&) = default;
    zInteger& operator=(const zInteger&) = default;
    explicit zInteger(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    int get_value() const { return value_; }
    void set_value(int value) { value_ = value; }

private:
    int value_;
};

// A pair of integers, e.g. a byte range (offset, length) in an archive file.
// Its text is its class name and it equals only a range with both values equal.
class zIntegerRange : public zObjectBase {
public:
    static constexpr int class_id = 335;

    explicit zIntegerRange(int first = 0, int second = 0) : first_(first), second_(second) {}
    zIntegerRange(const zIntegerRange&) = default;
    zIntegerRange& operator=(const zIntegerRange&) = default;
    explicit zIntegerRange(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    int get_first() const { return first_.get_value(); }
    int get_second() const { return second_.get_value(); }
    void set_first(int value) { first_.set_value(value); }
    void set_second(int value) { second_.set_value(value); }

private:
    zInteger first_;
    zInteger second_;
};

class zFloat : public zObjectBase {
public:
    static constexpr int class_id = 186;

    explicit zFloat(double value = 0.0) : value_(value) {}
    zFloat(const zFloat&) = default;
    zFloat& operator=(const zFloat&) = default;
    explicit zFloat(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    // 15 significant digits; a whole number keeps one decimal ("3.0").
    zString to_string() const override;
    // NaN is neither less nor greater than anything, so it compares equal.
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    double get_value() const { return value_; }
    void set_value(double value) { value_ = value; }

private:
    double value_;
};

// One signed 8-bit character: bytes from 0x80 up order below ASCII.
class zCharacter : public zObjectBase {
public:
    static constexpr int class_id = 184;

    explicit zCharacter(signed char value = 0) : value_(value) {}
    zCharacter(const zCharacter&) = default;
    zCharacter& operator=(const zCharacter&) = default;
    explicit zCharacter(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    signed char get_value() const { return value_; }
    void set_value(signed char value) { value_ = value; }

private:
    signed char value_;
};

// A file time as file systems report it: 100-nanosecond ticks since
// 1601-01-01 00:00 UTC.
struct zFileTime {
    std::uint64_t ticks;
};

// A 32-bit C time value (seconds since 1970 UTC), shown as local time through
// one format shared by every zTime. Every construction first takes the time
// zone from the environment.
class zTime : public zObjectBase {
public:
    static constexpr int class_id = 66;

    // The current time.
    zTime();
    zTime(const zTime& other);
    zTime& operator=(const zTime&) = default;
    explicit zTime(const zDataBlock& block);
    // The file time's local calendar fields made into a time value; 0 when the
    // file time cannot be split, lies before 1900 or has no 32-bit time value.
    explicit zTime(const zFileTime& file_time);

    zDataBlock to_data_block() const override;
    // The local time through the shared format (strftime, at most 255 bytes).
    zString to_string() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    std::int32_t get_time() const { return time_; }
    void set_time(std::int32_t time) { time_ = time; }

    // Replaces the format of every zTime ("%#c" at start-up).
    static void set_format(const zString& format);

private:
    std::int32_t time_;
};
