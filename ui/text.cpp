/*
 * Keeps a text as separately allocated lines and draws them downwards from one corner. The plain
 * constructors, set_text and word_wrap all go through split, which cuts the text at newlines,
 * swaps the new lines in and then measures them, so the stored width and height match the lines. A
 * copy takes over the measurements with the font instead of measuring again. draw steps by the
 * same font height, leading and spacing that measure adds up, so the bounds agree with the line
 * positions.
 */
#include "ui/text.h"

#include <memory>
#include <new>

#include "foundation/class_registry.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(27, 39);

zText::zText() : x_(0), y_(0), font_(zFont::default_font()) {
    // Splitting an empty string still gives one empty line, so the line count starts at 1 and the
    // height at one font height.
    split(zString());
}

zText::zText(const zString& text, int x, int y, const zColour& colour, const zFont& font)
    : x_(x), y_(y), colour_(colour), font_(font) {
    split(text);
}

zText::zText(const zText& other)
    : zDrawBase(other),
      x_(other.x_),
      y_(other.y_),
      width_(other.width_),
      height_(other.height_),
      colour_(other.colour_),
      font_(other.font_) {
    // The destructor does not run for a constructor that throws, so the lines copied so far are
    // freed here.
    try {
        for (zUInt32 i = 0; i < other.lines_.length(); ++i) {
            lines_.add(new zString(other.get_line(i)));
        }
    } catch (...) {
        delete_lines();
        throw;
    }
}

zText::~zText() {
    delete_lines();
}

zString zText::get_class_name() const {
    return zString("zText");
}

zObjectBase* zText::new_instance(int copy) const {
    zText* t = copy == 1 ? new (std::nothrow) zText(*this) : new (std::nothrow) zText();
    if (!t) throw_new_instance_not_allocated("zText");
    return t;
}

void zText::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zText::draw(zSurfaceBase& surface, int) {
    surface.set_colour(colour_);
    surface.set_font(font_);
    int step = font_height() + leading() + font_.get_line_spacing();
    int y = y_;
    for (zUInt32 i = 0; i < lines_.length(); ++i, y += step) surface.text(get_line(i), x_, y);
}

void zText::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

zString zText::get_text() const {
    zString text;
    for (zUInt32 i = 0; i < lines_.length(); ++i) {
        if (i > 0) text += '\n';
        text += get_line(i);
    }
    return text;
}

void zText::set_text(const zString& text) {
    split(text);
}

void zText::word_wrap(int width) {
    zString text = get_text();
    // Breaks set by the caller go as well as those of an earlier wrap, so the text can flow again
    // when the width grows.
    text.replace(zString("\n"), zString(" "));
    font_.word_wrap(text, width);
    split(text);
}

const zString& zText::get_line(zUInt32 index) const {
    return *static_cast<const zString*>(lines_.get(index));
}

// The text may be one of this object's own lines, as it is not read after the old lines are
// deleted.
void zText::split(const zString& text) {
    // The new lines are complete before the old ones go.
    zDynamicArray lines;
    try {
        zUInt32 start = 0, end = 0;
        // For "a\nb\n" the loop adds "a" and "b" and stops with start at 4, the length; the line
        // added after it is then empty, three in all.
        while (start < text.length() && text.find_char('\n', 1, &end, start)) {
            lines.add(new zString(text.substring(start, end - start)));
            start = end + 1;
        }
        // A final newline leaves an empty last line.
        lines.add(new zString(start < text.length() ? text.substring(start) : zString()));
    } catch (...) {
        for (zUInt32 i = 0; i < lines.length(); ++i) delete lines.get(i);
        throw;
    }
    // The assignment overwrites the pointers to the old lines, so they are deleted first.
    delete_lines();
    lines_ = lines;
    measure();
}

void zText::measure() {
    width_ = 0;
    for (zUInt32 i = 0; i < lines_.length(); ++i) {
        int w = font_.get_width(get_line(i));
        if (w > width_) width_ = w;
    }
    int n = static_cast<int>(lines_.length());
    // The gap counts between lines, not after the last. Three lines of height 16 with leading 2
    // and spacing 1 give 48 + 3 * 2 = 54; draw puts their tops at 0, 19 and 38, and 38 + 16 is 54
    // too.
    height_ = n * font_height() + (font_.get_line_spacing() + leading()) * (n - 1);
}

void zText::delete_lines() {
    for (zUInt32 i = 0; i < lines_.length(); ++i) delete lines_.get(i);
    lines_.clear();
}

int zText::leading() const {
    const zDependentFontBase* font = font_.get_font();
    // -1 stands for a font not measured yet.
    return font != nullptr && font->get_external_leading() > 0 ? font->get_external_leading() : 0;
}

int zText::font_height() const {
    const zDependentFontBase* font = font_.get_font();
    return font != nullptr ? font->get_height() : 0;
}
