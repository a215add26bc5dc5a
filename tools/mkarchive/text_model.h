// English-like running text, titles, bylines, captions and advertisement copy drawn from the
// vocabulary. Everything it makes is Windows-1252 text (Latin-1 plus 0x92, the typographic
// apostrophe) whose index words are all in the vocabulary's token table.
#pragma once

#include <string>
#include <vector>

#include "tools/mkarchive/rng.h"
#include "tools/mkarchive/vocabulary.h"

namespace mkarchive {

struct Word {
    std::string text;
    bool paragraph_start = false;
};

// A stream of words for the page layout.
class WordSource {
public:
    virtual ~WordSource() = default;
    // False when the source has no more words.
    virtual bool next(Word& word) = 0;
};

class TextModel : public WordSource {
public:
    TextModel(const Vocabulary& vocabulary, uint64_t seed, uint64_t salt);

    // Running prose; never runs out.
    bool next(Word& word) override;
    // The next word begins a new paragraph (a new article starts).
    void start_paragraph() { sentence_left_ = paragraph_left_ = 0; }

    std::string title();   // an article title in title case, at most 42 bytes
    std::string byline();  // "By First Last"
    std::vector<std::string> caption_words(int count);
    std::vector<std::string> ad_headline();
    std::vector<std::string> ad_line(int words);
    std::string ad_offer();                  // a price and a telephone number
    std::string fine_print(int min_tokens);  // one string of at least min_tokens index words
    std::string section_tag();               // the label printed above a headline

    Rng& rng() { return rng_; }

private:
    std::string plain_word();  // one word without sentence punctuation
    std::string title_word(int min_rank);

    const Vocabulary& vocab_;
    Rng rng_;
    int sentence_left_ = 0;
    int paragraph_left_ = 0;
};

// Words of a fixed text: paragraphs separated by "\n", words by spaces.
class FixedText : public WordSource {
public:
    explicit FixedText(std::string text) : text_(std::move(text)) {}
    bool next(Word& word) override;

private:
    std::string text_;
    size_t pos_ = 0;
    bool paragraph_pending_ = true;
};

std::string capitalized(std::string s);
std::string upper_cased(std::string s);

}  // namespace mkarchive
