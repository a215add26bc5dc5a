/*
 * Turns the plan of a page into positioned text runs, bitmap graphics and pictures. compose_page
 * queues the planted words, hands over to one of three page composers and then checks that the
 * queue has emptied. Body text is pulled by flow through peek_word and next_word, so an article's
 * words carry on from page to page and the pages must be composed in ascending order. Text is
 * placed in points with y rising from the foot of the page, graphics in pixels with y falling from
 * its head.
 */
#include "tools/mkarchive/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/mkarchive/bitmap_font.h"
#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/issue_numbers.h"

namespace mkarchive {
namespace {

// Page margins and column gap in points. As y rises upwards, kTop is the larger number, and an
// interval's top is above its bottom in value too.
constexpr double kLeft = 54, kRight = 558, kTop = 738, kBottom = 66, kGutter = 14;
constexpr double kIndent = 12;

const char* const kMonths[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                               "MAY",       "JUNE",     "JULY",     "AUGUST",
                               "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

std::string magazine_name(uint32_t number) {
    if (number == kManualNumber) return "VELLIX ARCHIVE";
    return is_sister(number) ? "THE QUENFOLD REVIEW" : "VELLIX MAGAZINE";
}

std::string issue_line(uint32_t number) {
    if (number == kManualNumber) return "ONLINE MANUAL";
    std::string date = issue_date(number);
    // Relies on the fixed "YYYY-MM-DD" form of issue_date: the year is the first four characters,
    // the month the two from position 5.
    int year = std::atoi(date.substr(0, 4).c_str());
    int month = std::atoi(date.substr(5, 2).c_str());
    char buf[80];
    if (is_sister(number)) {
        uint32_t m = number - 100000;
        std::snprintf(buf, sizeof buf, "VOLUME %u NUMBER %u - %s %d", m / 100, m % 100,
                      kMonths[month - 1], year);
    } else {
        std::snprintf(buf, sizeof buf, "ISSUE %u - %s %d", number, kMonths[month - 1], year);
    }
    return buf;
}

// The pieces between single spaces, in order (a doubled space gives an empty piece).
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        // After the last piece this lands one past the end of the text, which ends the loop.
        start = end + 1;
    }
    return words;
}

Graphic rect(GraphicKind kind, int x0, int y0, int x1, int y1, int width = 3) {
    Graphic g;
    g.kind = kind;
    g.x0 = x0;
    g.y0 = y0;
    g.x1 = x1;
    g.y1 = y1;
    g.width = width;
    return g;
}

Graphic bitmap_text(const std::string& text, int x, int y, int scale, bool white = false) {
    Graphic g;
    g.kind = GraphicKind::text;
    g.x0 = x;
    g.y0 = y;
    g.scale = scale;
    g.white = white;
    g.text = text;
    return g;
}

// Removes [bottom, top] from a column's free intervals.
void subtract(std::vector<std::pair<double, double>>& intervals, double top, double bottom) {
    std::vector<std::pair<double, double>> out;
    for (auto [t, b] : intervals) {
        // An interval that merely touches the removed range is kept whole.
        if (bottom >= t || top <= b) {
            out.push_back({t, b});
            continue;
        }
        // Up to two pieces survive. Removing 500 to 300 from {738, 66} leaves {738, 500} and {300,
        // 66}; an interval covered completely leaves nothing.
        if (t > top) out.push_back({t, top});
        if (bottom > b) out.push_back({bottom, b});
    }
    intervals = out;
}

}  // namespace

// Prose and extras get different salts, so the number of words drawn for captions and
// advertisements does not shift the article text.
DocumentComposer::DocumentComposer(const Vocabulary& vocabulary, const ArchivePlan& plan,
                                   const DocumentPlan& document, uint64_t seed)
    : plan_(plan),
      doc_(document),
      seed_(seed),
      prose_(vocabulary, seed, document.text_salt),
      extras_(vocabulary, seed, document.text_salt ^ salt_of("extras")) {}

// Does nothing while the article stays the same, so its text continues on the next page. On a
// change, fixed text must be used up, including a word that was peeked but not taken; generated
// prose has no end, and a word held from it is simply dropped.
void DocumentComposer::begin_article(int article) {
    if (article == article_) return;
    Word rest;
    if (fixed_ && (has_peeked_ || fixed_->next(rest)))
        throw std::logic_error("a section of fixed text does not fit its pages");
    article_ = article;
    has_peeked_ = false;
    const std::string& text = doc_.articles[static_cast<size_t>(article)].fixed_text;
    if (text.empty()) {
        fixed_.reset();
        prose_.start_paragraph();
    } else {
        fixed_ = std::make_unique<FixedText>(text);
    }
}

// Gives out words in order of priority: a peeked word, then a planted word that is due, then the
// article's own text. The countdown is the number of article words that still go before the
// planted one, so 2 lets two through first. Returns false when fixed text has run out.
bool DocumentComposer::next_word(Word& word) {
    if (has_peeked_) {
        word = std::move(peeked_);
        has_peeked_ = false;
        return true;
    }
    if (!inserts_.empty() && inserts_.front().countdown == 0) {
        word = inserts_.front().word;
        inserts_.pop_front();
        from_insert_ = true;
        return true;
    }
    from_insert_ = false;
    if (!inserts_.empty()) --inserts_.front().countdown;
    if (fixed_) return fixed_->next(word);
    return prose_.next(word);
}

// Holds one word back so that flow can measure it before deciding on the line. The pointer refers
// to the held word itself, whose text next_word moves away. peeked_insert_ remembers whether that
// word was a planted one, because it has already left the queue.
bool DocumentComposer::peek_word(Word*& word) {
    if (!has_peeked_) {
        if (!next_word(peeked_)) return false;
        has_peeked_ = true;
        peeked_insert_ = from_insert_;
    }
    word = &peeked_;
    return true;
}

PageContent DocumentComposer::compose_page(size_t index) {
    const PagePlan& page = doc_.pages[index];
    // page_number reads this later, so it has to be set before a page composer runs.
    page_index_ = index;
    Rng rng(seed_, page.seed, salt_of("layout"));
    PageContent out;
    out.kind = page.kind;
    out.image_seed = page.seed;
    begin_article(page.article);

    // Planted words go in a few words after the top of the page, so that they land on it.
    int countdown = rng.range(2, 6);
    for (int k : page.plants) {
        const Plant& plant = plan_.plants[static_cast<size_t>(k)];
        for (size_t i = 0; i < plant.words.size(); ++i) {
            std::string text = plant.words[i];
            if (!plant.phrase) {
                // Single words are varied in print, while a phrase keeps its words as planned. The
                // forms with an added "s" and the changed capitals still count as the same query
                // word.
                switch (rng.below(5)) {
                    case 1:
                        text = capitalized(text);
                        break;
                    case 2:
                        text += "'s";
                        break;
                    case 3:
                        text += "\x92s";
                        break;
                    case 4:
                        text = upper_cased(text);
                        break;
                    default:
                        break;
                }
            }
            // The words of a phrase after the first have countdown 0, so they follow at once and
            // no article word can come between them.
            inserts_.push_back({i == 0 ? countdown : 0, Word{text, false}});
        }
        countdown = rng.range(1, 3);
    }

    switch (page.kind) {
        case PageKind::cover:
            compose_cover(page, rng, out);
            break;
        case PageKind::advertisement:
            compose_advertisement(page, rng, out);
            break;
        default:
            compose_text_page(page, rng, out);
            break;
    }
    // Catches a planted word that found no room, which would otherwise slip onto the next page.
    // Advertisements take no words from the queue, so a plant on such a page ends here as well.
    if (inserts_pending()) throw std::logic_error("planted words did not fit their page");
    // Runs marked as scanned follow the page's setting. The advertisement's runs clear that mark
    // and so keep the invisibility they were given.
    for (TextRun& run : out.runs)
        if (run.scanned) run.invisible = !page.visible_text;
    return out;
}

int DocumentComposer::capacity(const std::vector<std::vector<Interval>>& free, double size) const {
    const double lead = size * 1.22;
    int lines = 0;
    for (const auto& column : free)
        for (const Interval& iv : column) {
            double first = iv.top - size;
            double last = iv.bottom + size * 0.3;
            if (first >= last) lines += 1 + static_cast<int>((first - last) / lead);
        }
    return lines;
}

void DocumentComposer::emit_line(const std::vector<Placed>& line, double y, double size,
                                 bool line_strings, PageContent& out) {
    if (line.empty()) return;
    // A joined line keeps just the first word's x, and the spaces in the string replace the other
    // positions. That suits words set one space apart; a line with a wider gap in it needs
    // separate runs.
    if (line_strings) {
        TextRun run;
        run.x = line.front().x;
        run.y = y;
        run.size = size;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i) run.text += ' ';
            run.text += line[i].text;
        }
        out.runs.push_back(std::move(run));
        return;
    }
    for (const Placed& p : line) {
        TextRun run;
        run.text = p.text;
        run.x = p.x;
        run.y = y;
        run.size = size;
        out.runs.push_back(std::move(run));
    }
}

// Fills the free intervals column by column from top to bottom and returns the number of lines
// set. It stops when the budget is spent, the text ends or the room runs out.
int DocumentComposer::flow(const std::vector<double>& column_x, double column_width,
                           std::vector<std::vector<Interval>>& free, double size, int budget,
                           bool line_strings, PageContent& out) {
    const double lead = size * 1.22;
    const double space = text_width_pt(" ", size);
    int used = 0;
    for (size_t c = 0; c < column_x.size(); ++c) {
        const double left = column_x[c], right = column_x[c] + column_width;
        for (const Interval& iv : free[c]) {
            for (double y = iv.top - size; y >= iv.bottom + size * 0.3; y -= lead) {
                // The budget is exceeded as long as planted words are waiting, since they have to
                // land on this page.
                if (used >= budget && !inserts_pending()) return used;
                std::vector<Placed> line;
                double x = left;
                Word* w = nullptr;
                if (!peek_word(w)) {
                    return used;
                }
                if (w->paragraph_start) x += kIndent;
                while (peek_word(w)) {
                    // A new paragraph ends the current line, but may open an empty one; without
                    // the test for an empty line the loop would set blank lines without taking a
                    // word.
                    if (!line.empty() && w->paragraph_start) break;
                    double ww = text_width_pt(w->text, size);
                    // A word wider than the column is still set when it is alone on the line,
                    // otherwise it would hold up the text for good.
                    if (!line.empty() && x + ww > right) break;
                    Word taken;
                    // The width was measured before this call, because w points to the held word
                    // that is moved out here.
                    next_word(taken);
                    line.push_back({std::move(taken.text), x});
                    x += ww + space;
                }
                emit_line(line, y, size, line_strings, out);
                ++used;
            }
        }
    }
    return used;
}

void DocumentComposer::caption(double x, double top, double width, bool line_strings,
                               PageContent& out, double& bottom) {
    const double size = 8, lead = 9.6;
    // The count runs on through the whole document, so figures are numbered in the order in which
    // their captions are set.
    std::vector<std::string> words = {"Figure", std::to_string(++figure_count_) + "."};
    for (std::string& w : extras_.caption_words(extras_.rng().range(4, 12))) words.push_back(w);
    const double space = text_width_pt(" ", size);
    double y = top - size;
    size_t i = 0;
    // Words that do not fit into three lines are dropped, which keeps the caption within the 40
    // points that the page composer reserves under a picture.
    for (int lines = 0; lines < 3 && i < words.size(); ++lines, y -= lead) {
        std::vector<Placed> line;
        double cx = x;
        while (i < words.size()) {
            double ww = text_width_pt(words[i], size);
            if (!line.empty() && cx + ww > x + width) break;
            line.push_back({words[i], cx});
            cx += ww + space;
            ++i;
        }
        emit_line(line, y, size, line_strings, out);
    }
    // y has already moved on by one line, so the leading is added back. With top 100 and three
    // lines the baselines are 92, 82.4 and 72.8, and the bottom is 69.6.
    bottom = y + lead - size * 0.4;
}

// Drawn purely as bitmap graphics without text runs, so the repeated header adds no words to the
// page's text. Both variants stay above kTop, where the body begins.
void DocumentComposer::running_header(const PagePlan& page, PageContent& out) {
    const int left = px_of_pt(kLeft), right = px_of_pt(kRight);
    const std::string label = issue_line(doc_.number);
    const int scale = 3;
    const int label_width = bitmap_text_width(label, scale);
    if (page.kind == PageKind::article_start) {
        const std::string& tag = doc_.articles[static_cast<size_t>(page.article)].section;
        int w = bitmap_text_width(tag, scale) + 24;
        out.graphics.push_back(
            rect(GraphicKind::fill_rect, left, px_of_y(768), left + w, px_of_y(750)));
        out.graphics.push_back(bitmap_text(tag, left + 12, px_of_y(768) + 9, scale, true));
        out.graphics.push_back(
            rect(GraphicKind::fill_rect, left, px_of_y(746), right, px_of_y(740)));
    } else {
        out.graphics.push_back(bitmap_text(magazine_name(doc_.number), left, px_of_y(762), scale));
        out.graphics.push_back(rect(GraphicKind::line, left, px_of_y(748), right, px_of_y(748), 3));
    }
    out.graphics.push_back(bitmap_text(label, right - label_width, px_of_y(762), scale));
}

void DocumentComposer::page_number(PageContent& out) {
    // Printed page numbers leave out the two cover pages, as the magazine's own did.
    if (page_index_ < 2) return;
    // The third page, index 2, is printed as 1.
    std::string n = std::to_string(page_index_ - 1);
    const int scale = 4;
    out.graphics.push_back(
        bitmap_text(n, kImageWidth / 2 - bitmap_text_width(n, scale) / 2, px_of_y(40), scale));
}

void DocumentComposer::compose_cover(const PagePlan& page, Rng& rng, PageContent& out) {
    // Masthead: the magazine's name white on a black band.
    const std::string name = magazine_name(doc_.number);
    const int band_left = px_of_pt(36), band_right = px_of_pt(576);
    const int band_top = px_of_y(760), band_bottom = px_of_y(640);
    out.graphics.push_back(
        rect(GraphicKind::fill_rect, band_left, band_top, band_right, band_bottom));
    // A character takes 6 units of the scale in width, so this is the largest whole scale at which
    // the name fits the band with 120 pixels to spare, but at most 24.
    int scale = std::min(24, (band_right - band_left - 120) / (static_cast<int>(name.size()) * 6));
    int w = bitmap_text_width(name, scale);
    out.graphics.push_back(bitmap_text(name, (kImageWidth - w) / 2,
                                       (band_top + band_bottom) / 2 - scale * 7 / 2, scale, true));
    const std::string line = issue_line(doc_.number);
    out.graphics.push_back(
        bitmap_text(line, (kImageWidth - bitmap_text_width(line, 6)) / 2, px_of_y(628), 6));

    // Contents list: every article after this one with its first page.
    TextRun heading;
    heading.text = "In This Issue";
    heading.size = 16;
    heading.x = kLeft;
    heading.y = 585;
    // One run per word, each moved on by the width of the word before it and a space.
    for (const std::string& w : {std::string("In"), std::string("This"), std::string("Issue")}) {
        TextRun r = heading;
        r.text = w;
        out.runs.push_back(r);
        heading.x += text_width_pt(w + " ", 16);
    }
    const double list_top = 570, list_bottom = 80, lead = 14;
    const double col_width = 246;
    const double col_x[2] = {kLeft, 312};
    int column = 0;
    double y = list_top - 11;
    for (size_t a = 1; a < doc_.articles.size(); ++a) {
        // The first baseline is 559 and the step 14, so a column takes 35 entries. When the second
        // column is full, the remaining articles are left out.
        if (y < list_bottom) {
            if (column == 1) break;
            column = 1;
            y = list_top - 11;
        }
        const ArticlePlan& art = doc_.articles[a];
        std::string num = std::to_string(art.first_page);
        double size = 11;
        double num_w = text_width_pt(num, size);
        double title_w = text_width_pt(art.title, size);
        double room = col_width - num_w - 18;
        if (title_w > room) {
            // Width grows in proportion to size, so one division makes the title fit: with 216
            // points of room and a width of 300, size 11 becomes 7.92. Below 6 points it is not
            // reduced further.
            size = std::max(6.0, size * room / title_w);
            num_w = text_width_pt(num, size);
        }
        std::vector<Placed> words;
        double x = col_x[column];
        for (const std::string& w : split_words(art.title)) {
            words.push_back({w, x});
            x += text_width_pt(w + " ", size);
        }
        // The page number is aligned to the right edge of the column. That gap is why the line is
        // emitted as separate words.
        words.push_back({num, col_x[column] + col_width - num_w});
        emit_line(words, y, size, false, out);
        Graphic dots = rect(GraphicKind::dotted_line, px_of_pt(x + 2), px_of_y(y),
                            px_of_pt(col_x[column] + col_width - num_w - 4), px_of_y(y));
        out.graphics.push_back(dots);
        y -= lead;
    }

    // The editorial (or the manual's introduction) in the right column, below the list's
    // overflow; a line drawing under the list.
    double right_top = column == 1 ? y + 4 : list_top;
    // The drawing needs a list that stayed in the left column and left more than about 150 points
    // free beneath it.
    if (column == 0 && y - 20 > list_bottom + 150) {
        Graphic d;
        d.kind = GraphicKind::drawing;
        d.x0 = px_of_pt(kLeft);
        d.y0 = px_of_y(y - 10);
        d.x1 = px_of_pt(kLeft + col_width);
        d.y1 = px_of_y(list_bottom);
        d.seed = page.seed;
        out.graphics.push_back(d);
    }
    std::vector<std::vector<Interval>> free = {{{right_top, kBottom}}};
    const double size = 10;
    int cap = capacity(free, size);
    // Between 40 and 100 percent of the room is filled, so covers differ in length. The minimum of
    // 3 is just a budget; flow still stops where the space ends.
    int budget = std::max(3, static_cast<int>(cap * rng.uniform(0.4, 1.0)));
    flow({312}, col_width, free, size, budget, false, out);
}

void DocumentComposer::compose_text_page(const PagePlan& page, Rng& rng, PageContent& out) {
    const int cols = page.columns;
    const double size = cols == 3 ? 10 : 11;
    // The text area is 504 points wide: two columns get (504 - 14) / 2 = 245 each, three get (504
    // - 28) / 3, about 158.7.
    const double col_w = (kRight - kLeft - (cols - 1) * kGutter) / cols;
    std::vector<double> col_x;
    for (int c = 0; c < cols; ++c) col_x.push_back(kLeft + c * (col_w + kGutter));

    running_header(page, out);
    double body_top = kTop;
    if (page.kind == PageKind::article_start) {
        const ArticlePlan& art = doc_.articles[static_cast<size_t>(page.article)];
        double ts = 24;
        double tw = text_width_pt(art.title, ts);
        // Scales a long title to fit one line: 630 points wide at size 24 becomes 19.2. The size
        // does not fall below 12.
        if (tw > kRight - kLeft) ts = std::max(12.0, ts * (kRight - kLeft) / tw);
        double baseline = kTop - ts * 0.8;
        std::vector<Placed> words;
        double x = kLeft;
        for (const std::string& w : split_words(art.title)) {
            words.push_back({w, x});
            x += text_width_pt(w + " ", ts);
        }
        emit_line(words, baseline, ts, page.line_strings, out);
        double by_y = baseline - 20;
        // The byline's space is kept even when there is none. A title at size 24 has its baseline
        // at 718.8, which puts the byline at 698.8 and the top of the body at 688.8.
        body_top = by_y - 10;
        if (!art.byline.empty()) {
            std::vector<Placed> by;
            double bx = kLeft;
            for (const std::string& w : split_words(art.byline)) {
                by.push_back({w, bx});
                bx += text_width_pt(w + " ", 10);
            }
            emit_line(by, by_y, 10, page.line_strings, out);
        }
        out.graphics.push_back(rect(GraphicKind::line, px_of_pt(kLeft), px_of_y(body_top + 3),
                                    px_of_pt(kRight), px_of_y(body_top + 3), 3));
    }

    std::vector<std::vector<std::pair<double, double>>> columns(
        static_cast<size_t>(cols), std::vector<std::pair<double, double>>{{body_top, kBottom}});
    // The area closed to body text: span columns from c0, with its vertical limits including the
    // margin above and the caption below.
    struct Block {
        int c0, span;
        double top, bottom;
    };
    std::vector<Block> blocks;
    bool top_taken = false;
    auto place_block = [&](double aspect, double& x, double& y_top, double& w, double& h, int& c0,
                           int& span) {
        // Two columns can be spanned on three-column pages alone, and c0 is limited so that the
        // block ends inside the last column.
        span = cols == 3 && rng.chance(400) ? 2 : 1;
        c0 = rng.range(0, cols - span);
        w = span * col_w + (span - 1) * kGutter;
        // The limit of 42 percent leaves room for one block at the top and one at the bottom of
        // the same column. With a body from 738 to 66, the upper one reaches down to about 412 and
        // the lower one up to about 394.
        h = std::min(w * aspect, (body_top - kBottom) * 0.42);
        x = col_x[static_cast<size_t>(c0)];
        // One block per page can take the top. Once it is taken, the random draw is skipped too,
        // so swapping the two conditions would change the later layout.
        bool at_top = !top_taken && rng.chance(500);
        if (at_top) {
            top_taken = true;
            y_top = body_top - 4;
        } else {
            // The 40 points under the block are for its caption, which puts the lower edge of the
            // reserved area exactly on kBottom.
            y_top = kBottom + h + 40;
        }
    };

    std::vector<Picture> pictures;
    struct CaptionAt {
        double x, top, width;
    };
    std::vector<CaptionAt> captions;
    if (page.has_picture) {
        double x, y_top, w, h;
        int c0, span;
        place_block(rng.uniform(0.55, 0.95), x, y_top, w, h, c0, span);
        Picture p;
        p.kind = page.picture;
        p.x = x;
        p.w = w;
        p.h = h;
        // A picture's y is its lower edge, unlike y_top.
        p.y = y_top - h;
        // The picture is made at 150 pixels per inch of its printed size, so a 245-point column
        // gives 510 pixels, up to the fixed limits.
        p.width_px = std::min(1280, static_cast<int>(w * 150 / 72));
        p.height_px = std::min(1792, static_cast<int>(h * 150 / 72));
        p.seed = rng.next();
        pictures.push_back(p);
        out.graphics.push_back(rect(GraphicKind::frame_rect, px_of_pt(x) - 6, px_of_y(y_top) - 6,
                                    px_of_pt(x + w) + 6, px_of_y(p.y) + 6, 3));
        captions.push_back({x, p.y - 4, w});
        blocks.push_back({c0, span, y_top + 6, p.y - 40});
    }
    if (page.has_drawing) {
        double x, y_top, w, h;
        int c0, span;
        place_block(rng.uniform(0.5, 0.9), x, y_top, w, h, c0, span);
        // Keep clear of a picture in the same columns.
        bool clash = false;
        // Two blocks clash when they share a column and their heights overlap, with margins and
        // captions counted in.
        for (const Block& b : blocks)
            if (c0 < b.c0 + b.span && b.c0 < c0 + span && y_top + 6 > b.bottom &&
                y_top - h - 40 < b.top)
                clash = true;
        // A clashing drawing is left out instead of being moved, along with its caption and its
        // reserved area.
        if (!clash) {
            Graphic d;
            d.kind = GraphicKind::drawing;
            d.x0 = px_of_pt(x);
            d.y0 = px_of_y(y_top);
            d.x1 = px_of_pt(x + w);
            d.y1 = px_of_y(y_top - h);
            d.seed = rng.next();
            out.graphics.push_back(d);
            captions.push_back({x, y_top - h - 4, w});
            blocks.push_back({c0, span, y_top + 6, y_top - h - 40});
        }
    }
    // Has to come before capacity and flow, which see nothing but the intervals that remain.
    for (const Block& b : blocks)
        for (int c = b.c0; c < b.c0 + b.span; ++c)
            subtract(columns[static_cast<size_t>(c)], b.top, b.bottom);

    std::vector<std::vector<Interval>> free;
    for (auto& column : columns) {
        std::vector<Interval> ivs;
        for (auto [t, b] : column) ivs.push_back({t, b});
        free.push_back(ivs);
    }
    int cap = capacity(free, size);
    // A page inside an article is filled completely, and the last one to between 25 and 95
    // percent. Fixed text must fit within that reduced budget, or begin_article throws at the next
    // article.
    int budget =
        page.article_end ? std::max(3, static_cast<int>(cap * rng.uniform(0.25, 0.95))) : cap;
    // The body is set before the captions, so in out.runs the captions' words follow the body text
    // instead of interrupting it.
    flow(col_x, col_w, free, size, budget, page.line_strings, out);
    for (const CaptionAt& c : captions) {
        double bottom;
        caption(c.x, c.top, c.width, page.line_strings, out, bottom);
    }
    out.pictures = pictures;

    // Column rules, broken where a picture spans the gutter.
    for (int c = 0; c + 1 < cols; ++c) {
        std::vector<std::pair<double, double>> rule = {{body_top, kBottom}};
        // A block breaks the rule when it covers the columns on both sides of the gutter; one that
        // ends at the gutter leaves the rule whole.
        for (const Block& b : blocks)
            if (b.c0 <= c && c + 1 < b.c0 + b.span) subtract(rule, b.top, b.bottom);
        int x = px_of_pt(col_x[static_cast<size_t>(c)] + col_w + kGutter / 2);
        for (auto [t, b] : rule)
            out.graphics.push_back(rect(GraphicKind::line, x, px_of_y(t), x, px_of_y(b), 2));
    }
    page_number(out);
}

void DocumentComposer::bitmap_words(const std::string& line, int x, int y, int scale,
                                    PageContent& out) {
    out.graphics.push_back(bitmap_text(line, x, y, scale));
    // The invisible text layer lies over the printed words, one string per word.
    const double size = pt_of_px(7.0 * scale) / (kCapHeight / 1000.0);
    const double baseline = kPageHeight - pt_of_px(y + 7.0 * scale);
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) {
            TextRun run;
            run.text = line.substr(start, end - start);
            // Characters have a fixed pitch of 6 units, so the word's position in the line gives
            // its x directly.
            run.x = pt_of_px(x + static_cast<double>(start) * 6 * scale);
            run.y = baseline;
            run.size = size;
            run.invisible = true;
            // Keeps compose_page from making this run visible over the printed letters.
            run.scanned = false;
            double natural = text_width_pt(run.text, size);
            // The last letter has no gap after it, hence the - 1: five letters at scale 6 are (5 *
            // 6 - 1) * 6 = 174 pixels wide. hscale then stretches or narrows the run to that
            // width.
            double target = pt_of_px(static_cast<double>((end - start) * 6 - 1) * scale);
            run.hscale = natural > 0 ? target / natural : 1;
            out.runs.push_back(std::move(run));
        }
        start = end + 1;
    }
}

// Works downwards in pixels, with y carrying the position from the headline to the drawing, the
// body lines and the offer; the fine print is placed from the bottom instead. No article words are
// used, so the article continues unchanged on the page after it.
void DocumentComposer::compose_advertisement(const PagePlan& page, Rng& rng, PageContent& out) {
    (void)page;
    const int inner_left = 270, inner_right = 2280;
    out.graphics.push_back(rect(GraphicKind::frame_rect, 120, 120, 2430, 3180, 14));
    out.graphics.push_back(rect(GraphicKind::frame_rect, 165, 165, 2385, 3135, 4));

    auto wrap = [](const std::vector<std::string>& words, size_t max_chars) {
        std::vector<std::string> lines;
        std::string line;
        for (const std::string& w : words) {
            // The 1 counts the space before the word. A word longer than the limit still gets a
            // line of its own.
            if (!line.empty() && line.size() + 1 + w.size() > max_chars) {
                lines.push_back(line);
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += w;
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    };

    int y = 280;
    const int head_scale = 14;
    for (const std::string& line :
         wrap(extras_.ad_headline(),
              static_cast<size_t>((inner_right - inner_left) / (6 * head_scale)))) {
        int w = bitmap_text_width(line, head_scale);
        bitmap_words(line, (kImageWidth - w) / 2, y, head_scale, out);
        // Letters are 7 rows high, so a step of 9 leaves two rows between lines at this scale.
        y += 9 * head_scale;
    }
    y += 60;
    Graphic d;
    d.kind = GraphicKind::drawing;
    d.x0 = 520;
    d.y0 = y;
    d.x1 = 2030;
    d.y1 = y + rng.range(800, 1100);
    d.seed = rng.next();
    out.graphics.push_back(d);
    y = d.y1 + 100;

    const int body_scale = 6;
    std::vector<std::string> body;
    int lines = rng.range(3, 5);
    for (int i = 0; i < lines; ++i)
        for (std::string& w : extras_.ad_line(rng.range(4, 7))) body.push_back(w);
    for (const std::string& line :
         wrap(body, static_cast<size_t>((inner_right - inner_left) / (6 * body_scale)))) {
        bitmap_words(line, inner_left, y, body_scale, out);
        y += 10 * body_scale;
    }
    y += 60;
    const int offer_scale = 9;
    std::string offer = extras_.ad_offer();
    bitmap_words(offer, (kImageWidth - bitmap_text_width(offer, offer_scale)) / 2, y, offer_scale,
                 out);

    // Fine print: one string of well over a hundred words, printed small in several lines.
    std::string fine = extras_.fine_print(rng.range(130, 170));
    std::vector<std::string> fine_lines =
        wrap(split_words(fine), static_cast<size_t>((inner_right - inner_left) / 6));
    // Counts back from 3080 so that the block ends there whatever its length: three lines start at
    // 3050, 3060 and 3070.
    int fy = 3080 - static_cast<int>(fine_lines.size()) * 10;
    TextRun run;
    run.text = fine;
    run.x = pt_of_px(inner_left);
    run.y = kPageHeight - pt_of_px(fy + 7);
    // The hidden string is one line although the print has several, so its size is reduced until
    // it spans the inner width. If it would be 500 points wide at size 1 and 480 are available,
    // the size is 0.96; short text stops at 4.
    run.size = std::min(4.0, (pt_of_px(inner_right - inner_left)) / (text_width(fine) / 1000.0));
    run.invisible = true;
    run.scanned = false;
    out.runs.push_back(std::move(run));
    for (const std::string& line : fine_lines) {
        out.graphics.push_back(bitmap_text(line, inner_left, fy, 1));
        fy += 10;
    }
}

}  // namespace mkarchive
