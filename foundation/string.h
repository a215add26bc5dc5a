#pragma once
// zString: the one text type. A counted, heap-held, always terminated byte
// string with value semantics. Characters are bytes; comparisons are by
// unsigned byte value; case folding touches A-Z only.

#include <cstdarg>
#include <memory>

#include "foundation/object.h"

class zBoyerMoore;
class zCollectionBase;
class zDynamicArray;

// Radix of a number conversion, kept apart from plain integers so that the
// number constructors cannot be confused with the fill constructor.
struct zRadix {
    explicit constexpr zRadix(int r) : value(r) {}
    int value;
};

// Significant digits of the from-double constructor.
struct zDigits {
    explicit constexpr zDigits(int d) : value(d) {}
    int value;
};

class zString : public zObjectBase {
public:
    static constexpr int class_id = 10;

    zString();
    zString(const zString& other);
    // Takes the other's buffer over; the other is left empty, with no buffer of
    // its own (capacity 0) until it next grows.
    zString(zString&& other) noexcept;
    zString(const char* text);
    // From bytes: adopt_capacity non-zero takes over the caller's buffer, which
    // must come from new char[] (the string frees it with delete[]) and hold more
    // than length bytes; otherwise copies, with capacity length+1 when exact is
    // set, else by the rule.
    zString(const char* bytes, zUInt32 length, zUInt32 adopt_capacity = 0, bool exact = false);
    zString(char c, zUInt32 count);
    // printf-style under a maximum length (see the cut rule in string.cpp).
    zString(zUInt32 max_length, const char* format, ...) __attribute__((format(printf, 3, 4)));
    zString(const zCollectionBase& collection, const zString& separator);
    zString(int value, zRadix radix);
    zString(zUInt32 value, zRadix radix);
    zString(double value, zDigits digits);
    ~zString() override;

    static zString vformat(zUInt32 max_length, const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

    zString& operator=(const zString& other);
    // Keeps this buffer when the other's text fits in it, as the copy does;
    // otherwise takes the other's buffer over. The other is left empty.
    zString& operator=(zString&& other) noexcept;
    zString& operator=(const char* text);
    // length z_npos: up to the terminating zero.
    zString& assign(const char* bytes, zUInt32 length, zUInt32 adopt_capacity = 0,
                    bool exact = false);

    // Value semantics (virtual overrides).
    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Non-virtual text equality, no class-id test.
    bool operator==(const zString& other) const;
    bool operator!=(const zString& other) const;
    using zObjectBase::operator!=;
    bool operator==(const char* other) const { return *this == zString(other); }
    int compare_text(const zString& other, bool case_insensitive = false) const;

    // Editing.
    zString& operator+=(const zString& other);
    zString& append(const zString& other);
    zString& operator+=(char c);
    zString& insert(const zString& text, zUInt32 position);
    zString& remove(zUInt32 position, zUInt32 count);
    bool remove_match(const zString& pattern, zUInt32 n, zUInt32* out_position = nullptr,
                      zUInt32 start = 0, zUInt32 end = z_npos, bool case_insensitive = false);
    zString& overwrite(const zString& source, zUInt32 position, zUInt32 count = z_npos,
                       zUInt32 source_offset = 0);
    zUInt32 replace(const zString& pattern, const zString& replacement, zUInt32 start = 0,
                    zUInt32 end = z_npos, bool case_insensitive = false);

    // Reading and searching.
    zString substring(zUInt32 start, zUInt32 count = z_npos) const;
    zString right(zUInt32 n) const;
    zString to_lower() const;
    zUInt32 count_char(char c, zUInt32 start = 0, zUInt32 end = z_npos) const;
    bool find_char(char c, zUInt32 n, zUInt32* out_position, zUInt32 start = 0,
                   zUInt32 end = z_npos) const;
    bool rfind_char(char c, zUInt32 n, zUInt32* out_position, zUInt32 start = 0,
                    zUInt32 end = z_npos) const;
    // flags bit 0: report the index just behind the match.
    bool find(const zString& pattern, zUInt32 n, zUInt32* out_position, zUInt32 start = 0,
              zUInt32 end = z_npos, bool case_insensitive = false, int flags = 0) const;
    bool search(const zBoyerMoore& matcher, zUInt32 n, zUInt32* out_position, zUInt32 start = 0,
                zUInt32 end = z_npos, bool case_insensitive = false, int flags = 0) const;
    // A new array of new pieces; the caller owns both.
    zDynamicArray* split_new(const zString& separator, zUInt32 start = 0, zUInt32 end = z_npos,
                             bool case_insensitive = false) const;
    double to_double(zUInt32 position = 0, zUInt32* out_end = nullptr) const;
    int to_int(zUInt32 position = 0, zUInt32* out_end = nullptr, int radix = 10) const;
    zUInt32 to_uint(zUInt32 position = 0, zUInt32* out_end = nullptr, int radix = 10) const;

    // Access.
    const char* c_str() const { return data_; }
    zUInt32 length() const { return length_; }
    zUInt32 capacity() const { return capacity_; }
    bool is_empty() const { return length_ == 0; }
    char operator[](zUInt32 index) const { return data_[index]; }

    // The capacity rule: the smallest multiple of 8 above n.
    static zUInt32 capacity_for(zUInt32 n);

private:
    void reserve_for_length(zUInt32 new_length);  // grows by the rule when needed
    void set_bytes(const char* bytes, zUInt32 length, zUInt32 adopt_capacity, bool exact);
    // Replaces the text with formatted text under the cut rule.
    void format_into(zUInt32 max_length, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));
    // Frees the current buffer (if any) and takes over data.
    void take_buffer(char* data, zUInt32 capacity, zUInt32 length);
    // Every buffer a string owns holds at least its terminator; capacity 0 is the
    // shared empty text of a moved-from string.
    bool owns_buffer() const { return capacity_ != 0; }
    void free_buffer();
    void become_moved_from();

    zUInt32 capacity_;
    zUInt32 length_;
    char* data_;
};

zString operator+(const zString& a, const zString& b);
zString operator+(const zString& a, char c);

// Bad-character Boyer-Moore matcher, optionally case-insensitive.
class zBoyerMoore : public zObjectBase {
public:
    static constexpr int class_id = 11;

    zBoyerMoore(const zString& pattern, bool case_insensitive);
    zBoyerMoore(const zBoyerMoore& other);
    zBoyerMoore& operator=(const zBoyerMoore&) = delete;
    ~zBoyerMoore() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zString& get_pattern() const { return pattern_; }
    zUInt32 skip(unsigned char c) const { return skip_table_[c]; }

private:
    std::unique_ptr<zUInt32[]> skip_table_;  // 256 entries
    zString pattern_;
};
