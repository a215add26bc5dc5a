/*
 * Draws page text piece by piece from the Vocabulary pools. One random generator serves prose,
 * titles, captions and advertisements alike, so each draw shifts what later calls return,
 * including draws made outside through rng(). next() counts down the words left in a sentence and
 * the sentences left in a paragraph, takes a bare word from plain_word() and dresses it with a
 * capital and punctuation. The tokenizer undoes those additions, so the index words stay the ones
 * the vocabulary registered. FixedText serves the same WordSource interface from a given string,
 * without randomness.
 */
#include "tools/mkarchive/text_model.h"

#include <cstdio>

#include "tools/mkarchive/tokenizer.h"

namespace mkarchive {
namespace {

// Small letters of Latin-1 lie 32 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the division
// sign, and 0xDF and 0xFF have no capital in Latin-1, so those three stay as they are.
unsigned char upper_byte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}

// False for an empty string and for anything with a digit, hyphen or percent sign, which keeps
// next() from making possessives of 12% or F-16.
bool is_plain_alpha(const std::string& s) {
    for (unsigned char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0)) return false;
    return !s.empty();
}

const char* const kTitleGlue[] = {"of", "and", "the", "in", "for", "on", "with"};

}  // namespace

std::string capitalized(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(upper_byte(static_cast<unsigned char>(s[0])));
    return s;
}

std::string upper_cased(std::string s) {
    for (char& c : s) c = static_cast<char>(upper_byte(static_cast<unsigned char>(c)));
    return s;
}

// Keeps a reference to the vocabulary, which must therefore outlive the model.
TextModel::TextModel(const Vocabulary& vocabulary, uint64_t seed, uint64_t salt)
    : vocab_(vocabulary), rng_(seed, salt, salt_of("text")) {}

// One roll of 1000 picks the kind of word, each test taking the band above the one before: below
// 30 a proper name (3%), 30 to 35 an accented word (0.6%), and from 71 up, 929 times in 1000, a
// common word. The tests must stay in rising order.
std::string TextModel::plain_word() {
    char buf[32];
    unsigned roll = static_cast<unsigned>(rng_.below(1000));
    if (roll < 30) return Vocabulary::pick(rng_, vocab_.proper_names());
    if (roll < 36) return Vocabulary::pick(rng_, vocab_.accented_words());
    if (roll < 52) {
        switch (rng_.below(5)) {
            case 0:
                std::snprintf(buf, sizeof buf, "%d", rng_.range(1950, 1998));
                break;
            case 1:
                // The comma splits this into two index words: 12,000 gives 12 and 000, both
                // registered by build_pools().
                std::snprintf(buf, sizeof buf, "%d,000", rng_.range(2, 900));
                break;
            case 2:
                std::snprintf(buf, sizeof buf, "%d%%", rng_.range(2, 99));
                break;
            default:
                std::snprintf(buf, sizeof buf, "%d", rng_.range(1, 120));
                break;
        }
        return buf;
    }
    if (roll < 56) return Vocabulary::pick(rng_, vocab_.decimals());
    if (roll < 58) return Vocabulary::pick(rng_, vocab_.prices());
    if (roll < 62) return Vocabulary::pick(rng_, vocab_.hyphen_digit_names());
    if (roll < 63) return Vocabulary::pick(rng_, vocab_.phone_numbers());
    // A hyphen before a letter separates, so the pair yields the index words of its halves and no
    // new compound.
    if (roll < 67) return vocab_.common_word(rng_) + "-" + vocab_.common_word(rng_);
    if (roll < 68) return Vocabulary::pick(rng_, vocab_.long_words());
    if (roll < 71) return upper_cased(vocab_.word_of_rank_at_least(rng_, 200));
    return vocab_.common_word(rng_);
}

bool TextModel::next(Word& word) {
    word.paragraph_start = false;
    bool sentence_start = false;
    // Both counters start at zero and start_paragraph() zeroes them again, so the next word then
    // opens a sentence and a paragraph at once.
    if (sentence_left_ == 0) {
        if (paragraph_left_ == 0) {
            paragraph_left_ = rng_.range(2, 7);
            word.paragraph_start = true;
        }
        --paragraph_left_;
        // Adding two draws makes middling sentence lengths more likely than very short or very
        // long ones.
        sentence_left_ = rng_.range(2, 12) + rng_.range(2, 12);
        sentence_start = true;
    }
    std::string w = plain_word();
    // The tokenizer cuts a word at either kind of apostrophe, so dog's is still indexed as dog.
    if (is_plain_alpha(w)) {
        unsigned roll = static_cast<unsigned>(rng_.below(1000));
        if (roll < 25)
            w += "'s";
        else if (roll < 35)
            w += "\x92s";
    }
    // Must come before the brackets and quotes below, because capitalized() looks at the first
    // byte only.
    if (sentence_start) w = capitalized(std::move(w));
    --sentence_left_;
    // The closing word takes an end mark instead of the commas, brackets and quotes below.
    if (sentence_left_ == 0) {
        unsigned roll = static_cast<unsigned>(rng_.below(100));
        w += roll < 90 ? "." : (roll < 95 ? "?" : "!");
    } else {
        unsigned roll = static_cast<unsigned>(rng_.below(1000));
        if (roll < 70)
            w += ",";
        else if (roll < 75)
            w += ";";
        else if (roll < 80)
            w += ":";
        else if (roll < 84)
            w = "(" + w + ")";
        else if (roll < 88)
            w = "\"" + w + "\"";
    }
    word.text = std::move(w);
    return true;
}

// Rank 150 lies past the 126 function words that open the ranking; rank 100 still admits the last
// 26 of them.
std::string TextModel::title_word(int min_rank) {
    return capitalized(vocab_.word_of_rank_at_least(rng_, static_cast<uint32_t>(min_rank)));
}

std::string TextModel::title() {
    // A title over 42 bytes is thrown away and a new pattern drawn, so the number of random draws
    // per title varies.
    for (;;) {
        std::string t;
        switch (rng_.below(9)) {
            case 0:
                t = "The " + title_word(150) + " " + title_word(150);
                break;
            case 1:
                t = title_word(150) + " of the " + title_word(150);
                break;
            case 2:
                t = title_word(150) + " and " + title_word(150);
                break;
            case 3:
                t = title_word(100) + " " + title_word(150);
                break;
            case 4:
                t = title_word(150) + ": " + title_word(100) + " " +
                    kTitleGlue[rng_.below(std::size(kTitleGlue))] + " " + title_word(150);
                break;
            case 5:
                t = "Top " + std::to_string(rng_.range(3, 20)) + " " + title_word(150);
                break;
            case 6:
                t = title_word(150) + " " + title_word(150) + ", Part " +
                    std::to_string(rng_.range(1, 4));
                break;
            case 7:
                t = title_word(150) + "'s " + title_word(150);
                break;
            default:
                t = "Inside the " + title_word(150);
                break;
        }
        if (t.size() <= 42) return t;
    }
}

std::string TextModel::byline() {
    return "By " + Vocabulary::pick(rng_, vocab_.proper_names()) + " " +
           Vocabulary::pick(rng_, vocab_.proper_names());
}

std::vector<std::string> TextModel::caption_words(int count) {
    std::vector<std::string> words;
    // A count of 1 gives one word with both the capital and the full stop; zero or less gives an
    // empty list.
    for (int i = 0; i < count; ++i) {
        std::string w = vocab_.common_word(rng_);
        if (i == 0) w = capitalized(std::move(w));
        if (i + 1 == count) w += ".";
        words.push_back(std::move(w));
    }
    return words;
}

std::vector<std::string> TextModel::ad_headline() {
    std::vector<std::string> words;
    int n = rng_.range(2, 4);
    for (int i = 0; i < n; ++i)
        words.push_back(upper_cased(vocab_.word_of_rank_at_least(rng_, 100)));
    words.back() += "!";
    return words;
}

std::vector<std::string> TextModel::ad_line(int count) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.push_back(upper_cased(plain_word()));
    return words;
}

std::string TextModel::ad_offer() {
    return "ONLY " + Vocabulary::pick(rng_, vocab_.prices()) + " - CALL " +
           Vocabulary::pick(rng_, vocab_.phone_numbers());
}

std::string TextModel::fine_print(int min_tokens) {
    std::string text;
    int tokens = 0;
    // Needs min_tokens of 20 or more for a valid range; 100 gives a place from 10 to 90, away from
    // both ends.
    int code_at = rng_.range(10, min_tokens - 10);
    while (tokens < min_tokens) {
        std::string w = tokens == code_at ? Vocabulary::pick(rng_, vocab_.reference_codes())
                                          : upper_cased(vocab_.common_word(rng_));
        if (rng_.chance(60)) w += ".";
        if (!text.empty()) text += ' ';
        text += w;
        // Counts index words, not drawn words: an accented letter separates, so a word with one in
        // its middle counts as two.
        for_each_token(w, [&](std::string_view) { ++tokens; });
    }
    return text;
}

std::string TextModel::section_tag() {
    static const char* const tags[] = {"FEATURE", "REVIEW",  "NEWS",   "COLUMN",
                                       "LETTERS", "PROFILE", "HOW TO", "OPINION"};
    return tags[rng_.below(std::size(tags))];
}

bool FixedText::next(Word& word) {
    // A newline anywhere in the skipped run marks the next word, so several blank lines still open
    // just one paragraph.
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n')) {
        if (text_[pos_] == '\n') paragraph_pending_ = true;
        ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find_first_of(" \n", pos_);
    if (end == std::string::npos) end = text_.size();
    word.text = text_.substr(pos_, end - pos_);
    word.paragraph_start = paragraph_pending_;
    paragraph_pending_ = false;
    // Rests on the separator, not past it, so that the next call sees a newline standing there.
    pos_ = end;
    return true;
}

}  // namespace mkarchive
