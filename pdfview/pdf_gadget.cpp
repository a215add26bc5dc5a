/*
 * Shows a PDF document in a gadget, as a single page or two facing ones, with mouse tools for
 * panning, zooming and copying. A change of page, resolution or style sets needs_render_ and
 * requests a frame; the next draw renders the pages through the output devices, and later frames
 * only blit them. Document and devices sit in a shared Held object, and a running render keeps its
 * own hold on it, so that the yield hook may replace the document or delete the gadget meanwhile.
 * Code that follows a render therefore has to check its result before it touches a member.
 * Printing uses the same draw path with the surface exchanged for a while.
 */
#include "pdfview/pdf_gadget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/printer_surface.h"
#include "graphics/surface_base.h"
#include "pdfview/pdf_library.h"
#include "platform/clipboard.h"
#include "platform/raster.h"
#include "system/clipboard.h"
#include "ui/window.h"

VX_REGISTER_CLASS(327, 268);
VX_REGISTER_CLASS(340, 269);

namespace {

const zColour black(0, 0, 0);
const zColour hits_colour(0, 0, 255);
const zColour selection_colour(255, 0, 0);

constexpr int smoothing_width = 300;
constexpr int smoothing_height = 60;

}  // namespace

// ---- the mouse controller

zPDFMouse::zPDFMouse(zPDF* gadget)
    : zMouseControl(gadget, nullptr, 0, false, zMouse::no_cursor), gadget_(gadget) {}

// The copy keeps pointing at the original's gadget, which is why the copy constructor of zPDF
// makes a new controller instead of copying this one.
zPDFMouse::zPDFMouse(const zPDFMouse& other) : zMouseControl(other), gadget_(other.gadget_) {}

zString zPDFMouse::get_class_name() const {
    return zString("zPDFMouse");
}

zObjectBase* zPDFMouse::new_instance(int copy) const {
    if (copy == 1) return new zPDFMouse(*this);
    throw zSimpleEx(zString("zPDFMouse - data in new_instance not allocated"), 3);
}

bool zPDFMouse::inside(int x, int y) const {
    return gadget_ != nullptr && gadget_->hit_test(x, y);
}

void zPDFMouse::on_move(int x, int y) {
    if (inside(x, y)) gadget_->drag(x, y);
}

void zPDFMouse::on_right_down(int x, int y) {
    if (inside(x, y) && gadget_->get_tool() == zPDF::tool_zoom) gadget_->zoom_out();
}

void zPDFMouse::on_left_down(int x, int y) {
    if (inside(x, y)) gadget_->press(x, y);
}

// Unlike a press, a release is passed on wherever it happens, so that a drag that left the gadget
// still ends. zPDF::release tests the point itself before it acts.
void zPDFMouse::on_left_up(int x, int y) {
    if (gadget_ != nullptr) gadget_->release(x, y);
}

void zPDFMouse::on_right_up(int, int) {
    if (gadget_ != nullptr) gadget_->end_drag();
}

// ---- the gadget

zPDF::zPDF(int x, int y, int width, int height, bool font_smoothing, const zColour& background,
           const zColour& paper)
    : font_smoothing_(font_smoothing),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      background_(background),
      paper_(paper),
      held_(std::make_shared<Held>()) {
    make_mouse();
}

// The copy gets its own Held and controller and opens the document again from its path. The
// surface and the callbacks are not taken over; each gadget deletes its own callbacks.
zPDF::zPDF(const zPDF& other)
    : zGadgetBase(other),
      zPDFDeviceOwner(other),
      font_smoothing_(other.font_smoothing_),
      x_(other.x_),
      y_(other.y_),
      width_(other.width_),
      height_(other.height_),
      pan_x_(other.pan_x_),
      pan_y_(other.pan_y_),
      background_(other.background_),
      paper_(other.paper_),
      display_mode_(other.display_mode_),
      style_(other.style_),
      tool_(other.tool_),
      dpi_(other.dpi_),
      zoom_step_(other.zoom_step_),
      held_(std::make_shared<Held>()),
      hit_source_(other.hit_source_),
      render_yield_(other.render_yield_) {
    make_mouse();
    if (other.is_open()) {
        open_document(other.path_, other.current_page_);
        fit_mode_ = other.fit_mode_;
    }
}

zPDF::~zPDF() {
    // A render in progress reads this flag through its own hold after the gadget is gone. Without
    // it, render and draw would go on to use deleted members.
    held_->alive = false;
    // A render further up the stack stops at its next check; what it uses goes
    // with its own hold.
    if (held_->rendering) zPDFLibrary::latch("The page gadget was deleted during a render");
    delete mouse_;
    delete press_callback_;
    delete release_callback_;
}

void zPDF::make_mouse() {
    mouse_ = new zPDFMouse(this);
    attach_controller(mouse_);
}

zString zPDF::get_class_name() const {
    return zString("zPDF");
}

zObjectBase* zPDF::new_instance(int copy) const {
    if (copy == 1) return new zPDF(*this);
    throw zSimpleEx(zString("zPDF - data in new_instance not allocated"), 3);
}

// ---- the document

void zPDF::open_document(const zString& path, int page) {
    // Zero and negative pages become 1 and pages past the end the last one: with 10 pages, 0 gives
    // 1 and 25 gives 10. A count of 0 still gives 1.
    auto target = [&](int count) { return page <= 0 ? 1 : std::min(page, std::max(count, 1)); };
    // The path alone decides: opening the same path again only turns the page and does not read
    // the file anew.
    if (is_open() && path == path_) {
        go_to_page(target(page_count_));
        return;
    }
    if (held_->rendering) {
        // Opened from a render's yield hook: that render stops and keeps the
        // old document and devices to its end; the new ones start afresh.
        held_->alive = false;
        zPDFLibrary::latch("The page gadget's document was replaced during a render");
        held_ = std::make_shared<Held>();
        // The fresh Held has no devices, so the next draw has to attach the surface again.
        devices_made_ = false;
    }
    // The old document goes first. If opening the new one throws, the gadget is left without a
    // document and with its page numbers at 0.
    held_->document.reset();
    outline_.reset();
    page_count_ = 0;
    current_page_ = 0;
    left_page_ = right_page_ = 0;
    path_ = path;
    try {
        // The hit source is asked by this number. A path that has none gets 0, so that the
        // document can still be opened.
        issue_number_ = get_document_issue_number(path);
    } catch (const zExceptionBase&) {
        issue_number_ = 0;
    }
    std::unique_ptr<zPDFDocument> document = zPDFDocument::open(path);

    // Entries the document lacks keep the previous document's text.
    const std::pair<const char*, zString*> entries[] = {{"Title", &title_},
                                                        {"Subject", &subject_},
                                                        {"Keywords", &keywords_},
                                                        {"Author", &author_},
                                                        {"Creator", &creator_},
                                                        {"Producer", &producer_},
                                                        {"CreationDate", &creation_date_},
                                                        {"ModDate", &mod_date_}};
    for (const auto& [key, field] : entries) {
        zString value;
        if (!document->info_string(key, &value)) continue;
        const bool date = key[0] == 'C' && key[1] == 'r' ? true : key[0] == 'M';
        if (date && value.length() >= 2 && value.c_str()[0] == 'D' && value.c_str()[1] == ':')
            value = value.substring(2);
        *field = value;
    }
    zOutlineRoot outline = zOutlineTree::read(*document);

    page_count_ = document->page_count();
    // Handed over only after the entries and the outline were read, so an exception from either
    // leaves no half-opened document behind.
    held_->document = std::move(document);
    outline_ = std::move(outline);
    // Must come before the two calls below, which look up the hits and the size of current_page_.
    current_page_ = target(page_count_);
    refresh_hits();
    read_page_size();
    mark_render();
}

// Tells whether the page changed. On page 10 of 10 a request for page 11 is clamped to 10, answers
// false and causes no render.
bool zPDF::go_to_page(int page) {
    if (!is_open()) return false;
    const int target = page <= 0 ? 1 : std::min(page, page_count_);
    if (target == current_page_) return false;
    current_page_ = target;
    refresh_hits();
    read_page_size();
    mark_render();
    return true;
}

zString zPDF::get_info(const char* key) const {
    const std::pair<const char*, const zString*> entries[] = {{"Title", &title_},
                                                              {"Subject", &subject_},
                                                              {"Keywords", &keywords_},
                                                              {"Author", &author_},
                                                              {"Creator", &creator_},
                                                              {"Producer", &producer_},
                                                              {"CreationDate", &creation_date_},
                                                              {"ModDate", &mod_date_}};
    for (const auto& [name, field] : entries)
        if (zString(name) == zString(key)) return *field;
    return zString();
}

void zPDF::read_page_size() {
    zPDFDocument& document = *held_->document;
    page_width_points_ = document.page_width(current_page_);
    page_height_points_ = document.page_height(current_page_);
    const int rotation = document.page_rotation(current_page_);
    // Keeps the size as the reader sees it: a page of 612 × 792 points turned by 90 degrees counts
    // as 792 × 612 in set_fit_mode.
    if (rotation == 90 || rotation == 270) std::swap(page_width_points_, page_height_points_);
}

// Requests a frame only when the answer changes. No render is needed, because copy_pages draws the
// label over the blitted pages.
void zPDF::refresh_hits() {
    if (hit_source_ == nullptr || !hit_source_->marks_searches()) return;
    const bool hits =
        hit_source_->page_has_hits(issue_number_, static_cast<zUInt32>(current_page_));
    if (hits == page_has_hits_) return;
    page_has_hits_ = hits;
    if (zWindow* window = get_window()) window->request_frame(0);
}

void zPDF::update_search_hits() {
    if (is_open()) refresh_hits();
}

void zPDF::redraw_pages() {
    if (is_open()) mark_render();
}

bool zPDF::find_text(const zString& text, bool mark) {
    bool found = false;
    // A page number of 0 means that the device holds no finished page. The call stands before "||
    // found", so the right page is searched even when the left one matched.
    if (held_->left && left_page_) found = held_->left->find_text(text, mark) || found;
    if (held_->right && right_page_) found = held_->right->find_text(text, mark) || found;
    if (zWindow* window = get_window()) window->request_frame(0);
    return found;
}

void zPDF::mark_render() {
    needs_render_ = true;
    if (zWindow* window = get_window()) window->request_frame(0);
}

// ---- settings

int zPDF::clamp_dpi(long long dpi) {
    return static_cast<int>(std::clamp<long long>(dpi, min_dpi, max_dpi));
}

void zPDF::centre() {
    // In facing mode the gap lies around the gadget's middle: at a width of 1000 and a left page
    // of 400, the left page ends half a gap before 500 and the right one starts half a gap after
    // it.
    left_x_ = display_mode_ == facing_pages ? width_ / 2 - left_width_ - page_gap / 2
                                            : (width_ - left_width_) / 2;
    // The right page's height counts only when there is no left page, as with page 1 in facing
    // mode.
    top_y_ = (height_ - (left_height_ != 0 ? left_height_ : right_height_)) / 2;
}

void zPDF::set_display_mode(int mode) {
    if (mode != single_page && mode != facing_pages) return;
    if (mode != display_mode_) {
        display_mode_ = mode;
        // Makes or drops the right device for the new mode; during a render this is put off to the
        // next frame.
        if (surface_ != nullptr) attach_surface(surface_);
        mark_render();
    }
    // Also done when the mode stays the same, so setting the current mode again brings the pages
    // back to the centre.
    if (is_open()) pan_x_ = pan_y_ = 0;
    centre();
}

void zPDF::set_style(int flags) {
    if (flags == style_) return;
    style_ = flags;
    mark_render();
}

void zPDF::set_zoom(double factor) {
    // A factor of 1 is 72 dpi, one pixel for each PDF point; 1.5 asks for 108 before clamping.
    set_zoom_dpi(clamp_dpi(static_cast<long long>(std::trunc(factor * 72))));
}

void zPDF::set_zoom_dpi(int dpi) {
    // A chosen resolution ends the fit; otherwise the next set_size would replace it.
    fit_mode_ = fit_none;
    const int clamped = clamp_dpi(dpi);
    if (clamped == dpi_) return;
    dpi_ = clamped;
    mark_render();
}

void zPDF::set_fit_mode(int mode) {
    if (!is_open() || mode < fit_none || mode > fit_height) return;
    if (mode == fit_none) {
        fit_mode_ = fit_none;
        return;
    }
    // The page's size is any number the file gives: the share is worked out in doubles and
    // clamped before it becomes a whole number.
    double pw = std::trunc(page_width_points_);
    // The facing page is taken to be as wide as the current one.
    if (display_mode_ == facing_pages) pw *= 2;
    const double ph = std::trunc(page_height_points_);
    // A page without a size has nothing to fit.
    if (!(pw > 0) || !(ph > 0)) return;
    const auto share = [](int pixels, double points) {
        // Leaves 5 pixels free: 1280 pixels for a page 612 points wide give 1275 * 72 / 612 = 150
        // dpi. The clamp in doubles keeps the conversion within range even for a tiny page size.
        const double dpi = std::trunc((static_cast<double>(pixels) - 5) * 72 / points);
        return static_cast<long long>(std::clamp<double>(dpi, min_dpi, max_dpi));
    };
    const long long fw = share(width_, pw), fh = share(height_, ph);
    // fit_page takes the smaller share, so that the page fits in both directions.
    const int dpi = clamp_dpi(mode == fit_page ? std::min(fw, fh) : mode == fit_width ? fw : fh);
    if (dpi != dpi_) {
        dpi_ = dpi;
        mark_render();
    }
    pan_x_ = pan_y_ = 0;
    fit_mode_ = mode;
}

void zPDF::set_draw_images(bool flag) {
    set_style(flag ? style_ | style_images : style_ & ~style_images);
}

void zPDF::set_font_smoothing(bool flag) {
    if (flag == font_smoothing_) return;
    if (held_->left) held_->left->reset_font_cache();
    if (held_->right) held_->right->reset_font_cache();
    mark_render();
    font_smoothing_ = flag;
}

// The gadget owns the function: it deletes the former one here and the last one in its destructor.
// The release callback follows the same rule.
void zPDF::set_press_callback(zFuncBase* function) {
    delete press_callback_;
    press_callback_ = function;
}

void zPDF::set_release_callback(zFuncBase* function) {
    delete release_callback_;
    release_callback_ = function;
}

// ---- printing

bool zPDF::print_pages(zMsPrinterSurface& printer, int from, int to, bool images) {
    if (!is_open()) return false;
    from = std::clamp(from, 1, page_count_);
    // The end is at least the start, so a range from 8 to 3 prints page 8 alone.
    to = std::clamp(to, from, page_count_);
    zSurfaceBase* const screen = surface_;
    const int width = width_, height = height_, page = current_page_, dpi = dpi_,
              mode = display_mode_, style = style_;
    // The surface goes back first, because attaching it makes the devices against which set_size
    // and the display mode lay out the pages. The resolution has to be put back since fit_page
    // chose its own for the printed pages.
    auto restore = [&] {
        if (screen != nullptr) {
            set_surface(screen);
        } else {
            // Devices that target the printer must not outlive it.
            held_->left.reset();
            held_->right.reset();
            surface_ = nullptr;
            devices_made_ = false;
        }
        set_size(width, height);
        set_display_mode(mode);
        set_style(style);
        go_to_page(page);
        set_zoom_dpi(dpi);
        needs_render_ = true;
    };
    bool printed = false;
    try {
        set_surface(&printer);
        set_size(printer.get_width(), printer.get_height());
        set_display_mode(single_page);
        set_style(images ? style_default : style_default & ~style_images);
        printer.begin_pages();
        for (int p = from; p <= to; ++p) {
            go_to_page(p);
            // Fitted anew for each page, as page sizes may differ within a document.
            set_fit_mode(fit_page);
            // go_to_page and set_fit_mode mark nothing when page and resolution stay the same, and
            // draw would then only blit.
            needs_render_ = true;
            draw(printer, 0);
        }
        printed = printer.end_pages();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return printed;
}

// ---- placement and panning

void zPDF::pan_by(int dx, int dy) {
    const bool facing = display_mode_ == facing_pages;
    // Without a left page the extent starts at the right one, behind the gap.
    const int lo_x = left_x_ + (left_page_ != 0 ? 0 : left_width_ + page_gap);
    const int hi_x =
        left_x_ + left_width_ + (facing && right_page_ != 0 ? page_gap + right_width_ : 0);
    const int lo_y = top_y_;
    const int hi_y = top_y_ + std::max(left_height_, right_height_);
    // The pages' extent [lo, hi] stays at least pan_keep inside [0, size].
    auto limit = [](int pan, int lo, int hi, int size) {
        // No page has been placed yet, so there is nothing to move and the pan stays as it is.
        if (hi <= lo) return pan;
        // Pages from 100 to 500 in a gadget 800 wide may pan from pan_keep - 500 to 700 -
        // pan_keep; at either end a strip of pan_keep pixels remains in view.
        const int least = pan_keep - hi, most = size - pan_keep - lo;
        // When gadget and pages are too small to meet both limits, the bounds cross. std::clamp
        // must not be called with crossed bounds, so the middle is taken.
        return least > most ? (least + most) / 2 : std::clamp(pan, least, most);
    };
    const int x = limit(pan_x_ + dx, lo_x, hi_x, width_);
    const int y = limit(pan_y_ + dy, lo_y, hi_y, height_);
    if (x == pan_x_ && y == pan_y_) return;
    pan_x_ = x;
    pan_y_ = y;
    if (zWindow* window = get_window()) window->request_frame(0);
}

// ---- the mouse tools

void zPDF::press(int x, int y) {
    if (!is_open()) return;
    dragging_ = true;
    press_point_ = zPoint2d(x, y);
    current_point_ = zPoint2d(x, y);
    switch (tool_) {
        case tool_hand:
            if (press_callback_ != nullptr) (*press_callback_)();
            break;
        case tool_text:
        case tool_image:
            drag(x, y);
            break;
        case tool_zoom: {
            pan_x_ += width_ / 2 - x;
            pan_y_ += height_ / 2 - y;
            fit_mode_ = fit_none;
            // Fractions are cut off: 90 dpi becomes 112. At the upper limit the value does not
            // change and no render is requested.
            const int dpi = clamp_dpi(static_cast<long long>(1.25 * dpi_));
            if (dpi != dpi_) {
                dpi_ = dpi;
                mark_render();
            }
            break;
        }
        default:
            break;
    }
}

void zPDF::drag(int x, int y) {
    if (!dragging_ || !is_open()) return;
    if (tool_ == tool_hand) pan_by(x - current_point_.get_x(), y - current_point_.get_y());
    // Moved on with each step, so that the hand tool pans by the latest movement and not by the
    // whole way from the press. For the text and image tools it is the free corner of the outline.
    current_point_ = zPoint2d(x, y);
}

void zPDF::zoom_out() {
    if (!is_open()) return;
    fit_mode_ = fit_none;
    // Not the exact reverse of a zoom in: 100 dpi goes up to 125 and back down to 93.
    const int dpi = clamp_dpi(static_cast<long long>(0.75 * dpi_));
    if (dpi == dpi_) return;
    dpi_ = dpi;
    mark_render();
}

void zPDF::release(int x, int y) {
    const bool was_dragging = dragging_;
    // Cleared before the checks, so a release outside the gadget ends the drag without an action.
    // It also keeps the selection outline out of the draw that copy_text and copy_image start.
    dragging_ = false;
    if (!was_dragging || !is_open() || !hit_test(x, y)) return;
    release_point_ = zPoint2d(x, y);
    switch (tool_) {
        case tool_hand:
            if (release_callback_ != nullptr) (*release_callback_)();
            break;
        case tool_text:
            copy_text(x, y);
            break;
        case tool_image:
            copy_image(x, y);
            break;
        default:
            break;
    }
}

void zPDF::copy_text(int x, int y) {
    collected_text_ = zString();
    const int px = press_point_.get_x(), py = press_point_.get_y();
    const int dx = x_ + left_x_ + pan_x_, dy = y_ + top_y_ + pan_y_;
    // Taking off the gadget's position, the centring and the pan makes the selection relative to
    // the corner of the left page. The minimum and maximum allow a drag in any direction.
    selection_ = zRectangle(std::min(x, px) - dx, std::min(y, py) - dy, std::max(x, px) - dx,
                            std::max(y, py) - dy);
    zSurfaceBase* const surface = get_surface();
    // A render under way (a selection from its yield hook) cannot collect.
    if (surface == nullptr || held_->rendering) return;
    {
        // The devices collect during this render only, whatever it throws.
        struct Collecting {
            bool& flag;
            explicit Collecting(bool& f) : flag(f) { flag = true; }
            ~Collecting() { flag = false; }
        } collecting(collecting_);
        // Text is gathered only while pages are rendered; a plain blit would leave collected_text_
        // empty.
        mark_render();
        draw(*surface, 0);
    }
    zClipboard::set(collected_text_);
}

void zPDF::copy_image(int x, int y) {
    const int px = press_point_.get_x(), py = press_point_.get_y();
    // One pixel inside each edge, where the red outline was drawn; a selection
    // under 3 pixels either way holds nothing and copies nothing.
    const int width = std::abs(x - px) - 2, height = std::abs(y - py) - 2;
    if (width < 1 || height < 1) return;
    zSurfaceBase* const surface = get_surface();
    if (surface == nullptr || held_->rendering) return;
    // Drawn again without the outline, which may lie inside the rectangle when
    // the pointer moved since the last frame.
    draw(*surface, 0);
    vxp::DeviceContext* const dc = surface->get_dc();
    if (dc == nullptr || dc->target == nullptr) return;
    const vxp::Raster& source = *dc->target;
    // A drag from x = 10 to 20 has width 8 and copies columns 11 to 18. The bounds are cut to the
    // raster, because the gadget may reach beyond it.
    const int left = std::max(std::min(x, px) + 1, 0), top = std::max(std::min(y, py) + 1, 0);
    const int right = std::min(std::min(x, px) + 1 + width, source.width());
    const int bottom = std::min(std::min(y, py) + 1 + height, source.height());
    if (right <= left || bottom <= top) return;
    std::unique_ptr<vxp::Raster> bitmap =
        vxp::Raster::create(right - left, bottom - top, source.bits_per_pixel(), &source.format());
    if (!bitmap) return;
    vxp::copy_bits(*bitmap, source, vxp::RasterRect{left, top, right, bottom}, 0, 0,
                   vxp::write_mode::replace);
    // Opened only when the bitmap is complete, so the failures above leave the clipboard's former
    // content in place.
    if (!vxp::open_clipboard()) return;
    vxp::empty_clipboard();
    vxp::set_clipboard_bitmap(*bitmap);
    vxp::close_clipboard();
}

void zPDF::append_text(const zString& text, const zRectangle& box) {
    const int h = box.get_bottom() - box.get_top();
    // Text continues the line when the bottoms differ by at most 0.35 of the box height and the
    // gap to the last box is at most twice that height: about 7 and 40 pixels for a box 20 high.
    const bool same_line = 0.35 * h >= std::abs(box.get_bottom() - last_text_box_.get_bottom()) &&
                           2 * h >= std::abs(box.get_left() - last_text_box_.get_right());
    if (!same_line && collected_text_.length() > 0) collected_text_ = collected_text_ + "\n";
    collected_text_ = collected_text_ + text;
    last_text_box_ = box;
}

// ---- the drawable

void zPDF::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

zSurfaceBase* zPDF::get_surface() const {
    return surface_ != nullptr ? surface_ : zGadgetBase::get_surface();
}

void zPDF::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zPDF::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    // Without devices nothing has been placed yet; place_page centres the pages when they are
    // rendered.
    if (!devices_made_) return;
    centre();
    if (fit_mode_ != fit_none) set_fit_mode(fit_mode_);
}

zSurfaceBase* zPDF::get_smoothing_surface() {
    return held_->smoothing.get();
}

bool zPDF::marks_hits() const {
    return hit_source_ != nullptr && hit_source_->marks_searches();
}

bool zPDF::match_highlight(const zString& text) {
    return hit_source_ != nullptr && hit_source_->match_highlight(text);
}

// Brings the devices in line with the surface and the display mode. A device is tied to the
// surface it was made for, so another surface replaces both, while a change of mode only adds or
// drops the right one.
bool zPDF::attach_surface(zSurfaceBase* surface) {
    if (surface == nullptr) return false;
    Held& held = *held_;
    // Devices in use by a render are changed by the next frame.
    if (held.rendering) {
        needs_render_ = true;
        // Makes draw come back here once the render is over.
        devices_made_ = false;
        return surface == surface_;
    }
    if (!held.smoothing)
        held.smoothing.reset(surface->create_memory_surface_new(smoothing_width, smoothing_height));
    const bool changed = surface != surface_;
    if (changed) held.left.reset();
    if (changed || display_mode_ != facing_pages) held.right.reset();
    surface_ = surface;
    if (!held.left) {
        held.left = std::make_unique<zPDFOutputDev>(this, surface, paper_);
        // The new device holds nothing yet; 0 keeps copy_pages and find_text away from it until a
        // render has finished.
        left_page_ = 0;
        needs_render_ = true;
    }
    if (display_mode_ == facing_pages && !held.right) {
        held.right = std::make_unique<zPDFOutputDev>(this, surface, paper_);
        right_page_ = 0;
        needs_render_ = true;
    }
    if (!held.right) right_page_ = 0;
    fit_mode_ = fit_none;
    devices_made_ = true;
    return true;
}

void zPDF::set_surface(zSurfaceBase* surface) {
    if (surface == nullptr || surface == surface_) return;
    attach_surface(surface);
    mark_render();
}

void zPDF::place_page(int width, int height) {
    if (right_page_flag_) {
        right_width_ = width;
        right_height_ = height;
    } else {
        left_width_ = width;
        left_height_ = height;
    }
    centre();
    if (rendering_page_ == current_page_) {
        page_width_pixels_ = width;
        page_height_pixels_ = height;
    }
    if (surface_ == nullptr) return;
    // Without a left page left_width_ is 0, as render clears it, and the right page is moved by
    // the gap alone.
    const int dx = x_ + pan_x_ + left_x_ + (right_page_flag_ ? left_width_ + page_gap : 0);
    surface_->push_origin_relative(dx, y_ + pan_y_ + top_y_);
    // Noted in Held and not in the gadget, so that render_one can take the origin back even after
    // the gadget was deleted.
    held_->origin_pushed = surface_;
    surface_->make_current();
    draw_frame_and_shadow(*surface_, width, height);
}

void zPDF::draw_frame_and_shadow(zSurfaceBase& surface, int width, int height) {
    surface.set_colour(black);
    // The page is drawn over this, offset by 5 pixels, so only a strip at the right and bottom
    // stays visible. The frame lies one pixel outside the page.
    if (style_ & style_shadow) surface.fill_rectangle(5, 5, width, height);
    if (style_ & style_frame) surface.rectangle(-1, -1, width + 2, height + 2);
}

// Renders one page and tells whether the gadget may still be used. False means it was deleted or
// its document replaced meanwhile, and the caller must return without touching a member.
bool zPDF::render_one(const std::shared_ptr<Held>& held, zPDFOutputDev& device, int page) {
    rendering_page_ = page;
    ++render_count_;
    std::function<void()> hook;
    if (render_yield_) {
        // Captures the hold and a copy of the function instead of this, so the hook itself
        // outlives the gadget and stops calling the user once the hold is dead.
        hook = [held, user = render_yield_] {
            if (held->alive) user();
        };
    }
    // Whatever happens to the gadget, the origin a placed page pushed is taken back.
    auto unplace = [&held] {
        if (held->origin_pushed != nullptr) held->origin_pushed->pop_origin();
        held->origin_pushed = nullptr;
    };
    held->rendering = true;
    try {
        held->document->render_page(device, page, dpi_, hook);
    } catch (...) {
        held->rendering = false;
        unplace();
        // An exception out of a render that was called off ends here, as the false result says
        // enough. Others go on to the caller.
        if (!held->alive) return false;
        throw;
    }
    held->rendering = false;
    unplace();
    return held->alive;
}

bool zPDF::render(zSurfaceBase&) {
    // This frame's hold keeps the document and devices for the whole render.
    const std::shared_ptr<Held> held = held_;
    // Cleared before the work starts, so that a change made from the yield hook sets it again and
    // leads to another render.
    needs_render_ = false;
    const bool images = (style_ & style_images) != 0;
    if (held->left) held->left->set_draw_images(images);
    if (held->right) held->right->set_draw_images(images);
    left_width_ = left_height_ = right_width_ = right_height_ = 0;
    right_page_flag_ = false;
    // Each number is set again only after its page is complete; a render that throws leaves 0, and
    // copy_pages does not blit the unfinished page.
    left_page_ = right_page_ = 0;
    if (display_mode_ != facing_pages || !held->right) {
        if (!render_one(held, *held->left, current_page_)) return false;
        left_page_ = current_page_;
        return true;
    }
    const int c = current_page_;
    // Even pages stand on the left and odd ones on the right: page 4 or 5 shows 4 and 5, page 1
    // stands alone on the right, and page 10 of 10 alone on the left.
    const int left = c % 2 == 1 ? c - 1 : c;
    const int right = c % 2 == 1 ? c : (c + 1 <= page_count_ ? c + 1 : 0);
    if (left >= 1) {
        if (!render_one(held, *held->left, left)) return false;
        left_page_ = left;
    }
    if (right >= 1) {
        right_page_flag_ = true;
        const bool alive = render_one(held, *held->right, right);
        // Leaves before the flag is reset, because the flag belongs to a gadget that may be gone.
        if (!alive) return false;
        right_page_flag_ = false;
        right_page_ = right;
    }
    return true;
}

void zPDF::copy_pages(zSurfaceBase& surface) {
    auto label = [&] {
        if (!page_has_hits_) return;
        if (!label_font_) {
            try {
                label_font_ = std::make_unique<zFont>(zString("Arial"), 8.0);
            } catch (const zExceptionBase&) {
                // Without the face the label keeps the surface's font.
            }
        }
        if (label_font_) surface.set_font(*label_font_);
        surface.set_colour(hits_colour);
        surface.text(zString(hits_label), 0, 0);
    };
    zOriginGuard origin(surface, x_ + pan_x_ + left_x_, y_ + pan_y_ + top_y_);
    if (left_page_ != 0 && held_->left) {
        draw_frame_and_shadow(surface, left_width_, left_height_);
        held_->left->blit(false);
    }
    if (display_mode_ == facing_pages) {
        // Lies within the first origin, so the offset counts from the left page's corner. The
        // label drawn inside it appears at the right page's corner.
        zOriginGuard right(surface, left_width_ + page_gap, 0);
        if (right_page_ != 0 && held_->right) {
            draw_frame_and_shadow(surface, right_width_, right_height_);
            held_->right->blit(false);
        }
        label();
    } else {
        label();
    }
}

void zPDF::draw(zSurfaceBase& surface, int) {
    // Covers the first frame, a change of surface and devices that an earlier call left to be made
    // later.
    if (&surface != surface_ || !devices_made_) attach_surface(&surface);
    if (!is_open()) return;
    if (style_ & style_background) {
        surface.set_colour(background_);
        surface.fill_rectangle(x_, y_, width_, height_);
    }
    // The cleared area shows at once, before the slow part.
    if (needs_render_) surface.swap();
    zClipGuard clip(surface, x_, y_, x_ + width_, y_ + height_);
    if (needs_render_) {
        // Fetched before the render, after which the gadget may no longer exist. When render
        // answers false, nothing below may run.
        zWindow* const window = get_window();
        if (!render(surface)) return;
        // The label and the copied pages come with the next frame.
        if (window != nullptr) window->request_frame(0);
    } else {
        copy_pages(surface);
    }
    // The points are in the surface's coordinates, so the outline is drawn after copy_pages has
    // taken its page origins back.
    if (dragging_ && (tool_ == tool_text || tool_ == tool_image)) {
        const int left = std::min(press_point_.get_x(), current_point_.get_x());
        const int top = std::min(press_point_.get_y(), current_point_.get_y());
        surface.set_colour(selection_colour);
        surface.rectangle(left, top, std::abs(current_point_.get_x() - press_point_.get_x()),
                          std::abs(current_point_.get_y() - press_point_.get_y()));
    }
}
