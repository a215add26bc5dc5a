// Scroll bar state kept in the window record: the range, page and position a
// window sets and reads back, and which arrows are enabled.

#include <algorithm>
#include <cstdint>

#include "platform/window_internal.h"

namespace vxp {

namespace {

// Returns false so that callers can record the error and leave in one statement.
bool fail(std::uint32_t code) {
    set_last_error(code);
    return false;
}

}  // namespace

// Merges the fields selected by the mask, then limits page and position again even if only the
// range changed. Returns the position actually stored. A return of 0 can be a failure or a real
// position.
int set_scroll_info(WindowHandle window, int bar, const ScrollInfo& info, bool /*redraw*/) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    // bar indexes the bars array below, so it has to be checked first.
    if (bar != sb::horizontal && bar != sb::vertical) {
        fail(error::invalid_parameter);
        return 0;
    }
    ScrollInfo& s = r->bars[bar].info;
    if ((info.mask & sif::range) != 0) {
        s.min = info.min;
        s.max = info.max;
    }
    if ((info.mask & sif::page) != 0) s.page = info.page;
    if ((info.mask & sif::pos) != 0) s.pos = info.pos;
    // The page never exceeds the range; the position stays where a whole page fits.
    std::int64_t span = static_cast<std::int64_t>(s.max) - s.min + 1;
    // A maximum below the minimum counts as an empty range, which forces the page to 0.
    if (span < 0) span = 0;
    if (static_cast<std::int64_t>(s.page) > span) s.page = static_cast<std::uint32_t>(span);
    // With range 0..99 and page 10 the last position is 90, so a request for 95 stores 90. A page
    // of 0 behaves like 1 and allows the maximum itself.
    std::int64_t top = static_cast<std::int64_t>(s.max) -
                       std::max<std::int64_t>(static_cast<std::int64_t>(s.page) - 1, 0);
    // std::clamp needs an upper bound not below the lower one, which the inner max ensures for an
    // inverted range.
    std::int64_t pos = std::clamp<std::int64_t>(s.pos, s.min, std::max<std::int64_t>(top, s.min));
    s.pos = static_cast<std::int32_t>(pos);
    s.track_pos = s.pos;
    return s.pos;
}

// info.mask is an input: only the fields it selects are written, and the others keep the caller's
// values.
bool get_scroll_info(WindowHandle window, int bar, ScrollInfo& info) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    if (bar != sb::horizontal && bar != sb::vertical) return fail(error::invalid_parameter);
    const ScrollInfo& s = r->bars[bar].info;
    if ((info.mask & sif::range) != 0) {
        info.min = s.min;
        info.max = s.max;
    }
    if ((info.mask & sif::page) != 0) info.page = s.page;
    if ((info.mask & sif::pos) != 0) info.pos = s.pos;
    if ((info.mask & sif::track_pos) != 0) info.track_pos = s.track_pos;
    return true;
}

bool enable_scroll_bar(WindowHandle window, int bar, unsigned arrows) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // Handled before the check below, which accepts single bars only.
    if (bar == sb::both) {
        r->bars[0].arrows = arrows;
        r->bars[1].arrows = arrows;
        return true;
    }
    if (bar != sb::horizontal && bar != sb::vertical) return fail(error::invalid_parameter);
    r->bars[bar].arrows = arrows;
    return true;
}

// An unknown window or bar reads as fully disabled, and no error code is set here.
unsigned get_scroll_bar_enabled(WindowHandle window, int bar) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr || (bar != sb::horizontal && bar != sb::vertical)) return esb::disable_both;
    return r->bars[bar].arrows;
}

}  // namespace vxp
