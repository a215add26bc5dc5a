/*
 * Turns rectangles, areas and points into data blocks of 32-bit words and reads rectangles back.
 * block_of_words packs all three types. A reader registered at program start passes rectangle
 * blocks to the zRectangle constructor, which checks header, class id and payload size, in that
 * order, before it takes any value. Comparing rectangles looks at the class id and the top left
 * corner.
 */
#include "windows/geometry.h"

#include <cstdint>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(166, 3);
VX_REGISTER_CLASS(89, 3);
VX_REGISTER_CLASS(25, 3);

namespace {

// Four words of 4 bytes: left, top, right and bottom.
constexpr zUInt32 rectangle_payload_size = 16;

// A block of 32-bit words, each stored little-endian.
template <std::size_t N>
zDataBlock block_of_words(int id, const int (&words)[N]) {
    // N follows from the braced list in the call: four values give 16 bytes, two give 8. Negative
    // values keep their bit pattern, so -1 is stored as four bytes of 0xFF.
    unsigned char payload[N * 4];
    for (std::size_t i = 0; i < N; ++i) {
        zByteReader::store_u32(payload + i * 4, static_cast<std::uint32_t>(words[i]));
    }
    return zDataBlock(id, sizeof payload, payload);
}

// Compared, not subtracted, because a difference such as INT_MIN - 1 overflows.
int compare_ints(int a, int b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The block factory's reader for rectangles; a failed allocation gives null.
zObjectBase* read_rectangle(const zDataBlock& block) {
    // The nothrow form covers the allocation alone; the exceptions the constructor throws for a
    // damaged block still reach the caller.
    return new (std::nothrow) zRectangle(block);
}

// Initialising this constant is what registers the reader; its value is not used.
[[maybe_unused]] const bool reader_registered = [] {
    register_block_reader(zRectangle::class_id, &read_rectangle);
    return true;
}();

}  // namespace

// ---- zRectangle

zRectangle::zRectangle(const zDataBlock& block) {
    // A header that is not all there, or a size word that disagrees with the
    // buffer or with the one payload a rectangle writes, is damage.
    if (block.get_buffer() == nullptr || block.get_buffer_size() < zDataBlock::header_size) {
        throw zDataBlockEx(3);
    }
    // The id is part of the header, so it is read after the test that a whole header is there.
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw zSimpleEx(
            zString(100, "zRectangle - invalid zDataBlock conversion\nWanted id #%i, not #%i",
                    class_id, id),
            3);
    }
    zByteReader reader = block.payload_reader();
    if (reader.size() != rectangle_payload_size) throw zDataBlockEx(3);
    // Each call moves the reader on by one word, so this order must match the one in
    // to_data_block. The size test above leaves exactly enough for the four reads.
    left_ = reader.i32();
    top_ = reader.i32();
    right_ = reader.i32();
    bottom_ = reader.i32();
}

zDataBlock zRectangle::to_data_block() const {
    return block_of_words(class_id, {left_, top_, right_, bottom_});
}

zString zRectangle::to_string() const {
    return zString(100, "zRectangle(%d, %d, %d, %d)", left_, top_, right_, bottom_);
}

// Objects of other classes sort by class id, which also keeps the cast below to real rectangles.
// Between rectangles left decides first, then top: (0, 9) comes before (1, 5). Right and bottom
// take no part, so two rectangles with the same corner and different sizes compare as 0, and
// operator== answers true for them.
int zRectangle::compare(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return other.get_class_id() < class_id ? 1 : -1;
    const auto& rectangle = static_cast<const zRectangle&>(other);
    if (int order = compare_ints(left_, rectangle.left_)) return order;
    return compare_ints(top_, rectangle.top_);
}

bool zRectangle::operator==(const zObjectBase& other) const {
    return compare(other) == 0;
}

bool zRectangle::operator<(const zObjectBase& other) const {
    return compare(other) < 0;
}

zString zRectangle::get_class_name() const {
    return zString("zRectangle");
}

zObjectBase* zRectangle::new_instance(int copy) const {
    zObjectBase* object =
        copy == 1 ? new (std::nothrow) zRectangle(*this) : new (std::nothrow) zRectangle();
    if (!object) throw_new_instance_not_allocated("zRectangle");
    return object;
}

// ---- zArea

zDataBlock zArea::to_data_block() const {
    return block_of_words(class_id, {width_, height_});
}

zString zArea::to_string() const {
    return zString(50, "zArea(%d,%d)", width_, height_);
}

zString zArea::get_class_name() const {
    return zString("zArea");
}

zObjectBase* zArea::new_instance(int copy) const {
    zObjectBase* object = copy == 1 ? new (std::nothrow) zArea(*this) : new (std::nothrow) zArea();
    if (!object) throw_new_instance_not_allocated("zArea");
    return object;
}

// ---- zPoint2d

zDataBlock zPoint2d::to_data_block() const {
    return block_of_words(class_id, {x_, y_});
}

zString zPoint2d::to_string() const {
    return zString(50, "zPoint2d(%d,%d)", x_, y_);
}

zString zPoint2d::get_class_name() const {
    return zString("zPoint2d");
}

zObjectBase* zPoint2d::new_instance(int copy) const {
    // A point can be made here as a copy and in no other way: any value but 1 gives null and ends
    // in the not-allocated error.
    zObjectBase* object = copy == 1 ? new (std::nothrow) zPoint2d(*this) : nullptr;
    if (!object) throw_new_instance_not_allocated("zPoint2d");
    return object;
}
