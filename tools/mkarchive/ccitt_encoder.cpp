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

namespace {

struct Code {
    uint16_t bits;
    uint8_t length;
};

#include "tools/mkarchive/g4_tables.inc"

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void put(uint32_t bits, int length) {
        acc_ = acc_ << length | bits;
        fill_ += length;
        while (fill_ >= 8) {
            fill_ -= 8;
            out_ += static_cast<char>((acc_ >> fill_) & 0xFF);
        }
    }
    void put(Code c) { put(c.bits, c.length); }
    // Pads the last byte with zero bits.
    void flush() {
        if (fill_ > 0) put(0, 8 - fill_);
    }

private:
    std::string& out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

void put_run(BitWriter& w, int run, bool black) {
    const Code* terminating = black ? kBlackTerminating : kWhiteTerminating;
    const Code* make_up = black ? kBlackMakeUp : kWhiteMakeUp;
    while (run >= 2560 + 64) {
        w.put(kSharedMakeUp[12]);
        run -= 2560;
    }
    if (run >= 1792) {
        w.put(kSharedMakeUp[(run - 1792) / 64]);
        run %= 64;
    } else if (run >= 64) {
        w.put(make_up[run / 64 - 1]);
        run %= 64;
    }
    w.put(terminating[run]);
}

// The changing elements of a row (columns whose pixel differs from the one before, the first
// pixel compared with white), then the width three times as the end marks.
void changes_of(const uint8_t* row, int width, std::vector<int>& out) {
    out.clear();
    const int bytes = (width + 7) / 8;
    bool black = false;
    int x = 0;
    while (x < width) {
        // Skip whole bytes of the current colour, then find the differing bit.
        const uint8_t same = black ? 0xFF : 0x00;
        int b = x >> 3;
        uint8_t v = static_cast<uint8_t>((row[b] ^ same) & (0xFFu >> (x & 7)));
        while (v == 0 && ++b < bytes) v = static_cast<uint8_t>(row[b] ^ same);
        if (v == 0) break;
        x = b * 8 + __builtin_clz(static_cast<unsigned>(v)) - 24;
        if (x >= width) break;
        out.push_back(x);
        black = !black;
    }
    out.insert(out.end(), 3, width);
}

}  // namespace

std::string encode_g4(const Bitmap& bitmap) {
    const int width = bitmap.width();
    std::string out;
    out.reserve(64 * 1024);
    BitWriter w(out);
    // The line above the first is white.
    std::vector<int> ref(3, width), cur;
    cur.reserve(static_cast<size_t>(width) + 3);
    ref.reserve(static_cast<size_t>(width) + 3);
    for (int y = 0; y < bitmap.height(); ++y) {
        changes_of(bitmap.row(y), width, cur);
        int a0 = -1;
        size_t i = 0;  // the next changing element of the coding line: a1
        size_t j = 0;  // where the search for b1 starts
        while (a0 < width) {
            const bool black = i & 1;
            // b1: the first change of the reference line right of a0 into the colour that is
            // not a0's; changes into black have even indexes.
            while (ref[j] <= a0 && ref[j] < width) ++j;
            if ((j & 1) != (black ? 1u : 0u)) ++j;
            const int a1 = cur[i], b1 = ref[j], b2 = ref[j + 1];
            if (b2 < a1) {
                w.put(0x1, 4);  // pass
                a0 = b2;
                j += 2;
            } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
                static const Code vertical[7] = {{0x02, 7}, {0x02, 6}, {0x02, 3}, {0x1, 1},
                                                 {0x03, 3}, {0x03, 6}, {0x03, 7}};
                w.put(vertical[a1 - b1 + 3]);
                a0 = a1;
                ++i;
            } else {
                const int a2 = cur[i + 1];
                w.put(0x1, 3);  // horizontal
                put_run(w, a1 - std::max(a0, 0), black);
                put_run(w, a2 - a1, !black);
                a0 = a2;
                i += 2;
            }
            if (j > 0) j -= 1;  // b1 of the next step may be the element before
        }
        std::swap(ref, cur);
    }
    w.put(0x001, 12);  // end of facsimile block: two end-of-line codes
    w.put(0x001, 12);
    w.flush();
    return out;
}

std::string encode_g3(const Bitmap& bitmap, bool two_dimensional) {
    return encode(bitmap, COMPRESSION_CCITTFAX3, two_dimensional ? GROUP3OPT_2DENCODING : 0);
}

}  // namespace mkarchive
