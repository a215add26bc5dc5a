/*
 * Keeps a path as a directory and a file name and turns it, or a set of file attributes, into data
 * blocks and back. Readers for both classes are registered during static initialisation, so stored
 * blocks can be rebuilt by class id. zFile opens its file only when memory_map first needs it, and
 * keeps it together with the view until close. Changing the path or destroying the object goes
 * through close as well.
 */
#include "system/file.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/process.h"
#include "system/data_file.h"
#include "system/file_core.h"

VX_REGISTER_CLASS(29, 3);
VX_REGISTER_CLASS(52, 3);

namespace {

// The payload of a block of the class, or the class's conversion error.
zByteReader class_payload(const zDataBlock& block, int id, const char* class_name) {
    // The size is tested first, as a buffer shorter than a header holds no class id to compare.
    if (block.get_buffer_size() < zDataBlock::header_size) throw zDataBlockEx(3);
    if (block.get_block_class_id() != id)
        throw zSimpleEx(zString(class_name) + zString(" - invalid zDataBlock conversion"), 3);
    return block.payload_reader();
}

// A nested block holding exactly one 32-bit word.
std::uint32_t nested_word(zByteReader& reader, int id) {
    // Each take moves the reader on to the next nested block, so calls must follow the order in
    // which to_data_block wrote them.
    zBlockSpan span = take_nested_block(reader);
    if (span.class_id != id) throw zDataBlockEx(1);
    if (span.size != zDataBlock::header_size + 4) throw zDataBlockEx(3);
    return zByteReader::load_u32(span.start + zDataBlock::header_size);
}

zString nested_string(zByteReader& reader) {
    zBlockSpan span = take_nested_block(reader);
    if (span.class_id != zString::class_id) throw zDataBlockEx(1);
    return zString(reinterpret_cast<const char*>(span.start + zDataBlock::header_size),
                   span.size - zDataBlock::header_size);
}

void append_block(std::vector<unsigned char>& out, const zDataBlock& block) {
    out.insert(out.end(), block.get_buffer(), block.get_buffer() + block.get_size());
}

zObjectBase* read_file_block(const zDataBlock& block) {
    return new (std::nothrow) zFile(block);
}
zObjectBase* read_attributes_block(const zDataBlock& block) {
    return new (std::nothrow) zFileAttributes(block);
}

[[maybe_unused]] const bool readers_registered = [] {
    register_block_reader(zFile::class_id, &read_file_block);
    register_block_reader(zFileAttributes::class_id, &read_attributes_block);
    return true;
}();

}  // namespace

// ---- zFileAttributes

zFileAttributes::zFileAttributes() = default;

// The parameters run read-only, hidden, flag, while the fields and the stored bits start with the
// flag. All three are bool, so swapped arguments compile without a word.
zFileAttributes::zFileAttributes(bool read_only, bool hidden, bool flag, int size,
                                 const zTime& time, const zString& name, const zString& second_text)
    : flag_(flag),
      read_only_(read_only),
      hidden_(hidden),
      size_(size),
      time_(time),
      name_(name),
      second_text_(second_text) {}

// Reads the four nested blocks in the order to_data_block writes them: flag word, size, name,
// second text. The time is not among them, so time_ keeps the value it gets by default.
zFileAttributes::zFileAttributes(const zDataBlock& block) {
    zBlockDepthGuard depth;
    zByteReader reader = class_payload(block, class_id, "zFileAttributes");
    std::uint32_t bits = nested_word(reader, 185);
    flag_ = (bits & 1) != 0;
    read_only_ = (bits & 2) != 0;
    hidden_ = (bits & 4) != 0;
    size_ = static_cast<int>(nested_word(reader, zDataBlock::one_integer_id));
    name_ = nested_string(reader);
    second_text_ = nested_string(reader);
}

zDataBlock zFileAttributes::to_data_block() const {
    // One bit each: read-only and hidden without the flag give 2 + 4 = 6.
    int bits = (flag_ ? 1 : 0) | (read_only_ ? 2 : 0) | (hidden_ ? 4 : 0);
    std::vector<unsigned char> payload;
    append_block(payload, zInteger(bits).to_data_block());
    append_block(payload, zDataBlock(size_));
    append_block(payload, name_.to_data_block());
    append_block(payload, second_text_.to_data_block());
    return zDataBlock(class_id, static_cast<zUInt32>(payload.size()), payload.data());
}

zString zFileAttributes::get_class_name() const {
    return zString("zFileAttributes");
}

zObjectBase* zFileAttributes::new_instance(int copy) const {
    zFileAttributes* made = copy == 1 ? new (std::nothrow) zFileAttributes(*this)
                                      : new (std::nothrow) zFileAttributes();
    if (made == nullptr) throw_new_instance_not_allocated("zFileAttributes");
    return made;
}

// ---- zFile

zFile::zFile(const zString& path) {
    split(path);
}

zFile::zFile(const zDataBlock& block) {
    zByteReader reader = class_payload(block, class_id, "zFile");
    split(zString(reinterpret_cast<const char*>(reader.here()),
                  static_cast<zUInt32>(reader.remaining())));
}

// The open file and the view stay with the original; if the copy shared them, both destructors
// would release the same ones.
zFile::zFile(const zFile& other)
    : zObjectBase(other), file_name_(other.file_name_), directory_(other.directory_) {}

zFile::~zFile() {
    // close can throw, and an exception leaving a destructor would end the program.
    try {
        close();
    } catch (const zExceptionBase& e) {
        e.report(error_reporter());
    }
}

void zFile::split(const zString& path) {
    zDirectoryString text(path);
    // The name must be taken first, because cut_to_directory then changes the text in place.
    file_name_ = zFileName(text).get();
    text.cut_to_directory();
    directory_ = zDirectory(text);
}

zDataBlock zFile::to_data_block() const {
    zString path = get_path();
    // A file without a name (from an empty path) is only where the process
    // happened to be; its path would read back as a file named after that
    // directory. It writes the empty path it came from.
    if (file_name_.length() == 0 && path != zString("/")) path = zString("");
    return zDataBlock(class_id, path.length(), path.c_str());
}

int zFile::compare(const zObjectBase& other) const {
    // Objects of different classes sort by class id: against an id of 52 this file, with 29,
    // answers -1.
    if (other.get_class_id() != class_id) return other.get_class_id() > class_id ? -1 : 1;
    const auto& file = static_cast<const zFile&>(other);
    if (get_path().compare_text(file.get_path(), true) == 0) return 0;
    return is_less(other) ? -1 : 1;
}

bool zFile::operator==(const zObjectBase& other) const {
    if (other.get_class_id() != class_id) return false;
    return get_path().compare_text(static_cast<const zFile&>(other).get_path(), true) == 0;
}

zString zFile::get_class_name() const {
    return zString("zFile");
}

zObjectBase* zFile::new_instance(int copy) const {
    zFile* made = copy == 1 ? new (std::nothrow) zFile(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zFile");
    return made;
}

void zFile::set_path(const zString& path) {
    // Closed first, as the open file and the view belong to the old path. If closing throws, the
    // old path stays.
    close();
    split(path);
}

void zFile::set_name(const zString& name) {
    file_name_ = zDirectoryString(name);
}

zString zFile::get_path() const {
    return directory_.to_string() + file_name_;
}

zString zFile::get_directory(int flag) const {
    zString text = directory_.to_string();
    // The root keeps its only character: "/tmp/" becomes "/tmp", but "/" stays "/".
    if (flag == 0 && text.length() > 1) text.remove(text.length() - 1, 1);
    return text;
}

bool zFile::exists() const {
    return vxp::fs::exists(get_path().c_str());
}

zUInt32 zFile::get_size() const {
    if (open_file_ != nullptr) return open_file_->get_size();
    zDirectoryList list(file_name_, directory_);
    zDirectoryEntry entry;
    list.find_first(entry, true);
    return entry.done ? 0 : entry.size_low;
}

void* zFile::memory_map(bool writable) {
    // An existing view is answered whatever writable says this time; close must come first to
    // change the access.
    if (mapping_.address != nullptr) return mapping_.address;
    if (open_file_ == nullptr) {
        zFileSettings settings(1, writable ? 1 : 0, zFileSettings::open_existing);
        open_file_ = new zDataFile(get_path(), settings, zFileAttributes());
    }
    // A failed mapping leaves the file open, and the next call tries again on it.
    if (!vxp::fs::map_file(open_file_->get_handle(), writable, mapping_))
        throw zSimpleEx(file_error_text(zString("zFileCore::memory_map"), errno), 3);
    return mapping_.address;
}

void zFile::close() {
    if (mapping_.address != nullptr && !vxp::fs::unmap_file(mapping_)) {
        // Saved at once, since deleting the file below makes further system calls that may change
        // errno. The mapping is cleared before the throw, so a later close does not unmap it
        // again.
        int error_number = errno;
        mapping_ = vxp::fs::Mapping{};
        delete open_file_;
        open_file_ = nullptr;
        throw zSimpleEx(file_error_text(zString("zFile::close"), error_number), 3);
    }
    delete open_file_;
    open_file_ = nullptr;
}

void zFile::execute(const zString& parameters, int) const {
    zString path = get_path();
    int result = vxp::start_program(path.c_str(), vxp::split_parameters(parameters.c_str()));
    // A result of 2 for /bin/x reads "Cannot execute /bin/x Error #2".
    if (result != 0)
        throw zSimpleEx(
            zString("Cannot execute ") + path + zString(" Error #") + zString(result, zRadix(10)),
            3);
}
