// Lays out the pages of one document: text columns with headlines, pictures, line drawings and
// captions, the cover with its contents list, and advertisement pages. The result of each page
// is a PageContent; the order of its text runs is the order of the index's words.
#pragma once

#include <deque>
#include <memory>

#include "tools/mkarchive/archive_plan.h"
#include "tools/mkarchive/page_content.h"
#include "tools/mkarchive/text_model.h"

namespace mkarchive {

class DocumentComposer {
public:
    DocumentComposer(const Vocabulary& vocabulary, const ArchivePlan& plan,
                     const DocumentPlan& document, uint64_t seed);

    // Pages must be composed in order, from 0.
    PageContent compose_page(size_t index);

private:
    struct Placed {
        std::string text;
        double x;
    };
    struct Interval {
        double top, bottom;
    };

    void compose_cover(const PagePlan& page, Rng& rng, PageContent& out);
    void compose_text_page(const PagePlan& page, Rng& rng, PageContent& out);
    void compose_advertisement(const PagePlan& page, Rng& rng, PageContent& out);

    // Flows body text into the columns' free intervals; returns the lines used.
    int flow(const std::vector<double>& column_x, double column_width,
             std::vector<std::vector<Interval>>& free, double size, int budget, bool line_strings,
             PageContent& out);
    int capacity(const std::vector<std::vector<Interval>>& free, double size) const;
    void emit_line(const std::vector<Placed>& line, double y, double size, bool line_strings,
                   PageContent& out);
    void caption(double x, double top, double width, bool line_strings, PageContent& out,
                 double& bottom);
    void bitmap_words(const std::string& line, int x, int y, int scale, PageContent& out);
    void running_header(const PagePlan& page, PageContent& out);
    void page_number(PageContent& out);

    void begin_article(int article);
    bool next_word(Word& word);
    bool peek_word(Word*& word);
    // Planted words not yet drawn, the one waiting in the look-ahead included.
    bool inserts_pending() const { return !inserts_.empty() || (has_peeked_ && peeked_insert_); }

    const ArchivePlan& plan_;
    const DocumentPlan& doc_;
    uint64_t seed_;
    TextModel prose_;
    TextModel extras_;
    std::unique_ptr<FixedText> fixed_;
    int article_ = -1;
    bool has_peeked_ = false;
    bool peeked_insert_ = false;
    bool from_insert_ = false;
    Word peeked_;
    struct Insert {
        int countdown;
        Word word;
    };
    std::deque<Insert> inserts_;
    size_t page_index_ = 0;
    int figure_count_ = 0;
};

}  // namespace mkarchive
