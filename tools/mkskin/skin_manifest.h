// The skin's manifest in one table: every picture the viewer loads by name from vellix.pak with
// its size, transparent colour and how it is drawn; the cursors, the icon and the sounds with
// their resource ids. The generator, the contact sheet and the tests all read these tables, so
// no name is written twice.
#pragma once

#include <cstdint>
#include <vector>

namespace mkskin {

// The colour the loading call keys out (none: the picture is loaded without one).
enum class Key { none, magenta, white };

// How a picture is drawn. The label (and the face) say the rest.
enum class Art {
    title_strip,     // the title bar's left end with the window title
    title_bg,        // the title bar's repeated background
    title_button,    // the minimise/maximise/restore/quit faces; label is the glyph name
    popup_card,      // a slide-up popup's background; label is its heading
    popup_item,      // a text item of a popup (off: normal and pressed; on: mouse-over)
    ribbon_card,     // the new-bookmark ribbon
    welcome,         // the welcome pictures; label selects the page
    credits,         // the credits centre pictures; label selects the page
    options_centre,  // the options view's centre picture
    search_centre,   // the search view's centre pictures; label "basic" or "advanced"
    panel_button,    // a reg/sel/mo text button standing on the parchment
    chrome_button,   // a reg/sel/mouse text button standing on the leather
    dialog_button,   // a reg/sel/mo text button standing on the dialog card
    panel_title,     // a view's title plaque
    wood,            // the desk
    sheet,           // the paper behind the book
    parchment,       // the page parchment
    gutter,          // the spine parchment strip
    leather_top,     // the book's top band pieces
    leather_bottom,  // the book's bottom band pieces
    leather_left,    // the left side strips
    leather_right,   // the right side strips
    spine_top,
    spine_bottom,
    page_corner,    // the top corner overlays; label "left" or "right"
    turn_corner,    // the previous/next page corners; label "left" or "right"
    tool_button,    // the zoom/hand/text/image tools; label is the pictogram
    ribbon,         // the ribbon bookmark over the spine
    seal,           // the seal on the sheet
    watermark,      // the faint emblem on each page
    frame_top,      // panel frame top edge pieces
    frame_corner,   // panel frame top corners; label "left" or "right"
    frame_side,     // panel frame columns
    frame_end,      // panel frame bottom ends
    check_box,      // the toggle faces; label "blank" or "ticked"
    radio_mark,     // the radio marks; label "on" or "off"
    radio_item,     // a radio item's text
    drop_arrow,     // the drop-down arrow faces
    drop_card,      // the open drop-down list's background
    thumb,          // the drop-down list's scroll thumb
    knot,           // the views' scroll thumb
    column_header,  // a list column header
    dialog_card,    // the dialog frame
    tree_icon,      // a tree latch or item icon; label is the pictogram
};

// The state a face shows (plain pictures use normal).
enum class Face { normal, pressed, hover, selected };

struct Picture {
    const char* name;  // as the viewer asks for it, case and blanks included
    int width, height;
    Key key;
    Art art;
    const char* label;
    Face face;
};

const std::vector<Picture>& skin_pictures();

// The splash picture (intro.pak).
constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 300;

// Cover thumbnails, one per issue of browse.db.
constexpr int kCoverWidth = 35;
constexpr int kCoverHeight = 45;

// Sixteen cursors: the even id monochrome, the next odd id the colour one.
enum class CursorShape {
    drag_bookmark,
    arrow,
    busy,
    zoom,
    hand_open,
    hand_closed,
    crosshair,
    ibeam
};
struct Cursor {
    uint16_t id;
    bool colour;
    CursorShape shape;
    int hot_x, hot_y;  // in the 32 x 32 picture
};
const std::vector<Cursor>& skin_cursors();

constexpr uint16_t kIconId = 101;

struct Sound {
    uint16_t id;
    const char* name;
    bool carried;  // the one sound the viewer asks for but never carries is listed too
};
// In the order the viewer creates them.
const std::vector<Sound>& skin_sounds();

}  // namespace mkskin
