// The words the generated text is made of: the system word list (Debian's wamerican), ranked
// for a Zipf-like frequency after a seeded shuffle behind a list of English function words,
// plus pools of forms that exercise the tokenizer (numbers, decimals, prices, hyphen-digit
// names, telephone numbers, long words, reference codes) and the made-up words that are
// planted for the ground truth. Every index word such text can yield is in the token table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/mkarchive/rng.h"

namespace mkarchive {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return static_cast<size_t>(salt_of(s)); }
};

class Vocabulary {
public:
    static constexpr uint32_t npos = 0xFFFFFFFFu;

    // Loads the word list (Latin-1 representable words only) and builds everything from seed.
    // Throws std::runtime_error when the word list cannot be read.
    Vocabulary(const std::string& word_list_path, uint64_t seed, int planted_count);

    // Index of a token in the token table, or npos.
    uint32_t find_token(std::string_view token) const;
    const std::string& token(uint32_t index) const { return tokens_[index]; }
    uint32_t token_count() const { return static_cast<uint32_t>(tokens_.size()); }

    // A word of running text, lower case unless it is a proper name, drawn by frequency.
    const std::string& common_word(Rng& rng) const;
    // A word of rank at least min_rank (rarer words, for titles and planted phrases).
    const std::string& word_of_rank_at_least(Rng& rng, uint32_t min_rank) const;

    const std::vector<std::string>& proper_names() const { return proper_; }
    const std::vector<std::string>& accented_words() const { return accented_; }
    const std::vector<std::string>& decimals() const { return decimals_; }
    const std::vector<std::string>& prices() const { return prices_; }
    const std::vector<std::string>& hyphen_digit_names() const { return hyphen_digit_; }
    const std::vector<std::string>& phone_numbers() const { return phones_; }
    const std::vector<std::string>& long_words() const { return long_words_; }
    const std::vector<std::string>& reference_codes() const { return reference_codes_; }
    const std::vector<std::string>& planted_words() const { return planted_; }

    template <class T>
    static const T& pick(Rng& rng, const std::vector<T>& pool) {
        return pool[static_cast<size_t>(rng.below(pool.size()))];
    }

private:
    void register_tokens(std::string_view surface);
    void build_pools(Rng& rng);
    void build_planted(Rng& rng, int count);

    std::vector<std::string> tokens_;
    std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> token_index_;

    std::vector<std::string> ranked_;
    std::vector<uint64_t> cumulative_;
    std::vector<std::string> proper_, accented_, decimals_, prices_, hyphen_digit_, phones_,
        long_words_, reference_codes_, planted_;
};

}  // namespace mkarchive
