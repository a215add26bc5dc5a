/*
 * Builds the word stock once in the constructor and afterwards only hands out draws from it. The
 * word list is filtered, split into lower-case and capitalised words, ranked behind the function
 * words and weighted, so that common_word() can find a rank by binary search. ranked_ must be
 * complete before build_pools(), which draws from it, and the pools before build_planted(), which
 * avoids every token known so far. One generator feeds these steps in sequence, so an added or
 * moved draw changes everything after it. register_tokens() fills tokens_ and token_index_
 * together.
 */
#include "tools/mkarchive/vocabulary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/tokenizer.h"

namespace mkarchive {
namespace {

// The most frequent English words, most frequent first; they take the top ranks.
const char* const kFunctionWords[] = {
    "the",   "of",     "and",     "to",      "a",       "in",    "is",      "that",    "for",
    "it",    "as",     "was",     "with",    "be",      "by",    "on",      "not",     "he",
    "this",  "are",    "or",      "his",     "from",    "at",    "which",   "but",     "have",
    "an",    "had",    "they",    "you",     "were",    "their", "one",     "all",     "we",
    "can",   "her",    "has",     "there",   "been",    "if",    "more",    "when",    "will",
    "would", "who",    "so",      "no",      "she",     "other", "its",     "may",     "these",
    "about", "than",   "what",    "into",    "them",    "some",  "only",    "could",   "time",
    "new",   "two",    "most",    "also",    "over",    "then",  "first",   "any",     "such",
    "like",  "our",    "out",     "now",     "how",     "up",    "very",    "just",    "even",
    "after", "many",   "those",   "before",  "where",   "much",  "through", "well",    "back",
    "down",  "should", "because", "each",    "near",    "under", "while",   "between", "own",
    "same",  "still",  "made",    "make",    "years",   "way",   "long",    "little",  "great",
    "good",  "never",  "without", "another", "against", "three", "world",   "last",    "both",
    "might", "every",  "few",     "old",     "small",   "large", "often",   "again",   "found",
};

// Decodes one line of UTF-8 into Latin-1; false when a character has no Latin-1 form.
bool utf8_to_latin1(const std::string& in, std::string& out) {
    // The caller reuses one string for all lines; after a false return it may hold the part
    // decoded so far.
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < in.size()) {
            // Joins five bits of the lead byte and six of the next: C3 A9 gives 0xC0 | 0x29 =
            // 0xE9.
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            // Below 0xA0 lie control codes and overlong forms; above 0xFF there is no Latin-1
            // byte, as with C5 93, which decodes to 0x153.
            if (cp < 0xA0 || cp > 0xFF) return false;
            out.push_back(static_cast<char>(cp));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented letters.
bool is_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

}  // namespace

Vocabulary::Vocabulary(const std::string& word_list_path, uint64_t seed, int planted_count) {
    std::ifstream in(word_list_path);
    if (!in) throw std::runtime_error("cannot read the word list " + word_list_path);

    std::vector<std::string> lower, proper;
    std::string line, word;
    while (std::getline(in, line)) {
        // A list with CRLF line ends would otherwise lose every word, as the carriage return is no
        // word byte.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!utf8_to_latin1(line, word) || word.empty()) continue;
        // Possessives are made by the text model, with either kind of apostrophe.
        if (word.find('\'') != std::string::npos) continue;
        if (!std::all_of(word.begin(), word.end(),
                         [](char c) { return is_word_byte(static_cast<unsigned char>(c)); }))
            continue;
        unsigned char first = static_cast<unsigned char>(word[0]);
        // 0xC0 to 0xDE are the accented capitals; 0xDF, a small letter, counts as lower case.
        bool capital = (first >= 'A' && first <= 'Z') || (first >= 0xC0 && first <= 0xDE);
        (capital ? proper : lower).push_back(word);
        for (unsigned char c : word)
            if (c >= 0x80) {
                // The word also stays in its lower or proper list, and the break adds it here once
                // however many accents it has.
                accented_.push_back(word);
                break;
            }
    }
    // Later draws skip up to 500 ranks, so the ranking has to reach well beyond that.
    if (lower.size() < 1000)
        throw std::runtime_error("the word list " + word_list_path + " holds too few words");

    Rng rng(seed, salt_of("vocabulary"));
    std::unordered_set<std::string> function_set;
    for (const char* w : kFunctionWords) {
        ranked_.emplace_back(w);
        function_set.insert(w);
    }
    rng.shuffle(lower);
    // Function words found in the list are passed over, since they already hold the top ranks and
    // would otherwise be drawn from two places.
    for (std::string& w : lower)
        if (!function_set.count(w)) ranked_.push_back(std::move(w));
    rng.shuffle(proper);
    proper_ = std::move(proper);

    // Zipf with exponent 1: the weight of rank r is proportional to 1 / (r + 3).
    cumulative_.reserve(ranked_.size());
    uint64_t total = 0;
    for (size_t r = 0; r < ranked_.size(); ++r) {
        // Integer weights scaled by 2^36 avoid floating-point rounding: rank 0 gets a third of it
        // and rank 1 a quarter, while rank 100000 still gets about 687,000. The running totals
        // therefore keep rising, as the binary search needs.
        total += (uint64_t{1} << 36) / (r + 3);
        cumulative_.push_back(total);
    }

    for (const std::string& w : ranked_) register_tokens(w);
    for (const std::string& w : proper_) register_tokens(w);
    for (const std::string& w : accented_) register_tokens(w);
    build_pools(rng);
    build_planted(rng, planted_count);
}

// A token's index is its position in tokens_, so the size is read before the push. A token seen
// again keeps its first index.
void Vocabulary::register_tokens(std::string_view surface) {
    for_each_token(surface, [&](std::string_view t) {
        if (token_index_.find(t) != token_index_.end()) return;
        token_index_.emplace(std::string(t), static_cast<uint32_t>(tokens_.size()));
        tokens_.emplace_back(t);
    });
}

// Matches the tokenizer's output exactly, so an upper-case spelling gives npos.
uint32_t Vocabulary::find_token(std::string_view token) const {
    auto it = token_index_.find(token);
    return it == token_index_.end() ? npos : it->second;
}

// Finds the first running total above u. With weights 3, 2 and 1 the totals are 3, 5 and 6: u = 2
// gives rank 0, u = 3 rank 1 and u = 5 rank 2. As u is below the last total, the rank is within
// ranked_.
const std::string& Vocabulary::common_word(Rng& rng) const {
    uint64_t u = rng.below(cumulative_.back());
    size_t r = static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), u) -
                                   cumulative_.begin());
    return ranked_[r];
}

// Every rank from min_rank on is equally likely, unlike in common_word(). min_rank must be below
// ranked_.size(), or the unsigned difference is zero or wraps.
const std::string& Vocabulary::word_of_rank_at_least(Rng& rng, uint32_t min_rank) const {
    return ranked_[min_rank + rng.below(ranked_.size() - min_rank)];
}

void Vocabulary::build_pools(Rng& rng) {
    char buf[64];
    // Whole numbers as they appear in text: counts, years, and the "000" of 12,000.
    for (int n = 0; n <= 2100; ++n) {
        std::snprintf(buf, sizeof buf, "%d", n);
        register_tokens(buf);
    }
    register_tokens("000");

    // Sixty of each shape. The tokenizer drops a point before a digit, so 3.5 is indexed as 35 and
    // 0.07 as 007, which the whole numbers above do not cover.
    for (int i = 0; i < 240; ++i) {
        switch (i % 4) {
            case 0:
                std::snprintf(buf, sizeof buf, "%d.%d", rng.range(1, 9), rng.range(0, 9));
                break;
            case 1:
                std::snprintf(buf, sizeof buf, "%d.%d", rng.range(10, 99), rng.range(1, 9));
                break;
            case 2:
                std::snprintf(buf, sizeof buf, "%d.%02d", rng.range(1, 9), rng.range(1, 99));
                break;
            default:
                std::snprintf(buf, sizeof buf, "0.%02d", rng.range(1, 99));
                break;
        }
        decimals_.emplace_back(buf);
    }
    for (int i = 0; i < 120; ++i) {
        switch (i % 3) {
            case 0:
                std::snprintf(buf, sizeof buf, "$%d.95", rng.range(1, 99));
                break;
            case 1:
                std::snprintf(buf, sizeof buf, "$%d", rng.range(100, 999));
                break;
            default:
                // Integer division rounds down to a multiple of 5, so 998 prints as 995. The comma
                // then separates: $1,995 gives the tokens 1 and 995.
                std::snprintf(buf, sizeof buf, "$%d,%03d", rng.range(1, 9),
                              rng.range(0, 999) / 5 * 5);
                break;
        }
        prices_.emplace_back(buf);
    }
    static const char* const prefixes[] = {"F", "B", "MiG", "RS", "Z",  "A",  "C", "SR", "V",
                                           "X", "T", "M",   "Su", "DC", "KC", "P", "f",  "b"};
    for (int i = 0; i < 160; ++i) {
        // One in ten is a bare number such as -17, whose leading hyphen stays in the token because
        // a digit follows.
        if (i % 10 == 9)
            std::snprintf(buf, sizeof buf, "-%d", rng.range(1, 60));
        else
            std::snprintf(buf, sizeof buf, "%s-%d", prefixes[rng.below(std::size(prefixes))],
                          rng.range(1, 999));
        hyphen_digit_.emplace_back(buf);
    }
    for (int i = 0; i < 60; ++i) {
        // Zero padding gives forms such as 555-0142, which stay one token, hyphen included.
        std::snprintf(buf, sizeof buf, "555-%04d", rng.range(100, 199));
        phones_.emplace_back(buf);
    }
    // Long words that still fit the narrowest text column.
    while (long_words_.size() < 120) {
        std::string w;
        while (w.size() < 18) {
            const std::string& part = word_of_rank_at_least(rng, 500);
            // An accented part would split the joined word into several tokens, so only plain a to
            // z parts are used.
            if (std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                w += part;
        }
        if (w.size() <= 34 && text_width(w) <= 15000) long_words_.push_back(w);
    }
    static const char alnum[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 40; ++i) {
        std::string code;
        int length = rng.range(120, 200);
        // The -1 leaves out the terminating zero of the array. Letters and digits alone make each
        // code a single token.
        for (int k = 0; k < length; ++k) code.push_back(alnum[rng.below(sizeof alnum - 1)]);
        reference_codes_.push_back(code);
    }
    for (auto* pool :
         {&decimals_, &prices_, &hyphen_digit_, &phones_, &long_words_, &reference_codes_})
        for (const std::string& w : *pool) register_tokens(w);
}

void Vocabulary::build_planted(Rng& rng, int count) {
    static const char* const syllables[] = {"vel", "lix",  "quor", "zan", "thir", "mob", "pell",
                                            "ux",  "gri",  "dov",  "nax", "tem",  "rul", "bex",
                                            "yop", "kraz", "fen",  "wib", "sool", "trax"};
    // Made of a to z only, a planted word is its own token. Registering it at once makes the next
    // find_token() refuse a repeat, and the same check refuses words the ranks or pools already
    // yield. Three times "ux" is too short at 6 letters; "quorthirpell" just fits at 12.
    while (static_cast<int>(planted_.size()) < count) {
        std::string w;
        int parts = rng.range(3, 4);
        for (int k = 0; k < parts; ++k) w += syllables[rng.below(std::size(syllables))];
        if (w.size() < 7 || w.size() > 12 || find_token(w) != npos) continue;
        planted_.push_back(w);
        register_tokens(w);
    }
}

}  // namespace mkarchive
