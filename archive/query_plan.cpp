#include "archive/query_plan.h"

#include <algorithm>

#include "archive/constraint.h"
#include "archive/query_parser.h"
#include "archive/word_scan.h"
#include "foundation/dynamic_array.h"
#include "foundation/symbol_table.h"

namespace {

zUInt32 load(const unsigned char* words, zUInt32 p) {
    return zByteReader::load_u32(words + std::size_t(p) * 4);
}

zUInt32 symbol_id(const zObjectBase* node) {
    return static_cast<zUInt32>(static_cast<const zSymbol*>(node)->get_id());
}

bool is_class(const zObjectBase* node, int id) {
    return node != nullptr && node->get_class_id() == id;
}

// Words of the sample read per issue, and the issues read: enough to tell a
// stop word from a rare one, little against a run.
constexpr zUInt32 sample_words = 4096;
constexpr zUInt32 sample_issues = 16;

}  // namespace

bool zVXQueryPlan::compile(const zObjectBase* tree, const zVXSearchConstraint* sample) {
    valid_ = false;
    nodes_.clear();
    children_.clear();
    ids_.clear();
    sampled_ids_.clear();
    sampled_counts_.clear();
    counts_root_ = is_class(tree, zSymbol::class_id) || is_class(tree, zDynamicArray::class_id);

    bool ok = true;
    // Recursion bounded by max_depth; chains of one operator are walked in a loop.
    auto compile_node = [&](auto& self, const zObjectBase* node, zUInt32 depth) -> zUInt32 {
        if (!ok) return 0;
        if (depth > max_depth || nodes_.size() >= max_nodes) {
            ok = false;
            return 0;
        }
        Node n;
        while (is_class(node, zVXNotOp::class_id)) {
            n.negate = !n.negate;
            node = static_cast<const zVXNotOp*>(node)->get_operand();
        }
        zUInt32 index = zUInt32(nodes_.size());
        nodes_.push_back(n);
        if (node == nullptr) return index;
        int id = node->get_class_id();
        if (id == zSymbol::class_id) {
            nodes_[index].kind = word;
            nodes_[index].first = zUInt32(ids_.size());
            nodes_[index].count = 1;
            ids_.push_back(symbol_id(node));
            return index;
        }
        if (id == zDynamicArray::class_id) {
            const auto& list = *static_cast<const zDynamicArray*>(node);
            if (list.length() == 0 || list.length() > max_nodes) return index;
            for (zUInt32 i = 0; i < list.length(); ++i)
                if (!is_class(list.get(i), zSymbol::class_id)) return index;
            nodes_[index].kind = phrase;
            nodes_[index].first = zUInt32(ids_.size());
            nodes_[index].count = list.length();
            for (zUInt32 i = 0; i < list.length(); ++i) ids_.push_back(symbol_id(list.get(i)));
            return index;
        }
        if (id != zVXBinaryOp::class_id) return index;
        const auto* op = static_cast<const zVXBinaryOp*>(node);
        if (op->get_op() == zVXBinaryOp::op_near) {
            // Only a word or a phrase is found as a NEAR operand.
            auto operand = [&](const zObjectBase* o) {
                return is_class(o, zSymbol::class_id) || is_class(o, zDynamicArray::class_id);
            };
            if (!operand(op->get_left()) || !operand(op->get_right())) return index;
            zUInt32 left = self(self, op->get_left(), depth + 1);
            zUInt32 right = self(self, op->get_right(), depth + 1);
            if (!ok || nodes_[left].kind == never || nodes_[right].kind == never) return index;
            nodes_[index].kind = near;
            nodes_[index].left = left;
            nodes_[index].right = right;
            return index;
        }
        if (op->get_op() != zVXBinaryOp::op_and && op->get_op() != zVXBinaryOp::op_or) return index;
        // The operands of the whole chain of this operator, in order.
        std::vector<const zObjectBase*> pending{op->get_right(), op->get_left()};
        std::vector<zUInt32> operands;
        while (ok && !pending.empty()) {
            const zObjectBase* o = pending.back();
            pending.pop_back();
            if (is_class(o, zVXBinaryOp::class_id) &&
                static_cast<const zVXBinaryOp*>(o)->get_op() == op->get_op()) {
                pending.push_back(static_cast<const zVXBinaryOp*>(o)->get_right());
                pending.push_back(static_cast<const zVXBinaryOp*>(o)->get_left());
                if (pending.size() > max_nodes) ok = false;
                continue;
            }
            operands.push_back(self(self, o, depth + 1));
        }
        if (!ok) return index;
        nodes_[index].kind = op->get_op() == zVXBinaryOp::op_and ? all_of : any_of;
        nodes_[index].first = zUInt32(children_.size());
        nodes_[index].count = zUInt32(operands.size());
        children_.insert(children_.end(), operands.begin(), operands.end());
        return index;
    };
    root_ = compile_node(compile_node, tree, 0);
    if (!ok) {
        nodes_.clear();
        children_.clear();
        ids_.clear();
        return false;
    }

    // Sample the frequency of every word of the plan.
    for (zUInt32 id : ids_)
        if (std::find(sampled_ids_.begin(), sampled_ids_.end(), id) == sampled_ids_.end())
            sampled_ids_.push_back(id);
    sampled_counts_.assign(sampled_ids_.size(), 0);
    // Only anchors and the order of AND operands go by frequency.
    bool ordered = std::any_of(nodes_.begin(), nodes_.end(), [](const Node& n) {
        return n.kind == phrase || n.kind == near || n.kind == all_of;
    });
    std::uint64_t sampled_words = 0;
    if (ordered && sample != nullptr && sample->get_issue_count() > 0) {
        zUInt32 issues = sample->get_issue_count();
        zUInt32 step = std::max<zUInt32>(1, issues / sample_issues);
        for (zUInt32 i = 0; i < issues; i += step) {
            const zVXMappedIssue* issue = sample->get_issue(i);
            zUInt32 n = std::min(issue->get_word_count(), sample_words);
            sampled_words += n;
            for (std::size_t k = 0; k < sampled_ids_.size(); ++k)
                sampled_counts_[k] +=
                    zVXWordScan::count(issue->get_word_ids().bytes(), 0, n, sampled_ids_[k]);
        }
    }

    for (Node& n : nodes_) {
        if (n.kind == phrase) {
            // The rarest word anchors the phrase (the first of equals).
            n.anchor = 0;
            for (zUInt32 i = 1; i < n.count; ++i)
                if (frequency(ids_[n.first + i]) < frequency(ids_[n.first + n.anchor]))
                    n.anchor = i;
        }
    }
    for (Node& n : nodes_) {
        if (n.kind != all_of && n.kind != any_of) continue;
        auto begin = children_.begin() + n.first;
        auto end = begin + n.count;
        auto plain_word = [&](zUInt32 c) { return nodes_[c].kind == word && !nodes_[c].negate; };
        if (n.kind == any_of) {
            // Plain words first, their ids (once each) together for one pass.
            auto words_end = std::stable_partition(begin, end, plain_word);
            n.set = zUInt32(ids_.size());
            for (auto it = begin; it != words_end; ++it) {
                zUInt32 id = ids_[nodes_[*it].first];
                if (std::find(ids_.begin() + n.set, ids_.end(), id) == ids_.end())
                    ids_.push_back(id);
            }
            n.anchor = zUInt32(words_end - begin);
            n.left = zUInt32(ids_.size()) - n.set;
        } else {
            // What most likely decides false first: rare words, then common
            // negated ones, then the rest in their order.
            auto rank = [&](zUInt32 c) {
                const Node& o = nodes_[c];
                return o.kind != word ? 2 : o.negate ? 1 : 0;
            };
            std::stable_sort(begin, end, [&](zUInt32 a, zUInt32 b) {
                int ra = rank(a), rb = rank(b);
                if (ra != rb) return ra < rb;
                if (ra == 2) return false;
                std::uint64_t fa = frequency(ids_[nodes_[a].first]);
                std::uint64_t fb = frequency(ids_[nodes_[b].first]);
                return ra == 0 ? fa < fb : fa > fb;
            });
        }
    }
    // The words one pass looks for; a word inside a NEAR is no leaf.
    leaf_ids_.clear();
    for (const Node& n : nodes_) {
        if (n.kind != near) continue;
        nodes_[n.left].set = 1;
        nodes_[n.right].set = 1;
    }
    for (Node& n : nodes_) {
        if (n.kind != word || n.set == 1) continue;
        zUInt32 id = ids_[n.first];
        auto it = std::find(leaf_ids_.begin(), leaf_ids_.end(), id);
        n.anchor = zUInt32(it - leaf_ids_.begin());
        if (it == leaf_ids_.end()) leaf_ids_.push_back(id);
    }
    // Before a word is found only a constant tree is decided; phrases and NEARs
    // are not looked at until the end, so no text is needed here.
    decided_at_start_ = decide(root_, 0, false, nullptr, 0, 0, 0, 0, 0);
    // Without phrases and NEARs the end of a range without words needs no text.
    bool words_only = std::none_of(nodes_.begin(), nodes_.end(), [](const Node& n) {
        return n.kind == phrase || n.kind == near;
    });
    decided_without_words_ = words_only ? decide(root_, 0, true, nullptr, 0, 0, 0, 0, 0) : -1;
    // An OR of words is decided by the first; other trees by the lot. Dense:
    // more than a leaf word in every 256 of the sample.
    std::uint64_t leaf_places = 0;
    for (zUInt32 id : leaf_ids_) leaf_places += frequency(id);
    dense_leaves_ = words_only && leaf_ids_.size() <= max_present &&
                    !(nodes_[root_].kind == any_of && !nodes_[root_].negate &&
                      nodes_[root_].anchor == nodes_[root_].count) &&
                    leaf_places * 256 > sampled_words && sampled_words > 0;
    valid_ = true;
    return true;
}

int zVXQueryPlan::decide(zUInt32 index, std::uint32_t found, bool final, const unsigned char* words,
                         zUInt32 first, zUInt32 last, zUInt32 lo, zUInt32 hi,
                         zUInt32 near_distance) const {
    const Node& n = nodes_[index];
    int value = 0;
    switch (n.kind) {
        case never:
            break;
        case word:
            value = found >> n.anchor & 1 ? 1 : final ? 0 : -1;
            break;
        case phrase:
        case near:
            value = !final ? -1
                           : evaluate(index, words, first, last, lo, hi, near_distance) != n.negate;
            break;
        case all_of:
        case any_of: {
            // all_of: false decides; any_of: true decides.
            const int decisive = n.kind == all_of ? 0 : 1;
            value = 1 - decisive;
            for (zUInt32 i = 0; i < n.count; ++i) {
                const Node& c = nodes_[children_[n.first + i]];
                int v = 0;
                if (c.kind == word) {
                    // Inline: most operands are words.
                    v = found >> c.anchor & 1 ? 1 : final ? 0 : -1;
                    if (v >= 0 && c.negate) v = 1 - v;
                } else {
                    v = decide(children_[n.first + i], found, final, words, first, last, lo, hi,
                               near_distance);
                }
                if (v == decisive) {
                    value = decisive;
                    break;
                }
                if (v < 0) value = -1;
            }
            break;
        }
    }
    return value < 0 ? value : (value != 0) != n.negate;
}

std::uint64_t zVXQueryPlan::frequency(zUInt32 id) const {
    auto it = std::find(sampled_ids_.begin(), sampled_ids_.end(), id);
    return it == sampled_ids_.end() ? 0 : sampled_counts_[std::size_t(it - sampled_ids_.begin())];
}

bool zVXQueryPlan::phrase_at(const Node& n, const unsigned char* words, zUInt32 start) const {
    for (zUInt32 i = 0; i < n.count; ++i)
        if (load(words, start + i) != ids_[n.first + i]) return false;
    return true;
}

zUInt32 zVXQueryPlan::find(const Node& n, const unsigned char* words, zUInt32 from,
                           zUInt32 limit) const {
    if (limit < from || limit - from < n.count) return limit;
    const zUInt32 j = n.anchor;
    const zUInt32 to = limit - n.count + j + 1;
    for (zUInt32 a = from + j; a < to; ++a) {
        a = zVXWordScan::find_any(words, a, to, &ids_[n.first + j], 1);
        if (a == to) break;
        if (n.count == 1 || phrase_at(n, words, a - j)) return a - j;
    }
    return limit;
}

zUInt32 zVXQueryPlan::count_phrase(const Node& n, const unsigned char* words, zUInt32 first,
                                   zUInt32 last) const {
    if (last < first || last - first < n.count) return 0;
    const zUInt32 j = n.anchor;
    const zUInt32 to = last - n.count + j + 1;
    zUInt32 count = 0;
    // Starts come in ascending order, so taking each that begins after the
    // last one taken counts what a scan from the left counts.
    zUInt32 free_from = first;
    for (zUInt32 a = first + j; a < to; ++a) {
        a = zVXWordScan::find_any(words, std::max(a, free_from + j), to, &ids_[n.first + j], 1);
        if (a == to) break;
        if (phrase_at(n, words, a - j)) {
            ++count;
            free_from = a - j + n.count;
        }
    }
    return count;
}

bool zVXQueryPlan::match_near(const Node& n, const unsigned char* words, zUInt32 first,
                              zUInt32 last, zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const {
    const Node& left = nodes_[n.left];
    const Node& right = nodes_[n.right];
    const std::int64_t c = left.count, m = right.count, d = near_distance;
    if (frequency(ids_[right.first + right.anchor]) >= frequency(ids_[left.first + left.anchor])) {
        // From each place of the left operand, its window.
        for (zUInt32 p = first; p < last; ++p) {
            zUInt32 q = find(left, words, p, last);
            if (q >= last) return false;
            std::int64_t start = std::max<std::int64_t>(std::int64_t(q) - d, lo);
            std::int64_t end = std::min<std::int64_t>(std::int64_t(q) + c + d, hi);
            if (start < end && find(right, words, zUInt32(start), zUInt32(end)) < zUInt32(end))
                return true;
            p = q;
        }
        return false;
    }
    // From each place r of the right operand, the left starts q whose window
    // holds it: q - d <= r and r + m <= q + c + d, within the range.
    std::int64_t from = std::max<std::int64_t>(lo, std::int64_t(first) - d);
    std::int64_t limit = std::min<std::int64_t>(hi, std::int64_t(last) + d);
    for (std::int64_t r_from = from; r_from < limit; ++r_from) {
        zUInt32 r = find(right, words, zUInt32(r_from), zUInt32(limit));
        if (r >= zUInt32(limit)) return false;
        std::int64_t q_first = std::max<std::int64_t>(first, std::int64_t(r) + m - c - d);
        std::int64_t q_last = std::min<std::int64_t>(std::int64_t(last) - c, std::int64_t(r) + d);
        if (q_first <= q_last) {
            zUInt32 stop = zUInt32(q_last + c);
            if (find(left, words, zUInt32(q_first), stop) < stop) return true;
        }
        r_from = r;
    }
    return false;
}

bool zVXQueryPlan::evaluate(zUInt32 index, const unsigned char* words, zUInt32 first, zUInt32 last,
                            zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const {
    const Node& n = nodes_[index];
    bool value = false;
    switch (n.kind) {
        case never:
            break;
        case word:
            value = zVXWordScan::find_any(words, first, last, &ids_[n.first], 1) < last;
            break;
        case phrase:
            value = find(n, words, first, last) < last;
            break;
        case all_of:
            value = true;
            for (zUInt32 i = 0; i < n.count && value; ++i)
                value = evaluate(children_[n.first + i], words, first, last, lo, hi, near_distance);
            break;
        case any_of:
            value = n.left > 0 &&
                    zVXWordScan::find_any(words, first, last, &ids_[n.set], n.left) < last;
            for (zUInt32 i = n.anchor; i < n.count && !value; ++i)
                value = evaluate(children_[n.first + i], words, first, last, lo, hi, near_distance);
            break;
        case near:
            value = match_near(n, words, first, last, lo, hi, near_distance);
            break;
    }
    return value != n.negate;
}

zUInt32 zVXQueryPlan::count_hits(zVXWordIds ids, zUInt32 first, zUInt32 last, zUInt32 lo,
                                 zUInt32 hi, zUInt32 near_distance) const {
    const unsigned char* words = ids.bytes();
    const Node& n = nodes_[root_];
    if (counts_root_ && n.kind == word)
        return zVXWordScan::count(words, first, last, ids_[n.first]);
    if (counts_root_) return n.kind == phrase ? count_phrase(n, words, first, last) : 0;
    if (leaf_ids_.empty() || leaf_ids_.size() > max_leaves)
        return evaluate(root_, words, first, last, lo, hi, near_distance) ? 1 : 0;
    if (decided_at_start_ >= 0) return zUInt32(decided_at_start_);
    zUInt32 x =
        zVXWordScan::find_any(words, first, last, leaf_ids_.data(), zUInt32(leaf_ids_.size()));
    // Titles are short and mostly without the words: a tree of words alone
    // then has the answer compile worked out.
    if (x >= last)
        return decided_without_words_ >= 0
                   ? zUInt32(decided_without_words_)
                   : zUInt32(decide(root_, 0, true, words, first, last, lo, hi, near_distance));
    return page_value(words, x, last, first, lo, hi, near_distance);
}

zUInt32 zVXQueryPlan::page_value(const unsigned char* words, zUInt32 x, zUInt32 last, zUInt32 first,
                                 zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const {
    // One pass for all words: each found one leaves the set, and the pass ends
    // as soon as the words found decide the tree.
    zUInt32 looking[max_leaves];
    zUInt32 bits[max_leaves];
    zUInt32 open = zUInt32(leaf_ids_.size());
    for (zUInt32 i = 0; i < open; ++i) {
        looking[i] = leaf_ids_[i];
        bits[i] = i;
    }
    std::uint32_t found = 0;
    // The first place is known to hold one of the words.
    for (zUInt32 p = x;;) {
        if (open == 0) break;
        if (p != x) p = zVXWordScan::find_any(words, p, last, looking, open);
        if (p >= last) break;
        zUInt32 id = load(words, p);
        for (zUInt32 i = 0; i < open; ++i) {
            if (looking[i] != id) continue;
            found |= 1u << bits[i];
            --open;
            looking[i] = looking[open];
            bits[i] = bits[open];
            break;
        }
        int v = decide(root_, found, false, words, first, last, lo, hi, near_distance);
        if (v >= 0) return zUInt32(v);
        ++p;
    }
    return zUInt32(decide(root_, found, true, words, first, last, lo, hi, near_distance));
}

zUInt32 zVXQueryPlan::page_of(const zVXMappedIssue& issue, zUInt32 page, zUInt32 x) {
    while (page < issue.get_page_count() && issue.get_page_end(page) <= x) ++page;
    return page;
}

bool zVXQueryPlan::scan_pages(const zVXMappedIssue& issue, zUInt32 first_page, zUInt32 from,
                              zUInt32 end, zUInt32 near_distance, PageSink sink,
                              void* context) const {
    if (!valid_) return false;
    const Node& n = nodes_[root_];
    const bool plain_near = n.kind == near && !n.negate;
    const bool words_tree = !counts_root_ && decided_at_start_ < 0 && decided_without_words_ == 0 &&
                            !leaf_ids_.empty() && leaf_ids_.size() <= max_leaves;
    if (!counts_root_ && !plain_near && !words_tree) return false;
    // Parts run on from the first page's part without gaps: [start, end).
    const zUInt32 start = std::max(issue.get_page_start(first_page), from);
    const unsigned char* words = issue.get_word_ids().bytes();
    zUInt32 page = first_page;
    bool dense = false;
    // The next part with hits at or after position p, whose first place of
    // interest is x; each branch answers the part's hits and where to go on.
    for (zUInt32 p = start; p < end;) {
        zUInt32 x = 0, hits = 0, next = 0;
        if (counts_root_ && n.kind == word) {
            if (dense) {
                // The last part had hits: count the next one whole, as a
                // common word has hits on most parts.
                page = page_of(issue, page, p);
                next = std::min(issue.get_page_end(page), end);
                hits = zVXWordScan::count(words, p, next, ids_[n.first]);
            } else {
                x = zVXWordScan::find_any(words, p, end, &ids_[n.first], 1);
                if (x >= end) return true;
                page = page_of(issue, page, x);
                next = std::min(issue.get_page_end(page), end);
                hits = 1 + zVXWordScan::count(words, x + 1, next, ids_[n.first]);
            }
            dense = hits > 0;
        } else if (counts_root_) {
            if (n.kind != phrase || end - p < n.count) return true;
            const zUInt32 j = n.anchor;
            zUInt32 a =
                zVXWordScan::find_any(words, p + j, end - n.count + j + 1, &ids_[n.first + j], 1);
            if (a >= end - n.count + j + 1) return true;
            x = a - j;
            page = page_of(issue, page, x);
            next = std::min(issue.get_page_end(page), end);
            // No start before x in this part holds the phrase.
            hits = count_phrase(n, words, x, next);
        } else if (words_tree && dense_leaves_) {
            // Every part, each in one pass for all the words.
            page = page_of(issue, page, p);
            next = std::min(issue.get_page_end(page), end);
            std::uint32_t found =
                zVXWordScan::present(words, p, next, leaf_ids_.data(), zUInt32(leaf_ids_.size()));
            hits = zUInt32(decide(root_, found, true, words, p, next, 0, end, near_distance));
        } else if (words_tree) {
            x = zVXWordScan::find_any(words, p, end, leaf_ids_.data(), zUInt32(leaf_ids_.size()));
            if (x >= end) return true;
            page = page_of(issue, page, x);
            next = std::min(issue.get_page_end(page), end);
            zUInt32 first = std::max(issue.get_page_start(page), start);
            hits = page_value(words, x, next, first, 0, end, near_distance);
        } else {
            const Node& left = nodes_[n.left];
            const Node& right = nodes_[n.right];
            if (frequency(ids_[right.first + right.anchor]) <
                frequency(ids_[left.first + left.anchor]))
                return scan_near_by_right(n, issue, first_page, start, end, near_distance, sink,
                                          context);
            // From each place of the left operand whose part holds it whole.
            x = find(left, words, p, end);
            if (x >= end) return true;
            page = page_of(issue, page, x);
            next = std::min(issue.get_page_end(page), end);
            const std::int64_t d = near_distance;
            std::int64_t window_start = std::max<std::int64_t>(std::int64_t(x) - d, 0);
            std::int64_t window_end = std::min<std::int64_t>(std::int64_t(x) + left.count + d, end);
            if (x + left.count > next || find(right, words, zUInt32(window_start),
                                              zUInt32(window_end)) >= zUInt32(window_end)) {
                p = x + 1;
                continue;
            }
            hits = 1;
        }
        if (hits > 0 && !sink(context, page, hits)) return true;
        p = next;
    }
    return true;
}

bool zVXQueryPlan::scan_near_by_right(const Node& n, const zVXMappedIssue& issue,
                                      zUInt32 first_page, zUInt32 start, zUInt32 end,
                                      zUInt32 near_distance, PageSink sink, void* context) const {
    const Node& left = nodes_[n.left];
    const Node& right = nodes_[n.right];
    const unsigned char* words = issue.get_word_ids().bytes();
    const std::int64_t c = left.count, m = right.count, d = near_distance;
    // A left start q pairs with a right one r when q - d <= r and
    // r + m <= q + c + d. Left starts below `frontier` were looked at for every
    // right start they pair with, and their pages are done.
    std::int64_t frontier = start;
    zUInt32 page = first_page;
    std::int64_t r_from = std::max<std::int64_t>(0, std::int64_t(start) - d);
    while (r_from < end) {
        zUInt32 r = find(right, words, zUInt32(r_from), end);
        if (r >= end) return true;
        std::int64_t q_last = std::min<std::int64_t>(std::int64_t(end) - c, std::int64_t(r) + d);
        std::int64_t q = std::max<std::int64_t>(frontier, std::int64_t(r) + m - c - d);
        while (q <= q_last) {
            zUInt32 found = find(left, words, zUInt32(q), zUInt32(q_last + c));
            if (found >= zUInt32(q_last + c)) break;
            page = page_of(issue, page, found);
            zUInt32 next = std::min(issue.get_page_end(page), end);
            if (found + c > next) {
                // Not inside any one part.
                q = found + 1;
                continue;
            }
            if (!sink(context, page, 1)) return true;
            q = next;
            frontier = next;
        }
        frontier = std::max(frontier, q_last + 1);
        if (frontier > std::int64_t(end) - c) return true;
        r_from = std::int64_t(r) + 1;
    }
    return true;
}
