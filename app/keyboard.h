#pragma once
// zVXKeyboard: the main window's keyboard handler. The pre-filter hands it every key-down, Alt
// combinations included; it maps them to the program's commands. Also the cursors of the page
// gadget's mouse tools.

#include "app/view_base.h"
#include "ui/keyboard.h"

class zVXMainWindow;

// The program's cursor resources: the even id is monochrome, the next odd one its colour form
// (chosen by adding the ColorCursors flag).
namespace vx_cursor {
inline constexpr int base = 150;
inline constexpr int busy = 152;
inline constexpr int zoom = 154;
inline constexpr int hand = 156;
inline constexpr int hand_held = 158;
inline constexpr int image = 160;
inline constexpr int text = 162;
}  // namespace vx_cursor

class zVXKeyboard : public zKeyboard {
public:
    static constexpr int class_id = 18017;
    // Modifier bits of zKeyboard::get_modifiers.
    static constexpr int shift = 1;
    static constexpr int ctrl = 2;
    static constexpr int alt = 4;

    // Active at once.
    explicit zVXKeyboard(zVXMainWindow& main_window);
    zVXKeyboard(const zVXKeyboard& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: "zVXKeyboard - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Nothing while a modal dialog runs or while quitting.
    void on_key_down(unsigned key, bool repeat) override;

    // The key with an explicit modifier state (what on_key_down does with the live one).
    void handle_key(unsigned key, int modifiers);

private:
    void alt_key(unsigned key);
    void ctrl_key(unsigned key);
    void plain_key(unsigned key);
    void escape();
    void command(zVXViewCommand which);

    zVXMainWindow* main_window_;
};

// The page gadget's cursor for a mouse tool: 1 hand, 2 text, 3 image, 4 zoom (plus
// ColorCursors); other modes change nothing.
void set_tool_cursor(int mode);
// The hand tool's cursor: open when released, closed while held.
void set_hand_cursor(bool released);
