#pragma once
// The adapter to the PDF library: the one place that drives it. Documents are
// opened, paged, measured and rendered here, and every error the library
// reports is latched rather than thrown through its frames: the first message
// (at most 512 characters) is kept, every drawing operation of our devices does
// nothing while it is held, the interpreter is stopped at its next abort check,
// and after the library call returns the adapter throws it as zSimpleEx with
// severity 3.
//
// Only forward declarations of the library's types appear here, so that the
// page gadget can hold a document without seeing the library's headers.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/string.h"

class PDFDoc;
class OutputDev;
class GfxFont;
class XRef;

// The error latch, shared by every document and device (GUI thread only).
class zPDFLibrary {
public:
    static constexpr int max_message_length = 512;
    static constexpr int error_severity = 3;
    // The newest version the system reads without complaint.
    static constexpr const char* supported_version = "1.2";
    // The interpreter's yield cadence, in content-stream operators.
    static constexpr int operators_per_yield = 50;

    // Installs the error callback and the library's global parameters; every
    // entry point below calls it.
    static void init();
    static bool latched();
    // The latched message; empty when nothing is latched.
    static zString message();
    // Keeps the text (cut to the maximum) unless a message is already held.
    static void latch(const char* text);
    static void clear();
    // Throws the latched message (and clears the latch); nothing when clear.
    static void raise();
};

// The descriptor entries a device needs of a font. A descriptor without
// "FontBBox" latches the library's error and answers false; a font without a
// descriptor answers true with an average width of 0, as does a descriptor
// without "AvgWidth".
bool pdf_font_metrics(XRef* xref, GfxFont* font, double* average_width);

// One outline item: its title in 8-bit text and the page it leads to (from 1;
// 0 when the destination page is not in the document).
struct zPDFOutlineItem {
    zString title;
    int page = 1;
    std::vector<zPDFOutlineItem> children;
};

class zPDFDocument {
public:
    // Opens and checks the document; every failure (a missing or damaged file,
    // an encrypted document, a header of a newer version, any message of the
    // library while reading) throws zSimpleEx with severity 3.
    static std::unique_ptr<zPDFDocument> open(const zString& path);
    ~zPDFDocument();
    zPDFDocument(const zPDFDocument&) = delete;
    zPDFDocument& operator=(const zPDFDocument&) = delete;

    int page_count() const;
    // The media box in points (unrotated) and the page's rotation in degrees
    // (0, 90, 180 or 270); pages outside 1..page_count answer 0.
    double page_width(int page) const;
    double page_height(int page) const;
    int page_rotation(int page) const;

    // Renders the whole media box of a page through the device at the
    // resolution, rotation 0, without annotations. Every 50 operators the yield
    // hook (when given) runs and then the message probe, whose answer is
    // ignored. A library error stops the page and is thrown once the library
    // has returned; what the device drew so far stays.
    void render_page(OutputDev& device, int page, double dpi,
                     const std::function<void()>& yield_hook = {});
    // Yield hooks run by the last render_page (tests).
    long long last_yield_count() const { return yields_; }

    // The outline's top-level items; false when the document has none (no
    // "Outlines" dictionary). Reading errors are thrown.
    bool outline(std::vector<zPDFOutlineItem>* items);
    // A string entry of the information dictionary in 8-bit text; false when
    // the entry is missing or not a string.
    bool info_string(const char* key, zString* value);

    PDFDoc* library_document() { return doc_.get(); }

private:
    explicit zPDFDocument(std::unique_ptr<PDFDoc> doc);

    std::unique_ptr<PDFDoc> doc_;
    long long yields_ = 0;
};

// The message probe render_page calls (replaceable for tests; null restores
// the application's).
void set_pdf_message_probe(bool (*probe)());
