#pragma once
// The skin: every picture of the program lives in vellix.pak in the program directory, a data
// file holding a dictionary from lower-case picture name to an inclusive byte range, followed by
// the bitmap files. The loaders find a picture by name; the skinned controls are built on them.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "gadgets/button.h"
#include "gadgets/slider.h"
#include "ui/draw_rectangle.h"
#include "ui/text.h"

class zBitmapBase;
class zDictionary;
class zFunction;
class zPicture;
class zSurfaceBase;

// A skin file that is missing or cannot be read as one; the message names the file. The
// framework's entry reports it as it stands.
class zVXSkinError : public zSimpleEx {
public:
    explicit zVXSkinError(const std::string& message) : zSimpleEx(zString(message.c_str()), 3) {}
    const char* what() const { return get_message().c_str(); }
};

// ---- the skin dictionary

// Reads program_directory + "vellix.pak" and makes its dictionary the skin dictionary (the one
// before is deleted). Throws zVXSkinError, and keeps the one before, when the file is missing,
// is not a dictionary of names to ranges, or a range lies outside the file.
void load_skin_dictionary(const zString& program_directory);
// Deletes the skin dictionary; the loaders find nothing afterwards.
void delete_skin_dictionary();
// Null while none is loaded.
zDictionary* get_skin_dictionary();
// program_directory + "vellix.pak" of the loaded dictionary.
const zString& get_skin_archive_path();

// The inclusive byte range of a picture; false when the dictionary lacks the lower-cased name.
bool find_skin_range(const zString& name, int& first, int& last);

// ---- the loaders

// A new picture on the skin archive's range of the name, at (0, 0), its own size; null when the
// skin lacks the name.
zPicture* load_pak_picture(const zString& name, const zColour* colour);
// The surface's bitmap of the skin archive's range of the name; null when the skin lacks it.
zBitmapBase* load_pak_bitmap(zSurfaceBase& surface, const zString& name, const zColour* colour);

// Every picture name the program asks the skin for, as it asks (case and blanks kept): the
// views take their names from here.
const std::vector<const char*>& skin_picture_names();

// While on, every name the loaders are asked for is kept (found or not), for the tests.
void record_skin_requests(bool on);
std::vector<std::string> recorded_skin_requests();

// ---- zVXButton

class zVXButton : public zButton {
public:
    static constexpr int class_id = 18016;

    // Sized to fit the faces with INT_MAX; no keyboard focus mark is ever drawn.
    zVXButton(zDrawBase* face, zDrawBase* pressed_face, int x, int y, int width = INT_MAX,
              int height = INT_MAX, zDrawBase* keyboard_drawable = nullptr);
    // The copy swaps faces of its own.
    zVXButton(const zVXButton& other);
    // Also deletes the face the swap holds while it is not shown.
    ~zVXButton() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void draw_focus(int width, int height, zSurfaceBase& surface, int argument) override;

    // The face shown on entering and taken back on leaving: one function object serves both,
    // swapping the button's face with the one it holds. The button owns the held face.
    void set_mouse_over_face(zDrawBase* face);
    // The face the swap holds now (the one not shown), or null.
    zDrawBase* get_held_face() const;

private:
    zFunction* face_swap_ = nullptr;
};

// A button of three skin pictures keyed with magenta: normal, pressed, and shown while the
// pointer is over it. Faces the skin lacks are null.
zVXButton* make_pak_button(const zString& normal, const zString& pressed, const zString& over);

// ---- zVXSlider

// A slider with a skin bitmap for its thumb and no track, no tick marks, minimum 0.
class zVXSlider : public zSlider {
public:
    zVXSlider(const zString& normal_thumb, const zString& pressed_thumb, int x, int y, int width,
              int height, int value, int maximum, int step, int page, bool horizontal);

    // Loads both thumbs (white keyed) on the first attachment; later ones keep them.
    bool attach_surface(zSurfaceBase* surface) override;
    void draw_track(int x, int y, int travel, zSurfaceBase& surface, int elapsed) override;
    void draw_thumb(int x, int y, bool pressed, zSurfaceBase& surface, int elapsed) override;
    int get_track_width() const override;
    // The normal thumb's size; 0 × 0 until it is loaded.
    void get_thumb_size(int& width, int& height) const override;

    const zString& get_normal_thumb_name() const { return normal_name_; }
    const zString& get_pressed_thumb_name() const { return pressed_name_; }
    zBitmapBase* get_normal_thumb() const { return normal_; }
    zBitmapBase* get_pressed_thumb() const { return pressed_; }

private:
    zString normal_name_;
    zString pressed_name_;
    // The surface's, not the slider's.
    zBitmapBase* normal_ = nullptr;
    zBitmapBase* pressed_ = nullptr;
};

// ---- zVXThumbnail

// A picture button with a label under it, centred on a 35-pixel-wide cover, and a highlight
// box behind the label while selected.
class zVXThumbnail : public zVXButton {
public:
    static constexpr int class_id = 18018;

    // The face becomes the thumbnail's; the object stays the owner's.
    zVXThumbnail(zDrawBase* face, void* object, const zString& label);
    zVXThumbnail(const zVXThumbnail& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void draw(zSurfaceBase& surface, int argument) override;

    // The label turns white while selected, black otherwise.
    void set_selected(bool flag);
    bool is_selected() const { return selected_ != 0; }
    void* get_object() const { return object_; }
    zText& get_label() { return label_; }
    const zDrawRectangle& get_highlight() const { return highlight_; }

private:
    void* object_;
    zText label_;
    zDrawRectangle highlight_;
    std::uint8_t selected_ = 0;
};
