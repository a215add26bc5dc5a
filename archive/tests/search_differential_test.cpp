// The engine against a deliberately simple model of the query language and the
// search run, over the generated tiny archive: random queries (known, unknown
// and operator words, phrases, case and punctuation noise) in every mode, over
// several constraints, flags, NEAR distances and limits, must give the same
// trees, results, page look-ups and highlight answers.
//
// The model reads the index files with the tools tests' own readers, tokenizes
// with their step-by-step tokenizer, and parses and evaluates on plain vectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/search_engine.h"
#include "file_system_scope.h"
#include "foundation/exceptions.h"
#include "generated_index.h"

namespace {

// ---- the model's trees

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// A null NodePtr stands for a missing word or an empty query: it prints as <NIL> and matches
// nothing. Nodes are const and shared, so the model's main and highlight trees may hold the same
// node, which the engine's own trees must not do.
struct Node {
    enum Kind { word, phrase, and_op, or_op, near_op, not_op } kind;
    // Runs parallel to names: evaluation compares the ids, while the text form and the operator
    // check use the names.
    std::vector<std::uint32_t> ids;  // word: one; phrase: two or more
    std::vector<std::string> names;
    NodePtr left, right;  // not_op: left only
};

NodePtr make_op(Node::Kind kind, NodePtr left, NodePtr right) {
    return std::make_shared<Node>(Node{kind, {}, {}, std::move(left), std::move(right)});
}

// Null counts as no operator, so NEAR with a missing right side ends as null instead of falling
// back to its left operand.
bool is_op(const NodePtr& n) {
    return n && n->kind != Node::word && n->kind != Node::phrase;
}

// Must match query_to_text character for character, brackets and <NIL> included, since the trees
// are compared through their text alone.
std::string text_of(const NodePtr& n) {
    if (!n) return "<NIL>";
    auto joined = [&](const char* op) {
        return "(" + text_of(n->left) + op + text_of(n->right) + ")";
    };
    switch (n->kind) {
        case Node::word:
            return n->names[0];
        case Node::phrase: {
            std::string s = "\"";
            for (std::size_t i = 0; i < n->names.size(); ++i) s += (i ? " " : "") + n->names[i];
            return s + "\"";
        }
        case Node::and_op:
            return joined(" AND ");
        case Node::or_op:
            return joined(" OR ");
        case Node::near_op:
            return joined(" NEAR ");
        case Node::not_op:
            return "(NOT " + text_of(n->left) + ")";
    }
    return "";
}

// ---- the model's parser

class Model {
public:
    // Only a reference is kept, so the symbol file must outlive the model.
    explicit Model(const archive_test::SymbolFile& symbols) : symbols_(symbols) {}

    // Words of the text, quotes off: null for a word missing from the index.
    std::vector<NodePtr> plain_tokens(const std::string& text) const {
        // An unknown word keeps its place as a null instead of being dropped. The all-words mode,
        // phrases and the boolean grammar all depend on seeing it: "a x b" in mode 1 must find
        // nothing.
        std::vector<NodePtr> out;
        for (const std::string& w : archive_test::tokenize(text)) {
            auto it = symbols_.id_of.find(w);
            out.push_back(it == symbols_.id_of.end()
                              ? nullptr
                              : std::make_shared<Node>(
                                    Node{Node::word, {std::uint32_t(it->second)}, {w}, {}, {}}));
        }
        return out;
    }

    // No words give null, one word gives that word's own node, and more give a phrase. A single
    // unknown word turns the whole into null, since such a phrase can stand nowhere.
    static NodePtr collapse(const std::vector<NodePtr>& words) {
        if (words.empty()) return nullptr;
        for (const NodePtr& w : words)
            if (!w) return nullptr;
        if (words.size() == 1) return words[0];
        auto p = std::make_shared<Node>(Node{Node::phrase, {}, {}, {}, {}});
        for (const NodePtr& w : words) {
            p->ids.push_back(w->ids[0]);
            p->names.push_back(w->names[0]);
        }
        return p;
    }

    // With quotes: the text between quotes is a phrase, the rest plain words.
    std::vector<NodePtr> tokens(const std::string& text, bool quotes) const {
        // Phrase mode comes in with quotes off, because there the whole text forms one phrase.
        if (!quotes) return plain_tokens(text);
        std::vector<NodePtr> out;
        std::size_t at = 0;
        bool inside = false;
        // Each round takes the text up to the next quote and then switches sides: a "b c" d gives
        // the pieces a, b c and d, of which the second is inside. An unclosed quote runs to the
        // end of the text.
        while (true) {
            std::size_t q = text.find('"', at);
            std::string piece =
                text.substr(at, q == std::string::npos ? std::string::npos : q - at);
            if (inside) {
                // One token is added even for empty quotes, and it is null. That matters in mode
                // 1, where a single null token empties the main tree.
                out.push_back(collapse(plain_tokens(piece)));
            } else {
                for (NodePtr& t : plain_tokens(piece)) out.push_back(t);
            }
            if (q == std::string::npos) break;
            at = q + 1;
            inside = !inside;
        }
        return out;
    }

    // Compares by name, so a quoted single "and", which collapses to a plain word, also counts as
    // an operator. Null never does.
    static bool is_named(const NodePtr& t, const char* name) {
        return t && t->kind == Node::word && t->names[0] == name;
    }

    // Built from the back so that the chain leans to the right: a, b, c give (a OR (b OR c)).
    // Nulls are skipped, and a single remaining token stands without an operator.
    static NodePtr or_chain(const std::vector<NodePtr>& tokens) {
        NodePtr chain;
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (!*it) continue;
            chain = chain ? make_op(Node::or_op, *it, chain) : *it;
        }
        return chain;
    }

    // The boolean grammar: true with the node and the next position, or false.
    static bool parse(const std::vector<NodePtr>& t, std::size_t pos, NodePtr& out,
                      std::size_t& next) {
        // The subtraction cannot wrap: the nested calls move on by 2 only when n is above 2 and by
        // 1 only when n is above 1, so pos stays below the size. Only an empty list starts with n
        // = 0.
        std::size_t n = t.size() - pos;
        if (n > 2) {
            const NodePtr& left = t[pos];
            NodePtr right;
            // With more than two tokens left, at least one remains for the right side, so the
            // nested parse succeeds and sets next. The right side takes all it can, which is why
            // no operator binds tighter than another.
            if (is_named(t[pos + 1], "and") && parse(t, pos + 2, right, next)) {
                // AND with a missing side can match nowhere and becomes null.
                out = left && right ? make_op(Node::and_op, left, right) : nullptr;
                return true;
            }
            if (is_named(t[pos + 1], "or") && parse(t, pos + 2, right, next)) {
                // OR carries on with whichever side is present, and is null only if both are
                // missing.
                out = !left ? right : !right ? left : make_op(Node::or_op, left, right);
                return true;
            }
            if (is_named(t[pos + 1], "near") && parse(t, pos + 2, right, next)) {
                // The right side's tokens are used up although its tree is thrown away: "a NEAR b
                // AND c" leaves just a, and parsing does not resume at b.
                if (is_op(right))
                    out = left;
                else
                    out = left && right ? make_op(Node::near_op, left, right) : nullptr;
                return true;
            }
        }
        // Comes after the binary forms, so "NOT AND a" joins the word "not" with a. The operand is
        // everything that follows: "NOT a AND b" negates the whole (a AND b).
        if (n > 1 && is_named(t[pos], "not")) {
            NodePtr operand;
            if (parse(t, pos + 1, operand, next)) {
                // A null operand is kept, not passed up: NOT of a missing word is true wherever it
                // is evaluated.
                out = make_op(Node::not_op, operand, nullptr);
                return true;
            }
        }
        // The token stands for itself, even if it is an operator word. Tokens after it stay
        // unread, so "a b" gives a.
        if (n >= 1) {
            out = t[pos];
            next = pos + 1;
            return true;
        }
        return false;
    }

    void parse_query(const std::string& text, int mode, NodePtr& main, NodePtr& highlight) const {
        std::vector<NodePtr> t = tokens(text, mode != 2);
        main = nullptr;
        if (mode == 2) {
            // Both trees are the same node in this mode; an unknown word makes both null.
            highlight = t.size() > 1 ? collapse(t) : t.empty() ? nullptr : t[0];
            main = highlight;
            return;
        }
        std::vector<NodePtr> kept;
        // Operator words leave the highlight tree in modes 0, 1 and 3 alike. In mode 0 the main
        // tree still searches for them as plain words: "a and b" gives (a OR (and OR b)) but
        // highlights (a OR b).
        for (const NodePtr& x : t)
            if (!is_named(x, "and") && !is_named(x, "or") && !is_named(x, "not") &&
                !is_named(x, "near"))
                kept.push_back(x);
        highlight = or_chain(kept);
        if (mode == 0) {
            main = or_chain(t);
        } else if (mode == 1) {
            // One null token, be it an unknown word, a phrase holding one or empty quotes, keeps
            // the loop below from starting, and the main tree stays null.
            bool missing = std::find(t.begin(), t.end(), nullptr) != t.end();
            NodePtr chain;
            for (auto it = t.rbegin(); !missing && it != t.rend(); ++it)
                chain = chain ? make_op(Node::and_op, *it, chain) : *it;
            main = chain;
        } else {
            std::size_t next = 0;
            // Fails only for a text without tokens. The value of next is not looked at: what the
            // grammar leaves over is ignored.
            if (!parse(t, 0, main, next)) main = nullptr;
        }
    }

private:
    const archive_test::SymbolFile& symbols_;
};

// ---- the model's evaluation, on plain vectors of ids

using Ids = std::vector<std::int64_t>;

// Whether the word or phrase starts at p and ends by limit; len gets its length.
bool occurs_at(const NodePtr& n, const Ids& w, std::int64_t p, std::int64_t limit,
               std::int64_t& len) {
    // Set before the tests, so the caller gets the length on failure too.
    len = static_cast<std::int64_t>(n->ids.size());
    // Must come before the ids are read, as it keeps the reads below inside the vector. A phrase
    // of two at p = 4 with limit 5 fails here, because it has to end by the limit.
    if (p < 0 || p + len > limit) return false;
    for (std::int64_t i = 0; i < len; ++i)
        if (w[std::size_t(p + i)] != std::int64_t(n->ids[std::size_t(i)])) return false;
    return true;
}

// The range [first, last) is where a match must lie; [lo, hi) is how far a NEAR window may reach
// beyond it. The operators hand both on unchanged.
bool eval(const NodePtr& n, const Ids& w, std::int64_t first, std::int64_t last, std::int64_t lo,
          std::int64_t hi, std::int64_t near) {
    // Null matches nothing, and so a NOT over null matches everything, even an empty range.
    if (!n) return false;
    std::int64_t len = 0;
    switch (n->kind) {
        case Node::word:
        case Node::phrase:
            for (std::int64_t p = first; p < last; ++p)
                if (occurs_at(n, w, p, last, len)) return true;
            return false;
        case Node::and_op:
            return eval(n->left, w, first, last, lo, hi, near) &&
                   eval(n->right, w, first, last, lo, hi, near);
        case Node::or_op:
            return eval(n->left, w, first, last, lo, hi, near) ||
                   eval(n->right, w, first, last, lo, hi, near);
        case Node::not_op:
            return !eval(n->left, w, first, last, lo, hi, near);
        case Node::near_op:
            for (std::int64_t q = first; q < last; ++q) {
                // The left operand must lie wholly inside the range, not just start there.
                if (!occurs_at(n->left, w, q, last, len)) continue;
                // Signed 64-bit values let q - near drop below 0, so that lo can clamp it instead
                // of the start wrapping round. With q = 10, a left phrase of two words and near 3,
                // the window is [7, 15) before clipping.
                std::int64_t from = std::max(q - near, lo);
                std::int64_t to = std::min(q + len + near, hi);
                std::int64_t m = 0;
                // The right operand must also end inside the window. The window covers the left
                // occurrence itself, so a word NEAR the same word matches wherever it stands.
                for (std::int64_t r = from; r < to; ++r)
                    if (occurs_at(n->right, w, r, to, m)) return true;
            }
            return false;
    }
    return false;
}

std::uint32_t count(const NodePtr& n, const Ids& w, std::int64_t first, std::int64_t last,
                    std::int64_t lo, std::int64_t hi, std::int64_t near) {
    // Words and phrases are counted without overlap: after a hit the scan jumps past it, so "a a"
    // occurs once in a a a and twice in a a a a.
    if (n && (n->kind == Node::word || n->kind == Node::phrase)) {
        std::uint32_t c = 0;
        std::int64_t len = 0;
        for (std::int64_t p = first; p < last;) {
            if (occurs_at(n, w, p, last, len)) {
                ++c;
                p += len;
            } else {
                ++p;
            }
        }
        return c;
    }
    // An operator tree counts once for a range, however many of its words stand there; null gives
    // 0.
    return eval(n, w, first, last, lo, hi, near) ? 1 : 0;
}

// Widens the ids to the signed type used for comparison, which leaves -1 free for words that have
// no id.
Ids to_ids(const std::vector<std::uint32_t>& v) {
    return Ids(v.begin(), v.end());
}

// One result: hits belongs to the page or title, total to the whole article and is repeated in
// each of its rows. The defaulted comparison covers all the fields, so order, counts and titles
// must agree.
struct Row {
    std::uint32_t issue, page, hits, total;
    std::string title;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; 7:12 2/5 means issue
// 7, page 12, 2 of the article's 5 hits.
void PrintTo(const Row& r, std::ostream* out) {
    *out << r.issue << ":" << r.page << " " << r.hits << "/" << r.total << " " << r.title;
}

std::vector<Row> model_run(const NodePtr& tree,
                           const std::vector<const archive_test::Issue*>& issues,
                           std::uint32_t near, bool text, bool titles, std::uint32_t max) {
    std::vector<Row> rows;
    // An empty query finds nothing, while NOT of a missing word is a real tree and goes on to hit
    // every page that has words.
    if (!tree) return rows;
    for (const archive_test::Issue* issue : issues) {
        // The limit is checked again before each article and each page, so the rows never exceed
        // max and a run may stop in the middle of an article.
        if (rows.size() >= max) break;
        Ids words = to_ids(issue->words);
        std::int64_t pages = std::int64_t(issue->page_starts.size());
        for (std::size_t k = 0; k < issue->articles.size() && rows.size() < max; ++k) {
            const archive_test::Article& a = issue->articles[k];
            // An article reaches up to the first word of the next one; the last runs to the end of
            // the issue.
            std::int64_t end = k + 1 < issue->articles.size() ? issue->articles[k + 1].first_word
                                                              : std::int64_t(words.size());
            // Remembers where this article's rows begin, so that the total goes to these rows
            // alone.
            std::size_t first_row = rows.size();
            if (titles) {
                // The title is searched as a text of its own: positions start at 0, and a NEAR
                // window cannot reach from the title into the body.
                Ids t = to_ids(a.title_words);
                std::int64_t tn = std::int64_t(t.size());
                std::uint32_t c = count(tree, t, 0, tn, 0, tn, near);
                if (c > 0) rows.push_back({issue->number, a.first_page, c, 0, a.title});
            }
            // An article without words is skipped, otherwise a NOT query would be true over its
            // empty range and add a row.
            if (text && a.first_word < end) {
                // Pages count from 1, so the start of a page is at index page - 1.
                for (std::int64_t page = a.first_page; page <= pages; ++page) {
                    if (rows.size() >= max) break;
                    // An article may begin and end inside a page. With page starts 0, 100 and 200
                    // and an article over the words 50 to 149, page 1 is searched over [50, 100)
                    // and page 2 over [100, 150).
                    std::int64_t start = std::max<std::int64_t>(
                        issue->page_starts[std::size_t(page - 1)], a.first_word);
                    std::int64_t stop =
                        page < pages
                            ? std::min<std::int64_t>(issue->page_starts[std::size_t(page)], end)
                            : end;
                    // The NEAR window may reach back to the start of the issue, over earlier pages
                    // and articles, but forward only to the end of this article.
                    std::uint32_t c = count(tree, words, start, stop, 0, end, near);
                    if (c > 0) rows.push_back({issue->number, std::uint32_t(page), c, 0, a.title});
                    // The article ends on this page; the pages after it belong to later articles.
                    if (stop >= end) break;
                }
            }
            // Filled in last, when all rows of the article are known: rows with 2 and 3 hits both
            // get 5. Pages cut off by the limit are not part of the total.
            std::uint32_t total = 0;
            for (std::size_t i = first_row; i < rows.size(); ++i) total += rows[i].hits;
            for (std::size_t i = first_row; i < rows.size(); ++i) rows[i].total = total;
        }
    }
    return rows;
}

// Copies the values out of the engine's result array into the model's row form, in the same order,
// so that both lists can be compared and printed.
std::vector<Row> engine_rows(const zDynamicArray& results) {
    std::vector<Row> rows;
    for (zUInt32 i = 0; i < results.length(); ++i) {
        auto* r = static_cast<zVXSearchResult*>(results.get(i));
        rows.push_back({r->get_issue()->get_issue_number(), r->get_page(), r->get_hits(),
                        r->get_article_hits(), r->get_article()->get_title().c_str()});
    }
    return rows;
}

// ---- random queries and texts

class Noise {
public:
    Noise(std::uint32_t seed, const std::vector<archive_test::Issue>& issues,
          const archive_test::SymbolFile& symbols)
        : rng_(seed), issues_(issues), symbols_(symbols) {}

    // Takes a remainder instead of a library distribution, whose results may differ between
    // standard libraries for the same seed. For n = 0 it returns 0 without drawing a number.
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : rng_() % n; }
    bool chance(int percent) { return below(100) < std::uint32_t(percent); }

    // A run of consecutive words of some page.
    std::vector<std::string> text_run(std::uint32_t length) {
        const archive_test::Issue& issue = issues_[below(std::uint32_t(issues_.size()))];
        std::vector<std::string> out;
        // Callers must cope with fewer words than they asked for, or none: the run stops at the
        // end of the issue and skips ids that have no name.
        if (issue.words.empty()) return out;
        // Often at an issue's start, where a window's start must clamp at 0.
        std::uint32_t at = chance(20) ? 0 : below(std::uint32_t(issue.words.size()));
        for (std::uint32_t i = 0; i < length && at + i < issue.words.size(); ++i) {
            auto it = symbols_.name_of.find(std::int32_t(issue.words[at + i]));
            if (it != symbols_.name_of.end()) out.push_back(it->second);
        }
        return out;
    }

    // Adds case and punctuation noise that both tokenizers have to treat alike. Cases 0 to 5
    // change the word; the other four of ten leave it as it is.
    std::string dress(std::string w) {
        switch (below(10)) {
            case 0:
                // The cast is needed because toupper is undefined for negative values, which a
                // plain char may hold for bytes above 127.
                for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
                break;
            case 1:
                if (!w.empty()) w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
                break;
            case 2:
                w += chance(50) ? "'s" : "\x92s";
                break;
            case 3:
                w += ",";
                break;
            case 4:
                w = "(" + w + ")";
                break;
            case 5:
                w += "-";
                break;
            default:
                break;
        }
        return w;
    }

    // Nothing rests on these being absent from the index, since the engine and the model both look
    // them up.
    std::string unknown_word() {
        static const char* const made_up[] = {"qzxv", "blorptang", "xyzzy", "zz9"};
        return made_up[below(4)];
    }

    // Mixed case, because operators are recognised after the words are lowered.
    std::string operator_word() {
        static const char* const ops[] = {"AND", "or", "Not", "NEAR", "and", "OR", "NOT", "near"};
        return ops[below(8)];
    }

    // An operand near others on one page: a word or a phrase of the run.
    std::string operand(const std::vector<std::string>& run) {
        // The run must not be empty, or run[at] would read past its end; close_query makes sure of
        // at least three words.
        std::uint32_t at = below(std::uint32_t(run.size()));
        // The last word of the run has no neighbour to form a phrase with, so it is used alone.
        if (chance(70) || at + 1 >= run.size()) return dress(run[at]);
        std::string p = "\"" + dress(run[at]) + " " + dress(run[at + 1]);
        if (chance(50) && at + 2 < run.size()) p += " " + run[at + 2];
        return p + "\"";
    }

    // A boolean query over words that stand close together on some page, so
    // that NEAR windows and operators decide the answer. The first pair lies g
    // words apart; suggested_near() is g or g - 1, the edge of the window.
    std::string close_query() {
        std::vector<std::string> run = text_run(30);
        // Too short a run falls back to a general query, and suggested_near() keeps the value of
        // an earlier call.
        if (run.size() < 3) return query();
        std::uint32_t a = below(std::uint32_t(run.size()));
        std::uint32_t b = below(std::uint32_t(run.size()));
        // Moves on to the next word, from the last one round to the first, so the two positions
        // differ and the gap is at least 1.
        if (a == b) b = (a + 1) % std::uint32_t(run.size());
        std::uint32_t gap = a < b ? b - a : a - b;
        // For words at 4 and 9 the gap is 5. With near 5 the window of the first ends before 4 + 1
        // + 5 = 10 and still holds position 9; with near 4 it ends before 9 and misses it. Half of
        // the queries thus fall on each side of the edge.
        suggested_near_ = chance(50) || gap == 0 ? gap : gap - 1;
        static const char* const ops[] = {" NEAR ", " near ", " AND ", " OR ", " Near "};
        std::string q = chance(15) ? "NOT " : "";
        q += dress(run[a]) + (chance(70) ? " NEAR " : ops[below(5)]) + dress(run[b]);
        std::uint32_t more = chance(60) ? 0 : 1 + below(2);
        // Up to two more operators follow. After a NEAR they make its right side an operator,
        // which tests the fallback to the left operand.
        for (std::uint32_t i = 0; i < more; ++i) q += ops[below(5)] + operand(run);
        // A trailing operand without an operator must stay unread in boolean mode but takes part
        // in the other modes.
        if (chance(20)) q += " " + operand(run);
        return q;
    }
    std::uint32_t suggested_near() const { return suggested_near_; }

    std::string query() {
        std::string q;
        std::uint32_t parts = 1 + below(6);
        for (std::uint32_t i = 0; i < parts; ++i) {
            if (!q.empty()) q += chance(80) ? " " : "  ";
            // The shares are 45 percent known words, 15 operators, 10 unknown words, 20 phrases
            // and 10 odd pieces.
            std::uint32_t kind = below(100);
            if (kind < 45) {
                std::vector<std::string> w = text_run(1);
                q += w.empty() ? unknown_word() : dress(w[0]);
            } else if (kind < 60) {
                q += operator_word();
            } else if (kind < 70) {
                q += unknown_word();
            } else if (kind < 90) {
                std::vector<std::string> w = text_run(2 + below(3));
                q += "\"";
                for (std::size_t k = 0; k < w.size(); ++k) q += (k ? " " : "") + dress(w[k]);
                // Some phrases stay open. The next quote in the query then closes them, which
                // swaps inside and outside for the rest of the text.
                if (chance(85)) q += "\"";
            } else {
                // Edges of the tokenizer: a sign, points between digits and letters, pieces
                // without any word, and empty quotes, which still make a token.
                static const char* const junk[] = {"-5", "3.5", "1.e", "&", "...", "'", "\"\""};
                q += junk[below(7)];
            }
        }
        return q;
    }

    // A piece of drawn text: words of some page, dressed, with strangers.
    std::string drawn_text() {
        // One text in ten has a length of 120 to 149, on both sides of the 128 words that the
        // highlight comparison takes into account.
        std::uint32_t length = chance(10) ? 120 + below(30) : 1 + below(6);
        std::string t;
        for (const std::string& w : text_run(length)) {
            if (!t.empty()) t += " ";
            t += chance(10) ? unknown_word() : dress(w);
        }
        return t;
    }

private:
    std::mt19937 rng_;
    // Holds until the first close query sets a gap of its own.
    std::uint32_t suggested_near_ = 10;
    const std::vector<archive_test::Issue>& issues_;
    const archive_test::SymbolFile& symbols_;
};

// ---- the comparison

class SearchDifferentialTest : public ::testing::Test {
protected:
    // The archive is generated and read once for the whole suite. If that fails, the symbols and
    // issues stay null, and SetUp stops each test before they are used.
    static void SetUpTestSuite() {
        folder_ = new std::string(generated_index::folder());
        if (folder_->empty()) return;
        symbols_ = new archive_test::SymbolFile(
            archive_test::read_symbols(archive_test::read_file(*folder_ + "VXSearch.symbols")));
        issues_ = new std::vector<archive_test::Issue>(
            archive_test::read_issues(archive_test::read_file(*folder_ + "VXSearch.issues")));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete symbols_;
        delete issues_;
        folder_ = nullptr;
        symbols_ = nullptr;
        issues_ = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(folder_->empty()) << "the tiny archive could not be generated";
        // Turns a load error into a test failure that shows the engine's own message.
        try {
            engine_ = std::make_unique<zVXSearchEngine>(zString(folder_->c_str()), nullptr);
        } catch (const zSimpleEx& e) {
            FAIL() << e.get_message().c_str();
        }
        // The map points into the suite's issue list, which therefore must not change while a test
        // runs.
        for (const archive_test::Issue& issue : *issues_) by_number_[issue.number] = &issue;
    }
    void TearDown() override { engine_.reset(); }

    // Keeps the constraint's order, because the rows are compared in sequence. An issue number
    // that the model has not read makes at() throw.
    std::vector<const archive_test::Issue*> model_issues(const zVXSearchConstraint& c) {
        std::vector<const archive_test::Issue*> out;
        for (zUInt32 i = 0; i < c.get_issue_count(); ++i)
            out.push_back(by_number_.at(c.get_issue(i)->get_issue_number()));
        return out;
    }

    static std::string* folder_;
    static archive_test::SymbolFile* symbols_;
    static std::vector<archive_test::Issue>* issues_;

    // Declared before the engine, so it is still there when the engine goes.
    index_files::FileSystemScope files_;
    std::unique_ptr<zVXSearchEngine> engine_;
    std::map<std::uint32_t, const archive_test::Issue*> by_number_;
};

std::string* SearchDifferentialTest::folder_ = nullptr;
archive_test::SymbolFile* SearchDifferentialTest::symbols_ = nullptr;
std::vector<archive_test::Issue>* SearchDifferentialTest::issues_ = nullptr;

TEST_F(SearchDifferentialTest, RandomQueriesAgreeWithTheModel) {
    Model model(*symbols_);
    Noise noise(20261227, *issues_, *symbols_);
    // All issues, a CD, the sister magazine, a year and single issues.
    const std::vector<zUInt32> constraints = {1, 1, 1, 3, 6, 7, 12, 31, 33, 38, 80, 287};
    // The small limits cut runs off in the middle of articles, the large ones let them finish.
    const std::uint32_t maxes[] = {1, 3, 25, 1000, 100000};
    int nonempty = 0;
    int near_trees = 0;
    for (int round = 0; round < 300; ++round) {
        bool close = noise.chance(40);
        std::string query = close ? noise.close_query() : noise.query();
        // Close queries mostly use the boolean mode, as only there do NEAR and the other operators
        // act as such.
        int mode = close && noise.chance(75) ? 3 : int(noise.below(4));
        engine_->parse_query(zString(query.c_str()), mode);
        NodePtr main, highlight;
        model.parse_query(query, mode, main, highlight);
        zString text;
        // The trees are compared before any search: if they differ, a difference in the results
        // would say nothing about the run itself.
        ASSERT_EQ(std::string(engine_->get_query_text(text).c_str()), text_of(main))
            << "mode " << mode << ": " << query;
        text = zString();
        ASSERT_EQ(std::string(
                      zVXSearchEngine::query_to_text(engine_->get_highlight_query(), text).c_str()),
                  text_of(highlight))
            << "highlight, mode " << mode << ": " << query;

        // Close queries come from one page: search all issues to find it.
        zUInt32 pick = close && noise.chance(70)
                           ? 1
                           : constraints[noise.below(std::uint32_t(constraints.size()))];
        // The remainder keeps the number inside the list of constraints, however many the
        // generated archive has.
        const zVXSearchConstraint& constraint =
            *engine_->get_constraint(pick % engine_->get_constraints().length());
        bool with_text = noise.chance(85);
        bool with_titles = noise.chance(60);
        std::uint32_t near = close && noise.chance(70) ? noise.suggested_near() : noise.below(21);
        std::uint32_t max = maxes[noise.below(5)];
        // Starts at a value the run has to overwrite, so a count left untouched shows up in the
        // check for 0 below.
        zUInt32 remaining = 12345;
        std::vector<Row> got =
            engine_rows(engine_->run(remaining, near, constraint, with_text, with_titles, max));
        std::vector<const archive_test::Issue*> searched = model_issues(constraint);
        std::vector<Row> expected = model_run(main, searched, near, with_text, with_titles, max);
        ASSERT_EQ(got, expected) << "mode " << mode << ": " << query << " over "
                                 << constraint.get_name().c_str() << ", near " << near << ", max "
                                 << max << ", text " << with_text << ", titles " << with_titles;
        if (!got.empty()) ++nonempty;
        // Counts only NEAR queries that found something, since an empty result would not show that
        // the windows work.
        if (text_of(main).find(" NEAR ") != std::string::npos && !got.empty()) ++near_trees;
        // A run that reached max stops with issues left uncounted.
        if (main && got.size() < max) {
            EXPECT_EQ(remaining, 0u);
        }

        // Every page of the searched issues, a page past the end and an issue
        // that was not searched.
        for (const archive_test::Issue* issue : searched) {
            // Starts at 0, which is no page either, as pages count from 1.
            for (std::uint32_t page = 0; page <= issue->page_starts.size() + 1; ++page) {
                // A title hit counts for the first page of its article, because its row carries
                // that page number.
                bool has = std::any_of(expected.begin(), expected.end(), [&](const Row& r) {
                    return r.issue == issue->number && r.page == page;
                });
                ASSERT_EQ(engine_->page_has_hits(issue->number, page), has)
                    << issue->number << ":" << page << " after " << query;
            }
        }
        EXPECT_FALSE(engine_->page_has_hits(99999, 1));

        for (int piece = 0; piece < 8; ++piece) {
            std::string drawn = noise.drawn_text();
            std::vector<std::string> words = archive_test::tokenize(drawn);
            Ids ids;
            // Matching is held to the first 128 words of a text, so the model drops the rest too.
            for (std::size_t i = 0; i < words.size() && i < 128; ++i) {
                auto it = symbols_->id_of.find(words[i]);
                // An unknown word keeps its place as -1, which equals no id. Left out, its
                // neighbours would move together and could form a phrase that is not in the text.
                ids.push_back(it == symbols_->id_of.end() ? -1 : std::int64_t(it->second));
            }
            std::int64_t n = std::int64_t(ids.size());
            // The whole text is the range. The last argument has no effect, because highlight
            // trees hold only words, phrases and ORs.
            ASSERT_EQ(engine_->match_highlight(zString(drawn.c_str())),
                      eval(highlight, ids, 0, n, 0, n, n))
                << "'" << drawn << "' against " << text_of(highlight);
        }
    }
    // The random queries must find something often enough to mean anything.
    EXPECT_GT(nonempty, 60);
    EXPECT_GT(near_trees, 15);
}

// The shapes the compiled run treats apart: ORs of five to ten words in one
// pass, ANDs, NOTs and mixes decided by the words found so far, phrases and
// NEARs anchored on their rarer word (common first words and rare ones), each
// against the model.
TEST_F(SearchDifferentialTest, CompiledShapesAgreeWithTheModel) {
    Model model(*symbols_);
    // Counts each word over all issues, to tell common words from rare ones.
    std::map<std::uint32_t, std::uint64_t> frequency;
    for (const archive_test::Issue& issue : *issues_)
        for (std::uint32_t id : issue.words) ++frequency[id];
    std::vector<std::uint32_t> by_rank;
    for (const auto& [id, n] : frequency)
        if (symbols_->name_of.count(std::int32_t(id))) by_rank.push_back(id);
    // The map yields ids in ascending order and the stable sort keeps that order among equal
    // counts, so the ranks do not depend on the library's sort.
    std::stable_sort(by_rank.begin(), by_rank.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return frequency[a] > frequency[b]; });
    // Rare words are taken from the ranks 100 to 299, which must exist, or the clamping below
    // would give the same last word again and again.
    ASSERT_GT(by_rank.size(), 300u);
    auto name = [&](std::size_t rank) {
        return symbols_->name_of.at(std::int32_t(by_rank[std::min(rank, by_rank.size() - 1)]));
    };
    // A phrase from the text whose first word is among the commonest or not.
    std::mt19937 rng(7);
    auto phrase = [&](std::size_t length, bool common_first) {
        // Picks random places until one fits. The limit on tries ends the search if no such phrase
        // exists, and an empty string comes back.
        for (int tries = 0; tries < 100000; ++tries) {
            const archive_test::Issue& issue = (*issues_)[rng() % issues_->size()];
            if (issue.words.size() < length) continue;
            std::size_t at = rng() % (issue.words.size() - length + 1);
            std::uint32_t first = issue.words[at];
            std::size_t rank =
                std::size_t(std::find(by_rank.begin(), by_rank.end(), first) - by_rank.begin());
            // Rank 0 is the commonest word and the first eight count as common. A rank equal to
            // the size means that the word has no name and cannot be typed as a query.
            if (common_first != (rank < 8) || rank == by_rank.size()) continue;
            std::string p;
            for (std::size_t k = 0; k < length; ++k) {
                auto it = symbols_->name_of.find(std::int32_t(issue.words[at + k]));
                // A word without a name spoils the phrase; the next try starts at another place.
                if (it == symbols_->name_of.end()) break;
                p += (k ? " " : "") + it->second;
                if (k + 1 == length) return p;
            }
        }
        // An empty phrase does no harm to the comparison: the engine and the model get the same
        // query text either way.
        return std::string();
    };
    struct Shape {
        std::string query;
        int mode;
    };
    std::vector<Shape> shapes;
    for (int round = 0; round < 40; ++round) {
        // Odd rounds draw from the 40 commonest words, so that ANDs and mixes often match; even
        // rounds draw from all ranks.
        auto any_rank = [&] { return std::size_t(rng() % (round % 2 ? 40 : by_rank.size())); };
        std::string words;
        std::string ors;
        std::size_t count = 5 + std::size_t(rng() % 6);
        for (std::size_t k = 0; k < count; ++k) {
            std::string w = name(any_rank());
            words += (k ? " " : "") + w;
            ors += (k ? " OR " : "") + w;
        }
        // The same words go in as any words, as a typed OR chain and as all words.
        shapes.push_back({words, 0});
        shapes.push_back({ors, 3});
        shapes.push_back({words, 1});
        bool common = round % 2 == 0;
        std::string two = phrase(2, common), three = phrase(3, common);
        shapes.push_back({two, 2});
        shapes.push_back({three, 2});
        std::string rare = name(100 + rng() % 200), often = name(rng() % 5);
        // Both orders are needed, since the rarer word must be able to serve as the anchor on
        // either side of NEAR.
        shapes.push_back({rare + " NEAR " + often, 3});
        shapes.push_back({often + " NEAR " + rare, 3});
        shapes.push_back({"\"" + two + "\" NEAR " + rare, 3});
        shapes.push_back({rare + " NEAR \"" + three + "\"", 3});
        shapes.push_back({name(any_rank()) + " AND NOT " + name(any_rank()), 3});
        // True where none of its words stand: most titles hold neither.
        shapes.push_back({"NOT " + name(any_rank()) + " AND NOT " + name(any_rank()), 3});
        // For plain words x, y and z this reads as (x OR (y AND (NOT z))).
        shapes.push_back(
            {name(any_rank()) + " OR " + name(any_rank()) + " AND NOT " + name(any_rank()), 3});
        // The NOT covers all that follows: (NOT (x OR (phrase AND y))).
        shapes.push_back(
            {"NOT " + name(any_rank()) + " OR \"" + two + "\" AND " + name(any_rank()), 3});
        // The NEAR sits at the bottom of the tree: (x AND (y OR (rare NEAR often))).
        shapes.push_back(
            {name(any_rank()) + " AND " + name(any_rank()) + " OR " + rare + " NEAR " + often, 3});
    }
    const zVXSearchConstraint& all = *engine_->get_constraint(1);
    std::vector<const archive_test::Issue*> searched = model_issues(all);
    int nonempty = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        engine_->parse_query(zString(shape.query.c_str()), shape.mode);
        NodePtr main, highlight;
        model.parse_query(shape.query, shape.mode, main, highlight);
        // Distances run from 1 to 12. A round adds 14 shapes, so the limit of 3 below falls on the
        // first and the eighth shape of each round, and a new shape would shift that.
        std::uint32_t near = std::uint32_t(1 + i % 12);
        std::uint32_t max = i % 7 == 0 ? 3 : 100000;
        bool titles = i % 3 != 0;
        zUInt32 remaining = 0;
        std::vector<Row> got = engine_rows(engine_->run(remaining, near, all, true, titles, max));
        ASSERT_EQ(got, model_run(main, searched, near, true, titles, max))
            << "mode " << shape.mode << ": " << shape.query << ", near " << near << ", max " << max;
        if (!got.empty()) ++nonempty;
    }
    // The 40 rounds of 14 shapes make 560 queries, so more than 280 of them must find something.
    EXPECT_GT(nonempty, int(shapes.size()) / 2);
}

}  // namespace
