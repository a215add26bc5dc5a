// The shape of the archive before any text is written: which documents exist, how many pages
// each has and what kind each page is, the articles with their titles and page spans, and
// where the ground-truth words and phrases are planted. Everything follows from the seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkarchive/page_content.h"
#include "tools/mkarchive/vocabulary.h"

namespace mkarchive {

enum class ArchiveSize { tiny, small, full };

struct PagePlan {
    PageKind kind = PageKind::continuation;
    int columns = 2;
    bool line_strings = false;  // one string per line instead of one per word
    bool visible_text = false;  // the text layer over the scan is plain, not invisible
    bool has_picture = false;
    JpegKind picture = JpegKind::baseline_rgb;
    bool has_drawing = false;
    int article = 0;           // index of the article the page belongs to
    bool article_end = false;  // last page of its article: filled only partly
    uint64_t seed = 0;
    std::vector<int> plants;  // indexes into ArchivePlan::plants, planted near the page's top
};

struct ArticlePlan {
    std::string title;
    std::string byline;
    std::string section;
    int first_page = 1;
    int page_count = 1;
    std::string fixed_text;  // the manual's sections; empty for generated prose
};

struct DocumentPlan {
    uint32_t number = 0;
    bool write_pdf = false;
    std::vector<PagePlan> pages;
    std::vector<ArticlePlan> articles;
    uint64_t text_salt = 0;
};

struct Plant {
    bool phrase = false;
    std::vector<std::string> words;  // as drawn, in order
    std::string query;               // the index words, space separated
};

struct ArchivePlan {
    ArchiveSize size = ArchiveSize::tiny;
    std::vector<DocumentPlan> documents;  // the manual first, then 1-250, then the sister issues
    std::vector<Plant> plants;
};

struct PlanOptions {
    ArchiveSize size = ArchiveSize::tiny;
    uint64_t seed = 1;
    bool pdfs = true;  // write PDFs (for full: only when asked)
    // tiny: the CD boundary issues get PDFs too; chosen after everything else, so that the
    // index and the ground truth stay those of the same seed without them.
    bool cd_boundary_pdfs = false;
};

ArchivePlan make_plan(const PlanOptions& options, const Vocabulary& vocabulary);

// Issues that get PDFs in a tiny archive.
const std::vector<uint32_t>& tiny_pdf_issues();
// The issues either side of each change of CD, and the last sister issue (which the main
// magazine's first follows): a tiny archive in CD folders gets their PDFs too, so that paging
// crosses from one disc to the next.
const std::vector<uint32_t>& cd_boundary_issues();

}  // namespace mkarchive
