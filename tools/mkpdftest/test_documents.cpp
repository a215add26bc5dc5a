/*
 * Builds small PDF files in memory, one function per file, and returns them as pairs of name and
 * bytes. A builder starts a Document, adds fonts, images and pages to it, and ends with finish(),
 * which writes the page tree, info and catalogue and gives back the bytes. Object numbers are
 * reserved before the objects are written, so that dictionaries can refer forwards and to each
 * other. Builders share only stateless helpers and use fixed seeds and literals, so they can run
 * in any order and yield the same output on each run.
 */
#include "tools/mkpdftest/test_documents.h"

#include <cstdint>
#include <functional>

#include "tools/mkarchive/ccitt_encoder.h"
#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/jpeg_encoder.h"
#include "tools/mkarchive/page_image.h"
#include "tools/mkarchive/pdf_writer.h"
#include "tools/mkpdftest/standard_security.h"

namespace mkpdftest {
namespace {

using mkarchive::Bitmap;
using mkarchive::deflate;
using mkarchive::pdf_string;
using mkarchive::PdfWriter;

std::string ref(uint32_t object) {
    return std::to_string(object) + " 0 R";
}

// A text string in UTF-16BE with its byte-order mark, from UTF-8.
std::string utf16(std::string_view utf8) {
    // The mark FE FF comes first because PDF readers otherwise take a text string as
    // PDFDocEncoding.
    std::string out = "\xFE\xFF";
    for (size_t i = 0; i < utf8.size();) {
        // The lead byte alone gives the length of the sequence and its top bits, so the input must
        // be well-formed UTF-8: neither a stray continuation byte nor a sequence cut short at the
        // end is detected.
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        // Each continuation byte adds its low six bits. F0 9F 98 80 starts with 0 from the lead
        // byte and grows to 0x1F, 0x7D8 and finally 0x1F600.
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(n);
        auto unit = [&](uint32_t u) {
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        };
        if (cp >= 0x10000) {
            // Code points above the BMP become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper ten bits give D83D and whose lower ten give DE00.
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// What varies between the test fonts. In flags, add_font itself acts on 1 (fixed pitch), 4
// (symbolic) and 0x40 (italic angle); other bits only pass through to the descriptor. Setting bbox
// to false leaves FontBBox out.
struct FontSpec {
    std::string base;
    std::string subtype = "Type1";
    int flags = 32;  // non-symbolic
    bool bbox = true;
};

// A non-embedded font with WinAnsi widths (Times-Roman's, or 600 for a fixed pitch) and its
// descriptor.
uint32_t add_font(PdfWriter& w, const FontSpec& f) {
    // Both numbers are reserved first because the font dictionary names its descriptor before that
    // is written.
    const uint32_t font = w.reserve(), descriptor = w.reserve();
    const bool fixed = f.flags & 1, symbolic = f.flags & 4;
    std::string widths;
    // One width is written for each code from kFirstChar to kLastChar, so these constants must
    // agree with the literal FirstChar 32 and LastChar 255 below, or readers would assign widths
    // to the wrong characters. The line breaks after every sixteenth code only keep lines short.
    for (int c = mkarchive::kFirstChar; c <= mkarchive::kLastChar; ++c)
        widths +=
            std::to_string(fixed ? 600 : mkarchive::glyph_width(static_cast<unsigned char>(c))) +
            (c % 16 == 15 ? "\n" : " ");
    // A symbolic font gets no Encoding, which leaves its built-in one in force; WinAnsi would map
    // the codes to Latin letters that such a font need not have.
    w.object(font, "<< /Type /Font /Subtype /" + f.subtype + " /BaseFont /" + f.base +
                       (symbolic ? "" : " /Encoding /WinAnsiEncoding") +
                       " /FirstChar 32 /LastChar 255 /Widths [" + widths + "] /FontDescriptor " +
                       ref(descriptor) + " >>");
    w.object(descriptor, "<< /Type /FontDescriptor /FontName /" + f.base + " /Flags " +
                             std::to_string(f.flags) +
                             (f.bbox ? " /FontBBox [-168 -218 1000 898]" : "") + " /ItalicAngle " +
                             ((f.flags & 0x40) ? "-12" : "0") +
                             " /Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 /AvgWidth " +
                             (fixed ? "600" : "401") + " /MaxWidth 1000 >>");
    return font;
}

// Pages in one page tree with Flate content streams; the catalogue and the info at the end.
class Document {
public:
    explicit Document(std::string_view version = "1.2") : w_(version) {
        // Reserved up front because each page names the page tree as its parent, while the tree,
        // info and catalogue can be written only once all pages are known.
        catalog_ = w_.reserve();
        pages_ = w_.reserve();
        info_ = w_.reserve();
    }
    // Gives direct access for images, outlines and other extra objects, which must be written
    // before finish(). What goes through here bypasses encrypt_, so strings and streams would need
    // encrypting by the caller.
    PdfWriter& writer() { return w_; }

    uint32_t font(const FontSpec& spec) { return add_font(w_, spec); }
    // The usual text font, made on first use.
    uint32_t times() {
        // Zero means not made yet; it can't clash with a real font, since object 0 is reserved in
        // a PDF. Later pages then share the one font object.
        if (!times_) times_ = font({"Times-Roman"});
        return times_;
    }

    // Adds a page after those already made and returns its object number. resources goes inside
    // the Resources dictionary, entries into the page dictionary itself, and both must already be
    // PDF syntax.
    uint32_t page(const std::string& content, const std::string& resources,
                  const std::string& entries = {}) {
        const uint32_t page = w_.reserve(), contents = w_.reserve();
        std::string data = deflate(content);
        // Compression comes before encryption because a reader decrypts a stream first and applies
        // its filters afterwards. The number of the contents object is passed along since the
        // cipher key depends on it.
        if (encrypt_) data = encrypt_(contents, data);
        w_.stream_object(contents, "/Filter /FlateDecode", data);
        w_.object(page, "<< /Type /Page /Parent " + ref(pages_) +
                            " /MediaBox [0 0 612 792] /Resources << " + resources +
                            " /ProcSet [/PDF /Text /ImageB /ImageC /ImageI] >> /Contents " +
                            ref(contents) + (entries.empty() ? "" : " " + entries) + " >>");
        kids_.push_back(page);
        return page;
    }
    // A page of text lines in Times-Roman 12.
    uint32_t text_page(const std::vector<std::string>& lines, const std::string& entries = {}) {
        // The ' operator moves down by the leading of 16 before it shows a string, so the first
        // line stands at 704 rather than 720. There is no wrapping and no page break.
        std::string s = "BT /F1 12 Tf 72 720 Td 16 TL\n";
        for (const std::string& l : lines) s += pdf_string(l) + " '\n";
        s += "ET\n";
        return page(s, "/Font << /F1 " + ref(times()) + " >>", entries);
    }

    // Must be called before the first page is added, as page() writes its stream at once and
    // earlier ones would stay plain. Whatever the callback captures has to live until finish()
    // returns.
    void set_encryption(std::function<std::string(uint32_t, std::string_view)> encrypt) {
        encrypt_ = std::move(encrypt);
    }

    // title: the info's Title as bytes (PDFDocEncoding or UTF-16 with its mark).
    std::string finish(const std::string& title, const std::string& catalog_entries = {},
                       const std::string& trailer_entries = {}) {
        // Call once, after everything else is written. The tree is flat, with each page a direct
        // child, so Count equals the number of kids, and pages appear in the order they were
        // added.
        std::string kids;
        for (uint32_t k : kids_) kids += ref(k) + " ";
        w_.object(pages_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                              std::to_string(kids_.size()) + " >>");
        auto text = [&](const std::string& s) {
            // Encryption works on the raw bytes and pdf_string then makes a literal of the result,
            // because a reader undoes the string syntax before it decrypts. Strings inside
            // catalog_entries or trailer_entries don't pass through here and would stay plain.
            return pdf_string(encrypt_ ? encrypt_(info_, s) : s);
        };
        w_.object(info_, "<< /Title " + text(title) + " /Producer " + text("mkpdftest") + " >>");
        w_.object(catalog_, "<< /Type /Catalog /Pages " + ref(pages_) +
                                (catalog_entries.empty() ? "" : " " + catalog_entries) + " >>");
        return w_.finish(catalog_, info_, trailer_entries);
    }

    const std::vector<uint32_t>& pages() const { return kids_; }

private:
    PdfWriter w_;
    uint32_t catalog_, pages_, info_, times_ = 0;
    std::vector<uint32_t> kids_;
    std::function<std::string(uint32_t, std::string_view)> encrypt_;
};

// The bilevel picture of the CCITT documents: a frame, a line drawing and lettering. Its width
// is not a multiple of eight, so rows end inside a byte.
Bitmap test_bitmap() {
    // 850 pixels are 106 whole bytes and 2 pixels more, so a decoder that rounds the row length
    // down or skips the padding bits shears the picture.
    Bitmap b(850, 1100);
    b.frame(10, 10, 840, 1090, 6);
    mkarchive::draw_line_art(b, 60, 200, 790, 900, 3);
    b.text(60, 60, 8, "CCITT TEST");
    b.text(60, 960, 4, "G4 G3 1-D G3 2-D BLACKIS1");
    b.fill(700, 40, 830, 170);
    return b;
}

std::string image_dict(int w, int h, const std::string& rest) {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
           std::to_string(h) + " " + rest;
}

// k selects the coding: negative for Group 4, zero for one-dimensional Group 3, positive for mixed
// one- and two-dimensional Group 3. Columns must be given, since readers otherwise assume 1728,
// and k has to match the encoder that made the data.
std::string ccitt_parms(const Bitmap& b, int k, bool end_of_line = false, bool black_is_1 = false) {
    return "<< /K " + std::to_string(k) + " /Columns " + std::to_string(b.width()) + " /Rows " +
           std::to_string(b.height()) + (end_of_line ? " /EndOfLine true" : "") +
           (black_is_1 ? " /BlackIs1 true" : "") + " >>";
}

// A page that shows one image over the page box, less a margin.
std::string image_page_content(const std::string& name, const std::string& label) {
    // An image fills the unit square, so the matrix gives its size in points. 540 leaves 36 on
    // either side of a 612 page, and 540 * 1100 / 850 = 698.82 keeps the shape of test_bitmap().
    // The picture ends at 734.82, clear of the label at 760.
    return "q 540 0 0 698.82 36 36 cm /" + name + " Do Q\nBT /F1 10 Tf 36 760 Td " +
           pdf_string(label) + " Tj ET\n";
}

std::string vector_paths() {
    Document d;
    // The two nested rectangles near the end run the same way round, so only the even-odd rule of
    // f* leaves the inner one open; a reader that treats it as f fills it. The last path uses B,
    // which fills and strokes at once.
    const std::string content =
        "BT /F1 12 Tf 72 750 Td (Filled rectangles, a quadrilateral, a triangle, curves and "
        "lines) Tj ET\n"
        "0.8 0.1 0.1 rg 72 600 200 100 re f\n"
        "0 0 1 rg 320 600 m 520 600 l 520 700 l 320 700 l h f\n"
        "0 0.6 0 rg 72 400 m 272 400 l 172 550 l h f\n"
        "0.5 g 320 400 m 320 500 420 550 520 450 c 470 380 l h f\n"
        "0 0 0 RG 2 w 72 350 m 540 350 l S\n"
        "1 0 0 RG 1 j 1 J 72 300 m 200 200 l 330 300 l 460 200 l S\n"
        "0.2 0.2 0.6 rg 72 60 200 100 re 122 85 100 50 re f*\n"
        "1 1 0 rg 0 0 0 RG 400 60 m 540 60 l 540 160 l 400 160 l h B\n";
    d.page(content, "/Font << /F1 " + ref(d.times()) + " >>");
    return d.finish("Vector paths");
}

std::string text_operators() {
    Document d;
    const uint32_t courier = d.font({"Courier", "Type1", 32 | 1});
    // Text state outlives ET, so each change of spacing, rise, scaling or render mode is set back
    // after its sample, or it would leak into the next. TJ numbers are thousandths of the font
    // size and are subtracted: -250 at 14 points widens the gap by 3.5. Td moves relative to the
    // current line, while Tm replaces the matrix outright.
    const std::string content =
        "BT /F1 14 Tf 72 720 Td [(Kerned) -250 (T) 80 (o) 40 (w) 60 (er) -500 (AV) 120 (A)] TJ\n"
        "0 -30 Td 3 Tc (Spaced letters) Tj 0 Tc\n"
        "0 -30 Td 12 Tw (Wide word spacing here) Tj 0 Tw\n"
        "0 -30 Td (Base) Tj 6 Ts (raised) Tj -4 Ts (lowered) Tj 0 Ts\n"
        "ET\n"
        "BT /F1 14 Tf 1 0 0.35 1 72 560 Tm (Slanted by the text matrix) Tj\n"
        "2 0 0 1 72 520 Tm (Stretched) Tj\n"
        "0 1 -1 0 560 300 Tm (Turned upwards) Tj\n"
        "1 0 0 1 72 480 Tm 150 Tz (Horizontal scaling) Tj 100 Tz\n"
        "/F2 12 Tf 1 0 0 1 72 440 Tm (Fixed pitch text) Tj\n"
        "2 Tr 1 0 0 1 72 400 Tm (Stroked outline) Tj\n"
        "3 Tr 1 0 0 1 72 370 Tm (Invisible words) Tj 0 Tr\n"
        "ET\n";
    d.page(content, "/Font << /F1 " + ref(d.times()) + " /F2 " + ref(courier) + " >>");
    return d.finish("Text operators");
}

std::string many_fonts() {
    Document d;
    // No font program is embedded, even for names with a six-letter subset prefix, so a reader has
    // to choose a substitute from the name and descriptor. 32 and 4 exclude each other: each entry
    // sets exactly one of them. The document title states the number of entries and must change
    // with it.
    const std::vector<FontSpec> specs = {
        {"Times-Roman"},
        {"Times-Bold", "Type1", 32 | 0x40000},
        {"Times-Italic", "Type1", 32 | 0x40},
        {"Times-BoldItalic", "Type1", 32 | 0x40 | 0x40000},
        {"Helvetica"},
        {"Helvetica-Bold", "Type1", 32 | 0x40000},
        {"Helvetica-Oblique", "Type1", 32 | 0x40},
        {"Helvetica-BoldOblique", "Type1", 32 | 0x40 | 0x40000},
        {"Courier", "Type1", 32 | 1},
        {"Courier-Bold", "Type1", 32 | 1 | 0x40000},
        {"Courier-Oblique", "Type1", 32 | 1 | 0x40},
        {"Courier-BoldOblique", "Type1", 32 | 1 | 0x40 | 0x40000},
        {"Symbol", "Type1", 4},
        {"ZapfDingbats", "Type1", 4},
        {"ABCDEF+Garamond", "TrueType", 32 | 2},
        {"BCDEFG+Garamond-Bold", "TrueType", 32 | 2 | 0x40000},
        {"CDEFGH+Garamond-Italic", "TrueType", 32 | 2 | 0x40},
        {"DEFGHI+Palatino", "TrueType", 32 | 2},
        {"EFGHIJ+Bookman", "TrueType", 32 | 2},
        {"FGHIJK+Futura", "TrueType", 32},
        {"GHIJKL+Optima", "TrueType", 32},
        {"HIJKLM+Baskerville", "TrueType", 32 | 2},
        {"IJKLMN+FrutigerSymbols", "TrueType", 4},
        {"JKLMNO+ScriptHand", "TrueType", 4 | 8},
        {"KLMNOP+SerifDingbats", "TrueType", 4 | 2},
        {"Arial", "TrueType", 32},
        {"Arial,Bold", "TrueType", 32 | 0x40000},
        {"Arial,Italic", "TrueType", 32 | 0x40},
        {"TimesNewRoman", "TrueType", 32 | 2},
        {"TimesNewRoman,Bold", "TrueType", 32 | 2 | 0x40000},
        {"CourierNew", "TrueType", 32 | 1},
        {"CourierNew,Italic", "TrueType", 32 | 1 | 0x40},
        {"Georgia", "TrueType", 32 | 2},
        {"Verdana", "TrueType", 32},
        {"Tahoma", "TrueType", 32},
        {"Wingdings", "TrueType", 4},
        {"LMNOPQ+Century", "TrueType", 32 | 2},
        {"MNOPQR+Gill", "TrueType", 32},
        {"NOPQRS+Rockwell", "TrueType", 32 | 2},
        {"OPQRST+Lucida", "TrueType", 32 | 1},
    };
    std::string fonts, content = "BT 72 760 Td\n";
    // Each font gets its own resource name, F1 to F40, and one line set in itself. Lines step down
    // by 18 from 760, so the fortieth stands at 760 - 720 = 40, still on the page; there is room
    // for two more.
    for (size_t i = 0; i < specs.size(); ++i) {
        const std::string name = "/F" + std::to_string(i + 1);
        fonts += name + " " + ref(d.font(specs[i])) + " ";
        content += name + " 10 Tf 0 -18 Td " +
                   pdf_string("Font " + std::to_string(i + 1) + " " + specs[i].base) + " Tj\n";
    }
    content += "ET\n";
    d.page(content, "/Font << " + fonts + ">>");
    return d.finish("Forty fonts on one page");
}

std::string inline_images() {
    Document d;
    // A 16 x 16 checkerboard in hex, a grey ramp and a binary RGB patch.
    std::string checker;
    // Sixteen one-bit pixels make two bytes, or four hex digits, a row. F0F0 is four white, four
    // black and again, and swapping the pattern every four rows gives squares of 4 x 4 pixels.
    for (int y = 0; y < 16; ++y) checker += (y / 4) % 2 ? "0F0F" : "F0F0";
    std::string ramp;
    // Raw bytes from 0 to 252 in steps of 4. The first is NUL, so the content must stay in strings
    // that carry their length.
    for (int i = 0; i < 64; ++i) ramp += static_cast<char>(i * 4);
    std::string rgb;
    // Red and blue are multiples of 4 and green is always 3 more than one, while the letter E is
    // 69, 1 more. So neither this patch nor the ramp can contain EI, and a reader that searches
    // for that marker can't stop early inside the pixels.
    for (int i = 0; i < 8 * 8; ++i) {
        rgb += static_cast<char>(i * 4);
        rgb += static_cast<char>(255 - i * 4);
        rgb += static_cast<char>(i % 8 * 32);
    }
    // A single white space separates ID from the data, so exactly one newline follows it; another
    // would count as the first pixel byte. The hex data ends with its own > mark.
    const std::string content =
        "BT /F1 12 Tf 72 750 Td (Three inline images follow) Tj ET\n"
        "q 128 0 0 128 72 560 cm BI /W 16 /H 16 /BPC 1 /CS /G /F /AHx ID\n" +
        checker + ">\nEI Q\n" + "q 128 0 0 128 240 560 cm BI /W 64 /H 1 /BPC 8 /CS /G ID\n" + ramp +
        "\nEI Q\n" + "q 128 0 0 128 408 560 cm BI /W 8 /H 8 /BPC 8 /CS /RGB ID\n" + rgb +
        "\nEI Q\n" + "BT /F1 12 Tf 72 500 Td (Text after the images) Tj ET\n";
    d.page(content, "/Font << /F1 " + ref(d.times()) + " >>");
    return d.finish("Inline images");
}

std::string two_filters() {
    Document d;
    PdfWriter& w = d.writer();
    mkarchive::Picture pic;
    pic.kind = mkarchive::JpegKind::baseline_rgb;
    pic.width_px = 320;
    pic.height_px = 240;
    pic.seed = 11;
    const uint32_t jpeg = w.reserve(), fax = w.reserve();
    // Filters are listed in the order of decoding, so the data is built the other way round: JPEG
    // first, then hex with the closing > that ASCIIHexDecode expects.
    w.stream_object(jpeg,
                    image_dict(320, 240,
                               "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                               "/Filter [/ASCIIHexDecode /DCTDecode]"),
                    hex(mkarchive::make_jpeg_picture(pic)) + ">");
    const Bitmap b = test_bitmap();
    // DecodeParms runs parallel to Filter: null for Flate and the fax parameters for CCITT.
    // Without the null they would go to the wrong filter.
    w.stream_object(fax,
                    image_dict(b.width(), b.height(),
                               "/ColorSpace /DeviceGray /BitsPerComponent 1 "
                               "/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null " +
                                   ccitt_parms(b, -1) + "]"),
                    deflate(mkarchive::encode_g4(b)));
    const std::string content =
        "BT /F1 12 Tf 72 750 Td (ASCIIHex over DCT, and Flate over CCITT) Tj ET\n"
        "q 320 0 0 240 72 480 cm /Im1 Do Q\nq 255 0 0 330 72 100 cm /Im2 Do Q\n";
    d.page(content, "/Font << /F1 " + ref(d.times()) + " >> /XObject << /Im1 " + ref(jpeg) +
                        " /Im2 " + ref(fax) + " >>");
    return d.finish("Two filters");
}

std::string large_jpegs() {
    Document d;
    PdfWriter& w = d.writer();
    struct Shot {
        mkarchive::JpegKind kind;
        int width, height;
        bool flipped;  // drawn with the image's first row at the bottom
        const char* label;
    };
    const Shot shots[] = {
        {mkarchive::JpegKind::baseline_rgb, 1536, 2048, false, "Portrait 1536 x 2048, upright"},
        {mkarchive::JpegKind::progressive_gray, 2048, 1536, false,
         "Landscape 2048 x 1536, upright"},
        {mkarchive::JpegKind::baseline_gray, 1400, 1900, true, "Portrait 1400 x 1900, flipped"},
        {mkarchive::JpegKind::progressive_rgb, 1900, 1400, true, "Landscape 1900 x 1400, flipped"},
    };
    uint64_t seed = 21;
    for (const Shot& s : shots) {
        mkarchive::Picture pic;
        pic.kind = s.kind;
        pic.width_px = s.width;
        pic.height_px = s.height;
        pic.seed = seed++;
        // The colour space must agree with the number of components in the JPEG, one for the gray
        // kinds and three for the RGB ones.
        const bool gray = s.kind == mkarchive::JpegKind::baseline_gray ||
                          s.kind == mkarchive::JpegKind::progressive_gray;
        const uint32_t image = w.reserve();
        w.stream_object(
            image,
            image_dict(s.width, s.height,
                       std::string("/ColorSpace ") + (gray ? "/DeviceGray" : "/DeviceRGB") +
                           " /BitsPerComponent 8 /Filter /DCTDecode"),
            mkarchive::make_jpeg_picture(pic));
        // The smaller ratio wins, so the picture fits 540 x 680 without distortion: 1536 x 2048 is
        // limited by its height and becomes 510 x 680, 2048 x 1536 by its width and becomes 540 x
        // 405.
        const double scale = std::min(540.0 / s.width, 680.0 / s.height);
        const std::string pw = mkarchive::pdf_number(s.width * scale),
                          ph = mkarchive::pdf_number(s.height * scale);
        // The flipped form negates the height and moves the origin to the top edge to compensate.
        // For 1400 x 1900 it is -680 with an offset of 720, which puts the first row at 40 and the
        // last at 720, in the same area as an upright picture.
        const std::string matrix =
            s.flipped ? pw + " 0 0 -" + ph + " 36 " + mkarchive::pdf_number(40 + s.height * scale)
                      : pw + " 0 0 " + ph + " 36 40";
        d.page("q " + matrix + " cm /Im1 Do Q\nBT /F1 10 Tf 36 760 Td " + pdf_string(s.label) +
                   " Tj ET\n",
               "/Font << /F1 " + ref(d.times()) + " >> /XObject << /Im1 " + ref(image) + " >>");
    }
    return d.finish("Large JPEG pictures");
}

std::string rotated() {
    Document d;
    // The content is drawn in unrotated coordinates and the media box stays 612 x 792; only the
    // Rotate entry, clockwise and a multiple of 90, turns the page for display.
    for (int r : {0, 90, 270})
        d.text_page({"Page rotated by " + std::to_string(r) + " degrees",
                     "The text reads along the long edge."},
                    "/Rotate " + std::to_string(r));
    return d.finish("Rotated pages");
}

std::string nested_outline() {
    Document d;
    // The pages come first because the outline items look up their targets in d.pages(); page
    // numbers in the items count from 1, and at() throws if one has no page.
    for (int p = 1; p <= 6; ++p) d.text_page({"Outline target page " + std::to_string(p)});
    struct Item {
        std::string title;
        int page;
        std::vector<Item> kids;
    };
    const std::vector<Item> items = {
        {"Part One: Über Straßen",
         1,
         {{"Chapter 1.1: Ελληνικά", 2, {{"Section 1.1.1: 日本語の見出し", 3, {}}}},
          {"Chapter 1.2: Ça commence", 4, {}}}},
        {"Part Two: Русский текст", 5, {{"Chapter 2.1: Emoji 😀 beyond the BMP", 6, {}}}},
    };
    PdfWriter& w = d.writer();
    const uint32_t root = w.reserve();
    // Writes the items under parent and returns their count with every open descendant.
    std::function<int(const std::vector<Item>&, uint32_t, uint32_t&, uint32_t&)> write =
        [&](const std::vector<Item>& list, uint32_t parent, uint32_t& first, uint32_t& last) {
            std::vector<uint32_t> objects;
            // All siblings get their numbers before one is written, since each item names the next
            // as well as the previous.
            for (size_t i = 0; i < list.size(); ++i) objects.push_back(w.reserve());
            int count = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                std::string body = "<< /Title " + pdf_string(utf16(list[i].title)) + " /Parent " +
                                   ref(parent) + " /Dest [" +
                                   ref(d.pages().at(static_cast<size_t>(list[i].page - 1))) +
                                   " /XYZ 0 792 0]";
                if (i > 0) body += " /Prev " + ref(objects[i - 1]);
                if (i + 1 < list.size()) body += " /Next " + ref(objects[i + 1]);
                ++count;
                // Kids are written before their parent, which needs their first and last numbers
                // and their count. A positive Count marks the item as open. Part One gets 3, its
                // two chapters and one section; Part Two gets 1; the root gets all 6.
                if (!list[i].kids.empty()) {
                    uint32_t f = 0, l = 0;
                    int n = write(list[i].kids, objects[i], f, l);
                    body +=
                        " /First " + ref(f) + " /Last " + ref(l) + " /Count " + std::to_string(n);
                    count += n;
                }
                w.object(objects[i], body + " >>");
            }
            first = objects.front();
            last = objects.back();
            return count;
        };
    uint32_t first = 0, last = 0;
    const int count = write(items, root, first, last);
    w.object(root, "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " /Count " +
                       std::to_string(count) + " >>");
    return d.finish(utf16("Outline: nested, in UTF-16 — Ünïcödé"),
                    "/Outlines " + ref(root) + " /PageMode /UseOutlines");
}

std::string ccitt_variants() {
    Document d;
    PdfWriter& w = d.writer();
    const Bitmap b = test_bitmap();
    const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode ";
    struct Variant {
        std::string label, parms, data;
    };
    const std::string g4 = mkarchive::encode_g4(b);
    // The same bitmap in each variant, so the pages should look alike and a difference points to
    // one coding. The flag given to encode_g3 must go with K: false with 0, true with a positive
    // value. Both Group 4 entries share the same data and differ only in how its bits are read.
    const Variant variants[] = {
        {"Group 4 (K -1)", "/DecodeParms " + ccitt_parms(b, -1), g4},
        {"Group 3 one-dimensional (K 0)", "/DecodeParms " + ccitt_parms(b, 0, true),
         mkarchive::encode_g3(b, false)},
        {"Group 3 two-dimensional (K 4)", "/DecodeParms " + ccitt_parms(b, 4, true),
         mkarchive::encode_g3(b, true)},
        // Black decodes to 1; the decode array turns 1 back into black.
        {"Group 4 with BlackIs1",
         "/DecodeParms " + ccitt_parms(b, -1, false, true) + " /Decode [1 0]", g4},
    };
    for (const Variant& v : variants) {
        const uint32_t image = w.reserve();
        w.stream_object(image, image_dict(b.width(), b.height(), gray + v.parms), v.data);
        d.page(image_page_content("Im1", v.label),
               "/Font << /F1 " + ref(d.times()) + " >> /XObject << /Im1 " + ref(image) + " >>");
    }
    return d.finish("One bitmap in four CCITT codings");
}

std::string ccitt_truncated() {
    Document d;
    PdfWriter& w = d.writer();
    const Bitmap b = test_bitmap();
    const std::string g4 = mkarchive::encode_g4(b);
    const uint32_t image = w.reserve();
    // Only the data is cut; Rows still promises the full 1100. The cut falls at a byte count, 4000
    // of 10000 for example, and may therefore split a code word.
    w.stream_object(image,
                    image_dict(b.width(), b.height(),
                               "/ColorSpace /DeviceGray /BitsPerComponent 1 "
                               "/Filter /CCITTFaxDecode /DecodeParms " +
                                   ccitt_parms(b, -1)),
                    g4.substr(0, g4.size() * 2 / 5));
    d.page(image_page_content("Im1", "The fax data stops two fifths of the way"),
           "/Font << /F1 " + ref(d.times()) + " >> /XObject << /Im1 " + ref(image) + " >>");
    return d.finish("Truncated CCITT data");
}

std::string missing_font_bbox() {
    Document d;
    // Made directly instead of through times(), whose font has a FontBBox.
    const uint32_t font = d.font({"Times-Roman", "Type1", 32, false});
    d.page("BT /F1 12 Tf 72 720 Td (This font descriptor has no FontBBox) Tj ET\n",
           "/Font << /F1 " + ref(font) + " >>");
    return d.finish("Missing FontBBox");
}

std::string newer_version() {
    Document d("1.4");
    d.text_page({"This document names version 1.4 in its header."});
    return d.finish("Version 1.4");
}

std::string encrypted() {
    Document d;
    // The file identifier enters the key, so hashing a fixed text keeps the encrypted bytes the
    // same on each run. security is declared in this scope because the callback below refers to it
    // until finish() has encrypted the info strings.
    const StandardSecurity security(md5("mkpdftest encrypted"), -44);
    d.set_encryption(
        [&](uint32_t object, std::string_view data) { return security.encrypt(object, data); });
    d.text_page({"Encrypted with the standard security handler", "RC4 with a 40-bit key"});
    // Written straight through the writer and so left plain: a reader needs this dictionary to
    // derive the key. The trailer entries then point to it by number.
    const uint32_t dict = d.writer().reserve();
    d.writer().object(dict, security.dictionary());
    return d.finish("Encrypted document", {}, security.trailer_entries(dict));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> make_test_documents() {
    return {
        {"vector-paths.pdf", vector_paths()},
        {"text-operators.pdf", text_operators()},
        {"many-fonts.pdf", many_fonts()},
        {"inline-images.pdf", inline_images()},
        {"two-filters.pdf", two_filters()},
        {"large-jpegs.pdf", large_jpegs()},
        {"rotated.pdf", rotated()},
        {"nested-outline.pdf", nested_outline()},
        {"ccitt-variants.pdf", ccitt_variants()},
        {"ccitt-truncated.pdf", ccitt_truncated()},
        {"missing-fontbbox.pdf", missing_font_bbox()},
        {"version-1.4.pdf", newer_version()},
        {"encrypted.pdf", encrypted()},
    };
}

}  // namespace mkpdftest
