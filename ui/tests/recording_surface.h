/*
 * Turns drawing calls into lines of text in the order they come, so a test can compare a whole
 * frame with a list of strings; no pixels are produced. Shapes, text, bitmaps and clips are logged
 * with the current origin added, while pixel and line calls log their numbers as passed. Setters
 * store their value for the matching getter, and only those for the colour and the clip write to
 * the log. Calls with an empty body leave no trace.
 */
#pragma once
// A surface for the drawing-tree tests: it records the drawing calls it gets
// (positions in surface coordinates, after the origin) and keeps the state the
// surface base reads back. It may belong to a window.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/font.h"
#include "graphics/surface_base.h"
#include "platform/raster.h"

class RecordingSurface : public zSurfaceBase {
public:
    // The clip starts as the whole surface and the origin at 0,0, so before the first setter call
    // get_clip() gives 0, 0, width, height.
    explicit RecordingSurface(zWindow* window = nullptr, int width = 200, int height = 100)
        : zSurfaceBase(window), width_(width), height_(height), clip_(0, 0, width, height) {}

    std::vector<std::string> log;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    std::uint8_t* get_memory_ptr() override { return nullptr; }
    void clear() override { add("clear"); }
    void set_pixel(int x, int y) override { add("pixel", {x, y}); }
    void line(int x1, int y1, int x2, int y2) override { add("line", {x1, y1, x2, y2}); }
    void horizontal_line(int x, int y, int length) override { add("hline", {x, y, length}); }
    void vertical_line(int x, int y, int length) override { add("vline", {x, y, length}); }
    // The flag becomes the last number of the entry, 0 or 1.
    void corner_line(int x1, int y1, int x2, int y2, bool flag) override {
        add("corner", {x1, y1, x2, y2, flag});
    }
    void rectangle(int x, int y, int w, int h) override { add("rect", {ox_ + x, oy_ + y, w, h}); }
    void fill_rectangle(int x, int y, int w, int h) override {
        add("fill", {ox_ + x, oy_ + y, w, h});
    }
    void ellipse(int, int, int, int) override {}
    void fill_ellipse(int, int, int, int) override {}
    void arc(int, int, int, int, int, int) override {}
    void fill_arc(int, int, int, int, int, int) override {}
    // Builds its entry by hand because the string stands before the numbers: "ab" at 2,3 with
    // origin 10,20 gives "text ab 12 23". The last three arguments are not recorded.
    void text(const zString& s, int x, int y, int, int, int) override {
        log.push_back("text " + std::string(s.c_str()) + " " + std::to_string(ox_ + x) + " " +
                      std::to_string(oy_ + y));
    }
    // Logs the target size first and then the bitmap's own size, so a test can see the scaling.
    void bitmap(const zBitmapBase& b, int x, int y, int w, int h) override {
        add("stretch", {ox_ + x, oy_ + y, w, h, b.get_width(), b.get_height()});
    }
    void bitmap(const zBitmapBase& b, int x, int y) override {
        add("bitmap", {ox_ + x, oy_ + y, b.get_width(), b.get_height()});
    }
    void transcribe(zSurfaceBase&, int, int, int, int, const zColour*, int, int, int,
                    int) override {}
    void transcribe_half(zSurfaceBase&, int, int, int, int) override {}
    zSurfaceBase* create_memory_surface_new(int, int) override { return nullptr; }
    zBitmapBase* load_bitmap(const zString&, const zColour*, int, int) override { return nullptr; }
    void swap() override {}
    void resize(int w, int h) override {
        width_ = w;
        height_ = h;
    }
    void set_font(const zFont& font) override { font_ = font; }
    // Colours are told apart by their red value.
    void set_colour(const zColour& c) override {
        colour_ = c;
        add("colour", {c.get_red()});
    }
    void set_back_colour(const zColour& c) override { back_colour_ = c; }
    void set_write_mode(int mode) override { mode_ = mode; }
    void set_line_style(std::uint16_t pattern) override { pattern_ = pattern; }
    // Not logged; it shows only in the positions that follow. The clip stays where it is on the
    // surface.
    void set_origin(int x, int y) override {
        ox_ = x;
        oy_ = y;
    }
    // With origin 10,20 a clip of 0,0,50,40 is kept and logged as 10,20,60,60.
    void set_clip(int l, int t, int r, int b) override {
        // Kept in surface coordinates, as a real surface keeps it.
        clip_ = zRectangle(ox_ + l, oy_ + t, ox_ + r, oy_ + b);
        add("clip", {ox_ + l, oy_ + t, ox_ + r, oy_ + b});
    }
    int get_bits_per_pixel() const override { return 32; }
    // Takes the current origin off again, so that clip reads 0,0,50,40, and 10,20,60,60 once the
    // origin is back at 0,0. Saving and restoring a clip therefore needs the same origin both
    // times.
    zRectangle get_clip() const override {
        return zRectangle(clip_.get_left() - ox_, clip_.get_top() - oy_, clip_.get_right() - ox_,
                          clip_.get_bottom() - oy_);
    }
    zPoint2d get_origin() const override { return zPoint2d(ox_, oy_); }
    const zFont& get_font() const override { return font_; }
    zColour get_colour() const override { return colour_; }
    zColour get_back_colour() const override { return back_colour_; }
    int get_write_mode() const override { return mode_; }
    std::uint16_t get_line_style() const override { return pattern_; }
    vxp::DeviceContext* get_dc() override { return &dc_; }

    // Joins the word and its numbers with single spaces, as in "rect 12 23 5 6"; without numbers
    // the entry is the bare word.
    void add(const std::string& what, std::initializer_list<int> args = {}) {
        std::string entry = what;
        for (int a : args) entry += " " + std::to_string(a);
        log.push_back(entry);
    }

private:
    int width_, height_;
    int ox_ = 0, oy_ = 0;
    zRectangle clip_;
    zColour colour_, back_colour_;
    zFont font_{nullptr, 0};
    int mode_ = 0;
    std::uint16_t pattern_ = 0xFFFF;
    // Belongs to the surface, so the pointer from get_dc() is good only as long as the surface
    // lives.
    vxp::DeviceContext dc_;
};
