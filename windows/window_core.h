#pragma once
// The window core: the object under every window, visible or hidden. It owns one
// platform window, lives in that window's user-data slot, and turns the window's
// messages into calls of its virtual operations, so that a derived class handles
// a message by overriding one operation.

#include <cstdint>

#include "foundation/error_text.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "platform/font_handle.h"
#include "platform/window_system.h"
#include "windows/geometry.h"
#include "windows/window_class.h"

// One scroll bar's state: the platform's record followed by the steps the actions
// use and the content extent of the last fit.
struct zScrollRecord {
    vxp::ScrollInfo info{sizeof(vxp::ScrollInfo), vxp::sif::all, 0, 100, 10, 0, 0};
    std::uint16_t line_step = 1;
    std::uint16_t default_line_step = 1;
    std::uint16_t page_step = 10;
    std::uint16_t content_extent = 0;
};

// The lparam of msg::draw_item points at one of these.
struct zDrawItem {
    unsigned control_type = 0;
    unsigned control_id = 0;
    unsigned item_id = 0;
    unsigned item_action = 0;
    unsigned item_state = 0;
    vxp::WindowHandle item_window;
    vxp::Rect item_rect;
    std::uintptr_t item_data = 0;
};

// The lparam of msg::notify points at one of these (or at a record that starts
// with one).
struct zNotifyHeader {
    vxp::WindowHandle from;
    std::uintptr_t id = 0;
    unsigned code = 0;
};

// Where windows take the default font ("Arial" 10 pt) from. The fonts live above
// the window core and install the source; it may make the font on first use.
// Without a source windows get the null handle, the system's own font.
using zDefaultFontSource = vxp::FontHandle (*)();
void set_default_font_source(zDefaultFontSource source);
vxp::FontHandle default_window_font();

// The window handle of an object whose window has been destroyed.
inline constexpr vxp::WindowHandle z_destroyed_window{0xFFFFFFFFu, 0xFFFFFFFFu};

class zWindowCore : public zObjectBase {
public:
    static constexpr int class_id = 21;

    // Creates the window; a null class takes the default class. menu is the child
    // id of a child window.
    zWindowCore(const zString& title, std::uint32_t style, std::uint32_t ex_style, int x, int y,
                int width, int height, zWindowCore* parent = nullptr,
                zWindowClass* window_class = nullptr, std::uintptr_t menu = 0);
    // A copy refers to the same window but does not own it: only the original
    // destroys the window and leaves its parent.
    zWindowCore(const zWindowCore& other);
    zWindowCore& operator=(const zWindowCore&) = delete;
    ~zWindowCore() override;

    // Equal when of the same class and on the same window.
    bool is_equal(const zObjectBase& other) const override;
    int compare(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // ---- virtual operations, in table order

    virtual void move_to(const zRectangle& rectangle);
    // A width or height of -1 keeps the current one.
    virtual bool set_window_pos(zWindowCore* insert_after, int x, int y, int width, int height,
                                unsigned flags);
    virtual bool move(int x, int y, int width, int height);
    virtual void set_parent(zWindowCore* parent, bool keep_position);
    virtual void minimise(int flag);
    virtual void set_title(const zString& title);
    // The entry from the window procedure.
    virtual vxp::LResult handle_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam);
    // The message switch: answers 1 when the default procedure is to run, anything
    // else when handled, with the procedure's result in result. After the deferred
    // delete the object is gone when this returns: an override must not touch it
    // once the base has handled that message.
    virtual int dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                                 vxp::LResult& result);
    virtual int on_command(unsigned notify_code, unsigned id, vxp::WindowHandle control_window);
    virtual int on_size(int width, int height, unsigned size_type);
    // Called on the object of the control to be drawn.
    virtual int draw_item(zDrawItem* item);
    virtual void on_drop_file(const zString& name, int x, int y);
    virtual int on_hide(bool parent_closing);
    virtual int on_show(bool parent_opening);
    virtual void on_paint();
    virtual void on_activate_app(bool active);
    virtual void on_palette_changed();
    // Screen coordinates.
    virtual void on_context_menu(int x, int y);
    // Called on a control's object for its command.
    virtual int on_control_command(unsigned notify_code);
    // other: the object of the window losing or gaining the focus, or null.
    virtual int on_set_focus(zWindowCore* other);
    virtual int on_kill_focus(zWindowCore* other);
    // Answering non-zero leaves the dispatch of the event to the switch.
    virtual int on_parent_notify(vxp::LParam lparam, unsigned child_id, unsigned event);
    virtual void on_child_created(zWindowCore* child, unsigned child_id);
    virtual void on_child_destroyed(zWindowCore* child, unsigned child_id);
    virtual void on_child_left_down(int x, int y);
    virtual void on_child_middle_down(int x, int y);
    virtual void on_child_right_down(int x, int y);
    virtual int on_notify(zNotifyHeader* header);
    // The size of the scrollable content.
    virtual zArea get_content_area();
    // bar: 0 horizontal, 1 vertical; control: the scroll-bar control's object or
    // null.
    virtual void on_line_up(int bar, zScrollRecord& record, zWindowCore* control);
    virtual void on_line_down(int bar, zScrollRecord& record, zWindowCore* control);
    virtual void on_page_up(int bar, zScrollRecord& record, zWindowCore* control);
    virtual void on_page_down(int bar, zScrollRecord& record, zWindowCore* control);
    virtual void on_thumb_position(int bar, int position, zWindowCore* control);
    virtual void on_thumb_track(int bar, int position, zWindowCore* control);

    // Child bookkeeping of parents that keep a list of their child windows (the
    // drawing window); called only on parents of that kind.
    virtual void add_child_window(zWindowCore* child);
    virtual void remove_child_window(zWindowCore* child);

    // ---- other operations

    void show(int activate);
    void hide();
    void restore(int flag);
    void maximise();
    bool is_maximised() const;
    bool is_minimised() const;
    void set_resizable(bool flag);
    void invalidate(const zRectangle& rectangle, bool erase);
    void client_to_screen(int& x, int& y) const;
    void screen_to_client(int& x, int& y) const;
    // Edges included.
    bool contains_screen_point(int x, int y) const;
    int get_width() const;
    int get_height() const;
    int get_left() const;
    int get_top() const;
    int get_client_width() const;
    zArea get_client_area() const;
    zRectangle get_rectangle() const;
    // Relative to the parent window's client area (the screen without one).
    zRectangle get_parent_rectangle() const;
    zString get_title() const;
    bool post_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam);
    // Ends a self-owning window from the message loop, after the current handler.
    // Answers 0 and posts nothing when the window does not own itself.
    bool post_delete();
    // bar 0 horizontally, 1 vertically, 3 both.
    void scroll_window(int bar, int amount);

    // Scroll bars of the style only.
    void fit_scroll_bar(int bar);
    void fit_scroll_bars();
    // Answers old position - new position.
    int set_scroll_position(int bar, int position);
    zScrollRecord& scroll_record(int bar) { return bar == 0 ? horizontal_ : vertical_; }

    vxp::WindowHandle get_window() const { return window_; }
    zWindowCore* get_parent() const { return parent_; }
    vxp::WindowHandle get_parent_window() const { return parent_window_; }
    // The class used at creation; it may be gone since (the name stays known).
    zWindowClass* get_window_class() const { return window_class_; }
    const zString& get_window_class_name() const { return class_name_; }
    bool is_self_deleting() const { return self_delete_ != 0; }
    // The font the window was given at creation: the default font's.
    vxp::FontHandle get_font() const { return font_; }

    // The object living in the window's user-data slot, when it is the object of
    // that very window; null otherwise.
    static zWindowCore* from_handle(vxp::WindowHandle window);
    static zWindowCore* from_param(std::uintptr_t param) {
        return from_handle(vxp::handle_from_param(param));
    }

protected:
    // Derived classes that own themselves set this in their constructors.
    unsigned char self_delete_;

private:
    bool has_bar(int bar) const;
    int client_extent(int bar) const;
    int content_extent(int bar);
    void scroll_action(int bar, unsigned code, int position, zWindowCore* control);
    void drop_files(vxp::DropHandle drop);
    void dispatch_parent_event(vxp::LParam lparam, unsigned child_id, unsigned event);
    void refresh_frame();
    void set_top_bits(std::uint32_t bits);
    static bool keeps_child_list(const zWindowCore* parent);

    zScrollRecord horizontal_;
    zScrollRecord vertical_;
    vxp::WindowHandle window_;
    zWindowCore* parent_;
    zWindowClass* window_class_;
    vxp::WindowHandle parent_window_;
    // Shared with the default font, which outlives every window: nothing to
    // release.
    vxp::FontHandle font_;
    zString class_name_;
    bool class_registered_;
    bool owns_window_;
    // The parent keeps a list of child windows; decided when the parent is set, so
    // that leaving it needs no question to a parent that may be gone.
    bool parent_keeps_children_;
};
