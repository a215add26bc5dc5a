/*
 * Paints the pages that the PDF interpreter walks through onto a memory surface made from the
 * target, then copies that surface to the target and swaps it. State callbacks cache colours,
 * flatness and the current font, and the path, text and image callbacks paint from that cache.
 * Drawing runs under a shared error latch: an exception sets it, and while it is held further
 * drawing does nothing. startPage has to come before a page's drawing, since it makes the surface
 * and drops the former page's text items. Upright text drawn without smoothing is also kept as
 * items, which find_text redraws in swapped colours. Fonts come from a use-counted cache, because
 * items may outlive a font's place in it.
 */
#include "pdfview/pdf_output_dev.h"

#include <Object.h>
//
#include <GfxFont.h>
#include <GfxState.h>
#include <Stream.h>
#include <goo/GooString.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "pdfview/jpeg_image.h"
#include "pdfview/pdf_library.h"
#include "pdfview/pdf_stream.h"
#include "platform/raster.h"

VX_REGISTER_CLASS(342, 39);

namespace {

constexpr int printer_surface_class = 344;
// Font flags of a descriptor.
constexpr int flag_fixed_pitch = 1;
constexpr int flag_serif = 2;
constexpr int flag_script = 8;
constexpr int flag_non_symbolic = 32;
constexpr int flag_italic = 0x40;
constexpr int flag_force_bold = 0x40000;
constexpr int max_face_length = 32;
// Bézier curves are cut into at most 2^6 pieces.
constexpr int max_curve_depth = 6;

// Blue frames search hits; red frames selected text and the white boxes put in place of pictures
// when images are switched off.
const zColour blue(0, 0, 255);
const zColour red(255, 0, 0);
const zColour white(255, 255, 255);

// v + 0.5 truncated toward zero, kept within ±2^29 so that a box's edges
// can be added (documents may give any transformation).
int nearest(double v) {
    // The first test is negated so that a NaN, which fails every comparison, also ends at the
    // lower limit instead of reaching the cast. Because the cast truncates, 2.5 gives 3 and -1.6
    // gives -1, while -1.2 gives 0.
    constexpr double limit = 1 << 29;
    const double r = v + 0.5;
    if (!(r > -limit)) return -(1 << 29);
    if (r > limit) return 1 << 29;
    return static_cast<int>(r);
}

// Truncates without rounding, so 12.9 gives 12. Results stay within half the int range, which
// leaves room to add or subtract two of them; a NaN takes the lower limit.
int to_int(double v) {
    if (!(v > INT_MIN / 2)) return INT_MIN / 2;
    if (v > INT_MAX / 2) return INT_MAX / 2;
    return static_cast<int>(v);
}

// Device coordinates are kept in 16 bits.
int device_coordinate(double v) {
    const double r = std::trunc(v + 0.5);
    return static_cast<int>(std::clamp(r, -32768.0, 32767.0));
}

// Components are clamped to 0..1 before scaling, so an out-of-range colour cannot wrap in 8 bits.
// The product is truncated: 0.5 * 255 = 127.5 becomes 127.
zColour rgb_colour(const GfxRGB& rgb) {
    auto channel = [](GfxColorComp c) {
        return static_cast<std::uint8_t>(std::clamp(colToDbl(c), 0.0, 1.0) * 255);
    };
    return zColour(channel(rgb.r), channel(rgb.g), channel(rgb.b));
}

// Has to be called from inside a catch block: the bare throw raises the exception being handled
// again so that its type can be sorted here, and with none in flight the program would be
// terminated.
void latch_current_exception() {
    try {
        throw;
    } catch (const zSimpleEx& e) {
        zPDFLibrary::latch(e.get_message().c_str());
    } catch (const std::exception& e) {
        zPDFLibrary::latch(e.what());
    } catch (...) {
        zPDFLibrary::latch("Unknown error while rendering the page");
    }
}

// Runs a device operation unless the latch is held; what it throws is latched.
template <typename F>
void guarded(F&& f) {
    // Testing the latch first keeps the earliest error: once something is latched, later
    // operations of the page do not run and cannot add a message of their own.
    if (zPDFLibrary::latched()) return;
    try {
        f();
    } catch (...) {
        latch_current_exception();
    }
}

// The string's advance in text space, as the interpreter moves the text
// position after it.
double string_advance(GfxState* state, const GfxFont& font, const GooString* string) {
    const char* p = string->c_str();
    int length = string->getLength();
    double sum = 0;
    int characters = 0, spaces = 0;
    while (length > 0) {
        CharCode code;
        const Unicode* u = nullptr;
        int u_length = 0;
        double dx = 0, dy = 0, ox = 0, oy = 0;
        const int n = font.getNextChar(p, length, &code, &u, &u_length, &dx, &dy, &ox, &oy);
        // A code that consumes no bytes would keep length from falling, so the loop ends there
        // with the sum so far.
        if (n <= 0) break;
        sum += dx;
        // Word spacing counts only for a blank coded as a single byte; a 32 inside a longer code
        // does not get it.
        if (n == 1 && *p == ' ') ++spaces;
        ++characters;
        p += n;
        length -= n;
    }
    // Glyph widths are for a font of size 1, so only they are multiplied by the size. Widths
    // summing to 1.25 at size 10, with 3 characters, character space 1, one blank with word space
    // 2 and scaling 0.5, give (12.5 + 3 + 2) * 0.5 = 8.75.
    return (sum * state->getFontSize() + characters * state->getCharSpace() +
            spaces * state->getWordSpace()) *
           state->getHorizScaling();
}

// Length of the text matrix's unit vector through the transformation.
double device_scale(const double* t, const double* m, double x, double y) {
    // The text matrix is applied first, then the page transformation; translations are left out
    // because a length does not depend on them. With m scaling by 2 and t by 1.5, the vector (1,
    // 0) gives 3.
    const double ux = m[0] * x + m[2] * y, uy = m[1] * x + m[3] * y;
    return std::hypot(ux * t[0] + uy * t[2], ux * t[1] + uy * t[3]);
}

// Draws a string fitted to its advance. The surface fits a string with blanks
// by spreading the difference over them; one without blanks it could only
// tighten, by a whole pixel a character, so such a string is given the
// whole-pixel character extra that brings its end nearest the advance.
void draw_fitted(zSurfaceBase& surface, const zFont& font, const zString& text, int x, int y,
                 int width) {
    zDependentFontBase* f = font.get_font();
    const int n = static_cast<int>(text.length());
    // Strings of fewer than two characters also go this way, which keeps an empty one from
    // dividing by zero below.
    if (n < 2 || text.count_char(' ') > 0) {
        surface.text(text, x, y, 0, -1, width);
        return;
    }
    const int own = f->get_character_extra();
    // The gap is measured with the font's present extra included, so the correction is added to
    // it. A string of 4 characters measuring 50 for a width of 53 has a gap of 0.75 and gets one
    // more pixel a character, ending at 54.
    const double gap = static_cast<double>(width - f->get_width(text)) / n;
    // The limits keep a substitute face of very different widths from being pulled apart or pushed
    // together beyond reading; the string then misses its advance.
    const int extra = static_cast<int>(std::clamp(std::round(gap), -2.0, 3.0));
    f->set_character_extra(own + extra);
    surface.text(text, x, y);
    // The font object is shared through the cache, so its own extra is put back for the next
    // string.
    f->set_character_extra(own);
}

}  // namespace

// ---- owner

void zPDFDeviceOwner::place_page(int, int) {}

// With this default no string counts as a hit, so a device without an owner frames nothing.
bool zPDFDeviceOwner::match_highlight(const zString&) {
    return false;
}

void zPDFDeviceOwner::append_text(const zString&, const zRectangle&) {}

// ---- font cache

zPDFFontCache::~zPDFFontCache() {
    for (int i = 0; i < count_; ++i) release(entries_[i]);
}

// The cache holds one use of an entry and each text item one more. Whoever lets go last deletes
// it, so an entry pushed out of the cache lives on while an item still needs it for redrawing.
void zPDFFontCache::release(zPDFFontEntry* entry) {
    if (entry && --entry->use_count == 0) delete entry;
}

// Non-symbolic fonts all get one substitute face. Others keep their own name without the subset
// prefix, so "ABCDEF+Wingdings" gives "Wingdings"; a font without a name yields an empty face
// name.
zString zPDFFontCache::face_name(const GfxFont& font) {
    if (font.getFlags() & flag_non_symbolic) return zString("Times New Roman");
    const std::string name = font.getName() ? *font.getName() : std::string();
    const std::size_t plus = name.find('+');
    const std::string face = plus == std::string::npos ? name : name.substr(plus + 1);
    return zString(face.data(),
                   static_cast<zUInt32>(std::min<std::size_t>(face.size(), max_face_length)));
}

// The non-symbolic bit is tested first, as in face_name, so a font given the substitute face gets
// the matching family whatever its serif or script bits say.
int zPDFFontCache::pitch_and_family(int flags) {
    if (flags & flag_non_symbolic) return 16;
    if (flags & flag_script) return 64;
    if (flags & flag_serif) return 32;
    return 16;
}

// Looks an entry up by font object and whole-pixel sizes, and makes one on a miss. Sizes 12.3 and
// 12.9 share an entry. Character spacing and smoothing are not part of the key, so a found entry
// keeps the height and extra it was made with. Returns null when the font cannot be made. The
// caller gets no use of its own: the pointer holds only until a later miss may evict it.
zPDFFontEntry* zPDFFontCache::find(const GfxFont& font, double horizontal_size,
                                   double vertical_size, double character_spacing, bool smoothing) {
    const Ref id = *font.getID();
    const int h = to_int(horizontal_size), v = to_int(vertical_size);
    for (int i = 0; i < count_; ++i) {
        zPDFFontEntry* e = entries_[i];
        if (e->object == id.num && e->generation == id.gen && to_int(e->horizontal_size) == h &&
            to_int(e->vertical_size) == v) {
            // Entries stand in order of last use. A hit at place i shifts the i entries before it
            // down by one, over its own slot, and goes to the front.
            if (i > 0) {
                std::memmove(entries_ + 1, entries_, static_cast<std::size_t>(i) * sizeof(e));
                entries_[0] = e;
            }
            return e;
        }
    }
    const int flags = font.getFlags();
    // Our fonts take the character height, and keep the face's own proportions:
    // the document's widths come in when the string is fitted to its advance.
    const double height = vertical_size * (smoothing ? 2 : 1);
    const int extra = nearest(character_spacing * (smoothing ? 2 : 1));
    zPDFFontEntry* entry = nullptr;
    try {
        auto* made =
            new zTrueTypeFont(face_name(font), height, 0.0, !(flags & flag_fixed_pitch),
                              (flags & flag_force_bold) ? z_fw_bold : z_fw_normal, extra,
                              (flags & flag_italic) != 0, false, pitch_and_family(flags), true);
        // The sizes stored are the undoubled ones, since they are what later look-ups compare
        // with. The use count starts at 1 for the cache itself.
        entry =
            new zPDFFontEntry{id.num, id.gen, horizontal_size, vertical_size, zFont(made, 0), 1};
    } catch (const zSimpleEx&) {
        // The cache has not been touched yet at this point, so a failure leaves its entries and
        // their order intact.
        return nullptr;
    }
    ++fonts_made_;
    // When full, the last entry, the one unused for longest, gives up its place before the shift;
    // without that the memmove would run past the array.
    if (count_ == capacity) release(entries_[--count_]);
    std::memmove(entries_ + 1, entries_, static_cast<std::size_t>(count_) * sizeof(entry));
    entries_[0] = entry;
    ++count_;
    return entry;
}

// ---- text items

zPDFTextItem::zPDFTextItem(const zString& text, const zRectangle& box, zPDFFontEntry* entry,
                           const zColour& normal, const zColour& marked)
    : text_(text), box_(box), entry_(entry), normal_(normal), marked_(marked) {
    // An entry's uses are counted in 16 bits: past that, the item goes
    // without its font rather than let the count wrap.
    if (entry_ && entry_->use_count == UINT16_MAX) entry_ = nullptr;
    // The use taken here is returned in the destructor, so the entry can be drawn again after the
    // cache has dropped it.
    if (entry_) ++entry_->use_count;
}

zPDFTextItem::~zPDFTextItem() {
    zPDFFontCache::release(entry_);
}

zString zPDFTextItem::get_class_name() const {
    return zString("zPDFTextItem");
}

zObjectBase* zPDFTextItem::new_instance(int) const {
    throw_new_instance_not_allocated("zPDFTextItem");
}

void zPDFTextItem::draw(zSurfaceBase& surface, const zColour& background,
                        const zColour& text) const {
    // The caller picks which of the item's two colours is background and which is text, so one
    // method both marks a string and restores it.
    surface.set_colour(background);
    surface.fill_rectangle(box_.get_left(), box_.get_top(), box_.get_width(), box_.get_height());
    if (!entry_) return;
    // As the device drew it: the baseline on the box's bottom edge.
    surface.set_font(entry_->font);
    // The surface takes the top of the character cell, hence the ascent subtracted from the box's
    // bottom edge. Fitting to the box width gives the string the same extent as when it was first
    // drawn.
    surface.set_colour(text);
    draw_fitted(surface, entry_->font, text_, box_.get_left(),
                box_.get_bottom() - entry_->font.get_font()->get_ascent(), box_.get_width());
}

// ---- the device

zPDFOutputDev::zPDFOutputDev(zPDFDeviceOwner* owner, zSurfaceBase* target, const zColour& paper)
    : zPDFImageDev(target),
      owner_(owner ? owner : &default_owner_),
      target_(target),
      paper_(paper),
      font_cache_(std::make_unique<zPDFFontCache>()) {
    // Paths are rebuilt in these vectors for every stroke and fill; clearing keeps their storage,
    // so ordinary paths need no allocation.
    points_.reserve(path_points);
    subpaths_.reserve(path_subpaths);
    polygons_.reserve(path_subpaths);
}

zPDFOutputDev::~zPDFOutputDev() {
    // marked_items_ holds pointers to items that text_items_ owns, so it is emptied without
    // deleting, and before the items go.
    marked_items_.clear();
    delete_items();
    // current_surface is not a member and outlives the device, so it must not go on pointing at
    // the page surface that is destroyed with the members.
    if (current_surface == page_surface_.get()) current_surface = nullptr;
}

void zPDFOutputDev::delete_items() {
    for (zUInt32 i = 0; i < text_items_.length(); ++i) delete text_items_.get(i);
    text_items_.clear();
}

// The page surface, the JPEG reader and the turning surface were made to suit the old target, so
// they are dropped together. Until the next startPage builds a page surface, drawing goes to the
// target itself.
void zPDFOutputDev::set_target(zSurfaceBase* target) {
    target_ = target;
    page_surface_.reset();
    jpeg_.reset();
    turn_surface_.reset();
    surface_ = target;
}

bool zPDFOutputDev::smoothing() const {
    // Pages bound for a printer are drawn into a memory surface made from the
    // printer, which the gadget's smoothing surface (made from its window)
    // cannot be copied to or from; the printer's resolution needs no smoothing.
    return owner_->get_font_smoothing() && owner_->get_smoothing_surface() && surface_ &&
           surface_->get_class_id() != printer_surface_class &&
           !(target_ && target_->get_class_id() == printer_surface_class);
}

// The font pointers belong to the former page and are cleared outside guarded, so that they are
// gone even while the latch is held.
void zPDFOutputDev::startPage(int, GfxState* state, XRef* xref) {
    current_font_ = nullptr;
    current_entry_ = nullptr;
    xref_ = xref;
    guarded([&] {
        double x1, y1, x2, y2;
        state->transform(state->getX1(), state->getY1(), &x1, &y1);
        state->transform(state->getX2(), state->getY2(), &x2, &y2);
        // The transformation may flip or turn the page, which can put either corner first, so only
        // the distances count. Fractions are cut: 612.8 gives 612 pixels.
        const int width = to_int(std::fabs(x2 - x1));
        const int height = to_int(std::fabs(y2 - y1));
        // The product is formed in 64 bits because two large sides would overflow an int. On
        // refusal the former surface and text items stay as they are, and the latch holds back the
        // drawing that follows.
        if (static_cast<long long>(std::max(width, 1)) * std::max(height, 1) > max_page_pixels) {
            zPDFLibrary::latch("zPDFOutputDev::startPage - the page is too large to show");
            return;
        }
        // The surface is reused while the page size stays the same. A side of 0 still gets a
        // surface one pixel wide or high.
        if (!page_surface_ || width != page_width_ || height != page_height_) {
            if (current_surface == page_surface_.get()) current_surface = nullptr;
            page_surface_.reset();
            page_surface_.reset(
                target_->create_memory_surface_new(std::max(width, 1), std::max(height, 1)));
            // A surface of another kind cannot take the JPEG reader's pictures.
            jpeg_.reset();
            turn_surface_.reset();
        }
        if (!page_surface_) {
            zPDFLibrary::latch("zPDFOutputDev::startPage - no page surface");
            return;
        }
        page_width_ = width;
        page_height_ = height;
        surface_ = page_surface_.get();
        // The owner learns the page's size before anything is painted, so it can lay out the page
        // first.
        owner_->place_page(width, height);
        surface_->make_current();
        surface_->set_colour(paper_);
        surface_->fill_rectangle(0, 0, width, height);
        // The marks point into the items deleted next, so they have to go first.
        marked_items_.clear();
        delete_items();
    });
}

void zPDFOutputDev::endPage() {
    guarded([&] { blit(true); });
}

// Copies the whole page surface to the target's origin. Without present the copy is left for the
// caller to show; before any page has a surface this does nothing.
void zPDFOutputDev::blit(bool present) {
    if (!page_surface_ || !target_) return;
    target_->transcribe(*page_surface_, 0, 0);
    if (present) target_->swap();
}

void zPDFOutputDev::reset_font_cache() {
    // current_entry_ takes no use of the entry, so it must be cleared before the cache goes.
    // draw_text finds a new entry through select_font, and entries held by text items survive.
    current_entry_ = nullptr;
    font_cache_ = std::make_unique<zPDFFontCache>();
}

// ---- graphics state

void zPDFOutputDev::record_join_and_cap(GfxState* state) {
    const int join = state->getLineJoin(), cap = state->getLineCap();
    // A document may give any number; what lies outside 0 to 2 is recorded as 0.
    line_join_ = join >= 0 && join <= 2 ? join : 0;
    line_cap_ = cap >= 0 && cap <= 2 ? cap : 0;
}

void zPDFOutputDev::updateAll(GfxState* state) {
    record_join_and_cap(state);
    updateFlatness(state);
    updateFillColor(state);
    updateStrokeColor(state);
    updateFont(state);
}

void zPDFOutputDev::updateLineDash(GfxState* state) {
    record_join_and_cap(state);
}
void zPDFOutputDev::updateLineJoin(GfxState* state) {
    record_join_and_cap(state);
}
void zPDFOutputDev::updateLineCap(GfxState* state) {
    record_join_and_cap(state);
}
void zPDFOutputDev::updateMiterLimit(GfxState* state) {
    record_join_and_cap(state);
}
void zPDFOutputDev::updateLineWidth(GfxState* state) {
    record_join_and_cap(state);
}

void zPDFOutputDev::updateFlatness(GfxState* state) {
    flatness_ = state->getFlatness();
}

void zPDFOutputDev::updateFillColor(GfxState* state) {
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    fill_colour_ = rgb_colour(rgb);
}

void zPDFOutputDev::updateStrokeColor(GfxState* state) {
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    stroke_colour_ = rgb_colour(rgb);
}

void zPDFOutputDev::updateFont(GfxState* state) {
    // Cleared first, so that after any failure below no text is drawn in the font that was set
    // before.
    current_font_ = nullptr;
    current_entry_ = nullptr;
    guarded([&] {
        GfxFont* font = state->getFont().get();
        if (!font) return;
        double average_width = 0;
        // A descriptor without FontBBox latches the library's error.
        if (!pdf_font_metrics(xref_, font, &average_width)) return;
        current_font_ = font;
        // select_font reckons the horizontal size from the average width, so this has to be stored
        // before the call.
        average_width_ = average_width;
        select_font(state);
    });
}

// ---- paths

void zPDFOutputDev::add_point(double x, double y) {
    // Rounding happens only here. Curves are split in exact coordinates, so errors do not build up
    // from one level to the next.
    points_.push_back(Point{device_coordinate(x), device_coordinate(y)});
}

void zPDFOutputDev::flatten(double x0, double y0, double x1, double y1, double x2, double y2,
                            double x3, double y3, int depth) {
    // A curve counts as flat when both control points lie within the limit of the chord's
    // midpoint, not of the chord itself, so long straight curves are split too. With a limit of 1,
    // a straight curve of length 96 with evenly spaced controls has them 16 from the midpoint,
    // then 8, 4, 2 and 1 as it is halved, and ends as 16 pieces.
    const double mx = (x0 + x3) / 2, my = (y0 + y3) / 2;
    const double d1 = (x1 - mx) * (x1 - mx) + (y1 - my) * (y1 - my);
    const double d2 = (x2 - mx) * (x2 - mx) + (y2 - my) * (y2 - my);
    if (depth >= max_curve_depth || (d1 <= flat_limit_ && d2 <= flat_limit_)) {
        // Only the end point is added: the start is already there, from convert_path or from the
        // piece before.
        add_point(x3, y3);
        return;
    }
    // Halves the curve by repeated midpoints: p is the point at its middle and ends the first half
    // and begins the second. The first half must be handled first, since the points are appended
    // in drawing order.
    const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
    const double bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2;
    const double bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    const double px = (abx + bcx) / 2, py = (aby + bcy) / 2;
    flatten(x0, y0, ax, ay, abx, aby, px, py, depth + 1);
    flatten(px, py, bcx, bcy, cx, cy, x3, y3, depth + 1);
}

// Fills points_ with the device points of all subpaths one after another, and subpaths_ with the
// number of points in each; readers walk both with a running offset. What an earlier path left
// there is discarded.
void zPDFOutputDev::convert_path(GfxState* state, const GfxPath* path, bool close) {
    points_.clear();
    subpaths_.clear();
    // A flatness below one pixel brings nothing on whole coordinates. The limit is squared because
    // flatten compares squared distances.
    const double f = std::max(flatness_, 1);
    flat_limit_ = f * f;
    for (int s = 0; s < path->getNumSubpaths(); ++s) {
        const GfxSubpath* sub = path->getSubpath(s);
        const int n = sub->getNumPoints();
        if (n <= 0) continue;
        const std::size_t first = points_.size();
        double x, y;
        state->transform(sub->getX(0), sub->getY(0), &x, &y);
        add_point(x, y);
        int i = 1;
        while (i < n) {
            // A curve is stored as two control points and an end point. If fewer than three points
            // remain, the point is taken as the end of a straight line, which keeps the reads
            // inside the subpath.
            if (sub->getCurve(i) && i + 2 < n) {
                double x1, y1, x2, y2, x3, y3;
                state->transform(sub->getX(i), sub->getY(i), &x1, &y1);
                state->transform(sub->getX(i + 1), sub->getY(i + 1), &x2, &y2);
                state->transform(sub->getX(i + 2), sub->getY(i + 2), &x3, &y3);
                flatten(x, y, x1, y1, x2, y2, x3, y3, 0);
                x = x3;
                y = y3;
                i += 3;
            } else {
                state->transform(sub->getX(i), sub->getY(i), &x, &y);
                add_point(x, y);
                ++i;
            }
        }
        if (close) {
            // The start is copied before push_back, which may move the vector's storage. A
            // rectangle of four points becomes five, one that already returns to its start stays
            // at five, and a lone point is doubled, so a closed subpath has at least two.
            const Point start = points_[first], end = points_.back();
            if (points_.size() - first < 2 || start.x != end.x || start.y != end.y)
                points_.push_back(start);
        }
        subpaths_.push_back(static_cast<int>(points_.size() - first));
    }
}

void zPDFOutputDev::stroke(GfxState* state) {
    guarded([&] {
        convert_path(state, state->getPath(), false);
        surface_->set_colour(stroke_colour_);
        std::size_t at = 0;
        for (int count : subpaths_) {
            // Segments start from the second point, so no line joins one subpath to the next and a
            // subpath of one point draws nothing.
            for (int i = 1; i < count; ++i) {
                const Point a = points_[at + static_cast<std::size_t>(i) - 1];
                const Point b = points_[at + static_cast<std::size_t>(i)];
                surface_->line(a.x, a.y, b.x, b.y);
            }
            at += static_cast<std::size_t>(count);
        }
    });
}

void zPDFOutputDev::fill_path(GfxState* state) {
    convert_path(state, state->getPath(), true);
    if (subpaths_.empty()) return;
    // Subpaths whose boxes overlap form one polygon; only the first polygon,
    // and only when it is a closed quadrilateral, is drawn.
    polygons_.clear();
    std::size_t at = 0;
    for (int count : subpaths_) {
        // The box starts inside out, so that the first point sets all four edges.
        Polygon p{static_cast<int>(at), count, INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int i = 0; i < count; ++i) {
            const Point q = points_[at + static_cast<std::size_t>(i)];
            p.left = std::min(p.left, q.x);
            p.top = std::min(p.top, q.y);
            p.right = std::max(p.right, q.x);
            p.bottom = std::max(p.bottom, q.y);
        }
        polygons_.push_back(p);
        at += static_cast<std::size_t>(count);
    }
    Polygon first = polygons_[0];
    std::vector<bool> merged(polygons_.size(), false);
    merged[0] = true;
    // The sweep repeats because the box grows with each merge and may then reach a polygon that
    // was passed over earlier. It ends with a round that adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 1; i < polygons_.size(); ++i) {
            const Polygon& p = polygons_[i];
            if (merged[i] || p.left > first.right || p.right < first.left || p.top > first.bottom ||
                p.bottom < first.top)
                continue;
            merged[i] = true;
            grew = true;
            first.count += p.count;
            first.left = std::min(first.left, p.left);
            first.top = std::min(first.top, p.top);
            first.right = std::max(first.right, p.right);
            first.bottom = std::max(first.bottom, p.bottom);
        }
    }
    // Five points are four corners and the closing point. The second test is needed because merged
    // counts can also add up to five: a line closed to three points and an overlapping lone point
    // doubled to two.
    if (first.count != 5 || polygons_[0].count != 5) return;
    // Points 0 and 2 are opposite corners, in whichever direction the path ran. Corners (10,40)
    // and (60,20) give a rectangle at (10,20), 50 wide and 20 high.
    const Point a = points_[0], c = points_[2];
    surface_->set_colour(fill_colour_);
    surface_->fill_rectangle(std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x),
                             std::abs(c.y - a.y));
}

void zPDFOutputDev::fill(GfxState* state) {
    guarded([&] { fill_path(state); });
}

// The winding rule makes no difference here, since what is painted is at most one four-cornered
// polygon, as a box.
void zPDFOutputDev::eoFill(GfxState* state) {
    guarded([&] { fill_path(state); });
}

// ---- text

zPDFOutputDev::TextBox zPDFOutputDev::text_box(const double* t, const double* m, double origin_x,
                                               double origin_y, double advance, double font_size) {
    // The vector a runs along the baseline and h from the baseline to the top of the glyphs; the
    // box encloses the parallelogram they span. With origin (100,200), a transformation of 1.5 and
    // -1.5, advance 40 and size 12, a is (60,0) and h is (0,-18), so the box goes from 100 to 160
    // and from 182 to 200. Its bottom is the baseline, so descenders hang below it.
    TextBox b{};
    b.x = origin_x;
    b.y = origin_y;
    // Through the text matrix into user space, then through the transformation.
    const double ux = m[0] * advance, uy = m[1] * advance;
    const double vx = m[2] * font_size, vy = m[3] * font_size;
    b.ax = ux * t[0] + uy * t[2];
    b.ay = ux * t[1] + uy * t[3];
    b.hx = vx * t[0] + vy * t[2];
    b.hy = vx * t[1] + vy * t[3];
    const double xs[4] = {b.x, b.x + b.ax, b.x + b.hx, b.x + b.ax + b.hx};
    const double ys[4] = {b.y, b.y + b.ay, b.y + b.hy, b.y + b.ay + b.hy};
    b.left = nearest(*std::min_element(xs, xs + 4));
    b.right = nearest(*std::max_element(xs, xs + 4));
    b.top = nearest(*std::min_element(ys, ys + 4));
    b.bottom = nearest(*std::max_element(ys, ys + 4));
    return b;
}

void zPDFOutputDev::select_font(GfxState* state) {
    if (!current_font_) {
        current_entry_ = nullptr;
        return;
    }
    const double* t = state->getCTM();
    const double* m = state->getTextMat();
    // The font size may be negative in a document, but a font's height may not.
    const double size = std::fabs(state->getFontSize());
    const double across = device_scale(t, m, 1, 0);
    const double s = size * across;
    // The average width is in thousandths of the font size, so 500 at a scaled size of 24 gives
    // 12.
    const double horizontal = s * average_width_ / 1000.0;
    const double vertical = size * device_scale(t, m, 0, 1);
    // Comparing sizes alone is enough, because updateFont clears the entry whenever the font
    // changes. The comparison cuts to whole pixels just as the cache's look-up does.
    if (current_entry_ && to_int(current_entry_->horizontal_size) == to_int(horizontal) &&
        to_int(current_entry_->vertical_size) == to_int(vertical)) {
        return;
    }
    const double spacing = state->getCharSpace() * across * state->getHorizScaling();
    current_entry_ = font_cache_->find(*current_font_, horizontal, vertical, spacing, smoothing());
}

void zPDFOutputDev::drawChar(GfxState* state, double x, double y, double, double, double, double,
                             CharCode code, int, const Unicode*, int) {
    guarded([&] {
        if (!current_entry_ || state->getRender() == 3) return;
        double dx, dy;
        state->transform(x, y, &dx, &dy);
        const char c = static_cast<char>(code & 0xFF);
        surface_->set_font(current_entry_->font);
        // Odd render modes outline the glyphs and take the stroke colour; mode 2, which fills and
        // outlines, takes the fill colour.
        surface_->set_colour((state->getRender() & 1) ? stroke_colour_ : fill_colour_);
        // The surface places text by its top, so the origin on the baseline is raised by the
        // font's height.
        surface_->text(zString(&c, 1), nearest(dx), nearest(dy - current_entry_->vertical_size));
    });
}

void zPDFOutputDev::drawString(GfxState* state, const GooString* string) {
    guarded([&] { draw_text(state, string); });
}

void zPDFOutputDev::draw_text(GfxState* state, const GooString* string) {
    if (!current_font_ || string->getLength() == 0) return;
    // Multi-byte codes are not text of ours.
    if (current_font_->isCIDFont()) return;
    // Invisible text is the layer that makes a scanned page searchable: it lies over the
    // printed words, so its hits are framed there, though it is neither drawn nor selected.
    const bool invisible = state->getRender() == 3;
    // An invisible string needs only its box, so it goes on even when no font can be made for it.
    if (!invisible) {
        select_font(state);
        if (!current_entry_) return;
    }
    const double advance = string_advance(state, *current_font_, string);
    double rise_x, rise_y;
    // The rise is a distance in text space, so it goes through the text matrix alone before being
    // added to the current point.
    state->textTransformDelta(0, state->getRise(), &rise_x, &rise_y);
    double x, y;
    state->transform(state->getCurX() + rise_x, state->getCurY() + rise_y, &x, &y);
    const TextBox box =
        text_box(state->getCTM(), state->getTextMat(), x, y, advance, state->getFontSize());
    const int width = box.right - box.left, height = box.bottom - box.top;
    // draw_turned and frame_hit read the string from this member, so it has to be set before
    // either is called. The length is passed because the bytes may include zeros.
    current_string_.assign(string->c_str(), static_cast<zUInt32>(string->getLength()));
    if (invisible) {
        frame_hit(box);
        return;
    }
    const zColour& colour = (state->getRender() & 1) ? stroke_colour_ : fill_colour_;

    // Text whose baseline runs left to right is drawn straight onto the page;
    // text turned by a quarter or half turn (rotated pages) is drawn upright
    // aside and turned into place.
    const bool upright = box.ax > 0 && std::fabs(box.ay) * 16 <= box.ax && box.hy < 0;
    const double spacing = state->getCharSpace() *
                           device_scale(state->getCTM(), state->getTextMat(), 1, 0) *
                           state->getHorizScaling();
    if (upright && width > 0 && height > 0) {
        if (smoothing()) {
            // Kept without an item: the item would be drawn again in the font of
            // twice the size.
            draw_smoothed(current_string_, box.left, box.top, width, height, nearest(box.y), colour,
                          nearest(2 * spacing));
        } else {
            // Set for every string, since strings with different spacing can share one cached
            // font.
            current_entry_->font.get_font()->set_character_extra(nearest(spacing));
            surface_->set_font(current_entry_->font);
            surface_->set_colour(colour);
            // The baseline on the text origin.
            draw_fitted(*surface_, current_entry_->font, current_string_, box.left,
                        nearest(box.y) - current_entry_->font.get_font()->get_ascent(), width);
            // The paper colour is passed as the marked colour: a hit is then shown as
            // paper-coloured text on a ground of the text's own colour.
            text_items_.add(new zPDFTextItem(current_string_,
                                             zRectangle(box.left, box.top, box.right, box.bottom),
                                             current_entry_, colour, paper_));
        }
    } else if (width > 0 && height > 0) {
        current_entry_->font.get_font()->set_character_extra(nearest(spacing));
        draw_turned(box, colour);
    }

    // Framed after drawing, so that the text does not paint over its frame.
    frame_hit(box);

    if (owner_->is_collecting()) {
        const zRectangle sel = owner_->get_selection();
        // The selection is given across both pages of a spread, whose right page begins 20 pixels
        // past the left page's width. With a left page of 600, a selection from 700 to 800 becomes
        // 80 to 180 here.
        int left = sel.get_left(), right = sel.get_right();
        if (owner_->is_right_page()) {
            left -= owner_->get_left_page_width() + 20;
            right -= owner_->get_left_page_width() + 20;
        }
        // Boxes that merely share an edge with the selection count as selected.
        if (box.left <= right && box.right >= left && box.top <= sel.get_bottom() &&
            box.bottom >= sel.get_top()) {
            surface_->set_colour(red);
            surface_->rectangle(box.left, box.top, width, height);
            owner_->append_text(current_string_,
                                zRectangle(box.left, box.top, box.right, box.bottom));
        }
    }
}

void zPDFOutputDev::frame_hit(const TextBox& box) {
    // The string is matched last, so the owner is asked only on pages that have hits and while
    // they are to be marked.
    if (owner_->page_has_hits() && owner_->marks_hits() &&
        owner_->match_highlight(current_string_)) {
        surface_->set_colour(blue);
        surface_->rectangle(box.left, box.top, box.right - box.left, box.bottom - box.top);
    }
}

// Draws the string at twice its size over an enlarged copy of the page and puts the result back at
// half size, which softens the glyph edges. It relies on the entry's font having been made at
// double height.
void zPDFOutputDev::draw_smoothed(const zString& text, int x, int y, int width, int height,
                                  int baseline, const zColour& colour, int extra) {
    current_entry_->font.get_font()->set_character_extra(extra);
    zSurfaceBase* smooth = owner_->get_smoothing_surface();
    // The box, taken down to the descenders and up to the font's ascent, cut to
    // the page surface.
    const zDependentFontBase* font = current_entry_->font.get_font();
    // The font's measures are for double size, so they are halved, rounding up so that no row is
    // lost: an ascent of 25 takes 13 rows above the baseline.
    const int cell_top = baseline - (font->get_ascent() + 1) / 2;
    const int cell_bottom = baseline + (font->get_height() - font->get_ascent() + 1) / 2;
    int left = std::max(x, 0), top = std::max(std::min(y, cell_top), 0);
    const int right = std::min(x + width, surface_->get_width());
    const int bottom = std::min(std::max(y + height, cell_bottom), surface_->get_height());
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    // The smoothing surface belongs to the owner and is used again and again, so it is grown where
    // needed and not shrunk.
    smooth->ensure_size(std::max(smooth->get_width(), 2 * w),
                        std::max(smooth->get_height(), 2 * h));
    // The page's own pixels are brought in first, so that the glyph edges blend with what already
    // lies beneath the text.
    smooth->transcribe(*surface_, 0, 0, 2 * w, 2 * h, nullptr, left, top, w, h);
    smooth->set_font(current_entry_->font);
    smooth->set_colour(colour);
    // Positions are relative to the cut area and doubled. With baseline 200, top 182 and ascent
    // 25, the text's top is at 2 * 18 - 25 = 11. If the left side was cut, x becomes negative and
    // the visible part still falls in place.
    draw_fitted(*smooth, current_entry_->font, text, 2 * (x - left),
                2 * (baseline - top) - font->get_ascent(), 2 * width);
    surface_->transcribe_half(*smooth, left, top, w, h);
}

void zPDFOutputDev::draw_turned(const TextBox& box, const zColour& colour) {
    // The unit directions of the baseline (d) and of the glyphs' downwards (e);
    // only quarter turns are drawn.
    const double advance = std::hypot(box.ax, box.ay), size = std::hypot(box.hx, box.hy);
    if (advance < 1 || size < 1) return;
    // A component of at most a sixteenth of the length counts as zero, so a slightly skewed
    // quarter turn still comes out as one axis.
    auto axis = [](double v, double length) {
        return std::fabs(v) * 16 <= length ? 0 : (v > 0 ? 1 : -1);
    };
    const int dx = axis(box.ax, advance), dy = axis(box.ay, advance);
    // The vector h points to the top of the glyphs, so it is negated for downwards. Text running
    // up the page has a = (0,-50) and h = (-12,0), which gives d = (0,-1) and e = (1,0).
    const int ex = -axis(box.hx, size), ey = -axis(box.hy, size);
    // Both directions must lie along exactly one axis and be at right angles; other text is left
    // undrawn.
    if (std::abs(dx) + std::abs(dy) != 1 || std::abs(ex) + std::abs(ey) != 1 || dx * ex + dy * ey)
        return;
    const zDependentFontBase* font = current_entry_->font.get_font();
    const int page_w = surface_->get_width(), page_h = surface_->get_height();
    // What lies beyond the page is not drawn: nothing longer than the page's
    // two sides is kept aside.
    const int length = std::min(nearest(advance), page_w + page_h);
    const int cell = std::clamp(font->get_height(), 1, page_w + page_h);
    const int ascent = font->get_ascent();
    // The surface only grows: a new one keeps the larger of the old and the needed size on each
    // side, so alternating strings do not cause it to be made again each time.
    if (!turn_surface_ || turn_surface_->get_width() < length ||
        turn_surface_->get_height() < cell) {
        const int w = std::max(length, turn_surface_ ? turn_surface_->get_width() : 0);
        const int h = std::max(cell, turn_surface_ ? turn_surface_->get_height() : 0);
        turn_surface_.reset(surface_->create_memory_surface_new(w, h));
    }
    zSurfaceBase& aside = *turn_surface_;
    // The pixels are copied as raw bytes, so both surfaces need the same pixel size and directly
    // reachable memory.
    const int bytes = vxp::bytes_per_pixel(surface_->get_bits_per_pixel());
    std::uint8_t* page = surface_->get_memory_ptr();
    std::uint8_t* upright = aside.get_memory_ptr();
    if (bytes <= 0 || bytes != vxp::bytes_per_pixel(aside.get_bits_per_pixel()) || !page ||
        !upright)
        return;
    // Held in 64 bits so that row times stride does not overflow an int.
    const std::int64_t page_stride = surface_->get_stride(), aside_stride = aside.get_stride();
    const int x0 = nearest(box.x), y0 = nearest(box.y);
    // Pixel (u, v) of the upright cell, whose baseline is row `ascent`, lies
    // at the origin + u·d + (v − ascent)·e on the page.
    auto each = [&](auto&& copy) {
        for (int v = 0; v < cell; ++v)
            for (int u = 0; u < length; ++u) {
                // With origin (100,300), d = (0,-1), e = (1,0) and ascent 12, pixel (10,2) of the
                // cell lands at (100 - 10, 300 - 10) = (90,290).
                const int px = x0 + u * dx + (v - ascent) * ex;
                const int py = y0 + u * dy + (v - ascent) * ey;
                if (px < 0 || py < 0 || px >= page_w || py >= page_h) continue;
                copy(page + py * page_stride + static_cast<std::int64_t>(px) * bytes,
                     upright + v * aside_stride + static_cast<std::int64_t>(u) * bytes);
            }
    };
    // The page's pixels are first turned into the upright cell, so that the text is drawn over its
    // real background and the copy back leaves the pixels between the glyphs as they were.
    each([&](const std::uint8_t* from, std::uint8_t* to) { std::memcpy(to, from, bytes); });
    aside.set_font(current_entry_->font);
    aside.set_colour(colour);
    // Drawn from row 0, which puts the baseline on row ascent, as the mapping above expects.
    draw_fitted(aside, current_entry_->font, current_string_, 0, 0, length);
    each([&](std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, bytes); });
}

// ---- images

void zPDFOutputDev::skip_image(Stream* stream, int width, int height, GfxImageColorMap* map) {
    const long long components = map ? map->getNumPixelComps() : 1;
    const long long bits = map ? map->getBits() : 1;
    // Each row is padded to a whole byte: 10 pixels of one component at 1 bit take (10 + 7) / 8 =
    // 2 bytes. The product is formed in 64 bits because the sizes come from the document.
    const long long row = (static_cast<long long>(width) * components * bits + 7) / 8;
    stream->reset();
    for (long long i = 0; i < static_cast<long long>(height); ++i)
        for (long long k = 0; k < row; ++k)
            if (stream->getChar() == EOF) return;
}

// Scales by repeating or dropping whole source pixels, without blending, and reads the picture one
// row at a time so that it is never held in full.
void zPDFOutputDev::draw_replicated(Stream* stream, int width, int height, GfxImageColorMap* map,
                                    const Box& box, bool inline_image) {
    if (!map || width <= 0 || height <= 0) return;
    // A claimed size far beyond any picture is not believed.
    if (width > max_image_side || height > max_image_side) {
        if (inline_image) skip_image(stream, width, height, map);
        return;
    }
    const int components = map->getNumPixelComps();
    // Each source column covers q columns of the box, and one more whenever the
    // running remainder reaches the image width; rows likewise.
    std::vector<int> spans(static_cast<std::size_t>(width));
    {
        // With 3 columns on a box 8 wide, q and r are both 2. The remainder runs 2, then 4, which
        // gives one extra and leaves 1, then 3, which gives another, so the spans are 2, 3 and 3
        // and fill the box exactly. In a box narrower than the picture some spans are 0.
        const int q = box.width / width, r = box.width % width;
        int sum = 0;
        for (int& span : spans) {
            span = q;
            sum += r;
            if (sum >= width) {
                ++span;
                sum -= width;
            }
        }
    }
    const int qy = box.height / height, ry = box.height % height;
    const int surface_w = surface_->get_width(), surface_h = surface_->get_height();
    int sum_y = 0, y = box.y;
    ImageStream image(stream, width, components, map->getBits());
    image.reset();
    surface_->begin_pixels();
    for (int row = 0; row < height; ++row) {
        // Rows past the data's end are not read: the stream gives filler.
        if (stream->lookChar() == EOF) break;
        int rows = qy;
        sum_y += ry;
        if (sum_y >= height) {
            ++rows;
            sum_y -= height;
        }
        // Rows outside the surface are read past, and once the box's visible
        // part is drawn the rest of a picture is not read at all (an inline
        // picture's data is read to its end, so that the operators after it
        // are found).
        const int first = std::max(y, 0), last = std::min(y + rows, surface_h);
        y += rows;
        ++image_rows_;
        if (first >= last) {
            // The row's data still has to be passed over, or the next row would be read from the
            // wrong place.
            image.skipLine();
            if (!inline_image && first >= surface_h) break;
            continue;
        }
        unsigned char* line = image.getLine();
        if (!line) break;
        int x = box.x;
        // Columns past the right edge need no colour conversion, so the loop stops there; x still
        // advances over those left of the surface.
        for (int column = 0; column < width && x < surface_w; ++column) {
            const int span = spans[static_cast<std::size_t>(column)];
            const int left = std::max(x, 0), right = std::min(x + span, surface_w);
            x += span;
            if (left >= right) continue;
            GfxRGB rgb;
            map->getRGB(line + static_cast<std::size_t>(column) * components, &rgb);
            surface_->set_colour(rgb_colour(rgb));
            for (int j = first; j < last; ++j)
                for (int i = left; i < right; ++i) surface_->put_pixel(i, j);
        }
    }
    surface_->end_pixels();
    image.close();
    ++other_images_;
}

void zPDFOutputDev::drawImageMask(GfxState*, Object*, Stream* stream, int width, int height, bool,
                                  bool, bool inline_image) {
    guarded([&] {
        // Masks paint nothing; only the data of an inline one is read, so that the operators after
        // it are found.
        if (inline_image) skip_image(stream, width, height, nullptr);
    });
}

void zPDFOutputDev::drawImage(GfxState* state, Object*, Stream* stream, int width, int height,
                              GfxImageColorMap* colour_map, bool, const int*, bool inline_image) {
    guarded([&] {
        const double* t = state->getCTM();
        const Box box = image_box(t);
        if (!draw_images_) {
            if (inline_image) skip_image(stream, width, height, colour_map);
            surface_->set_colour(white);
            surface_->fill_rectangle(box.x, box.y, box.width, box.height);
            surface_->set_colour(red);
            surface_->rectangle(box.x, box.y, box.width, box.height);
            return;
        }
        // JPEG data goes to its own reader, kept between pictures until the page surface changes.
        // A picture it cannot read is left out, without trying the methods below.
        if (stream->getKind() == strDCT) {
            if (!jpeg_)
                jpeg_ = std::make_unique<zJpegImage>(*surface_, zJpegImage::device_width,
                                                     zJpegImage::device_height);
            // The descriptor is passed only when the data comes straight from a file stream;
            // otherwise -1 says there is none.
            auto* file = dynamic_cast<zPDFFileStream*>(stream->getBaseStream());
            // Device y grows downwards, so an upright picture has a negative t[3], such as -200,
            // and the sum is not positive. For a quarter turn t[3] is 0 and t[1] decides.
            const bool bottom_up = t[3] + t[1] > 0;
            if (jpeg_->read_stream(stream, file ? file->file_descriptor() : -1, bottom_up)) {
                jpeg_->draw(*surface_, box.x, box.y, box.width, box.height);
                ++jpeg_images_;
            }
            return;
        }
        if (draw_ccitt(state, stream, height)) return;
        // A box without area shows nothing, but the data is still read to its end.
        if (box.width <= 0 || box.height <= 0) {
            skip_image(stream, width, height, colour_map);
            return;
        }
        draw_replicated(stream, width, height, colour_map, box, inline_image);
    });
}

// ---- finding text

bool zPDFOutputDev::find_text(const zString& text, bool mark) {
    if (!page_surface_) return false;
    // The marks of the last search are undone first, by drawing them in their normal colours on
    // the paper, even when the new search finds nothing.
    for (zUInt32 i = 0; i < marked_items_.length(); ++i) {
        const auto* item = static_cast<const zPDFTextItem*>(marked_items_.get(i));
        item->draw(*page_surface_, item->get_marked_colour(), item->get_normal_colour());
    }
    marked_items_.clear();
    bool found = false;
    for (zUInt32 i = 0; i < text_items_.length(); ++i) {
        auto* item = static_cast<zPDFTextItem*>(text_items_.get(i));
        zUInt32 at = 0;
        // An empty search text matches no item, so such a call just removes the marks.
        if (text.is_empty() || !item->get_text().find(text, 1, &at)) continue;
        found = true;
        if (!mark) continue;
        // The colours change places compared with the restoring call above. The list only borrows
        // the item; text_items_ still owns it.
        item->draw(*page_surface_, item->get_normal_colour(), item->get_marked_colour());
        marked_items_.add(item);
    }
    return found;
}
