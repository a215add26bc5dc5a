// Lines, rectangles, ellipses, arcs and pies. Every primitive touches each of
// its pixels once, so XOR drawing is undone by drawing the same shape again.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/raster.h"
#include "platform/raster_pixel.h"

namespace vxp {

namespace {

using i64 = std::int64_t;
using i128 = __int128;
using u128 = unsigned __int128;

// Pattern positions are taken modulo 16.
unsigned advance(unsigned counter, i64 n) {
    return unsigned((counter + std::uint64_t(n)) & 15u);
}

// Indices i in [0, n) for which start + step * i lies in [lo, hi).
bool run_range(i64 start, int step, i64 n, i64 lo, i64 hi, i64* first, i64* last) {
    i64 a = 0, b = n - 1;
    if (step > 0) {
        a = std::max(a, lo - start);
        b = std::min(b, hi - 1 - start);
    } else if (step < 0) {
        a = std::max(a, start - (hi - 1));
        b = std::min(b, start - lo);
    } else if (start < lo || start >= hi) {
        return false;
    }
    *first = a;
    *last = b;
    return a <= b;
}

}  // namespace

void Raster::plot_patterned(int x, int y, unsigned index, const RasterRect& c) {
    if (((pattern_ >> (index & 15u)) & 1u) == 0) return;
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    raster_detail::write_pixel(address(x, y), bytes_, colour_, write_mode_);
}

void Raster::patterned_run(i64 x, i64 y, int dx, int dy, i64 n) {
    unsigned base = pattern_counter_;
    pattern_counter_ = advance(base, n);
    RasterRect c = effective_clip();
    if (n <= 0 || c.empty()) return;
    i64 a0, a1, b0, b1;
    if (!run_range(x, dx, n, c.left, c.right, &a0, &a1)) return;
    if (!run_range(y, dy, n, c.top, c.bottom, &b0, &b1)) return;
    for (i64 i = std::max(a0, b0), end = std::min(a1, b1); i <= end; ++i) {
        plot_patterned(int(x + dx * i), int(y + dy * i), unsigned(base + i), c);
    }
}

void Raster::line(int x1, int y1, int x2, int y2) {
    i64 dx = i64(x2) - x1, dy = i64(y2) - y1;
    bool x_major = std::llabs(dx) >= std::llabs(dy);
    i64 n = std::max(std::llabs(dx), std::llabs(dy));
    unsigned base = pattern_counter_;
    pattern_counter_ = advance(base, n + 1);
    RasterRect c = effective_clip();
    if (c.empty()) return;
    if (n == 0) {
        plot_patterned(x1, y1, base, c);
        return;
    }
    i64 major0 = x_major ? x1 : y1, minor0 = x_major ? y1 : x1;
    int major_step = (x_major ? dx : dy) > 0 ? 1 : -1;
    int minor_step = (x_major ? dy : dx) >= 0 ? 1 : -1;
    i64 a = x_major ? std::llabs(dy) : std::llabs(dx);
    i64 first, last;
    if (!run_range(major0, major_step, n + 1, x_major ? c.left : c.top,
                   x_major ? c.right : c.bottom, &first, &last)) {
        return;
    }
    if (a == 0 && pattern_ == 0xFFFF) {
        // A solid straight line: a row as one span, a column without the
        // pattern's and the clip's test per pixel.
        if (minor0 < (x_major ? c.top : c.left) || minor0 >= (x_major ? c.bottom : c.right)) return;
        const i64 from = major0 + major_step * first, to = major0 + major_step * last;
        const int low = int(std::min(from, to)), high = int(std::max(from, to));
        if (x_major) {
            span(int(minor0), low, high + 1, colour_, write_mode_);
        } else {
            for (int y = low; y <= high; ++y)
                raster_detail::write_pixel(address(int(minor0), y), bytes_, colour_, write_mode_);
        }
        return;
    }
    // Step i sits at minor offset round(i * a / n), halves rounded up; start at
    // the first visible step and carry the remainder from there.
    i128 num = i128(2) * first * a + n;
    i64 k = i64(num / (2 * n));
    i64 e = i64(num % (2 * n));
    for (i64 i = first; i <= last; ++i) {
        i64 major = major0 + major_step * i, minor = minor0 + minor_step * k;
        int x = int(x_major ? major : minor), y = int(x_major ? minor : major);
        if (x_major ? (minor >= c.top && minor < c.bottom) : (minor >= c.left && minor < c.right)) {
            plot_patterned(x, y, unsigned(base + i), c);
        }
        e += 2 * a;
        if (e >= 2 * n) {
            e -= 2 * n;
            ++k;
        }
    }
}

void Raster::rectangle(int left, int top, int right, int bottom) {
    i64 w = i64(right) - left, h = i64(bottom) - top;
    if (w <= 0 || h <= 0) return;
    if (h == 1) {
        patterned_run(left, top, 1, 0, w);
    } else if (w == 1) {
        patterned_run(left, top, 0, 1, h);
    } else {
        patterned_run(left, top, 1, 0, w);
        patterned_run(i64(right) - 1, i64(top) + 1, 0, 1, h - 1);
        patterned_run(i64(right) - 2, i64(bottom) - 1, -1, 0, w - 1);
        patterned_run(left, i64(bottom) - 2, 0, -1, h - 2);
    }
}

void Raster::fill_rectangle(int left, int top, int right, int bottom) {
    RasterRect r = raster_detail::intersect(RasterRect{left, top, right, bottom}, effective_clip());
    for (int y = r.top; y < r.bottom; ++y) span(y, r.left, r.right, colour_, write_mode_);
}

// The filled ellipse of a w × h box, row by row: row j holds the columns
// first..last (offsets from the box's left edge), or none.
struct Raster::EllipseRows {
    i64 w, h;

    bool row(i64 j, i64* first, i64* last) const {
        if (j < 0 || j >= h) return false;
        // Pixel (k, j) is inside when ((2k+1-w)/w)^2 + ((2j+1-h)/h)^2 <= 1; find
        // the largest |2k+1-w| that passes, of the parity w + 1 forces. The
        // middle row(s) and column(s) always span the box, so that a thin
        // ellipse still touches all four sides.
        i64 dj = 2 * j + 1 - h;
        i64 e = w - 1;
        if (dj < -1 || dj > 1) {
            // Sides below 2^32 keep every product below 2^128.
            u128 hh = u128(h) * u128(h);
            u128 r = u128(w) * u128(w) * (hh - u128(dj * dj));
            e = i64(std::sqrt(double(r)) / double(h));
            while (e > 0 && u128(e) * u128(e) * hh > r) --e;
            while (u128(e + 1) * u128(e + 1) * hh <= r) ++e;
            if (((e - (w + 1)) & 1) != 0) --e;
            e = std::max<i64>(e, (w & 1) ? 0 : 1);
        }
        *first = (w - 1 - e) / 2;
        *last = (w - 1 + e) / 2;
        return true;
    }
};

namespace {

// Counter-clockwise angle filter, screen y pointing down.
struct Sweep {
    double start = 0;
    double extent = 0;

    bool contains(i64 twice_dx, i64 twice_dy_down) const {
        constexpr double eps = 1e-9;
        if (twice_dx == 0 && twice_dy_down == 0) return true;
        double a = std::atan2(-double(twice_dy_down), double(twice_dx)) * 180.0 / std::numbers::pi;
        double rel = std::fmod(a - start, 360.0);
        if (rel < 0) rel += 360.0;
        if (rel > 360.0 - eps) rel = 0;
        return rel <= extent + eps;
    }
};

}  // namespace

void Raster::draw_ellipse(int left, int top, int right, int bottom, bool filled, bool whole,
                          int start_angle, int end_angle) {
    EllipseRows rows{i64(right) - left, i64(bottom) - top};
    if (rows.w <= 0 || rows.h <= 0) return;
    Sweep sweep;
    if (!whole) {
        i64 extent = i64(end_angle) - start_angle;
        if (extent >= 360) {
            whole = true;
        } else {
            extent = ((extent % 360) + 360) % 360;
            if (extent == 0) return;
            sweep.start = double(((i64(start_angle) % 360) + 360) % 360);
            sweep.extent = double(extent);
        }
    }
    RasterRect c = effective_clip();
    if (c.empty()) return;
    i64 j0 = std::max<i64>(0, i64(c.top) - top),
        j1 = std::min<i64>(rows.h - 1, i64(c.bottom) - 1 - top);
    // Draws columns a..b of row j, clipped and, for arcs and pies, by angle.
    auto run = [&](i64 j, i64 a, i64 b) {
        i64 x0 = std::max<i64>(left + a, c.left), x1 = std::min<i64>(left + b, i64(c.right) - 1);
        int y = int(top + j);
        if (x0 > x1) return;
        if (whole) {
            span(y, int(x0), int(x1 + 1), colour_, write_mode_);
            return;
        }
        for (i64 x = x0; x <= x1; ++x) {
            i64 k = x - left;
            if (sweep.contains(2 * k + 1 - rows.w, 2 * j + 1 - rows.h)) {
                raster_detail::write_pixel(address(int(x), y), bytes_, colour_, write_mode_);
            }
        }
    };
    for (i64 j = j0; j <= j1; ++j) {
        i64 a, b;
        if (!rows.row(j, &a, &b)) continue;
        if (filled) {
            run(j, a, b);
            continue;
        }
        // Interior pixels have all four edge neighbours inside.
        i64 ua, ub, da, db;
        i64 ia = a + 1, ib = b - 1;
        if (rows.row(j - 1, &ua, &ub) && rows.row(j + 1, &da, &db)) {
            ia = std::max({ia, ua, da});
            ib = std::min({ib, ub, db});
        } else {
            ib = ia - 1;
        }
        if (ia > ib) {
            run(j, a, b);
        } else {
            run(j, a, ia - 1);
            run(j, ib + 1, b);
        }
    }
}

void Raster::ellipse(int left, int top, int right, int bottom) {
    draw_ellipse(left, top, right, bottom, false, true, 0, 0);
}

void Raster::fill_ellipse(int left, int top, int right, int bottom) {
    draw_ellipse(left, top, right, bottom, true, true, 0, 0);
}

void Raster::arc(int left, int top, int right, int bottom, int start_angle, int end_angle) {
    draw_ellipse(left, top, right, bottom, false, false, start_angle, end_angle);
}

void Raster::pie(int left, int top, int right, int bottom, int start_angle, int end_angle) {
    draw_ellipse(left, top, right, bottom, true, false, start_angle, end_angle);
}

}  // namespace vxp
