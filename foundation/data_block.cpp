#include "foundation/data_block.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"

VX_REGISTER_CLASS(8, 3);
VX_REGISTER_CLASS(244, 3);

namespace {

unsigned char* allocate(zUInt32 size) {
    // Zeroed, so a payload that is never written is not left undefined.
    auto* bytes = new (std::nothrow) unsigned char[size]();
    if (bytes == nullptr) throw zDataBlockEx(0);
    return bytes;
}

// The header of every moved-from block: total size 8, class id 0. Const, so that
// a write would fault at once: writable_buffer gives such a block a buffer of its
// own first.
const unsigned char moved_from_header[zDataBlock::header_size] = {8, 0, 0, 0, 0, 0, 0, 0};

// The readers of the framework's own classes, keyed by block class id. Never
// destroyed: blocks may still be read from late static destructors.
std::map<int, zBlockReader>& block_readers() {
    static auto* readers = new std::map<int, zBlockReader>;
    return *readers;
}

// The converter list owns its entries and deletes them at exit.
std::vector<std::unique_ptr<zDataBlockFunc>>& converters() {
    static std::vector<std::unique_ptr<zDataBlockFunc>> list;
    return list;
}

}  // namespace

// ---- construction

zDataBlock::zDataBlock() : zDataBlock(0, 0, nullptr, false) {}

zDataBlock::zDataBlock(int block_class_id, zUInt32 payload_length, const void* payload,
                       bool borrowed)
    : borrowed_(borrowed) {
    if (block_class_id == 0 && payload_length != 0) throw zDataBlockEx(2);
    // The total size has to fit the size word.
    if (payload_length > z_npos - header_size) throw zDataBlockEx(2);
    zUInt32 size = payload_length + header_size;
    buffer_ = allocate(size);
    buffer_size_ = size;
    hand_off_ = borrowed;
    zByteReader::store_u32(buffer_, size);
    zByteReader::store_u32(buffer_ + 4, static_cast<zUInt32>(block_class_id));
    if (payload != nullptr && payload_length != 0) {
        std::memcpy(buffer_ + header_size, payload, payload_length);
    }
}

zDataBlock::zDataBlock(const zDataBlock& source, bool borrowed)
    : zObjectBase(source), borrowed_(borrowed) {
    if (source.borrowed_ && source.hand_off_) {
        // Nobody owns the source's buffer yet: this copy takes it over.
        buffer_ = source.buffer_;
        buffer_size_ = source.buffer_size_;
        source.hand_off_ = false;
        hand_off_ = borrowed;
        return;
    }
    // An owning block or a view over memory someone else owns: copy the bytes,
    // since the source's buffer may go away before this block does.
    zUInt32 size = source.checked_size();
    buffer_ = allocate(size);
    std::memcpy(buffer_, source.buffer_, size);
    buffer_size_ = size;
    hand_off_ = borrowed;
}

zDataBlock::zDataBlock(zDataBlock&& source) : zObjectBase(source), borrowed_(false) {
    if (source.borrowed_ && !source.hand_off_) {
        // A view: its bytes belong to someone else.
        zUInt32 size = source.checked_size();
        buffer_ = allocate(size);
        std::memcpy(buffer_, source.buffer_, size);
        buffer_size_ = size;
    } else {
        buffer_ = source.buffer_;
        buffer_size_ = source.buffer_size_;
    }
    source.become_moved_from();
}

zDataBlock::zDataBlock(const void* buffer, bool adopt, zUInt32 size, bool borrowed)
    : borrowed_(borrowed) {
    if (buffer == nullptr) throw zDataBlockEx(2);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    zUInt32 stored = zByteReader::load_u32(bytes);
    if (size == z_npos) size = stored;
    // The size word must describe a block that fits what the caller gave.
    if (size < header_size || stored < header_size || stored > size) throw zDataBlockEx(2);
    if (adopt) {
        buffer_ = const_cast<unsigned char*>(bytes);
        hand_off_ = false;
    } else {
        buffer_ = allocate(size);
        std::memcpy(buffer_, bytes, size);
        hand_off_ = borrowed;
    }
    buffer_size_ = size;
}

zDataBlock::zDataBlock(void* buffer, zUInt32 size) : borrowed_(true) {
    if (size < header_size) throw zDataBlockEx(2);
    if (buffer == nullptr) {
        buffer_ = allocate(size);
        hand_off_ = true;
    } else {
        buffer_ = static_cast<unsigned char*>(buffer);
        hand_off_ = false;
    }
    buffer_size_ = size;
    if (zByteReader::load_u32(buffer_) != size) zByteReader::store_u32(buffer_, size);
}

zDataBlock::zDataBlock(int value) : borrowed_(false) {
    constexpr zUInt32 size = header_size + 4;
    buffer_ = allocate(size);
    buffer_size_ = size;
    zByteReader::store_u32(buffer_, size);
    zByteReader::store_u32(buffer_ + 4, static_cast<zUInt32>(one_integer_id));
    zByteReader::store_u32(buffer_ + header_size, static_cast<zUInt32>(value));
}

zDataBlock::~zDataBlock() {
    // A hand-off block that was never handed on still holds the only reference.
    if (owns_buffer()) delete[] buffer_;
}

zDataBlock& zDataBlock::operator=(zDataBlock&& source) {
    if (this == &source) return *this;
    // Copied as by the copy assignment: from a view (nothing to take over), into a
    // view (it is there to have the bytes written into the caller's buffer), and
    // into a buffer larger than the block, which assignment keeps.
    bool source_is_view = source.borrowed_ && !source.hand_off_;
    bool this_is_view = borrowed_ && !hand_off_ && !shares_empty_header();
    if (source_is_view || this_is_view || buffer_size_ > source.checked_size()) {
        *this = static_cast<const zDataBlock&>(source);
        if (source.owns_buffer()) delete[] source.buffer_;
    } else {
        if (owns_buffer()) delete[] buffer_;
        buffer_ = source.buffer_;
        buffer_size_ = source.buffer_size_;
        hand_off_ = borrowed_;
    }
    source.become_moved_from();
    return *this;
}

void zDataBlock::become_moved_from() {
    buffer_ = const_cast<unsigned char*>(moved_from_header);
    buffer_size_ = header_size;
    borrowed_ = false;
    hand_off_ = false;
}

bool zDataBlock::shares_empty_header() const {
    return buffer_ == moved_from_header;
}

bool zDataBlock::owns_buffer() const {
    return (!borrowed_ || hand_off_) && !shares_empty_header();
}

unsigned char* zDataBlock::writable_buffer() {
    if (shares_empty_header()) {
        unsigned char* own = allocate(header_size);
        zByteReader::store_u32(own, header_size);
        buffer_ = own;
    }
    return buffer_;
}

zDataBlock& zDataBlock::operator=(const zDataBlock& source) {
    if (this == &source) return *this;
    if (source.borrowed_ && source.hand_off_) {
        unsigned char* old = owns_buffer() ? buffer_ : nullptr;
        buffer_ = source.buffer_;
        buffer_size_ = source.buffer_size_;
        source.hand_off_ = false;
        hand_off_ = borrowed_;
        delete[] old;
        return *this;
    }
    zUInt32 size = source.checked_size();
    if (buffer_size_ > size) {
        // The source may lie inside this block's own buffer.
        std::memmove(buffer_, source.buffer_, size);
        return *this;
    }
    // Allocate first: when that fails the old buffer stays as it was.
    unsigned char* fresh = allocate(size);
    std::memcpy(fresh, source.buffer_, size);
    if (owns_buffer()) delete[] buffer_;
    buffer_ = fresh;
    buffer_size_ = size;
    hand_off_ = borrowed_;
    return *this;
}

zUInt32 zDataBlock::checked_size() const {
    zUInt32 size = get_size();
    if (size < header_size || size > buffer_size_) throw zDataBlockEx(2);
    return size;
}

// ---- header fields

zByteReader zDataBlock::payload_reader() const {
    if (buffer_ == nullptr || buffer_size_ < header_size) throw zDataBlockEx(3);
    zUInt32 size = get_size();
    if (size < header_size || size > buffer_size_) throw zDataBlockEx(3);
    return zByteReader(buffer_ + header_size, size - header_size);
}

zUInt32 zDataBlock::get_size() const {
    return zByteReader::load_u32(buffer_);
}

int zDataBlock::get_block_class_id() const {
    return static_cast<int>(zByteReader::load_u32(buffer_ + 4));
}

void zDataBlock::set_block_class_id(int id) {
    zByteReader::store_u32(writable_buffer() + 4, static_cast<zUInt32>(id));
}

int zDataBlock::get_integer() const {
    if (checked_size() < header_size + 4) throw zDataBlockEx(3);
    return static_cast<int>(zByteReader::load_u32(buffer_ + header_size));
}

// ---- object operations

zDataBlock zDataBlock::to_data_block() const {
    return zDataBlock(*this);
}

zString zDataBlock::to_string() const {
    if (get_block_class_id() == zString::class_id) {
        zUInt32 size = checked_size();
        return zString(reinterpret_cast<const char*>(buffer_ + header_size), size - header_size);
    }
    return get_class_name();
}

zString zDataBlock::get_class_name() const {
    return zString("zDataBlock");
}

zObjectBase* zDataBlock::new_instance(int copy) const {
    zDataBlock* made =
        copy == 1 ? new (std::nothrow) zDataBlock(*this) : new (std::nothrow) zDataBlock();
    if (made == nullptr) throw_new_instance_not_allocated("zDataBlock");
    return made;
}

zObjectBase* zDataBlock::to_object_new(bool* converted) const {
    bool flag = true;
    zObjectBase* result = nullptr;
    int id = get_block_class_id();
    if (id == 0) {
        result = nullptr;
    } else if (id == raw_id || id == raw_file_id || id == class_id) {
        try {
            result = new (std::nothrow) zDataBlock(*this);
        } catch (const zDataBlockEx& failure) {
            // No room for the copy: null, but the id was still recognised.
            if (failure.get_code() != 0) throw;
            result = nullptr;
        }
    } else if (auto reader = block_readers().find(id); reader != block_readers().end()) {
        result = reader->second(*this);
    } else {
        flag = false;
        for (const auto& entry : converters()) {
            result = (*entry)(*this, &flag);
            if (flag) break;
            // Whatever a declining converter still returned is not wanted.
            delete result;
            result = nullptr;
        }
    }
    if (converted != nullptr) *converted = flag;
    return result;
}

// ---- converters and readers

zObjectBase* zDataBlockFunc::operator()(const zDataBlock& block, bool* converted) {
    if (fn_ == nullptr) {
        if (converted != nullptr) *converted = false;
        return nullptr;
    }
    return fn_(block, converted, this);
}

zString zDataBlockFunc::get_class_name() const {
    return zString("zDataBlockFunc");
}

zObjectBase* zDataBlockFunc::new_instance(int copy) const {
    zDataBlockFunc* made =
        copy == 1 ? new (std::nothrow) zDataBlockFunc(fn_) : new (std::nothrow) zDataBlockFunc();
    if (made == nullptr) throw_new_instance_not_allocated("zDataBlockFunc");
    return made;
}

void add_block_converter(zDataBlockFunc* converter) {
    if (converter == nullptr) return;
    std::unique_ptr<zDataBlockFunc> owned(converter);
    try {
        converters().push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        throw zDataBlockEx(0);
    }
}

void register_block_reader(int block_class_id, zBlockReader reader) {
    block_readers()[block_class_id] = reader;
}
