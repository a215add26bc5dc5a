/*
 * Stores a byte text as pointer, length and capacity, with a zero after the last counted byte so
 * the buffer can go straight to C functions. Operations that need more room fill a new buffer
 * first and then swap it in, mostly through take_buffer, so a failed allocation leaves the old
 * text untouched and a source inside the old buffer stays readable. Capacity 0 marks a moved-from
 * string, whose shared constant text must be neither written nor freed. Exceptions carry 1 for
 * sizes that cannot be allocated and 3 for arguments or blocks that are refused.
 */
#include "foundation/string.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_base.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(10, 3);

namespace {

// The text of every moved-from string. Const, so that a write would fault at
// once: a string of capacity 0 reallocates before any write.
const char moved_from_text[1] = {0};

// The nothrow form lets a failure surface as zStringEx instead of std::bad_alloc. The capacity has
// to include the terminator, which the caller writes.
char* allocate(zUInt32 capacity) {
    char* data = new (std::nothrow) char[capacity];
    if (data == nullptr) throw zStringEx(1);
    return data;
}

// Lengths are u32; a sum that does not fit cannot be allocated.
zUInt32 checked_sum(zUInt32 a, zUInt32 b) {
    // Subtracting from the limit keeps the test itself from wrapping.
    if (b > z_npos - a) throw zStringEx(1);
    return a + b;
}

// The upper bound matches the 36 digit characters of write_digits. Refusing 0 also rules out the
// prefix detection that strtoll and strtoull perform for it.
bool valid_radix(int radix) {
    return radix >= 2 && radix <= 36;
}

// Writes value in the radix, most significant digit first, lower-case digits.
zUInt32 write_digits(char* out, std::uint32_t value, int radix) {
    // A 32-bit value has at most 32 digits, reached in radix 2. Digits come out lowest first: 26
    // in radix 16 yields a, then 1, and is turned round to 1a. Zero still yields one digit because
    // the body runs before the test. No terminator is written.
    char reversed[33];
    zUInt32 n = 0;
    do {
        reversed[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % radix];
        value /= radix;
    } while (value != 0);
    for (zUInt32 i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// Order of two byte runs: bytes first, then lengths. Embedded zero bytes count
// like any other, so equality and order agree and sorted collections can
// binary-search such strings.
int byte_order(const char* a, zUInt32 la, const char* b, zUInt32 lb, bool fold) {
    // The result is exactly -1, 0 or 1, since zSorted::order takes any other value for equality.
    // For ab and abc the two shared bytes match, and the shorter text comes first.
    zUInt32 shorter = la < lb ? la : lb;
    if (!fold) {
        int r = std::memcmp(a, b, shorter);
        if (r != 0) return r < 0 ? -1 : 1;
    } else {
        for (zUInt32 i = 0; i < shorter; ++i) {
            // Bytes are compared unsigned, as memcmp does, so those from 0x80 up sort after ASCII
            // in both modes. Only A to Z fold, whatever the locale.
            unsigned char ca = static_cast<unsigned char>(a[i]);
            unsigned char cb = static_cast<unsigned char>(b[i]);
            if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + ('a' - 'A'));
            if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + ('a' - 'A'));
            if (ca != cb) return ca < cb ? -1 : 1;
        }
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

zObjectBase* read_string_block(const zDataBlock& block) {
    zByteReader reader(block.get_buffer(), block.get_buffer_size());
    zUInt32 size = reader.u32();
    reader.u32();  // class id
    // The stored size counts the header too. One smaller than the header would make the
    // subtraction below wrap to a huge length, and one larger than the buffer would read past its
    // end.
    if (!reader.ok() || size < zDataBlock::header_size || size > reader.size()) {
        throw zStringEx(3);
    }
    zUInt32 length = size - zDataBlock::header_size;
    zString* made =
        new (std::nothrow) zString(reinterpret_cast<const char*>(reader.here()), length);
    if (made == nullptr) throw zStringEx(1);
    return made;
}

const bool string_reader_registered =
    (register_block_reader(zString::class_id, &read_string_block), true);

}  // namespace

zUInt32 zString::capacity_for(zUInt32 n) {
    // Beyond this limit n + 8 would wrap. The result is always greater than n, which leaves a byte
    // for the terminator: 7 gives 8, and 8 gives 16.
    if (n > z_npos - 8) throw zStringEx(1);
    return 8 * ((n + 8) / 8);
}

// ---- construction

zString::zString() : capacity_(8), length_(0), data_(allocate(8)) {
    data_[0] = 0;
}

zString::zString(const zString& other)
    : zObjectBase(other), capacity_(0), length_(0), data_(nullptr) {
    // The capacity follows the copied length, not the source's capacity, and a moved-from source
    // gives an ordinary empty string with a buffer of its own.
    set_bytes(other.data_, other.length_, 0, false);
}

zString::zString(zString&& other) noexcept
    : zObjectBase(other), capacity_(other.capacity_), length_(other.length_), data_(other.data_) {
    // The source stays a readable empty text; left as it was, both destructors would delete the
    // same buffer.
    other.become_moved_from();
}

zString::zString(const char* text) : capacity_(0), length_(0), data_(nullptr) {
    if (text == nullptr) text = "";
    set_bytes(text, static_cast<zUInt32>(std::strlen(text)), 0, false);
}

// With a non-zero adopt_capacity the string takes over the caller's buffer, which must come from
// new char[] because free_buffer uses delete[]. If the arguments are refused, the buffer stays
// with the caller.
zString::zString(const char* bytes, zUInt32 length, zUInt32 adopt_capacity, bool exact)
    : capacity_(0), length_(0), data_(nullptr) {
    set_bytes(bytes, length, adopt_capacity, exact);
}

zString::zString(char c, zUInt32 count) : capacity_(0), length_(0), data_(nullptr) {
    zUInt32 capacity = capacity_for(count);
    char* data = allocate(capacity);
    std::memset(data, c, count);
    data[count] = 0;
    take_buffer(data, capacity, count);
}

zString::zString(zUInt32 max_length, const char* format, ...)
    : capacity_(0), length_(0), data_(nullptr) {
    va_list args;
    va_start(args, format);
    try {
        format_into(max_length, format, args);
    } catch (...) {
        // The list has to be ended on every way out, and format_into can throw.
        va_end(args);
        throw;
    }
    va_end(args);
}

zString::zString(const zCollectionBase& collection, const zString& separator)
    : capacity_(8), length_(0), data_(allocate(8)) {
    data_[0] = 0;
    zFuncArg join(
        [](zFuncArg* f) {
            auto* text = f->get_pointer<zString>(0);
            const auto* separator = f->get_pointer<const zString>(1);
            // A null element has no text of its own: it joins as the empty text.
            zObjectBase* element = f->get_current();
            zString piece = element != nullptr ? element->to_string() : zString();
            // The separator depends on the text so far, not on the number of elements: empty, a,
            // empty, b joined with a comma give a,,b without a leading comma.
            if (text->length_ != 0) text->append(*separator);
            text->append(piece);
            return 0;
        },
        2);
    join.set_pointer(0, this);
    join.set_pointer(1, &separator);
    try {
        collection.for_each(&join);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the buffer, grown
        // or not, has to go here.
        free_buffer();
        throw;
    }
}

zString::zString(int value, zRadix radix) : capacity_(0), length_(0), data_(nullptr) {
    if (!valid_radix(radix.value)) throw zStringEx(3);
    char* data = allocate(40);
    zUInt32 n = 0;
    // Only radix 10 shows a sign; the others print the 32-bit pattern, so -1 in radix 16 is
    // ffffffff. In radix 10, -5 starts as 0xFFFFFFFB and 0 minus that is 5. The 40 bytes hold even
    // 32 binary digits and the terminator.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (radix.value == 10 && value < 0) {
        data[n++] = '-';
        bits = 0u - bits;  // also right for the most negative value
    }
    n += write_digits(data + n, bits, radix.value);
    data[n] = 0;
    take_buffer(data, 40, n);
}

zString::zString(zUInt32 value, zRadix radix) : capacity_(0), length_(0), data_(nullptr) {
    if (!valid_radix(radix.value)) throw zStringEx(3);
    char* data = allocate(40);
    zUInt32 n = write_digits(data, value, radix.value);
    data[n] = 0;
    take_buffer(data, 40, n);
}

zString::zString(double value, zDigits digits) : capacity_(0), length_(0), data_(nullptr) {
    if (digits.value < 0) throw zStringEx(3);
    if (digits.value > INT_MAX - 10) throw zStringEx(1);
    // Beside the digits the g form needs at most 7 characters: a sign, a point and an exponent
    // such as e-308. The rest covers the terminator.
    zUInt32 capacity = static_cast<zUInt32>(digits.value) + 10;
    char* data = allocate(capacity);
    int n = std::snprintf(data, capacity, "%.*g", digits.value, value);
    if (n < 0) n = 0, data[0] = 0;
    zUInt32 length = static_cast<zUInt32>(n) < capacity ? static_cast<zUInt32>(n) : capacity - 1;
    // The g conversion this text follows keeps the decimal point of a whole
    // number ("3."), which then gets its 0 digit: 3 gives "3.0". Exponent forms,
    // infinities and NaNs stay as they are.
    bool whole = std::strpbrk(data, ".eEnN") == nullptr;
    if (whole && length + 2 < capacity) {
        data[length++] = '.';
        data[length++] = '0';
        data[length] = 0;
    }
    take_buffer(data, capacity, length);
}

zString::~zString() {
    free_buffer();
}

void zString::free_buffer() {
    // The members keep their old values, so the caller must overwrite them or be finished with the
    // object.
    if (owns_buffer()) delete[] data_;
}

void zString::become_moved_from() {
    // Frees nothing: the buffer must already have been handed on or deleted.
    data_ = const_cast<char*>(moved_from_text);
    capacity_ = 0;
    length_ = 0;
}

zString zString::vformat(zUInt32 max_length, const char* format, va_list args) {
    zString made;
    made.format_into(max_length, format, args);
    return made;
}

void zString::format_into(zUInt32 max_length, const char* format, va_list args) {
    // Keeps max_length + 1 within what capacity_for accepts.
    if (max_length > z_npos - 9) throw zStringEx(3);
    zUInt32 capacity = capacity_for(max_length + 1);
    // Zeroed so that a failed conversion leaves a defined, terminated text.
    char* data = new (std::nothrow) char[capacity]();
    if (data == nullptr) throw zStringEx(1);
    // No format formats as the empty text, which the zeroed buffer already is.
    int n = 0;
    if (format != nullptr) {
        va_list copy;
        // vsnprintf uses up the list it is given; working on a copy leaves the caller's list
        // intact for its own va_end.
        va_copy(copy, args);
        n = std::vsnprintf(data, capacity, format, copy);
        va_end(copy);
    }
    zUInt32 length;
    // The cut applies only when the text outgrows the buffer. A max_length of 5 allocates 8 bytes,
    // so 7 characters are kept whole, while 8 are cut to the first 5.
    if (n >= 0 && static_cast<zUInt32>(n) < capacity) {
        length = static_cast<zUInt32>(n);
    } else {
        // No room for the text and its terminator: keep the first max_length.
        data[max_length] = 0;
        length = n < 0 ? static_cast<zUInt32>(std::strlen(data)) : max_length;
    }
    take_buffer(data, capacity, length);
}

void zString::take_buffer(char* data, zUInt32 capacity, zUInt32 length) {
    // The new data must not be the current buffer, which is deleted here before the pointer is
    // replaced. It must already be terminated at length.
    free_buffer();
    data_ = data;
    capacity_ = capacity;
    length_ = length;
}

void zString::set_bytes(const char* bytes, zUInt32 length, zUInt32 adopt_capacity, bool exact) {
    if (bytes == nullptr && (length != 0 || adopt_capacity != 0)) throw zStringEx(3);
    if (adopt_capacity != 0) {
        // The terminator has to fit inside the adopted buffer.
        if (adopt_capacity <= length) throw zStringEx(3);
        char* data = const_cast<char*>(bytes);
        // Adopting the buffer already held only updates its measures; take_buffer would delete it
        // and then keep the dangling pointer.
        if (data == data_) {
            capacity_ = adopt_capacity;
            length_ = length;
        } else {
            take_buffer(data, adopt_capacity, length);
        }
        data_[length] = 0;
        return;
    }
    // Five bytes get a capacity of 6 with exact and 8 without.
    zUInt32 capacity = exact ? checked_sum(length, 1) : capacity_for(length);
    char* data = allocate(capacity);
    // bytes may lie inside the buffer being replaced: copy before freeing it.
    if (length != 0) std::memcpy(data, bytes, length);
    data[length] = 0;
    take_buffer(data, capacity, length);
}

// ---- assignment

zString& zString::operator=(const zString& other) {
    if (this == &other) return *this;
    // A moved-from target has capacity 0, so even an empty source allocates here and the shared
    // constant text is not written. A buffer that is large enough is kept, whatever its size.
    if (other.length_ >= capacity_) {
        zUInt32 capacity = capacity_for(other.length_);
        char* data = allocate(capacity);
        std::memcpy(data, other.data_, other.length_ + std::size_t(1));
        take_buffer(data, capacity, other.length_);
        return *this;
    }
    std::memcpy(data_, other.data_, other.length_ + std::size_t(1));
    length_ = other.length_;
    return *this;
}

zString& zString::operator=(zString&& other) noexcept {
    if (this == &other) return *this;
    // Neither branch allocates, which noexcept relies on. When the text fits, the source's buffer
    // has to be freed here, because become_moved_from would merely forget it.
    if (other.length_ < capacity_) {
        // Assignment keeps a buffer the text fits in, moved or not.
        std::memcpy(data_, other.data_, other.length_ + std::size_t(1));
        length_ = other.length_;
        other.free_buffer();
    } else {
        free_buffer();
        data_ = other.data_;
        capacity_ = other.capacity_;
        length_ = other.length_;
    }
    other.become_moved_from();
    return *this;
}

zString& zString::operator=(const char* text) {
    if (text == nullptr) text = "";
    zUInt32 length = static_cast<zUInt32>(std::strlen(text));
    if (length >= capacity_) {
        zUInt32 capacity = capacity_for(length);
        char* data = allocate(capacity);
        std::memcpy(data, text, length + std::size_t(1));
        take_buffer(data, capacity, length);
        return *this;
    }
    // The text may be a tail of this string's own buffer.
    std::memmove(data_, text, length + std::size_t(1));
    length_ = length;
    return *this;
}

zString& zString::assign(const char* bytes, zUInt32 length, zUInt32 adopt_capacity, bool exact) {
    // z_npos asks for the length to be measured up to the first zero byte, so a text with embedded
    // zeros needs its length given.
    if (length == z_npos) {
        if (bytes == nullptr) throw zStringEx(3);
        length = static_cast<zUInt32>(std::strlen(bytes));
    }
    set_bytes(bytes, length, adopt_capacity, exact);
    return *this;
}

// ---- value operations

zDataBlock zString::to_data_block() const {
    return zDataBlock(class_id, length_, data_);
}

zString zString::to_string() const {
    return *this;
}

int zString::compare(const zObjectBase& other) const {
    int theirs = other.get_class_id();
    // Objects of different classes order by class id, which gives a mixed sorted collection one
    // consistent order. The cast below is valid only once the ids are known to match.
    if (theirs != class_id) return class_id < theirs ? -1 : 1;
    if (this == &other) return 0;
    const auto& text = static_cast<const zString&>(other);
    return byte_order(data_, length_, text.data_, text.length_, false);
}

bool zString::operator==(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return false;
    return *this == static_cast<const zString&>(other);
}

bool zString::operator<(const zObjectBase& other) const {
    int theirs = other.get_class_id();
    if (theirs != class_id) return class_id < theirs;
    if (this == &other) return false;
    const auto& text = static_cast<const zString&>(other);
    return byte_order(data_, length_, text.data_, text.length_, false) < 0;
}

zString zString::get_class_name() const {
    return zString("zString");
}

zObjectBase* zString::new_instance(int copy) const {
    zString* made = copy == 1 ? new (std::nothrow) zString(*this) : new (std::nothrow) zString();
    if (made == nullptr) throw_new_instance_not_allocated("zString");
    return made;
}

bool zString::operator==(const zString& other) const {
    if (this == &other) return true;
    // The lengths are compared first, so memcmp stays inside both buffers.
    return length_ == other.length_ && std::memcmp(data_, other.data_, length_) == 0;
}

bool zString::operator!=(const zString& other) const {
    return !(*this == other);
}

int zString::compare_text(const zString& other, bool case_insensitive) const {
    if (this == &other) return 0;
    // Ignoring case, Ab and aB compare as 0 here although operator== tells them apart.
    return byte_order(data_, length_, other.data_, other.length_, case_insensitive);
}

// ---- editing

void zString::reserve_for_length(zUInt32 new_length) {
    // Equality is not enough, since the terminator needs a byte as well. Capacity grows to the
    // next multiple of 8, so a string built character by character is copied once for every 8
    // added.
    if (new_length < capacity_) return;
    zUInt32 capacity = capacity_for(new_length);
    char* data = allocate(capacity);
    std::memcpy(data, data_, length_ + std::size_t(1));
    free_buffer();
    data_ = data;
    capacity_ = capacity;
}

zString& zString::operator+=(const zString& other) {
    return append(other);
}

zString& zString::append(const zString& other) {
    zUInt32 added = other.length_;
    zUInt32 new_length = checked_sum(length_, added);
    // A text of 4 appended to itself needs length 8, which a capacity of 8 cannot hold with its
    // terminator, so it moves to 16.
    if (new_length >= capacity_) {
        // Copy into the new buffer before the old one goes: other may be this.
        zUInt32 capacity = capacity_for(new_length);
        char* data = allocate(capacity);
        std::memcpy(data, data_, length_);
        std::memcpy(data + length_, other.data_, added);
        data[new_length] = 0;
        take_buffer(data, capacity, new_length);
        return *this;
    }
    std::memmove(data_ + length_, other.data_, added);
    length_ = new_length;
    data_[length_] = 0;
    return *this;
}

zString& zString::operator+=(char c) {
    // A zero character is ignored here, whereas the constructor taking a character and a count
    // stores zeros as counted bytes.
    if (c == 0) return *this;
    reserve_for_length(checked_sum(length_, 1));
    data_[length_++] = c;
    data_[length_] = 0;
    return *this;
}

zString& zString::insert(const zString& text, zUInt32 position) {
    if (position > length_) throw zStringEx(3);
    // Growing could free the source and shifting would alter it, so inserting a string into itself
    // works from a copy.
    if (&text == this) {
        zString copy(text);
        return insert(copy, position);
    }
    zUInt32 added = text.length_;
    reserve_for_length(checked_sum(length_, added));
    // The tail moves together with its terminator: for XY into abcd at 1, bcd and the zero go from
    // 1 to 3, and then 1 and 2 are filled.
    std::memmove(data_ + position + added, data_ + position, length_ - position + std::size_t(1));
    std::memcpy(data_ + position, text.data_, added);
    length_ += added;
    return *this;
}

zString& zString::remove(zUInt32 position, zUInt32 count) {
    // Written as a subtraction because position + count could wrap and pass.
    if (position > length_ || count > length_ - position) throw zStringEx(3);
    if (count == 0) return *this;
    // Removing 2 at 1 from abcdef moves 4 bytes, def and the terminator, and leaves adef.
    std::memmove(data_ + position, data_ + position + count,
                 length_ - position - count + std::size_t(1));
    length_ -= count;
    return *this;
}

zString& zString::overwrite(const zString& source, zUInt32 position, zUInt32 count,
                            zUInt32 source_offset) {
    // An empty source is refused even for a count of 0, as offset 0 does not lie inside it.
    if (source_offset >= source.length_) throw zStringEx(3);
    zUInt32 available = source.length_ - source_offset;
    if (count == z_npos) count = available;
    if (count > available || position > length_) throw zStringEx(3);
    if (&source == this) {
        zString copy(source);
        return overwrite(copy, position, count, source_offset);
    }
    zUInt32 end = checked_sum(position, count);
    if (end > length_) reserve_for_length(end);
    std::memcpy(data_ + position, source.data_ + source_offset, count);
    // Only a write past the old end changes the length: XYZ at 5 in abcdef gives abcdeXYZ, while
    // at 1 it gives aXYZef and the old terminator stays in place.
    if (end > length_) {
        length_ = end;
        data_[length_] = 0;
    }
    return *this;
}

zString operator+(const zString& a, const zString& b) {
    // The sum of both lengths is the limit, so format_into has room for the whole result.
    return zString(checked_sum(a.length(), b.length()), "%s%s", a.c_str(), b.c_str());
}

zString operator+(const zString& a, char c) {
    zString joined(a);
    joined += c;
    return joined;
}

// ---- reading

zString zString::substring(zUInt32 start, zUInt32 count) const {
    // An empty text answers with an empty one for any start and count; otherwise even start ==
    // length_ is refused.
    if (length_ == 0) return zString();
    if (start >= length_) throw zStringEx(3);
    if (count == z_npos) count = length_ - start;
    if (count > length_ - start) throw zStringEx(3);
    return zString(data_ + start, count);
}

zString zString::right(zUInt32 n) const {
    if (n > length_) throw zStringEx(3);
    return zString(data_ + (length_ - n), n);
}

zString zString::to_lower() const {
    zString lower(*this);
    for (zUInt32 i = 0; i < lower.length_; ++i) {
        char c = lower.data_[i];
        // Folds the same A to Z as byte_order does, independent of the locale.
        if (c >= 'A' && c <= 'Z') lower.data_[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
}

double zString::to_double(zUInt32 position, zUInt32* out_end) const {
    if (position > length_) throw zStringEx(3);
    char* end = nullptr;
    double value = std::strtod(data_ + position, &end);
    // The end counts from the beginning of the whole text, not from position: reading x=2.5 from 2
    // ends at 5. When nothing converts, it equals position and the value is 0.
    if (out_end != nullptr) *out_end = static_cast<zUInt32>(end - data_);
    return value;
}

// The conversions behave as with a 32-bit long: results saturate at 32 bits.
int zString::to_int(zUInt32 position, zUInt32* out_end, int radix) const {
    if (!valid_radix(radix) || position > length_) throw zStringEx(3);
    char* end = nullptr;
    long long value = std::strtoll(data_ + position, &end, radix);
    if (out_end != nullptr) *out_end = static_cast<zUInt32>(end - data_);
    // strtoll already stops at the 64-bit limits, so longer numbers saturate here as well:
    // 99999999999 gives INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

zUInt32 zString::to_uint(zUInt32 position, zUInt32* out_end, int radix) const {
    if (!valid_radix(radix) || position > length_) throw zStringEx(3);
    const char* start = data_ + position;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it, so an old ERANGE would read as an
    // overflow of this call.
    errno = 0;
    unsigned long long value = std::strtoull(start, &end, radix);
    bool overflow = errno == ERANGE;
    if (out_end != nullptr) *out_end = static_cast<zUInt32>(end - data_);
    if (overflow) return 0xFFFFFFFFu;
    // A negated magnitude wraps within 32 bits; a magnitude beyond 32 bits
    // saturates whatever the sign.
    const char* p = start;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = end != start && *p == '-';
    // strtoull negates in 64 bits, so -5 comes back as 2^64 - 5. Undoing that gives the magnitude
    // 5, which passes the 32-bit test, and the result is 4294967291. For -4294967296 the magnitude
    // is 2^32, which saturates.
    unsigned long long magnitude = negative ? 0ull - value : value;
    if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    std::uint32_t result = static_cast<std::uint32_t>(magnitude);
    return negative ? 0u - result : result;
}
