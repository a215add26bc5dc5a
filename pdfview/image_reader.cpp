/*
 * Describes where image data lies, as a range of a file or a block of memory, and supplies the
 * reader's class name and destructor.
 */
#include "pdfview/image_reader.h"

#include "foundation/string.h"

zImageSource zImageSource::file(int fd, std::int64_t offset, std::int64_t length) {
    zImageSource source;
    source.fd = fd;
    source.offset = offset;
    source.length = length;
    return source;
}

zImageSource zImageSource::memory(const std::uint8_t* bytes, std::size_t size) {
    zImageSource source;
    source.bytes = bytes;
    source.size = size;
    return source;
}

zImageReader::~zImageReader() = default;

zString zImageReader::get_class_name() const {
    return zString("zImageReader");
}

// The call must not return, since no value follows it.
zObjectBase* zImageReader::new_instance(int) const {
    throw_abstract_new_instance("zImageReader");
}
