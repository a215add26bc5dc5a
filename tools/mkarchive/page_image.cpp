/*
 * Draws a page as a 1-bit raster. The shape methods and the block text reduce to fill, which
 * clips, so their callers may pass coordinates outside the image; stamp writes packed glyph bits
 * itself and clips separately. render_page_image clears the bitmap, draws the page's graphics in
 * list order, prints the scanned runs over them and scatters specks last. Randomness comes from
 * generators seeded by the page or the drawing, so the same content gives the same pixels as long
 * as the order of the draws is kept.
 */
#include "tools/mkarchive/page_image.h"

#include <algorithm>
#include <cstring>

#include "tools/mkarchive/bitmap_font.h"
#include "tools/mkarchive/rng.h"
#include "tools/mkarchive/scan_font.h"

namespace mkarchive {

// Rows are padded to whole bytes: a width of 13 gives a stride of 2 with three unused bits at the
// end. The raster starts out white.
Bitmap::Bitmap(int width, int height)
    : width_(width),
      height_(height),
      stride_((width + 7) / 8),
      bits_(static_cast<size_t>(stride_) * static_cast<size_t>(height), 0) {}

void Bitmap::clear() {
    std::fill(bits_.begin(), bits_.end(), 0);
}

// Clips first, so an empty, inverted or fully outside rectangle returns before any byte index is
// formed. Each row is then a masked first byte, a run of whole bytes and a masked last byte.
void Bitmap::fill(int x0, int y0, int x1, int y1, bool black) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    if (x0 >= x1 || y0 >= y1) return;
    const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    // The masks keep the bits from x0 to the right and up to x1 - 1 from the left. For x0 = 3 and
    // x1 = 6 they are 0x1F and 0xFC; both ends fall in byte 0, so they are combined to 0x1C, which
    // is pixels 3, 4 and 5.
    const uint8_t first = static_cast<uint8_t>(0xFFu >> (x0 & 7));
    const uint8_t last = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    for (int y = y0; y < y1; ++y) {
        uint8_t* r = bits_.data() + static_cast<size_t>(y) * stride_;
        auto apply = [&](int b, uint8_t mask) {
            if (black)
                r[b] = static_cast<uint8_t>(r[b] | mask);
            else
                r[b] = static_cast<uint8_t>(r[b] & ~mask);
        };
        if (b0 == b1) {
            apply(b0, static_cast<uint8_t>(first & last));
            continue;
        }
        apply(b0, first);
        if (b1 > b0 + 1)
            std::memset(r + b0 + 1, black ? 0xFF : 0x00, static_cast<size_t>(b1 - b0 - 1));
        apply(b1, last);
    }
}

// The border grows inwards from the box, so a frame covers no pixel outside the rectangle as long
// as w is no larger than its sides.
void Bitmap::frame(int x0, int y0, int x1, int y1, int w) {
    fill(x0, y0, x1, y0 + w);
    fill(x0, y1 - w, x1, y1);
    fill(x0, y0, x0 + w, y1);
    fill(x1 - w, y0, x1, y1);
}

// The pen is a w by w square placed h = w / 2 up and left of the point: width 5 covers -2 to +2,
// while width 4 covers -2 to +1. Both end points are included.
void Bitmap::line(int x0, int y0, int x1, int y1, int w) {
    const int h = w / 2;
    // Horizontal and vertical lines, and single points, are one rectangle, with the same pixels
    // the stepping below would give but far fewer fills.
    if (x0 == x1 || y0 == y1) {
        fill(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) - h + w,
             std::max(y0, y1) - h + w);
        return;
    }
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term, with dy held negative. Both tests below use the e2 taken before
    // either step, so one pass can move in x and y together and make a diagonal step.
    int err = dx + dy;
    for (;;) {
        fill(x0 - h, y0 - h, x0 - h + w, y0 - h + w);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Midpoint circle: walks one eighth of the outline, from (r, 0) until y passes x, and mirrors each
// point into the other seven. err tells whether the next point would fall outside the radius, in
// which case x steps in. A radius of 0 gives a single pen mark, a negative one nothing.
void Bitmap::circle(int cx, int cy, int r, int w) {
    const int h = w / 2;
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts)
            fill(cx + p[0] - h, cy + p[1] - h, cx + p[0] - h + w, cy + p[1] - h + w);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

// Each glyph is 5 columns by 7 rows with bit 4 of a row as the leftmost column, and each set bit
// becomes a scale by scale square. The advance of 6 columns leaves one blank between letters.
// White text clears pixels, so it shows only on something already drawn black.
void Bitmap::text(int x, int y, int scale, std::string_view s, bool white) {
    for (unsigned char c : s) {
        const uint8_t* rows = glyph_rows(c);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if ((rows[r] >> (4 - col)) & 1)
                    fill(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale,
                         !white);
        x += 6 * scale;
    }
}

void Bitmap::stamp(int x, int y, int w, int h, int stride, const uint8_t* bits) {
    // The fast path ors whole bytes and needs the image fully inside the raster, as it does no
    // clipping of its own.
    if (x >= 0 && y >= 0 && x + w <= width_ && y + h <= height_) {
        // A source byte is split over two destination bytes unless x is a multiple of 8. At x = 13
        // the shift is 5: the top three bits go to byte 1 and the low five to the start of byte 2.
        const int shift = x & 7;
        const int last = stride_ - 1;
        for (int r = 0; r < h; ++r) {
            uint8_t* dst = bits_.data() + static_cast<size_t>(y + r) * stride_ + (x >> 3);
            const uint8_t* src = bits + static_cast<size_t>(r) * stride;
            const int room = last - (x >> 3);
            for (int i = 0; i < stride; ++i) {
                if (!src[i]) continue;
                dst[i] = static_cast<uint8_t>(dst[i] | (src[i] >> shift));
                // Bits past the glyph's width are clear, so the spill may stop at the row end.
                if (shift && i < room)
                    dst[i + 1] = static_cast<uint8_t>(dst[i + 1] | (src[i] << (8 - shift)));
            }
        }
        return;
    }
    // An image that overlaps an edge goes pixel by pixel, dropping those outside. Clear source
    // bits leave the raster as it is, here as in the fast path.
    for (int r = 0; r < h; ++r) {
        const int yy = y + r;
        if (yy < 0 || yy >= height_) continue;
        for (int c = 0; c < w; ++c) {
            const int xx = x + c;
            if (xx < 0 || xx >= width_) continue;
            if ((bits[static_cast<size_t>(r) * stride + (c >> 3)] >> (7 - (c & 7))) & 1)
                bits_[static_cast<size_t>(yy) * stride_ + (xx >> 3)] |=
                    static_cast<uint8_t>(0x80u >> (xx & 7));
        }
    }
}

void draw_line_art(Bitmap& b, int x0, int y0, int x1, int y1, uint64_t seed) {
    Rng rng(seed, salt_of("drawing"));
    // Boxes under 40 pixels on a side stay empty, without even a frame. The limit also keeps w /
    // 16 at 2 or more, which the hills below need to move forward.
    if (x1 - x0 < 40 || y1 - y0 < 40) return;
    b.frame(x0, y0, x1, y1, 4);
    const int w = x1 - x0, h = y1 - y0;
    switch (rng.below(4)) {
        case 0: {  // a block diagram: boxes joined by lines
            int n = rng.range(3, 6);
            std::vector<std::pair<int, int>> centres;
            for (int i = 0; i < n; ++i) {
                // Centres stay a full box size away from the edges, so the boxes stay inside the
                // frame. With w = 600, bw is 100, centres fall 100 to 499 from the left and box
                // edges between 50 and 549.
                int bw = w / 6, bh = h / 8;
                int cx =
                    x0 + bw +
                    static_cast<int>(rng.below(static_cast<uint64_t>(std::max(1, w - 2 * bw))));
                int cy =
                    y0 + bh +
                    static_cast<int>(rng.below(static_cast<uint64_t>(std::max(1, h - 2 * bh))));
                b.frame(cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2, 5);
                centres.push_back({cx, cy});
            }
            // Joins each box to the one before it by an elbow: across at the old centre's height,
            // then up or down to the new centre.
            for (int i = 1; i < n; ++i) {
                auto [ax, ay] = centres[static_cast<size_t>(i - 1)];
                auto [bx, by] = centres[static_cast<size_t>(i)];
                b.line(ax, ay, bx, ay, 4);
                b.line(bx, ay, bx, by, 4);
            }
            break;
        }
        case 1: {  // a landscape: horizon, hills and a sun
            int horizon = y0 + h * 2 / 3;
            b.line(x0 + 10, horizon, x1 - 10, horizon, 4);
            int px = x0 + 10, py = horizon;
            // Each hill is two strokes, up to a peak halfway along and back to the horizon. The
            // last is cut to end 10 pixels before the frame.
            while (px < x1 - 10) {
                int nx = std::min(x1 - 10, px + rng.range(w / 16, w / 6));
                int ny = horizon - rng.range(h / 10, h / 2);
                b.line(px, py, (px + nx) / 2, ny, 5);
                b.line((px + nx) / 2, ny, nx, horizon, 5);
                px = nx;
                py = horizon;
            }
            b.circle(x0 + w * 4 / 5, y0 + h / 5, std::max(8, h / 10), 5);
            // Six strokes below the horizon, each 20 pixels longer than the one above; they stop
            // at six eighths of the way to the bottom.
            for (int k = 0; k < 6; ++k) {
                int yy = horizon + (k + 1) * (y1 - horizon) / 8;
                b.line(x0 + w / 4 - k * 10, yy, x0 + w * 3 / 4 + k * 10, yy, 2);
            }
            break;
        }
        case 2: {  // machinery: wheels with spokes on a frame
            int n = rng.range(2, 4);
            for (int i = 0; i < n; ++i) {
                int r = std::max(12, std::min(w, h) / rng.range(5, 8));
                int cx = x0 + (i + 1) * w / (n + 1);
                int cy = y0 + h / 2 + rng.range(-h / 6, h / 6);
                b.circle(cx, cy, r, 6);
                b.circle(cx, cy, r / 4, 4);
                for (int s = 0; s < 6; ++s) {
                    // Cosine and sine in percent at steps of 60 degrees, to stay in integers: with
                    // r = 100 the second spoke ends at (50, 87) from the hub.
                    static const int dx[6] = {100, 50, -50, -100, -50, 50};
                    static const int dy[6] = {0, 87, 87, 0, -87, -87};
                    b.line(cx, cy, cx + r * dx[s] / 100, cy + r * dy[s] / 100, 3);
                }
            }
            b.line(x0 + 20, y1 - h / 6, x1 - 20, y1 - h / 6, 8);
            break;
        }
        default: {  // a chart: axes, bars and a curve
            int ax = x0 + w / 10, ay = y1 - h / 10;
            b.line(ax, y0 + h / 10, ax, ay, 5);
            b.line(ax, ay, x1 - w / 20, ay, 5);
            int n = rng.range(4, 9);
            // Bars and gaps are equally wide, so n bars take 2n slots. With w = 600 the axis is
            // 510 long, and five bars are 51 wide and start 102 apart.
            int bw = (x1 - w / 20 - ax) / (n * 2);
            int prev_x = ax, prev_y = ay;
            for (int i = 0; i < n; ++i) {
                int top = ay - rng.range(h / 10, h * 7 / 10);
                int bx = ax + bw / 2 + i * 2 * bw;
                b.frame(bx, top, bx + bw, ay, 4);
                for (int yy = top + 12; yy < ay; yy += 12) b.line(bx, yy, bx + bw, yy, 1);
                // The curve starts at the origin of the axes and passes h / 20 above the middle of
                // each bar.
                b.line(prev_x, prev_y, bx + bw / 2, top - h / 20, 3);
                prev_x = bx + bw / 2;
                prev_y = top - h / 20;
            }
            break;
        }
    }
}

void render_page_image(const PageContent& page, Bitmap& b, ScanFont& font) {
    // The caller may reuse one bitmap for many pages, so the last page's pixels have to go first.
    b.clear();
    for (const Graphic& g : page.graphics) {
        switch (g.kind) {
            case GraphicKind::fill_rect:
                b.fill(g.x0, g.y0, g.x1, g.y1, !g.white);
                break;
            case GraphicKind::frame_rect:
                b.frame(g.x0, g.y0, g.x1, g.y1, g.width);
                break;
            case GraphicKind::line:
                b.line(g.x0, g.y0, g.x1, g.y1, g.width);
                break;
            case GraphicKind::circle:
                // For a circle, x1 carries the radius and y1 is not read.
                b.circle(g.x0, g.y0, g.x1, g.width);
                break;
            case GraphicKind::text:
                b.text(g.x0, g.y0, g.scale, g.text, g.white);
                break;
            case GraphicKind::dotted_line:
                // Dots are 4 pixel squares, 14 apart, with their lower edge on y0; one that would
                // pass x1 is left out.
                for (int x = g.x0; x + 4 <= g.x1; x += 14) b.fill(x, g.y0 - 4, x + 4, g.y0);
                break;
            case GraphicKind::drawing:
                draw_line_art(b, g.x0, g.y0, g.x1, g.y1, g.seed);
                break;
        }
    }
    // Each sheet went through the scanner on its own: its own darkness, its own rough edges.
    Rng rng(page.image_seed, salt_of("speckle"));
    // The draws from here on share one generator, so adding or moving one changes the darkness,
    // the glyph edges or the dust of existing pages.
    const int darkness = rng.range(-1, 1);
    const uint64_t noise = rng.next();
    // The run's index is added to the noise, and skipped runs count too, so each printed run has
    // its own sequence of glyph variants.
    for (size_t i = 0; i < page.runs.size(); ++i)
        if (page.runs[i].scanned) font.print(b, page.runs[i], darkness, noise + i);
    // Scanning dust: small specks, a few of them in clusters.
    int specks = rng.range(150, 450);
    // Specks are squares of 1 to 3 pixels. About 3 in 100 gain six more of 2 pixels, up to 12
    // away; fill clips those that cross the edge.
    for (int i = 0; i < specks; ++i) {
        int x = static_cast<int>(rng.below(kImageWidth));
        int y = static_cast<int>(rng.below(kImageHeight));
        int s = 1 + static_cast<int>(rng.below(3));
        b.fill(x, y, x + s, y + s);
        if (rng.chance(30))
            for (int k = 0; k < 6; ++k) {
                int cx = x + rng.range(-12, 12), cy = y + rng.range(-12, 12);
                b.fill(cx, cy, cx + 2, cy + 2);
            }
    }
}

}  // namespace mkarchive
