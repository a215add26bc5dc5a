#pragma once
// zVXTitleBar: the skinned strip along the top of the borderless main window. Dragging it moves
// the window (not while maximised); its buttons minimise, maximise or restore, and quit; a
// double click maximises or restores. The maximise button shows the restore pictures exactly
// while the window is maximised, however it got there.

#include <functional>

#include "gadgets/handle.h"

class zBitmapBase;
class zDrawBase;
class zVXButton;

class zVXTitleBar : public zHandle {
public:
    static constexpr int default_height = 18;

    // 400 x 18 at (0, 0), moving the window it is shown in.
    zVXTitleBar();
    ~zVXTitleBar() override;
    zVXTitleBar(const zVXTitleBar&) = delete;
    zVXTitleBar& operator=(const zVXTitleBar&) = delete;

    // Builds the buttons (added to the surface's window) and loads the strip's bitmaps.
    bool attach_surface(zSurfaceBase* surface) override;
    void draw(zSurfaceBase& surface, int argument) override;
    bool hit_test(int x, int y) const override;
    void on_double_click() override;
    // A maximised window stays where it is.
    void drag_to(int x, int y) override;

    // Width to the window's client width, height to the title bitmap's, buttons at the right.
    void layout();
    void set_quit_action(std::function<void()> action);

    void minimise_or_restore();
    void toggle_maximised();
    // Brings the maximise button's faces in line with the window's real state.
    void sync_faces();

    zVXButton* get_minimise_button() const { return minimise_; }
    zVXButton* get_maximise_button() const { return maximise_; }
    zVXButton* get_quit_button() const { return quit_; }
    int get_background_copies() const { return copies_; }
    // Whether the maximise button shows the restore pictures.
    bool shows_restore_faces() const { return showing_restore_; }

private:
    zVXButton* minimise_ = nullptr;
    zVXButton* maximise_ = nullptr;
    zVXButton* quit_ = nullptr;
    zDrawBase* restore_face_ = nullptr;
    zDrawBase* restore_pressed_ = nullptr;
    zBitmapBase* title_ = nullptr;
    zBitmapBase* background_ = nullptr;
    int copies_ = 0;
    bool showing_restore_ = false;
    std::function<void()> quit_action_;
};
