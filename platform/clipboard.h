#pragma once
// The clipboard: text and bitmaps. The program sees text in its own 8-bit
// form: a block of Windows-1252 text with CR LF line ends and a closing zero
// byte. The system clipboard holds UTF-8 with LF line ends; the two are
// converted here. Bitmaps are kept as 8-bit RGB and offered to other programs
// as PNG.
//
// With the SDL back end on an X display, what the program stores goes to the
// display's CLIPBOARD selection through one owner of our own (see
// clipboard_x11.h), which serves text and bitmaps alike; text of other programs
// is read through SDL. Without an X connection text goes through SDL alone and
// bitmaps cannot be stored. Headless, the clipboard is held in memory, where
// tests read and fill it in place of another program.
//
// Access follows the open / use / close bracket: reading and writing need the
// clipboard open; only one opening at a time. Setting a format replaces that
// format only; emptying removes every format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxp {

class Raster;

// A bitmap as the clipboard keeps it: rows top first, three bytes (red,
// green, blue) a pixel, no padding.
struct ClipboardBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// False with the last error set: already open (error::invalid_handle), or the
// SDL clipboard from a thread other than the GUI thread (error::not_gui_thread).
bool open_clipboard();
// False when it was not open.
bool close_clipboard();
bool clipboard_is_open();
// Removes whatever the clipboard holds. Needs it open.
bool empty_clipboard();
// Whether text is on offer; needs no opening.
bool clipboard_has_text();
// The text as a block: the bytes and the closing zero. False, with the block
// empty, when the clipboard is not open or holds no text.
bool get_clipboard_text(std::string& block);
// Stores the text of a block of size bytes, up to its first zero (all of it
// when it has none). Needs the clipboard open.
bool set_clipboard_text(const char* block, std::size_t size);

// Stores a copy of the raster's pixels (any depth) as the clipboard's bitmap.
// Needs the clipboard open; false for a raster without pixels, and on a display
// without a connection of our own (error::native_failure).
bool set_clipboard_bitmap(const Raster& bitmap);
// Whether the bitmap this program stored is still on offer.
bool clipboard_has_bitmap();
// That bitmap; false, with the bitmap emptied, when there is none.
bool get_clipboard_bitmap(ClipboardBitmap& bitmap);
// The raster's pixels as the clipboard keeps them.
ClipboardBitmap clipboard_bitmap_from_raster(const Raster& raster);

// The conversions at the boundary. To the system: up to the first zero, CR LF
// becomes LF, Windows-1252 becomes UTF-8. From the system: LF becomes CR LF,
// UTF-8 becomes Windows-1252 ('?' for characters it lacks and for bytes that
// are no UTF-8), and the closing zero is added.
std::string clipboard_text_to_system(const char* block, std::size_t size);
std::string clipboard_text_from_system(const std::string& utf8);

// The headless back end's system clipboard, as another program would see it.
bool headless_clipboard_has_text();
std::string headless_clipboard_text();
// Another program takes the clipboard with this text: a bitmap goes.
void set_headless_clipboard_text(const std::string& utf8);
bool headless_clipboard_has_bitmap();
// The bitmap as a PNG file, as another program would paste it; empty when there
// is none.
std::string headless_clipboard_png();
// Empties it and closes the clipboard. For test fixtures.
void reset_headless_clipboard();

}  // namespace vxp
