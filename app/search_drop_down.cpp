/*
 * Draws a skin picture behind the open list of a drop-down edit line and fits the list's scroll
 * bar to that picture. The picture belongs to this class and is not known to the base, so every
 * surface change and draw is passed on to it by hand. A missing picture is allowed and is skipped
 * at each of these steps.
 */
#include "app/search_drop_down.h"

#include "app/skin.h"
#include "gadgets/slider.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "ui/picture.h"

namespace {

const zColour drop_down_colour(112, 91, 69);

}  // namespace

zVXDropDownEditLine::zVXDropDownEditLine(zDrawBase* arrow_face, zDrawBase* arrow_pressed_face,
                                         const zString& list_background, int x, int y, int width,
                                         int height, bool read_only)
    : zDropDownEditLine(arrow_face, arrow_pressed_face, x, y, width, height, 90, -1,
                        drop_down_colour, drop_down_colour, drop_down_colour,
                        zFont(zString("Times New Roman"), 11), read_only, false, true, false),
      background_(load_pak_picture(list_background, nullptr)) {}

zVXDropDownEditLine::~zVXDropDownEditLine() {
    delete background_;
}

bool zVXDropDownEditLine::attach_surface(zSurfaceBase* surface) {
    bool ready = zDropDownEditLine::attach_surface(surface);
    // The picture is attached first in the expression, so it gets its surface even when the base
    // has already failed.
    if (background_ != nullptr) ready = background_->attach_surface(surface) && ready;
    return ready;
}

void zVXDropDownEditLine::set_surface(zSurfaceBase* surface) {
    zDropDownEditLine::set_surface(surface);
    if (background_ != nullptr) background_->set_surface(surface);
}

void zVXDropDownEditLine::draw(zSurfaceBase& surface, int elapsed) {
    if (is_open() && background_ != nullptr) {
        // 12 pixels left of the line and 2 below it, under the list.
        surface.push_origin_relative(get_x(), get_y());
        background_->set_position(-12, get_height() + 2);
        background_->draw(surface, elapsed);
        surface.pop_origin();
    }
    // Placed once, at the first draw that finds the list open and a scroll bar present; later
    // draws leave it alone.
    if (is_open() && get_scroll_bar() != nullptr && !scroll_bar_placed_) {
        // 24 pixels left of the picture's right edge, 24 below the line's top; the
        // base draws the bar from the list's corner.
        const int picture_width = background_ != nullptr ? background_->get_width() : 0;
        // The 36 is the bar's 24 pixels plus the 12 by which the picture starts left of the line.
        // A picture 200 wide puts the bar at 164 from the line, less the list's own x.
        get_scroll_bar()->set_size(24, get_list_height());
        get_scroll_bar()->set_position(picture_width - 36 - get_list().get_x(),
                                       24 - get_list().get_y());
        scroll_bar_placed_ = true;
    }
    // The base draws last, so that the line and its list come out on top of the picture.
    zDropDownEditLine::draw(surface, elapsed);
}
