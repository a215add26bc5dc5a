#include "tools/mkarchive/ccitt_encoder.h"

#include <tiffio.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace mkarchive {
namespace {

// A TIFF file in memory: libtiff writes its header, the strip and the directory into it.
struct MemoryFile {
    std::vector<unsigned char> data;
    uint64_t pos = 0;
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos >= f->data.size()) return 0;
    tmsize_t n = std::min<tmsize_t>(size, static_cast<tmsize_t>(f->data.size() - f->pos));
    std::memcpy(buf, f->data.data() + f->pos, static_cast<size_t>(n));
    f->pos += static_cast<uint64_t>(n);
    return n;
}

tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos + static_cast<uint64_t>(size) > f->data.size())
        f->data.resize(static_cast<size_t>(f->pos + static_cast<uint64_t>(size)));
    std::memcpy(f->data.data() + f->pos, buf, static_cast<size_t>(size));
    f->pos += static_cast<uint64_t>(size);
    return size;
}

toff_t mem_seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->data.size() : 0;
    f->pos = base + off;
    return f->pos;
}

int mem_close(thandle_t) {
    return 0;
}
toff_t mem_size(thandle_t h) {
    return static_cast<MemoryFile*>(h)->data.size();
}
int mem_map(thandle_t, void**, toff_t*) {
    return 0;
}
void mem_unmap(thandle_t, void*, toff_t) {}

// libtiff reports through process-wide handlers; silence them and fail by return values.
void quiet_handler(const char*, const char*, va_list) {}

struct QuietTiff {
    QuietTiff() {
        TIFFSetErrorHandler(quiet_handler);
        TIFFSetWarningHandler(quiet_handler);
    }
};

// compression: COMPRESSION_CCITTFAX4 or COMPRESSION_CCITTFAX3 with its options.
std::string encode(const Bitmap& bitmap, uint16_t compression, uint32_t g3_options) {
    static QuietTiff quiet;
    MemoryFile file;
    file.data.reserve(64 * 1024);
    TIFF* tif = TIFFClientOpen("page", "w", &file, mem_read, mem_write, mem_seek, mem_close,
                               mem_size, mem_map, mem_unmap);
    if (!tif) throw std::runtime_error("libtiff could not open an in-memory file");
    const uint32_t w = static_cast<uint32_t>(bitmap.width());
    const uint32_t h = static_cast<uint32_t>(bitmap.height());
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h) &&
              (compression == COMPRESSION_CCITTFAX4
                   ? TIFFSetField(tif, TIFFTAG_GROUP4OPTIONS, 0)
                   // Fine resolution: libtiff codes a 1-D row before every three 2-D rows.
                   : TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, g3_options) &&
                         TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0) &&
                         TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0));
    const tmsize_t size = static_cast<tmsize_t>(bitmap.stride()) * static_cast<tmsize_t>(h);
    ok = ok && TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(bitmap.row(0)), size) >= 0;
    uint64_t offset = ok ? TIFFGetStrileOffset(tif, 0) : 0;
    uint64_t count = ok ? TIFFGetStrileByteCount(tif, 0) : 0;
    TIFFClose(tif);
    if (!ok || count == 0 || offset + count > file.data.size())
        throw std::runtime_error("libtiff could not encode a page image");
    return std::string(reinterpret_cast<const char*>(file.data.data() + offset),
                       static_cast<size_t>(count));
}

}  // namespace

std::string encode_g4(const Bitmap& bitmap) {
    return encode(bitmap, COMPRESSION_CCITTFAX4, 0);
}

std::string encode_g3(const Bitmap& bitmap, bool two_dimensional) {
    return encode(bitmap, COMPRESSION_CCITTFAX3, two_dimensional ? GROUP3OPT_2DENCODING : 0);
}

}  // namespace mkarchive
