/*
 * Opens text faces, measures and draws with them, and shares each opened font among zFont handles.
 * A zTrueTypeFont settles its request in the constructor, then open_face() opens the face and
 * swaps the requested height for the face's real metrics. Measuring and drawing pass the same
 * character_extra_ to the face, so widths agree. take() and drop() count the handles, and the font
 * deletes itself when the count returns to zero. Static initialisation also registers the default
 * font as the source for new windows.
 */
#include "graphics/font.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "platform/text_freetype.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(259, 3);
VX_REGISTER_CLASS(261, 259);
VX_REGISTER_CLASS(239, 3);

namespace {

// Measurement borrows the information context for its duration, as drawing
// code elsewhere expects the context to be taken and given back in pairs.
class InfoDcLease {
public:
    InfoDcLease() : dc_(get_info_dc()) {}
    InfoDcLease(const InfoDcLease&) = delete;
    InfoDcLease& operator=(const InfoDcLease&) = delete;
    ~InfoDcLease() { release_info_dc(dc_); }

private:
    vxp::DeviceContext* dc_;
};

bool contains(const zString& text, const char* word) {
    zUInt32 at = 0;
    return text.find(zString(word), 1, &at);
}

// Sizes from documents: below 1 (or not a number) is 1; far beyond any page
// stays representable.
int pdf_pixels(double value, int least) {
    // The negated test also catches NaN, for which every ordered comparison is false; value <
    // least would let it through to the cast, where the result is undefined. With least 1, 12.7
    // gives 12 and 0.4 gives 1.
    if (!(value >= least)) return least;
    if (value > 16384.0) return 16384;
    return static_cast<int>(value);
}

int clamp_to_int(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The font every new window is given: the default font, made when the first
// window asks. Without a usable face windows get none rather than failing.
vxp::FontHandle default_window_font_handle() {
    try {
        const auto* face = dynamic_cast<const zTrueTypeFont*>(zFont::default_font().get_font());
        return face != nullptr ? vxp::font_handle_of(&face->get_text_face()) : vxp::null_font;
    } catch (...) {
        return vxp::null_font;
    }
}

// The constant exists for its initialiser, which registers the callback; the comma expression
// supplies the value. No font is opened here, only when the callback runs.
const bool font_source_registered = (set_default_font_source(&default_window_font_handle), true);

}  // namespace

int font_pixel_height(double points, int pixels_per_inch) {
    // At 96 pixels per inch, 10 points give 13.33 + 0.5, truncated to 13.
    return static_cast<int>(pixels_per_inch * points / 72.0 + 0.5);
}

// ---- zDependentFontBase

zDependentFontBase::zDependentFontBase(const zString& face, int height, int weight, bool italic,
                                       bool underline, int character_extra, bool antialias,
                                       int width, int pitch_and_family)
    : weight_(weight),
      requested_height_plus_one_(height + 1),
      height_(height),
      italic_(italic ? 1 : 0),
      face_(face),
      character_extra_(character_extra),
      underline_(underline ? 1 : 0),
      antialias_(antialias ? 1 : 0),
      pitch_and_family_(pitch_and_family),
      width_(width) {}

zDependentFontBase::~zDependentFontBase() = default;

zString zDependentFontBase::get_class_name() const {
    return zString("zDependentFontBase");
}

zObjectBase* zDependentFontBase::new_instance(int) const {
    throw_abstract_new_instance("zDependentFontBase");
}

// ---- zTrueTypeFont

zTrueTypeFont::zTrueTypeFont(const zString& face, int height, int weight, bool italic,
                             bool underline, int character_extra, bool antialias, int width,
                             int pitch_and_family)
    : zDependentFontBase(face, height, weight, italic, underline, character_extra, antialias, width,
                         pitch_and_family) {
    open_face();
}

zTrueTypeFont::zTrueTypeFont(const zString& pdf_name, double size, double width,
                             bool variable_pitch, int weight, int character_extra, bool italic,
                             bool underline, int pitch_and_family, bool antialias)
    : zDependentFontBase(pdf_name, pdf_pixels(size, 1), weight, italic, underline, character_extra,
                         antialias, pdf_pixels(width, 0),
                         pitch_and_family | (variable_pitch ? z_variable_pitch : z_mono_font)) {
    if (!italic && (contains(pdf_name, "Italic") || contains(pdf_name, "Oblique"))) italic_ = 1;
    // A weight other than normal wins over the name. ExtraBold is tested before Bold because it
    // contains that word and would otherwise end up at 700.
    if (weight == z_fw_normal) {
        if (contains(pdf_name, "ExtraBold")) {
            weight_ = 800;
        } else if (contains(pdf_name, "Bold")) {
            weight_ = 700;
        } else if (contains(pdf_name, "Light")) {
            weight_ = 300;
        } else if (contains(pdf_name, "Heavy")) {
            weight_ = 900;
        }
    }
    // Replaces the whole name, style words included; the style survives in italic_ and weight_.
    // "Times-BoldItalic" at normal weight opens Times New Roman at 700, italic.
    if (contains(pdf_name, "Times")) face_ = zString("Times New Roman");
    open_face();
}

void zTrueTypeFont::open_face() {
    vxp::FontRequest request;
    request.face = face_.c_str();
    // The negative height asks for the character height, not the cell height.
    request.height = -height_;
    request.width = width_;
    request.weight = weight_;
    request.italic = italic_ != 0;
    request.underline = underline_ != 0;
    request.antialias = antialias_ != 0;
    request.pitch_and_family = pitch_and_family_;
    text_face_ = vxp::TextFace::create(request);
    if (!text_face_) throw zSimpleEx(win32_error_text(zString("zTrueTypeFont::zTrueTypeFont")), 3);

    InfoDcLease dc;
    const vxp::TextMetrics& m = text_face_->metrics();
    // Must run before height_ is overwritten, as the size comes from the requested height. A
    // request of 13 pixels at 96 per inch gives 9.75 points, so 10 points rounded to pixels don't
    // come back as exactly 10.
    size_ = static_cast<double>(height_) * 72.0 / vxp::text_pixels_per_inch;
    height_ = m.height;
    ascent_ = m.ascent;
    external_leading_ = m.external_leading;
    variable_pitch_ = (m.pitch_and_family & 1) != 0 ? 1 : 0;
}

zTrueTypeFont::~zTrueTypeFont() = default;

zString zTrueTypeFont::get_class_name() const {
    return zString("zTrueTypeFont");
}

zObjectBase* zTrueTypeFont::new_instance(int copy) const {
    zTrueTypeFont* font = nullptr;
    if (copy == 1) {
        // Passes the requested height, since height_ now holds the face's own and could yield a
        // different size. Face, weight and italic are already settled, so a font made from a PDF
        // name doesn't need that name again.
        font = new (std::nothrow)
            zTrueTypeFont(face_, get_requested_height(), weight_, italic_ != 0, underline_ != 0,
                          character_extra_, antialias_ != 0, width_, pitch_and_family_);
    } else {
        font = new (std::nothrow)
            zTrueTypeFont(zString("Arial"), font_pixel_height(10.0, vxp::text_pixels_per_inch));
    }
    if (font == nullptr) throw_new_instance_not_allocated("zTrueTypeFont");
    return font;
}

// zFont calls this when the last share goes, so a font given to a handle must come from new and
// must not be used afterwards.
void zTrueTypeFont::release() {
    delete this;
}

// Affects every handle that shares this font, because the value lives in the font and is read at
// each measurement and draw.
void zTrueTypeFont::set_character_extra(int pixels) {
    character_extra_ = pixels;
}

int zTrueTypeFont::get_width(const zString& string, zUInt32 start, int count) const {
    if (start >= string.length()) return 0;
    const zUInt32 rest = string.length() - start;
    // A negative or too large count means the rest: from start 2 in a string of 5, both -1 and 9
    // give 3.
    const zUInt32 n = count < 0 || static_cast<zUInt32>(count) > rest ? rest : count;
    InfoDcLease dc;
    return clamp_to_int(
        text_face_->extent(string.c_str() + start, n, vxp::TextSpacing{character_extra_, 0, 0}));
}

bool zTrueTypeFont::hit_test_char(const zString& string, int x, zUInt32* out_index,
                                  zUInt32 start) const {
    if (x < 0 || start > string.length()) return false;
    InfoDcLease dc;
    const std::size_t fits = text_face_->fit(string.c_str() + start, string.length() - start, x,
                                             vxp::TextSpacing{character_extra_, 0, 0});
    // The number of characters that fit in x pixels is also the offset of the one under x: with
    // 10-pixel advances, x = 25 fits two, so the index is start + 2. When all fit, the index
    // equals the length and nothing is hit.
    const zUInt32 index = start + static_cast<zUInt32>(fits);
    if (index >= string.length()) return false;
    if (out_index != nullptr) *out_index = index;
    return true;
}

void zTrueTypeFont::word_wrap(zString& string, int width) const {
    if (string.is_empty() || width <= 0) return;
    InfoDcLease dc;
    // The text is edited through a copy of its bytes: blanks become newlines,
    // nothing moves.
    std::string text(string.c_str(), string.length());
    const vxp::TextSpacing spacing{character_extra_, 0, 0};
    std::size_t p = 0;
    bool changed = false;
    // With room for five equally wide characters, "aaa bbb ccc" first stops at p = 5; the search
    // goes back to the blank at 3, makes it a newline and restarts at 4, and the next pass breaks
    // at 7. Each restart lies past the previous line's start, so the loop ends.
    while (p < text.size()) {
        const std::size_t line = p;
        p += text_face_->fit(text.data() + p, text.size() - p, width, spacing);
        if (p >= text.size()) break;
        // The last blank of this line at or before p breaks it; without one
        // the word alone is wider than the width and the wrap ends.
        std::size_t blank = p + 1;
        while (blank > line && text[blank - 1] != ' ') --blank;
        if (blank == line) break;
        text[blank - 1] = '\n';
        changed = true;
        p = blank;
    }
    if (changed) string.assign(text.data(), static_cast<zUInt32>(text.size()));
}

void zTrueTypeFont::draw(vxp::Raster& target, int x, int y, const zString& string, zUInt32 start,
                         int count, std::uint32_t colour, int justify_extra,
                         int justify_breaks) const {
    if (start >= string.length()) return;
    const zUInt32 rest = string.length() - start;
    const zUInt32 n = count < 0 || static_cast<zUInt32>(count) > rest ? rest : count;
    text_face_->draw(target, x, y, string.c_str() + start, n, colour,
                     vxp::TextSpacing{character_extra_, justify_extra, justify_breaks});
}

// ---- zFont

zFont::zFont(const zString& face, double points, int weight, bool italic, bool underline,
             int character_extra, int line_spacing, bool antialias, int width, int pitch_and_family)
    : zFont(face, font_pixel_height(points, vxp::text_pixels_per_inch), weight, italic, underline,
            character_extra, line_spacing, antialias, width, pitch_and_family) {}

// Chosen when the size is an int, which is then read as pixels: 10 asks for 10 pixels, 10.0 for 10
// points.
zFont::zFont(const zString& face, int pixel_height, int weight, bool italic, bool underline,
             int character_extra, int line_spacing, bool antialias, int width, int pitch_and_family)
    : line_spacing_(line_spacing) {
    take(new zTrueTypeFont(face, pixel_height, weight, italic, underline, character_extra,
                           antialias, width, pitch_and_family));
}

zFont::zFont(zDependentFontBase* shared, int line_spacing) : line_spacing_(line_spacing) {
    take(shared != nullptr ? shared : default_font().font_);
}

zFont::zFont(const zFont& other) : zObjectBase(other), line_spacing_(other.line_spacing_) {
    take(other.font_);
}

zFont& zFont::operator=(const zFont& other) {
    if (font_ != other.font_) {
        zDependentFontBase* old = font_;
        // The new share is taken before the old one goes, and equal fonts skip this block, so
        // self-assignment never releases the font.
        take(other.font_);
        if (--old->share_count_ == 0) old->release();
    }
    line_spacing_ = other.line_spacing_;
    return *this;
}

zFont::~zFont() {
    drop();
}

void zFont::take(zDependentFontBase* font) {
    font_ = font;
    ++font_->share_count_;
}

void zFont::drop() {
    if (font_ != nullptr && --font_->share_count_ == 0) font_->release();
    font_ = nullptr;
}

zString zFont::get_class_name() const {
    return zString("zFont");
}

zObjectBase* zFont::new_instance(int copy) const {
    zFont* font = new (std::nothrow) zFont(copy == 1 ? *this : default_font());
    if (font == nullptr) throw_new_instance_not_allocated("zFont");
    return font;
}

const zFont& zFont::default_font() {
    // This static handle holds a share itself, so the count can't fall to zero as other handles
    // come and go.
    static const zFont font(zString("Arial"), 10.0);
    return font;
}

const zFont& zFont::fixed_font() {
    static const zFont font(zString("Lucida Console"), 10.0);
    return font;
}
