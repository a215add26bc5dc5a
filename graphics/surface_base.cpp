/*
 * Supplies the parts of a drawing surface that need no knowledge of its pixels: saved origins and
 * clips, bevel frames, coordinate shifts, row size and default pixel calls. All of them work
 * through the surface's own virtual calls, such as get_origin, set_clip and line. The push methods
 * store a heap copy of the present state and then set the new one; the pops put it back and free
 * the copy, and the two guard classes tie such a pair to a scope. One global pointer holds the
 * current surface, from which get_info_dc borrows a device context when it can.
 */
#include "graphics/surface_base.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/raster.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(236, 3);

// Not owned. Null until make_current is called, and null again once the surface it points to is
// destroyed.
zSurfaceBase* current_surface = nullptr;

namespace {

// The printer surface measures text on its own context, never on a borrowed one.
constexpr int printer_surface_class_id = 344;

// The kind-of walk needs both ids registered; a printer class that is not
// linked in cannot have descendants either.
bool is_printer_surface(const zSurfaceBase& surface) {
    // An exact match is answered before the registry is asked, so it holds even when the printer
    // class is not registered.
    if (surface.get_class_id() == printer_surface_class_id) return true;
    const zClassHierarchy& classes = class_hierarchy();
    return classes.find_node(printer_surface_class_id) &&
           classes.find_node(surface.get_class_id()) &&
           surface.is_kind_of(printer_surface_class_id);
}

}  // namespace

zSurfaceBase::zSurfaceBase(zWindow* window) : window_(window) {}

zSurfaceBase::~zSurfaceBase() {
    for (zUInt32 i = 0; i < origins_.length(); ++i) delete origins_.get(i);
    for (zUInt32 i = 0; i < clips_.length(); ++i) delete clips_.get(i);
    // Without this, get_info_dc would call into a destroyed surface.
    if (current_surface == this) current_surface = nullptr;
}

zString zSurfaceBase::get_class_name() const {
    return zString("zSurfaceBase");
}

zObjectBase* zSurfaceBase::new_instance(int) const {
    throw_abstract_new_instance("zSurfaceBase");
}

// By default a pixel batch has no set-up or finish, and put_pixel goes straight to set_pixel.
void zSurfaceBase::begin_pixels() {}
void zSurfaceBase::put_pixel(int x, int y) {
    set_pixel(x, y);
}
void zSurfaceBase::end_pixels() {}
void zSurfaceBase::move(int, int) {}

void zSurfaceBase::ensure_size(int w, int h) {
    if (get_width() < w || get_height() < h) resize(w, h);
}

void zSurfaceBase::make_current() {
    current_surface = this;
}

void zSurfaceBase::translate_origin(int dx, int dy) {
    zPoint2d origin = get_origin();
    set_origin(origin.get_x() + dx, origin.get_y() + dy);
}

// The arguments are offsets from the clip's left and top, not surface coordinates. With a clip of
// 10 to 100 across, x1 = 5 and x2 = 50 give 15 to 60. The max and min keep the clip from growing,
// so x1 = -5 leaves the left edge at 10.
void zSurfaceBase::narrow_clip(int x1, int y1, int x2, int y2) {
    zRectangle c = get_clip();
    int l = c.get_left(), t = c.get_top();
    set_clip(std::max(l, l + x1), std::max(t, t + y1), std::min(c.get_right(), l + x2),
             std::min(c.get_bottom(), t + y2));
}

void zSurfaceBase::to_local(int& x, int& y) const {
    zPoint2d origin = get_origin();
    x -= origin.get_x();
    y -= origin.get_y();
}

void zSurfaceBase::to_surface(int& x, int& y) const {
    zPoint2d origin = get_origin();
    x += origin.get_x();
    y += origin.get_y();
}

int zSurfaceBase::scale_width(double factor) const {
    // Adding 0.5 before the cast rounds a positive result to the nearest pixel: a width of 101 at
    // factor 0.5 gives 50.5, then 51.
    return static_cast<int>(get_width() * factor + 0.5);
}

int zSurfaceBase::scale_height(double factor) const {
    return static_cast<int>(get_height() * factor + 0.5);
}

void zSurfaceBase::push_origin(int x, int y) {
    origins_.add(new zPoint2d(get_origin()));
    try {
        set_origin(x, y);
    } catch (...) {
        // The origin was not changed, so the saved copy must go too, or a later pop would restore
        // the wrong level.
        delete origins_.pop_stack();
        throw;
    }
}

void zSurfaceBase::push_origin_relative(int dx, int dy) {
    zPoint2d origin = get_origin();
    push_origin(origin.get_x() + dx, origin.get_y() + dy);
}

void zSurfaceBase::pop_origin() {
    if (origins_.length() == 0) return;
    // The copy leaves the stack first and is freed even if set_origin throws.
    std::unique_ptr<zPoint2d> saved(static_cast<zPoint2d*>(origins_.pop_stack()));
    set_origin(saved->get_x(), saved->get_y());
}

void zSurfaceBase::push_clip(int left, int top, int right, int bottom) {
    clips_.add(new zRectangle(get_clip()));
    try {
        set_clip(left, top, right, bottom);
    } catch (...) {
        delete clips_.pop_stack();
        throw;
    }
}

// Takes absolute edges, unlike narrow_clip. If the areas do not overlap, the edges reach set_clip
// crossed: a clip of 0 to 10 and a request of 20 to 30 give left 20, right 10.
void zSurfaceBase::push_clip_intersect(int left, int top, int right, int bottom) {
    zRectangle c = get_clip();
    push_clip(std::max(left, c.get_left()), std::max(top, c.get_top()),
              std::min(right, c.get_right()), std::min(bottom, c.get_bottom()));
}

void zSurfaceBase::pop_clip() {
    if (clips_.length() == 0) return;
    std::unique_ptr<zRectangle> saved(static_cast<zRectangle*>(clips_.pop_stack()));
    set_clip(saved->get_left(), saved->get_top(), saved->get_right(), saved->get_bottom());
}

void zSurfaceBase::reset_stacks() {
    while (origins_.length() > 1) delete origins_.pop_stack();
    while (clips_.length() > 1) delete clips_.pop_stack();
    // Only the oldest entry is left on each stack, so these pops return to the state before the
    // first push.
    pop_origin();
    pop_clip();
}

void zSurfaceBase::draw_bevel(int x, int y, int w, int h, int style, const zColour& c1,
                              const zColour& c2, const zColour& c3) {
    int right = x + w - 1, bottom = y + h - 1;
    // Draws the light top and left edges first, then the dark bottom and right ones. Swapping the
    // two colours makes the same frame look sunken.
    auto raised = [&](int bx, int by, int bw, int bh, const zColour& light, const zColour& dark) {
        int r = bx + bw - 1, b = by + bh - 1;
        set_colour(light);
        line(bx, by, r, by);
        line(bx, by, bx, b);
        set_colour(dark);
        line(bx, b, r, b);
        line(r, by, r, b);
    };
    switch (style) {
        case z_bevel_flat:
            set_colour(c2);
            rectangle(x, y, w, h);
            break;
        case z_bevel_raised:
            raised(x, y, w, h, c1, c2);
            break;
        case z_bevel_sunken:
            raised(x, y, w, h, c2, c1);
            break;
        case z_bevel_etched_in:
        case z_bevel_etched_out: {
            // Two frames, each one pixel smaller than the box, lie one pixel apart diagonally.
            // With x = 0 and w = 10, etched-in puts c2 on columns 0 to 8 and c1 on 1 to 9;
            // etched-out swaps the places.
            int dark_at = style == z_bevel_etched_in ? 0 : 1;
            set_colour(c2);
            rectangle(x + dark_at, y + dark_at, w - 1, h - 1);
            // The bottom-left and top-right corners that neither frame reaches.
            set_pixel(x, bottom);
            set_pixel(right, y);
            set_colour(c1);
            rectangle(x + 1 - dark_at, y + 1 - dark_at, w - 1, h - 1);
            break;
        }
        case z_bevel_double_raised:
        case z_bevel_double_sunken: {
            // Three nested frames need an inner box of at least one pixel.
            if (w < 5 || h < 5) break;
            // The inner frame takes the outer one's colours in reverse, with a plain c3 frame
            // between them.
            bool up = style == z_bevel_double_raised;
            raised(x, y, w, h, up ? c1 : c2, up ? c2 : c1);
            set_colour(c3);
            rectangle(x + 1, y + 1, w - 2, h - 2);
            raised(x + 2, y + 2, w - 4, h - 4, up ? c2 : c1, up ? c1 : c2);
            break;
        }
        default:
            break;
    }
}

int zSurfaceBase::get_stride() const {
    int bytes;
    switch (get_bits_per_pixel()) {
        case 8:
            bytes = 1;
            break;
        case 15:
        case 16:
            bytes = 2;
            break;
        case 24:
            bytes = 3;
            break;
        case 32:
            bytes = 4;
            break;
        default:
            throw zSimpleEx(zString("zSurfaceBase::get_stride"), 3);
    }
    // Rounds the row up to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, which
    // become 16.
    return (get_width() * bytes + 3) & ~3;
}

zOriginGuard::zOriginGuard(zSurfaceBase& surface, int dx, int dy) : surface_(surface) {
    surface_.push_origin_relative(dx, dy);
}

zOriginGuard::~zOriginGuard() {
    // An exception leaving a destructor during unwinding would end the program, so it is reported
    // instead.
    try {
        surface_.pop_origin();
    } catch (const zExceptionBase& e) {
        e.report(error_reporter());
    }
}

zClipGuard::zClipGuard(zSurfaceBase& surface, int left, int top, int right, int bottom)
    : surface_(surface) {
    // The clip can only shrink within the guard's scope. Nested guards must end in reverse order,
    // since each pops whatever entry is on top.
    surface_.push_clip_intersect(left, top, right, bottom);
}

zClipGuard::~zClipGuard() {
    try {
        surface_.pop_clip();
    } catch (const zExceptionBase& e) {
        e.report(error_reporter());
    }
}

vxp::DeviceContext* get_info_dc() {
    if (current_surface && !is_printer_surface(*current_surface)) {
        return current_surface->get_dc();
    }
    vxp::DeviceContext* dc = new (std::nothrow) vxp::DeviceContext;
    if (!dc) throw zSimpleEx(win32_error_text(zString("zSurfaceBase::get_info_dc")), 3);
    // This mode marks the context as allocated here; release_info_dc goes by it when deciding what
    // to delete.
    dc->background_mode = vxp::BackgroundMode::opaque;
    return dc;
}

void release_info_dc(vxp::DeviceContext* dc) {
    if (dc && dc->background_mode == vxp::BackgroundMode::opaque) delete dc;
}

// Picks the largest area within the inclusive limits, or null if no mode fits. The result points
// into the caller's vector, so it lasts only while that vector is unchanged.
const zDisplayMode* find_best_mode(const std::vector<zDisplayMode>& modes, int min_x, int max_x,
                                   int min_y, int max_y, int min_bits, int max_bits) {
    const zDisplayMode* best = nullptr;
    long long best_area = 0;
    for (const zDisplayMode& m : modes) {
        if (m.x_resolution < min_x || m.x_resolution > max_x || m.y_resolution < min_y ||
            m.y_resolution > max_y || m.bits_per_pixel < min_bits || m.bits_per_pixel > max_bits) {
            continue;
        }
        long long area = static_cast<long long>(m.x_resolution) * m.y_resolution;
        // Strictly greater, so the first of equal areas wins whatever its depth: 1024 × 768 at 16
        // bits listed before the same size at 32 stays chosen.
        if (area > best_area) {
            best = &m;
            best_area = area;
        }
    }
    return best;
}

bool uses_screen_coordinates() {
    return false;
}
