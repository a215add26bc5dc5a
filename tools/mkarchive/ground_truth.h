// The ground-truth file ("groundtruth.txt"): where each planted word and phrase occurs.
//
// Format: text lines; lines starting with '#' are comments. Every other line is one planted
// item, its fields separated by a tab:
//   1. "word" or "phrase";
//   2. the query: the item's index words, lower case, separated by single spaces (a word is
//      printed in the documents in several forms: capitalised, upper case, with "'s" or
//      with 0x92 "s"; all read as this word);
//   3. every place where the item occurs in the index, as issue:page (the issue number as in
//      "VXSearch.issues", the page from 1, the page of the item's first word), separated by
//      single spaces, ascending by issue number and page, each place once.
// The places are found by scanning the finished index, so they are exact: a phrase that also
// occurs by chance is listed there too.
#pragma once

#include <string>
#include <vector>

#include "tools/mkarchive/archive_plan.h"
#include "tools/mkarchive/index_writer.h"
#include "tools/mkarchive/vocabulary.h"

namespace mkarchive {

// issues[d] is the index entry of plan.documents[d], its words still token-table indexes.
std::string ground_truth_text(const ArchivePlan& plan, const Vocabulary& vocab,
                              const std::vector<IndexIssue>& issues, uint64_t seed);

}  // namespace mkarchive
