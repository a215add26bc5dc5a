// Draws the skin's pictures with cairo: a leather-bound book on a wooden desk, parchment pages,
// a brown ink and gilt palette. Every function gives the finished 24-bit picture with its
// transparent colour exact and every visible colour clear of it.
#pragma once

#include <string>

#include "tools/mkskin/formats.h"
#include "tools/mkskin/skin_manifest.h"

namespace mkskin {

// The flat colour of the page parchment, which every opaque picture on the pages uses as its
// ground.
constexpr Rgb kParchment = {236, 222, 188};

Image draw_picture(const Picture& picture);

// The splash picture, with a plain light band for the status line.
Image draw_splash();

// A cover thumbnail: the issue name from its first "#" large, in a colour of its own per issue
// (the manual, whose name has no "#", gets a "?").
Image draw_cover(const std::string& issue_name);

// The key colour's value, and whether a colour would vanish with it (within 8 levels in every
// channel).
Rgb key_colour(Key key);
bool near_key(Rgb colour, Key key);

Sprite draw_cursor(CursorShape shape, bool colour);
Sprite draw_icon();

}  // namespace mkskin
