#pragma once
// The program's modal dialogs are drawn inside the main window: a frame picture with the
// dialog's gadgets on it, centred over the book, while a nested pump waits for the answer. The
// dialog's handle accepts every point of the window, so a click that none of the dialog's
// gadgets takes lands on it and does nothing; the modal flag keeps the shortcuts and quit away.

#include <cstdint>

#include "app/view_base.h"
#include "foundation/dynamic_array.h"
#include "gadgets/handle.h"
#include "ui/keyboard.h"

class zPicture;
class zVXDialogViewBase;
class zViewport;

// The dialog's root on the window. It carries the dialog's group (owned by the dialog) and
// never moves.
class zVXDialogHandle : public zHandle {
public:
    // At (0, 0), 100 by 20 pixels, not moving the window.
    explicit zVXDialogHandle(zViewport* group);
    zVXDialogHandle(const zVXDialogHandle&) = delete;
    // Leaves the group to the dialog.
    ~zVXDialogHandle() override;

    zObjectBase* new_instance(int copy) const override;

    const zDynamicArray& get_children() const override { return children_; }
    void draw(zSurfaceBase& surface, int argument) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    bool hit_test(int x, int y) const override;

    void drag_to(int x, int y) override;
    void end_drag(bool cancel) override;
    void on_double_click() override;
    void on_drag_start() override;
    void on_drag(int x, int y) override;
    void on_drag_end() override;

    zViewport* get_group() const { return group_; }

private:
    zViewport* group_;
    zDynamicArray children_;
};

// Enter and Escape on the dialog's handle, only without Shift, Ctrl or Alt. Like the edit
// line, it acts on the release of a key pressed while it had the focus.
class zVXDialogKeys : public zKeyboardControl {
public:
    zVXDialogKeys(zVXDialogHandle* handle, zVXDialogViewBase* dialog);
    zVXDialogKeys(const zVXDialogKeys&) = delete;

    zObjectBase* new_instance(int copy) const override;

    void on_key_down(unsigned key, bool repeat) override;
    void on_key_up(unsigned key) override;
    void on_deactivate() override;

private:
    zVXDialogViewBase* dialog_;
    unsigned pressed_ = 0;
};

class zVXDialogViewBase : public zVXViewBase {
public:
    static constexpr int class_id = 18195;
    static constexpr const char* frame_name = "dialogue.bmp";

    explicit zVXDialogViewBase(zVXMainWindow& main_window);
    zVXDialogViewBase(const zVXDialogViewBase&) = delete;
    // Hides a dialog still shown, then deletes the handle and the group with what it holds.
    ~zVXDialogViewBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXDialogViewBase - data in new_instance not allocated" (severity 3): a dialog's
    // gadgets call back into the dialog that made them.
    zObjectBase* new_instance(int copy) const override;

    // Sets the modal flag, makes the dialog current over the view that was, puts the handle on
    // the window sized to the frame, gives it the keyboard focus and lays it out.
    void show() override;
    // Centred on the spread.
    void layout() override;
    // Gives the window back to the previous view and clears the modal flag.
    void hide() override;
    // end_modal.
    void close() override;
    // The view beneath goes on drawing its frames.
    void draw(int elapsed) override;
    bool is_dialog() const override { return true; }

    // ---- added after close
    // Clears running and hides the dialog.
    virtual void end_modal();
    // What the handle's Enter and Escape do (nothing here).
    virtual void on_enter_key();
    virtual void on_escape_key();

    // Pumps messages, drawing frames, until an action ends the dialog (or the program quits or
    // the window goes away); answers the result. The modal state is undone even when a
    // handler's failure travels out.
    int run_modal();
    // Appends a gadget or drawable to the dialog's content (the dialog owns it from then on).
    void add_to_dialog(zDrawBase* drawable);

    bool is_shown() const { return shown_; }
    bool is_running() const { return running_ != 0; }
    int get_result() const { return result_; }
    zVXViewBase* get_previous_view() const { return previous_; }
    zVXDialogHandle* get_handle() const { return handle_; }
    zViewport* get_group() const { return group_; }
    zPicture* get_frame() const { return frame_; }

protected:
    void set_result(int result) { result_ = result; }

private:
    zVXDialogHandle* handle_ = nullptr;
    zViewport* group_ = nullptr;
    zPicture* frame_ = nullptr;
    zVXDialogKeys* keys_ = nullptr;
    zVXViewBase* previous_ = nullptr;
    std::uint8_t running_ = 0;
    int result_ = 0;
    bool shown_ = false;
};
