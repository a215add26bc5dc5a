#pragma once
// zJpegImage: JPEG (DCT) pictures of a page, decoded by libjpeg one scanline at
// a time straight into a memory surface in that surface's own pixel format.
// One reader and its surface serve every picture of a page output device; the
// surface grows when a picture is larger than it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdfview/image_reader.h"
#include "platform/raster.h"

class Stream;

// Hostile files may claim any size in a few bytes: a picture is refused before
// anything is allocated for it when it has more than z_jpeg_max_pixels pixels, or
// more than z_jpeg_pixels_per_byte pixels for each byte it has (pictures up to
// z_jpeg_small_pixels pass that second test whatever their length).
inline constexpr std::int64_t z_jpeg_max_pixels = std::int64_t{1} << 26;
inline constexpr std::int64_t z_jpeg_pixels_per_byte = 1024;
inline constexpr std::int64_t z_jpeg_small_pixels = std::int64_t{1} << 22;
// Progressive pictures with endless scans are refused after this many.
inline constexpr int z_jpeg_max_scans = 1000;
// The most a picture may take of the decoder's own working memory.
inline constexpr long z_jpeg_max_memory = 1L << 29;
// The most undecoded bytes taken from a PDF stream.
inline constexpr std::size_t z_jpeg_max_stream_bytes = std::size_t{1} << 26;

class zJpegImage : public zImageReader {
public:
    // The surface a page output device makes its reader with.
    static constexpr int device_width = 1280;
    static constexpr int device_height = 1792;

    // create_surface(reference, width, height).
    zJpegImage(zSurfaceBase& reference, int width, int height);
    ~zJpegImage() override;

    zString get_class_name() const override;
    // Copies are refused: the surface is owned.
    zObjectBase* new_instance(int copy) const override;

    // Replaces the owned surface by a memory surface of width × height compatible
    // with the reference and forgets the last picture. False, with no surface,
    // when none can be made.
    bool create_surface(zSurfaceBase& reference, int width, int height);

    // Greyscale and colour (YCbCr or RGB) pictures, baseline or progressive, into
    // a surface of 15, 16, 24 or 32 bits. Any decoder error, data that end early,
    // four-component pictures, a picture refused for its size and a surface that
    // cannot grow to it answer false; the decoder's text is in last_message.
    bool read(const zImageSource& source, bool bottom_up) override;
    // The picture of a PDF image stream whose outermost filter is DCTDecode: read
    // straight from the document file when that filter lies directly on it,
    // otherwise from the undecoded bytes of the streams below it. document_fd is
    // the open file the stream's base stream reads, -1 when there is none (a
    // document in memory). Errors the PDF library raises while those bytes are
    // read pass through.
    bool read_stream(Stream* image, int document_fd, bool bottom_up);
    void draw(zSurfaceBase& surface, int x, int y, int width, int height) override;

    zSurfaceBase* get_surface() const { return surface_; }
    bool is_loaded() const { return loaded_; }
    int get_bits_per_pixel() const { return bits_per_pixel_; }
    int get_surface_width() const { return surface_width_; }
    int get_surface_height() const { return surface_height_; }
    int get_image_width() const { return image_width_; }
    int get_image_height() const { return image_height_; }
    // The decoder's text of the last failure or warning, or the reader's own.
    const std::string& last_message() const { return message_; }

    // For the decoder's callbacks.
    void note_message(const char* text) noexcept;

private:
    struct Decoder;
    bool decode(Decoder& decoder, const zImageSource& source, bool bottom_up);
    bool fail(Decoder& decoder, const char* text);
    bool fits(std::int64_t width, std::int64_t height, std::int64_t available);
    bool grow(int width, int height) noexcept;
    void take_surface_fields() noexcept;
    void convert_row(const std::uint8_t* from, int components, int row) noexcept;

    zSurfaceBase* surface_ = nullptr;
    bool owns_surface_ = false;
    int bits_per_pixel_ = 0;
    int surface_width_ = -1;
    int surface_height_ = -1;
    int image_width_ = 0;
    int image_height_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::int64_t stride_ = 0;
    bool loaded_ = false;
    // A surface whose layout is not the standard one of its depth packs each
    // pixel through its format.
    bool standard_layout_ = true;
    vxp::PixelFormat format_;
    std::string message_;
};

// The file range of a DCT image stream that lies directly on its document's
// file (not inline, not behind another filter or decryption): start offset and
// length of the stream data.
bool dct_file_range(Stream* image, std::int64_t* start, std::int64_t* length);
// The undecoded JPEG data of a DCT image stream, read through the stream below
// the DCT filter as far as the end-of-image marker (an inline image's data is
// followed by the rest of the page's content). False when the stream is not a DCT
// stream or holds more than `limit` bytes.
bool read_dct_bytes(Stream* image, std::vector<std::uint8_t>& bytes,
                    std::size_t limit = z_jpeg_max_stream_bytes);
