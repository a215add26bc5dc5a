#pragma once
// zVXDropDownEditLine: the search view's skinned drop-down edit line. Text and
// list in the panel's brown, the arrow at the right end, an unsorted list (the
// history keeps its own order), and a parchment picture behind the open list
// with the list's skinned scroll bar on it.

#include "foundation/string.h"
#include "gadgets/drop_down.h"

class zPicture;

class zVXDropDownEditLine : public zDropDownEditLine {
public:
    // The arrow faces become the base's; the picture is loaded from the skin.
    zVXDropDownEditLine(zDrawBase* arrow_face, zDrawBase* arrow_pressed_face,
                        const zString& list_background, int x, int y, int width, int height,
                        bool read_only);
    zVXDropDownEditLine(const zVXDropDownEditLine&) = delete;
    zVXDropDownEditLine& operator=(const zVXDropDownEditLine&) = delete;
    ~zVXDropDownEditLine() override;

    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    void draw(zSurfaceBase& surface, int elapsed) override;

    zPicture* get_list_background() const { return background_; }

private:
    zPicture* background_ = nullptr;
    bool scroll_bar_placed_ = false;
};
