/*
 * Turns integers, integer ranges, floats, characters and times into typed binary blocks and back,
 * and gives them text, an order and copies. Reading starts at a table of functions registered
 * during static initialisation; each calls a block constructor, which checks header, class id and
 * exact payload size before taking a byte. A range stores two complete integer blocks and reads
 * them back through the same factory. Objects of different classes order by class id, so mixed
 * values can be compared. Times also depend on two things shared by the whole process, the C
 * library's time zone and one format string.
 */
#include "foundation/values.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

// Each class is entered under its own id with 3 as its parent, which is what is_kind_of(3) relies
// on.
VX_REGISTER_CLASS(185, 3);
VX_REGISTER_CLASS(335, 3);
VX_REGISTER_CLASS(186, 3);
VX_REGISTER_CLASS(184, 3);
VX_REGISTER_CLASS(66, 3);

namespace {

// Objects of different classes order by class id (signed).
int compare_class_ids(const zObjectBase& a, const zObjectBase& b) {
    // Gives no 0, so callers must already know that the ids differ; two equal ids would come out
    // as 1.
    return a.get_class_id() < b.get_class_id() ? -1 : 1;
}

// Compares instead of subtracting, since a difference such as INT_MIN - INT_MAX would overflow.
template <class T>
int compare_values(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The payload of a block that must hold an object of the given class, checked
// against the exact size the class writes, so that a short or damaged block
// never leads to reading past its buffer.
zByteReader payload_reader(const zDataBlock& block, int id, const char* class_name,
                           zUInt32 payload_size) {
    // The order of the checks matters: the id can be read only once the header is known to be
    // there, and a block of another class should be reported as such and not as one of the wrong
    // size.
    if (block.get_buffer_size() < zDataBlock::header_size) throw zDataBlockEx(3);
    if (block.get_block_class_id() != id) {
        throw zSimpleEx(zString(class_name) + zString(" - invalid zDataBlock conversion"), 3);
    }
    zByteReader reader = block.payload_reader();
    if (reader.size() != payload_size) throw zDataBlockEx(3);
    return reader;
}

// The same form serves zInteger and zTime; only the id differs. The low byte goes first, so -5,
// which is 0xFFFFFFFB, is stored as FB FF FF FF.
zDataBlock block_of_u32(int id, std::uint32_t value) {
    unsigned char payload[4];
    zByteReader::store_u32(payload, value);
    return zDataBlock(id, sizeof payload, payload);
}

// A nested zInteger block, built through the block factory.
int read_nested_integer(zByteReader& reader) {
    // Moves the reader past the nested block, so the next call finds the one after it.
    zBlockSpan span = take_nested_block(reader);
    // Checked before the object is built, because the cast at the end is valid only for a
    // zInteger.
    if (span.class_id != zInteger::class_id) throw zDataBlockEx(1);
    zDataBlock nested(span.start, true, span.size, true);
    bool converted = false;
    std::unique_ptr<zObjectBase> object(nested.to_object_new(&converted));
    // A reader gives null when its allocation fails; that must end in an exception here and not in
    // a null dereference.
    if (!object) throw zDataBlockEx(0);
    return static_cast<const zInteger&>(*object).get_value();
}

// Created on first use, so it is ready even for code that runs during static initialisation. The
// reference lets set_format replace the text in place.
zString& time_format() {
    static zString format("%#c");
    return format;
}

std::int32_t current_time() {
    // The count of seconds does not depend on the zone; this only makes the C library read TZ
    // again.
    tzset();
    return static_cast<std::int32_t>(std::time(nullptr));
}

// Readers of the block factory's fixed table. A failed allocation gives null.
zObjectBase* read_integer(const zDataBlock& block) {
    // Only a failed allocation gives null. An exception from the constructor, such as one for a
    // wrong size, still passes through, and the memory is released.
    return new (std::nothrow) zInteger(block);
}
zObjectBase* read_integer_range(const zDataBlock& block) {
    return new (std::nothrow) zIntegerRange(block);
}
zObjectBase* read_float(const zDataBlock& block) {
    return new (std::nothrow) zFloat(block);
}
zObjectBase* read_character(const zDataBlock& block) {
    return new (std::nothrow) zCharacter(block);
}
zObjectBase* read_time(const zDataBlock& block) {
    return new (std::nothrow) zTime(block);
}

// The variable exists only so that its initialiser runs once before it is needed; its value is not
// read.
[[maybe_unused]] const bool readers_registered = [] {
    register_block_reader(zInteger::class_id, &read_integer);
    register_block_reader(zIntegerRange::class_id, &read_integer_range);
    register_block_reader(zFloat::class_id, &read_float);
    register_block_reader(zCharacter::class_id, &read_character);
    register_block_reader(zTime::class_id, &read_time);
    return true;
}();

}  // namespace

// ---- zInteger

zInteger::zInteger(const zDataBlock& block) {
    zByteReader reader = payload_reader(block, class_id, "zInteger", 4);
    value_ = reader.i32();
}

zDataBlock zInteger::to_data_block() const {
    // The cast keeps the bit pattern of a negative value, and i32 in the constructor turns it
    // back.
    return block_of_u32(class_id, static_cast<std::uint32_t>(value_));
}

zString zInteger::to_string() const {
    // The longest text, "-2147483648", needs 11 characters and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value_);
    return zString(text);
}

int zInteger::compare(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return compare_class_ids(*this, other);
    return compare_values(value_, static_cast<const zInteger&>(other).value_);
}

bool zInteger::operator==(const zObjectBase& other) const {
    // The class is tested first, so the cast is never reached for an object of another class.
    return other.get_class_id() == class_id && value_ == static_cast<const zInteger&>(other).value_;
}

bool zInteger::operator<(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return class_id < other.get_class_id();
    return value_ < static_cast<const zInteger&>(other).value_;
}

zString zInteger::get_class_name() const {
    return zString("zInteger");
}

zObjectBase* zInteger::new_instance(int copy) const {
    // Only the exact value 1 copies; any other argument gives the default object. The nothrow form
    // returns null on failure, so the error can be raised with the class name.
    zObjectBase* object =
        copy == 1 ? new (std::nothrow) zInteger(*this) : new (std::nothrow) zInteger();
    if (!object) throw_new_instance_not_allocated("zInteger");
    return object;
}

// ---- zIntegerRange

zIntegerRange::zIntegerRange(const zDataBlock& block) {
    // Lives until the constructor ends, also when it ends in an exception, so it spans both nested
    // reads.
    zBlockDepthGuard depth;
    // Two nested blocks of 8 header bytes and 4 value bytes each make 24.
    zByteReader reader = payload_reader(block, class_id, "zIntegerRange", 24);
    // The two reads share one reader and must stay in this order, as the first value is stored
    // first.
    first_.set_value(read_nested_integer(reader));
    second_.set_value(read_nested_integer(reader));
}

zDataBlock zIntegerRange::to_data_block() const {
    zDataBlock first = first_.to_data_block();
    zDataBlock second = second_.to_data_block();
    // Made with its final size but without contents, which the two copies below fill in. The first
    // integer block takes payload bytes 0 to 11 and the second 12 to 23.
    zDataBlock block(class_id, first.get_size() + second.get_size(), nullptr);
    std::memcpy(block.get_payload(), first.get_buffer(), first.get_size());
    std::memcpy(block.get_payload() + first.get_size(), second.get_buffer(), second.get_size());
    return block;
}

// Equal ranges compare 0; unequal ones fall back on the identity order, as the
// pair has no order of its own.
int zIntegerRange::compare(const zObjectBase& other) const {
    if (other.get_class_id() == class_id) {
        const auto& range = static_cast<const zIntegerRange&>(other);
        if (get_first() == range.get_first() && get_second() == range.get_second()) return 0;
    }
    // Reached for unequal ranges and for objects of other classes alike, so the result here is
    // never 0.
    return is_less(other) ? -1 : 1;
}

bool zIntegerRange::operator==(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return false;
    const auto& range = static_cast<const zIntegerRange&>(other);
    return get_first() == range.get_first() && get_second() == range.get_second();
}

zString zIntegerRange::get_class_name() const {
    return zString("zIntegerRange");
}

zObjectBase* zIntegerRange::new_instance(int copy) const {
    zObjectBase* object =
        copy == 1 ? new (std::nothrow) zIntegerRange(*this) : new (std::nothrow) zIntegerRange();
    if (!object) throw_new_instance_not_allocated("zIntegerRange");
    return object;
}

// ---- zFloat

zFloat::zFloat(const zDataBlock& block) {
    zByteReader reader = payload_reader(block, class_id, "zFloat", 8);
    // The low half is read in a statement of its own, since the order of two reads within one
    // expression is not fixed. For 1.0 the low word is 0 and the high word 0x3FF00000.
    std::uint64_t low = reader.u32();
    std::uint64_t bits = low | std::uint64_t(reader.u32()) << 32;
    // Copies the bits without converting them, so NaN and -0.0 come back exactly as they were
    // stored.
    std::memcpy(&value_, &bits, sizeof value_);
}

zDataBlock zFloat::to_data_block() const {
    std::uint64_t bits;
    std::memcpy(&bits, &value_, sizeof bits);
    unsigned char payload[8];
    // The cast keeps the low 32 bits. For -2.5 they are 0, and the high word 0xC0040000 is stored
    // as 00 00 04 C0.
    zByteReader::store_u32(payload, static_cast<std::uint32_t>(bits));
    zByteReader::store_u32(payload + 4, static_cast<std::uint32_t>(bits >> 32));
    return zDataBlock(class_id, sizeof payload, payload);
}

zString zFloat::to_string() const {
    // Fifteen significant digits hide the binary rounding, so 0.1 reads "0.1" and not a long
    // fraction.
    return zString(value_, zDigits(15));
}

int zFloat::compare(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return compare_class_ids(*this, other);
    double theirs = static_cast<const zFloat&>(other).value_;
    // Written with two negations so that NaN counts as equal to any float; past this line neither
    // value is NaN.
    if (!(value_ < theirs) && !(value_ > theirs)) return 0;
    return value_ >= theirs ? 1 : -1;
}

bool zFloat::operator==(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return false;
    double theirs = static_cast<const zFloat&>(other).value_;
    // Uses the same test as compare, so == is true exactly where compare gives 0, NaN included.
    return !(value_ < theirs) && !(value_ > theirs);
}

bool zFloat::operator<(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return class_id < other.get_class_id();
    return value_ < static_cast<const zFloat&>(other).value_;
}

zString zFloat::get_class_name() const {
    return zString("zFloat");
}

zObjectBase* zFloat::new_instance(int copy) const {
    zObjectBase* object =
        copy == 1 ? new (std::nothrow) zFloat(*this) : new (std::nothrow) zFloat();
    if (!object) throw_new_instance_not_allocated("zFloat");
    return object;
}

// ---- zCharacter

zCharacter::zCharacter(const zDataBlock& block) {
    zByteReader reader = payload_reader(block, class_id, "zCharacter", 1);
    // Bytes from 0x80 up become negative: 0xE9 is -23.
    value_ = static_cast<signed char>(reader.u8());
}

zDataBlock zCharacter::to_data_block() const {
    unsigned char payload = static_cast<unsigned char>(value_);
    return zDataBlock(class_id, 1, &payload);
}

zString zCharacter::to_string() const {
    char c = static_cast<char>(value_);
    // The length is given, so the character 0 makes a text of one zero byte and not an empty one.
    return zString(&c, 1);
}

int zCharacter::compare(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return compare_class_ids(*this, other);
    // The comparison is signed, so 0xE9 (-23) comes before 'A' (65).
    return compare_values(value_, static_cast<const zCharacter&>(other).value_);
}

bool zCharacter::operator==(const zObjectBase& other) const {
    return other.get_class_id() == class_id &&
           value_ == static_cast<const zCharacter&>(other).value_;
}

bool zCharacter::operator<(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return class_id < other.get_class_id();
    return value_ < static_cast<const zCharacter&>(other).value_;
}

zString zCharacter::get_class_name() const {
    return zString("zCharacter");
}

zObjectBase* zCharacter::new_instance(int copy) const {
    zObjectBase* object =
        copy == 1 ? new (std::nothrow) zCharacter(*this) : new (std::nothrow) zCharacter();
    if (!object) throw_new_instance_not_allocated("zCharacter");
    return object;
}

// ---- zTime

zTime::zTime() : time_(current_time()) {}

// Written out because a copy, too, makes the C library read the zone again; the time itself is
// taken over unchanged.
zTime::zTime(const zTime& other) : zObjectBase(other), time_(other.time_) {
    tzset();
}

zTime::zTime(const zDataBlock& block) {
    tzset();
    zByteReader reader = payload_reader(block, class_id, "zTime", 4);
    time_ = reader.i32();
}

// The time starts at 0 and each early return leaves it there, so a file time that cannot be
// converted gives the start of 1970. Otherwise the ticks become UTC seconds, then local calendar
// fields, and mktime turns those back into seconds.
zTime::zTime(const zFileTime& file_time) : time_(0) {
    tzset();
    constexpr std::uint64_t ticks_per_second = 10000000;
    constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
    // Larger tick counts have no calendar form.
    if (file_time.ticks > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return;
    // Dividing first drops the part second and makes the number small enough for a signed type,
    // which is needed because times before 1970 are negative: 0 ticks give -11644473600.
    std::time_t utc = static_cast<std::time_t>(
        static_cast<std::int64_t>(file_time.ticks / ticks_per_second) - seconds_1601_to_1970);
    std::tm local{};
    if (!localtime_r(&utc, &local)) return;
    if (local.tm_year < 0) return;  // before 1900

    // Only the date and time of day are carried over; mktime works out the weekday and the day of
    // the year itself.
    std::tm fields{};
    fields.tm_sec = local.tm_sec;
    fields.tm_min = local.tm_min;
    fields.tm_hour = local.tm_hour;
    fields.tm_mday = local.tm_mday;
    fields.tm_mon = local.tm_mon;
    fields.tm_year = local.tm_year;
    fields.tm_isdst = -1;  // the run time decides from the date
    std::time_t value = std::mktime(&fields);
    // mktime returns -1 both on failure and for the second before 1970, so that second also ends
    // as 0.
    if (value == static_cast<std::time_t>(-1)) return;
    // A time that a 32-bit time value cannot hold fails as mktime fails for it there.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    time_ = static_cast<std::int32_t>(value);
}

zDataBlock zTime::to_data_block() const {
    return block_of_u32(class_id, static_cast<std::uint32_t>(time_));
}

zString zTime::to_string() const {
    // localtime_r need not re-read the time zone, so read it as localtime would.
    tzset();
    // Widened first, because localtime_r expects a pointer to time_t while the stored time has 32
    // bits.
    std::time_t value = time_;
    std::tm local{};
    if (!localtime_r(&value, &local)) return zString();
    char text[256];
    // strftime returns 0 when the text and its closing zero do not fit, and the buffer's contents
    // are then unspecified. Passing the length on gives an empty string without reading them.
    std::size_t length = std::strftime(text, sizeof text, time_format().c_str(), &local);
    return zString(text, static_cast<zUInt32>(length));
}

int zTime::compare(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return compare_class_ids(*this, other);
    return compare_values(time_, static_cast<const zTime&>(other).time_);
}

bool zTime::operator==(const zObjectBase& other) const {
    return other.get_class_id() == class_id && time_ == static_cast<const zTime&>(other).time_;
}

bool zTime::operator<(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return class_id < other.get_class_id();
    return time_ < static_cast<const zTime&>(other).time_;
}

zString zTime::get_class_name() const {
    return zString("zTime");
}

zObjectBase* zTime::new_instance(int copy) const {
    // Without a copy the new object takes the current time, so two default objects need not be
    // equal.
    zObjectBase* object = copy == 1 ? new (std::nothrow) zTime(*this) : new (std::nothrow) zTime();
    if (!object) throw_new_instance_not_allocated("zTime");
    return object;
}

void zTime::set_format(const zString& format) {
    // Applies to existing times as well, since to_string looks the format up on each call.
    time_format() = format;
}
