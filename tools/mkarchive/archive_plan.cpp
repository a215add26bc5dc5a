/*
 * Plans a generated archive: which documents it has, the articles and pages of each, and where the
 * searchable test words go. make_plan plans the manual first, then one document per issue number
 * with a layout chosen by the archive size, and hands the finished list to plan_plants. Random
 * choices come from generators seeded with the option's seed, a salt and, for documents, the
 * number, so the draws of one document do not shift those of another. Within one generator the
 * order of draws is part of the result: adding, removing or moving one changes everything drawn
 * after it.
 */
#include "tools/mkarchive/archive_plan.h"

#include <algorithm>

#include "tools/mkarchive/issue_numbers.h"
#include "tools/mkarchive/manual_text.h"
#include "tools/mkarchive/text_model.h"

namespace mkarchive {
namespace {

// A minority of pages carry a plain text layer over the scan. Drawn from the page's own seed,
// so that the choice leaves the rest of the plan as it was.
bool plain_text_layer(uint64_t page_seed) {
    return Rng(page_seed, salt_of("text layer")).chance(200);
}

JpegKind pick_jpeg_kind(Rng& rng) {
    // One draw decides, against cumulative limits: 75 in 100 are baseline RGB, 12 baseline gray,
    // 10 progressive RGB and 3 progressive gray. A roll of 90, for example, fails the first two
    // tests and gives progressive RGB.
    unsigned roll = static_cast<unsigned>(rng.below(100));
    if (roll < 75) return JpegKind::baseline_rgb;
    if (roll < 87) return JpegKind::baseline_gray;
    if (roll < 97) return JpegKind::progressive_rgb;
    return JpegKind::progressive_gray;
}

// Page kinds and articles of a generated issue with page_count pages.
void plan_issue_pages(DocumentPlan& doc, int page_count, int min_article, int max_article, Rng& rng,
                      TextModel& titles) {
    // Article 0 covers just the cover page, so the generated articles are numbered from 1.
    ArticlePlan contents;
    contents.title = "Contents";
    contents.first_page = 1;
    contents.page_count = 1;
    doc.articles.push_back(contents);

    PagePlan cover;
    cover.kind = PageKind::cover;
    cover.columns = 2;
    cover.has_drawing = true;
    cover.article = 0;
    cover.article_end = true;
    // The seed has to be set before the next line, which derives the text layer from it.
    cover.seed = rng.next();
    cover.visible_text = plain_text_layer(cover.seed);
    doc.pages.push_back(cover);

    // Page numbers count from 1 while doc.pages counts from 0: page 2 is stored at index 1.
    int page = 2;
    while (page <= page_count) {
        ArticlePlan a;
        a.title = titles.title();
        a.byline = titles.byline();
        a.section = titles.section_tag();
        a.first_page = page;
        // Cut to the pages that are left, so the last article ends exactly on page_count. With 16
        // pages, an article starting on page 15 that draws 4 gets min(4, 2) = 2. The loop advances
        // only if min_article is at least 1.
        a.page_count = std::min(rng.range(min_article, max_article), page_count - page + 1);
        // Drawn once per article, so all its pages share the column count and the line_strings
        // setting.
        int columns = rng.chance(500) ? 3 : 2;
        bool line_strings = rng.chance(150);
        // Read before the push, when the size is still the index that the new article will get.
        int article = static_cast<int>(doc.articles.size());
        doc.articles.push_back(a);
        // The 0 is never used: the first page of an article is always a text page and sets this.
        int last_text_page = 0;
        for (int k = 0; k < a.page_count; ++k) {
            PagePlan p;
            p.article = article;
            p.columns = columns;
            p.line_strings = line_strings;
            p.seed = rng.next();
            p.visible_text = plain_text_layer(p.seed);
            if (k == 0) {
                p.kind = PageKind::article_start;
            } else if (rng.chance(120)) {
                // An advertisement keeps the number of the article it interrupts and counts
                // towards its pages.
                p.kind = PageKind::advertisement;
            } else {
                p.kind = PageKind::continuation;
            }
            if (p.kind != PageKind::advertisement) {
                p.has_picture = rng.chance(300);
                if (p.has_picture) p.picture = pick_jpeg_kind(rng);
                // A page with a picture is less likely to have a drawing too, so the picture has
                // to be decided first.
                p.has_drawing = rng.chance(p.has_picture ? 80 : 200);
                last_text_page = static_cast<int>(doc.pages.size());
            }
            doc.pages.push_back(p);
        }
        // For the pages start, continuation, advertisement the mark goes on the continuation, not
        // on the last page.
        doc.pages[static_cast<size_t>(last_text_page)].article_end = true;
        page += a.page_count;
    }
}

struct FixedPage {
    PageKind kind;
    int columns;
    bool line_strings;
    bool visible_text;
    int picture;  // -1 none, else a JpegKind
    bool drawing;
    // Index into the document's articles. Within a layout, a new article must be exactly one above
    // the highest so far.
    int article;
};

// The tiny archive's documents with PDFs show every kind of page the viewer must handle.
const std::vector<std::vector<FixedPage>>& tiny_layouts() {
    using K = PageKind;
    // The position in this list matches the position in tiny_pdf_issues(): the first layout
    // belongs to issue 1, the last to issue 100101. An issue added there needs a layout here, or
    // make_plan reads past the end.
    static const std::vector<std::vector<FixedPage>> layouts = {
        {{K::cover, 2, false, false, -1, true, 0},
         {K::article_start, 2, false, false, static_cast<int>(JpegKind::baseline_rgb), false, 1},
         {K::continuation, 2, true, true, static_cast<int>(JpegKind::baseline_gray), false, 1},
         {K::advertisement, 2, false, false, -1, false, 1}},
        {{K::cover, 2, false, true, -1, true, 0},
         {K::article_start, 3, false, false, static_cast<int>(JpegKind::progressive_rgb), true, 1},
         {K::article_start, 2, true, false, -1, true, 2}},
        {{K::cover, 2, false, false, -1, true, 0},
         {K::article_start, 3, false, true, static_cast<int>(JpegKind::progressive_gray), false, 1},
         {K::advertisement, 3, false, false, -1, false, 1},
         {K::continuation, 3, false, false, -1, false, 1}},
    };
    return layouts;
}

void plan_fixed_pages(DocumentPlan& doc, const std::vector<FixedPage>& pages, Rng& rng,
                      TextModel& titles) {
    for (size_t i = 0; i < pages.size(); ++i) {
        const FixedPage& f = pages[i];
        // The first page that names an article creates it. One page adds at most one article, so a
        // layout that skipped a number would index past the end below.
        if (f.article >= static_cast<int>(doc.articles.size())) {
            ArticlePlan a;
            a.title = f.article == 0 ? "Contents" : titles.title();
            // Drawn for the contents article as well, though its title is fixed.
            a.byline = titles.byline();
            a.section = titles.section_tag();
            a.first_page = static_cast<int>(i) + 1;
            // Counted up page by page below, advertisements included: article 1 of the first
            // layout ends with 3.
            a.page_count = 0;
            doc.articles.push_back(a);
        }
        ++doc.articles[static_cast<size_t>(f.article)].page_count;
        PagePlan p;
        p.kind = f.kind;
        p.columns = f.columns;
        p.line_strings = f.line_strings;
        p.visible_text = f.visible_text;
        p.has_picture = f.picture >= 0;
        if (p.has_picture) p.picture = static_cast<JpegKind>(f.picture);
        p.has_drawing = f.drawing;
        p.article = f.article;
        p.seed = rng.next();
        doc.pages.push_back(p);
    }
    // The last text page of an article is its end; an advertisement never is.
    for (size_t a = 0; a < doc.articles.size(); ++a) {
        // The forward scan keeps the last match. In the third layout the advertisement lies before
        // the final continuation, so index 3 gets the mark; in the first it comes last, so index 2
        // does. An article without text pages would stay at -1 and get none.
        int last = -1;
        for (size_t i = 0; i < doc.pages.size(); ++i)
            if (doc.pages[i].article == static_cast<int>(a) &&
                doc.pages[i].kind != PageKind::advertisement)
                last = static_cast<int>(i);
        if (last >= 0) doc.pages[static_cast<size_t>(last)].article_end = true;
    }
}

// The manual has fixed text and one page per section behind its cover. The generator is used only
// for the page seeds.
void plan_manual(DocumentPlan& doc, Rng& rng) {
    ArticlePlan contents;
    contents.title = "Contents";
    contents.fixed_text = manual_introduction();
    doc.articles.push_back(contents);
    PagePlan cover;
    cover.kind = PageKind::cover;
    cover.has_drawing = true;
    cover.article_end = true;
    cover.seed = rng.next();
    cover.visible_text = plain_text_layer(cover.seed);
    doc.pages.push_back(cover);
    const auto& sections = manual_sections();
    for (size_t i = 0; i < sections.size(); ++i) {
        ArticlePlan a;
        a.title = sections[i].title;
        a.section = "MANUAL";
        // Section 0 is on page 2, behind the cover, and is article 1, behind the contents.
        a.first_page = static_cast<int>(i) + 2;
        a.fixed_text = sections[i].text;
        doc.articles.push_back(a);
        PagePlan p;
        p.kind = PageKind::article_start;
        p.columns = 2;
        p.has_drawing = i % 2 == 1;
        p.article = static_cast<int>(i) + 1;
        p.article_end = true;
        p.seed = rng.next();
        p.visible_text = plain_text_layer(p.seed);
        doc.pages.push_back(p);
    }
}

void plan_plants(ArchivePlan& plan, const Vocabulary& vocab, uint64_t seed) {
    Rng rng(seed, salt_of("plants"));
    const auto& words = vocab.planted_words();
    std::vector<Plant> plants;
    // Pages refer to plants by index: single words come first, in vocabulary order, and the eight
    // phrases follow.
    for (const std::string& w : words) {
        Plant p;
        p.words = {w};
        p.query = w;
        plants.push_back(p);
    }
    for (int i = 0; i < 8; ++i) {
        Plant p;
        p.phrase = true;
        // Words with any character outside a to z are drawn again, so the loop needs a vocabulary
        // that has plain words in that range. A word may occur twice in one phrase.
        while (p.words.size() < 3) {
            const std::string& w = vocab.word_of_rank_at_least(rng, 3000);
            if (!std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                continue;
            p.words.push_back(w);
        }
        p.query = p.words[0] + " " + p.words[1] + " " + p.words[2];
        plants.push_back(p);
    }
    plan.plants = plants;

    // Issues in the index; in a tiny archive most plants go where there is a PDF to look at.
    std::vector<size_t> issues, with_pdf;
    for (size_t d = 0; d < plan.documents.size(); ++d) {
        // The manual gets no plants.
        if (plan.documents[d].number == kManualNumber) continue;
        issues.push_back(d);
        if (plan.documents[d].write_pdf) with_pdf.push_back(d);
    }
    for (size_t k = 0; k < plants.size(); ++k) {
        int targets = rng.range(1, 3);
        for (int t = 0; t < targets; ++t) {
            // The chance is drawn only for a tiny archive that has PDFs. Otherwise the pool is all
            // issues, those with a PDF among them.
            bool to_pdf = plan.size == ArchiveSize::tiny && !with_pdf.empty() && rng.chance(600);
            const std::vector<size_t>& pool = to_pdf ? with_pdf : issues;
            DocumentPlan& doc = plan.documents[pool[static_cast<size_t>(rng.below(pool.size()))]];
            // Rebuilt for every target, leaving out pages that already carry this plant. The same
            // issue may be picked again, but a page never holds a plant twice.
            std::vector<size_t> text_pages;
            for (size_t i = 0; i < doc.pages.size(); ++i) {
                PageKind kind = doc.pages[i].kind;
                if (kind != PageKind::article_start && kind != PageKind::continuation) continue;
                const auto& ps = doc.pages[i].plants;
                if (std::find(ps.begin(), ps.end(), static_cast<int>(k)) == ps.end())
                    text_pages.push_back(i);
            }
            // A target without a free page is dropped, not drawn again, so a plant can end up on
            // fewer pages than drawn. A two-page issue has one text page; a second hit by the same
            // plant finds nothing.
            if (text_pages.empty()) continue;
            size_t page = text_pages[static_cast<size_t>(rng.below(text_pages.size()))];
            doc.pages[page].plants.push_back(static_cast<int>(k));
        }
    }
}

}  // namespace

const std::vector<uint32_t>& tiny_pdf_issues() {
    // The order matters: the position of an issue selects its layout in tiny_layouts().
    static const std::vector<uint32_t> issues = {1, 2, 100101};
    return issues;
}

const std::vector<uint32_t>& cd_boundary_issues() {
    // Used only for membership, so the order is free.
    static const std::vector<uint32_t> issues = {80, 81, 140, 141, 188, 189, 236, 237, 250, 100202};
    return issues;
}

ArchivePlan make_plan(const PlanOptions& options, const Vocabulary& vocabulary) {
    ArchivePlan plan;
    plan.size = options.size;

    DocumentPlan manual;
    manual.number = kManualNumber;
    manual.write_pdf = options.pdfs;
    manual.text_salt = salt_of("manual");
    Rng manual_rng(options.seed, salt_of("plan"), kManualNumber);
    plan_manual(manual, manual_rng);
    plan.documents.push_back(manual);

    const auto& tiny_pdfs = tiny_pdf_issues();
    for (uint32_t number : all_issue_numbers()) {
        DocumentPlan doc;
        doc.number = number;
        // Widened to 64 bits before the shift: 100202 shifted by 20 no longer fits in 32.
        // Different numbers always give different salts.
        doc.text_salt = salt_of("issue") ^ (uint64_t{number} << 20);
        Rng rng(options.seed, salt_of("plan"), number);
        TextModel titles(vocabulary, options.seed, salt_of("titles") + number);
        switch (options.size) {
            case ArchiveSize::tiny: {
                auto it = std::find(tiny_pdfs.begin(), tiny_pdfs.end(), number);
                if (it != tiny_pdfs.end()) {
                    doc.write_pdf = options.pdfs;
                    // The offset in the list picks the layout: issue 2 has offset 1 and gets a
                    // cover and two article starts.
                    plan_fixed_pages(doc,
                                     tiny_layouts()[static_cast<size_t>(it - tiny_pdfs.begin())],
                                     rng, titles);
                } else {
                    // A cover and one or two further pages.
                    plan_issue_pages(doc, rng.range(2, 3), 1, 2, rng, titles);
                }
                break;
            }
            case ArchiveSize::small:
                doc.write_pdf = options.pdfs;
                plan_issue_pages(doc, rng.range(8, 16), 1, 4, rng, titles);
                break;
            case ArchiveSize::full:
                doc.write_pdf = options.pdfs;
                plan_issue_pages(doc, rng.range(120, 220), 2, 6, rng, titles);
                break;
        }
        plan.documents.push_back(std::move(doc));
    }
    // Needs every document with its pages and write_pdf already set, since it chooses among them.
    plan_plants(plan, vocabulary, options.seed);
    // Done after planting, because write_pdf steers where plants go in a tiny archive. This way
    // the option adds PDFs without moving a single plant.
    if (options.size == ArchiveSize::tiny && options.cd_boundary_pdfs) {
        const auto& extra = cd_boundary_issues();
        for (DocumentPlan& doc : plan.documents)
            if (std::find(extra.begin(), extra.end(), doc.number) != extra.end())
                doc.write_pdf = options.pdfs;
    }
    return plan;
}

}  // namespace mkarchive
