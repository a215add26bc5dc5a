// A document the sample generator's builder writes with words at known places,
// for the selection tests: four pages, each of four lines 60 points apart from
// baseline 700, each line three words set edge to edge and a fourth string far
// to the right on the same baseline.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/pdf_document.h"
#include "tools/mkarchive/scan_font.h"

namespace selection_words {

// "p1l0w0 p1l0w1 p1l0w2" (a blank ends the first two) and "p1l0far" on page 1's
// first line.
inline constexpr double font_size = 18;
inline constexpr double line_y[] = {700, 640, 580, 520};
inline constexpr double far_x = 400;

inline std::string word(int page, int line, int column) {
    return "p" + std::to_string(page) + "l" + std::to_string(line) +
           (column < 3 ? "w" + std::to_string(column) : std::string("far"));
}

// The run of a word and where it starts.
struct Placed {
    std::string text;
    double x;
};

inline std::vector<Placed> line_runs(int page, int line) {
    std::vector<Placed> out;
    double x = 72;
    for (int column = 0; column < 3; ++column) {
        const std::string text = word(page, line, column) + (column < 2 ? " " : "");
        out.push_back({text, x});
        x += mkarchive::text_width_pt(text, font_size);
    }
    out.push_back({word(page, line, 3), far_x});
    return out;
}

// The document, written once per test program; test programs run side by side
// each write their own and rename it into place.
inline const std::filesystem::path& words_document() {
    static const std::filesystem::path path = [] {
        mkarchive::ScanFont font;
        mkarchive::PdfDocumentBuilder builder("Words at known places", font);
        for (int page = 1; page <= 4; ++page) {
            mkarchive::PageContent content;
            for (int line = 0; line < 4; ++line)
                for (const Placed& p : line_runs(page, line)) {
                    mkarchive::TextRun run;
                    run.text = p.text;
                    run.x = p.x;
                    run.y = line_y[line];
                    run.size = font_size;
                    content.runs.push_back(run);
                }
            builder.add_page(content);
        }
        const std::filesystem::path file =
            std::filesystem::path(PDFVIEW_OUTPUT_DIR) / "selection-words.pdf";
        const std::filesystem::path own = file.string() + "." + std::to_string(getpid());
        std::ofstream(own, std::ios::binary) << builder.finish();
        std::filesystem::rename(own, file);
        return file;
    }();
    return path;
}

inline std::string line_text(int page, int line) {
    return word(page, line, 0) + " " + word(page, line, 1) + " " + word(page, line, 2);
}

}  // namespace selection_words
