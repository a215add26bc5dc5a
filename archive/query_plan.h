#pragma once
// zVXQueryPlan: a query tree compiled for the search run. Node kinds and word
// ids are read once per run instead of once per page: AND and OR chains become
// one node over all their operands, NOTs a flag, the words of an OR one set
// that a single pass over the page compares against, and each phrase and NEAR
// is anchored on the word that a sample of the searched text shows rarest.
// It gives the same answers as evaluate and count_hits on the tree; a tree too
// large for it (compile answers false) is evaluated as a tree.

#include <cstdint>
#include <vector>

#include "archive/search_index.h"
#include "foundation/object.h"

class zVXSearchConstraint;

class zVXQueryPlan {
public:
    // Most nodes and nesting a plan takes; larger trees stay trees.
    static constexpr zUInt32 max_nodes = 256;
    static constexpr zUInt32 max_depth = 32;
    // Most words one pass over a page looks for at once.
    static constexpr zUInt32 max_leaves = 16;
    // Most words a page is looked at for in one pass that finds them all.
    static constexpr zUInt32 max_present = 8;

    // False (and an empty plan) when the tree is too large. The sample, when
    // given, is the text whose word frequencies choose the anchors.
    bool compile(const zObjectBase* tree, const zVXSearchConstraint* sample);
    bool valid() const { return valid_; }
    // As zVXSearchEngine::count_hits on the compiled tree.
    zUInt32 count_hits(zVXWordIds words, zUInt32 first, zUInt32 last, zUInt32 lo, zUInt32 hi,
                       zUInt32 near_distance) const;

    // Receives the hits of one page; false stops the scan.
    using PageSink = bool (*)(void* context, zUInt32 page, zUInt32 hits);
    // The hits of the parts of an article's text: for the pages from first_page
    // on until one reaches end, [max(page start, from), min(page end, end)),
    // with a NEAR window reaching from the issue's start to end. The same as
    // count_hits part by part, but found in passes over the whole text that
    // step over parts without hits. The sink gets each part with hits, in page
    // order. False (and nothing done) when the tree needs every part looked at
    // on its own.
    bool scan_pages(const zVXMappedIssue& issue, zUInt32 first_page, zUInt32 from, zUInt32 end,
                    zUInt32 near_distance, PageSink sink, void* context) const;

private:
public:
    enum Kind : std::uint8_t { never, word, phrase, all_of, any_of, near };
    struct Node {
        Kind kind = never;
        bool negate = false;
        // word, phrase: their ids in ids_; all_of, any_of: operand nodes in
        // children_; near: left and right nodes.
        zUInt32 first = 0;
        zUInt32 count = 0;
        // phrase: the position of its rarest word; any_of: how many of its first
        // operands are words (their ids stand together in ids_ from set).
        zUInt32 anchor = 0;
        zUInt32 set = 0;
        zUInt32 left = 0;
        zUInt32 right = 0;
    };

private:
    bool evaluate(zUInt32 node, const unsigned char* words, zUInt32 first, zUInt32 last, zUInt32 lo,
                  zUInt32 hi, zUInt32 near_distance) const;
    // The first start s >= from with s + length <= limit where the word or
    // phrase stands; limit when none.
    zUInt32 find(const Node& n, const unsigned char* words, zUInt32 from, zUInt32 limit) const;
    bool match_near(const Node& n, const unsigned char* words, zUInt32 first, zUInt32 last,
                    zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const;
    zUInt32 count_phrase(const Node& n, const unsigned char* words, zUInt32 first,
                         zUInt32 last) const;
    bool phrase_at(const Node& n, const unsigned char* words, zUInt32 start) const;
    // The tree's value from the words found so far (bit b: leaf_ids_[b]):
    // 1 true, 0 false, -1 open. At the end (final) words not found are absent
    // and phrases and NEARs are looked for.
    int decide(zUInt32 node, std::uint32_t found, bool final, const unsigned char* words,
               zUInt32 first, zUInt32 last, zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const;
    // The page whose part holds position x, from page on (x lies before end).
    static zUInt32 page_of(const zVXMappedIssue& issue, zUInt32 page, zUInt32 x);
    // The pages true for a NEAR from the places of its right operand.
    bool scan_near_by_right(const Node& n, const zVXMappedIssue& issue, zUInt32 first_page,
                            zUInt32 from, zUInt32 end, zUInt32 near_distance, PageSink sink,
                            void* context) const;
    // count_hits over [first, last) of a tree of words, whose first leaf word
    // stands at x.
    zUInt32 page_value(const unsigned char* words, zUInt32 x, zUInt32 last, zUInt32 first,
                       zUInt32 lo, zUInt32 hi, zUInt32 near_distance) const;
    // How often the word stands in the sample (its position in ids_ for ties).
    std::uint64_t frequency(zUInt32 id) const;

    bool valid_ = false;
    // The tree is a word or a phrase, whose hits are its places.
    bool counts_root_ = false;
    // decide's answer before any word is found: -1 unless the tree is constant.
    int decided_at_start_ = -1;
    // decide's answer for a range without any leaf word.
    int decided_without_words_ = 0;
    // The leaf words stand on most pages (by the sample): each page is looked
    // at whole in one pass for all of them rather than word by word.
    bool dense_leaves_ = false;
    zUInt32 root_ = 0;
    std::vector<Node> nodes_;
    std::vector<zUInt32> children_;
    std::vector<zUInt32> ids_;
    // The distinct ids of the words that are operands of AND, OR and NOT (not
    // of phrases or NEAR); a word node's bit is in its anchor field.
    std::vector<zUInt32> leaf_ids_;
    // Word ids of the plan and their counts in the sample.
    std::vector<zUInt32> sampled_ids_;
    std::vector<std::uint64_t> sampled_counts_;
};
