// Copies between buffers: plain with a write mode, colour-keyed and stretched.
// Pixels are converted when the formats differ.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/raster.h"
#include "platform/raster_pixel.h"

namespace vxp {

namespace {

using i64 = std::int64_t;

// Source rectangle and destination position after clipping by the source's
// bounds and the destination's clip; false when nothing is left.
struct CopyPlan {
    // Source and destination share one size, since a plain copy never scales. After a successful
    // plan w and h are at least 1.
    int sx, sy, dx, dy, w, h;
};

// Works in two passes, and each left or top trim shifts the opposite side by the same amount so
// pixels stay paired. With a source rectangle of -5..20 placed at x = 10, the source trim gives
// 0..20 at 15; a clip starting at 18 then gives source 3, destination 18 and width 17. The plan is
// left unwritten when the result is false.
bool plan_copy(const RasterRect& source_bounds, const RasterRect& destination_clip,
               const RasterRect& source_rect, int x, int y, CopyPlan* plan) {
    // 64-bit arithmetic, because sums of int edges near their limits would overflow int.
    i64 sl = source_rect.left, st = source_rect.top, sr = source_rect.right,
        sb = source_rect.bottom;
    i64 dl = x, dt = y;
    // Trim against the source, moving the destination along.
    if (sl < source_bounds.left) dl += source_bounds.left - sl, sl = source_bounds.left;
    if (st < source_bounds.top) dt += source_bounds.top - st, st = source_bounds.top;
    sr = std::min<i64>(sr, source_bounds.right);
    sb = std::min<i64>(sb, source_bounds.bottom);
    if (sr <= sl || sb <= st) return false;
    // Then against the destination clip, moving the source along.
    i64 dr = dl + (sr - sl), db = dt + (sb - st);
    // Only left and top trims move the source. Right and bottom trims just shorten the size, which
    // is taken from the destination edges at the end.
    if (dl < destination_clip.left) sl += destination_clip.left - dl, dl = destination_clip.left;
    if (dt < destination_clip.top) st += destination_clip.top - dt, dt = destination_clip.top;
    dr = std::min<i64>(dr, destination_clip.right);
    db = std::min<i64>(db, destination_clip.bottom);
    if (dr <= dl || db <= dt) return false;
    *plan = CopyPlan{int(sl), int(st), int(dl), int(dt), int(dr - dl), int(db - dt)};
    return true;
}

// Calls row with offsets into the plan, not with buffer rows. Copying 4 rows from row 1 to row 3
// runs j = 3, 2, 1, 0, so source row 4 is read before j = 1 writes over it. Overlap within a
// single row is left to the callback.
template <class Row>
void for_rows(const CopyPlan& p, bool same_buffer, Row row) {
    // Copying within one buffer downwards must start at the bottom so that no
    // source row is overwritten before it is read.
    if (same_buffer && p.dy > p.sy) {
        for (int j = p.h - 1; j >= 0; --j) row(j);
    } else {
        for (int j = 0; j < p.h; ++j) row(j);
    }
}

}  // namespace

// The source is limited by its whole buffer and the destination by its effective clip; the
// source's own clip plays no part. The mode comes from the argument, not from the destination's
// write mode.
void copy_bits(Raster& destination, const Raster& source, const RasterRect& source_rect, int x,
               int y, int mode) {
    CopyPlan p;
    if (!plan_copy(RasterRect{0, 0, source.width(), source.height()}, destination.effective_clip(),
                   source_rect, x, y, &p)) {
        return;
    }
    // Any mode out of range becomes replace, the same fallback as in Raster::set_write_mode.
    if (mode < write_mode::replace || mode > write_mode::op_xor) mode = write_mode::replace;
    // Equal byte size is not enough for a raw copy: 15 and 16 bit pixels both take two bytes but
    // place their colours differently.
    bool same_format = destination.bits_per_pixel() == source.bits_per_pixel() &&
                       destination.format() == source.format();
    bool same_buffer = &destination == &source;
    int sb = source.bytes_, db = destination.bytes_;
    std::vector<std::uint32_t> row_values(static_cast<std::size_t>(p.w));
    for_rows(p, same_buffer, [&](int j) {
        const std::uint8_t* s = source.address(p.sx, p.sy + j);
        std::uint8_t* d = destination.address(p.dx, p.dy + j);
        if (same_format && mode == write_mode::replace) {
            // memmove rather than memcpy, since source and destination spans overlap when a row is
            // shifted sideways within one buffer.
            std::memmove(d, s, static_cast<std::size_t>(p.w) * sb);
            return;
        }
        // The whole source row is read before any of it is written.
        for (int i = 0; i < p.w; ++i) {
            // Conversion comes before the write mode is applied, so and, or and xor combine bits
            // laid out in the destination's format.
            std::uint32_t v = raster_detail::load_pixel(s + i * sb, sb);
            row_values[i] =
                same_format ? v : convert_pixel(source.format(), destination.format(), v);
        }
        for (int i = 0; i < p.w; ++i)
            raster_detail::write_pixel(d + i * db, db, row_values[i], mode);
    });
}

// Pixels matching the key leave the destination as it was; the others replace it, whatever the
// destination's write mode. The key is given in the source's format.
void copy_keyed(Raster& destination, const Raster& source, const RasterRect& source_rect, int x,
                int y, std::uint32_t source_key) {
    CopyPlan p;
    if (!plan_copy(RasterRect{0, 0, source.width(), source.height()}, destination.effective_clip(),
                   source_rect, x, y, &p)) {
        return;
    }
    bool same_format = destination.bits_per_pixel() == source.bits_per_pixel() &&
                       destination.format() == source.format();
    // Only colour bits take part in the match. In the standard 32-bit format the key 0x00FF00FF
    // also matches a pixel of 0xFFFF00FF.
    std::uint32_t mask = rgb_bits(source.format());
    std::uint32_t key = source_key & mask;
    int sb = source.bytes_, db = destination.bytes_;
    std::vector<std::uint32_t> row_values(static_cast<std::size_t>(p.w));
    std::vector<bool> keep(static_cast<std::size_t>(p.w));
    for_rows(p, &destination == &source, [&](int j) {
        const std::uint8_t* s = source.address(p.sx, p.sy + j);
        std::uint8_t* d = destination.address(p.dx, p.dy + j);
        for (int i = 0; i < p.w; ++i) {
            std::uint32_t v = raster_detail::load_pixel(s + i * sb, sb);
            // Decided on the unconverted value, as conversion to fewer bits can make different
            // colours equal. It is recorded now because the writes below may change source pixels
            // of the same row.
            keep[i] = (v & mask) != key;
            row_values[i] =
                same_format ? v : convert_pixel(source.format(), destination.format(), v);
        }
        for (int i = 0; i < p.w; ++i) {
            if (keep[i]) raster_detail::store_pixel(d + i * db, db, row_values[i]);
        }
    });
}

// Picks one source pixel for each visible destination pixel, without blending. A null source_key
// copies every pixel that maps inside the source.
void stretch_copy(Raster& destination, const Raster& source, const RasterRect& source_rect,
                  const RasterRect& destination_rect, const std::uint32_t* source_key) {
    if (source_rect.empty() || destination_rect.empty()) return;
    // The clip only limits the loops. Mapping still uses the full destination rectangle, so a
    // partly clipped stretch picks the same source pixels as an unclipped one.
    RasterRect c = raster_detail::intersect(destination.effective_clip(), destination_rect);
    if (c.empty()) return;
    i64 sw = i64(source_rect.right) - source_rect.left;
    i64 sh = i64(source_rect.bottom) - source_rect.top;
    i64 dw = i64(destination_rect.right) - destination_rect.left;
    i64 dh = i64(destination_rect.bottom) - destination_rect.top;
    // Source column or row under the centre of destination offset i; -1 when it
    // falls outside the source buffer.
    auto map = [](i64 i, i64 from_size, i64 to_size, i64 from_origin, i64 limit) {
        // The centre of offset i is (2i + 1) / 2, scaled by from_size / to_size. Shrinking 4 to 2
        // picks offsets 1 and 3; growing 4 to 8 maps offset 3 to 7 * 4 / 16 = 1. The product can
        // pass 64 bits, hence __int128.
        __int128 v = from_origin + (__int128(2 * i + 1) * from_size) / (2 * to_size);
        return (v < 0 || v >= limit) ? i64(-1) : i64(v);
    };
    // Column mapping is the same for every row, so its divisions are done once.
    std::vector<i64> columns(static_cast<std::size_t>(c.right - c.left));
    for (int x = c.left; x < c.right; ++x) {
        columns[x - c.left] =
            map(i64(x) - destination_rect.left, sw, dw, source_rect.left, source.width());
    }
    // Stretching a buffer onto itself reads from a copy of it.
    std::vector<std::uint8_t> snapshot;
    const std::uint8_t* base = source.data();
    if (&destination == &source) {
        // The copy includes row padding, so the source's stride is valid for both the live buffer
        // and the snapshot.
        snapshot.assign(source.data(), source.data() + source.stride() * source.height());
        base = snapshot.data();
    }
    bool same_format = destination.bits_per_pixel() == source.bits_per_pixel() &&
                       destination.format() == source.format();
    std::uint32_t mask = rgb_bits(source.format());
    int sb = source.bytes_, db = destination.bytes_;
    for (int y = c.top; y < c.bottom; ++y) {
        i64 sy = map(i64(y) - destination_rect.top, sh, dh, source_rect.top, source.height());
        // Rows and columns that map outside the source leave the destination untouched.
        if (sy < 0) continue;
        const std::uint8_t* row = base + sy * source.stride();
        std::uint8_t* d = destination.address(c.left, y);
        for (int x = c.left; x < c.right; ++x, d += db) {
            i64 sx = columns[x - c.left];
            if (sx < 0) continue;
            std::uint32_t v = raster_detail::load_pixel(row + sx * sb, sb);
            if (source_key && (v & mask) == (*source_key & mask)) continue;
            if (!same_format) v = convert_pixel(source.format(), destination.format(), v);
            raster_detail::store_pixel(d, db, v);
        }
    }
}

}  // namespace vxp
