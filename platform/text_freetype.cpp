// FreeType faces found through fontconfig, measured and drawn with whole-pixel
// advances.

#include "platform/text_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/raster_pixel.h"
#include "platform/window_internal.h"

namespace vxp {

namespace {

// ---- names

std::string normalised(const std::string& name) {
    // Only the space character is dropped and hyphens and commas stay, so "Times New Roman"
    // becomes "timesnewroman" while "Helvetica-Bold" keeps its hyphen and needs the cut made in
    // resolve_face.
    std::string out;
    for (char ch : name) {
        if (ch == ' ') continue;
        // tolower is undefined for negative values, which a plain char above 127 can be; hence the
        // cast first.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

struct KnownFace {
    // Compared exactly with the output of normalised(), so an entry with a capital or a space
    // would never match.
    const char* name;  // normalised
    GenericFace face;
};

// The faces the program's texts and common documents name, with the Liberation
// family that has their metrics or at least their look.
constexpr KnownFace known_faces[] = {
    {"arial", GenericFace::sans},
    {"arialmt", GenericFace::sans},
    {"helvetica", GenericFace::sans},
    {"liberationsans", GenericFace::sans},
    {"mssansserif", GenericFace::sans},
    {"microsoftsansserif", GenericFace::sans},
    {"verdana", GenericFace::sans},
    {"tahoma", GenericFace::sans},
    {"sans", GenericFace::sans},
    {"sansserif", GenericFace::sans},
    {"timesnewroman", GenericFace::serif},
    {"timesnewromanps", GenericFace::serif},
    {"timesnewromanpsmt", GenericFace::serif},
    {"times", GenericFace::serif},
    {"timesroman", GenericFace::serif},
    {"liberationserif", GenericFace::serif},
    {"georgia", GenericFace::serif},
    {"msserif", GenericFace::serif},
    {"serif", GenericFace::serif},
    {"couriernew", GenericFace::mono},
    {"couriernewpsmt", GenericFace::mono},
    {"courier", GenericFace::mono},
    {"liberationmono", GenericFace::mono},
    {"lucidaconsole", GenericFace::mono},
    {"consolas", GenericFace::mono},
    {"monospace", GenericFace::mono},
};

// On a miss *face is left untouched, so the caller's default stands.
bool known_face(const std::string& name, GenericFace* face) {
    std::string key = normalised(name);
    for (const KnownFace& k : known_faces) {
        if (key == k.name) {
            *face = k.face;
            return true;
        }
    }
    return false;
}

// ---- the FreeType library, kept alive by every face that uses it (static fonts
// may outlive any other static).

struct Library {
    FT_Library handle = nullptr;
    ~Library() {
        if (handle != nullptr) FT_Done_FreeType(handle);
    }
};

// Each face's Impl holds a copy of this pointer, so FT_Done_FreeType runs only once both this
// static and the last face are gone. A failed start is remembered as a null handle, which create()
// checks.
std::shared_ptr<Library> shared_library() {
    static std::shared_ptr<Library> library = [] {
        auto l = std::make_shared<Library>();
        if (FT_Init_FreeType(&l->handle) != 0) l->handle = nullptr;
        return l;
    }();
    return library;
}

// Our own fontconfig configuration, so that it is released at exit with the rest.
struct FontConfig {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~FontConfig() {
        if (config != nullptr) FcConfigDestroy(config);
    }
};

// Loaded on the first call and owned by the static holder, so callers must not destroy it. Null
// when fontconfig could not load a configuration.
FcConfig* font_config() {
    static FontConfig holder;
    return holder.config;
}

struct FaceFile {
    std::string file;
    int index = 0;
    std::string family;
    std::string style;
};

// The file of a family in the nearest weight and slant; fontconfig's answers
// are kept, since PDF pages ask for the same few faces at many sizes.
bool find_face_file(const char* family_name, int weight, bool italic, FaceFile* out) {
    // Only successful answers are stored, so a failed lookup is tried again the next time.
    static std::map<std::tuple<std::string, int, bool>, FaceFile> cache;
    auto key = std::make_tuple(std::string(family_name), weight, italic);
    auto hit = cache.find(key);
    if (hit != cache.end()) {
        *out = hit->second;
        return true;
    }
    FcConfig* config = font_config();
    if (config == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_name));
    // Fontconfig has its own weight scale: 400 becomes its regular weight, 80, and 700 its bold
    // weight, 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to come before FcFontMatch, which expects a pattern already
    // completed by the configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is the nearest font, not necessarily the family asked for. If that family is not
    // installed, another one can come back, which is why the family and style are read from the
    // match below.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    // The strings returned by FcPatternGetString belong to the match, so they are copied into *out
    // before the pattern is destroyed.
    if (ok) {
        out->file = reinterpret_cast<const char*>(file);
        out->index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
        out->family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                          ? reinterpret_cast<const char*>(family)
                          : family_name;
        out->style = FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch
                         ? reinterpret_cast<const char*>(style)
                         : "";
        cache.emplace(key, *out);
    }
    FcPatternDestroy(match);
    return ok;
}

// 26.6 values count 64ths of a pixel: 64 gives (64 + 63) >> 6 = 1, while 65 gives 128 >> 6 = 2.
int ceil_pixels(FT_Long v26_6) {
    return static_cast<int>((v26_6 + 63) >> 6);
}
// Halves go up: 96, which is 1.5 pixels, gives 128 >> 6 = 2, and -96 gives -64 >> 6 = -1.
int round_pixels(FT_Long v26_6) {
    return static_cast<int>((v26_6 + 32) >> 6);
}

// The constant false lets a bool function report and return in one statement; create() ignores it
// and returns null itself.
bool fail(const std::string& text) {
    detail::set_native_error(text);
    return false;
}

// ---- rendered glyphs

struct GlyphKey {
    std::uint32_t face = 0;  // a face id: the file, the size and the smoothing
    FT_UInt glyph = 0;
    bool operator==(const GlyphKey& other) const {
        return face == other.face && glyph == other.glyph;
    }
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const {
        // Face ids are small consecutive numbers, so multiplying spreads them before the glyph
        // index is mixed in; otherwise face 1 with glyph 2 and face 2 with glyph 1 would hash
        // alike.
        return static_cast<std::size_t>(key.face) * 0x9E3779B1u ^ key.glyph;
    }
};

// One coverage byte a pixel (one-bit glyphs hold 0 or 255), rows top down.
struct Glyph {
    int left = 0;  // from the pen
    int top = 0;   // from the baseline up
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;

    // The fixed part makes an empty glyph, such as a blank's, count towards the bound as well.
    // Coverage must not change size once cached, because trim() subtracts this value again.
    std::size_t bytes() const { return coverage.size() + sizeof(Glyph) + 64; }
};

class GlyphCache {
public:
    using Entry = std::pair<GlyphKey, Glyph>;

    // The glyph held for the key, made the most recent; null when not held.
    const Glyph* find(const GlyphKey& key) {
        auto hit = index_.find(key);
        if (hit == index_.end()) return nullptr;
        // Splicing relinks the node without copying it, so the iterator stored in index_ remains
        // valid.
        entries_.splice(entries_.begin(), entries_, hit->second);
        return &hit->second->second;
    }

    // Call this only after find() has missed for the key: a second add would leave the older entry
    // in the list with the index no longer pointing at it.
    const Glyph* add(const GlyphKey& key, Glyph glyph) {
        ++rasterised_;
        // The size has to be taken before the move below empties the glyph's coverage.
        bytes_ += glyph.bytes();
        entries_.emplace_front(key, std::move(glyph));
        index_[key] = entries_.begin();
        // The glyph just added stays even when it alone is over the bound.
        trim(1);
        return &entries_.front().second;
    }

    // Equal arguments give the same id, so separate TextFace objects on one file, size and
    // smoothing share their glyphs. Ids start at 1 and entries are never removed, so an id is not
    // reused for another face.
    std::uint32_t face_id(const std::string& file, int index, FT_Long em_x, FT_Long em_y,
                          bool antialias) {
        auto key = std::make_tuple(file, index, em_x, em_y, antialias);
        auto hit = faces_.find(key);
        if (hit != faces_.end()) return hit->second;
        const auto id = static_cast<std::uint32_t>(faces_.size() + 1);
        faces_.emplace(key, id);
        return id;
    }

    std::size_t set_limit(std::size_t bytes) {
        const std::size_t previous = limit_;
        limit_ = bytes;
        // Unlike add(), this may evict everything. With a limit of 0, later adds still hold one
        // glyph each time, the newest.
        trim(0);
        return previous;
    }

    // The face ids are kept because living faces still carry them, and the rasterised count runs
    // on since it covers the whole run of the program.
    void clear() {
        index_.clear();
        entries_.clear();
        bytes_ = 0;
    }

    GlyphCacheStats stats() const { return {rasterised_, index_.size(), bytes_}; }

private:
    void trim(std::size_t keep) {
        while (bytes_ > limit_ && entries_.size() > keep) {
            bytes_ -= entries_.back().second.bytes();
            // The key is read from the list node, so the index entry has to go before pop_back
            // destroys that node.
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
    }

    std::list<Entry> entries_;  // most recent first
    // Points into entries_; each change to one container must be matched in the other.
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
    std::map<std::tuple<std::string, int, FT_Long, FT_Long, bool>, std::uint32_t> faces_;
    std::size_t bytes_ = 0;
    // Room for the Latin glyphs of some hundred faces at text sizes.
    std::size_t limit_ = std::size_t{8} << 20;
    // Counts each add, including glyphs held empty because rendering failed.
    std::uint64_t rasterised_ = 0;
};

GlyphCache& glyph_cache() {
    static GlyphCache cache;
    return cache;
}

}  // namespace

GlyphCacheStats glyph_cache_stats() {
    return glyph_cache().stats();
}

std::size_t set_glyph_cache_limit(std::size_t bytes) {
    return glyph_cache().set_limit(bytes);
}

void clear_glyph_cache() {
    glyph_cache().clear();
}

const char* generic_face_family(GenericFace face) {
    switch (face) {
        case GenericFace::serif:
            return "Liberation Serif";
        case GenericFace::mono:
            return "Liberation Mono";
        default:
            return "Liberation Sans";
    }
}

GenericFace resolve_face(const std::string& name, int pitch_and_family, bool* known) {
    GenericFace face = GenericFace::sans;
    bool found = known_face(name, &face);
    if (!found) {
        // "Arial,BoldItalic" normalises to "arial,bolditalic", which is not in the table; cut at
        // position 5 it is "arial" and gives sans. The style part is dropped here, since weight
        // and slant come from the request's own fields.
        std::size_t cut = name.find_first_of(",-");
        if (cut != std::string::npos) found = known_face(name.substr(0, cut), &face);
    }
    if (!found) {
        // Fixed pitch is tested before the family, so 0x11 (fixed, roman) gives mono, while 0x12
        // (variable, roman) gives serif.
        int pitch_bits = pitch_and_family & 0x03;
        int family_bits = pitch_and_family & 0xF0;
        if (pitch_bits == pitch::fixed || (pitch_and_family & pitch::mono_font) != 0 ||
            family_bits == family::modern) {
            face = GenericFace::mono;
        } else if (family_bits == family::roman) {
            face = GenericFace::serif;
        } else {
            face = GenericFace::sans;
        }
    }
    if (known != nullptr) *known = found;
    return face;
}

// ---- faces

struct TextFace::Impl {
    // The destructor's body closes the face before the members are released, so the library is
    // still alive at that point.
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;
    FT_Int32 load_flags = FT_LOAD_DEFAULT;
    FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
    int underline_offset = 0;  // from the baseline down to the underline's top
    int underline_thickness = 1;
    std::uint32_t glyph_face = 0;  // the glyph cache's id of this file, size and smoothing
    // Filled on demand by advance(). The separate flags are needed because 0 is a valid advance
    // and cannot mean "not measured yet".
    mutable std::array<int, 256> advances{};
    mutable std::array<bool, 256> advance_known{};

    ~Impl() {
        if (face != nullptr) FT_Done_Face(face);
    }

    // Relies on create() having selected the Unicode charmap. A character the font lacks gives
    // index 0, the font's missing-glyph shape.
    FT_UInt glyph_index(unsigned char c) const {
        return FT_Get_Char_Index(face, windows_1252_to_unicode(c));
    }

    // The rendered glyph of a character, from the cache or rendered now. A glyph
    // that cannot be rendered, or not as a down-flowing bitmap, is held empty.
    const Glyph& glyph(unsigned char c) const {
        const GlyphKey key{glyph_face, glyph_index(c)};
        GlyphCache& cache = glyph_cache();
        if (const Glyph* held = cache.find(key)) return *held;
        Glyph made;
        // Loading overwrites the face's single glyph slot, which advance() uses too, so the bitmap
        // is copied out before anything else touches the face.
        if (FT_Load_Glyph(face, key.glyph, load_flags) == 0 &&
            FT_Render_Glyph(face->glyph, render_mode) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            if ((mono || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) && bitmap.pitch >= 0) {
                made.left = slot->bitmap_left;
                made.top = slot->bitmap_top;
                made.width = static_cast<int>(bitmap.width);
                made.rows = static_cast<int>(bitmap.rows);
                made.coverage.resize(static_cast<std::size_t>(made.width) *
                                     static_cast<std::size_t>(made.rows));
                std::uint8_t* out = made.coverage.data();
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    // A bitmap row may be padded, so its start is found by the pitch, while the
                    // copy is packed at exactly width bytes a row.
                    const unsigned char* line =
                        bitmap.buffer + static_cast<std::int64_t>(row) * bitmap.pitch;
                    // One-bit rows hold eight pixels a byte, leftmost in the highest bit: column
                    // 10 is byte 1, shifted right by 7 - 2 = 5. A set bit becomes 255, so the
                    // painter treats both kinds of glyph alike.
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        *out++ = mono ? static_cast<std::uint8_t>(
                                            ((line[col >> 3] >> (7 - (col & 7))) & 1) * 255)
                                      : line[col];
                    }
                }
            }
        }
        // Failures are added too, so a glyph that cannot be rendered is not attempted again at
        // each drawing while it stays cached.
        return *cache.add(key, std::move(made));
    }

    // The one walk over a run that measuring and drawing share: the pen moves by
    // the character's advance, the character extra, and for a blank its share
    // of the justification.
    struct Walk {
        const TextFace& owner;
        const TextSpacing& spacing;
        // Counts the blanks passed so far, so a Walk serves one run from its first character and
        // must not be reused for another.
        int breaks_seen = 0;

        int step(unsigned char c) {
            int d = owner.advance(c) + spacing.character_extra;
            if (c == ' ' && spacing.justify_breaks > 0) {
                // With 7 extra pixels over 3 breaks, share is 2 and rest is 1, so the blanks get
                // 3, 2 and 2. Division truncates towards zero, so -7 gives -3, -2 and -2. Blanks
                // beyond justify_breaks still receive the plain share.
                int share = spacing.justify_extra / spacing.justify_breaks;
                int rest = spacing.justify_extra % spacing.justify_breaks;
                if (breaks_seen < (rest < 0 ? -rest : rest)) share += rest < 0 ? -1 : 1;
                ++breaks_seen;
                d += share;
            }
            return d;
        }
    };
};

TextFace::TextFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
TextFace::~TextFace() = default;

// Any early return destroys impl, which closes the face if it was opened, so the failure paths
// need no cleanup of their own.
std::unique_ptr<TextFace> TextFace::create(const FontRequest& request) {
    auto impl = std::make_unique<Impl>();
    impl->library = shared_library();
    if (impl->library->handle == nullptr) {
        fail("FreeType could not be started");
        return nullptr;
    }
    GenericFace generic = resolve_face(request.face, request.pitch_and_family);
    FaceFile file;
    if (!find_face_file(generic_face_family(generic), request.weight, request.italic, &file)) {
        fail(std::string("no font file for \"") + request.face + "\"");
        return nullptr;
    }
    if (FT_New_Face(impl->library->handle, file.file.c_str(), file.index, &impl->face) != 0) {
        impl->face = nullptr;
        fail("FreeType could not open " + file.file);
        return nullptr;
    }
    FT_Face face = impl->face;
    // Sizes are arbitrary, so fixed bitmap strikes will not do, and glyph_index() looks characters
    // up by their Unicode value.
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        fail("the font file " + file.file + " has no scalable Unicode glyphs");
        return nullptr;
    }

    // Both tables belong to the face and may be null when the font lacks them, hence the checks at
    // each use.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea =
        static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const long units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    long win_ascent = face->ascender;
    // FreeType gives the descender as negative below the baseline; here the descent is a positive
    // distance.
    long win_descent = -face->descender;
    // FreeType marks an absent OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        win_ascent = os2->usWinAscent;
        win_descent = os2->usWinDescent;
    }
    // The sum is a divisor below, so it must end up positive.
    if (win_ascent + win_descent <= 0) {
        win_ascent = units;
        win_descent = 0;
    }

    // Character height in 26.6 pixels.
    FT_Long em_y = 12 * 64;
    if (request.height < 0) {
        // Widened before the negation, since the smallest int has no positive counterpart. A
        // height of -16 gives 1024, a 16-pixel em.
        em_y = static_cast<FT_Long>(-static_cast<long long>(request.height)) * 64;
    } else if (request.height > 0) {
        // Scales the em so that the whole cell gets the requested height. With 2048 units an em
        // and ascent plus descent of 2560, a height of 20 gives 20 * 64 * 2048 / 2560 = 1024, a
        // 16-pixel em.
        em_y = static_cast<FT_Long>(static_cast<long long>(request.height) * 64 * units /
                                    (win_ascent + win_descent));
    }
    // Keeps the em between 1 and 4096 pixels.
    em_y = std::clamp<FT_Long>(em_y, 64, 4096 * 64);
    FT_Long em_x = em_y;
    if (request.width > 0 && os2 != nullptr && os2->xAvgCharWidth > 0) {
        // Stretches horizontally until the average character has the requested width: with 2048
        // units an em and an average of 1024, a width of 8 gives 1024, a 16-pixel em across.
        em_x = static_cast<FT_Long>(static_cast<long long>(request.width) * 64 * units /
                                    os2->xAvgCharWidth);
        em_x = std::clamp<FT_Long>(em_x, 64, 4096 * 64);
    }
    // Zero resolutions make FreeType read the sizes as 26.6 pixels rather than points.
    FT_Size_RequestRec size{FT_SIZE_REQUEST_TYPE_NOMINAL, em_x, em_y, 0, 0};
    if (FT_Request_Size(face, &size) != 0) {
        fail("FreeType could not size " + file.file);
        return nullptr;
    }

    // The load target and the render mode must agree, so that outlines are hinted for the kind of
    // bitmap made from them.
    impl->load_flags = request.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    impl->render_mode = request.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    // Taken after the clamping, so requests that end at the same size share cached glyphs.
    impl->glyph_face = glyph_cache().face_id(file.file, file.index, em_x, em_y, request.antialias);

    const FT_Fixed y_scale = face->size->metrics.y_scale;
    const FT_Fixed x_scale = face->size->metrics.x_scale;
    TextMetrics m;
    // Ascent and descent are each rounded up so the cell is not cut short; their sum can therefore
    // exceed the requested height by a pixel or so.
    m.ascent = ceil_pixels(FT_MulFix(win_ascent, y_scale));
    m.descent = ceil_pixels(FT_MulFix(win_descent, y_scale));
    m.height = m.ascent + m.descent;
    m.internal_leading = std::max(0, m.height - round_pixels(em_y));
    if (hhea != nullptr) {
        // The line gap less whatever the cell already adds beyond the hhea height. A gap of 200
        // with a cell of 2560 against 2500 leaves 140 units, 1 pixel at a 16-pixel em of 2048
        // units; a negative result counts as 0.
        long gap =
            hhea->Line_Gap - ((win_ascent + win_descent) - (hhea->Ascender - hhea->Descender));
        m.external_leading = std::max(0, round_pixels(FT_MulFix(gap, y_scale)));
    }
    m.average_width = os2 != nullptr && os2->xAvgCharWidth > 0
                          ? round_pixels(FT_MulFix(os2->xAvgCharWidth, x_scale))
                          : round_pixels(FT_MulFix(face->max_advance_width, x_scale)) / 2;
    m.max_width = ceil_pixels(FT_MulFix(face->max_advance_width, x_scale));
    m.weight = os2 != nullptr ? os2->usWeightClass : request.weight;
    const int family_bits = generic == GenericFace::serif  ? family::roman
                            : generic == GenericFace::mono ? family::modern
                                                           : family::swiss;
    m.pitch_and_family = (FT_IS_FIXED_WIDTH(face) ? 0 : 1) | family_bits;

    // The underline sits below the baseline, inside the cell.
    int thickness = std::max(1, round_pixels(FT_MulFix(face->underline_thickness, y_scale)));
    // FreeType's underline position is the centre of the stroke and negative below the baseline,
    // so it is negated and half the thickness taken off to reach the top edge.
    int offset =
        std::max(1, round_pixels(FT_MulFix(-face->underline_position, y_scale)) - thickness / 2);
    // With a descent of 3, a thickness of 2 and an offset of 2, the line would end at 4, so it
    // moves up to offset 1. A descent of 0 leaves offset 0 and a thickness of 1.
    if (offset + thickness > m.descent) offset = std::max(0, m.descent - thickness);
    impl->underline_offset = offset;
    impl->underline_thickness = std::min(thickness, std::max(1, m.descent - offset));

    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<TextFace> result(new TextFace(std::move(impl)));
    result->request_ = request;
    result->metrics_ = m;
    result->family_ = file.family;
    result->style_ = file.style;
    result->generic_ = generic;
    return result;
}

int TextFace::advance(unsigned char c) const {
    Impl& impl = *impl_;
    if (!impl.advance_known[c]) {
        int a = 0;
        // Uses the same load flags as rendering, so the hinted advance belongs to the shape drawn.
        // A glyph that fails to load advances by 0, and that is remembered.
        if (FT_Load_Glyph(impl.face, impl.glyph_index(c), impl.load_flags) == 0) {
            a = round_pixels(impl.face->glyph->advance.x);
        }
        impl.advances[c] = a;
        impl.advance_known[c] = true;
    }
    return impl.advances[c];
}

std::int64_t TextFace::extent(const char* text, std::size_t n, const TextSpacing& spacing) const {
    Impl::Walk walk{*this, spacing};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += walk.step(static_cast<unsigned char>(text[i]));
    return total;
}

// A total equal to max_extent still fits: advances of 5 against 12 run 5, 10, 15 and answer 2. The
// walk stops at the first overrun, even if negative spacing would bring a later total back under.
std::size_t TextFace::fit(const char* text, std::size_t n, std::int64_t max_extent,
                          const TextSpacing& spacing) const {
    Impl::Walk walk{*this, spacing};
    std::int64_t total = 0;
    std::size_t i = 0;
    for (; i < n; ++i) {
        total += walk.step(static_cast<unsigned char>(text[i]));
        if (total > max_extent) break;
    }
    return i;
}

namespace {

struct Painter {
    Raster& target;
    // Must lie within the target, because put() checks no other bounds before it computes an
    // address.
    RasterRect clip;
    std::uint32_t colour;
    std::uint8_t red = 0, green = 0, blue = 0;

    void put(int x, int y, unsigned coverage) {
        if (coverage == 0 || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
            return;
        }
        const int bytes = target.bytes_per_pixel();
        std::uint8_t* p =
            target.data() + y * target.stride() + static_cast<std::int64_t>(x) * bytes;
        // Full coverage stores the caller's pixel value as it is, without unpacking and repacking;
        // one-bit glyphs only ever take this path or the early return.
        if (coverage >= 255) {
            raster_detail::store_pixel(p, bytes, colour);
            return;
        }
        std::uint8_t r, g, b;
        unpack_colour(target.format(), raster_detail::load_pixel(p, bytes), &r, &g, &b);
        // Adding 127 before the division rounds an upward change: from 100 to 200 at coverage 51
        // it is (5100 + 127) / 255 = 20, giving 120.
        auto mix = [coverage](int under, int over) {
            return static_cast<std::uint8_t>(
                under + ((over - under) * static_cast<int>(coverage) + 127) / 255);
        };
        raster_detail::store_pixel(
            p, bytes, pack_colour(target.format(), mix(r, red), mix(g, green), mix(b, blue)));
    }
};

}  // namespace

void TextFace::draw(Raster& target, int x, int y, const char* text, std::size_t n,
                    std::uint32_t colour, const TextSpacing& spacing) const {
    Painter painter{
        target,
        raster_detail::intersect(target.clip(), RasterRect{0, 0, target.width(), target.height()}),
        colour};
    if (painter.clip.empty() || n == 0) return;
    unpack_colour(target.format(), colour, &painter.red, &painter.green, &painter.blue);

    Impl& impl = *impl_;
    // y is the top of the cell, while glyph and underline positions are counted from the baseline.
    const std::int64_t baseline = static_cast<std::int64_t>(y) + metrics_.ascent;
    Impl::Walk walk{*this, spacing};
    std::int64_t pen = x;
    // Overhangs (bearings, italic slant) stay within a cell height of the pen.
    const std::int64_t margin = static_cast<std::int64_t>(metrics_.max_width) + metrics_.height;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The step is taken even for characters outside the clip, since the pen and the count of
        // blanks must advance for the ones that follow.
        std::int64_t next = pen + walk.step(c);
        // Glyphs wholly left or right of the clip need no rendering.
        if (pen + margin >= painter.clip.left && pen - margin < painter.clip.right) {
            const Glyph& glyph = impl.glyph(c);
            const std::int64_t left = pen + glyph.left;
            // A glyph top of 9 puts its first row 9 pixels above the baseline.
            const std::int64_t top = baseline - glyph.top;
            const std::uint8_t* coverage = glyph.coverage.data();
            // The coverage pointer moves on in the loop header, so rows skipped by the clip still
            // advance it.
            for (int row = 0; row < glyph.rows; ++row, coverage += glyph.width) {
                const std::int64_t py = top + row;
                if (py < painter.clip.top || py >= painter.clip.bottom) continue;
                for (int col = 0; col < glyph.width; ++col) {
                    const std::int64_t px = left + col;
                    // Compared in 64 bits, so only positions inside the clip are narrowed to int.
                    if (px < painter.clip.left || px >= painter.clip.right) continue;
                    painter.put(static_cast<int>(px), static_cast<int>(py), coverage[col]);
                }
            }
        }
        pen = next;
    }

    if (request_.underline) {
        // The underline runs from the start to the final pen, so it covers blanks and extra
        // spacing too. When the pen ends at or left of x, nothing is drawn.
        const std::int64_t from = std::max<std::int64_t>(x, painter.clip.left);
        const std::int64_t to = std::min<std::int64_t>(pen, painter.clip.right);
        for (int t = 0; t < impl.underline_thickness; ++t) {
            const std::int64_t py = baseline + impl.underline_offset + t;
            if (py < painter.clip.top || py >= painter.clip.bottom) continue;
            for (std::int64_t px = from; px < to; ++px) {
                painter.put(static_cast<int>(px), static_cast<int>(py), 255);
            }
        }
    }
}

}  // namespace vxp
