#include "graphics/printer_surface.h"

#include <string>

#include "foundation/exceptions.h"
#include "platform/raster.h"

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
