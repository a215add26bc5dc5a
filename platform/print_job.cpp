/*
 * Draws each page through cairo onto one surface that spans the whole document, then passes the
 * finished document to a PDF file or to a printer. A document runs start_document, then
 * start_page, draw_picture and end_page for each page, then end_document, with abort_document as
 * the way out at any point. The base class owns the surface and the page's context and checks that
 * order by which of the two is non-null. The subclasses supply the surface in open_surface and are
 * called back through deliver or discard once the base has let go of it.
 */
#include "platform/print_job.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <vector>

#include "platform/file_system.h"
#include "platform/raster.h"

namespace vxp {

namespace {

// Cairo measures PDF pages in points, so inches from the settings are multiplied by this.
constexpr double points_per_inch = 72.0;

// The pages as one cairo surface; the subclasses say where it comes from and
// where the finished document goes.
class CairoPrintJob : public PrintJob {
public:
    explicit CairoPrintJob(const PrintSettings& settings) : settings_(settings) {}
    // Only release here, not abort_document: the subclass part is already gone when this runs, so
    // its discard can no longer be reached.
    ~CairoPrintJob() override { release(); }

    // Letter paper of 8.5 inches with no margins at 300 dots per inch gives 2550 pixels.
    int width_pixels() const override {
        return printable(settings_.paper_width - settings_.margin_left - settings_.margin_right,
                         settings_.resolution_x);
    }
    int height_pixels() const override {
        return printable(settings_.paper_height - settings_.margin_top - settings_.margin_bottom,
                         settings_.resolution_y);
    }
    int dots_per_inch_x() const override { return settings_.resolution_x; }
    int dots_per_inch_y() const override { return settings_.resolution_y; }

    // Refuses a second document while one is open, and resolutions that start_page could not
    // divide by. Cairo reports failure through a non-null surface in an error state, so the status
    // is checked as well as the pointer, and abort_document frees either kind together with
    // whatever open_surface had begun.
    bool start_document(const std::string& name) override {
        if (surface_ != nullptr || settings_.resolution_x <= 0 || settings_.resolution_y <= 0) {
            return false;
        }
        surface_ = open_surface(name);
        if (surface_ == nullptr || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            abort_document();
            return false;
        }
        return true;
    }

    // A non-null cairo_ means a page is open, so pages cannot nest and each one starts with a
    // fresh context and an untouched transform.
    bool start_page() override {
        if (surface_ == nullptr || cairo_ != nullptr) return false;
        cairo_ = cairo_create(surface_);
        if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) return false;
        // Printer pixels of the printable area from here on.
        cairo_translate(cairo_, settings_.margin_left * points_per_inch,
                        settings_.margin_top * points_per_inch);
        // The margins above are in points, so they must be applied before this scale. At 300 dots
        // per inch the factor is 0.24: 300 printer pixels cover 72 points, one inch.
        cairo_scale(cairo_, points_per_inch / settings_.resolution_x,
                    points_per_inch / settings_.resolution_y);
        return true;
    }

    // Converts the picture to a cairo image and paints it scaled into the target box. An empty box
    // succeeds without drawing, because a scale of zero would put the context into an error state
    // that lasts for the rest of the page.
    bool draw_picture(const Raster& picture, std::int64_t x, std::int64_t y, std::int64_t width,
                      std::int64_t height) override {
        if (cairo_ == nullptr || picture.width() <= 0 || picture.height() <= 0) return false;
        if (width <= 0 || height <= 0) return true;
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width(), picture.height());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return false;
        }
        // Cairo requires a flush before its pixel memory is touched directly and mark_dirty
        // afterwards; without the latter it may go on using what it had before the writes.
        cairo_surface_flush(image);
        unsigned char* rows = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int row = 0; row < picture.height(); ++row) {
            // The stride is in bytes and chosen by cairo, so the row is found in bytes before the
            // cast to 32-bit pixels. The widening to ptrdiff_t keeps row times stride from
            // overflowing an int on large pictures.
            auto* out =
                reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(row) * stride);
            for (int column = 0; column < picture.width(); ++column) {
                std::uint8_t r = 0, g = 0, b = 0;
                unpack_colour(picture.format(), picture.pixel_at(column, row), &r, &g, &b);
                // RGB24 keeps each pixel in a native 32-bit word with red in bits 16 to 23 and the
                // top byte unused: red 0x12, green 0x34, blue 0x56 become 0x00123456.
                out[column] =
                    static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
            }
        }
        cairo_surface_mark_dirty(image);
        // The save and restore pair keeps this picture's transform from adding to that of the next
        // one on the page. A picture 100 pixels wide drawn at x = 50 with width 400 gets a scale
        // of 4, so its column 10 starts at printer pixel 90.
        cairo_save(cairo_);
        cairo_translate(cairo_, static_cast<double>(x), static_cast<double>(y));
        cairo_scale(cairo_, static_cast<double>(width) / picture.width(),
                    static_cast<double>(height) / picture.height());
        cairo_set_source_surface(cairo_, image, 0, 0);
        // Each picture pixel a block of printer pixels, as a colour-on-colour stretch.
        cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_NEAREST);
        // The path is in picture pixels, since the scale already applies; it covers exactly the
        // target box.
        cairo_rectangle(cairo_, 0, 0, picture.width(), picture.height());
        cairo_fill(cairo_);
        cairo_restore(cairo_);
        cairo_surface_destroy(image);
        return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
    }

    // Emits the page and closes its context, which lets start_page open the next one. The status
    // is read first because it goes with the context.
    bool end_page() override {
        if (cairo_ == nullptr) return false;
        cairo_show_page(cairo_);
        const bool ok = cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cairo_);
        cairo_ = nullptr;
        return ok;
    }

    // A page still open counts as a failed document, which is dropped. Otherwise finishing the
    // surface pushes out everything still buffered, which for a PDF means more calls to write_out,
    // so the status is read after that and before the surface is released. Only then does deliver
    // run.
    bool end_document() override {
        if (surface_ == nullptr || cairo_ != nullptr) {
            abort_document();
            return false;
        }
        cairo_surface_finish(surface_);
        const bool written = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
        release();
        if (!written) {
            discard();
            return false;
        }
        return deliver();
    }

    // May be called in any state, also twice: release skips null pointers and clears them.
    void abort_document() override {
        release();
        discard();
    }

protected:
    // Cuts off the fraction and answers 0 for margins wider than the paper, for a value that is
    // not a number, and for results of 1e9 or more, which keeps the cast within int. 8 inches at
    // 600 dots per inch give 4800.
    static int printable(double inches, int dots_per_inch) {
        const double pixels = inches * dots_per_inch;
        return pixels > 0 && pixels < 1e9 ? static_cast<int>(pixels) : 0;
    }
    double page_width_points() const { return settings_.paper_width * points_per_inch; }
    double page_height_points() const { return settings_.paper_height * points_per_inch; }

    // The returned reference passes to the base, which destroys it in release. Null and a surface
    // in an error state both make start_document fail.
    virtual cairo_surface_t* open_surface(const std::string& name) = 0;
    // The finished surface reaches its destination.
    virtual bool deliver() = 0;
    // What an unfinished document left behind goes.
    virtual void discard() = 0;

    PrintSettings settings_;

private:
    // The context goes before the surface it draws on.
    void release() {
        if (cairo_ != nullptr) cairo_destroy(cairo_);
        cairo_ = nullptr;
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

// The document is written into a temporary of its own beside the file and
// renamed over it once whole, so a failed job never destroys the file it would
// replace, nor anything else that lies beside it.
class PdfFileJob : public CairoPrintJob {
public:
    using CairoPrintJob::CairoPrintJob;
    // An unfinished surface still writes as it goes, so it must go while the
    // temporary it writes into is there.
    ~PdfFileJob() override { abort_document(); }

private:
    // Cairo hands over the document in pieces, and each goes at the offset where the last one
    // ended: pieces of 15 and 100 bytes land at 0 and 15, leaving written_ at 115. A failure is
    // noted in write_failed_ for deliver to see.
    static cairo_status_t write_out(void* data, const unsigned char* bytes, unsigned int length) {
        auto* self = static_cast<PdfFileJob*>(data);
        if (self->pending_ == nullptr ||
            !fs::write_at(self->pending_->file(), bytes, length, self->written_)) {
            self->write_failed_ = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        self->written_ += length;
        return CAIRO_STATUS_SUCCESS;
    }

    // Starts a new temporary and resets the counters. The page is the full paper, margins
    // included, since start_page shifts past them. Cairo keeps `this` for its callbacks, so the
    // job must stay at its address while the surface lives.
    cairo_surface_t* open_surface(const std::string& name) override {
        pending_ = std::make_unique<fs::PendingReplacement>(settings_.output_file);
        written_ = 0;
        write_failed_ = false;
        if (pending_->file() == fs::invalid_file) return nullptr;
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
            write_out, this, page_width_points(), page_height_points());
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
        }
        return surface;
    }
    bool deliver() override {
        // Cairo finishes a document whose last writes failed without a word.
        if (pending_ == nullptr || write_failed_) {
            discard();
            return false;
        }
        const bool replaced = static_cast<bool>(pending_->commit());
        pending_.reset();
        return replaced;
    }
    void discard() override { pending_.reset(); }

    // Set from open_surface until deliver or discard; write_out and deliver treat null as failure.
    std::unique_ptr<fs::PendingReplacement> pending_;
    std::uint64_t written_ = 0;
    bool write_failed_ = false;
};

// To a printer: GTK's print job for the named printer, sent through its back end
// (CUPS), waiting on GTK's loop until the printer has the document.
class PrinterJob : public CairoPrintJob {
public:
    using CairoPrintJob::CairoPrintJob;
    // The base releases its surface after this has run, which works because it holds a reference
    // apart from the job's.
    ~PrinterJob() override {
        if (job_ != nullptr) g_object_unref(job_);
    }

    // Until start_document has made the GTK job there is nothing to ask, and the answer is 1.
    int device_copies() const override {
        return job_ != nullptr ? gtk_print_job_get_num_copies(job_) : 1;
    }

private:
    // Called for each printer GTK finds; TRUE ends the search. GTK only lends the printer, so a
    // reference is taken to keep it past the callback.
    static gboolean take_printer(GtkPrinter* printer, gpointer data) {
        auto* self = static_cast<PrinterJob*>(data);
        if (self->printer_ == nullptr && self->settings_.printer == gtk_printer_get_name(printer)) {
            self->printer_ = GTK_PRINTER(g_object_ref(printer));
            return TRUE;
        }
        return FALSE;
    }

    cairo_surface_t* open_surface(const std::string& name) override {
        // The last argument makes the call wait until the search is over, so printer_ is settled
        // when it is tested below.
        gtk_enumerate_printers(take_printer, this, nullptr, TRUE);
        if (printer_ == nullptr) return nullptr;
        GtkPrintSettings* print_settings = gtk_print_settings_new();
        // The copies come as repeated pages: a printer asked for more would multiply them.
        gtk_print_settings_set_n_copies(print_settings, 1);
        if (!settings_.output_file.empty()) {
            // A name that has no URI form, such as a relative path, leaves the setting out and the
            // job goes on without it.
            if (gchar* uri = g_filename_to_uri(settings_.output_file.c_str(), nullptr, nullptr)) {
                gtk_print_settings_set(print_settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
                g_free(uri);
            }
        }
        gtk_print_settings_set_resolution_xy(print_settings, settings_.resolution_x,
                                             settings_.resolution_y);
        GtkPageSetup* page = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new_custom("vx", "vx", settings_.paper_width,
                                                        settings_.paper_height, GTK_UNIT_INCH);
        gtk_page_setup_set_paper_size_and_default_margins(page, paper);
        gtk_paper_size_free(paper);
        job_ = gtk_print_job_new(name.c_str(), printer_, print_settings, page);
        g_object_unref(page);
        g_object_unref(print_settings);
        // The job holds references of its own to the printer, settings and page, so those taken
        // here are dropped.
        g_object_unref(printer_);
        printer_ = nullptr;
        cairo_surface_t* surface = gtk_print_job_get_surface(job_, nullptr);
        // The job owns its surface; the base holds a reference of its own.
        return surface == nullptr ? nullptr : cairo_surface_reference(surface);
    }

    // Runs from inside the loop in deliver, on the same thread, which is why plain bools suffice.
    static void sent(GtkPrintJob*, gpointer data, const GError* error) {
        auto* self = static_cast<PrinterJob*>(data);
        self->sent_ok_ = error == nullptr;
        self->waiting_ = false;
    }

    bool deliver() override {
        // Set before sending, so that an answer arriving during the call is not overwritten and
        // then waited for forever. The loop dispatches the program's other GTK events too, so
        // unrelated handlers may run before deliver returns.
        waiting_ = true;
        gtk_print_job_send(job_, sent, this, nullptr);
        while (waiting_) g_main_context_iteration(nullptr, TRUE);
        return sent_ok_;
    }
    // Nothing goes to the printer before deliver, so there is nothing to take back; the job object
    // itself goes in the destructor.
    void discard() override {}

    GtkPrinter* printer_ = nullptr;
    GtkPrintJob* job_ = nullptr;
    bool waiting_ = false;
    bool sent_ok_ = false;
};

}  // namespace

// A printer's name wins when both are set, and the output file then becomes a setting of that
// print job. `error` is written only on failure.
std::unique_ptr<PrintJob> make_print_job(const PrintSettings& settings, std::string* error) {
    if (!settings.printer.empty()) return std::make_unique<PrinterJob>(settings);
    if (!settings.output_file.empty()) return std::make_unique<PdfFileJob>(settings);
    if (error != nullptr) *error = "no printer and no output file";
    return nullptr;
}

}  // namespace vxp
