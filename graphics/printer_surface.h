#pragma once
// Printing one picture as a document of one page: the picture fills the
// printable width and keeps its proportions in printer pixels; a picture taller
// than the page is cut by the printer.

#include <cstdint>

#include "foundation/string.h"
#include "platform/print_job.h"

namespace vxp {
class Raster;
}

struct zPrintedPage {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool operator==(const zPrintedPage&) const = default;
};

// (0, 0, width, dpi_y × width × picture height / (dpi_x × picture width)),
// truncated; the product is taken in 64 bits. Empty for an empty picture or a
// printer without a resolution.
zPrintedPage printed_page_rectangle(int printable_width, int dots_per_inch_x, int dots_per_inch_y,
                                    int picture_width, int picture_height);

// Prints the picture on the job as one page of a document named `name`. No
// picture, or one without pixels, prints nothing. A document that cannot be
// started throws zSimpleEx "Error in zMsPrinterSurface::begin_document"
// (severity 3); a page that fails aborts the document. Answers whether the
// document was printed.
bool print_picture(vxp::PrintJob& job, const vxp::Raster* picture, const zString& name);
