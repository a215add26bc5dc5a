// Query evaluation over ranges of mapped word ids.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "archive/query_parser.h"
#include "archive/search_engine.h"
#include "foundation/dynamic_array.h"
#include "foundation/symbol_table.h"

namespace {

zUInt32 word_id(const zObjectBase* node) {
    return static_cast<zUInt32>(static_cast<const zSymbol*>(node)->get_id());
}

bool is_word(const zObjectBase* node) {
    return node->get_class_id() == zSymbol::class_id;
}

bool is_phrase(const zObjectBase* node) {
    return node->get_class_id() == zDynamicArray::class_id;
}

// Whether the phrase's words stand in order from position p (which leaves room).
// The caller has matched the first word already.
bool phrase_at(const zDynamicArray& phrase, zVXWordIds words, zUInt32 p) {
    for (zUInt32 i = 1; i < phrase.length(); ++i) {
        const zObjectBase* element = phrase.get(i);
        if (element == nullptr || !is_word(element) || words[p + i] != word_id(element))
            return false;
    }
    return true;
}

// The id of the phrase's first word; false when the phrase is empty or starts
// with anything but a word (such a phrase matches nowhere). Scans compare this
// id first and look at the rest of the phrase only where it matches.
bool first_phrase_id(const zDynamicArray& phrase, zUInt32& id) {
    if (phrase.length() == 0) return false;
    const zObjectBase* element = phrase.get(0);
    if (element == nullptr || !is_word(element)) return false;
    id = word_id(element);
    return true;
}

// The first position at or after from where the word or phrase starts and
// fits before last; false when there is none. length gets its word count.
bool find_operand(const zObjectBase* node, zVXWordIds words, zUInt32 from, zUInt32 last,
                  zUInt32& at, zUInt32& length) {
    if (node == nullptr) return false;
    if (is_word(node)) {
        zUInt32 id = word_id(node);
        for (zUInt32 p = from; p < last; ++p) {
            if (words[p] == id) {
                at = p;
                length = 1;
                return true;
            }
        }
        return false;
    }
    if (is_phrase(node)) {
        const auto& phrase = *static_cast<const zDynamicArray*>(node);
        zUInt32 first_id = 0;
        if (!first_phrase_id(phrase, first_id)) return false;
        zUInt32 k = phrase.length();
        for (std::uint64_t p = from; p + k <= last; ++p) {
            if (words[zUInt32(p)] == first_id && phrase_at(phrase, words, zUInt32(p))) {
                at = zUInt32(p);
                length = k;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

namespace {

// An AND or OR node whose left operand is being evaluated; negate tells
// whether NOT nodes above it turn its value round.
struct WaitingOp {
    const zVXBinaryOp* op;
    bool negate;
};

// A stack that lives in the frame while it is short: trees from the parser
// only ever wait for a word or phrase on the left, so evaluation allocates
// nothing for them.
class WaitingStack {
public:
    bool empty() const { return size_ == 0; }
    void push(WaitingOp entry) {
        if (size_ < inline_size)
            inline_[size_] = entry;
        else
            more_.push_back(entry);
        ++size_;
    }
    WaitingOp pop() {
        --size_;
        if (size_ < inline_size) return inline_[size_];
        WaitingOp entry = more_.back();
        more_.pop_back();
        return entry;
    }

private:
    static constexpr std::size_t inline_size = 16;
    WaitingOp inline_[inline_size];
    std::vector<WaitingOp> more_;
    std::size_t size_ = 0;
};

}  // namespace

bool zVXSearchEngine::evaluate(const zObjectBase* node, zVXWordIds words, zUInt32 first,
                               zUInt32 last, zUInt32 lo, zUInt32 hi, zUInt32 near_distance) {
    // Without recursion: NOT nodes flip a flag on the way down, an AND or OR
    // waits on the stack for its left operand, and its right operand takes its
    // place (the node's value is then the right operand's), so a chain of any
    // length needs no room along its right side.
    WaitingStack waiting;
    bool negate = false;
    for (;;) {
        bool value = false;
        for (;;) {
            if (node == nullptr) break;
            int id = node->get_class_id();
            if (id == zVXNotOp::class_id) {
                negate = !negate;
                node = static_cast<const zVXNotOp*>(node)->get_operand();
                continue;
            }
            if (id == zVXBinaryOp::class_id) {
                const auto* op = static_cast<const zVXBinaryOp*>(node);
                if (op->get_op() == op_and || op->get_op() == op_or) {
                    waiting.push({op, negate});
                    node = op->get_left();
                    negate = false;
                    continue;
                }
                if (op->get_op() == op_near)
                    value = match_near(op->get_left(), op->get_right(), words, first, last, lo, hi,
                                       near_distance);
                break;
            }
            zUInt32 at = 0;
            zUInt32 length = 0;
            if (id == zSymbol::class_id || id == zDynamicArray::class_id)
                value = find_operand(node, words, first, last, at, length);
            break;
        }
        value = value != negate;
        // The value answers the left operand of the innermost waiting node.
        for (;;) {
            if (waiting.empty()) return value;
            WaitingOp top = waiting.pop();
            bool decided = top.op->get_op() == op_and ? !value : value;
            if (decided) {
                value = value != top.negate;
                continue;
            }
            node = top.op->get_right();
            negate = top.negate;
            break;
        }
    }
}

bool zVXSearchEngine::match_near(const zObjectBase* left, const zObjectBase* right,
                                 zVXWordIds words, zUInt32 first, zUInt32 last, zUInt32 lo,
                                 zUInt32 hi, zUInt32 near_distance) {
    zUInt32 p = first;
    zUInt32 q = 0;
    zUInt32 c = 0;
    while (p < last && find_operand(left, words, p, last, q, c)) {
        // Signed and wide: q - N may fall below 0 and q + c + N past 32 bits.
        std::int64_t start = std::max<std::int64_t>(std::int64_t(q) - near_distance, lo);
        std::int64_t end =
            std::min<std::int64_t>(std::int64_t(q) + c + std::int64_t(near_distance), hi);
        zUInt32 r = 0;
        zUInt32 m = 0;
        if (start < end && find_operand(right, words, zUInt32(start), zUInt32(end), r, m))
            return true;
        p = q + 1;
    }
    return false;
}

zUInt32 zVXSearchEngine::count_phrase(const zDynamicArray& phrase, zVXWordIds words, zUInt32 first,
                                      zUInt32 last) {
    zUInt32 first_id = 0;
    if (!first_phrase_id(phrase, first_id)) return 0;
    zUInt32 k = phrase.length();
    zUInt32 count = 0;
    std::uint64_t p = first;
    while (p + k <= last) {
        if (words[zUInt32(p)] == first_id && phrase_at(phrase, words, zUInt32(p))) {
            ++count;
            p += k;
        } else {
            ++p;
        }
    }
    return count;
}

zUInt32 zVXSearchEngine::count_hits(const zObjectBase* node, zVXWordIds words, zUInt32 first,
                                    zUInt32 last, zUInt32 lo, zUInt32 hi, zUInt32 near_distance) {
    if (node == nullptr) return 0;
    if (is_word(node)) {
        zUInt32 id = word_id(node);
        zUInt32 count = 0;
        for (zUInt32 p = first; p < last; ++p)
            if (words[p] == id) ++count;
        return count;
    }
    if (is_phrase(node))
        return count_phrase(*static_cast<const zDynamicArray*>(node), words, first, last);
    return evaluate(node, words, first, last, lo, hi, near_distance) ? 1 : 0;
}
