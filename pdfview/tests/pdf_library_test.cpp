/*
 * Checks the wrapper around the PDF library with small documents that are built in memory, written
 * to a TempFile and opened as a zPDFDocument; the last two tests take a scan from the generated
 * archive instead. A rendering test hands render_page a zPDFImageDev that draws on a DepthSurface,
 * then looks at the raw pixels or at the device's counts. Errors reported during a library call
 * are expected as zSimpleEx once the call is over, with the library's latch empty again. The latch
 * and the message probe belong to no single document, so a test has to leave both clear for the
 * next one.
 */
#include "pdfview/pdf_library.h"

#include <Object.h>
//
#include <GfxFont.h>
#include <GfxState.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <XRef.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "pdfview/pdf_image_dev.h"
#include "pdfview/pdf_stream.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/pdf_test_support.h"
#include "tools/tests/generated_archive.h"

namespace {

using pdf_test::Coding;
using pdf_test::DepthSurface;
using pdf_test::TempFile;

// Runs f and expects zSimpleEx with the message and severity 3.
template <typename F>
void expect_error(F&& f, const std::string& message) {
    // An exception of another type is not caught here; it leaves the helper and fails the test in
    // the framework.
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()), message);
        EXPECT_EQ(e.get_severity(), 3);
    }
    // Raising the error must also have emptied the latch, or one failing document would leave its
    // message behind for the next call.
    EXPECT_FALSE(zPDFLibrary::latched());
}

// Same, for messages only known in part.
template <typename F>
void expect_error_containing(F&& f, const std::string& part) {
    // For messages that carry details the test does not fix, such as a position in a stream.
    // Unlike expect_error it does not look at the latch.
    try {
        f();
        ADD_FAILURE() << "no exception, expected one with: " << part;
    } catch (const zSimpleEx& e) {
        EXPECT_NE(std::string(e.get_message().c_str()).find(part), std::string::npos)
            << e.get_message().c_str();
        EXPECT_EQ(e.get_severity(), 3);
    }
}

// Within this namespace the name hides the system's open, which is why the file stream test writes
// ::open.
std::unique_ptr<zPDFDocument> open(const TempFile& file) {
    return zPDFDocument::open(zString(file.path().c_str()));
}

// Changes the first occurrence only. A text that is absent throws, so a case cannot go on with an
// unchanged file and pass for the wrong reason.
std::string replace(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    if (at == std::string::npos) throw std::runtime_error("nothing to replace: " + from);
    return s.replace(at, from.size(), to);
}

// A 200 × 100 point page covered by the bitmap (400 × 200 pixels).
mkarchive::Bitmap page_bitmap() {
    // At 72 dpi a point is one pixel, so each pixel of the rendered page covers a square of 2 × 2
    // bitmap pixels.
    return pdf_test::noise_bitmap(400, 200, 0.3, 12);
}

// Row by row over the whole surface, so rows below the page are compared too and a device that
// draws past its page is noticed.
std::vector<std::uint32_t> pixels(DepthSurface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.get_height(); ++y)
        for (int x = 0; x < s.get_width(); ++x) out.push_back(s.raw(x, y));
    return out;
}

TEST(PDFLibrary, OpensAndDescribesADocument) {
    const mkarchive::Bitmap b = page_bitmap();
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, Coding::g4);
    TempFile file(pdf_test::one_page_pdf(200, 100, &image));
    auto doc = open(file);
    EXPECT_EQ(doc->page_count(), 1);
    EXPECT_EQ(doc->page_width(1), 200);
    EXPECT_EQ(doc->page_height(1), 100);
    EXPECT_EQ(doc->page_rotation(1), 0);
    // The document has one page; a number past the end gives a width of 0 and raises nothing.
    EXPECT_EQ(doc->page_width(2), 0);
    zString title;
    ASSERT_TRUE(doc->info_string("Title", &title));
    EXPECT_STREQ(title.c_str(), "One page");
    // A missing entry is told by the result, not by an exception, and the same holds for the
    // missing outline below.
    EXPECT_FALSE(doc->info_string("Author", &title));
    std::vector<zPDFOutlineItem> items;
    EXPECT_FALSE(doc->outline(&items));
}

TEST(PDFLibrary, EveryCodingOfAPageRendersTheSame) {
    const mkarchive::Bitmap b = page_bitmap();
    // The picture expected is computed from the bitmap itself, without the PDF library, and serves
    // as the one reference for all four codings.
    const pdf_test::Model m = pdf_test::reduce(b, 200, 100);
    std::vector<std::uint32_t> expected;
    {
        // One row more than the 100 of the page. Both this surface and the rendered one start from
        // the same 0x55 bytes, so a pixel is equal only if the device drew it, or left it alone,
        // just as the model does.
        DepthSurface s(32, 200, 101);
        s.fill_bytes(0x55);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < 200; ++x) {
                const auto l =
                    static_cast<std::uint32_t>(m.level[static_cast<std::size_t>(y * 200 + x)]);
                // Drawing the grey levels through the surface's own set_pixel gives them the same
                // packing as the device's output, so raw values can be compared.
                s.set_colour(zColour(static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l),
                                     static_cast<std::uint8_t>(l)));
                s.set_pixel(x, y);
            }
        expected = pixels(s);
    }
    struct Case {
        Coding coding;
        bool black_is_1;
    } cases[] = {
        {Coding::g4, false}, {Coding::g3_1d, false}, {Coding::g3_2d, false}, {Coding::g4, true}};
    for (const Case& c : cases) {
        const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, c.coding, c.black_is_1);
        TempFile file(pdf_test::one_page_pdf(200, 100, &image));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        s.fill_bytes(0x55);
        zPDFImageDev device(&s);
        doc->render_page(device, 1, 72);
        // Exactly one fax image must have reached the device, so the pixels below come from that
        // decoding path.
        EXPECT_EQ(device.ccitt_images(), 1);
        // Compared with == inside EXPECT_TRUE, so a failure names the coding instead of printing
        // two lists of 20200 pixels.
        EXPECT_TRUE(pixels(s) == expected) << int(c.coding) << " " << c.black_is_1;
    }
}

TEST(PDFLibrary, LibraryErrorsAreRaisedAfterTheCall) {
    const mkarchive::Bitmap b = page_bitmap();
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, Coding::g4);
    // Places the same image a second time over the whole 200 × 100 page. The device's count then
    // tells how far the content was run: 1 means it stopped before this point, 2 means it got
    // through.
    const std::string draw_again = "q 200 0 0 100 0 0 cm /Im1 Do Q\n";
    // An unknown operator stops the page: the second image is not drawn.
    {
        TempFile file(pdf_test::one_page_pdf(200, 100, &image, "foo\n" + draw_again));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        zPDFImageDev device(&s);
        expect_error([&] { doc->render_page(device, 1, 72); }, "Unknown operator 'foo'");
        EXPECT_EQ(device.ccitt_images(), 1);
    }
    // Inside a compatibility section it is silent.
    {
        TempFile file(pdf_test::one_page_pdf(200, 100, &image, "BX foo EX\n" + draw_again));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        zPDFImageDev device(&s);
        doc->render_page(device, 1, 72);
        EXPECT_EQ(device.ccitt_images(), 2);
    }
    // A bad fax code ends the page with the decoder's message.
    {
        pdf_test::ImageSpec bad = image;
        // Eight zero bytes make 64 zero bits in a row, which match no fax code word. The length of
        // the data stays the same, so the rest of the file is still consistent.
        for (std::size_t i = bad.data.size() / 2; i < bad.data.size() / 2 + 8; ++i) bad.data[i] = 0;
        TempFile file(pdf_test::one_page_pdf(200, 100, &bad, draw_again));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        zPDFImageDev device(&s);
        expect_error_containing([&] { doc->render_page(device, 1, 72); }, "in CCITTFax stream");
        // The image that fails is itself counted, so 1 shows that the second drawing was not
        // reached.
        EXPECT_EQ(device.ccitt_images(), 1);
    }
    // An eight-bit surface: the renderer's error, latched, not thrown through.
    {
        // Only the reported depth changes; the storage below is still that of a 32 bit surface.
        // The error is therefore raised inside the device, while the library is calling it, and
        // has to travel out through the latch.
        class EightBit : public DepthSurface {
        public:
            EightBit() : DepthSurface(32, 200, 101) {}
            int get_bits_per_pixel() const override { return 8; }
        } s;
        TempFile file(pdf_test::one_page_pdf(200, 100, &image));
        auto doc = open(file);
        zPDFImageDev device(&s);
        expect_error([&] { doc->render_page(device, 1, 72); },
                     "Invalid bits_per_pixel in zCCITTDraw::create_scale_table");
    }
}

TEST(PDFLibrary, BadFilesAreRefused) {
    const mkarchive::Bitmap b = page_bitmap();
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, Coding::g4);
    const std::string good = pdf_test::one_page_pdf(200, 100, &image);
    {
        // The new header has the same length as the old one, so all offsets in the file still hold
        // and the version is the only thing wrong. The library words this as a warning, yet
        // opening ends with it.
        TempFile file(replace(good, "%PDF-1.2", "%PDF-1.4"));
        expect_error([&] { open(file); },
                     "PDF version 1.4 -- xpdf supports version 1.2 (continuing anyway)");
    }
    {
        TempFile file(replace(good, "%PDF-1.2", "%XYZ-1.2"));
        expect_error([&] { open(file); }, "May not be a PDF file (continuing anyway)");
    }
    {
        // The entries go in just before the end of the trailer, behind the cross-reference table,
        // so the offsets in that table stay right. With /O and /U at their full 32 bytes, the
        // refusal is about the encryption and not about a malformed entry.
        const std::string key(32, 'A');
        TempFile file(replace(good, " >>\nstartxref",
                              " /Encrypt << /Filter /Standard /V 1 /R 2 /O (" + key + ") /U (" +
                                  key + ") /P -4 >> /ID [<00112233> <00112233>] >>\nstartxref"));
        expect_error([&] { open(file); }, "Document is encrypted: it cannot be read");
    }
    // Which message appears depends on where the cut falls, so the test asks only for some
    // message, severity 3 and an empty latch.
    for (double share : {0.3, 0.6, 0.97}) {
        TempFile file(good.substr(0, static_cast<std::size_t>(good.size() * share)));
        try {
            auto doc = open(file);
            ADD_FAILURE() << "a file cut at " << share << " opened";
        } catch (const zSimpleEx& e) {
            EXPECT_GT(e.get_message().length(), 0u);
            EXPECT_EQ(e.get_severity(), 3);
        }
        EXPECT_FALSE(zPDFLibrary::latched());
    }
    {
        TempFile file(good);
        // The added letter gives a name under which there is no file.
        expect_error_containing([&] { zPDFDocument::open(zString((file.path() + "x").c_str())); },
                                "Couldn't open file");
    }
}

// The library reserves its object table from the numbers a file gives; a number beyond what
// the file could hold is refused before the library sees it (the three files are inputs that
// made it ask for 640 MB to 1.3 GB).
TEST(PDFLibrary, ObjectCountsBeyondTheFileAreRefused) {
    const mkarchive::Bitmap b = page_bitmap();
    const pdf_test::ImageSpec image = pdf_test::ccitt_image(b, Coding::g4);
    const std::string good = pdf_test::one_page_pdf(200, 100, &image);
    // The search further down adds 6 to this position, which would be meaningless if the text were
    // not found.
    ASSERT_NE(good.find("/Size "), std::string::npos);
    {
        TempFile file(good);
        // The unchanged file must open, so that each refusal below is due to the one number that
        // was altered.
        EXPECT_NO_THROW(open(file));
    }
    // Steps over the 6 characters of "/Size " to the number itself, which ends at the next space,
    // slash or bracket.
    const std::size_t size_at = good.find("/Size ") + 6;
    const std::string size_value =
        good.substr(size_at, good.find_first_of(" />", size_at) - size_at);
    // The text searched for is 8 characters long, so this is where the number of entries in the
    // first subsection begins.
    const std::size_t xref_at = good.find("\nxref\n0 ") + 8;
    const std::string count = good.substr(xref_at, good.find_first_of("\r\n", xref_at) - xref_at);
    const std::string refused = "Couldn't read the document: it numbers more objects than it holds";
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case puts a large number in a different place where a file can give one. The /Index
    // array holds pairs of first number and count, so 70000000 2 claims objects up to 70000001.
    // The longer object number also moves everything behind it by 7 bytes, which does not matter
    // because the file is refused first.
    const Case cases[] = {
        {"a trailer's size", replace(good, "/Size " + size_value, "/Size 12005269")},
        {"a subsection header", replace(good, "\nxref\n0 " + count, "\nxref\n9000000 " + count)},
        {"an object number", replace(good, "\n1 0 obj", "\n16000000 0 obj")},
        {"a stream's index",
         replace(good, "/Size " + size_value, "/Size " + size_value + " /Index [0 3 70000000 2]")},
    };
    for (const Case& c : cases) {
        // Guards against a case whose replacement happens to equal the original text and would
        // then test the good file.
        ASSERT_NE(c.text, good) << c.what;
        TempFile file(c.text);
        expect_error([&] { open(file); }, refused);
    }
    for (const char* name :
         {"object_table_size_a.pdf", "object_table_size_b.pdf", "object_table_size_c.pdf"}) {
        std::ifstream in(std::string(PDFVIEW_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // A stream on a file that could not be opened reads as empty without raising anything, so
        // a missing input is caught here.
        ASSERT_FALSE(bytes.empty()) << name;
        TempFile file(bytes);
        expect_error([&] { open(file); }, refused);
    }
}

// The probe is a plain function without a context argument, so its count is kept outside the test
// and must be set to 0 before a render.
int probes = 0;
bool counting_probe() {
    ++probes;
    return true;
}

TEST(PDFLibrary, YieldEveryFiftyOperators) {
    std::string content;
    for (int i = 0; i < 2000; ++i) content += "q Q\n";
    TempFile file(pdf_test::one_page_pdf(200, 100, nullptr, content));
    auto doc = open(file);
    DepthSurface s(32, 200, 101);
    zPDFImageDev device(&s);
    int hooks = 0;
    probes = 0;
    set_pdf_message_probe(counting_probe);
    doc->render_page(device, 1, 72, [&] { ++hooks; });
    // Taken out again right after the render, or later renders would go on calling the counter.
    set_pdf_message_probe(nullptr);
    // 4000 operators; the count is derived from the library's abort checks,
    // which it makes every eleventh operator.
    EXPECT_EQ(hooks, probes);
    EXPECT_EQ(hooks, doc->last_yield_count());
    // With a check at every eleventh operator, the last of 363 checks falls at 363 × 11 = 3993.
    // That holds 79 whole fifties, not 80, so one hook fewer than 4000 / 50 is accepted.
    EXPECT_GE(hooks, 4000 / 50 - 1);
    EXPECT_LE(hooks, 4000 / 50);
}

TEST(PDFLibrary, FontDescriptorsAreChecked) {
    // Keeps the cross-reference table given at the start of the page, then asks for the metrics of
    // each font as the text sets it. The descriptor is an indirect object, so it can only be
    // looked up through that table. The starting values, -1 and false, remain if no font gets
    // through.
    class FontDev : public zPDFImageDev {
    public:
        using zPDFImageDev::zPDFImageDev;
        void startPage(int, GfxState*, XRef* xref) override { xref_ = xref; }
        void updateFont(GfxState* state) override {
            if (state->getFont()) ok = pdf_font_metrics(xref_, state->getFont().get(), &width);
        }
        XRef* xref_ = nullptr;
        double width = -1;
        bool ok = false;
    };
    const std::string text = "BT /F1 12 Tf 10 10 Td (Hi) Tj ET\n";
    // The font and its descriptor refer to each other by the fixed numbers 6 and 7. They get these
    // because no image is passed; an image would take number 6.
    auto font_page = [&](const std::string& descriptor) {
        return pdf_test::one_page_pdf(
            200, 100, nullptr, text, "/Font << /F1 6 0 R >> ",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 7 0 R >>",
             "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 " + descriptor + " >>"});
    };
    {
        TempFile file(font_page("/FontBBox [0 -200 1000 900] /AvgWidth 431"));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        FontDev device(&s);
        doc->render_page(device, 1, 72);
        EXPECT_TRUE(device.ok);
        EXPECT_EQ(device.width, 431);
    }
    {
        TempFile file(font_page("/AvgWidth 431"));
        auto doc = open(file);
        DepthSurface s(32, 200, 101);
        FontDev device(&s);
        expect_error([&] { doc->render_page(device, 1, 72); },
                     "GfxFont::GfxFont - font \"Helvetica\" does not have required attribute "
                     "FontBBox\n");
        // The error came up while the metrics were being read, so no result was stored.
        EXPECT_FALSE(device.ok);
    }
}

TEST(PDFLibrary, LzwStreamsYieldNoData) {
    // Content that would stop the page if it were decoded at all.
    mkarchive::PdfWriter w;
    // Numbers are reserved before anything is written, so that objects can refer to others that
    // follow later in the file.
    const auto catalog = w.reserve(), pages = w.reserve(), page = w.reserve(),
               content = w.reserve(), info = w.reserve();
    w.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.object(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    w.object(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                       " 0 R /MediaBox [0 0 200 100] /Contents " + std::to_string(content) +
                       " 0 R >>");
    w.stream_object(content, "/Filter [/LZWDecode]", std::string("\x80\x0b\x60\x50\x22\x0c", 6));
    w.object(info, "<< >>");
    TempFile file(w.finish(catalog, info));
    auto doc = open(file);
    DepthSurface s(32, 200, 101);
    zPDFImageDev device(&s);
    // That this call does not throw is the check: the content counts as empty, and an empty page
    // is no error.
    doc->render_page(device, 1, 72);

    // The sub-stream itself reads nothing.
    auto* base = dynamic_cast<zPDFFileStream*>(doc->library_document()->getBaseStream());
    // Shows that the document reads its file through zPDFFileStream and not through a stream of
    // the library's own.
    ASSERT_NE(base, nullptr);
    Object lzw = doc->library_document()->getXRef()->fetch(static_cast<int>(content), 0);
    ASSERT_TRUE(lzw.isStream());
    // A decoding stream has to be reset before its first read.
    lzw.getStream()->reset();
    EXPECT_EQ(lzw.getStream()->getChar(), EOF);
}

TEST(PDFLibrary, FileStreamReadsThrough128KBuffers) {
    std::string bytes(300000, 'x');
    // Cut to a byte, i * 7 goes through all 256 values before it repeats, so neighbouring
    // positions differ and a read that is off by a few bytes shows.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    TempFile file(bytes, "data.bin");
    zPDFFileStream stream(::open(file.path().c_str(), O_RDONLY), 300000);
    stream.reset();
    std::vector<unsigned char> got(131072);
    // 131072 bytes are exactly one buffer of 128 K, so one fill serves the whole request and the
    // next single byte forces the second.
    ASSERT_EQ(stream.doGetChars(131072, got.data()), 131072);
    EXPECT_EQ(stream.fill_count(), 1);
    EXPECT_EQ(stream.getChar(), static_cast<unsigned char>(bytes[131072]));
    EXPECT_EQ(stream.fill_count(), 2);
    EXPECT_EQ(got[1000], static_cast<unsigned char>(bytes[1000]));
    // From the end, as the cross-reference search reads.
    stream.setPos(10, -1);
    // Ten bytes back from the end: 300000 - 10 = 299990.
    EXPECT_EQ(stream.getChar(), static_cast<unsigned char>(bytes[299990]));
}

TEST(PDFLibrary, DctImagesTellWhereTheirDataStarts) {
    pdf_test::ImageSpec jpeg;
    // Not a real JPEG. Only the place of the data is asked for and nothing decodes it, so a text
    // that is easy to find in the file will do.
    jpeg.data = "JPEG-DATA-HERE";
    jpeg.filter = "/DCTDecode";
    jpeg.width = 2;
    jpeg.height = 2;
    jpeg.bits = 8;
    const std::string bytes = pdf_test::one_page_pdf(200, 100, &jpeg);
    TempFile file(bytes);
    auto doc = open(file);
    // The image is the sixth object the page writer made.
    Object image = doc->library_document()->getXRef()->fetch(6, 0);
    ASSERT_TRUE(image.isStream());
    int fd = -1;
    long long offset = -1;
    ASSERT_TRUE(pdf_dct_file_position(image.getStream(), &fd, &offset));
    // The offset counts from the start of the file, not of the object, and points at the first
    // byte after the stream keyword's line.
    EXPECT_EQ(offset, static_cast<long long>(bytes.find("JPEG-DATA-HERE")));
    char head[4] = {};
    // pread takes its own offset and leaves the descriptor's position alone, so this does not
    // disturb whoever else reads through it.
    ASSERT_EQ(::pread(fd, head, 4, offset), 4);
    EXPECT_EQ(std::string(head, 4), "JPEG");
    // Any other stream is not one.
    Object content = doc->library_document()->getXRef()->fetch(4, 0);
    EXPECT_FALSE(pdf_dct_file_position(content.getStream(), &fd, &offset));
}

TEST(PDFLibrary, OutlinesAreReadWithTheirPages) {
    mkarchive::PdfWriter w;
    const auto catalog = w.reserve(), pages = w.reserve(), page1 = w.reserve(), page2 = w.reserve(),
               outlines = w.reserve(), a = w.reserve(), b = w.reserve(), c = w.reserve(),
               info = w.reserve();
    auto ref = [](std::uint32_t n) { return std::to_string(n) + " 0 R"; };
    w.object(catalog,
             "<< /Type /Catalog /Pages " + ref(pages) + " /Outlines " + ref(outlines) + " >>");
    w.object(pages, "<< /Type /Pages /Kids [" + ref(page1) + " " + ref(page2) + "] /Count 2 >>");
    for (auto p : {page1, page2})
        w.object(p, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 100] >>");
    // No /Type and no /Last; the last item's Next leads back to the first.
    w.object(outlines, "<< /First " + ref(a) + " >>");
    // The title is UTF-16 behind its FEFF mark and comes out in the single-byte Windows set: 00C9
    // becomes C9, 0074 becomes t and 20AC, the euro sign, becomes 80.
    w.object(a, "<< /Title <FEFF00C9007420AC> /A << /S /GoTo /D [" + ref(page2) +
                    " /Fit] >> /Next " + ref(b) + " /First " + ref(c) + " /Last " + ref(c) + " >>");
    // Without the mark, a title is in the PDF's own encoding, where octal 204 is the em dash; the
    // Windows set has that character at 97 hex.
    w.object(b, "<< /Title (Dash \\204) /A << /S /URI /URI (http://x) >> /Next " + ref(a) + " >>");
    // The child list ends at its Last although its Next goes on.
    w.object(c, "<< /Title (Lost) /A << /S /GoTo /D [99 0 R /Fit] >> /Next " + ref(b) + " >>");
    w.object(info, "<< /Title <FEFF0041> >>");
    TempFile file(w.finish(catalog, info));
    auto doc = open(file);
    std::vector<zPDFOutlineItem> items;
    ASSERT_TRUE(doc->outline(&items));
    // The walk goes from the first item to the second and stops when Next returns to the first,
    // instead of running round for ever.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].title.c_str(), "\xC9t\x80");
    EXPECT_EQ(items[0].page, 2);
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_STREQ(items[0].children[0].title.c_str(), "Lost");
    // Object 99 does not exist, so the destination leads to no page and gives 0. The item itself
    // is kept.
    EXPECT_EQ(items[0].children[0].page, 0);
    EXPECT_STREQ(items[1].title.c_str(), "Dash \x97");
    // A link to a URI names no page of the document, and such an item gets page 1, unlike the
    // broken destination above.
    EXPECT_EQ(items[1].page, 1);
    EXPECT_TRUE(items[1].children.empty());
    zString title;
    ASSERT_TRUE(doc->info_string("Title", &title));
    EXPECT_STREQ(title.c_str(), "A");
}

// ---- against the library's own rasteriser

// The library's rasteriser limited to what the image device draws: CCITT
// images only.
class SplashImagesOnly : public SplashOutputDev {
public:
    // One grey byte per pixel, with rows padded to a multiple of 4 bytes. A row can thus be longer
    // than the width, and a reader must step by getRowSize.
    SplashImagesOnly() : SplashOutputDev(splashModeMono8, 4, false, white()) {}
    void drawChar(GfxState*, double, double, double, double, double, double, CharCode, int,
                  const Unicode*, int) override {}
    void stroke(GfxState*) override {}
    void fill(GfxState*) override {}
    void eoFill(GfxState*) override {}
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* map, bool interpolate, const int* mask,
                   bool inline_image) override {
        if (str->getKind() == strCCITTFax)
            SplashOutputDev::drawImage(state, ref, str, width, height, map, interpolate, mask,
                                       inline_image);
    }

private:
    // The paper, given to the base before any member of ours exists.
    static SplashColorPtr white() {
        // Static storage keeps the colour alive after the call, so the pointer handed to the base
        // stays valid.
        static SplashColor colour = {255, 255, 255, 255};
        return colour;
    }
};

// Returns an empty list when there is no archive, which the callers turn into a failure before
// they use the first entry.
std::vector<std::filesystem::path> issue_documents() {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = generated_archive::tiny_archive();
    if (dir.empty()) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".pdf" && e.path().filename() != "Manual.pdf")
            out.push_back(e.path());
    // A directory is walked in no fixed order; sorting makes the first document the same one on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

// A PNG of grey levels, for looking at a page.
void write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& grey) {
    device_test::write_rgb_png(path, width, height, [&](int x, int y) {
        const std::uint8_t v = grey[static_cast<std::size_t>(y) * width + x];
        return zColour(v, v, v);
    });
}

TEST(PDFLibrary, ScanPagesMatchTheLibraryRasteriser) {
    const auto documents = issue_documents();
    ASSERT_FALSE(documents.empty());
    auto doc = zPDFDocument::open(zString(documents[0].c_str()));
    ASSERT_GE(doc->page_count(), 2);
    double worst = 0, total = 0;
    long blocks = 0;
    for (int page = 1; page <= 2; ++page) {
        for (double dpi : {36.0, 72.0}) {
            SplashImagesOnly splash;
            // The rasteriser must be given its document before it draws the first page.
            splash.startDoc(doc->library_document());
            doc->render_page(splash, page, dpi);
            SplashBitmap* bitmap = splash.getBitmap();
            const int w = bitmap->getWidth(), h = bitmap->getHeight();
            // The size is taken from the library's bitmap, so both pictures lie on the same grid
            // and can be compared at equal coordinates.
            DepthSurface s(32, w, h + 1);
            // White like the rasteriser's paper, so places that the scan does not cover agree in
            // both.
            s.fill_bytes(0xFF);
            zPDFImageDev device(&s);
            doc->render_page(device, page, dpi);
            ASSERT_EQ(device.ccitt_images(), 1);
            // Only whole blocks count; a strip of less than 8 pixels at the right or the bottom is
            // left out.
            for (int by = 0; by + 8 <= h; by += 8)
                for (int bx = 0; bx + 8 <= w; bx += 8) {
                    double ours = 0, theirs = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x) {
                            ours += pdf_test::level_at(s, x, y);
                            theirs += bitmap->getDataPtr()[y * bitmap->getRowSize() + x];
                        }
                    // The difference of the two block means, in grey levels. Since whole blocks
                    // are summed first, detail that has merely moved within a block adds nothing.
                    const double d = std::fabs(ours - theirs) / 64;
                    worst = std::max(worst, d);
                    total += d;
                    ++blocks;
                }
        }
    }
    // Both average the scan; they differ in where a source pixel's edge falls,
    // by up to one destination pixel each way. On an 8 × 8 block such a shift
    // changes at most 15 of its 64 pixels: 15 × 255 / 64 < 60 levels.
    EXPECT_LT(total / blocks, 2.0) << "worst block " << worst;
    // A shift by one pixel both ways touches one row and one column of the block, 8 + 8 - 1 = 15
    // pixels, hence at most 59.8 levels.
    EXPECT_LT(worst, 60.0);
    // Puts the figures in the test report even when the test passes, so that a slow drift can be
    // followed.
    RecordProperty("mean_block_difference", std::to_string(total / blocks));
    RecordProperty("worst_block_difference", std::to_string(worst));
}

TEST(PDFLibrary, WritesAScanPageAt100Dpi) {
    const auto documents = issue_documents();
    ASSERT_FALSE(documents.empty());
    auto doc = zPDFDocument::open(zString(documents[0].c_str()));
    // Points to pixels at 100 dpi, rounded down: a width of 595 points gives 826 pixels.
    const int w = static_cast<int>(doc->page_width(1) * 100 / 72);
    const int h = static_cast<int>(doc->page_height(1) * 100 / 72);
    DepthSurface s(32, w, h + 1);
    s.fill_bytes(0xFF);
    zPDFImageDev device(&s);
    doc->render_page(device, 1, 100);
    // Sized for the page alone; the surface's extra row is not copied.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(pdf_test::level_at(s, x, y));
    write_png("scan_page_100dpi.png", w, h, grey);
    // The picture stays in the working directory to be looked at. The test itself asks only that
    // more than 1000 bytes were written.
    EXPECT_TRUE(std::filesystem::file_size("scan_page_100dpi.png") > 1000);
}

}  // namespace
