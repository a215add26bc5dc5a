#pragma once
// Text in place of the system's font engine: faces found through fontconfig and
// rendered with FreeType. The faces the program asks for by name stand for the
// Liberation families ("Arial" is Liberation Sans, "Times New Roman" Liberation
// Serif, fixed-pitch faces Liberation Mono).
//
// Text is 8-bit Windows-1252. Every character advances by a whole number of
// pixels plus the character extra; there is no kerning. Measuring and drawing
// walk the same advances, so a measured width is exactly the drawn width.
//
// GUI thread only: FreeType's library object is not shared between threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/raster.h"
#include "platform/windows_1252.h"  // the byte mapping the faces use

namespace vxp {

// Pixels per logical inch of the screen's text, the number point sizes are
// converted with.
inline constexpr int text_pixels_per_inch = 96;

// Pitch and family values as the font requests carry them: the pitch in the
// low two bits, a "mono" bit, and the family in the high nibble.
namespace pitch {
inline constexpr int fixed = 1;
inline constexpr int variable = 2;
inline constexpr int mono_font = 8;
}  // namespace pitch
namespace family {
inline constexpr int roman = 0x10;
inline constexpr int swiss = 0x20;
inline constexpr int modern = 0x30;
}  // namespace family

// Weights (100-900).
namespace font_weight {
inline constexpr int normal = 400;
inline constexpr int bold = 700;
}  // namespace font_weight

// The families every name resolves to.
enum class GenericFace { sans, serif, mono };
const char* generic_face_family(GenericFace face);  // "Liberation Sans" ...

// The family a requested name stands for: the whole name when it is a face we
// know, else the name cut at its first ',' or '-' (PDF names such as
// "Arial,BoldItalic" or "Helvetica-Bold"), else the generic family that the
// pitch-and-family value asks for (fixed pitch or the modern family: mono;
// roman: serif; anything else: sans). Names compare without case and blanks.
// `known` (optional) tells whether the name itself or its cut decided.
GenericFace resolve_face(const std::string& name, int pitch_and_family, bool* known = nullptr);

struct FontRequest {
    std::string face;
    // Positive: the cell height (ascent + descent); negative: the character
    // (em) height; 0: a default of 12 pixels of character height.
    int height = 0;
    // Average character width in pixels; 0 keeps the face's proportions.
    int width = 0;
    int weight = font_weight::normal;
    bool italic = false;
    bool underline = false;
    bool antialias = false;  // false: one-bit glyphs
    int pitch_and_family = 0;
};

// What the face's tables give at the chosen size, in whole pixels.
struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;  // height - character height
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int weight = 0;
    // Bit 0 set for variable pitch (the traditional, inverted sense), plus the
    // family nibble of the face we chose.
    int pitch_and_family = 0;
};

// Extra spacing of a run: the character extra after every character, and the
// justification's extra pixels spread over the blanks (the first
// justify_extra mod justify_breaks blanks take one pixel more).
struct TextSpacing {
    int character_extra = 0;
    int justify_extra = 0;
    int justify_breaks = 0;
};

// Rendered glyphs are kept in one cache shared by every face, keyed by the face
// file, the size asked of it, the smoothing and the glyph, and bounded in bytes
// (the least recently drawn glyph goes first). Drawing from the cache gives
// exactly the pixels that rendering again would.
struct GlyphCacheStats {
    std::uint64_t rasterised = 0;  // glyphs rendered by FreeType since the start
    std::size_t glyphs = 0;        // held now
    std::size_t bytes = 0;         // held now, coverage and bookkeeping
};
GlyphCacheStats glyph_cache_stats();
// Sets the bound (evicting at once down to it) and answers the previous one.
std::size_t set_glyph_cache_limit(std::size_t bytes);
void clear_glyph_cache();

class TextFace {
public:
    // Null with the last error set (error::native_failure with FreeType's or
    // fontconfig's text) when no face can be opened at that size.
    static std::unique_ptr<TextFace> create(const FontRequest& request);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    const TextMetrics& metrics() const { return metrics_; }
    const FontRequest& request() const { return request_; }
    // The family and the style of the face file in use.
    const std::string& family_name() const { return family_; }
    const std::string& style_name() const { return style_; }
    GenericFace generic() const { return generic_; }

    // The whole-pixel advance of one character, without any spacing.
    int advance(unsigned char c) const;
    // Width of n characters with the spacing.
    std::int64_t extent(const char* text, std::size_t n, const TextSpacing& spacing = {}) const;
    // How many of the n characters fit, one after another, within max_extent.
    std::size_t fit(const char* text, std::size_t n, std::int64_t max_extent,
                    const TextSpacing& spacing = {}) const;
    // Draws n characters with the cell's top-left corner at (x, y): glyphs in
    // the pixel value colour (of the target's format), the background left as
    // it is, the target's clip honoured; antialiased glyphs blend with what is
    // there. The write mode does not apply to text.
    void draw(Raster& target, int x, int y, const char* text, std::size_t n, std::uint32_t colour,
              const TextSpacing& spacing = {}) const;

private:
    struct Impl;
    explicit TextFace(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    FontRequest request_;
    TextMetrics metrics_;
    std::string family_;
    std::string style_;
    GenericFace generic_ = GenericFace::sans;
};

}  // namespace vxp
