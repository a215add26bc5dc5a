/*
 * Shows search results as a sortable list of four columns: article hits, page hits, article title
 * and issue with page. Each column pairs a function that writes its cell with an ascending and a
 * descending comparison, and the column_specs table ties these to the header pictures. The
 * constructor turns that table into columns, show_results() replaces the rows, and sort_by() picks
 * a column and order. The comparisons fall back on issue and page when their main keys are equal,
 * so that rows come out in a predictable order.
 */
#include "app/search_results.h"

#include "app/skin.h"
#include "archive/search_index.h"
#include "archive/search_result.h"
#include "foundation/dynamic_array.h"
#include "graphics/font.h"
#include "ui/picture.h"

// Above issue 13 the first two pages are the covers and the count starts after them: issue 14
// gives " 14:i", " 14:ii" and then " 14:1" for page 3. Up to issue 13 the page stands as it is, so
// page 3 of issue 13 is " 13:3". Numbers from 100001 lose 100000 and gain an N: 100005, page 3, is
// " N5:3".
zString vx_result_label(zUInt32 issue_number, zUInt32 page) {
    if (issue_number >= 100001) return zString(16, " N%u:%u", issue_number - 100000, page);
    if (issue_number > 13) {
        if (page == 1) return zString(16, " %u:i", issue_number);
        if (page == 2) return zString(16, " %u:ii", issue_number);
        return zString(16, " %u:%u", issue_number, page - 2);
    }
    return zString(16, " %u:%u", issue_number, page);
}

namespace {

// The cast is unchecked: the cell and compare functions may only be given zVXSearchResult objects.
const zVXSearchResult& as_result(const zObjectBase& object) {
    return static_cast<const zVXSearchResult&>(object);
}

zUInt32 issue_number_of(const zVXSearchResult& r) {
    // A result without an issue counts as number 0 and so sorts before every issue with a higher
    // number.
    return r.get_issue() != nullptr ? r.get_issue()->get_issue_number() : 0;
}

int three_way(zUInt32 a, zUInt32 b) {
    // Compared, not subtracted: the values are unsigned, and 3 - 5 would wrap to a huge positive
    // number.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Archive order: the issue's number, then the page.
int reading_order(const zVXSearchResult& a, const zVXSearchResult& b) {
    if (int c = three_way(issue_number_of(a), issue_number_of(b))) return c;
    return three_way(a.get_page(), b.get_page());
}

int title_order(const zVXSearchResult& a, const zVXSearchResult& b) {
    // Static because ta and tb are references that may refer to it. Results without an article
    // sort as if their title were empty.
    static const zString none;
    const zString& ta = a.get_article() != nullptr ? a.get_article()->get_title() : none;
    const zString& tb = b.get_article() != nullptr ? b.get_article()->get_title() : none;
    int c = ta.compare_text(tb, true);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

zString vx_article_hits_cell(const zObjectBase& result) {
    return zString(16, " %u", as_result(result).get_article_hits());
}

zString vx_page_hits_cell(const zObjectBase& result) {
    return zString(16, " %u", as_result(result).get_hits());
}

zString vx_article_cell(const zObjectBase& result) {
    const zVXSearchIndexEntry* article = as_result(result).get_article();
    return article != nullptr ? article->get_title() : zString();
}

zString vx_issue_page_cell(const zObjectBase& result) {
    const zVXSearchResult& r = as_result(result);
    return vx_result_label(issue_number_of(r), r.get_page());
}

int vx_compare_article_hits_up(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = three_way(a.get_article_hits(), b.get_article_hits())) return c;
    if (int c = three_way(a.get_hits(), b.get_hits())) return c;
    return reading_order(a, b);
}

// Only the two hit counts are swapped, so ties still read forwards. Pages 3 and 9 of one issue
// with equal counts stay in that order in both directions.
int vx_compare_article_hits_down(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = three_way(b.get_article_hits(), a.get_article_hits())) return c;
    if (int c = three_way(b.get_hits(), a.get_hits())) return c;
    return reading_order(a, b);
}

// Page hits decide first and article hits break the tie: with 4 page hits each, a result with 6
// article hits comes before one with 9.
int vx_compare_page_hits_up(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = three_way(a.get_hits(), b.get_hits())) return c;
    if (int c = three_way(a.get_article_hits(), b.get_article_hits())) return c;
    return reading_order(a, b);
}

int vx_compare_page_hits_down(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = three_way(b.get_hits(), a.get_hits())) return c;
    if (int c = three_way(b.get_article_hits(), a.get_article_hits())) return c;
    return reading_order(a, b);
}

int vx_compare_article_up(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = title_order(a, b)) return c;
    return reading_order(a, b);
}

// The titles run backwards, but the pages of one article still follow each other in reading order.
int vx_compare_article_down(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    const zVXSearchResult &a = as_result(x), &b = as_result(y);
    if (int c = title_order(b, a)) return c;
    return reading_order(a, b);
}

int vx_compare_issue_page_up(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    return reading_order(as_result(x), as_result(y));
}

// A full reversal, unlike the other descending orders: issue and page are the whole key here, so
// no tie is left to keep forwards.
int vx_compare_issue_page_down(const zObjectBase& x, const zObjectBase& y, zCompare*) {
    return reading_order(as_result(y), as_result(x));
}

namespace {

// What one column needs: its two header pictures, its cell text and its comparisons for both
// directions.
struct ColumnSpec {
    const char* normal_header;
    const char* focused_header;
    zStringFunc::Function cell;
    zCompare::Function up;
    zCompare::Function down;
};

// The row order fixes the column indexes, and the Column values must match it, since layout() and
// sort_by() use them as indexes.
const ColumnSpec column_specs[] = {
    {"ahitreg.bmp", "ahitsel.bmp", vx_article_hits_cell, vx_compare_article_hits_up,
     vx_compare_article_hits_down},
    {"phitreg.bmp", "phitsel.bmp", vx_page_hits_cell, vx_compare_page_hits_up,
     vx_compare_page_hits_down},
    {"articlereg.bmp", "articlesel.bmp", vx_article_cell, vx_compare_article_up,
     vx_compare_article_down},
    {"issuereg.bmp", "issuesel.bmp", vx_issue_page_cell, vx_compare_issue_page_up,
     vx_compare_issue_page_down},
};

}  // namespace

zVXSearchResultsList::zVXSearchResultsList() : zList(50, 50, 50, 50, false, true, true, 0, 10) {
    const zFont font(zString("Times New Roman"), 9.5);
    // Runs over all headers in pairs, focused picture first: the third column fills slots 4 and 5.
    // A new row in the table therefore needs two more slots in headers_.
    int picture = 0;
    for (const ColumnSpec& spec : column_specs) {
        zPicture* focused = load_pak_picture(zString(spec.focused_header), nullptr);
        zPicture* normal = load_pak_picture(zString(spec.normal_header), nullptr);
        headers_[picture++] = focused;
        headers_[picture++] = normal;
        auto* column = new zColumn(focused, normal, 50, 28, 14, selected_colour, normal_colour,
                                   font, new zStringFunc(spec.cell));
        // The column's own compares go first, so that sort order 0 is ascending and 1 is
        // descending.
        column->clear_compares();
        column->add_compare(new zCompare(spec.up, nullptr));
        column->add_compare(new zCompare(spec.down, nullptr));
        // The first column appended, article hits, is the focus column.
        append_column(column);
    }
}

zVXSearchResultsList::~zVXSearchResultsList() {
    // Rows go first, then the columns, and last the pictures, because the columns were given
    // pointers to them. A picture that failed to load is null, which delete accepts.
    clear();
    delete_all_columns();
    for (zPicture* header : headers_) delete header;
}

void zVXSearchResultsList::layout(int x, int y, int width, int height) {
    set_position(x, y);
    set_size(width, height);
    get_column(article_hits)->set_width(40);
    get_column(page_hits)->set_width(28);
    // The 113 is the sum of the fixed columns, 40 + 28 + 45, so the four fill the list exactly: at
    // a width of 400 the title gets 287.
    get_column(article)->set_width(width - 113);
    get_column(issue_page)->set_width(45);
}

void zVXSearchResultsList::show_results(const zDynamicArray& results) {
    // Dropped before the rows, so that the selection never refers to a row that has left the list.
    clear_selection();
    clear();
    append_all(results);
}

void zVXSearchResultsList::sort_by(Column column, int order) {
    zColumn* c = get_result_column(column);
    const int n = c->get_compare_count();
    // Besides having nothing to sort by, a count of 0 would make the remainder below divide by
    // zero.
    if (n == 0) return;
    // Focusing the focused column steps its order on, so start one before.
    if (get_focus_column_index() == static_cast<int>(column))
        c->set_sort_order((order + n - 1) % n);
    else
        c->set_sort_order(order);
    // Comes after the order is set, since focusing acts on it. With two compares and order 1
    // wanted on the focused column, (1 + 2 - 1) % 2 stores 0, and this call steps it to 1.
    set_focus_column(static_cast<int>(column));
}

zColumn* zVXSearchResultsList::get_result_column(Column column) const {
    return static_cast<zColumn*>(get_column(static_cast<int>(column)));
}

zVXSearchResult* zVXSearchResultsList::get_result(int row) const {
    return static_cast<zVXSearchResult*>(get_at(row));
}
