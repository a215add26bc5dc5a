// The two index files: "VXSearch.symbols" (the symbol table block alone, no magic) and
// "VXSearch.issues" (u32 issue count, then the issue records back to back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkarchive {

struct IndexArticle {
    std::string title;  // 8-bit characters
    std::vector<uint32_t> title_words;
    uint32_t first_word = 0;
    uint32_t first_page = 1;
};

struct IndexIssue {
    uint32_t number = 0;
    std::vector<uint32_t> words;        // word ids in reading order
    std::vector<uint32_t> page_starts;  // index of the first word of each page
    std::vector<IndexArticle> articles;
};

// One issue record: number, W, W word ids, P, P page starts, A, A article records
// (L, L title bytes, T, T title word ids, first word, first page).
std::string issue_record(const IndexIssue& issue);

}  // namespace mkarchive
