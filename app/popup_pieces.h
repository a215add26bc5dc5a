#pragma once
// What the go-to, view-options and ribbon popups build from: skinned buttons on a popup's
// panel, the panel that rises out of a chrome button, the popups' fields, and the hand-back to
// the page view that every button of theirs ends with.

#include <functional>

#include "foundation/string.h"

class zDrawGroup;
class zEditLine;
class zVXButton;
class zVXPopupViewBase;
class zViewport;

// A skin button whose normal and pressed faces are one picture, at (x, y) on the group, running
// the action when clicked; null (and nothing added) when the skin lacks its pictures.
zVXButton* add_popup_button(zDrawGroup& group, const char* normal, const char* over, int x, int y,
                            std::function<void()> action);

// The popup's edit line: empty, "Times New Roman" at the pixel height, undo depth 32, with
// its controllers; Enter runs the action.
zEditLine* add_popup_field(zDrawGroup& group, int maximum_length, int x, int y, int width,
                           int height, int font_height, bool border, bool yellow,
                           std::function<void()> on_enter);

// The panel of a popup that rises out of a chrome button: its bottom edge on the button's top,
// 36 pixels left of the button, as wide as the background and as tall as the popup is open.
void place_rising_panel(zViewport& panel, const zVXButton* button, int width, int extent);

// The page view becomes the current view again and the popup goes at once, without the slide.
void return_at_once(zVXPopupViewBase& popup);

// The page view's layout, which the popups ask for after theirs.
void lay_out_page_view(zVXPopupViewBase& popup);

// Text as an unsigned base-10 number: leading blanks skipped, the digits up to the first other
// character; 0 without digits.
unsigned read_unsigned(const zString& text);

// Text as a decimal number: leading blanks, an optional sign, digits with an optional point;
// 0 without digits. Never infinite or not a number, whatever was typed.
double read_decimal(const zString& text);

// The field is filled for typing over: its text, no history, all of it selected, the focus.
void prime_field(zEditLine& field, const zString& text);
