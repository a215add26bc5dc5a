// What one PDF page holds: the strings of its text layer, the graphics of its scanned image and
// its pictures. Text positions are PDF points (origin bottom left); image graphics are pixels of
// the 300 dpi page image (origin top left).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkarchive {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr int kImageDpi = 300;
constexpr int kImageWidth = 2550;
constexpr int kImageHeight = 3300;

inline int px_of_pt(double pt) {
    return static_cast<int>(pt * kImageDpi / 72.0 + 0.5);
}
inline int px_of_y(double y_pt) {
    return px_of_pt(kPageHeight - y_pt);
}
inline double pt_of_px(double px) {
    return px * 72.0 / kImageDpi;
}

// One drawn string.
struct TextRun {
    std::string text;     // Windows-1252
    double x = 0, y = 0;  // start of the baseline
    double size = 10;     // font size
    double hscale = 1;    // horizontal scaling, 1 = normal
    bool invisible = false;
    bool scanned = true;  // printed into the page image from this run (else a graphic shows it)
};

enum class GraphicKind { fill_rect, frame_rect, line, circle, text, dotted_line, drawing };

struct Graphic {
    GraphicKind kind;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle or end points; circle: centre and radius in x1
    int width = 3;                       // stroke width in pixels
    int scale = 1;                       // text: size of a font cell in pixels
    bool white = false;                  // draw white on black
    std::string text;
    uint64_t seed = 0;  // drawing: the figure to draw
};

enum class JpegKind { baseline_rgb, baseline_gray, progressive_rgb, progressive_gray };

struct Picture {
    JpegKind kind = JpegKind::baseline_rgb;
    int width_px = 0, height_px = 0;
    uint64_t seed = 0;
    double x = 0, y = 0, w = 0, h = 0;  // box on the page, points, (x, y) its lower left corner
};

enum class PageKind { cover, article_start, continuation, advertisement };

struct PageContent {
    PageKind kind = PageKind::continuation;
    std::vector<TextRun> runs;  // in drawing order, which is also the index's word order
    std::vector<Graphic> graphics;
    std::vector<Picture> pictures;
    uint64_t image_seed = 0;  // speckle
};

}  // namespace mkarchive
