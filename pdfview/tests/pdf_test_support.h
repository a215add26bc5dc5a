#pragma once
// Helpers of the PDF tests: surfaces of every depth, bilevel bitmaps and their
// CCITT encodings (libtiff, independent of the library's decoder), small
// documents written with the sample generator's PDF writer, and an independent
// model of the reduction the fast renderer performs.

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/raster.h"
#include "tools/mkarchive/ccitt_encoder.h"
#include "tools/mkarchive/page_image.h"
#include "tools/mkarchive/pdf_writer.h"

namespace pdf_test {

// A kit surface of any of the four depths, in the depth's standard layout.
class DepthSurface : public zSurface {
public:
    DepthSurface(int bits, int width, int height)
        : zSurface(zFont::default_font(), bits, format_of(bits), width, height) {}

    // Every byte of the pixel memory set to the value.
    void fill_bytes(std::uint8_t value) {
        std::memset(get_memory_ptr(), value,
                    static_cast<std::size_t>(get_stride()) * static_cast<std::size_t>(height_));
    }
    std::uint32_t raw(int x, int y) { return target_->pixel_at(x, y); }

private:
    static vxp::PixelFormat format_of(int bits) {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(bits, &f);
        return f;
    }
};

// A bitmap of square blocks, each black or white at random.
inline mkarchive::Bitmap block_bitmap(int width, int height, int block, unsigned seed) {
    mkarchive::Bitmap b(width, height);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; y += block)
        for (int x = 0; x < width; x += block)
            if (rng() & 1) b.fill(x, y, x + block, y + block);
    return b;
}

// Random pixels with about the given share of black.
inline mkarchive::Bitmap noise_bitmap(int width, int height, double black, unsigned seed) {
    mkarchive::Bitmap b(width, height);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (u(rng) < black) b.fill(x, y, x + 1, y + 1);
    return b;
}

enum class Coding { g4, g3_1d, g3_2d };

namespace detail {
struct MemoryFile {
    std::vector<unsigned char> data;
    std::uint64_t pos = 0;
};
inline tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos >= f->data.size()) return 0;
    tmsize_t n = std::min<tmsize_t>(size, static_cast<tmsize_t>(f->data.size() - f->pos));
    std::memcpy(buf, f->data.data() + f->pos, static_cast<size_t>(n));
    f->pos += static_cast<std::uint64_t>(n);
    return n;
}
inline tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos + static_cast<std::uint64_t>(size) > f->data.size())
        f->data.resize(static_cast<size_t>(f->pos + static_cast<std::uint64_t>(size)));
    std::memcpy(f->data.data() + f->pos, buf, static_cast<size_t>(size));
    f->pos += static_cast<std::uint64_t>(size);
    return size;
}
inline toff_t mem_seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->data.size() : 0;
    f->pos = base + off;
    return f->pos;
}
inline int mem_close(thandle_t) {
    return 0;
}
inline toff_t mem_size(thandle_t h) {
    return static_cast<MemoryFile*>(h)->data.size();
}
inline int mem_map(thandle_t, void**, toff_t*) {
    return 0;
}
inline void mem_unmap(thandle_t, void*, toff_t) {}
}  // namespace detail

// The bitmap in one of the fax codings (white runs first, 1 = black as the
// bitmap has it). G3 rows start with end-of-line codes; 2-D G3 follows each
// with the one-bit tag.
inline std::string encode(const mkarchive::Bitmap& bitmap, Coding coding) {
    if (coding == Coding::g4) return mkarchive::encode_g4(bitmap);
    detail::MemoryFile file;
    TIFF* tif =
        TIFFClientOpen("page", "w", &file, detail::mem_read, detail::mem_write, detail::mem_seek,
                       detail::mem_close, detail::mem_size, detail::mem_map, detail::mem_unmap);
    if (!tif) throw std::runtime_error("libtiff could not open a file in memory");
    const auto w = static_cast<std::uint32_t>(bitmap.width());
    const auto h = static_cast<std::uint32_t>(bitmap.height());
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0) &&
              TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS,
                           coding == Coding::g3_2d ? GROUP3OPT_2DENCODING : 0u);
    const tmsize_t size = static_cast<tmsize_t>(bitmap.stride()) * static_cast<tmsize_t>(h);
    ok = ok && TIFFWriteEncodedStrip(tif, 0, const_cast<std::uint8_t*>(bitmap.row(0)), size) >= 0;
    std::uint64_t offset = ok ? TIFFGetStrileOffset(tif, 0) : 0;
    std::uint64_t count = ok ? TIFFGetStrileByteCount(tif, 0) : 0;
    TIFFClose(tif);
    if (!ok || count == 0 || offset + count > file.data.size())
        throw std::runtime_error("libtiff could not encode the bitmap");
    return std::string(reinterpret_cast<const char*>(file.data.data() + offset),
                       static_cast<std::size_t>(count));
}

// The K parameter of a coding.
inline int k_of(Coding coding) {
    return coding == Coding::g4 ? -1 : coding == Coding::g3_1d ? 0 : 4;
}

// The levels the reduction must give: every source pixel counted on the
// destination pixel the Part's 16.16 tables (unit 65535) assign it to, the
// level nearest(255 × white / all). Box height as drawn (the table's end).
struct Model {
    int width = 0, height = 0;
    std::vector<int> level;  // -1: no source pixel
};

inline Model reduce(const mkarchive::Bitmap& b, int box_width, int box_height) {
    const auto sx =
        static_cast<std::int64_t>(static_cast<long double>(box_width) / b.width() * 65535.0);
    const auto sy = static_cast<std::int64_t>(
        static_cast<float>(static_cast<double>(box_height + 1) / b.height()) * 65535.0);
    Model m;
    m.width = box_width;
    m.height = static_cast<int>(((b.height() - 1) * sy) >> 16) + 1;
    std::vector<long> white(static_cast<std::size_t>(m.width * m.height), 0), all(white.size(), 0);
    for (int y = 0; y < b.height(); ++y) {
        const int dy = static_cast<int>((y * sy) >> 16);
        for (int x = 0; x < b.width(); ++x) {
            const int dx = static_cast<int>((x * sx) >> 16);
            const auto i = static_cast<std::size_t>(dy * m.width + dx);
            ++all[i];
            if (!b.black(x, y)) ++white[i];
        }
    }
    m.level.resize(white.size());
    for (std::size_t i = 0; i < white.size(); ++i)
        m.level[i] = all[i] ? static_cast<int>(255.0 * white[i] / all[i] + 0.5) : -1;
    return m;
}

// The grey level of a pixel drawn by the renderer (all three channels equal).
inline int level_at(DepthSurface& s, int x, int y) {
    std::uint8_t r, g, b;
    vxp::unpack_colour(s.get_pixel_format(), s.raw(x, y), &r, &g, &b);
    return r;
}

// ---- documents

struct ImageSpec {
    std::string data;  // encoded image bytes
    std::string filter = "/CCITTFaxDecode";
    std::string parms;  // DecodeParms entries
    int width = 0, height = 0;
    std::string colour_space = "/DeviceGray";
    int bits = 1;
};

// A one-page document of the page size in points whose content draws the
// image over the whole page (when given) and then runs the extra content.
// Objects 1 to 5 are the catalogue, the page tree, the page, its content and
// the information; the image is 6, and the further objects follow.
inline std::string one_page_pdf(double page_width, double page_height, const ImageSpec* image,
                                const std::string& extra = {}, const std::string& resources = {},
                                const std::vector<std::string>& objects = {}) {
    mkarchive::PdfWriter w;
    const std::uint32_t catalog = w.reserve(), pages = w.reserve(), page = w.reserve(),
                        content = w.reserve(), info = w.reserve();
    std::uint32_t picture = 0;
    std::string draw;
    if (image) {
        picture = w.reserve();
        draw = "q " + mkarchive::pdf_number(page_width) + " 0 0 " +
               mkarchive::pdf_number(page_height) + " 0 0 cm /Im1 Do Q\n";
        w.stream_object(
            picture,
            "/Type /XObject /Subtype /Image /Width " + std::to_string(image->width) + " /Height " +
                std::to_string(image->height) + " /ColorSpace " + image->colour_space +
                " /BitsPerComponent " + std::to_string(image->bits) + " /Filter " + image->filter +
                (image->parms.empty() ? "" : " /DecodeParms << " + image->parms + " >>"),
            image->data);
    }
    for (const std::string& body : objects) w.object(w.reserve(), body);
    w.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.object(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    std::string res = "<< ";
    if (image) res += "/XObject << /Im1 " + std::to_string(picture) + " 0 R >> ";
    res += resources + ">>";
    w.object(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
                       mkarchive::pdf_number(page_width) + " " +
                       mkarchive::pdf_number(page_height) + "] /Resources " + res + " /Contents " +
                       std::to_string(content) + " 0 R >>");
    w.stream_object(content, "", draw + extra);
    w.object(info, "<< /Title (One page) >>");
    return w.finish(catalog, info);
}

inline std::string ccitt_parms(const mkarchive::Bitmap& b, Coding coding, bool black_is_1) {
    std::string p = "/K " + std::to_string(k_of(coding)) + " /Columns " +
                    std::to_string(b.width()) + " /Rows " + std::to_string(b.height());
    if (black_is_1) p += " /BlackIs1 true";
    return p;
}

// The bitmap as a CCITT image; with black_is_1 the image's Decode array
// inverts it back, so every variant shows the same picture.
inline ImageSpec ccitt_image(const mkarchive::Bitmap& b, Coding coding, bool black_is_1 = false) {
    ImageSpec s;
    s.data = encode(b, coding);
    s.parms = ccitt_parms(b, coding, black_is_1);
    s.width = b.width();
    s.height = b.height();
    return s;
}

// A scratch file that is removed at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, const std::string& name = "doc.pdf") {
        char dir[] = "/tmp/pdfview-test-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("no temporary folder");
        dir_ = dir;
        path_ = dir_ + "/" + name;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

}  // namespace pdf_test
