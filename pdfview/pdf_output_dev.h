#pragma once
// zPDFOutputDev: the page output device. The library interprets a page and
// calls it for every path, string and image; it draws the page into a memory
// surface of the page's size and copies that onto the target surface. It is
// built for scanned pages: only rectangles are filled, clipping is ignored,
// image masks are not drawn, text is drawn with cached system fonts, CCITT and
// JPEG images go to their fast renderers.
//
// While the library's error latch is held every operation draws nothing; no
// exception leaves an operation (a failure is latched, which stops the page).

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/colour.h"
#include "foundation/dynamic_array.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "pdfview/pdf_image_dev.h"
#include "windows/geometry.h"

class GfxFont;
class GfxPath;
class XRef;
class zJpegImage;
class zSurfaceBase;

// What a device asks of the gadget that shows its pages. The defaults suit a
// device without a gadget (printing, benchmarks): no smoothing, no hits, no
// selection.
class zPDFDeviceOwner {
public:
    virtual ~zPDFDeviceOwner() = default;

    // At the start of every page, with its size in pixels: the owner places the
    // page on the target (origin, frame, shadow).
    virtual void place_page(int width, int height);
    virtual bool get_font_smoothing() const { return false; }
    // The memory surface smoothed text is drawn on at twice its size; devices
    // grow it to twice the largest text box. Null: no smoothing.
    virtual zSurfaceBase* get_smoothing_surface() { return nullptr; }
    // The shown page has search results, and hit marking is on.
    virtual bool page_has_hits() const { return false; }
    virtual bool marks_hits() const { return false; }
    // Whether drawn text holds a word of the highlight query.
    virtual bool match_highlight(const zString& text);
    // Text selection: while collecting, strings whose box meets the selection
    // rectangle (page coordinates) are framed and handed to append_text.
    virtual bool is_collecting() const { return false; }
    virtual zRectangle get_selection() const { return zRectangle(); }
    // The right-hand page of a facing pair is being rendered; its selection is
    // shifted by the left page's width and the gap.
    virtual bool is_right_page() const { return false; }
    virtual int get_left_page_width() const { return 0; }
    virtual void append_text(const zString& text, const zRectangle& box);
};

// One font of the cache: the library font's reference, the sizes it was made
// for and the system font. Text items take further uses of an entry.
struct zPDFFontEntry {
    int object;
    int generation;
    double horizontal_size;
    double vertical_size;
    zFont font;
    std::uint16_t use_count;
};

// The fonts made for a device, most recently used first.
class zPDFFontCache {
public:
    static constexpr int capacity = 32;

    zPDFFontCache() = default;
    zPDFFontCache(const zPDFFontCache&) = delete;
    zPDFFontCache& operator=(const zPDFFontCache&) = delete;
    // Drops the cache's use of every entry.
    ~zPDFFontCache();

    // The entry for the font at the sizes (matched by reference and whole-number
    // sizes), made when there is none; null when no system font can be made.
    zPDFFontEntry* find(const GfxFont& font, double horizontal_size, double vertical_size,
                        double character_spacing, bool smoothing);

    int count() const { return count_; }
    zPDFFontEntry* entry(int index) const { return entries_[index]; }
    // System fonts made since construction (tests).
    int fonts_made() const { return fonts_made_; }

    // A use of an entry ends; the last deletes it with its font.
    static void release(zPDFFontEntry* entry);

    // What a font of the document is made as.
    static zString face_name(const GfxFont& font);
    static int pitch_and_family(int flags);

private:
    zPDFFontEntry* entries_[capacity] = {};
    int count_ = 0;
    int fonts_made_ = 0;
};

// A string drawn on the page, kept so that find_text can mark it.
class zPDFTextItem : public zObjectBase {
public:
    static constexpr int class_id = 342;

    zPDFTextItem(const zString& text, const zRectangle& box, zPDFFontEntry* entry,
                 const zColour& normal, const zColour& marked);
    zPDFTextItem(const zPDFTextItem&) = delete;
    zPDFTextItem& operator=(const zPDFTextItem&) = delete;
    ~zPDFTextItem() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Refused: an item belongs to its device's page.
    zObjectBase* new_instance(int copy) const override;

    // The item's box filled with the background colour and its text drawn over
    // it in the other.
    void draw(zSurfaceBase& surface, const zColour& background, const zColour& text) const;

    const zString& get_text() const { return text_; }
    const zRectangle& get_box() const { return box_; }
    zPDFFontEntry* get_entry() const { return entry_; }
    const zColour& get_normal_colour() const { return normal_; }
    const zColour& get_marked_colour() const { return marked_; }

private:
    zString text_;
    zRectangle box_;
    zPDFFontEntry* entry_;
    zColour normal_;
    zColour marked_;
};

class zPDFOutputDev : public zPDFImageDev {
public:
    // Points of path conversion held without allocating.
    static constexpr int path_points = 256;
    static constexpr int path_subpaths = 16;
    // Images claiming more columns or rows are not drawn.
    static constexpr int max_image_side = 1 << 20;
    // A page of more pixels is refused with an error rather than given a surface of gigabytes.
    // At the gadget's smallest zoom every page up to 585 inches a side stays below it.
    static constexpr long long max_page_pixels = 1LL << 24;

    zPDFOutputDev(zPDFDeviceOwner* owner, zSurfaceBase* target, const zColour& paper);
    ~zPDFOutputDev() override;
    zPDFOutputDev(const zPDFOutputDev&) = delete;
    zPDFOutputDev& operator=(const zPDFOutputDev&) = delete;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }

    void startPage(int page, GfxState* state, XRef* xref) override;
    void endPage() override;

    void updateAll(GfxState* state) override;
    void updateLineDash(GfxState* state) override;
    void updateLineJoin(GfxState* state) override;
    void updateLineCap(GfxState* state) override;
    void updateMiterLimit(GfxState* state) override;
    void updateLineWidth(GfxState* state) override;
    void updateFlatness(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;
    void updateFont(GfxState* state) override;

    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x,
                  double origin_y, CharCode code, int bytes, const Unicode* u,
                  int u_length) override;
    void drawString(GfxState* state, const GooString* string) override;

    // Masks are not drawn; an inline mask's data is read past.
    void drawImageMask(GfxState* state, Object* ref, Stream* stream, int width, int height,
                       bool invert, bool interpolate, bool inline_image) override;
    void drawImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                   GfxImageColorMap* colour_map, bool interpolate, const int* mask_colours,
                   bool inline_image) override;

    // Copies the page surface onto the target at its origin; presents the
    // target when asked.
    void blit(bool present);
    // Deletes the cache's fonts and starts an empty one (smoothing changed).
    void reset_font_cache();
    // Unmarks the marked items, then finds the items whose text contains the
    // text, marking them when asked; whether any was found.
    bool find_text(const zString& text, bool mark);

    void set_draw_images(bool on) { draw_images_ = on; }
    bool get_draw_images() const { return draw_images_; }
    void set_target(zSurfaceBase* target);
    zSurfaceBase* get_target() const { return target_; }
    // Null before the first page.
    zSurfaceBase* get_page_surface() const { return page_surface_.get(); }
    int get_page_width() const { return page_width_; }
    int get_page_height() const { return page_height_; }
    const zPDFFontCache& get_font_cache() const { return *font_cache_; }
    zPDFFontEntry* get_current_font() const { return current_entry_; }
    const zDynamicArray& get_text_items() const { return text_items_; }
    const zDynamicArray& get_marked_items() const { return marked_items_; }
    const zString& get_current_string() const { return current_string_; }
    const zColour& get_fill_colour() const { return fill_colour_; }
    int get_flatness() const { return flatness_; }
    int get_line_join() const { return line_join_; }
    int get_line_cap() const { return line_cap_; }
    // Images drawn through the JPEG reader, and by replication (tests).
    int jpeg_images() const { return jpeg_images_; }
    int other_images() const { return other_images_; }
    // Source rows taken from the streams of replicated images since
    // construction (tests).
    long long image_rows() const { return image_rows_; }

    // Box of a string in device pixels, from its origin and its advance and
    // height vectors (the full transform, so turned text has its real box).
    struct TextBox {
        double x, y;    // the origin
        double ax, ay;  // the advance
        double hx, hy;  // the font size, upwards
        int left, top, right, bottom;
    };
    static TextBox text_box(const double* ctm, const double* text_matrix, double origin_x,
                            double origin_y, double advance, double font_size);

private:
    struct Point {
        int x, y;
    };
    struct Polygon {
        int first, count;
        int left, top, right, bottom;
    };

    bool smoothing() const;
    // The path in device pixels: points_, and the lengths of subpaths_.
    void convert_path(GfxState* state, const GfxPath* path, bool close);
    void flatten(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                 double y3, int depth);
    void add_point(double x, double y);
    void fill_path(GfxState* state);
    void record_join_and_cap(GfxState* state);
    void draw_text(GfxState* state, const GooString* string);
    // Text turned by quarter turns, drawn upright aside and copied into place.
    void draw_turned(const TextBox& box, const zColour& colour);
    // The blue frame around the current string when it is a hit on a page with results.
    void frame_hit(const TextBox& box);
    void draw_smoothed(const zString& text, int x, int y, int width, int height, int baseline,
                       const zColour& colour, int extra);
    void draw_replicated(Stream* stream, int width, int height, GfxImageColorMap* map,
                         const Box& box, bool inline_image);
    // The current font's entry for the sizes the state gives it now.
    void select_font(GfxState* state);
    static void skip_image(Stream* stream, int width, int height, GfxImageColorMap* map);
    void delete_items();

    zPDFDeviceOwner* owner_;
    zPDFDeviceOwner default_owner_;
    std::unique_ptr<zSurfaceBase> page_surface_;
    zSurfaceBase* target_;
    int page_width_ = 0;
    int page_height_ = 0;
    bool draw_images_ = true;
    zColour paper_;
    zColour fill_colour_{0, 0, 0};
    zColour stroke_colour_{0, 0, 0};
    int line_join_ = 0;
    int line_cap_ = 0;
    int flatness_ = 1;
    zDynamicArray text_items_;
    zDynamicArray marked_items_;
    GfxFont* current_font_ = nullptr;
    double average_width_ = 0;
    zPDFFontEntry* current_entry_ = nullptr;
    std::unique_ptr<zPDFFontCache> font_cache_;
    zString current_string_;
    std::unique_ptr<zJpegImage> jpeg_;
    std::unique_ptr<zSurfaceBase> turn_surface_;
    XRef* xref_ = nullptr;
    double flat_limit_ = 1;
    std::vector<Point> points_;
    std::vector<int> subpaths_;
    std::vector<Polygon> polygons_;
    int jpeg_images_ = 0;
    int other_images_ = 0;
    long long image_rows_ = 0;
};
