/*
 * Decodes JPEG pictures with libjpeg into a memory surface that is reused from picture to picture.
 * Each read builds a fresh decoder state on the heap, feeds libjpeg from a file range or from
 * bytes in memory through the callbacks here, refuses sizes its limits rule out and converts the
 * scanlines to the surface's pixel format. An error inside libjpeg jumps back to the decode frame,
 * and its text is kept as the reader's message. The loaded flag falls when a read starts and rises
 * only after the last row, so drawing depends on the latest read. The stream functions at the end
 * find or extract the JPEG data of a PDF image.
 */
#include "pdfview/jpeg_image.h"

#include <Object.h>
#include <Stream.h>
#include <jerror.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/string.h"
#include "graphics/surface.h"

namespace {

constexpr std::size_t file_buffer_size = 64 * 1024;

// libjpeg is C: nothing may unwind through its frames. Its errors jump back to
// the decoder's start instead, where it is destroyed.
struct Errors {
    // Must stay the first member: cinfo->err points here and the callbacks cast that pointer back
    // to Errors. The same holds for pub in Source, reached through cinfo->src.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    zJpegImage* owner;
};

struct Source {
    jpeg_source_mgr pub;
    int fd;
    std::int64_t position;
    std::int64_t remaining;  // -1: to the end of the file
    const std::uint8_t* bytes;
    std::size_t size;
    // Set once the bytes in memory have been handed over; a further request for input then means
    // that the data ended early.
    bool given;
    // Comes from libjpeg's permanent pool, so jpeg_destroy_decompress frees it. It stays null for
    // a source in memory.
    JOCTET* buffer;
};

// libjpeg sends warnings here as well as errors, so a picture that decodes with a warning also
// leaves a text in last_message.
void show_message(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "%s\n", text);
    reinterpret_cast<Errors*>(cinfo->err)->owner->note_message(text);
}

// libjpeg requires that this callback does not return. The message is stored before the jump,
// because decode then destroys cinfo and only answers false.
[[noreturn]] void error_exit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}

// libjpeg calls this while it works, also while jpeg_start_decompress takes in the scans of a
// progressive picture, before the first row comes out. Scan 1000 still passes; scan 1001 jumps
// out.
void progress_monitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= z_jpeg_max_scans) return;
    auto* errors = reinterpret_cast<Errors*>(cinfo->err);
    std::fprintf(stderr, "JPEG picture has too many scans\n");
    errors->owner->note_message("JPEG picture has too many scans");
    std::longjmp(errors->jump, 1);
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// Data that end early are an error, not the library's usual made-up end of image:
// a truncated picture is not drawn half grey.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    if (source->fd < 0) {
        // Bytes in memory are delivered in one piece. The zeroed source starts with
        // bytes_in_buffer at 0, so libjpeg's first request lands here and a second one is an
        // error.
        if (!source->given && source->size > 0) {
            source->given = true;
            source->pub.next_input_byte = source->bytes;
            source->pub.bytes_in_buffer = source->size;
            return TRUE;
        }
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    if (source->remaining == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    std::size_t want = file_buffer_size;
    // With 100 bytes left in the range, want drops from 65536 to 100, so bytes that follow the
    // picture in the file do not reach the decoder.
    if (source->remaining > 0 && static_cast<std::uint64_t>(source->remaining) < want) {
        want = static_cast<std::size_t>(source->remaining);
    }
    ssize_t got;
    do {
        got = pread(source->fd, source->buffer, want, static_cast<off_t>(source->position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    source->position += got;
    if (source->remaining > 0) source->remaining -= got;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

// The count may go beyond the buffer. For a file only the offset moves, nothing is read: with 1000
// bytes buffered, a skip of 5000 empties the buffer and adds 4000 to position, which already lies
// behind the buffered bytes.
void skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0) return;
    auto n = static_cast<std::size_t>(count);
    if (n <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += n;
        source->pub.bytes_in_buffer -= n;
        return;
    }
    n -= source->pub.bytes_in_buffer;
    source->pub.bytes_in_buffer = 0;
    if (source->fd < 0) {
        // Nothing lies beyond the bytes in memory, so the next fill_input_buffer call reports the
        // end of input.
        source->given = true;
        return;
    }
    auto skip = static_cast<std::int64_t>(n);
    if (source->remaining >= 0 && skip > source->remaining) skip = source->remaining;
    source->position += skip;
    if (source->remaining > 0) source->remaining -= skip;
    if (source->remaining == 0 && skip < static_cast<std::int64_t>(n)) {
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
}

}  // namespace

struct zJpegImage::Decoder {
    jpeg_decompress_struct cinfo;
    Errors errors;
    Source source;
    jpeg_progress_mgr progress;
    std::int64_t available;  // bytes the picture has
    int row;
    int step;
};

zJpegImage::zJpegImage(zSurfaceBase& reference, int width, int height) {
    create_surface(reference, width, height);
}

zJpegImage::~zJpegImage() {
    if (owns_surface_) delete surface_;
}

zString zJpegImage::get_class_name() const {
    return zString("zJpegImage");
}

zObjectBase* zJpegImage::new_instance(int) const {
    throw_new_instance_not_allocated("zJpegImage");
}

void zJpegImage::note_message(const char* text) noexcept {
    try {
        message_ = text;
    } catch (...) {
        message_.clear();
    }
}

bool zJpegImage::create_surface(zSurfaceBase& reference, int width, int height) {
    if (owns_surface_) delete surface_;
    surface_ = nullptr;
    owns_surface_ = false;
    loaded_ = false;
    zSurfaceBase* made = nullptr;
    try {
        made = reference.create_memory_surface_new(width, height);
    } catch (...) {
        made = nullptr;
    }
    surface_ = made;
    owns_surface_ = made != nullptr;
    take_surface_fields();
    return made != nullptr;
}

// Caches what read and convert_row need. It must run after each change of surface or size, since a
// resize may move the pixels; the reset values, a null pointer and a stride of 0, make read
// refuse.
void zJpegImage::take_surface_fields() noexcept {
    bits_per_pixel_ = 0;
    surface_width_ = -1;
    surface_height_ = -1;
    pixels_ = nullptr;
    stride_ = 0;
    standard_layout_ = true;
    if (!surface_) return;
    bits_per_pixel_ = surface_->get_bits_per_pixel();
    surface_width_ = surface_->get_width();
    surface_height_ = surface_->get_height();
    pixels_ = surface_->get_memory_ptr();
    try {
        stride_ = surface_->get_stride();
    } catch (...) {
        stride_ = 0;
    }
    vxp::PixelFormat standard;
    if (!vxp::standard_pixel_format(bits_per_pixel_, &standard)) return;
    format_ = standard;
    // Only a zSurface is asked for its real pixel format; other surfaces are taken to have the
    // standard layout of their depth.
    if (const auto* kit = dynamic_cast<const zSurface*>(surface_)) {
        format_ = kit->get_pixel_format();
        standard_layout_ = format_ == standard;
    }
}

bool zJpegImage::read(const zImageSource& source, bool bottom_up) {
    loaded_ = false;
    message_.clear();
    if (!surface_ || !pixels_ || stride_ <= 0 || vxp::bytes_per_pixel(bits_per_pixel_) == 0) {
        note_message("No surface of 15, 16, 24 or 32 bits for the JPEG picture");
        return false;
    }
    if (source.fd < 0 && !source.bytes) {
        note_message("No JPEG data");
        return false;
    }
    auto* decoder = new (std::nothrow) Decoder;
    if (!decoder) return false;
    // The callbacks rely on the zeros before the first fill: an empty input buffer, given false
    // and no file buffer.
    std::memset(decoder, 0, sizeof *decoder);
    decoder->available = static_cast<std::int64_t>(source.size);
    if (source.fd >= 0) {
        struct stat info;
        std::int64_t in_file = -1;
        if (fstat(source.fd, &info) == 0 && S_ISREG(info.st_mode)) {
            in_file = std::max<std::int64_t>(0, info.st_size - source.offset);
        }
        // The smaller of the stated length and what the file holds after the offset: 5000 stated
        // with 3000 left gives 3000. A pipe without a stated length gives -1, which fits takes as
        // unknown.
        decoder->available = source.length >= 0 && (in_file < 0 || source.length < in_file)
                                 ? source.length
                                 : in_file;
    }
    bool ok = decode(*decoder, source, bottom_up);
    delete decoder;
    return ok;
}

// For refusals that decode finds itself, outside the callbacks. The decoder is destroyed here, so
// decode must return at once without using cinfo again.
bool zJpegImage::fail(Decoder& decoder, const char* text) {
    std::fprintf(stderr, "%s\n", text);
    note_message(text);
    jpeg_destroy_decompress(&decoder.cinfo);
    return false;
}

// JPEG dimensions have 16 bits each, so the product cannot overflow. A picture of 8192 × 4096 has
// 33554432 pixels, above the small limit, and needs at least 32768 bytes of data to pass.
bool zJpegImage::fits(std::int64_t width, std::int64_t height, std::int64_t available) {
    std::int64_t pixels = width * height;
    if (pixels > z_jpeg_max_pixels || available == 0) return false;
    // A length that cannot be told (a pipe) leaves only the absolute bound.
    if (available < 0 || pixels <= z_jpeg_small_pixels) return true;
    return pixels / z_jpeg_pixels_per_byte <= available;
}

// Neither side shrinks: a surface of 1280 × 1792 asked for 2000 × 100 becomes 2000 × 1792. Success
// is judged by the size the surface really has afterwards, whether or not resize threw.
bool zJpegImage::grow(int width, int height) noexcept {
    if (width <= surface_width_ && height <= surface_height_) return true;
    try {
        surface_->resize(std::max(width, surface_width_), std::max(height, surface_height_));
    } catch (...) {
    }
    take_surface_fields();
    return pixels_ && width <= surface_width_ && height <= surface_height_;
}

// Nothing in this frame, nor in the libjpeg frames a jump leaves, has a
// destructor; what the jump needs lives in the decoder, not in registers.
bool zJpegImage::decode(Decoder& decoder, const zImageSource& source, bool bottom_up) {
    j_decompress_ptr cinfo = &decoder.cinfo;
    cinfo->err = jpeg_std_error(&decoder.errors.pub);
    decoder.errors.pub.error_exit = error_exit;
    decoder.errors.pub.output_message = show_message;
    decoder.errors.owner = this;
    // Set before jpeg_create_decompress, which can already fail. Destroying works in that case
    // too, as libjpeg skips a decoder whose memory manager is still null.
    if (setjmp(decoder.errors.jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = z_jpeg_max_memory;
    decoder.progress.progress_monitor = progress_monitor;
    cinfo->progress = &decoder.progress;

    Source& src = decoder.source;
    src.pub.init_source = init_source;
    src.pub.fill_input_buffer = fill_input_buffer;
    src.pub.skip_input_data = skip_input_data;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = term_source;
    src.fd = source.fd;
    src.position = source.offset;
    src.remaining = source.length < 0 ? -1 : source.length;
    src.bytes = source.bytes;
    src.size = source.size;
    if (source.fd >= 0) {
        src.buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, file_buffer_size));
    }
    cinfo->src = &src.pub;

    jpeg_read_header(cinfo, TRUE);
    // libjpeg turns YCbCr into RGB by default, while CMYK and YCCK pictures come out with four
    // components and stop here.
    if (cinfo->out_color_space != JCS_GRAYSCALE && cinfo->out_color_space != JCS_RGB) {
        return fail(decoder, "JPEG picture is neither greyscale nor colour");
    }
    // Works out the output size before jpeg_start_decompress allocates its working buffers, so a
    // picture that is too large is refused while it has cost little.
    jpeg_calc_output_dimensions(cinfo);
    if (!fits(cinfo->output_width, cinfo->output_height, decoder.available)) {
        return fail(decoder, "JPEG picture is too large for its data");
    }
    if (!grow(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height))) {
        return fail(decoder, "No surface for a JPEG picture of this size");
    }
    jpeg_start_decompress(cinfo);
    image_width_ = static_cast<int>(cinfo->output_width);
    image_height_ = static_cast<int>(cinfo->output_height);
    JSAMPARRAY rows =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                    cinfo->output_width * cinfo->output_components, 1);
    // With bottom_up, a picture of 100 rows puts its first scanline into row 99 and its last into
    // row 0.
    decoder.row = bottom_up ? image_height_ - 1 : 0;
    decoder.step = bottom_up ? -1 : 1;
    while (cinfo->output_scanline < cinfo->output_height) {
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) {
            return fail(decoder, "JPEG decoder returned no scanline");
        }
        convert_row(rows[0], cinfo->output_components, decoder.row);
        decoder.row += decoder.step;
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    // Set last: a jump or refusal before this point leaves the picture unloaded, although rows of
    // it may already be on the surface.
    loaded_ = true;
    return true;
}

void zJpegImage::convert_row(const std::uint8_t* from, int components, int row) noexcept {
    std::uint8_t* to = pixels_ + row * stride_;
    int bytes = vxp::bytes_per_pixel(bits_per_pixel_);
    for (int x = 0; x < image_width_; ++x, from += components, to += bytes) {
        std::uint8_t r = from[0];
        std::uint8_t g = components == 3 ? from[1] : r;
        std::uint8_t b = components == 3 ? from[2] : r;
        std::uint32_t value;
        if (!standard_layout_) {
            value = vxp::pack_colour(format_, r, g, b);
            for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
            continue;
        }
        switch (bits_per_pixel_) {
            // Blue comes first in memory; the fourth byte of a 32-bit pixel is left as it was. The
            // continue goes on to the next pixel, past the two-byte store below.
            case 32:
            case 24:
                to[0] = b;
                to[1] = g;
                to[2] = r;
                continue;
            case 16:
                // Red keeps 5 bits, green 6 and blue 5: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0
                // = 0xFC00, stored low byte first.
                value = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
                break;
            default:
                value = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
                break;
        }
        to[0] = static_cast<std::uint8_t>(value);
        to[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

void zJpegImage::draw(zSurfaceBase& surface, int x, int y, int width, int height) {
    if (!loaded_ || !surface_ || width <= 0 || height <= 0) return;
    // Only the top left image_width_ × image_height_ part is stretched, because the surface may be
    // larger from its creation or an earlier picture.
    surface.transcribe(*surface_, x, y, width, height, nullptr, 0, 0, image_width_, image_height_);
}

bool zJpegImage::read_stream(Stream* image, int document_fd, bool bottom_up) {
    std::int64_t start = 0;
    std::int64_t length = 0;
    if (document_fd >= 0 && dct_file_range(image, &start, &length)) {
        return read(zImageSource::file(document_fd, start, length), bottom_up);
    }
    // read has not run yet on this path and read_dct_bytes may throw; without this line draw would
    // still show the former picture.
    loaded_ = false;
    std::vector<std::uint8_t> bytes;
    if (!read_dct_bytes(image, bytes)) {
        note_message("No JPEG data in the image stream");
        return false;
    }
    return read(zImageSource::memory(bytes.data(), bytes.size()), bottom_up);
}

bool dct_file_range(Stream* image, std::int64_t* start, std::int64_t* length) {
    if (!image || image->getKind() != strDCT) return false;
    // A filter or decryption in between makes the next stream differ from the base stream, and the
    // file's bytes are then not plain JPEG data.
    Stream* below = image->getNextStream();
    BaseStream* base = image->getBaseStream();
    // An inline image's data is embedded in the content stream, not in the file.
    if (!below || below != base || dynamic_cast<EmbedStream*>(base)) return false;
    *start = base->getStart();
    *length = base->getLength();
    return *start >= 0;
}

namespace {

// Takes bytes from the stream below a DCT filter into `bytes`.
class DctReader {
public:
    DctReader(Stream* stream, std::vector<std::uint8_t>& bytes, std::size_t limit)
        : stream_(stream), bytes_(bytes), limit_(limit) {}

    // The next byte, or EOF at the end of the data; too many bytes set `over`.
    int get() {
        if (over) return EOF;
        int c = stream_->getChar();
        if (c == EOF) return EOF;
        // Tested after the read, so data of exactly limit bytes pass and one byte more sets over.
        if (bytes_.size() >= limit_) {
            over = true;
            return EOF;
        }
        bytes_.push_back(static_cast<std::uint8_t>(c));
        return c;
    }

    bool over = false;

private:
    Stream* stream_;
    std::vector<std::uint8_t>& bytes_;
    std::size_t limit_;
};

bool standalone_marker(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

// Walks the markers and the entropy-coded data as far as the end-of-image
// marker, so that the bytes after the picture are left in the stream.
bool read_dct_bytes(Stream* image, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    bytes.clear();
    if (!image || image->getKind() != strDCT) return false;
    Stream* below = image->getNextStream();
    if (!below) return false;
    below->reset();
    DctReader in(below, bytes, limit);
    // Data without the start-of-image marker still answer true if at least one byte came; the
    // rejection is left to the decoder. Empty data and data over the limit answer false.
    if (in.get() != 0xFF || in.get() != 0xD8) return !in.over && !bytes.empty();
    int marker = -1;  // a marker already read inside entropy-coded data
    for (;;) {
        if (marker < 0) {
            int c = in.get();
            while (c != EOF && c != 0xFF) c = in.get();  // stray bytes between segments
            if (c == EOF) break;
            do {
                marker = in.get();
            } while (marker == 0xFF);
            if (marker == EOF) break;
        }
        int code = marker;
        marker = -1;
        if (code == 0xD9) break;
        if (standalone_marker(code)) continue;
        int high = in.get();
        int low = in.get();
        if (low == EOF) break;
        // The length counts its own two bytes: 0x00 0x10 means 16, so the loop below takes 14
        // more. Less than 2 is invalid and ends the walk.
        int length = high << 8 | low;
        if (length < 2) break;
        bool ended = false;
        for (int i = 2; i < length && !ended; ++i) ended = in.get() == EOF;
        if (ended) break;
        if (code != 0xDA) continue;
        // Entropy-coded data: 0xFF 0x00 is a data byte, restarts belong to the
        // scan, any other marker ends it.
        for (;;) {
            int c = in.get();
            if (c == EOF) break;
            if (c != 0xFF) continue;
            int next;
            do {
                next = in.get();
            } while (next == 0xFF);
            if (next == EOF) break;
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
            // Its bytes are already taken, so it is carried into the next turn, which then skips
            // the marker search. A progressive picture passes here after one scan and goes on to
            // the next.
            marker = next;
            break;
        }
        if (marker < 0) break;
    }
    // Data cut short still answer true; the decoder judges what is there.
    return !in.over;
}
