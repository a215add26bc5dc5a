#pragma once
// Print jobs: one document of pages, each page a picture placed in printer
// pixels. A job goes to a printer through GTK (and CUPS) or into a PDF file.

#include <cstdint>
#include <memory>
#include <string>

namespace vxp {

class Raster;

// What the print dialog settled: where the document goes and the page it is
// printed on.
struct PrintSettings {
    // A printer's name; empty when the document goes to `output_file`. A printer
    // that writes files (GTK's "Print to File") writes `output_file` when it is set.
    std::string printer;
    std::string output_file;
    int copies = 1;
    bool all_pages = true;
    int from_page = 1;
    int to_page = 1;
    // The paper, in inches, and its code in the old numbering (1 letter, 9 A4;
    // 0 when the paper has none).
    int paper_code = 1;
    double paper_width = 8.5;
    double paper_height = 11.0;
    // What the printer cannot reach at each edge, in inches.
    double margin_left = 0.0;
    double margin_top = 0.0;
    double margin_right = 0.0;
    double margin_bottom = 0.0;
    // Dots per inch.
    int resolution_x = 300;
    int resolution_y = 300;
};

class PrintJob {
public:
    virtual ~PrintJob() = default;

    // Printable width and height in printer pixels, and the printer's dots per inch.
    // Printer pixel (0, 0) is the printable area's top left corner.
    virtual int width_pixels() const = 0;
    virtual int height_pixels() const = 0;
    virtual int dots_per_inch_x() const = 0;
    virtual int dots_per_inch_y() const = 0;

    virtual bool start_document(const std::string& name) = 0;
    virtual bool start_page() = 0;
    // The whole picture stretched into (x, y, width, height) in printer pixels;
    // what lies beyond the page is cut.
    virtual bool draw_picture(const Raster& picture, std::int64_t x, std::int64_t y,
                              std::int64_t width, std::int64_t height) = 0;
    virtual bool end_page() = 0;
    // Sends or writes the document.
    virtual bool end_document() = 0;
    // Drops the document: nothing is printed, a partial file is removed.
    virtual void abort_document() = 0;

    // How many times the device itself prints each document it is sent. One: the
    // program prints the pages again for each further copy the dialog asked for.
    virtual int device_copies() const { return 1; }
};

// A job for the settings: a PDF file when no printer is named, else the printer
// through GTK. Null, with the reason in `error`, when the settings name neither.
std::unique_ptr<PrintJob> make_print_job(const PrintSettings& settings, std::string* error);

}  // namespace vxp
