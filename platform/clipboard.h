#pragma once
// The text clipboard. The program sees it in its own 8-bit form: a block of
// Windows-1252 text with CR LF line ends and a closing zero byte. The system
// clipboard holds UTF-8 with LF line ends; the two are converted here. With the
// SDL back end the system clipboard is SDL's (GUI thread only); headless, it is
// a text in memory that tests read and fill in place of another program.
//
// Access follows the open / use / close bracket: reading and writing need the
// clipboard open; only one opening at a time.

#include <cstddef>
#include <string>

namespace vxp {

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

// The conversions at the boundary. To the system: up to the first zero, CR LF
// becomes LF, Windows-1252 becomes UTF-8. From the system: LF becomes CR LF,
// UTF-8 becomes Windows-1252 ('?' for characters it lacks and for bytes that
// are no UTF-8), and the closing zero is added.
std::string clipboard_text_to_system(const char* block, std::size_t size);
std::string clipboard_text_from_system(const std::string& utf8);

// The headless back end's system clipboard, as another program would see it.
bool headless_clipboard_has_text();
std::string headless_clipboard_text();
void set_headless_clipboard_text(const std::string& utf8);
// Empties it and closes the clipboard. For test fixtures.
void reset_headless_clipboard();

}  // namespace vxp
