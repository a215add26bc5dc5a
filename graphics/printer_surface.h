#pragma once
// Printing one picture as a document of one page: the picture fills the
// printable width and keeps its proportions in printer pixels; a picture taller
// than the page is cut by the printer.

#include <cstdint>

#include "foundation/string.h"
#include "graphics/gdi_surface.h"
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

// zMsPrinterSurface: a GDI surface on a printer's page. Transcribing a surface
// onto it prints that surface's picture as a document of one page; drawing on
// the printer surface itself reaches no page. The job goes with the surface.
class zMsPrinterSurface : public zGdiSurface {
public:
    static constexpr int class_id = 344;

    // A null job throws zSimpleEx "zMsPrinterSurface::zMsPrinterSurface -\nInvalid
    // printer device context" (severity 3).
    explicit zMsPrinterSurface(std::unique_ptr<vxp::PrintJob> job);
    ~zMsPrinterSurface() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Refused: a printer surface exists only for its job.
    zObjectBase* new_instance(int copy) const override;

    // Prints the source (begin_document); the other arguments are not used.
    void transcribe(zSurfaceBase& source, int x, int y, int w = INT_MAX, int h = INT_MAX,
                    const zColour* key = nullptr, int source_x = 0, int source_y = 0,
                    int source_w = INT_MAX, int source_h = INT_MAX) override;
    void swap() override {}
    void resize(int, int) override {}

    // The source's pixels as one page named after the program file; a source
    // without pixels prints nothing. Throws as print_picture does.
    void begin_document(zSurfaceBase& source);

    // A range of pages as one document: from begin_pages until end_pages every
    // transcription prints one more page of a single document instead of a
    // document of its own, so that a range printed to a file is one file. The
    // document starts with the first page (a failure to start it throws as
    // begin_document does); a page that fails drops the document and the pages
    // after it start another. end_pages answers whether a whole document was
    // printed; one still open when the surface goes is dropped.
    void begin_pages();
    bool end_pages();

    vxp::PrintJob& get_job() { return *job_; }

private:
    void print_page(const vxp::Raster& picture);

    std::unique_ptr<vxp::PrintJob> job_;
    bool gathering_ = false;
    bool document_open_ = false;
    bool pages_failed_ = false;
};
