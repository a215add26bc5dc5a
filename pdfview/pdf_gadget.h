#pragma once
// zPDF: the gadget that shows an issue document, one page or two facing pages
// at a chosen resolution, centred in its area with a frame and a drop shadow,
// panned by the hand tool. It keeps one output device per shown page, renders
// into their page surfaces only when something changed (page, document, zoom,
// fit, mode, style, smoothing, surface) and copies the rendered pages onto its
// surface on every other frame.
//
// The facing pair shows the even page on the left and the following odd page
// on the right (page 1 alone on the right), 20 pixels apart, centred on the
// gadget's middle.
//
// A render runs to its end inside draw. When the gadget is deleted, or opens
// another document, from the render's yield hook, the page being drawn is
// stopped and everything the render still uses lives until the library has
// returned; device changes asked for meanwhile wait for the next frame.

#include <functional>
#include <memory>

#include "foundation/colour.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "pdfview/pdf_outline.h"
#include "pdfview/pdf_output_dev.h"
#include "ui/gadget_base.h"
#include "ui/mouse.h"
#include "windows/geometry.h"

class zFuncBase;
class zMsPrinterSurface;
class zPDF;
class zPDFDocument;

// What the gadget asks about search results; the page view answers from the
// search engine and the MarkSearches setting. Not owned.
class zPDFHitSource {
public:
    virtual ~zPDFHitSource() = default;
    virtual bool marks_searches() const = 0;
    virtual bool page_has_hits(zUInt32 issue_number, zUInt32 page) const = 0;
    virtual bool match_highlight(const zString& text) = 0;
};

// The gadget's mouse controller: it hands the events to the gadget's tools.
class zPDFMouse : public zMouseControl {
public:
    static constexpr int class_id = 340;

    explicit zPDFMouse(zPDF* gadget);
    zPDFMouse(const zPDFMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_move(int x, int y) override;
    void on_right_down(int x, int y) override;
    void on_left_down(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_right_up(int x, int y) override;

private:
    bool inside(int x, int y) const;
    zPDF* gadget_;
};

class zPDF : public zGadgetBase, public zPDFDeviceOwner {
public:
    static constexpr int class_id = 327;

    // Display modes, style bits, mouse tools and fit modes.
    static constexpr int single_page = 0;
    static constexpr int facing_pages = 2;
    static constexpr int style_background = 1;
    static constexpr int style_frame = 2;
    static constexpr int style_shadow = 4;
    static constexpr int style_images = 8;
    static constexpr int style_default = 15;
    static constexpr int tool_hand = 1;
    static constexpr int tool_text = 2;
    static constexpr int tool_image = 3;
    static constexpr int tool_zoom = 4;
    static constexpr int fit_none = 0;
    static constexpr int fit_page = 1;
    static constexpr int fit_width = 2;
    static constexpr int fit_height = 3;
    static constexpr int min_dpi = 7;
    static constexpr int max_dpi = 144;
    // Between the pages of a facing pair.
    static constexpr int page_gap = 20;
    static constexpr const char* hits_label = "Search Query Found";

    zPDF(int x, int y, int width, int height, bool font_smoothing, const zColour& background,
         const zColour& paper);
    // Settings only; an open document is opened again for the copy.
    zPDF(const zPDF& other);
    zPDF& operator=(const zPDF&) = delete;
    ~zPDF() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // ---- the document

    // Same path: only goes to the page (0: page 1; limited to the count). A
    // new path closes the open document first; a failure throws the adapter's
    // zSimpleEx and leaves no document.
    void open_document(const zString& path, int page);
    bool go_to_page(int page);
    bool is_open() const { return held_->document != nullptr; }
    const zString& get_document_path() const { return path_; }
    zUInt32 get_issue_number() const { return issue_number_; }
    int get_current_page() const { return current_page_; }
    int get_page_count() const { return page_count_; }
    // Null when the document has no outline.
    const zOutlineTree* get_outline() const { return outline_.get(); }
    // Information entries: "Title", "Subject", "Keywords", "Author", "Creator",
    // "Producer", "CreationDate", "ModDate"; empty for any other key.
    zString get_info(const char* key) const;
    // The current page in points, swapped for quarter turns, and in pixels as
    // last rendered.
    double get_page_width_points() const { return page_width_points_; }
    double get_page_height_points() const { return page_height_points_; }
    int get_page_width_pixels() const { return page_width_pixels_; }
    int get_page_height_pixels() const { return page_height_pixels_; }

    // ---- settings

    void set_display_mode(int mode);
    int get_display_mode() const { return display_mode_; }
    void set_style(int flags);
    int get_style() const { return style_; }
    void set_zoom(double factor);
    void set_zoom_dpi(int dpi);
    int get_dpi() const { return dpi_; }
    void set_fit_mode(int mode);
    int get_fit_mode() const { return fit_mode_; }
    void set_draw_images(bool flag);
    void set_font_smoothing(bool flag);
    void set_tool(int tool) { tool_ = tool; }
    int get_tool() const { return tool_; }
    void set_hit_source(zPDFHitSource* source) { hit_source_ = source; }
    // Refreshes the hit flag while the hit source marks searches.
    void update_search_hits();
    // With a document open, renders the shown pages again on the next frame, so that the
    // devices frame the hits of a new search.
    void redraw_pages();
    bool get_page_has_hits() const { return page_has_hits_; }
    // Marks (or only finds) the text on the shown pages; whether any was found.
    bool find_text(const zString& text, bool mark);
    // Replace and delete the previous function object; owned.
    void set_press_callback(zFuncBase* function);
    void set_release_callback(zFuncBase* function);
    // Runs every few operators of a render.
    void set_render_yield(std::function<void()> hook) { render_yield_ = std::move(hook); }

    // Prints the pages from..to as one document on the printer, fitted to its
    // printable area, with or without images; the gadget's view is put back
    // afterwards. Answers whether the whole range was printed.
    bool print_pages(zMsPrinterSurface& printer, int from, int to, bool images);

    // ---- placement and panning

    int get_left_x() const { return left_x_; }
    int get_top_y() const { return top_y_; }
    int get_pan_x() const { return pan_x_; }
    int get_pan_y() const { return pan_y_; }
    // Pans by the offsets, kept so that some of the pages stays in view.
    void pan_by(int dx, int dy);
    int get_left_page_width_pixels() const { return left_width_; }
    int get_left_page_height() const { return left_height_; }
    int get_right_page_width() const { return right_width_; }
    int get_right_page_height() const { return right_height_; }
    // Pages the devices hold (0: none).
    int get_left_page() const { return left_page_; }
    int get_right_page() const { return right_page_; }
    bool needs_render() const { return needs_render_; }
    // Pages rendered since construction (tests).
    long long render_count() const { return render_count_; }
    zPDFOutputDev* get_left_device() const { return held_->left.get(); }
    zPDFOutputDev* get_right_device() const { return held_->right.get(); }
    // Keeps at least this much of the pages inside the gadget when panning.
    static constexpr int pan_keep = 20;

    // ---- the mouse tools

    void press(int x, int y);
    void drag(int x, int y);
    void release(int x, int y);
    void zoom_out();
    void end_drag() { dragging_ = false; }
    bool is_dragging() const { return dragging_; }
    // The last text selection: its rectangle in page pixels and the text it
    // collected (also put on the clipboard).
    const zString& get_collected_text() const { return collected_text_; }
    zPDFMouse* get_mouse() const { return mouse_; }

    // ---- the drawable

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int argument) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    zSurfaceBase* get_surface() const override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;

    // ---- what the devices ask

    void place_page(int width, int height) override;
    bool get_font_smoothing() const override { return font_smoothing_; }
    zSurfaceBase* get_smoothing_surface() override;
    bool page_has_hits() const override { return page_has_hits_; }
    bool marks_hits() const override;
    bool match_highlight(const zString& text) override;
    bool is_collecting() const override { return collecting_; }
    zRectangle get_selection() const override { return selection_; }
    bool is_right_page() const override { return right_page_flag_; }
    int get_left_page_width() const override { return left_width_; }
    void append_text(const zString& text, const zRectangle& box) override;

private:
    // What a render in progress uses; a render holds it so that deleting the
    // gadget from the yield hook frees nothing under the library.
    struct Held {
        std::unique_ptr<zPDFDocument> document;
        std::unique_ptr<zPDFOutputDev> left;
        std::unique_ptr<zPDFOutputDev> right;
        std::unique_ptr<zSurfaceBase> smoothing;
        // The surface whose origin a placed page pushed, until the page ends.
        zSurfaceBase* origin_pushed = nullptr;
        bool rendering = false;
        // Cleared when the gadget goes or its document is replaced: a render
        // of this hold stops and touches the gadget no more.
        bool alive = true;
    };

    void make_mouse();
    void centre();
    void mark_render();
    void refresh_hits();
    void read_page_size();
    static int clamp_dpi(long long dpi);
    // Renders the shown pages; false when the gadget went away meanwhile.
    bool render(zSurfaceBase& surface);
    bool render_one(const std::shared_ptr<Held>& held, zPDFOutputDev& device, int page);
    void copy_pages(zSurfaceBase& surface);
    void draw_frame_and_shadow(zSurfaceBase& surface, int width, int height);
    // The releases of the text and image tools at (x, y).
    void copy_text(int x, int y);
    void copy_image(int x, int y);

    bool collecting_ = false;
    zRectangle selection_;
    bool right_page_flag_ = false;
    int left_width_ = 0;
    bool font_smoothing_;
    zUInt32 issue_number_ = 0;
    bool page_has_hits_ = false;
    zSurfaceBase* surface_ = nullptr;
    int x_, y_, width_, height_;
    int left_height_ = 0;
    int right_width_ = 0;
    int right_height_ = 0;
    int left_x_ = 0;
    int top_y_ = 0;
    int pan_x_ = 0;
    int pan_y_ = 0;
    zColour background_;
    zColour paper_;
    bool devices_made_ = false;
    bool needs_render_ = false;
    zString path_;
    int current_page_ = 0;
    int page_count_ = 0;
    zString title_, subject_, mod_date_, creation_date_, producer_, creator_, author_, keywords_;
    int page_width_pixels_ = 0;
    int page_height_pixels_ = 0;
    double page_width_points_ = 0;
    double page_height_points_ = 0;
    zOutlineRoot outline_{nullptr, &zOutlineTree::delete_tree};
    int display_mode_ = single_page;
    int style_ = style_default;
    int tool_ = tool_hand;
    int dpi_ = 72;
    float zoom_step_ = 0.25f;
    int fit_mode_ = fit_none;
    std::shared_ptr<Held> held_;
    zPDFMouse* mouse_ = nullptr;
    bool dragging_ = false;
    zPoint2d press_point_{0, 0};
    zPoint2d current_point_{0, 0};
    zPoint2d release_point_{0, 0};
    zFuncBase* press_callback_ = nullptr;
    zFuncBase* release_callback_ = nullptr;
    zRectangle last_text_box_;
    zString collected_text_;

    zPDFHitSource* hit_source_ = nullptr;
    std::function<void()> render_yield_;
    std::unique_ptr<zFont> label_font_;
    int left_page_ = 0;
    int right_page_ = 0;
    int rendering_page_ = 0;
    long long render_count_ = 0;
};
