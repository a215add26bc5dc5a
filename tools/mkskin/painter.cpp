/*
 * Draws the skin's pictures, splash, covers, cursors and icon with cairo, from code and fixed
 * coordinates alone. Each public draw function creates a Canvas, passes it to drawing helpers,
 * then takes the pixels out through finish (an opaque Image) or sprite (a Sprite with alpha).
 * Whatever the helpers leave unpainted stays see-through until that last step, where finish turns
 * it into the key colour or lays it over a matte. Textures take their randomness from a hash of
 * pixel position and salt, so the same request gives the same grain on each run. The helpers share
 * the context's path, line width, cap and font, so the order of calls within a helper matters.
 */
#include "tools/mkskin/painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace mkskin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1, as cairo takes them. Values above 1 can arise from scale and are cut
// off only in to_rgb.
struct Colour {
    double r, g, b;
};
constexpr Colour rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

// Taken from the shared parchment constant, so grounds painted here match whatever else uses that
// constant.
const Colour kParch = rgb(kParchment.r, kParchment.g, kParchment.b);
const Colour kInk = rgb(70, 44, 26);
const Colour kLeather = rgb(112, 54, 32);
const Colour kLeatherDark = rgb(66, 30, 18);
const Colour kLeatherLight = rgb(150, 80, 46);
const Colour kGold = rgb(206, 168, 96);
const Colour kGoldLight = rgb(244, 214, 140);
const Colour kCard = rgb(244, 234, 208);
const Colour kCardEdge = rgb(150, 112, 70);
const Colour kPaper = rgb(240, 236, 224);
const Colour kBlue = rgb(43, 96, 135);

// Clamps before rounding, since a texture can brighten a colour past 1 and the cast to a byte
// would otherwise go out of range. For example 0.5 becomes 127.5 and rounds to 128.
Rgb to_rgb(Colour c) {
    auto v = [](double x) {
        return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
    };
    return {v(c.r), v(c.g), v(c.b)};
}

// A repeatable pseudo-random number from 0 up to but not including 1 for a lattice point. Unsigned
// arithmetic lets negative coordinates and large products wrap in a defined way. Different salts
// give unrelated patterns at the same position, which is how one texture layers several noises.
double hash01(int x, int y, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 salt * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // The low 24 bits divided by 2 to the 24th, so the largest result stays just below 1.
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth noise on a lattice of the given cell size; periodic in x and y when the periods are
// given (in cells).
double value_noise(double x, double y, double cell, uint32_t salt, int period_x = 0,
                   int period_y = 0) {
    double fx = x / cell, fy = y / cell;
    // floor rather than a plain cast, so that coordinates below zero fall in the cell to their
    // left and the fractions stay within 0 to 1.
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Eases the fraction so the slope is zero at the lattice points and cell borders do not show
    // as creases. At x = 7 with cell 3, the fraction 0.333 becomes about 0.259.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int a, int b) {
        // The second remainder brings negative indices into range: with period 4, -1 becomes 3.
        // Wrapping the corner at ix + 1 as well makes the last cell blend into the first, so the
        // noise tiles.
        if (period_x) a = ((a % period_x) + period_x) % period_x;
        if (period_y) b = ((b % period_y) + period_y) % period_y;
        return hash01(a, b, salt);
    };
    // Blends the four corners of the cell, first along x on both edges, then along y.
    double top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
    double bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Multiplies brightness without clamping, so a factor above 1 is allowed in intermediate colours.
Colour scale(Colour c, double f) {
    return {c.r * f, c.g * f, c.b * f};
}
// Straight blend: t = 0 gives a, t = 1 gives b.
Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Owns one cairo surface and its context and offers the small set of drawing steps the pictures
// share. Fills and strokes use up the current path, while round_rect_path only adds to it and
// leaves the painting to the caller.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        // A new ARGB surface starts fully transparent, and several pictures rely on that for their
        // see-through parts.
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr_ = cairo_create(surface_);
        cairo_font_options_t* options = cairo_font_options_create();
        // Grey smoothing keeps coloured fringes out of the letters. Such fringes would stay baked
        // into the pictures and be wrong on other screens. Fixing the hinting here also avoids
        // taking over the surface's defaults.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(cr_, options);
        cairo_font_options_destroy(options);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // A copy would hold the same two cairo objects, and both destructors would release them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return cr_; }
    int w() const { return w_; }
    int h() const { return h_; }

    void colour(Colour c, double a = 1) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, a); }
    void fill_all(Colour c) {
        colour(c);
        cairo_paint(cr_);
    }
    void rect(double x, double y, double w, double h, Colour c, double a = 1) {
        cairo_rectangle(cr_, x, y, w, h);
        colour(c, a);
        cairo_fill(cr_);
    }
    // Leaves its width and colour set on the context, so a caller that strokes something else
    // afterwards must set its own.
    void line(double x0, double y0, double x1, double y1, double width, Colour c, double a = 1) {
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_set_line_width(cr_, width);
        colour(c, a);
        cairo_stroke(cr_);
    }
    // Corners are four arcs in clockwise order, and cairo joins them with the straight sides. The
    // new sub-path keeps a current point left by earlier text from being joined to the first arc.
    void round_rect_path(double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -kPi / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr_, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr_, x + r, y + r, r, kPi, 3 * kPi / 2);
        cairo_close_path(cr_);
    }
    // Writes every pixel from a function of its position (opaque).
    void texture(const std::function<Colour(int, int)>& f) {
        // Cairo must finish pending drawing before its memory is touched directly, and must be
        // told afterwards that the pixels changed. Without the mark at the end it could go on
        // using stale content.
        cairo_surface_flush(surface_);
        unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Rgb p = to_rgb(f(x, y));
                // Cairo's pixel is a 32-bit number in host byte order, so it is built as a number
                // and copied whole. With alpha 255 the premultiplied and plain channel values are
                // equal. Rows are found through the stride, which may exceed four bytes per pixel.
                uint32_t v = 0xFF000000u | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
                std::memcpy(data + y * stride + x * 4, &v, 4);
            }
        cairo_surface_mark_dirty(surface_);
    }
    void font(double size, bool bold = false, bool serif = false, bool italic = false) {
        cairo_select_font_face(cr_, serif ? "DejaVu Serif" : "DejaVu Sans",
                               italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
    }
    // Measures with the font set at the moment, so font must be called first. It returns the
    // advance rather than the ink width, which keeps alignment steady between labels with
    // different letter shapes.
    double text_width(std::string_view s) {
        cairo_text_extents_t e;
        cairo_text_extents(cr_, std::string(s).c_str(), &e);
        return e.x_advance;
    }
    // Text with its baseline at y; align 0 left, 0.5 centred, 1 right of x.
    void text(std::string_view s, double x, double y, Colour c, double align = 0) {
        double w = text_width(s);
        // The start is rounded to a whole pixel so centred labels do not smear across two columns.
        // The baseline is used as given.
        cairo_move_to(cr_, std::round(x - w * align), y);
        colour(c);
        cairo_show_text(cr_, std::string(s).c_str());
    }
    // Centred in the box, the size reduced until the text fits its width.
    void fit_text(std::string_view s, double x, double y, double w, double h, Colour c, double size,
                  bool bold = false, bool serif = false) {
        // The loop goes down in half points and stops at 6 even if the text is still too wide.
        // Such a label stays centred and overhangs the box equally on both sides. The font is left
        // at the size that was reached.
        font(size, bold, serif);
        while (size > 6 && text_width(s) > w) font(size -= 0.5, bold, serif);
        cairo_font_extents_t fe;
        cairo_font_extents(cr_, &fe);
        // Centres the font's full line height, not the letters of this label, so neighbouring
        // labels share a baseline. With h = 20, ascent 11 and descent 3 the baseline lies 14 below
        // the top, leaving 3 above and 3 below.
        double base = y + (h + fe.ascent - fe.descent) / 2;
        text(s, x + w / 2, std::round(base), c, 0.5);
    }

    // The finished picture: see-through pixels become the key; the rest are laid over the
    // matte (the colour the picture stands on) and moved clear of the key.
    Image finish(Key key, Colour matte) {
        cairo_surface_flush(surface_);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        Image out(w_, h_);
        const Rgb m = to_rgb(matte);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                uint32_t v;
                std::memcpy(&v, data + y * stride + x * 4, 4);
                const int a = v >> 24;
                Rgb& p = out.at(x, y);
                // A key is all or nothing, so alpha is cut at 128: fainter pixels become the key
                // and stronger ones turn opaque. With Key::none the cut is skipped, and an
                // unpainted pixel comes out as the plain matte.
                if (key != Key::none && a < 128) {
                    p = key_colour(key);
                    continue;
                }
                // The channel is already multiplied by alpha, so only the matte needs weighting.
                // With alpha 200, a channel of 100 over a matte of 240 gives 100 + (240 * 55 +
                // 127) / 255 = 152.
                auto over = [&](int premultiplied, int matte_value) {
                    return static_cast<uint8_t>(
                        std::min(255, premultiplied + (matte_value * (255 - a) + 127) / 255));
                };
                p = {over((v >> 16) & 0xFF, m.r), over((v >> 8) & 0xFF, m.g), over(v & 0xFF, m.b)};
                // Opaque pixels near the key must move away from it, or a loader would punch holes
                // in the artwork. The true key pixels left the loop body above and are not moved.
                p = clear_of_keys(p, key);
            }
        return out;
    }

    // Takes the pixels out with their alpha for cursors and icons, with no key and no matte. A
    // canvas smaller than 32 x 32 leaves the rest of the sprite see-through, and a larger one is
    // cropped.
    Sprite sprite() {
        cairo_surface_flush(surface_);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        Sprite out;
        for (int y = 0; y < std::min(h_, Sprite::size); ++y)
            for (int x = 0; x < std::min(w_, Sprite::size); ++x) {
                uint32_t v;
                std::memcpy(&v, data + y * stride + x * 4, 4);
                const uint32_t a = v >> 24;
                // Undoes cairo's premultiplication, as Sprite holds plain colour values: channel
                // 64 at alpha 128 becomes 64 * 255 / 128 = 127. Zero alpha has no colour to
                // recover and gives 0, which also avoids a division by zero.
                auto un = [a](uint32_t ch) {
                    return static_cast<uint8_t>(a ? std::min<uint32_t>(255, ch * 255 / a) : 0);
                };
                out.at(x, y) = {un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF),
                                static_cast<uint8_t>(a)};
            }
        return out;
    }

    static Rgb clear_of_keys(Rgb p, Key key) {
        // A picture without a key must read the same whichever colour a loader might key.
        if ((key == Key::magenta || key == Key::none) && near_key(p, Key::magenta)) p.g = 24;
        // The caps lie at least 15 below 255, outside the distance of 8 that near_key tests. So
        // (250, 250, 250) becomes (240, 236, 224), a warm paper white that still looks like white.
        if ((key == Key::white || key == Key::none) && near_key(p, Key::white))
            p = {std::min<uint8_t>(p.r, 240), std::min<uint8_t>(p.g, 236),
                 std::min<uint8_t>(p.b, 224)};
        return p;
    }

private:
    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// ---- Grounds ------------------------------------------------------------------------------

Colour leather_at(int x, int y, uint32_t salt, Colour base) {
    // Fine grain from a 3-pixel lattice is mixed with per-pixel noise, and a wider 11-pixel mottle
    // goes on top. Brightness therefore runs from 0.86 to at most 1.12 of the base. It uses salt,
    // salt + 1 and salt + 2.
    double grain = value_noise(x, y, 3, salt) * 0.6 + hash01(x, y, salt + 1) * 0.4;
    double mottle = value_noise(x, y, 11, salt + 2);
    return scale(base, 0.86 + 0.16 * grain + 0.1 * mottle);
}

// Covers the whole canvas with opaque pixels, so it has to come before any tooling or rims.
void leather(Canvas& c, uint32_t salt, Colour base = kLeather) {
    c.texture([&](int x, int y) { return leather_at(x, y, salt, base); });
}

// A gilt tooling line, one light and one dark pixel.
void tooling_h(Canvas& c, double y, double x0, double x1) {
    // A stroke is centred on its coordinates, so the half pixel makes a 1-pixel line fill row y
    // exactly instead of half-covering two rows. The dark line then fills row y + 1.
    c.line(x0, y + 0.5, x1, y + 0.5, 1, kGold);
    c.line(x0, y + 1.5, x1, y + 1.5, 1, kLeatherDark, 0.7);
}
void tooling_v(Canvas& c, double x, double y0, double y1) {
    c.line(x + 0.5, y0, x + 0.5, y1, 1, kGold);
    c.line(x + 1.5, y0, x + 1.5, y1, 1, kLeatherDark, 0.7);
}

// ---- Buttons ------------------------------------------------------------------------------

struct Plate {
    Colour fill, edge, text;
    double offset;
};

// Normal and any value not listed leave the switch and get the plain leather look at the end.
Plate plate_for(Face face) {
    switch (face) {
        case Face::pressed:
            return {kLeatherDark, kGold, rgb(230, 214, 176), 1};
        case Face::hover:
            return {kLeatherLight, kGoldLight, rgb(255, 240, 176), 0};
        case Face::selected:
            return {kGold, kGoldLight, kLeatherDark, 0};
        case Face::normal:
            break;
    }
    return {kLeather, kGold, rgb(240, 228, 196), 0};
}

// The button body for one state, used under labels, glyphs and pictograms alike. It leaves the
// corners outside the rounding unpainted, so what shows there depends on what the caller painted
// before and on the matte.
void plate(Canvas& c, Face face, double radius = 4) {
    Plate p = plate_for(face);
    const double w = c.w(), h = c.h();
    cairo_t* cr = c.cr();
    c.round_rect_path(0.5, 0.5, w - 1, h - 1, radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    // A raised face is light at the top and dark at the bottom. The pressed face turns this round,
    // so the light seems to fall into a hollow.
    Colour top =
        face == Face::pressed ? scale(p.fill, 0.85) : mix(p.fill, rgb(255, 255, 255), 0.18);
    Colour bottom =
        face == Face::pressed ? mix(p.fill, rgb(255, 255, 255), 0.1) : scale(p.fill, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    // Keeps the path so the edge is stroked along exactly the same outline. The context holds its
    // own reference to the gradient, so ours can be dropped straight after the fill.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1);
    c.colour(p.edge);
    cairo_stroke(cr);
    if (face == Face::pressed) c.line(2, 1.5, w - 2, 1.5, 1, rgb(20, 10, 6), 0.6);
}

// The label gets 3 pixels of room on either side and shrinks from 12 points to fit. Only the label
// takes the offset; the plate stays where it is.
void text_button(Canvas& c, std::string_view label, Face face) {
    plate(c, face);
    Plate p = plate_for(face);
    c.fit_text(label, 3 + p.offset, p.offset, c.w() - 6, c.h(), p.text, 12, true);
}

// ---- Pictograms ---------------------------------------------------------------------------

void pictogram(Canvas& c, std::string_view what, double cx, double cy, Colour ink) {
    // Draws a symbol named by a word around the centre (cx, cy), reaching about 8 pixels each way.
    // An unknown word draws nothing. The round line cap set here stays on for later strokes on the
    // same canvas.
    cairo_t* cr = c.cr();
    c.colour(ink);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (what == "zoom") {
        cairo_set_line_width(cr, 2);
        // The lens sits 2 pixels up and left of the centre to make room for the handle. The plus
        // inside is centred on the lens, not on the symbol.
        cairo_arc(cr, cx - 2, cy - 2, 5, 0, 2 * kPi);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, cx + 2, cy + 2);
        cairo_line_to(cr, cx + 6, cy + 6);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, cx - 5, cy - 2);
        cairo_line_to(cr, cx + 1, cy - 2);
        cairo_move_to(cr, cx - 2, cy - 5);
        cairo_line_to(cr, cx - 2, cy + 1);
        cairo_stroke(cr);
    } else if (what == "hand") {
        // Palm and four fingers, thumb to the left.
        cairo_set_line_width(cr, 2.2);
        // The fingers stand 2.4 pixels apart and start at the centre line, where the palm filled
        // below covers their lower ends. The first and last are 1.5 pixels shorter.
        for (int i = 0; i < 4; ++i) {
            double x = cx - 3 + i * 2.4;
            double top = cy - 7 + (i == 0 || i == 3 ? 1.5 : 0);
            cairo_move_to(cr, x, cy);
            cairo_line_to(cr, x, top);
        }
        cairo_stroke(cr);
        c.round_rect_path(cx - 4.5, cy - 1.5, 9.5, 8, 3);
        cairo_fill(cr);
        cairo_move_to(cr, cx - 4, cy + 3);
        cairo_line_to(cr, cx - 7, cy - 1);
        cairo_stroke(cr);
    } else if (what == "text") {
        // The letter moves the baseline 5.5 pixels below the centre so its body sits in the
        // middle. The three lines to its right form a text caret.
        c.font(15, true, true);
        c.text("T", cx, cy + 5.5, ink, 0.5);
        cairo_set_line_width(cr, 1);
        c.line(cx + 6.5, cy - 6, cx + 6.5, cy + 6, 1, ink);
        c.line(cx + 4.5, cy - 6.5, cx + 8.5, cy - 6.5, 1, ink);
        c.line(cx + 4.5, cy + 6.5, cx + 8.5, cy + 6.5, 1, ink);
    } else if (what == "image") {
        cairo_set_line_width(cr, 1.5);
        cairo_rectangle(cr, cx - 8, cy - 6, 16, 12);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 7, cy + 5);
        cairo_line_to(cr, cx - 2, cy - 1);
        cairo_line_to(cr, cx + 1, cy + 2);
        cairo_line_to(cr, cx + 3, cy);
        cairo_line_to(cr, cx + 7, cy + 5);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, cx + 4, cy - 3, 1.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// ---- Title bar ----------------------------------------------------------------------------

void title_ground(Canvas& c) {
    // The light line on row 0 and the dark one on row 17 frame a bar 18 pixels high; in a taller
    // picture the dark line would fall inside. Strip and background share this ground, so they
    // join without a seam.
    c.texture([](int x, int y) {
        Colour base = mix(kLeatherDark, kLeather, 0.35);
        Colour l = leather_at(x, y, 71, base);
        if (y == 0) return mix(l, kGold, 0.45);
        if (y == 17) return scale(l, 0.55);
        return l;
    });
}

// Glyph coordinates are fixed for a 16 x 16 button, as with the cross from 5 to 11 around 8. The
// ground is the title bar's base colour without its grain, so the corners outside the plate merge
// with the bar.
void title_button(Canvas& c, std::string_view glyph, Face face) {
    c.fill_all(mix(kLeatherDark, kLeather, 0.35));
    plate(c, face, 3);
    Plate p = plate_for(face);
    cairo_t* cr = c.cr();
    const double o = p.offset;
    c.colour(p.text);
    cairo_set_line_width(cr, 1.6);
    if (glyph == "min") {
        c.rect(4 + o, 10 + o, 8, 2, p.text);
    } else if (glyph == "max") {
        cairo_rectangle(cr, 4.5 + o, 4.5 + o, 7, 7);
        cairo_stroke(cr);
        c.rect(4 + o, 4 + o, 8, 2, p.text);
    } else if (glyph == "mid") {
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 6.5 + o, 3.5 + o, 6, 5);
        cairo_stroke(cr);
        // Two overlapping windows are drawn back to front. The plate's fill colour wipes the part
        // of the rear outline that the front window hides, and then the front one is drawn over
        // it.
        c.rect(4 + o, 6 + o, 6, 6, plate_for(face).fill);
        cairo_rectangle(cr, 3.5 + o, 6.5 + o, 6, 5);
        c.colour(p.text);
        cairo_stroke(cr);
        c.rect(3 + o, 6 + o, 7, 2, p.text);
    } else if (glyph == "quit") {
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 5 + o, 5 + o);
        cairo_line_to(cr, 11 + o, 11 + o);
        cairo_move_to(cr, 11 + o, 5 + o);
        cairo_line_to(cr, 5 + o, 11 + o);
        cairo_stroke(cr);
    }
}

// ---- Popups, ribbon and dialog ------------------------------------------------------------

void card_shape(Canvas& c, double x, double y, double w, double h, double r, Colour fill,
                Colour edge, double edge_width) {
    // The stroke straddles its path, so the path is drawn in by half the edge width to keep the
    // whole edge inside the given box. A 4-pixel edge starts 2 pixels in.
    c.round_rect_path(x + edge_width / 2, y + edge_width / 2, w - edge_width, h - edge_width, r);
    c.colour(fill);
    cairo_fill_preserve(c.cr());
    cairo_set_line_width(c.cr(), edge_width);
    c.colour(edge);
    cairo_stroke(c.cr());
}

// The given box is the inside of the field; its 1-pixel border lies around it. The second
// rectangle covers all but that border.
void field_box(Canvas& c, double x, double y, double w, double h) {
    c.rect(x - 1, y - 1, w + 2, h + 2, kCardEdge);
    c.rect(x, y, w, h, rgb(250, 246, 234));
}

void popup_card(Canvas& c, std::string_view heading) {
    // The card is made 8 pixels taller than the canvas, so its bottom edge and lower round corners
    // fall outside. The picture ends in a straight cut while its upper corners stay round.
    card_shape(c, 0, 0, c.w(), c.h() + 8, 6, kCard, kCardEdge, 2);
    c.rect(2, 2, c.w() - 4, 12, kLeather);
    c.fit_text(heading, 2, 2, c.w() - 4, 12, rgb(240, 228, 196), 10, true, true);
    c.font(10, false);
    // The heading also picks the field: "Go To" gets a page field, and any other heading gets a
    // zoom field with a percent sign. Captions end 3 pixels left of the field.
    if (heading == "Go To") {
        field_box(c, 68, 79, 19, 13);
        c.text("Page:", 65, 89, kInk, 1);
    } else {
        field_box(c, 57, 78, 18, 12);
        c.text("Zoom:", 54, 88, kInk, 1);
        c.text("%", 78, 88, kInk, 0);
    }
    c.line(8, 108.5, c.w() - 8, 108.5, 1, kCardEdge, 0.6);
}

void popup_item(Canvas& c, std::string_view label, Face face) {
    // A pill of the card's own colour keeps the text's edges whole; only its rounded corners
    // are see-through.
    c.round_rect_path(0, 0, c.w(), c.h(), 3);
    c.colour(face == Face::hover ? kBlue : kCard);
    cairo_fill(c.cr());
    c.fit_text(label, 1, 0, c.w() - 2, c.h(), face == Face::hover ? rgb(250, 244, 226) : kInk, 10,
               face == Face::hover);
}

void ribbon_card(Canvas& c) {
    cairo_t* cr = c.cr();
    // A dark blue-green ribbon with notched ends.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, c.w() - 6, 0);
    cairo_line_to(cr, c.w(), c.h() / 2.0);
    cairo_line_to(cr, c.w() - 6, c.h());
    cairo_line_to(cr, 0, c.h());
    cairo_close_path(cr);
    c.colour(rgb(40, 58, 78));
    cairo_fill(cr);
    c.line(0, 0.5, c.w() - 6, 0.5, 1, kGold);
    c.line(0, c.h() - 0.5, c.w() - 6, c.h() - 0.5, 1, kGold);
    c.rect(39, 3, 121, 11, rgb(24, 36, 50));
    c.font(9, true);
    const Colour white = rgb(244, 240, 228);
    c.text("Name:", 3, 12, white);
    c.text("Issue:", 190, 12, white, 1);
    c.text("Page:", 246, 12, white, 1);
    c.text("Date:", 301, 12, white, 1);
}

void dialog_card(Canvas& c) {
    card_shape(c, 0, 0, c.w(), c.h(), 10, kCard, kLeather, 4);
    // A thin gilt line inside the 4-pixel leather edge, with a strip of card showing between them.
    // Its half-pixel coordinates keep it to one crisp pixel.
    c.round_rect_path(6.5, 6.5, c.w() - 13, c.h() - 13, 7);
    cairo_set_line_width(c.cr(), 1);
    c.colour(kGold);
    cairo_stroke(c.cr());
}

// ---- Page pictures ------------------------------------------------------------------------

void lines_of_text(Canvas& c, std::initializer_list<std::string_view> lines, double y, double size,
                   bool serif = true) {
    // Each line is centred, and y is the baseline of the first. Lines step by 1.35 times the size,
    // or 14.85 pixels at size 11, and an empty string leaves a blank line of the same height.
    c.font(size, false, serif);
    for (std::string_view l : lines) {
        c.text(l, c.w() / 2.0, y, kInk, 0.5);
        y += size * 1.35;
    }
}

void flourish(Canvas& c, double y) {
    const double cx = c.w() / 2.0;
    // Two 52-pixel rules leave 8 pixels free on both sides of the centre for the dot of radius 3.
    c.line(cx - 60, y + 0.5, cx - 8, y + 0.5, 1, kCardEdge);
    c.line(cx + 8, y + 0.5, cx + 60, y + 0.5, 1, kCardEdge);
    cairo_arc(c.cr(), cx, y + 0.5, 3, 0, 2 * kPi);
    c.colour(kCardEdge);
    cairo_fill(c.cr());
}

// The word "left" picks the greeting, and any other word gives the facing page. The baselines are
// set by hand to fit the line counts, so added lines call for a check against the page height.
void welcome(Canvas& c, std::string_view page) {
    c.fill_all(kParch);
    if (page == "left") {
        c.font(20, true, true);
        c.text("Welcome", c.w() / 2.0, 44, kInk, 0.5);
        lines_of_text(c, {"to the Vellix", "Magazine Archive"}, 70, 15);
        flourish(c, 102);
        lines_of_text(c,
                      {"Every issue of the magazine,", "page by page, as it was printed.", "",
                       "Browse the issues by year,", "search every article's text,",
                       "and keep bookmarks of the", "pages you want to find again."},
                      130, 11);
    } else {
        c.font(18, true, true);
        c.text("Continue", c.w() / 2.0, 44, kInk, 0.5);
        flourish(c, 60);
        lines_of_text(
            c,
            {"OK: continue reading where", "you left off.", "", "Upgrade: check for a newer",
             "version of the archive.", "", "The buttons on the leather", "open the other views."},
            90, 11);
    }
}

// "developer" picks the first text and any other word the second. Both use the same baselines, so
// the two pages look alike when shown together.
void credits(Canvas& c, std::string_view who) {
    c.fill_all(kParch);
    if (who == "developer") {
        c.font(15, true, true);
        c.text("Corvell Software", c.w() / 2.0, 34, kInk, 0.5);
        flourish(c, 46);
        lines_of_text(c,
                      {"Archive viewer", "", "Programming", "the Corvell team", "", "Artwork",
                       "Corvell studio", "", "Search engine", "Corvell research"},
                      72, 11);
    } else {
        c.font(15, true, true);
        c.text("Pellaro Publishing", c.w() / 2.0, 34, kInk, 0.5);
        flourish(c, 46);
        lines_of_text(c,
                      {"Vellix Magazine", "and The Quenfold Review", "", "Editors",
                       "the Pellaro editorial staff", "", "Archive edition",
                       "with thanks to every writer", "and reader of the magazine"},
                      72, 11);
    }
}

// For a caption left of its control: the text ends at the given x. The baseline lies 3.5 pixels
// below the middle of the control, which suits size 10: top 43 and height 15 give 54.
void label_left(Canvas& c, std::string_view s, double right, double top, double h) {
    c.font(10, false);
    c.text(s, right, top + h / 2 + 3.5, kInk, 1);
}
// The counterpart for a caption on the right, which starts at the given x. The same vertical rule
// keeps the two kinds level beside controls of equal top and height.
void label_right(Canvas& c, std::string_view s, double left, double top, double h) {
    c.font(10, false);
    c.text(s, left, top + h / 2 + 3.5, kInk, 0);
}

// Both search pages share these positions. Only the heading and the caption at baseline 101 depend
// on the level, so a control that appears on both can stay in one place.
void search_centre(Canvas& c, bool advanced) {
    c.fill_all(kParch);
    c.font(9, true, true);
    c.text(advanced ? "Advanced search" : "Search level", 9, 13, kCardEdge);
    label_left(c, "Search for:", 57, 43, 15);
    label_right(c, "Titles", 27, 68, 13);
    label_right(c, "Text", 113, 68, 13);
    if (advanced) {
        c.font(9, false);
        c.text("NEAR within:", 91, 101, kInk, 1);
    } else {
        c.font(9, true, true);
        c.text("Match", 9, 101, kCardEdge);
    }
    label_left(c, "Search in:", 94, 134, 15);
    c.line(9, 182.5, c.w() - 9, 182.5, 1, kCardEdge, 0.5);
}

void options_centre(Canvas& c) {
    c.fill_all(kParch);
    c.font(9, true, true);
    c.text("Settings", 14, 30, kCardEdge);
    struct Row {
        const char* text;
        double x, y, h;
    };
    // Each row gives the caption's left edge and the top and height of the control beside it.
    // These numbers have to follow the controls if those move; the last two rows stand beside
    // lower controls, 13 pixels instead of 16.
    for (Row r :
         {Row{"Resume last page at start-up", 47, 47, 16}, Row{"Sounds", 47, 74, 16},
          Row{"Font smoothing", 47, 103, 16}, Row{"Print images", 47, 131, 16},
          Row{"History size (1-25)", 47, 157, 13}, Row{"Maximum results (1-300)", 48, 186, 13}})
        label_right(c, r.text, r.x, r.y, r.h);
}

void panel_title(Canvas& c, std::string_view label) {
    c.fill_all(kParch);
    // A leather plaque over the frame's top moulding.
    c.round_rect_path(1.5, 6.5, c.w() - 3, 31, 5);
    c.colour(kLeather);
    cairo_fill_preserve(c.cr());
    cairo_set_line_width(c.cr(), 1);
    c.colour(kGold);
    cairo_stroke(c.cr());
    c.round_rect_path(4.5, 9.5, c.w() - 9, 25, 3);
    c.colour(kGold, 0.6);
    cairo_stroke(c.cr());
    // The label shrinks from 14 points to stay within the inner gilt line.
    c.fit_text(label, 6, 9, c.w() - 12, 25, rgb(246, 230, 180), 14, true, true);
}

void watermark(Canvas& c) {
    c.fill_all(kParch);
    const Colour faint = rgb(222, 204, 164);
    cairo_t* cr = c.cr();
    const double cx = c.w() / 2.0, cy = c.h() / 2.0;
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, cx, cy, 100, 0, 2 * kPi);
    // The colour set here also serves the inner ring, which changes only the line width. The outer
    // ring has radius 100 and a 3-pixel stroke, so it needs a canvas of at least 203 pixels each
    // way.
    c.colour(faint);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    cairo_arc(cr, cx, cy, 92, 0, 2 * kPi);
    cairo_stroke(cr);
    c.font(150, true, true);
    c.text("V", cx, cy + 52, faint, 0.5);
}

// ---- Desk, sheet, book --------------------------------------------------------------------

void wood(Canvas& c) {
    const int n = c.w();
    c.texture([n](int x, int y) {
        // One full sine turn over the tile's width. The other waves run at whole multiples of it,
        // so their ends meet when the picture is repeated. Rows use the same width n, so the tile
        // must be square to repeat downwards too.
        double t = 2 * kPi / n;
        // The grain lines wave because this shift is added to their phase. The noise repeats after
        // n / 16 cells of 16 pixels, so n should be a multiple of 16; 256 gives 16 cells.
        double warp = 0.9 * std::sin(t * x + 1.3) + 0.4 * std::sin(3 * t * x + 0.4) +
                      0.6 * (value_noise(x, y, 16, 901, n / 16, n / 16) - 0.5);
        double ring = 0.5 + 0.5 * std::sin(t * 5 * y + 2.2 * warp);
        double fine = value_noise(x, y, 2, 902, n / 2, n / 2);
        Colour light = rgb(158, 104, 60), dark = rgb(104, 62, 32);
        // The last factor is independent noise per pixel. It has no structure that a seam could
        // break, so it needs no period.
        return scale(mix(dark, light, 0.6 * ring + 0.25 * fine), 0.95 + 0.1 * hash01(x, y, 903));
    });
}

void sheet(Canvas& c) {
    cairo_t* cr = c.cr();
    // A sheet lying slightly askew; its lower part disappears under the book.
    cairo_move_to(cr, 6, 4);
    cairo_line_to(cr, c.w() - 8, 1);
    cairo_line_to(cr, c.w() - 4, c.h());
    cairo_line_to(cr, 3, c.h());
    cairo_close_path(cr);
    c.colour(kPaper);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    c.colour(rgb(190, 180, 160));
    cairo_stroke(cr);
    // The left block of lines is level. The right block rises by one pixel along its length,
    // following the top edge of the sheet, which is also higher on the right.
    for (int i = 0; i < 4; ++i) c.line(20, 12.5 + 6 * i, 120, 12.5 + 6 * i, 1, rgb(200, 196, 206));
    for (int i = 0; i < 4; ++i)
        c.line(240, 12.5 + 6 * i, c.w() - 20, 11.5 + 6 * i, 1, rgb(200, 196, 206));
}

void parchment(Canvas& c) {
    c.fill_all(kParch);
}

void gutter(Canvas& c) {
    const int w = c.w();
    c.texture([w](int x, int) {
        // Distance from the middle as a share of the half width, measured at pixel centres so both
        // halves match. In a picture 10 wide, columns 4 and 5 both give 0.1 and brightness 0.78,
        // while column 0 gives 0.9 and 0.98.
        double d = std::abs((x + 0.5) - w / 2.0) / (w / 2.0);
        return scale(kParch, 0.72 + 0.28 * std::pow(d, 0.7));
    });
}

// The top band: gilt line along the outer edge, a darker rim where the pages begin.
void leather_top(Canvas& c, std::string_view side) {
    leather(c, 11);
    // The texture is opaque, so the gilt lines and rims go on top of it. A side word other than
    // "left" or "right" gives a plain middle piece without the vertical line.
    tooling_h(c, 4, 0, c.w());
    for (int x = 0; x < c.w(); ++x) {
        c.rect(x, 0, 1, 1, kLeatherDark, 0.8);
        c.rect(x, c.h() - 2, 1, 2, kLeatherDark, 0.5);
    }
    if (side == "left") tooling_v(c, 4, 4, c.h());
    if (side == "right") tooling_v(c, c.w() - 10, 4, c.h());
}

void leather_bottom(Canvas& c, std::string_view side) {
    leather(c, 12);
    // The gilt line takes rows h - 6 and h - 5, near the outer edge, which here is at the bottom.
    // The darker rim towards the pages is therefore on top.
    tooling_h(c, c.h() - 6, 0, c.w());
    c.rect(0, c.h() - 1, c.w(), 1, kLeatherDark, 0.8);
    c.rect(0, 0, c.w(), 2, kLeatherDark, 0.5);
    if (side == "left") tooling_v(c, 4, 0, c.h() - 5);
    if (side == "right") tooling_v(c, c.w() - 6, 0, c.h() - 5);
}

void leather_side(Canvas& c, bool left) {
    // Different salts keep the two side strips from showing the same grain. The drawing is
    // mirrored: the outer edge gets one dark row of pixels, and the edge towards the pages gets
    // two fainter ones.
    leather(c, left ? 13 : 14);
    if (left) {
        c.rect(0, 0, 1, c.h(), kLeatherDark, 0.8);
        tooling_v(c, 7, 0, c.h());
        c.rect(c.w() - 2, 0, 2, c.h(), kLeatherDark, 0.5);
    } else {
        c.rect(c.w() - 1, 0, 1, c.h(), kLeatherDark, 0.8);
        tooling_v(c, c.w() - 9, 0, c.h());
        c.rect(0, 0, 2, c.h(), kLeatherDark, 0.5);
    }
}

void spine(Canvas& c, bool top) {
    const int w = c.w();
    c.texture([w](int x, int y) {
        double d = std::abs((x + 0.5) - w / 2.0) / (w / 2.0);
        // The leather is shaded as a rounded back: brightness is 1.05 in the middle, where d is 0,
        // and falls to 0.7 at the edges. The square makes it drop slowly at first and faster near
        // the sides.
        return scale(leather_at(x, y, 15, kLeather), 0.7 + 0.35 * (1 - d * d));
    });
    // A raised band across the spine.
    double y = top ? 8 : c.h() - 16;
    c.rect(0, y, c.w(), 8, kLeatherLight, 0.35);
    tooling_h(c, y, 0, c.w());
    tooling_h(c, y + 7, 0, c.w());
}

void page_corner(Canvas& c, bool left) {
    cairo_t* cr = c.cr();
    // A leather corner protector with a gilt edge.
    auto path = [&](double inset) {
        // A triangle in the upper corner, shrunk by the inset. The long legs lose 2.2 pixels per
        // pixel of inset; with a plain 1 the sloping side would hardly move and show no border.
        // Inset 3 ends the leg at 62 - 6.6 = 55.4.
        if (left) {
            cairo_move_to(cr, inset, inset);
            cairo_line_to(cr, 62 - inset * 2.2, inset);
            cairo_line_to(cr, inset, 56 - inset * 2.2);
        } else {
            cairo_move_to(cr, c.w() - inset, inset);
            cairo_line_to(cr, c.w() - 62 + inset * 2.2, inset);
            cairo_line_to(cr, c.w() - inset, 56 - inset * 2.2);
        }
        cairo_close_path(cr);
    };
    // Three nested triangles from the outside in: a dark rim, the leather over it, then the gilt
    // line. The order matters, since each one covers the middle of the one before.
    path(0);
    c.colour(kLeatherDark);
    cairo_fill(cr);
    path(3);
    c.colour(kLeather);
    cairo_fill(cr);
    path(5);
    cairo_set_line_width(cr, 1);
    c.colour(kGold);
    cairo_stroke(cr);
}

void turn_corner(Canvas& c, bool left, Face face) {
    cairo_t* cr = c.cr();
    const bool pressed = face == Face::pressed;
    // A pressed corner is turned up less, which makes the flap smaller and gives the click a
    // visible response.
    const double lift = pressed ? 26 : 32;
    // The page's edge x and its bottom. The corner beyond the fold line is turned up: where it
    // was, the leather under the page shows in shadow; the flap shows the back of the page.
    const double edge = left ? 31 : 48, dir = left ? 1 : -1, bottom = c.h();
    const double ax = edge, ay = bottom - lift, bx = edge + dir * lift, by = bottom;
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_line_to(cr, edge, bottom);
    cairo_close_path(cr);
    c.colour(scale(kLeatherDark, 0.8));
    cairo_fill(cr);
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_line_to(cr, bx, ay);
    cairo_close_path(cr);
    // The gradient runs from the middle of the fold to the tip of the flap, square to the fold.
    // The dark end at the fold makes the paper look bent.
    cairo_pattern_t* g = cairo_pattern_create_linear((ax + bx) / 2, (ay + by) / 2, bx, ay);
    Colour a = pressed ? rgb(190, 170, 130) : rgb(214, 194, 150);
    Colour b = pressed ? rgb(226, 210, 172) : rgb(248, 238, 212);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1);
    c.colour(kCardEdge);
    cairo_stroke(cr);
    // An arrow on the flap pointing the way the page turns.
    const double cx = bx - dir * lift * 0.3, cy = ay + lift * 0.3;
    cairo_move_to(cr, cx - dir * 6, cy);
    cairo_line_to(cr, cx + dir * 2, cy - 5);
    cairo_line_to(cr, cx + dir * 2, cy + 5);
    cairo_close_path(cr);
    c.colour(kLeather);
    cairo_fill(cr);
}

void ribbon(Canvas& c, Face face) {
    cairo_t* cr = c.cr();
    // A pressed ribbon is drawn 6 pixels shorter on the same canvas, as if pushed up. The rows
    // below it stay see-through.
    const double len = face == Face::pressed ? c.h() - 6 : c.h();
    const double w = c.w();
    cairo_move_to(cr, 1, 0);
    cairo_line_to(cr, w - 1, 0);
    cairo_line_to(cr, w - 1, len);
    // Cuts the notch of the tail 7 pixels up into the middle of the lower end.
    cairo_line_to(cr, w / 2, len - 7);
    cairo_line_to(cr, 1, len);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    Colour a = rgb(120, 20, 30), b = rgb(190, 40, 50);
    if (face == Face::pressed) a = scale(a, 0.8), b = scale(b, 0.8);
    // Dark at both edges and light in the middle, so the flat band looks slightly rounded.
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 0.5, b.r, b.g, b.b);
    cairo_pattern_add_color_stop_rgb(g, 1, a.r, a.g, a.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    c.line(3.5, 0, 3.5, len - 4, 1, kGold, 0.8);
    c.line(w - 3.5, 0, w - 3.5, len - 4, 1, kGold, 0.8);
}

void seal(Canvas& c, Face face) {
    cairo_t* cr = c.cr();
    const double w = c.w(), h = c.h();
    Colour wax = face == Face::hover     ? rgb(196, 40, 36)
                 : face == Face::pressed ? rgb(120, 20, 20)
                                         : rgb(160, 28, 28);
    // A unit circle under a stretched scale becomes an ellipse. The scale is undone before
    // painting, as a stroke made under it would have uneven thickness; the path itself survives
    // the restore.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, (w - 2) / 2, (h - 2) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    c.colour(wax);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, (w - 10) / 2, (h - 7) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    c.colour(scale(wax, 0.6));
    cairo_stroke(cr);
    const double o = face == Face::pressed ? 1 : 0;
    // The lettering moves one pixel right and down when pressed, while the wax stays in place and
    // only darkens.
    c.fit_text("Vellix", 12 + o, o, w - 24, h, face == Face::hover ? kGoldLight : kGold, 13, true,
               true);
}

// ---- Panel frame --------------------------------------------------------------------------

// One moulding for every piece: a band 8 to 18 px in from the outer edge.
void band_h(Canvas& c, double x0, double x1) {
    // Body first, then its four shade lines on rows 0, 2, 7 and 9 of the band. The vertical band
    // repeats the same offsets, so a change to one has to be made in both or the pieces no longer
    // match at the joints.
    c.rect(x0, 8, x1 - x0, 10, rgb(150, 104, 62));
    c.rect(x0, 8, x1 - x0, 1, rgb(110, 72, 40));
    c.rect(x0, 10, x1 - x0, 1, kGold);
    c.rect(x0, 15, x1 - x0, 1, rgb(110, 72, 40));
    c.rect(x0, 17, x1 - x0, 1, rgb(90, 58, 32));
}
// Unlike the horizontal band, which lies at a fixed row 8, this one takes the x of its left edge,
// as the right-hand corner needs it elsewhere.
void band_v(Canvas& c, double x, double y0, double y1) {
    c.rect(x, y0, 10, y1 - y0, rgb(150, 104, 62));
    c.rect(x, y0, 1, y1 - y0, rgb(110, 72, 40));
    c.rect(x + 2, y0, 1, y1 - y0, kGold);
    c.rect(x + 7, y0, 1, y1 - y0, rgb(110, 72, 40));
    c.rect(x + 9, y0, 1, y1 - y0, rgb(90, 58, 32));
}
// Three discs of falling size, each covering the middle of the last. With radius 6.5 it is wider
// than the 10-pixel band and hides the ends of the bands beneath it.
void rosette(Canvas& c, double cx, double cy) {
    cairo_arc(c.cr(), cx, cy, 6.5, 0, 2 * kPi);
    c.colour(rgb(120, 78, 44));
    cairo_fill(c.cr());
    cairo_arc(c.cr(), cx, cy, 4, 0, 2 * kPi);
    c.colour(kGold);
    cairo_fill(c.cr());
    cairo_arc(c.cr(), cx, cy, 1.5, 0, 2 * kPi);
    c.colour(rgb(120, 78, 44));
    cairo_fill(c.cr());
}

void frame_top(Canvas& c) {
    c.fill_all(kParch);
    band_h(c, 0, c.w());
}
void frame_corner(Canvas& c, bool left) {
    c.fill_all(kParch);
    if (left) {
        // Both bands stop at 13, the middle of the 8 to 18 band, and the rosette covers the raw
        // joint. It therefore has to be drawn last.
        band_h(c, 13, c.w());
        band_v(c, 8, 13, c.h());
        rosette(c, 13, 13);
    } else {
        band_h(c, 0, c.w() - 13);
        // The band ends 8 pixels from the right edge, so w - 18 is its left side and w - 13 its
        // middle, where the rosette sits.
        band_v(c, c.w() - 18, 13, c.h());
        rosette(c, c.w() - 13, 13);
    }
}
void frame_side(Canvas& c) {
    c.fill_all(kParch);
    band_v(c, 8, 0, c.h());
}
void frame_end(Canvas& c) {
    c.fill_all(kParch);
    // The band runs to the middle of the rosette, which closes it off 12 pixels above the lower
    // edge.
    band_v(c, 8, 0, c.h() - 12);
    rosette(c, 13, c.h() - 12);
}

// ---- Controls -----------------------------------------------------------------------------

void check_box(Canvas& c, bool ticked) {
    // The ticked box paints its ground and its inside, so it is opaque throughout. The frame is a
    // 13 x 13 ink square with an 11 x 11 paper square on top, which leaves a 1-pixel border.
    if (ticked) {
        c.fill_all(kParch);
        c.rect(0, 0, 13, 13, kInk);
        c.rect(1, 1, 11, 11, kPaper);
        cairo_t* cr = c.cr();
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 3, 6.5);
        cairo_line_to(cr, 5.5, 9.5);
        cairo_line_to(cr, 10, 3);
        c.colour(rgb(150, 30, 24));
        cairo_stroke(cr);
    } else {
        // Only the outline: the inside stays key white.
        c.rect(0, 0, 13, 1, kInk);
        c.rect(0, 12, 13, 1, kInk);
        c.rect(0, 0, 1, 13, kInk);
        c.rect(12, 0, 1, 13, kInk);
    }
}

void radio_mark(Canvas& c, bool on) {
    c.fill_all(kParch);
    // Radius 5 plus half the 1-pixel stroke reaches 5.5 from the centre, so the ring just fills an
    // 11 x 11 picture.
    cairo_arc(c.cr(), 5.5, 5.5, 5, 0, 2 * kPi);
    c.colour(kPaper);
    cairo_fill_preserve(c.cr());
    cairo_set_line_width(c.cr(), 1);
    c.colour(kInk);
    cairo_stroke(c.cr());
    if (on) {
        cairo_arc(c.cr(), 5.5, 5.5, 2.6, 0, 2 * kPi);
        c.colour(rgb(150, 30, 24));
        cairo_fill(c.cr());
    }
}

// The text keeps size 10 and is not shrunk, so the picture has to be wide enough for its label.
void radio_item(Canvas& c, std::string_view label) {
    c.fill_all(kParch);
    c.font(10);
    c.text(label, 1, 9, kInk);
}

void drop_arrow(Canvas& c, Face face) {
    c.fill_all(kParch);
    plate(c, face, 2);
    // The arrow is placed for a button 13 pixels wide, with its tip at 6.5. Pressing moves it by
    // one pixel, as on the other buttons.
    const double o = face == Face::pressed ? 1 : 0;
    cairo_move_to(c.cr(), 3 + o, 5 + o);
    cairo_line_to(c.cr(), 10 + o, 5 + o);
    cairo_line_to(c.cr(), 6.5 + o, 9 + o);
    cairo_close_path(c.cr());
    c.colour(plate_for(face).text);
    cairo_fill(c.cr());
}

void drop_card(Canvas& c) {
    c.fill_all(kParch);
    card_shape(c, 0, 0, c.w(), c.h(), 4, kCard, kCardEdge, 1);
    // A lighter list area inside the card. It starts at row 15 and ends 3 pixels above the lower
    // edge, so it grows with the height, while its width stays at 135.
    c.rect(12, 15, 135, c.h() - 18, rgb(250, 244, 226));
}

// A bead with the given radii in the middle of the canvas. The ground is left unpainted, so the
// area around it becomes key or matte in finish.
void thumb(Canvas& c, Face face, double rx, double ry) {
    const double cx = c.w() / 2.0, cy = c.h() / 2.0;
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    // The scale is undone before this point, so the gradient is in plain pixels. Its bright centre
    // lies 2 pixels left and 3 up from the middle, as if lit from the upper left.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 2, cy - 3, 1, cx, cy, std::max(rx, ry));
    Colour a = face == Face::pressed ? rgb(200, 150, 80) : kGoldLight;
    Colour b = face == Face::pressed ? rgb(100, 60, 30) : rgb(140, 90, 44);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void knot(Canvas& c, Face face) {
    thumb(c, face, 8.5, 11);
    // A cord through the bead.
    c.line(c.w() / 2.0 - 5, c.h() / 2.0 + 0.5, c.w() / 2.0 + 5, c.h() / 2.0 + 0.5, 1,
           rgb(90, 56, 28), 0.7);
}

void column_header(Canvas& c, std::string_view label, Face face) {
    const bool sel = face == Face::selected;
    c.fill_all(kParch);
    // The coloured band covers rows 1 to 26, and its border lines are drawn inside it. The line on
    // the right side separates neighbouring columns.
    const double band = 26;
    c.rect(0, 1, c.w(), band, sel ? kLeather : rgb(214, 194, 152));
    c.rect(0, 1, c.w(), 1, kCardEdge);
    c.rect(0, band, c.w(), 1, kCardEdge);
    c.rect(c.w() - 1, 1, 1, band, kCardEdge);
    c.font(10, true);
    double size = 10;
    // The label may take the column's width less 4, but at most 80 pixels: a 50-pixel column gives
    // 46, a 120-pixel one 80. The loop shrinks the font to fit and stops at size 6.
    const double room = std::min(c.w() - 4.0, 80.0);
    while (size > 6 && c.text_width(label) > room) c.font(size -= 0.5, true);
    // Columns narrower than 60 pixels centre their label, and wider ones start it 5 pixels in. The
    // font is the size the loop ended with.
    c.text(label, c.w() < 60 ? c.w() / 2.0 : 5, 18, sel ? rgb(246, 230, 180) : kInk,
           c.w() < 60 ? 0.5 : 0);
}

// Small symbols drawn by hand on an 11 x 11 grid, mostly from whole-pixel rectangles so they stay
// sharp. The word picks the symbol, and an unknown word leaves the bare parchment.
void tree_icon(Canvas& c, std::string_view what) {
    c.fill_all(kParch);
    cairo_t* cr = c.cr();
    if (what == "archive") {
        c.rect(1, 3, 9, 7, rgb(140, 90, 44));
        c.rect(0, 1, 11, 3, kLeather);
        c.rect(4, 5, 3, 2, kGoldLight);
    } else if (what.starts_with("cd")) {
        // Just the exact words "cd open" give the disc; any other word that starts with "cd" gives
        // the square case. The notebook below follows the same rule.
        bool open = what == "cd open";
        if (!open) {
            c.rect(0, 0, 11, 11, rgb(80, 96, 120));
            c.rect(1, 1, 9, 9, rgb(170, 190, 210));
            c.rect(1, 1, 2, 9, rgb(80, 96, 120));
        } else {
            cairo_arc(cr, 5.5, 5.5, 5, 0, 2 * kPi);
            c.colour(rgb(176, 188, 204));
            cairo_fill(cr);
            cairo_arc(cr, 5.5, 5.5, 5, 0, 2 * kPi);
            cairo_set_line_width(cr, 1);
            c.colour(rgb(80, 96, 120));
            cairo_stroke(cr);
            cairo_arc(cr, 5.5, 5.5, 1.5, 0, 2 * kPi);
            c.colour(kParch);
            cairo_fill(cr);
        }
    } else if (what.starts_with("notebook")) {
        bool open = what == "notebook open";
        if (open) {
            c.rect(0, 2, 5, 8, kPaper);
            c.rect(6, 2, 5, 8, kPaper);
            c.rect(0, 9, 11, 1, kInk);
            c.rect(5, 2, 1, 8, kInk);
            for (int y = 4; y < 9; y += 2)
                c.rect(1, y, 3, 1, rgb(150, 140, 130)), c.rect(7, y, 3, 1, rgb(150, 140, 130));
        } else {
            c.rect(2, 0, 8, 11, rgb(46, 96, 70));
            c.rect(3, 1, 6, 9, rgb(72, 130, 96));
            // Short ink marks on every second row, from 1 to 9, overlap the left edge of the cover
            // and look like a spiral binding.
            for (int y = 1; y < 11; y += 2) c.rect(0, y, 3, 1, kInk);
        }
    } else if (what == "issue") {
        c.rect(1, 0, 7, 10, kInk);
        c.rect(2, 1, 5, 8, rgb(230, 206, 150));
        c.rect(2, 1, 5, 3, rgb(150, 30, 24));
        c.rect(3, 5, 3, 1, kInk);
        c.rect(3, 7, 2, 1, kInk);
    } else if (what == "bookmark") {
        cairo_move_to(cr, 2, 0);
        cairo_line_to(cr, 9, 0);
        cairo_line_to(cr, 9, 11);
        cairo_line_to(cr, 5.5, 7.5);
        cairo_line_to(cr, 2, 11);
        cairo_close_path(cr);
        c.colour(rgb(160, 30, 40));
        cairo_fill(cr);
    }
}

}  // namespace

// Gives magenta for Key::none as well, so callers have to test for that value first, as near_key
// and finish do.
Rgb key_colour(Key key) {
    return key == Key::white ? Rgb{255, 255, 255} : Rgb{255, 0, 255};
}

bool near_key(Rgb p, Key key) {
    if (key == Key::none) return false;
    Rgb k = key_colour(key);
    // Near means less than 8 away in all three channels: 248 still counts as near 255, and 247
    // does not. The margin allows for loaders that compare colours loosely.
    auto close = [](int a, int b) { return std::abs(a - b) < 8; };
    return close(p.r, k.r) && close(p.g, k.g) && close(p.b, k.b);
}

// Picks the helper for the art, then converts the canvas with the picture's key. The helpers use
// fixed coordinates, so width and height must suit the chosen art.
Image draw_picture(const Picture& p) {
    Canvas c(p.width, p.height);
    const std::string_view label = p.label;
    // The matte is the colour the picture will stand on. It shows in the soft pixels along edges,
    // and a wrong one leaves a pale or dark fringe. Cases that stand on something other than
    // parchment replace it.
    Colour matte = kParch;
    switch (p.art) {
        case Art::title_strip:
            title_ground(c);
            c.font(12, true, true);
            c.text(label, 8, 13, kGold);
            break;
        case Art::title_bg:
            title_ground(c);
            break;
        case Art::title_button:
            title_button(c, label, p.face);
            break;
        case Art::popup_card:
            popup_card(c, label);
            matte = kCard;
            break;
        case Art::popup_item:
            popup_item(c, label, p.face);
            matte = kCard;
            break;
        case Art::ribbon_card:
            ribbon_card(c);
            matte = rgb(40, 58, 78);
            break;
        case Art::welcome:
            welcome(c, label);
            break;
        case Art::credits:
            credits(c, label);
            break;
        case Art::options_centre:
            options_centre(c);
            break;
        case Art::search_centre:
            search_centre(c, label == "advanced");
            break;
        case Art::panel_button:
            text_button(c, label, p.face);
            break;
        case Art::chrome_button:
            text_button(c, label, p.face);
            matte = kLeather;
            break;
        case Art::dialog_button:
            text_button(c, label, p.face);
            matte = kCard;
            break;
        case Art::panel_title:
            panel_title(c, label);
            break;
        case Art::wood:
            wood(c);
            break;
        case Art::sheet:
            sheet(c);
            matte = kPaper;
            break;
        case Art::parchment:
            parchment(c);
            break;
        case Art::gutter:
            gutter(c);
            break;
        case Art::leather_top:
            leather_top(c, label);
            break;
        case Art::leather_bottom:
            leather_bottom(c, label);
            break;
        case Art::leather_left:
            leather_side(c, true);
            break;
        case Art::leather_right:
            leather_side(c, false);
            break;
        case Art::spine_top:
            spine(c, true);
            break;
        case Art::spine_bottom:
            spine(c, false);
            break;
        case Art::page_corner:
            page_corner(c, label == "left");
            matte = kLeather;
            break;
        case Art::turn_corner:
            turn_corner(c, label == "left", p.face);
            matte = kParch;
            break;
        case Art::tool_button:
            plate(c, p.face);
            // The symbol moves by one pixel with the pressed plate. It takes the plate's text
            // colour, so it keeps its contrast in all four faces.
            pictogram(c, label, c.w() / 2.0 + (p.face == Face::pressed ? 1 : 0),
                      c.h() / 2.0 + (p.face == Face::pressed ? 1 : 0), plate_for(p.face).text);
            matte = kLeather;
            break;
        case Art::ribbon:
            ribbon(c, p.face);
            matte = kLeather;
            break;
        case Art::seal:
            seal(c, p.face);
            matte = kPaper;
            break;
        case Art::watermark:
            watermark(c);
            break;
        case Art::frame_top:
            frame_top(c);
            break;
        case Art::frame_corner:
            frame_corner(c, label == "left");
            break;
        case Art::frame_side:
            frame_side(c);
            break;
        case Art::frame_end:
            frame_end(c);
            break;
        case Art::check_box:
            check_box(c, label == "ticked");
            break;
        case Art::radio_mark:
            radio_mark(c, label == "on");
            break;
        case Art::radio_item:
            radio_item(c, label);
            break;
        case Art::drop_arrow:
            drop_arrow(c, p.face);
            break;
        case Art::drop_card:
            drop_card(c);
            break;
        case Art::thumb:
            thumb(c, p.face, 7, 7);
            break;
        case Art::knot:
            knot(c, p.face);
            break;
        case Art::column_header:
            column_header(c, label, p.face);
            break;
        case Art::dialog_card:
            dialog_card(c);
            matte = kCard;
            break;
        case Art::tree_icon:
            tree_icon(c, label);
            break;
    }
    return c.finish(p.key, matte);
}

Image draw_splash() {
    Canvas c(kSplashWidth, kSplashHeight);
    leather(c, 41);
    c.rect(0, 0, c.w(), 3, kGold);
    c.rect(0, c.h() - 3, c.w(), 3, kGold);
    tooling_h(c, 8, 8, c.w() - 8);
    tooling_h(c, c.h() - 10, 8, c.w() - 8);
    c.font(40, true, true);
    c.text("Vellix", c.w() / 2.0, 110, kGoldLight, 0.5);
    c.font(26, false, true);
    c.text("Archive", c.w() / 2.0, 148, kGold, 0.5);
    c.font(12, false, true, true);
    c.text("Every issue of Vellix Magazine", c.w() / 2.0, 190, rgb(230, 210, 170), 0.5);
    // The status line's band.
    c.round_rect_path(52, 238, c.w() - 60, 54, 5);
    c.colour(kParch);
    cairo_fill(c.cr());
    // The splash has no key, so it comes out opaque all over, and colours near either key are
    // shifted by clear_of_keys.
    return c.finish(Key::none, kLeather);
}

Image draw_cover(const std::string& issue_name) {
    // The name alone decides the kind: without a '#' it is the manual, and with one but not
    // starting with "Vellix" it belongs to the sister magazine. A renamed issue can therefore
    // change its cover.
    const bool manual = issue_name.find('#') == std::string::npos;
    const bool sister = !manual && !issue_name.starts_with("Vellix");
    Canvas c(kCoverWidth, kCoverHeight);
    // An FNV-1a hash of the name chooses the hue, so a given issue keeps its colour from run to
    // run. Reading the name as unsigned char makes bytes above 127 hash alike on all platforms.
    uint32_t h = 2166136261u;
    for (unsigned char ch : issue_name) h = (h ^ ch) * 16777619u;
    const double hue = (h % 360) / 360.0;
    auto hsv = [](double hh, double s, double v) {
        // The hue from 0 to 1 is split into six sectors, with f the position inside one. A hash
        // remainder of 210 gives 0.583 * 6 = 3.5, so sector 3 and f = 0.5, and the result is a
        // blue.
        double i = std::floor(hh * 6), f = hh * 6 - i, p = v * (1 - s), q = v * (1 - f * s),
               t = v * (1 - (1 - f) * s);
        switch (static_cast<int>(i) % 6) {
            case 0:
                return Colour{v, t, p};
            case 1:
                return Colour{q, v, p};
            case 2:
                return Colour{p, v, t};
            case 3:
                return Colour{p, q, v};
            case 4:
                return Colour{t, p, v};
            default:
                return Colour{v, p, q};
        }
    };
    // Paper and band share one hue: pale and bright for the paper, strong and dark for the band,
    // so they match and still contrast.
    const Colour paper = hsv(hue, 0.25, 0.93), band = hsv(hue, 0.65, 0.45);
    c.fill_all(paper);
    c.rect(0, 0, c.w(), 9, sister ? rgb(46, 96, 70) : manual ? kLeather : band);
    c.fit_text(sister   ? "QUENFOLD"
               : manual ? "MANUAL"
                        : "VELLIX",
               1, 0, c.w() - 2, 9, rgb(246, 238, 220), 7, true);
    // The text from the '#' to the end, so "Vellix Magazine #007" shows "#007". The manual has no
    // number and shows a question mark.
    std::string label =
        manual ? "?" : issue_name.substr(std::min(issue_name.find('#'), issue_name.size()));
    c.fit_text(label, 1, 11, c.w() - 2, 16, kInk, 13, true, true);
    // A small picture under the number.
    cairo_arc(c.cr(), c.w() / 2.0, 35, 6, 0, 2 * kPi);
    c.colour(band, 0.8);
    cairo_fill(c.cr());
    c.rect(0, c.h() - 1, c.w(), 1, rgb(120, 100, 80));
    c.rect(c.w() - 1, 0, 1, c.h(), rgb(120, 100, 80));
    return c.finish(Key::none, paper);
}

Sprite draw_cursor(CursorShape shape, bool colour) {
    Canvas c(Sprite::size, Sprite::size);
    cairo_t* cr = c.cr();
    // The monochrome form is drawn in pure white and black because cursor_file keeps one bit per
    // pixel and cuts at mid grey. Colours in between would land on either side of that cut.
    const Colour fill = colour ? kGoldLight : rgb(255, 255, 255);
    const Colour edge = colour ? kLeatherDark : rgb(0, 0, 0);
    // Fills the current path and then strokes the same outline, which uses the path up. The dark
    // edge keeps the pointer visible on light and dark grounds alike.
    auto outline_fill = [&](double width) {
        c.colour(fill);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, width);
        c.colour(edge);
        cairo_stroke(cr);
    };
    auto arrow = [&]() {
        // The tip is at (1.5, 1.5). The hot spot is not set here but given to cursor_file, so
        // moving the tip means changing that as well.
        cairo_move_to(cr, 1.5, 1.5);
        cairo_line_to(cr, 1.5, 18);
        cairo_line_to(cr, 5.5, 14);
        cairo_line_to(cr, 8.5, 20.5);
        cairo_line_to(cr, 11, 19.5);
        cairo_line_to(cr, 8, 13);
        cairo_line_to(cr, 13.5, 13);
        cairo_close_path(cr);
        outline_fill(1);
    };
    switch (shape) {
        case CursorShape::drag_bookmark:
            arrow();
            cairo_rectangle(cr, 14.5, 16.5, 10, 12);
            outline_fill(1);
            // The stripe appears only in the colour form; in one bit it would turn black and
            // clutter the small page.
            if (colour) c.rect(16, 18, 7, 3, rgb(160, 30, 40));
            break;
        case CursorShape::arrow:
            arrow();
            break;
        case CursorShape::busy:
            // Two triangles that meet at (15.5, 15.5), drawn as one path, form the hourglass.
            cairo_move_to(cr, 8.5, 4.5);
            cairo_line_to(cr, 22.5, 4.5);
            cairo_line_to(cr, 15.5, 15.5);
            cairo_line_to(cr, 22.5, 26.5);
            cairo_line_to(cr, 8.5, 26.5);
            cairo_line_to(cr, 15.5, 15.5);
            cairo_close_path(cr);
            outline_fill(1.5);
            if (colour) {
                cairo_move_to(cr, 11, 25);
                cairo_line_to(cr, 20, 25);
                cairo_line_to(cr, 15.5, 19);
                cairo_close_path(cr);
                c.colour(rgb(190, 150, 80));
                cairo_fill(cr);
            }
            break;
        case CursorShape::zoom:
            // The handle comes first. It starts at (17, 17), about 7.1 from the lens centre and so
            // inside the radius of 8, and the filled lens then covers that end.
            cairo_set_line_width(cr, 4);
            c.colour(edge);
            cairo_move_to(cr, 17, 17);
            cairo_line_to(cr, 27, 27);
            cairo_stroke(cr);
            cairo_arc(cr, 12, 12, 8, 0, 2 * kPi);
            outline_fill(2);
            c.line(8, 12, 16, 12, 2, edge);
            c.line(12, 8, 12, 16, 2, edge);
            break;
        case CursorShape::hand_open:
        case CursorShape::hand_closed: {
            const bool open = shape == CursorShape::hand_open;
            // Fingers, palm and thumb are drawn in this order, each covering the outlines below
            // it, so the hand reads as one shape. Closed fingers all start at row 12; open ones
            // reach up to row 4, or 7 for the outer two.
            for (int i = 0; i < 4; ++i) {
                double x = 9.5 + i * 4;
                c.round_rect_path(x, open ? 4 + (i == 0 || i == 3 ? 3 : 0) : 12, 4, 16, 2);
                outline_fill(1);
            }
            c.round_rect_path(8.5, 15.5, 16, 12, 4);
            outline_fill(1);
            c.round_rect_path(4.5, open ? 12 : 16, 6, 10, 3);
            outline_fill(1);
            break;
        }
        case CursorShape::crosshair:
            // Both dark lines are drawn before the light ones, so no dark line cuts through the
            // light cross. The light lines are narrower and 1 pixel shorter at each end, which
            // leaves a dark rim all round.
            c.line(15.5, 3, 15.5, 28, 3, edge);
            c.line(3, 15.5, 28, 15.5, 3, edge);
            c.line(15.5, 4, 15.5, 27, 1, fill);
            c.line(4, 15.5, 27, 15.5, 1, fill);
            break;
        case CursorShape::ibeam:
            c.line(15.5, 6, 15.5, 25, 3, edge);
            c.line(11, 5.5, 20, 5.5, 3, edge);
            c.line(11, 25.5, 20, 25.5, 3, edge);
            // Only the stem gets a light core, while the two short bars stay dark.
            c.line(15.5, 7, 15.5, 24, 1, fill);
            break;
    }
    return c.sprite();
}

Sprite draw_icon() {
    Canvas c(Sprite::size, Sprite::size);
    // The area outside the rounded tile stays unpainted, so the icon has see-through corners. The
    // soft edge survives because sprite keeps the alpha.
    c.round_rect_path(2, 1, 28, 30, 4);
    c.colour(kLeather);
    cairo_fill(c.cr());
    c.round_rect_path(4.5, 3.5, 23, 25, 2);
    cairo_set_line_width(c.cr(), 1);
    c.colour(kGold);
    cairo_stroke(c.cr());
    c.font(22, true, true);
    c.text("V", 16, 24, kGoldLight, 0.5);
    return c.sprite();
}

}  // namespace mkskin
