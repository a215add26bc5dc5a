#pragma once
// zColour: an 8-bit red, green and blue value with a valid flag (the default
// colour is black and not valid), and the seven system colours that gadgets and
// surfaces use by default.

#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"

class zColour : public zObjectBase {
public:
    static constexpr int class_id = 238;

    // Index numbers of the system colours, as the platform numbers them.
    static constexpr int sys_background = 1;
    static constexpr int sys_window = 5;
    static constexpr int sys_window_text = 8;
    static constexpr int sys_highlight = 13;
    static constexpr int sys_button_face = 15;
    static constexpr int sys_button_shadow = 16;
    static constexpr int sys_button_highlight = 20;

    constexpr zColour() = default;
    constexpr zColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
        : valid_(true), red_(red), green_(green), blue_(blue) {}
    constexpr zColour(const zColour&) = default;
    zColour& operator=(const zColour&) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: the default colour.
    zObjectBase* new_instance(int copy) const override;

    bool is_valid() const { return valid_; }
    std::uint8_t get_red() const { return red_; }
    std::uint8_t get_green() const { return green_; }
    std::uint8_t get_blue() const { return blue_; }

    // The fixed system colour of an index above (valid); the default colour for
    // an index the table does not hold.
    static zColour get_system_colour(int index);

    static const zColour desktop_colour;
    static const zColour window_text_colour;
    static const zColour window_colour;
    static const zColour button_highlight_colour;
    static const zColour button_shadow_colour;
    static const zColour highlight_colour;
    static const zColour button_face_colour;

private:
    bool valid_ = false;
    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
};
