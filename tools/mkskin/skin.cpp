/*
 * Builds a complete skin directory from painted pictures, sounds, cursors and an icon, and adds
 * PNG pictures for checking the result by eye. The manifest pictures and covers are painted once,
 * packed into a single archive, then passed on to the contact sheet and the window preview, so
 * both show the same pixels that were packed. Data files go through one writer and PNGs through
 * another, and both fill a ".part" file and rename it into place. Failures surface as exceptions,
 * which end the run at that point with the earlier files already in place.
 */
#include "tools/mkskin/skin.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/mkskin/painter.h"
#include "tools/mkskin/sounds.h"

namespace mkskin {
namespace {

// The PNG is written beside its target and renamed only after cairo reports success, so the final
// name never holds a half-written picture. The caller keeps ownership of the surface and may go on
// drawing on it, as write_preview does.
void write_png(const std::filesystem::path& png, cairo_surface_t* s) {
    std::filesystem::path aside = png;
    aside += ".part";
    const cairo_status_t status = cairo_surface_write_to_png(s, aside.c_str());
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + aside.string());
    std::filesystem::rename(aside, png);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path aside = path;
    aside += ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may only show up here. Testing the stream
        // after the close covers a failed open, write or flush in one check, because the failure
        // state persists.
        out.close();
        if (!out) {
            // The overload taking an error code keeps a failed removal from throwing in place of
            // the write error below.
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
            throw std::runtime_error("cannot write " + aside.string());
        }
    }
    // The stream must be closed before the rename, or buffered bytes could still be missing under
    // the final name.
    std::filesystem::rename(aside, path);
}

}  // namespace

// Manifest pictures come first, in manifest order, then the covers in the order given. When
// several covers share a picture name, compared through lower_case, only the first is drawn, even
// if a later one has another issue name. Covers are not checked against the manifest names.
std::vector<SkinPicture> skin_pictures_with_covers(const std::vector<CoverEntry>& covers) {
    std::vector<SkinPicture> out;
    for (const Picture& p : skin_pictures()) out.push_back({p.name, p.key, draw_picture(p)});
    std::set<std::string> seen;
    for (const CoverEntry& c : covers) {
        // An empty name asks for no picture.
        if (c.picture.empty() || !seen.insert(lower_case(c.picture)).second) continue;
        out.push_back({c.picture, Key::none, draw_cover(c.issue_name)});
    }
    return out;
}

// The three name helpers serve both the file on disk and its row in resources.txt, which keeps the
// two in step. Id 7, for example, gives "sound7.wav".
std::string sound_file_name(uint16_t id) {
    return "sound" + std::to_string(id) + ".wav";
}
std::string cursor_file_name(uint16_t id) {
    return "cursor" + std::to_string(id) + ".cur";
}
std::string icon_file_name() {
    return "icon" + std::to_string(kIconId) + ".ico";
}

// Creates the directory if needed and writes into it. The list is written after every sound,
// cursor and icon it names, so a failure among those leaves no new resources.txt behind.
void write_skin(const std::filesystem::path& dir, const std::vector<CoverEntry>& covers) {
    std::filesystem::create_directories(dir);
    const std::vector<SkinPicture> pictures = skin_pictures_with_covers(covers);
    std::vector<std::pair<std::string, std::string>> files;
    for (const SkinPicture& p : pictures) files.emplace_back(p.name, bmp_file(p.image));
    write_file(dir / "vellix.pak", pak_file(files));
    // Despite its extension, this holds one bare bitmap from bmp_file, not an archive from
    // pak_file.
    write_file(dir / "intro.pak", bmp_file(draw_splash()));

    std::string list = "# id\tkind\tfile\tname\n";
    for (const Sound& s : skin_sounds()) {
        // A sound that isn't carried gets neither a file nor a row in the list.
        if (!s.carried) continue;
        write_file(dir / sound_file_name(s.id), wave_file(sound_samples(s.id), kSoundRate));
        list += std::to_string(s.id) + "\tWAVE\t" + sound_file_name(s.id) + "\t" + s.name + "\n";
    }
    for (const Cursor& c : skin_cursors()) {
        write_file(dir / cursor_file_name(c.id),
                   cursor_file(draw_cursor(c.shape, c.colour), c.colour, c.hot_x, c.hot_y));
        // Rows have four tab-separated columns matching the header. Cursors use the name column
        // for "colour" or "monochrome".
        list += std::to_string(c.id) + "\tCURSOR\t" + cursor_file_name(c.id) + "\t" +
                (c.colour ? "colour" : "monochrome") + "\n";
    }
    write_file(dir / icon_file_name(), icon_file(draw_icon()));
    list += std::to_string(kIconId) + "\tICON\t" + icon_file_name() + "\tmain window\n";
    write_file(dir / "resources.txt", list);

    // A copy, because the splash and sprites added here belong on the contact sheet only; the
    // preview below still gets the original list.
    std::vector<SkinPicture> sheet = pictures;
    sheet.push_back({"intro.pak", Key::none, draw_splash()});
    // Cursors and the icon over magenta, so their see-through parts show as the checkerboard.
    auto over_key = [](const Sprite& sprite) {
        Image image(Sprite::size, Sprite::size);
        for (int y = 0; y < Sprite::size; ++y)
            for (int x = 0; x < Sprite::size; ++x) {
                const Rgba& p = sprite.at(x, y);
                // Partial alpha is cut to all or nothing: 127 becomes magenta and 128 keeps its
                // full colour. The magenta must equal key_colour(Key::magenta) exactly, since the
                // sheet looks for the key by plain equality.
                image.at(x, y) = p.a < 128 ? Rgb{255, 0, 255} : Rgb{p.r, p.g, p.b};
            }
        return image;
    };
    for (const Cursor& c : skin_cursors())
        sheet.push_back(
            {cursor_file_name(c.id), Key::magenta, over_key(draw_cursor(c.shape, c.colour))});
    sheet.push_back({icon_file_name(), Key::magenta, over_key(draw_icon())});
    write_contact_sheet(dir / "contact_sheet.png", sheet);
    write_preview(dir / "preview.png", pictures);
}

// Works in two passes: the first fixes a place for each picture, which gives the sheet's height,
// and the second copies pixels and then draws the names. Places and pictures share an index.
void write_contact_sheet(const std::filesystem::path& png,
                         const std::vector<SkinPicture>& pictures) {
    constexpr int kWidth = 1600, kGap = 8, kLabel = 12;
    // Names are measured on a scratch context; the pictures are then placed on shelves, in
    // manifest order, each cell as wide as its picture or its name.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    cairo_select_font_face(measure, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(measure, 9);
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = kGap, y = kGap, row = 0;
    for (const SkinPicture& p : pictures) {
        cairo_text_extents_t e;
        cairo_text_extents(measure, p.name.c_str(), &e);
        const int w = std::max(p.image.width, static_cast<int>(std::ceil(e.x_advance)));
        // A cell starts a new shelf when it and its right gap would pass the sheet's edge. From
        // the left margin of 8, the widest cell that fits is 1584. The copy loop below doesn't
        // clip, so it depends on this layout to keep pictures inside the surface.
        if (x + w + kGap > kWidth) {
            x = kGap;
            y += row + kLabel + kGap;
            row = 0;
        }
        places.push_back({x, y});
        x += w + kGap;
        row = std::max(row, p.image.height);
    }
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    // The last shelf is added here because y moves only on a wrap. An empty list gives 8 + 0 + 12
    // + 8 = 28 rows.
    const int height = y + row + kLabel + kGap;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_paint(cr);
    // Cairo needs a flush before its pixels are touched directly, and cairo_surface_mark_dirty
    // afterwards, before it draws the names.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const SkinPicture& p = pictures[i];
        const Rgb key = key_colour(p.key);
        for (int py = 0; py < p.image.height; ++py)
            for (int px = 0; px < p.image.width; ++px) {
                Rgb c = p.image.at(px, py);
                if (p.key != Key::none && c == key) {
                    // Squares of 4 pixels, counted from the picture's own corner: pixel (5, 0)
                    // gives 1 + 0, which is odd, so it is dark.
                    const bool dark = ((px / 4) + (py / 4)) % 2;
                    c = dark ? Rgb{150, 200, 150} : Rgb{200, 240, 200};
                }
                // CAIRO_FORMAT_RGB24 keeps a pixel as a native-endian 32-bit word with red in bits
                // 16 to 23, so kParchment becomes 0x00ECDEBC.
                uint32_t v = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                std::memcpy(data + (places[i].y + py) * stride + (places[i].x + px) * 4, &v, 4);
            }
    }
    cairo_surface_mark_dirty(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Cairo places text by its baseline, so 9 rows below the picture leaves 3 of the 12 label
        // rows for descenders.
        cairo_move_to(cr, places[i].x, places[i].y + pictures[i].image.height + 9);
        cairo_show_text(cr, pictures[i].name.c_str());
    }
    cairo_destroy(cr);
    write_png(png, s);
    cairo_surface_destroy(s);
}

// Paints back to front, since each put covers what lies beneath. The map points into the caller's
// vector and is keyed through lower_case; of two pictures with one name, the later wins.
void write_preview(const std::filesystem::path& png, const std::vector<SkinPicture>& pictures) {
    std::map<std::string, const SkinPicture*> by_name;
    for (const SkinPicture& p : pictures) by_name[lower_case(p.name)] = &p;
    // The smallest main window, laid out as the chrome does it.
    const int W = 785, client_h = 570, c = 1, rows = 11;
    // With c = 1 and rows = 11 these come to B = 511, L = 15, S = 369, R = 735, PW = 336 and PH =
    // 440.
    const int T = 47, B = 71 + 40 * rows, L = (W - 80 * c - 674) / 2, S = L + 40 * c + 314,
              R = S + 40 * c + 326, PW = 40 * c + 296, PH = 40 * rows;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, client_h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Copies a picture with its top left at (x, y), skipping key-coloured pixels and those outside
    // the window, so tiles may overhang the edges. The default clip of 1 << 20 means no clip in
    // practice. An unknown name throws, so renaming a manifest picture used here stops the
    // preview.
    auto put = [&](const std::string& name, int x, int y, int clip_w = 1 << 20,
                   int clip_h = 1 << 20) {
        auto it = by_name.find(lower_case(name));
        if (it == by_name.end()) throw std::logic_error("preview: no picture " + name);
        const SkinPicture& p = *it->second;
        const Rgb key = key_colour(p.key);
        for (int py = 0; py < std::min(p.image.height, clip_h); ++py)
            for (int px = 0; px < std::min(p.image.width, clip_w); ++px) {
                const int X = x + px, Y = y + py;
                if (X < 0 || Y < 0 || X >= W || Y >= client_h) continue;
                const Rgb v = p.image.at(px, py);
                if (p.key != Key::none && v == key) continue;
                const uint32_t word = (uint32_t(v.r) << 16) | (uint32_t(v.g) << 8) | v.b;
                std::memcpy(data + Y * stride + X * 4, &word, 4);
            }
    };
    for (int y = 18; y < client_h; y += 128)
        for (int x = 0; x < W; x += 128) put("wood01.bmp", x, y);
    put("tb title.bmp", 0, 0);
    for (int x = 300; x < W; x += 100) put("tb bg.bmp", x, 0);
    const int b = 18;
    put("min up.bmp", W - 3 * b + 1, 2);
    put("max up.bmp", W - 2 * b + 1, 2);
    put("quit up.bmp", W - b + 1, 2);
    put("sheet final.bmp", L - 3, 18);
    put("sealreg.bmp", L - 3 + 131, 19);
    put("tl.bmp", L, T);
    for (int i = 0; i < c; ++i) put("lthr01tlc.bmp", L + 314 + 40 * i, T);
    put("spinet.bmp", S, T);
    // Two steps of 40 from S + 46 = 415 end at 495, exactly where "tr.bmp" starts at R - 240.
    for (int i = 0; i < c + 1; ++i)
        put(i % 2 ? "lthr02tr.bmp" : "lthr01tr.bmp", S + 46 + 40 * i, T);
    put("tr.bmp", R - 240, T);
    for (int k = 0; k < rows; ++k) {
        put(k % 2 ? "lthr02sl.bmp" : "lthr01sl.bmp", L - 3, T + 24 + 40 * k);
        put(k % 2 ? "lthr02sr.bmp" : "lthr01sr.bmp", R + 3, T + 24 + 40 * k);
        put("c parch.bmp", S + 13, T + 24 + 40 * k);
    }
    put("bl.bmp", L, B);
    for (int i = 0; i < c + 1; ++i)
        put(i % 2 ? "lthr01bl.bmp" : "lthr02bl.bmp", L + 274 + 40 * i, B);
    put("spineb.bmp", S, B);
    // Eight steps of 40 from 415 end at 735, which is R, where the corner piece goes.
    for (int i = 0; i < c + 7; ++i)
        put(i % 2 ? "lthr02br.bmp" : "lthr01br.bmp", S + 46 + 40 * i, B);
    put("lthr01brcr.bmp", R, B);
    for (int tile_x : {L + 31, S + 33}) {
        const int ty = T + 24;
        // The clip shrinks with each tile so the parchment stops at the page's edge: across 336
        // pixels, the tiles at 0, 128 and 256 may show 336, 208 and 80 columns.
        for (int y = 0; y < PH; y += 128)
            for (int x = 0; x < PW; x += 128)
                put("parch01.bmp", tile_x + x, ty + y, PW - x, PH - y);
        put("watermark.bmp", tile_x + 49, ty + 100);
        // Each unit of nx takes 84 pixels, a 42-pixel step on either side of the heading, and dx
        // is half of what remains. Here nx = 152 / 84 = 1, dx = 68 / 2 = 34, xr = 290 and ny = 8.
        const int x0 = 10, y0 = 27, ny = rows - 3, nx = (PW - 184) / 84,
                  dx = (PW - 84 * nx - 184) / 2, xr = x0 + 84 * nx + 2 * dx + 128;
        put("parch01cl.bmp", tile_x + x0, ty + y0);
        for (int i = 0; i < nx; ++i) put("parch02tl.bmp", tile_x + x0 + 36 + 42 * i, ty + y0);
        put("parch01tl.bmp", tile_x + x0 + 36 + 42 * nx, ty + y0);
        put("parch02cr.bmp", tile_x + xr, ty + y0);
        put("parch02tr.bmp", tile_x + xr + 6 - 42 * nx, ty + y0);
        for (int i = 0; i < nx; ++i) put("parch01tr.bmp", tile_x + xr - 32 - 42 * i, ty + y0);
        for (int i = 0; i < ny; ++i) {
            put(i % 2 ? "parch01sl.bmp" : "parch02sl.bmp", tile_x + x0, ty + y0 + 26 + 40 * i);
            put(i % 2 ? "parch02sr.bmp" : "parch01sr.bmp", tile_x + xr + 10, ty + y0 + 26 + 40 * i);
        }
        put("parch01bl3.bmp", tile_x + x0, ty + y0 + 26 + 40 * ny);
        put("parch01br3.bmp", tile_x + xr + 10, ty + y0 + 26 + 40 * ny);
        const bool left = tile_x == L + 31;
        put(left ? "searchname.bmp" : "resultsname.bmp", tile_x + x0 + 42 * nx + dx + 40,
            ty + y0 - 14);
        if (left) {
            put("searchctr basic.bmp", tile_x + 49, ty + 100);
            put("radioON.bmp", tile_x + 49 + 9, ty + 100 + 20);
            put("basic off.bmp", tile_x + 49 + 24, ty + 100 + 20);
            put("radioOFF.bmp", tile_x + 49 + 62, ty + 100 + 20);
            put("advanced off.bmp", tile_x + 49 + 77, ty + 100 + 20);
            put("toggle.bmp", tile_x + 49 + 10, ty + 100 + 69);
            put("toggle blank.bmp", tile_x + 49 + 96, ty + 100 + 69);
            put("droparrowUP.bmp", tile_x + 49 + 98 + 121, ty + 100 + 135);
            put("search reg.bmp", tile_x + 49 + 180, B - 60);
            put("stop reg.bmp", tile_x + 49 + 180, B - 35);
        } else {
            put("knotUP.bmp", tile_x + xr + 10 + 3, ty + 80);
            put("ahitsel.bmp", tile_x + 56, ty + 63);
            // Clipped to 336 - 112 - 40 - 73 = 111 columns, so it ends at offset 207, where
            // "issuereg.bmp" begins.
            put("articlereg.bmp", tile_x + 96, ty + 63, PW - 112 - 40 - 73, 28);
            put("issuereg.bmp", tile_x + 56 + PW - 112 - 73, ty + 63);
            put("phitreg.bmp", tile_x + 56 + PW - 112 - 28, ty + 63);
            put("cancel reg.bmp", tile_x + PW - 56 - 62, B - 60);
        }
    }
    // The corners and buttons come after both pages so that they lie on top of the parchment.
    put("TL cr.bmp", L, T);
    put("TR cr.bmp", R - 46, T);
    put("BL cr up.bmp", L + 1, B - 40);
    put("BR cr up.bmp", R - 45, B - 40);
    put("browsereg.bmp", L + 115, T + 2);
    put("searchmouse.bmp", L + 225, T + 2);
    put("bkmarkreg.bmp", R - 239, T + 2);
    put("optionreg.bmp", R - 119, T + 2);
    put("viewreg.bmp", L + 115, B + 19);
    put("gotoreg.bmp", L + 225, B + 19);
    put("handmouse.bmp", R - 239, B + 19);
    put("zoomreg.bmp", R - 198, B + 19);
    put("grafxreg.bmp", R - 157, B + 19);
    put("textreg.bmp", R - 116, B + 19);
    put("ribbonUP.bmp", S + 15, T - 22);
    cairo_surface_mark_dirty(s);
    // This must be saved before the popups are painted, because they go onto the same surface.
    write_png(png, s);

    // The same window with the popups open and a dialog over it.
    cairo_surface_flush(s);
    const int view_x = L + 114 - 36, goto_x = L + 224 - 36, popup_y = B + 18 - 140;
    put("view popup.bmp", view_x, popup_y);
    put("single pg on.bmp", view_x + 23, popup_y + 15);
    put("facing pages off.bmp", view_x + 17, popup_y + 30);
    put("fit width off.bmp", view_x + 26, popup_y + 46);
    put("fit height off.bmp", view_x + 26, popup_y + 60);
    put("print off.bmp", view_x + 35, popup_y + 93);
    put("goto popup.bmp", goto_x, popup_y);
    put("first pg off.bmp", goto_x + 25, popup_y + 15);
    put("last pg on.bmp", goto_x + 25, popup_y + 30);
    put("previous off.bmp", goto_x + 10, popup_y + 46);
    put("next off.bmp", goto_x + 20, popup_y + 63);
    put("newbkmark.bmp", S + 40, T + 29);
    // Centres a 250 by 129 box across the window and in the area below the 18-row title bar,
    // giving (267, 229).
    const int dx = (W - 250) / 2, dy = 18 + (client_h - 18 - 129) / 2;
    put("dialogue.bmp", dx, dy);
    put("Okay dk reg.bmp", dx + 41, dy + 81);
    put("Cancel dk mo.bmp", dx + 161, dy + 81);
    cairo_surface_mark_dirty(s);
    std::filesystem::path popups = png;
    // The second picture goes beside the first, so "preview.png" gets "preview_popups.png".
    popups.replace_filename(png.stem().string() + "_popups.png");
    write_png(popups, s);
    cairo_surface_destroy(s);
}

}  // namespace mkskin
