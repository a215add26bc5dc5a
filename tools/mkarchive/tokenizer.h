// The viewer's query tokenizer with quotes off, as the index is built with it: every drawn
// string of a page is split into index words by this rule, one string at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mkarchive {

// Calls emit(std::string_view) for every word of text, in order. Words are lower-case ASCII
// letters, digits and hyphens that stand before a digit.
template <class Emit>
void for_each_token(std::string_view text, Emit&& emit);

std::vector<std::string> tokenize(std::string_view text);

inline bool is_token_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_ascii_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

template <class Emit>
void for_each_token(std::string_view text, Emit&& emit) {
    // Words longer than a symbol name can be (255 bytes) cannot occur in the generated text;
    // the buffer still grows if one does, so the caller sees it and can refuse it.
    std::string token;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && is_token_space(static_cast<unsigned char>(text[i]))) ++i;
        token.clear();
        while (i < n) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (is_token_space(c)) break;
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
            if ((c >= 'a' && c <= 'z') || is_ascii_digit(c)) {
                token.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            if (c == '\'' || c == '`' || c == 0x92) {
                // The quote and the rest of the word up to the next white space go.
                while (i < n && !is_token_space(static_cast<unsigned char>(text[i]))) ++i;
                break;
            }
            const bool digit_follows =
                i + 1 < n && is_ascii_digit(static_cast<unsigned char>(text[i + 1]));
            if (c == '-' && digit_follows) {
                token.push_back('-');
                ++i;
                continue;
            }
            if (c == '.' && digit_follows) {
                ++i;  // 3.5 reads as 35
                continue;
            }
            ++i;  // any other character separates
            break;
        }
        if (!token.empty()) emit(std::string_view(token));
    }
}

}  // namespace mkarchive
