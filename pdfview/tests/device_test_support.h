#pragma once
// Helpers of the page output device tests: an owner whose answers the test
// sets, the generator's test documents, pages rendered by our device and by the
// library's own rasteriser, block means, and PNG files to look at.

#include <Object.h>
//
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <gtest/gtest.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "pdfview/pdf_library.h"
#include "pdfview/pdf_output_dev.h"
#include "pdfview/tests/pdf_test_support.h"
#include "platform/png_writer.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "tools/mkarchive/pdf_writer.h"
#include "tools/tests/generated_archive.h"

namespace device_test {

// An owner whose answers are fields; it records what the device hands it.
class Owner : public zPDFDeviceOwner {
public:
    void place_page(int width, int height) override { placed.push_back({width, height}); }
    bool get_font_smoothing() const override { return smoothing; }
    zSurfaceBase* get_smoothing_surface() override { return smoothing_surface; }
    bool page_has_hits() const override { return has_hits; }
    bool marks_hits() const override { return marking; }
    bool match_highlight(const zString& text) override {
        ++highlight_asks;
        return highlight ? highlight(text) : false;
    }
    bool is_collecting() const override { return collecting; }
    zRectangle get_selection() const override { return selection; }
    bool is_right_page() const override { return right_page; }
    int get_left_page_width() const override { return left_page_width; }
    void append_text(const zString& text, const zRectangle& box) override {
        collected.push_back({std::string(text.c_str(), text.length()), box});
    }

    struct Size {
        int width, height;
    };
    struct Collected {
        std::string text;
        zRectangle box;
    };
    std::vector<Size> placed;
    bool smoothing = false;
    zSurfaceBase* smoothing_surface = nullptr;
    bool has_hits = false;
    bool marking = false;
    std::function<bool(const zString&)> highlight;
    int highlight_asks = 0;
    bool collecting = false;
    zRectangle selection;
    bool right_page = false;
    int left_page_width = 0;
    std::vector<Collected> collected;
};

inline const zColour paper(255, 255, 255);

// The generator's test documents, made once per test program.
inline std::filesystem::path test_document(const std::string& name) {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/pdfview-docs-XXXXXX";
        std::filesystem::path d = mkdtemp(pattern) ? pattern : "";
        if (!d.empty()) {
            const std::string command =
                std::string(MKPDFTEST_PATH) + " --out " + d.string() + " > /dev/null";
            if (std::system(command.c_str()) != 0) d.clear();
        }
        // Removed when the program ends.
        static struct Remove {
            std::filesystem::path dir;
            ~Remove() {
                std::error_code ec;
                if (!dir.empty()) std::filesystem::remove_all(dir, ec);
            }
        } remove{d};
        return d;
    }();
    return dir.empty() ? std::filesystem::path() : dir / name;
}

inline std::unique_ptr<zPDFDocument> open(const std::filesystem::path& path) {
    return zPDFDocument::open(zString(path.c_str()));
}

// A page rendered by the device onto a 32-bit target of the page's size.
struct Rendered {
    std::unique_ptr<pdf_test::DepthSurface> target;
    std::unique_ptr<zPDFOutputDev> device;
    int width = 0, height = 0;
};

inline int page_pixels(double points, double dpi) {
    return static_cast<int>(points * dpi / 72.0);
}

// The page surface's colour at a pixel.
inline zColour colour_at(zSurfaceBase& s, int x, int y) {
    auto& surface = dynamic_cast<zSurface&>(s);
    std::uint8_t r, g, b;
    vxp::unpack_colour(surface.get_pixel_format(), surface.get_draw_target()->pixel_at(x, y), &r,
                       &g, &b);
    return zColour(r, g, b);
}

inline bool same(const zColour& a, const zColour& b) {
    return a.get_red() == b.get_red() && a.get_green() == b.get_green() &&
           a.get_blue() == b.get_blue();
}

inline std::string describe(const zColour& c) {
    return "(" + std::to_string(c.get_red()) + ", " + std::to_string(c.get_green()) + ", " +
           std::to_string(c.get_blue()) + ")";
}

// Pixels of the rectangle [left, right) × [top, bottom) that have the colour.
inline long count_colour(zSurfaceBase& s, int left, int top, int right, int bottom,
                         const zColour& c) {
    long n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, s.get_height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, s.get_width()); ++x)
            if (same(colour_at(s, x, y), c)) ++n;
    return n;
}

// Pixels that are not the paper's colour.
inline long count_ink(zSurfaceBase& s, int left, int top, int right, int bottom) {
    const long all =
        static_cast<long>(std::max(0, std::min(right, s.get_width()) - std::max(left, 0))) *
        std::max(0, std::min(bottom, s.get_height()) - std::max(top, 0));
    return all - count_colour(s, left, top, right, bottom, paper);
}

// The grey level of a pixel: the mean of its channels.
inline double grey_at(zSurfaceBase& s, int x, int y) {
    const zColour c = colour_at(s, x, y);
    return (c.get_red() + c.get_green() + c.get_blue()) / 3.0;
}

// The library's own rasteriser in RGB. Its Times-Roman is the face our fonts
// use for it; named here, the library does not look it up through fontconfig,
// whose default configuration would then stay allocated to the process's end.
class Splash : public SplashOutputDev {
public:
    Splash() : SplashOutputDev(splashModeRGB8, 4, false, white()) {
        static const bool named = [] {
            const display_test::ProgramResult r =
                display_test::run_program({"fc-match", "-f", "%{file}", "Times New Roman"});
            if (r.status != 0 || r.out.empty() || !globalParams) return false;
            const GooString name("Times-Roman"), file(r.out);
            globalParams->addFontFile(&name, &file);
            return true;
        }();
        EXPECT_TRUE(named) << "no file for Times-Roman";
    }

private:
    // The paper, given to the base before any member of ours exists.
    static SplashColorPtr white() {
        static SplashColor colour = {255, 255, 255, 255};
        return colour;
    }
};

// Every page of the tiny archive's issues (the manual left out).
inline std::vector<std::filesystem::path> issue_documents() {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = generated_archive::tiny_archive();
    if (dir.empty()) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".pdf" && e.path().filename() != "Manual.pdf")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// An RGB PNG of width × height pixels, pixel(x, y) giving each zColour.
template <class Pixel>
void write_rgb_png(const std::string& path, int width, int height, Pixel pixel) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const zColour c = pixel(x, y);
            rgb.push_back(c.get_red());
            rgb.push_back(c.get_green());
            rgb.push_back(c.get_blue());
        }
    std::ofstream(path, std::ios::binary) << vxp::encode_png_rgb(width, height, rgb);
}

// The surface's top-left width × height as a PNG.
inline void write_png(const std::string& path, zSurfaceBase& s, int width, int height) {
    write_rgb_png(path, width, height, [&](int x, int y) { return colour_at(s, x, y); });
}

}  // namespace device_test
