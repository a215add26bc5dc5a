/*
 * Assembles a PDF around numbered objects that refer to each other before they are written. The
 * constructor reserves the numbers of the shared objects, add_page writes a page's scan, pictures,
 * content stream and page object, and finish writes the shared objects and the outline. Pages and
 * outline entries may be added in any interleaving, since entries are resolved to pages only in
 * finish. One bitmap serves the scans of all pages in turn.
 */
#include "tools/mkarchive/pdf_document.h"

#include <cmath>

#include "tools/mkarchive/ccitt_encoder.h"
#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/jpeg_encoder.h"

namespace mkarchive {

PdfDocumentBuilder::PdfDocumentBuilder(std::string title, ScanFont& font)
    : title_(std::move(title)), scan_font_(font), bitmap_(kImageWidth, kImageHeight) {
    // These take the numbers 1 to 6, in this order. Pages name their parent and font by them long
    // before finish writes those objects.
    catalog_ = writer_.reserve();
    pages_ = writer_.reserve();
    font_ = writer_.reserve();
    descriptor_ = writer_.reserve();
    info_ = writer_.reserve();
    outlines_ = writer_.reserve();
}

// Paints the scan over the whole page, then the pictures on top of it, then the text. Picture i is
// called Im(i + 2), as Im1 is the scan; add_page must use the same names in the page's resources.
std::string PdfDocumentBuilder::content_stream(const PageContent& page) const {
    std::string s = "q 612 0 0 792 0 0 cm /Im1 Do Q\n";
    for (size_t i = 0; i < page.pictures.size(); ++i) {
        const Picture& p = page.pictures[i];
        s += "q " + pdf_number(p.w) + " 0 0 " + pdf_number(p.h) + " " + pdf_number(p.x) + " " +
             pdf_number(p.y) + " cm /Im" + std::to_string(i + 2) + " Do Q\n";
    }
    if (page.runs.empty()) return s;
    s += "BT\n";
    // Text state as last set; positions move by Td from the previous string's start, in
    // hundredths of a point so that the relative moves add up exactly.
    long long lx = 0, ly = 0;
    // Values no run should have, so that the first run sets size, scaling and mode explicitly.
    double size = -1, hscale = -1;
    int mode = -1;
    for (const TextRun& r : page.runs) {
        if (r.size != size) {
            size = r.size;
            s += "/F1 " + pdf_number(size) + " Tf\n";
        }
        // Scales are compared in whole percent, so a run at 0.951 after one at 0.954 emits no new
        // Tz and keeps the earlier scaling.
        if (std::llround(r.hscale * 100) != std::llround(hscale * 100)) {
            hscale = r.hscale;
            s += pdf_number(hscale * 100) + " Tz\n";
        }
        // Mode 3 neither fills nor strokes: the text can be searched and selected while the scan
        // beneath shows the letters. Mode 0 fills them as usual.
        int m = r.invisible ? 3 : 0;
        if (m != mode) {
            mode = m;
            s += std::to_string(m) + " Tr\n";
        }
        // Each position is rounded from its absolute value before the difference is taken. Runs at
        // x = 72 and x = 100.5 become 7200 and 10050, and the second moves by 28.5.
        long long x = std::llround(r.x * 100), y = std::llround(r.y * 100);
        s += pdf_number(static_cast<double>(x - lx) / 100) + " " +
             pdf_number(static_cast<double>(y - ly) / 100) + " Td " + pdf_string(r.text) + " Tj\n";
        lx = x;
        ly = y;
    }
    s += "ET\n";
    return s;
}

// Pages appear in the document in the order of these calls, and that order gives the numbers
// outline entries use. Each page takes three object numbers and one more for each picture.
void PdfDocumentBuilder::add_page(const PageContent& page) {
    const uint32_t page_obj = writer_.reserve();
    const uint32_t contents = writer_.reserve();
    const uint32_t image = writer_.reserve();
    std::vector<uint32_t> pictures;
    for (size_t i = 0; i < page.pictures.size(); ++i) pictures.push_back(writer_.reserve());
    page_objects_.push_back(page_obj);

    render_page_image(page, bitmap_, scan_font_);
    // The size is written out here and in /DecodeParms, so it must stay equal to that of the
    // bitmap: 2550 by 3300 pixels, or 300 to the inch on a 612 by 792 point page.
    writer_.stream_object(image,
                          "/Type /XObject /Subtype /Image /Width 2550 /Height 3300 "
                          "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                          "/DecodeParms << /K -1 /Columns 2550 /Rows 3300 >>",
                          encode_g4(bitmap_));
    for (size_t i = 0; i < page.pictures.size(); ++i) {
        const Picture& p = page.pictures[i];
        // The colour space has to agree with the number of components in the JPEG data: one for
        // the two gray kinds, three for the others.
        bool gray = p.kind == JpegKind::baseline_gray || p.kind == JpegKind::progressive_gray;
        writer_.stream_object(
            pictures[i],
            "/Type /XObject /Subtype /Image /Width " + std::to_string(p.width_px) + " /Height " +
                std::to_string(p.height_px) + " /ColorSpace " +
                (gray ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent 8 /Filter /DCTDecode",
            make_jpeg_picture(p));
    }
    writer_.stream_object(contents, "/Filter /FlateDecode", deflate(content_stream(page)));

    std::string xobjects = "/Im1 " + std::to_string(image) + " 0 R";
    for (size_t i = 0; i < pictures.size(); ++i)
        xobjects += " /Im" + std::to_string(i + 2) + " " + std::to_string(pictures[i]) + " 0 R";
    writer_.object(page_obj, "<< /Type /Page /Parent " + std::to_string(pages_) +
                                 " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                                 std::to_string(font_) + " 0 R >> /XObject << " + xobjects +
                                 " >> /ProcSet [/PDF /Text /ImageB /ImageC] >> /Contents " +
                                 std::to_string(contents) + " 0 R >>");
}

// The page number is not checked here, so an entry may be added before its page.
void PdfDocumentBuilder::add_outline_entry(std::string title, int page) {
    outline_.emplace_back(std::move(title), page);
}

// Call once, after the last page: it writes the six objects reserved by the constructor and takes
// the finished bytes out of the writer.
std::string PdfDocumentBuilder::finish() {
    std::string kids;
    for (uint32_t p : page_objects_) kids += std::to_string(p) + " 0 R ";
    writer_.object(pages_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                               std::to_string(page_objects_.size()) + " >>");

    std::string widths;
    // Sixteen widths to a line. The range must match the literal /FirstChar 32 and /LastChar 255
    // below, which call for 224 entries. ScanFont::print advances by the same glyph_width, which
    // keeps the text layer over the printed letters.
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        widths += std::to_string(glyph_width(static_cast<unsigned char>(c)));
        widths += (c - kFirstChar) % 16 == 15 ? "\n" : " ";
    }
    writer_.object(font_,
                   "<< /Type /Font /Subtype /Type1 /Name /F1 /BaseFont /Times-Roman "
                   "/Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [" +
                       widths + "] /FontDescriptor " + std::to_string(descriptor_) + " 0 R >>");
    writer_.object(descriptor_,
                   "<< /Type /FontDescriptor /FontName /Times-Roman /Flags 32 "
                   "/FontBBox [-168 -218 1000 898] /ItalicAngle 0 /Ascent " +
                       std::to_string(kAscent) + " /Descent " + std::to_string(kDescent) +
                       " /CapHeight " + std::to_string(kCapHeight) +
                       " /XHeight 450 /StemV 84 /AvgWidth " + std::to_string(kAvgWidth) +
                       " /MaxWidth 1000 >>");

    // All entries get their numbers first, because each one names the entry after it. Of three
    // entries, the first has only /Next, the last only /Prev and the middle one both.
    std::vector<uint32_t> items;
    for (size_t i = 0; i < outline_.size(); ++i) items.push_back(writer_.reserve());
    for (size_t i = 0; i < outline_.size(); ++i) {
        std::string body = "<< /Title " + pdf_string(outline_[i].first) + " /Parent " +
                           std::to_string(outlines_) + " 0 R";
        if (i > 0) body += " /Prev " + std::to_string(items[i - 1]) + " 0 R";
        if (i + 1 < items.size()) body += " /Next " + std::to_string(items[i + 1]) + " 0 R";
        // Page 1 is index 0. A page that was never added, or a number below 1, makes at() throw.
        uint32_t target = page_objects_.at(static_cast<size_t>(outline_[i].second - 1));
        // A GoTo action, which is what the viewer's outline follows (a bare /Dest
        // leads it to the first page).
        body += " /A << /S /GoTo /D [" + std::to_string(target) + " 0 R /XYZ 0 792 0] >> >>";
        writer_.object(items[i], body);
    }
    // Without entries there is no object for /First and /Last to name, so both are left out.
    if (items.empty())
        writer_.object(outlines_, "<< /Type /Outlines /Count 0 >>");
    else
        writer_.object(outlines_, "<< /Type /Outlines /First " + std::to_string(items.front()) +
                                      " 0 R /Last " + std::to_string(items.back()) +
                                      " 0 R /Count " + std::to_string(items.size()) + " >>");
    writer_.object(info_, "<< /Title " + pdf_string(title_) + " >>");
    writer_.object(catalog_, "<< /Type /Catalog /Pages " + std::to_string(pages_) +
                                 " 0 R /Outlines " + std::to_string(outlines_) +
                                 " 0 R /PageMode /UseOutlines >>");
    return writer_.finish(catalog_, info_);
}

}  // namespace mkarchive
