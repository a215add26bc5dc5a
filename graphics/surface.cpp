/*
 * Draws on software rasters for windows and for memory, and keeps the state they share: display
 * modes, picture loaders, cached bitmaps and the last error text. Drawing calls add the origin to
 * their coordinates and go to target_, the raster in back_buffer_; swap presents that raster in
 * the window, while a memory surface has nothing to present. Colours are packed in the surface's
 * pixel format before they reach the raster. load_bitmap looks in the shared cache before
 * load_picture reads the file. Failures of the raster or the platform are noted with note_error
 * and then thrown by raise_graphics_error. init_graphics_system has to run before pictures are
 * loaded by extension, and exit_graphics_system empties the cache.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/file_system.h"
#include "platform/picture.h"
#include "platform/present.h"
#include "platform/raster_pixel.h"
#include "system/application.h"
#include "windows/window_core.h"

// The second number is the parent's id, so 167 hangs below the 256 registered here.
VX_REGISTER_CLASS(256, 236);
VX_REGISTER_CLASS(167, 256);

namespace {

// A bitmap is the same picture only when it comes from the same bytes, carries
// the same colour key and is held in the same format.
using CacheKey = std::pair<std::string, std::array<std::uint32_t, 17>>;

struct GraphicsState {
    bool initialised = false;
    bool kit_ready = false;
    std::vector<zDisplayMode> modes;
    // An index into modes, or -1 when no mode was chosen.
    int chosen_mode = -1;
    // Positions 0-3 choose the loader.
    std::vector<zString> extensions;
    // The cache owns the bitmaps; load_bitmap hands out bare pointers that end with their entry.
    std::map<CacheKey, std::unique_ptr<zBitmap>> cache;
    // Tells whether global_format and global_bits have been fetched; they are asked for on first
    // use and kept until shut-down.
    bool have_global_format = false;
    vxp::PixelFormat global_format;
    int global_bits = 0;
    // The text of the kit's last failure.
    std::string last_error = "No error";
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
GraphicsState& state() {
    static GraphicsState s;
    return s;
}

void note_error(const std::string& text) {
    state().last_error = text;
}

// Belongs directly after the failing raster call, as it reads the raster's most recent result.
void note_raster_error() {
    note_error(vxp::raster_result_text(vxp::raster_last_result()));
}

// The values are positions in the extension list, so they must keep the order in which
// init_graphics_system fills it.
enum class Loader { bmp = 0, jpg = 1, jpeg = 2, pcx = 3 };

// "photo.JPG" gives "jpg", found at position 1, and so Loader::jpg. A name without a dot or with
// an unlisted extension is taken as a BMP, and so is any name while the list is empty.
Loader loader_for(const zString& name) {
    zUInt32 dot = 0;
    if (!name.rfind_char('.', 1, &dot)) return Loader::bmp;
    zString extension = name.substring(dot + 1).to_lower();
    const std::vector<zString>& list = state().extensions;
    // The bound of 4 keeps the cast within the enumerators should the list grow.
    for (std::size_t i = 0; i < list.size() && i < 4; ++i) {
        if (list[i] == extension) return static_cast<Loader>(i);
    }
    return Loader::bmp;
}

// The default 0, 0 is no range and means the whole file. Equal bounds such as 5, 5 are no range
// either.
bool is_range(int first, int last) {
    return first > 0 && last > 0 && first < last;
}

void register_hooks() {
    set_graphics_startup(&init_graphics_system);
    set_graphics_shutdown(&exit_graphics_system);
}

// The comma expression registers the hooks during static initialisation; the true merely gives the
// constant a value.
const bool hooks_registered = (register_hooks(), true);

// The record a source's pixels are held in: a kit surface's own, which may be
// any layout the raster accepts; for any other surface the depth's standard one.
vxp::PixelFormat source_format(const zSurfaceBase& source, int bits_per_pixel) {
    if (const auto* kit = dynamic_cast<const zSurface*>(&source)) {
        if (const vxp::Raster* target = kit->get_draw_target()) return target->format();
    }
    vxp::PixelFormat format;
    vxp::standard_pixel_format(bits_per_pixel, &format);
    return format;
}

}  // namespace

// ---- start-up and shut-down

void init_graphics_system() {
    GraphicsState& s = state();
    // A second run would append the modes and the extensions again.
    if (s.initialised) return;
    (void)hooks_registered;
    // Modes with fewer than two pages cannot flip and are left out.
    for (const vxp::DisplayModeInfo& m : vxp::display_modes()) {
        if (m.pages < 2) continue;
        s.modes.push_back(zDisplayMode{m.width, m.height, m.bits_per_pixel, m.pages});
    }
    const zDisplayMode* best = find_best_mode(s.modes, 0, 800, 0, 600, 15, 32);
    // The result points into s.modes, so the subtraction gives its position: a pointer to the
    // third entry becomes 2.
    s.chosen_mode = best ? static_cast<int>(best - s.modes.data()) : -1;
    // The order must match the Loader values.
    for (const char* e : {"bmp", "jpg", "jpeg", "pcx"}) s.extensions.emplace_back(e);
    s.initialised = true;
}

// Destroys the bitmaps that load_bitmap handed out, so nobody may use them afterwards. With the
// flags cleared, a later init_graphics_system starts anew and the display format is asked for
// again.
void exit_graphics_system() {
    GraphicsState& s = state();
    s.cache.clear();
    s.modes.clear();
    s.chosen_mode = -1;
    s.extensions.clear();
    s.have_global_format = false;
    s.kit_ready = false;
    s.initialised = false;
}

bool graphics_system_initialised() {
    return state().initialised;
}

void set_display_mode(const zDisplayMode*) {
    // Windowed output needs nothing more of the kit than being ready.
    state().kit_ready = true;
}

const zDisplayMode* is_full_screen() {
    return nullptr;
}

const std::vector<zDisplayMode>& get_display_modes() {
    return state().modes;
}

// The pointer leads into the mode list and is valid until shut-down clears it.
const zDisplayMode* get_chosen_display_mode() {
    GraphicsState& s = state();
    return s.chosen_mode >= 0 ? &s.modes[static_cast<std::size_t>(s.chosen_mode)] : nullptr;
}

// The depth is optional: a null pointer is skipped. The reference leads to the shared state, so a
// caller that must outlast shut-down keeps a copy, as the surfaces do.
const vxp::PixelFormat& get_global_pixel_format(int* bits_per_pixel) {
    GraphicsState& s = state();
    if (!s.have_global_format) {
        s.global_format = vxp::display_pixel_format();
        s.global_bits = vxp::display_bits_per_pixel;
        s.have_global_format = true;
    }
    if (bits_per_pixel) *bits_per_pixel = s.global_bits;
    return s.global_format;
}

// Does not return. The text is whatever was noted last, so a caller notes its own failure first.
void raise_graphics_error() {
    throw zSimpleEx(zString(160, "Graphics error: %s\n", state().last_error.c_str()), 3);
}

std::size_t bitmap_cache_size() {
    return state().cache.size();
}

// ---- zSurface

zSurface::zSurface(zWindow* window, vxp::WindowHandle handle)
    : zSurfaceBase(window), handle_(handle), font_(zFont::default_font()) {
    vxp::Rect client;
    if (!vxp::get_client_rect(handle, client)) {
        note_error(vxp::error_text(vxp::get_last_error()));
        raise_graphics_error();
    }
    // A client area without width or height, as a minimised window may have, still gets a raster
    // of one pixel.
    width_ = std::max(1, client.width());
    height_ = std::max(1, client.height());
    // The format and depth must be set before make_context, which reads both members.
    format_ = get_global_pixel_format(&bits_per_pixel_);
    back_buffer_ = make_context(width_, height_);
    target_ = back_buffer_.get();
    // Comes after the steps above that can throw, so this line does not leave a half-built surface
    // current.
    current_surface = this;
    reset_state(z_solid_line);
}

zSurface::zSurface(const zFont& font, int bits_per_pixel, const vxp::PixelFormat& format, int width,
                   int height)
    : zSurfaceBase(nullptr), format_(format), font_(font), bits_per_pixel_(bits_per_pixel) {
    // The drawing state is not set up here; the zMemorySurface constructor calls reset_state once
    // this part exists.
    width_ = width;
    height_ = height;
    back_buffer_ = make_context(width_, height_);
    target_ = back_buffer_.get();
}

zSurface::~zSurface() {
    // The base forgets the current surface; the contexts go with their owners.
    target_ = nullptr;
    // The device context borrows the raster that back_buffer_ owns, so the pointer is dropped
    // before the raster goes.
    dc_.target = nullptr;
    dc_held_ = false;
}

zString zSurface::get_class_name() const {
    return zString("zSurface");
}

zObjectBase* zSurface::new_instance(int) const {
    throw_new_instance_not_allocated("zSurface");
}

// The raster gets this surface's depth and format. The result is never null: a failure is noted
// and thrown.
std::unique_ptr<vxp::Raster> zSurface::make_context(int width, int height) const {
    std::unique_ptr<vxp::Raster> context =
        vxp::Raster::create(width, height, bits_per_pixel_, &format_);
    if (!context) {
        note_raster_error();
        raise_graphics_error();
    }
    return context;
}

// Brings a new raster into line with the surface: it takes over the pattern given, the write mode
// and the colours.
void zSurface::reset_state(std::uint16_t pattern) {
    target_->reset_pattern_counter();
    target_->set_line_pattern(pattern);
    target_->set_write_mode(write_mode_);
    // With the flag cleared, acquire_dc fills the device context anew instead of keeping the old
    // one.
    dc_held_ = false;
    acquire_dc();
    // A colour already chosen survives the change of raster; one not yet valid falls back to a
    // system colour.
    set_colour(colour_.is_valid() ? colour_ : zColour::window_text_colour);
    set_back_colour(back_colour_.is_valid() ? back_colour_ : zColour::desktop_colour);
    dc_.background_mode = vxp::BackgroundMode::transparent;
}

void zSurface::replace_target(std::unique_ptr<vxp::Raster> context) {
    // Read before the move below, which destroys the old raster and the pattern kept in it. The
    // clip is not carried over.
    std::uint16_t pattern = target_->line_pattern();
    back_buffer_ = std::move(context);
    target_ = back_buffer_.get();
    width_ = target_->width();
    height_ = target_->height();
    reset_state(pattern);
}

// The address belongs to the current raster and is stale once resize has replaced it.
std::uint8_t* zSurface::get_memory_ptr() {
    return target_->data();
}

void zSurface::clear() {
    target_->clear();
}

void zSurface::set_pixel(int x, int y) {
    target_->pixel(x + origin_x_, y + origin_y_);
}

void zSurface::begin_pixels() {
    target_->begin_direct();
}

// Uses the raster's fast path and belongs between begin_pixels and end_pixels, as in
// transcribe_half_pixels.
void zSurface::put_pixel(int x, int y) {
    target_->fast_pixel(x + origin_x_, y + origin_y_);
}

void zSurface::end_pixels() {
    target_->end_direct();
}

void zSurface::line(int x1, int y1, int x2, int y2) {
    target_->line(x1 + origin_x_, y1 + origin_y_, x2 + origin_x_, y2 + origin_y_);
}

void zSurface::horizontal_line(int x, int y, int length) {
    // The length counts the starting pixel: from x = 10 a length of 5 gives the end 14, and -5
    // gives 6.
    int end = length < 0 ? x + length + 1 : x + length - 1;
    line(x, y, end, y);
}

void zSurface::vertical_line(int x, int y, int length) {
    int end = length < 0 ? y + length + 1 : y + length - 1;
    line(x, y, x, end);
}

// The flag chooses the corner: from (0, 0) to (5, 3) the path turns at (0, 3) when it is set and
// at (5, 0) otherwise.
void zSurface::corner_line(int x1, int y1, int x2, int y2, bool flag) {
    if (flag) {
        line(x1, y1, x1, y2);
        line(x1, y2, x2, y2);
    } else {
        line(x1, y1, x2, y1);
        line(x2, y1, x2, y2);
    }
}

// The raster takes two corners instead of a size: x = 10 and w = 20 with an origin of 5 become 15
// and 35. The filled and round shapes below convert in the same way.
void zSurface::rectangle(int x, int y, int w, int h) {
    x += origin_x_;
    y += origin_y_;
    target_->rectangle(x, y, x + w, y + h);
}

void zSurface::fill_rectangle(int x, int y, int w, int h) {
    x += origin_x_;
    y += origin_y_;
    // The raster combines every pixel in the write mode itself.
    target_->fill_rectangle(x, y, x + w, y + h);
}

void zSurface::ellipse(int x, int y, int w, int h) {
    x += origin_x_;
    y += origin_y_;
    target_->ellipse(x, y, x + w, y + h);
}

void zSurface::fill_ellipse(int x, int y, int w, int h) {
    x += origin_x_;
    y += origin_y_;
    target_->fill_ellipse(x, y, x + w, y + h);
}

void zSurface::arc(int x, int y, int w, int h, int start_angle, int end_angle) {
    x += origin_x_;
    y += origin_y_;
    // The raster's angles are mirrored about the diagonal, and the ends change places to stay in
    // ascending order: 0 to 45 becomes 45 to 90.
    target_->arc(x, y, x + w, y + h, 90 - end_angle, 90 - start_angle);
}

void zSurface::fill_arc(int x, int y, int w, int h, int start_angle, int end_angle) {
    x += origin_x_;
    y += origin_y_;
    target_->pie(x, y, x + w, y + h, 90 - end_angle, 90 - start_angle);
}

void zSurface::text(const zString& string, int x, int y, int start, int count, int width) {
    // A start outside the string draws nothing, which also covers the empty string.
    if (start < 0 || static_cast<zUInt32>(start) >= string.length()) return;
    zUInt32 first = static_cast<zUInt32>(start);
    zUInt32 rest = string.length() - first;
    // A negative count or one past the end means the rest: "Hello" from 1 with a count of 10 draws
    // four characters.
    zUInt32 n =
        (count < 0 || static_cast<zUInt32>(count) > rest) ? rest : static_cast<zUInt32>(count);
    zDependentFontBase* font = font_.get_font();
    if (n == 0 || font == nullptr) return;
    std::uint32_t colour = pack(colour_);
    x += origin_x_;
    y += origin_y_;
    // Without a width the run is drawn as it is, and no measuring is needed.
    if (width == INT_MAX) {
        font->draw(*target_, x, y, string, first, static_cast<int>(n), colour);
        return;
    }
    // Fit the run: tighten the character spacing while the run is more than a
    // quarter of its blanks too wide, then spread the difference over the blanks.
    int blanks = static_cast<int>(string.count_char(' ', first, first + n));
    int blank = font->get_width(zString(" "));
    // The minus applies before the shift. With a blank 4 wide and 5 blanks the limit is -20 >> 2 =
    // -5 and the floor is -5 >> 1 = -3, so tightening stops once the run is at most 5 too wide or
    // the spacing has reached -3.
    int limit = -(blank * blanks) >> 2;
    int floor = (-1 - blank) >> 1;
    int own_extra = font->get_character_extra();
    int extra = own_extra;
    int run = font->get_width(string, first, static_cast<int>(n));
    while (width - run < limit && extra > floor) {
        font->set_character_extra(--extra);
        run = font->get_width(string, first, static_cast<int>(n));
    }
    // The spacing was changed on the font object itself, so it is put back both after drawing and
    // when drawing throws; otherwise later text in this font would stay tightened.
    try {
        font->draw(*target_, x, y, string, first, static_cast<int>(n), colour,
                   blanks > 0 ? width - run : 0, blanks);
    } catch (...) {
        if (extra != own_extra) font->set_character_extra(own_extra);
        throw;
    }
    if (extra != own_extra) font->set_character_extra(own_extra);
}

void zSurface::bitmap(const zBitmapBase& bitmap, int x, int y, int w, int h) {
    const auto* b = dynamic_cast<const zBitmap*>(&bitmap);
    // A bitmap of another kind, or one without pixels, draws nothing.
    if (!b || !b->get_context()) return;
    const vxp::Raster& picture = *b->get_context();
    x += origin_x_;
    y += origin_y_;
    // The key was packed when the bitmap was loaded and is compared with the picture's pixels as
    // they are.
    std::uint32_t key = b->get_colour_key();
    vxp::stretch_copy(*target_, picture, vxp::RasterRect{0, 0, picture.width(), picture.height()},
                      vxp::RasterRect{x, y, x + w, y + h}, b->has_colour_key() ? &key : nullptr);
}

void zSurface::bitmap(const zBitmapBase& bitmap, int x, int y) {
    const auto* b = dynamic_cast<const zBitmap*>(&bitmap);
    if (!b || !b->get_context()) return;
    const vxp::Raster& picture = *b->get_context();
    vxp::RasterRect whole{0, 0, picture.width(), picture.height()};
    x += origin_x_;
    y += origin_y_;
    // Pixels of the key colour are left out. The write mode is handed on for the plain copy alone.
    if (b->has_colour_key()) {
        vxp::copy_keyed(*target_, picture, whole, x, y, b->get_colour_key());
    } else {
        vxp::copy_bits(*target_, picture, whole, x, y, write_mode_);
    }
}

void zSurface::transcribe(zSurfaceBase& source, int x, int y, int w, int h, const zColour* key,
                          int source_x, int source_y, int source_w, int source_h) {
    // The pixels are read from the source's raster, so a source that is no zSurface is refused
    // with an exception.
    auto* kit = dynamic_cast<zSurface*>(&source);
    if (!kit) {
        vxp::set_last_error(vxp::error::invalid_parameter);
        throw zSimpleEx(win32_error_text(zString("zSurface::transcribe")), 3);
    }
    if (source_w == INT_MAX) source_w = source.get_width();
    if (source_h == INT_MAX) source_h = source.get_height();
    // Decided before w and h are filled in, while INT_MAX still tells that no size was given. From
    // a source of 200 × 50, a width of 100 without a height is stretched to 100 × 50.
    bool unscaled = (w == INT_MAX && h == INT_MAX) || (w == source_w && h == source_h);
    if (w == INT_MAX) w = source_w;
    if (h == INT_MAX) h = source_h;
    x += origin_x_;
    y += origin_y_;
    const vxp::Raster& from = *kit->get_draw_target();
    vxp::RasterRect rect{source_x, source_y, source_x + source_w, source_y + source_h};
    // The key is a colour of the source's pixels.
    std::uint32_t packed = key ? kit->pack(*key) : 0;
    if (!unscaled) {
        vxp::stretch_copy(*target_, from, rect, vxp::RasterRect{x, y, x + w, y + h},
                          key ? &packed : nullptr);
    } else if (key) {
        vxp::copy_keyed(*target_, from, rect, x, y, packed);
    } else {
        vxp::copy_bits(*target_, from, rect, x, y, write_mode_);
    }
}

// Halves a picture by averaging blocks of 2 × 2 pixels. It needs just the base interface of the
// target, whose drawing colour is left at that of the last pixel written.
void transcribe_half_pixels(zSurfaceBase& target, zSurfaceBase& source, int x, int y, int w,
                            int h) {
    const int bits = source.get_bits_per_pixel();
    const int bytes = vxp::bytes_per_pixel(bits);
    // A depth without a whole pixel size cannot be read byte by byte, so nothing is drawn.
    if (bytes == 0) return;
    const std::uint8_t* memory = source.get_memory_ptr();
    if (!memory) return;
    // Every 2 × 2 block read must lie inside the source.
    w = std::min(w, source.get_width() / 2);
    h = std::min(h, source.get_height() / 2);
    if (w <= 0 || h <= 0) return;
    // Pixels are decoded as the raster decodes them everywhere else, so that a
    // block of one colour comes out as a plain copy would show it.
    const vxp::PixelFormat format = source_format(source, bits);
    // Held in 64 bits so that the row offsets below are computed in 64 bits too.
    const std::int64_t stride = source.get_stride();
    target.begin_pixels();
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* row0 = memory + (2 * j) * stride;
        const std::uint8_t* row1 = row0 + stride;
        for (int i = 0; i < w; ++i) {
            // Two neighbours from each of two rows: at 4 bytes a pixel, i = 3 reads the offsets 24
            // and 28 in both.
            const std::uint8_t* p[4] = {row0 + 2 * i * bytes, row0 + (2 * i + 1) * bytes,
                                        row1 + 2 * i * bytes, row1 + (2 * i + 1) * bytes};
            unsigned r = 0, g = 0, b = 0;
            for (const std::uint8_t* q : p) {
                std::uint8_t red, green, blue;
                vxp::unpack_colour(format, vxp::raster_detail::load_pixel(q, bytes), &red, &green,
                                   &blue);
                r += red;
                g += green;
                b += blue;
            }
            // Four values sum to at most 1020, so the shift stays within 255. It rounds down: 10,
            // 10, 10 and 13 sum to 43 and give 10.
            target.set_colour(zColour(static_cast<std::uint8_t>(r >> 2),
                                      static_cast<std::uint8_t>(g >> 2),
                                      static_cast<std::uint8_t>(b >> 2)));
            target.put_pixel(x + i, y + j);
        }
    }
    target.end_pixels();
}

void zSurface::transcribe_half(zSurfaceBase& source, int x, int y, int w, int h) {
    transcribe_half_pixels(*this, source, x, y, w, h);
}

// The new surface takes its font and pixel format from this one, and the caller owns it.
zSurfaceBase* zSurface::create_memory_surface_new(int w, int h) {
    zMemorySurface* made = new (std::nothrow) zMemorySurface(*this, w, h);
    if (!made) throw_new_instance_not_allocated("zMemorySurface");
    return made;
}

std::unique_ptr<vxp::Raster> zSurface::load_picture(const zString& name, int& width, int& height,
                                                    int first, int last) {
    std::string path(name.c_str(), name.length());
    std::string error;
    std::unique_ptr<vxp::Raster> picture;
    // A byte range is read by the range loader without a look at the extension.
    if (is_range(first, last)) {
        vxp::fs::FileHandle file = vxp::fs::open_file(path, vxp::fs::OpenOptions{});
        if (file == vxp::fs::invalid_file) {
            throw zSimpleEx(
                zString(512, "zSurface::load_picture - file \"%s\" not found.", path.c_str()), 3);
        }
        // Both ends belong to the range: 101 to 300 is 200 bytes. The cast comes first, so the
        // length is computed in 64 bits.
        picture = vxp::load_picture_range(file, static_cast<std::uint64_t>(first),
                                          static_cast<std::uint64_t>(last) - first + 1,
                                          bits_per_pixel_, format_, &error);
        // Closed before the result is checked, so a picture that cannot be decoded leaves no open
        // handle.
        vxp::fs::close_file(file);
    } else {
        switch (loader_for(name)) {
            case Loader::jpg:
            case Loader::jpeg:
                // Decoded elsewhere into the empty context.
                return make_context(width, height);
            case Loader::pcx:
                picture = vxp::load_picture_file(path, vxp::PictureType::pcx, bits_per_pixel_,
                                                 format_, &error);
                break;
            case Loader::bmp:
                picture = vxp::load_picture_file(path, vxp::PictureType::bmp, bits_per_pixel_,
                                                 format_, &error);
                break;
        }
    }
    if (!picture) {
        note_error(error);
        raise_graphics_error();
    }
    // The size is reported from the decoded picture; what the caller passed in is overwritten.
    width = picture->width();
    height = picture->height();
    return picture;
}

zBitmapBase* zSurface::load_bitmap(const zString& name, const zColour* key, int first, int last) {
    // Bounds that form no range all become 0, 0, so such calls share the entry for the whole file.
    if (!is_range(first, last)) first = last = 0;
    // The key is packed in this surface's format, the one the picture is decoded into.
    std::uint32_t packed = key ? pack(*key) : 0;
    // The 1 or 0 before the packed key tells a key that packs to 0 from no key at all. The 17
    // numbers fill the array of CacheKey, which must grow with any value added here.
    CacheKey cache_key{
        std::string(name.c_str(), name.length()),
        {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), key ? 1u : 0u, packed,
         static_cast<std::uint32_t>(bits_per_pixel_), format_.red_mask, format_.green_mask,
         format_.blue_mask, format_.reserved_mask, format_.red_position, format_.red_adjust,
         format_.green_position, format_.green_adjust, format_.blue_position, format_.blue_adjust,
         format_.reserved_position, format_.reserved_adjust}};
    auto& cache = state().cache;
    auto found = cache.find(cache_key);
    // A hit does not touch the file, so a changed picture is not noticed while its entry lives.
    if (found != cache.end()) return found->second.get();
    int width = 0, height = 0;
    // Loaded before anything enters the cache, so a failure leaves no entry behind.
    std::unique_ptr<vxp::Raster> picture = load_picture(name, width, height, first, last);
    auto* made = new (std::nothrow) zBitmap(name, std::move(picture), key != nullptr, packed);
    if (!made) throw_new_instance_not_allocated("zBitmap");
    // The cache becomes the owner; callers must not delete the bitmap.
    cache.emplace(std::move(cache_key), std::unique_ptr<zBitmap>(made));
    return made;
}

void zSurface::swap() {
    if (!vxp::present_in_place(handle_, *back_buffer_)) {
        note_error(vxp::error_text(vxp::get_last_error()));
        raise_graphics_error();
    }
}

void zSurface::resize(int w, int h) {
    if (w == width_ && h == height_) return;
    // The window's client size decides; the arguments only say that it changed.
    vxp::Rect client;
    if (!vxp::get_client_rect(handle_, client)) {
        note_error(vxp::error_text(vxp::get_last_error()));
        raise_graphics_error();
    }
    // The new raster is made before replace_target runs, so a failure leaves the old one in use.
    // What was drawn is not copied over.
    replace_target(make_context(std::max(1, client.width()), std::max(1, client.height())));
    make_current();
}

void zSurface::make_current() {
    if (current_surface != this) current_surface = this;
}

void zSurface::set_font(const zFont& font) {
    // A font sharing its data with the current one changes nothing, so the assignment is skipped.
    if (font_.shares_with(font)) return;
    font_ = font;
    acquire_dc();
}

// The number depends on format_, so a packed colour is valid just for rasters of the same format.
std::uint32_t zSurface::pack(const zColour& colour) const {
    return vxp::pack_colour(format_, colour.get_red(), colour.get_green(), colour.get_blue());
}

void zSurface::set_colour(const zColour& colour) {
    // Kept unpacked as well, for get_colour, for text and for reset_state to apply to a new
    // raster.
    colour_ = colour;
    target_->set_colour(pack(colour));
    acquire_dc();
}

void zSurface::set_back_colour(const zColour& colour) {
    back_colour_ = colour;
    target_->set_back_colour(pack(colour));
}

void zSurface::set_write_mode(int mode) {
    // Kept beside the raster's own copy because bitmap and transcribe pass it to copy_bits and
    // reset_state applies it again.
    write_mode_ = mode;
    target_->set_write_mode(mode);
}

void zSurface::set_line_style(std::uint16_t pattern) {
    // The counter goes back first, so the new pattern does not continue at the old one's position.
    target_->reset_pattern_counter();
    target_->set_line_pattern(pattern);
}

std::uint16_t zSurface::get_line_style() const {
    return target_->line_pattern();
}

// Affects later calls alone. The clip is held in raster coordinates and stays put: set at 0 under
// an origin of 10, it is answered as -20 once the origin is 30.
void zSurface::set_origin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
}

void zSurface::set_clip(int left, int top, int right, int bottom) {
    target_->set_clip(
        vxp::RasterRect{left + origin_x_, top + origin_y_, right + origin_x_, bottom + origin_y_});
}

zRectangle zSurface::get_clip() const {
    const vxp::RasterRect& c = target_->clip();
    return zRectangle(c.left - origin_x_, c.top - origin_y_, c.right - origin_x_,
                      c.bottom - origin_y_);
}

// The result points at a member, so it lives as long as the surface, and its target follows the
// current raster.
vxp::DeviceContext* zSurface::get_dc() {
    acquire_dc();
    return &dc_;
}

// Answers true when the context had to be filled and false when it already led to the current
// raster.
bool zSurface::acquire_dc() {
    if (dc_held_ && dc_.target == target_) return false;
    dc_.target = target_;
    dc_.background_mode = vxp::BackgroundMode::transparent;
    dc_held_ = true;
    return true;
}

void zSurface::set_title(const zString&) {}

// ---- zMemorySurface

namespace {

struct TemplateFormat {
    int bits = 0;
    vxp::PixelFormat format;
};

// A kit surface passes on its own depth and format; another kind of template yields those of the
// display.
TemplateFormat template_format(const zSurfaceBase& templ) {
    TemplateFormat t;
    if (const auto* kit = dynamic_cast<const zSurface*>(&templ)) {
        t.bits = kit->get_bits_per_pixel();
        t.format = kit->get_pixel_format();
    } else {
        t.format = get_global_pixel_format(&t.bits);
    }
    return t;
}

}  // namespace

// INT_MAX for a dimension takes it from the template. The font and the pixel format come from
// there as well, the pixels do not.
zMemorySurface::zMemorySurface(const zSurfaceBase& templ, int width, int height)
    : zSurface(templ.get_font(), template_format(templ).bits, template_format(templ).format,
               width == INT_MAX ? templ.get_width() : width,
               height == INT_MAX ? templ.get_height() : height) {
    // Made current to be set up, then the previous surface is current again.
    zSurfaceBase* previous = current_surface;
    current_surface = this;
    reset_state(z_solid_line);
    current_surface = previous;
}

zString zMemorySurface::get_class_name() const {
    return zString("zMemorySurface");
}

zObjectBase* zMemorySurface::new_instance(int copy) const {
    // Only a copy can be made, since a new surface needs a template to take its format from.
    if (copy != 1) throw_new_instance_not_allocated("zMemorySurface");
    auto* made = new (std::nothrow) zMemorySurface(*this, width_, height_);
    if (!made) throw_new_instance_not_allocated("zMemorySurface");
    // Format and size are the same on both sides, so the rows line up and the block can be copied
    // whole. The origin, clip and colours are not taken over.
    std::copy(target_->data(), target_->data() + target_->stride() * height_,
              made->target_->data());
    return made;
}

// There is no window to present to, so the pixels simply stay in memory.
void zMemorySurface::swap() {}

// Here the arguments decide the size, with at least one pixel each way. The old contents are lost,
// and the previously current surface is restored even when the new raster cannot be made.
void zMemorySurface::resize(int w, int h) {
    if (w == width_ && h == height_) return;
    zSurfaceBase* previous = current_surface;
    current_surface = this;
    try {
        replace_target(make_context(std::max(w, 1), std::max(h, 1)));
    } catch (...) {
        current_surface = previous;
        throw;
    }
    current_surface = previous;
}
