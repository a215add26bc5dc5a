/*
 * Prints the pixels of other surfaces on a print job, scaled to the printable width. A
 * transcription reaches begin_document, which prints a document of its own through print_picture
 * or, between begin_pages and end_pages, adds a page to a shared document through print_page. Both
 * paths take the page size from printed_page_rectangle and drive the job in the order document,
 * page, picture, end of page. The flags gathering_, document_open_ and pages_failed_ carry the
 * state of a page range from call to call.
 */
#include "graphics/printer_surface.h"

#include <cairo.h>

#include <string>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/cairo_draw.h"
#include "platform/raster.h"
#include "system/application.h"
#include "system/file.h"

// 344 is this class's id and 237 that of its base zGdiSurface, matching their class_id constants.
VX_REGISTER_CLASS(344, 237);

namespace {

// The printer's page as cairo sees it outside a page of the job: a recording
// bounded by the printable area, so that the surface costs no pixels of its own.
std::unique_ptr<vxp::CairoCanvas> page_canvas(const vxp::PrintJob* job) {
    if (job == nullptr) {
        throw zSimpleEx("zMsPrinterSurface::zMsPrinterSurface -\nInvalid printer device context",
                        3);
    }
    // A job that reports no printable size still gets a canvas of 1 × 1.
    const int width = job->width_pixels() > 0 ? job->width_pixels() : 1;
    const int height = job->height_pixels() > 0 ? job->height_pixels() : 1;
    const cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    cairo_t* cr = cairo_create(recording);
    // The cairo context holds its own reference to the recording, so dropping this one leaves it
    // alive.
    cairo_surface_destroy(recording);
    std::unique_ptr<vxp::CairoCanvas> canvas = vxp::CairoCanvas::adopt(cr, width, height);
    cairo_destroy(cr);
    return canvas;
}

// Documents are named after the program file.
zString document_name() {
    // Without an application the document has an empty name.
    const zApplication* application = get_application();
    return application != nullptr ? application->get_program_file().get_file_name() : zString();
}

}  // namespace

// A picture of 800 × 600 on a width of 4800 at 600 × 600 dpi becomes 4800 × 3600; at 600 × 1200
// dpi the height is 7200, as the printer's pixels are then half as high.
zPrintedPage printed_page_rectangle(int printable_width, int dots_per_inch_x, int dots_per_inch_y,
                                    int picture_width, int picture_height) {
    if (printable_width <= 0 || dots_per_inch_x <= 0 || dots_per_inch_y <= 0 ||
        picture_width <= 0 || picture_height <= 0) {
        return {};
    }
    // At 600 dpi a page is about 5000 pixels wide: the product passes 2^32 for
    // pictures of a few thousand rows.
    const std::int64_t height = std::int64_t{dots_per_inch_y} * printable_width * picture_height /
                                (std::int64_t{dots_per_inch_x} * picture_width);
    return zPrintedPage{0, 0, printable_width, height};
}

bool print_picture(vxp::PrintJob& job, const vxp::Raster* picture, const zString& name) {
    if (picture == nullptr) return false;
    const zPrintedPage page =
        printed_page_rectangle(job.width_pixels(), job.dots_per_inch_x(), job.dots_per_inch_y(),
                               picture->width(), picture->height());
    if (page.right <= 0 || page.bottom <= 0) return false;
    // Failing to start the document throws, while a failing page below aborts the document and
    // answers false.
    if (!job.start_document(std::string(name.c_str(), name.length()))) {
        job.abort_document();
        throw zSimpleEx("Error in zMsPrinterSurface::begin_document", 3);
    }
    if (!job.start_page()) {
        job.abort_document();
        return false;
    }
    // A failed stretch still ends the page, as the printer then has it blank.
    job.draw_picture(*picture, page.left, page.top, page.right - page.left, page.bottom - page.top);
    if (!job.end_page()) {
        job.abort_document();
        return false;
    }
    return job.end_document();
}

// The base is built before job_, so page_canvas sees the job before it is moved, and a null job
// throws there.
zMsPrinterSurface::zMsPrinterSurface(std::unique_ptr<vxp::PrintJob> job)
    : zGdiSurface(page_canvas(job.get())), job_(std::move(job)) {}

zMsPrinterSurface::~zMsPrinterSurface() {
    // Runs while job_ is still alive, since members are destroyed after this body.
    if (document_open_) job_->abort_document();
}

zString zMsPrinterSurface::get_class_name() const {
    return zString("zMsPrinterSurface");
}

zObjectBase* zMsPrinterSurface::new_instance(int) const {
    throw_new_instance_not_allocated("zMsPrinterSurface");
}

void zMsPrinterSurface::transcribe(zSurfaceBase& source, int, int, int, int, const zColour*, int,
                                   int, int, int) {
    begin_document(source);
}

void zMsPrinterSurface::begin_document(zSurfaceBase& source) {
    vxp::DeviceContext* from = source.get_dc();
    if (from == nullptr || from->target == nullptr) return;
    // A GDI surface draws through cairo, so its pixels are brought up to date before the raster is
    // read.
    if (auto* gdi = dynamic_cast<zGdiSurface*>(&source)) gdi->get_canvas().begin_direct();
    set_origin(0, 0);
    // Within a page range the document stays open after the page; otherwise print_picture starts
    // and ends one for this picture.
    if (gathering_) {
        print_page(*from->target);
        return;
    }
    print_picture(*job_, from->target, document_name());
}

void zMsPrinterSurface::begin_pages() {
    gathering_ = true;
    pages_failed_ = false;
}

void zMsPrinterSurface::print_page(const vxp::Raster& picture) {
    const zPrintedPage page =
        printed_page_rectangle(job_->width_pixels(), job_->dots_per_inch_x(),
                               job_->dots_per_inch_y(), picture.width(), picture.height());
    if (page.right <= 0 || page.bottom <= 0) return;
    // The first page with a size opens the document. The flag is set after the start has
    // succeeded, so a failed start is not aborted again by the destructor.
    if (!document_open_) {
        const zString name = document_name();
        if (!job_->start_document(std::string(name.c_str(), name.length()))) {
            job_->abort_document();
            throw zSimpleEx("Error in zMsPrinterSurface::begin_document", 3);
        }
        document_open_ = true;
    }
    if (!job_->start_page()) {
        // Clearing document_open_ lets the next page start a new document, while pages_failed_
        // stays set until the next begin_pages.
        job_->abort_document();
        document_open_ = false;
        pages_failed_ = true;
        return;
    }
    job_->draw_picture(picture, page.left, page.top, page.right - page.left,
                       page.bottom - page.top);
    if (!job_->end_page()) {
        job_->abort_document();
        document_open_ = false;
        pages_failed_ = true;
    }
}

bool zMsPrinterSurface::end_pages() {
    gathering_ = false;
    // No open document means that no page was printed or that the last one tried failed.
    if (!document_open_) return false;
    document_open_ = false;
    // end_document stands first so that it runs after a failure too: if page 2 of 3 fails, page 3
    // is finished in its own document and the answer is still false.
    return job_->end_document() && !pages_failed_;
}
