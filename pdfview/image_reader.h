#pragma once
// zImageReader: a decoder that reads one picture at a time into a surface of its
// own and draws the last good picture stretched into a box.

#include <cstddef>
#include <cstdint>

#include "foundation/object.h"

class zSurfaceBase;

// Where a picture's encoded bytes are: a byte range of an open file, or bytes in
// memory that stay valid for the read.
struct zImageSource {
    int fd = -1;               // -1: the bytes below
    std::int64_t offset = 0;   // of the first byte in the file
    std::int64_t length = -1;  // bytes in the file from offset; -1 runs to its end
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;

    static zImageSource file(int fd, std::int64_t offset, std::int64_t length = -1);
    static zImageSource memory(const std::uint8_t* bytes, std::size_t size);
};

class zImageReader : public zObjectBase {
public:
    zImageReader() = default;
    zImageReader(const zImageReader&) = delete;
    zImageReader& operator=(const zImageReader&) = delete;
    ~zImageReader() override;

    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    // Decodes the picture, bottom row first into the surface's top row when
    // bottom_up; false when it could not be decoded. Never throws.
    virtual bool read(const zImageSource& source, bool bottom_up) = 0;
    // The last picture read, stretched into (x, y, width, height); nothing when
    // the last read failed.
    virtual void draw(zSurfaceBase& surface, int x, int y, int width, int height) = 0;
};
