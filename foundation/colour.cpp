/*
 * Holds the fixed table of system colours and builds zColour values from it, both for the named
 * constants and for lookup by index. Everything from the table to the channel helpers is
 * constexpr, so the constants are ready before any start-up code runs.
 */
#include "foundation/colour.h"

#include <new>

#include "foundation/class_registry.h"

// The number repeats zColour::class_id, so the two must stay equal.
VX_REGISTER_CLASS(238, 3);

namespace {

struct SystemColour {
    int index;
    std::uint32_t colorref;  // 0x00BBGGRR
};

// The platform's classic scheme. It is fixed: nothing on this platform changes
// it while the program runs.
constexpr SystemColour system_colours[] = {
    {zColour::sys_background, 0x00808000},       {zColour::sys_window, 0x00FFFFFF},
    {zColour::sys_window_text, 0x00000000},      {zColour::sys_highlight, 0x00800000},
    {zColour::sys_button_face, 0x00C0C0C0},      {zColour::sys_button_shadow, 0x00808080},
    {zColour::sys_button_highlight, 0x00FFFFFF},
};

constexpr std::uint32_t colorref_of(int index) {
    for (const SystemColour& c : system_colours) {
        if (c.index == index) return c.colorref;
    }
    // An index not in the table gives 0, which is also the entry for black, so a caller cannot
    // tell the two apart by this value.
    return 0;
}

// The narrowing cast keeps only the low byte, which is red. For 0x00808000 red is 0x00, while the
// shifts by 8 and 16 give green 0x80 and blue 0x80.
constexpr std::uint8_t red_of(int index) {
    return std::uint8_t(colorref_of(index));
}
constexpr std::uint8_t green_of(int index) {
    return std::uint8_t(colorref_of(index) >> 8);
}
constexpr std::uint8_t blue_of(int index) {
    return std::uint8_t(colorref_of(index) >> 16);
}

}  // namespace

// Constant-initialised, so that other start-up code may use them whatever the
// order of static initialisation.
#define VX_SYSTEM_COLOUR(name, index) \
    constinit const zColour zColour::name(red_of(index), green_of(index), blue_of(index))
// constinit makes the build fail if a value here stops being a compile-time constant.
VX_SYSTEM_COLOUR(desktop_colour, sys_background);
VX_SYSTEM_COLOUR(window_text_colour, sys_window_text);
VX_SYSTEM_COLOUR(window_colour, sys_window);
VX_SYSTEM_COLOUR(button_highlight_colour, sys_button_highlight);
VX_SYSTEM_COLOUR(button_shadow_colour, sys_button_shadow);
VX_SYSTEM_COLOUR(highlight_colour, sys_highlight);
VX_SYSTEM_COLOUR(button_face_colour, sys_button_face);
#undef VX_SYSTEM_COLOUR

zColour zColour::get_system_colour(int index) {
    // Searches the table itself because the valid flag depends on a hit: sys_window_text gives
    // valid black, an index not in the table gives black that is not valid.
    for (const SystemColour& c : system_colours) {
        if (c.index == index) return zColour(red_of(index), green_of(index), blue_of(index));
    }
    return zColour();
}

zString zColour::get_class_name() const {
    return zString("zColour");
}

zObjectBase* zColour::new_instance(int copy) const {
    // Any copy value other than 1 gives the default colour. The nothrow form yields null on
    // failure, so the check below can report it under the class name.
    zColour* colour = copy == 1 ? new (std::nothrow) zColour(*this) : new (std::nothrow) zColour();
    if (!colour) throw_new_instance_not_allocated("zColour");
    return colour;
}
