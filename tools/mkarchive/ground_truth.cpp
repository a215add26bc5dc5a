/*
 * Builds the answer file by brute force: each planted query is turned into token indexes, and the
 * words of the indexed issues are scanned for that sequence. It has to run while the words are
 * still token-table indexes, since both sides are compared as such.
 */
#include "tools/mkarchive/ground_truth.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "tools/mkarchive/issue_numbers.h"
#include "tools/mkarchive/tokenizer.h"

namespace mkarchive {

std::string ground_truth_text(const ArchivePlan& plan, const Vocabulary& vocab,
                              const std::vector<IndexIssue>& issues, uint64_t seed) {
    static const char* const size_names[] = {"tiny", "small", "full"};
    std::string out = "# Ground truth of the sample archive (--size ";
    out += size_names[static_cast<int>(plan.size)];
    out += " --seed " + std::to_string(seed) + ").\n";
    out += "# kind<TAB>query<TAB>issue:page ... (every place the item occurs)\n";
    for (const Plant& plant : plan.plants) {
        std::vector<uint32_t> query;
        for_each_token(plant.query, [&](std::string_view t) {
            uint32_t index = vocab.find_token(t);
            if (index == Vocabulary::npos) throw std::logic_error("a planted word is not a token");
            // The index words hold token indexes at this point, so the query is translated once
            // and then compared as plain numbers.
            query.push_back(index);
        });
        // The set gives both the ascending order and the single mention of a page on which the
        // item occurs several times.
        std::set<std::pair<uint32_t, uint32_t>> places;
        for (const IndexIssue& issue : issues) {
            if (issue.number == kManualNumber) continue;
            const auto& w = issue.words;
            // The sum stays on the left because w.size() - query.size() would wrap around for an
            // issue shorter than the query.
            for (size_t i = 0; i + query.size() <= w.size(); ++i) {
                if (!std::equal(query.begin(), query.end(), w.begin() + static_cast<long>(i)))
                    continue;
                // The number of page starts at or before word i is the page counted from 1. With
                // starts 0, 300 and 650, word 299 gives 1 and word 300 gives 2. A page without
                // words shares its start with the next one and is passed over.
                size_t page = static_cast<size_t>(
                    std::upper_bound(issue.page_starts.begin(), issue.page_starts.end(), i) -
                    issue.page_starts.begin());
                places.insert({issue.number, static_cast<uint32_t>(page)});
            }
        }
        out += plant.phrase ? "phrase\t" : "word\t";
        out += plant.query;
        out += '\t';
        bool first = true;
        for (auto [issue, page] : places) {
            if (!first) out += ' ';
            first = false;
            out += std::to_string(issue) + ":" + std::to_string(page);
        }
        out += '\n';
    }
    return out;
}

}  // namespace mkarchive
