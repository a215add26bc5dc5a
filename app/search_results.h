#pragma once
// The search view's results list: one row per page with hits (the engine's
// zVXSearchResult objects, which the engine owns), in four columns that each
// sort both ways. Every order ends in the issue's number and the page, so rows
// that tie on a column still read in archive order.

#include "foundation/colour.h"
#include "foundation/function.h"
#include "foundation/string.h"
#include "gadgets/list.h"

class zDynamicArray;
class zPicture;
class zVXSearchResult;

// " N202:7" for a sister issue, " 50:i", " 50:ii" and " 50:3" (page 5) for a main
// issue after 13, " 9:5" for the first thirteen.
zString vx_result_label(zUInt32 issue_number, zUInt32 page);

// Cell texts of the four columns.
zString vx_article_hits_cell(const zObjectBase& result);
zString vx_page_hits_cell(const zObjectBase& result);
zString vx_article_cell(const zObjectBase& result);
zString vx_issue_page_cell(const zObjectBase& result);

// The columns' orders, in the compare signature of zCompare.
int vx_compare_article_hits_up(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_article_hits_down(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_page_hits_up(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_page_hits_down(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_article_up(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_article_down(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_issue_page_up(const zObjectBase& a, const zObjectBase& b, zCompare*);
int vx_compare_issue_page_down(const zObjectBase& a, const zObjectBase& b, zCompare*);

class zVXSearchResultsList : public zList {
public:
    enum Column : int { article_hits = 0, page_hits = 1, article = 2, issue_page = 3 };
    static constexpr int ascending = 0;
    static constexpr int descending = 1;

    inline static const zColour normal_colour{75, 58, 28};
    inline static const zColour selected_colour{45, 101, 136};

    // Header pictures come from the skin; a skin without them leaves the header blank.
    zVXSearchResultsList();
    zVXSearchResultsList(const zVXSearchResultsList&) = delete;
    zVXSearchResultsList& operator=(const zVXSearchResultsList&) = delete;
    // Deletes the columns and the header pictures; the results are the engine's.
    ~zVXSearchResultsList() override;

    // The list at (x, y) of that size, the article column taking what the
    // three fixed columns leave.
    void layout(int x, int y, int width, int height);
    // The rows become the results (the old ones go first).
    void show_results(const zDynamicArray& results);
    // Sorts by a column in one of its two orders.
    void sort_by(Column column, int order);

    zColumn* get_result_column(Column column) const;
    zVXSearchResult* get_result(int row) const;

private:
    zPicture* headers_[8] = {};
};
