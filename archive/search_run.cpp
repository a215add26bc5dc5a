// The search run over a constraint's issues, the page look-up of its results
// and the highlight test of drawn text.

#include "archive/search_run.h"

#include <algorithm>
#include <vector>

#include "archive/query_parser.h"
#include "archive/search_engine.h"
#include "foundation/byte_reader.h"

namespace {

// With a stack of its own: a query tree may be a chain of any length.
void collect_word_ids(const zObjectBase* root, std::vector<zUInt32>& ids) {
    std::vector<const zObjectBase*> pending{root};
    while (!pending.empty()) {
        const zObjectBase* node = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        switch (node->get_class_id()) {
            case zSymbol::class_id:
                ids.push_back(static_cast<zUInt32>(static_cast<const zSymbol*>(node)->get_id()));
                break;
            case zDynamicArray::class_id: {
                const auto* phrase = static_cast<const zDynamicArray*>(node);
                for (zUInt32 i = 0; i < phrase->length(); ++i) pending.push_back(phrase->get(i));
                break;
            }
            case zVXBinaryOp::class_id:
                pending.push_back(static_cast<const zVXBinaryOp*>(node)->get_right());
                pending.push_back(static_cast<const zVXBinaryOp*>(node)->get_left());
                break;
            case zVXNotOp::class_id:
                pending.push_back(static_cast<const zVXNotOp*>(node)->get_operand());
                break;
            default:
                break;
        }
    }
}

// An id that no word of the tree has: unknown words of a drawn text stand for
// it, so they can never match, whatever ids the index uses (0 included).
zUInt32 unknown_word_id(const zObjectBase* tree) {
    std::vector<zUInt32> ids;
    collect_word_ids(tree, ids);
    zUInt32 candidate = 0xFFFFFFFFu;
    while (std::find(ids.begin(), ids.end(), candidate) != ids.end()) --candidate;
    return candidate;
}

}  // namespace

void zVXSearchEngine::search_article(const zObjectBase* tree, zVXMappedIssue* issue,
                                     zVXSearchIndexEntry* article, zUInt32 end,
                                     zUInt32 near_distance, bool text, bool titles, zUInt32 max) {
    bool planned = plan_.compile(tree, nullptr);
    search_article_with(tree, planned, issue, article, end, near_distance, text, titles, max);
}

void zVXSearchEngine::search_article_with(const zObjectBase* tree, bool planned,
                                          zVXMappedIssue* issue, zVXSearchIndexEntry* article,
                                          zUInt32 end, zUInt32 near_distance, bool text,
                                          bool titles, zUInt32 max) {
    auto hits_in = [&](zVXWordIds words, zUInt32 first, zUInt32 last, zUInt32 lo, zUInt32 hi) {
        return planned ? plan_.count_hits(words, first, last, lo, hi, near_distance)
                       : count_hits(tree, words, first, last, lo, hi, near_distance);
    };
    zUInt32* counter = nullptr;
    auto add_result = [&](zUInt32 hits, zUInt32 page) {
        if (counter == nullptr) counter = zVXSearchResult::new_hit_counter();
        // Until the result exists nothing else frees a new counter.
        zVXSearchResult* result = nullptr;
        try {
            result = new zVXSearchResult(issue, article, counter, hits, page);
        } catch (...) {
            if (*counter == 0) zVXSearchResult::release_hit_counter(counter);
            throw;
        }
        // Growing by the array's own steps would copy a long list over and
        // over; doubling (never past max) keeps adding linear.
        zUInt32 length = results_.length();
        if (length == results_.capacity()) {
            zUInt32 wanted = length < max / 2 ? 2 * length : max;
            results_.reserve(std::max(wanted, length + 1));
        }
        results_.add(result);
        *counter += hits;
    };

    if (titles) {
        zUInt32 count = article->get_title_word_count();
        zUInt32 hits = hits_in(article->get_title_word_ids(), 0, count, 0, count);
        if (hits > 0) add_result(hits, article->get_first_page());
    }

    if (!text || article->get_first_word() >= end) return;
    if (results_.length() >= max) return;
    if (planned) {
        struct Sink {
            decltype(add_result)& add;
            const zDynamicArray& results;
            zUInt32 max;
        } sink{add_result, results_, max};
        auto take = [](void* context, zUInt32 page, zUInt32 hits) {
            auto& s = *static_cast<Sink*>(context);
            s.add(hits, page);
            return s.results.length() < s.max;
        };
        if (plan_.scan_pages(*issue, article->get_first_page(), article->get_first_word(), end,
                             near_distance, take, &sink))
            return;
    }
    zVXWordIds words = issue->get_word_ids();
    zUInt32 page_count = issue->get_page_count();
    // The entry's first page lies within 1..page count (checked when it was read).
    for (zUInt32 page = article->get_first_page(); page <= page_count; ++page) {
        if (results_.length() >= max) return;
        zUInt32 start = std::max(issue->get_page_start(page), article->get_first_word());
        zUInt32 stop = std::min(issue->get_page_end(page), end);
        zUInt32 hits = hits_in(words, start, stop, 0, end);
        if (hits > 0) add_result(hits, page);
        if (stop >= end) return;
    }
}

const zDynamicArray& zVXSearchEngine::run(zUInt32& remaining, zUInt32 near_distance,
                                          const zVXSearchConstraint& constraint, bool text,
                                          bool titles, zUInt32 max, const zVXSearchPump& pump) {
    delete_results();
    if (main_query_ == nullptr) return results_;

    const bool planned = plan_.compile(main_query_, &constraint);
    zUInt32 count = constraint.get_issue_count();
    remaining = count;
    const bool pumping = pump.pump && pump.clock;
    std::uint32_t t0 = pumping ? pump.clock() : 0;
    // Stop sets remaining to 0 while messages are pumped, which ends the run
    // after the issue being searched.
    while (count - remaining < count) {
        zVXMappedIssue* issue = constraint.get_issue(count - remaining);
        if (results_.length() >= max) break;
        for (zUInt32 a = 0; a < issue->get_article_count() && results_.length() < max; ++a)
            search_article_with(main_query_, planned, issue, issue->get_article(a),
                                issue->get_article_end(a), near_distance, text, titles, max);
        if (pumping) {
            std::uint32_t now = pump.clock();
            if (now - t0 > zVXSearchPump::period_ms) {
                pump.pump();
                t0 = now;
            }
        }
        if (remaining > 0) --remaining;
    }
    return results_;
}

bool zVXSearchEngine::page_has_hits(zUInt32 issue_number, zUInt32 page) const {
    // By (issue, page) rather than by key, so a page number past the key's
    // room cannot alias a page of the next issue.
    auto before = [&](const zVXSearchResult* r) {
        zUInt32 number = r->get_issue()->get_issue_number();
        return number < issue_number || (number == issue_number && r->get_page() < page);
    };
    zUInt32 lo = 0;
    zUInt32 hi = results_.length();
    while (lo < hi) {
        zUInt32 mid = lo + (hi - lo) / 2;
        if (before(get_result(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == results_.length()) return false;
    const zVXSearchResult* found = get_result(lo);
    return found->get_issue()->get_issue_number() == issue_number && found->get_page() == page;
}

bool zVXSearchEngine::match_highlight(const zString& text) {
    if (highlight_query_ == nullptr) return false;
    delete_tokens(highlight_tokens_);
    tokenize(text, highlight_tokens_, false);
    zUInt32 n = std::min(highlight_tokens_.length(), highlight_limit);
    // Looked for only when the text holds a word the index lacks.
    bool have_unknown = false;
    zUInt32 unknown = 0;
    for (zUInt32 i = 0; i < n; ++i) {
        const zObjectBase* token = highlight_tokens_.get(i);
        if (token == nullptr && !have_unknown) {
            unknown = unknown_word_id(highlight_query_);
            have_unknown = true;
        }
        zUInt32 id = token != nullptr
                         ? static_cast<zUInt32>(static_cast<const zSymbol*>(token)->get_id())
                         : unknown;
        zByteReader::store_u32(highlight_ids_ + std::size_t(i) * 4, id);
    }
    return evaluate(highlight_query_, zVXWordIds(highlight_ids_), 0, n, 0, n, n);
}
