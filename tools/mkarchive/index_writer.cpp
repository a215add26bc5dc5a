/*
 * Serialises one issue into the binary record of the index, appending its fields to a byte string
 * in the fixed order that a reader has to follow.
 */
#include "tools/mkarchive/index_writer.h"

#include "tools/mkarchive/block_writer.h"

namespace mkarchive {

std::string issue_record(const IndexIssue& issue) {
    std::string r;
    // An estimate that saves reallocations; a longer record still grows as needed.
    r.reserve(16 + 4 * (issue.words.size() + issue.page_starts.size()) +
              64 * issue.articles.size());
    put_u32(r, issue.number);
    put_u32(r, static_cast<uint32_t>(issue.words.size()));
    for (uint32_t w : issue.words) put_u32(r, w);
    put_u32(r, static_cast<uint32_t>(issue.page_starts.size()));
    for (uint32_t p : issue.page_starts) put_u32(r, p);
    put_u32(r, static_cast<uint32_t>(issue.articles.size()));
    for (const IndexArticle& a : issue.articles) {
        // The length goes before the bytes because the title is stored without a terminator; the
        // same holds for each array, whose count lets a reader find the next field.
        put_u32(r, static_cast<uint32_t>(a.title.size()));
        r += a.title;
        put_u32(r, static_cast<uint32_t>(a.title_words.size()));
        for (uint32_t w : a.title_words) put_u32(r, w);
        put_u32(r, a.first_word);
        put_u32(r, a.first_page);
    }
    return r;
}

}  // namespace mkarchive
