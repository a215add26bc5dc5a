#pragma once
// zText: lines of text in one colour and font, measured when the text is set.
// Each line is drawn one font height, leading and line spacing below the last.

#include "foundation/colour.h"
#include "foundation/dynamic_array.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "ui/draw_base.h"

class zText : public zDrawBase {
public:
    static constexpr int class_id = 27;

    // An empty text at (0, 0) with the default colour and font.
    zText();
    // The font is shared, not copied.
    zText(const zString& text, int x, int y, const zColour& colour, const zFont& font);
    // Lines of its own, the same font.
    zText(const zText& other);
    ~zText() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: an empty text.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int argument) override;
    void set_position(int x, int y) override;

    // The lines joined with "\n".
    zString get_text() const;
    void set_text(const zString& text);
    void set_colour(const zColour& colour) { colour_ = colour; }
    const zColour& get_colour() const { return colour_; }
    const zFont& get_font() const { return font_; }
    // Newlines become blanks, then the font wraps the text to the pixel width.
    void word_wrap(int width);

    zUInt32 get_line_count() const { return lines_.length(); }
    const zString& get_line(zUInt32 index) const;

private:
    void split(const zString& text);
    void measure();
    void delete_lines();
    int font_height() const;
    int leading() const;

    int x_;
    int y_;
    int width_ = 0;
    int height_ = 0;
    zDynamicArray lines_;  // owned zString lines, without their newlines
    zColour colour_;
    zFont font_;
};
