/*
 * Exercises substring search, replacement, removal, splitting and single-character scans on
 * zString, together with the matcher object that search() takes. Tables of small cases pin down
 * the edges: occurrence counting, range arguments, case folding and zero bytes. Random rounds then
 * compare find, search and replace with the slow reference routines at the top, which work on
 * std::string and share no code with the matcher. The references fold the text but not the
 * pattern, so a caller has to fold the pattern first for a case-insensitive run. Out-of-range
 * arguments are expected to raise a string error with code 3.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::bytes_of;
using vx_test::from_std;
using vx_test::string_error;

// Changes the 26 ASCII capitals and nothing else, whatever the locale is. Bytes above 0x7F pass
// through unchanged.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string s) {
    for (char& c : s) c = fold(c);
    return s;
}

// The last index a match may end on: the end argument (default: the length),
// never the terminator.
std::int64_t last_end(const std::string& text, zUInt32 end) {
    // Signed 64-bit arithmetic lets an empty text give -1, so that no window fits. For "abc", both
    // the default and an end of 3 become 2, while an end of 1 stays 1.
    std::int64_t last = end == z_npos ? std::int64_t(text.size()) : std::int64_t(end);
    return std::min<std::int64_t>(last, std::int64_t(text.size()) - 1);
}

// Folds the text side only: a pattern with a capital in it can never match when fold_text is set.
// There is no bounds check, so the caller must make sure that q plus the pattern length stays
// within the text.
bool matches_at(const std::string& text, const std::string& pattern, std::size_t q,
                bool fold_text) {
    for (std::size_t j = 0; j < pattern.size(); ++j) {
        char c = fold_text ? fold(text[q + j]) : text[q + j];
        if (c != pattern[j]) return false;
    }
    return true;
}

// Every window from the start, one character at a time, overlapping ones counted.
bool naive_find(const std::string& text, const std::string& pattern, zUInt32 n, zUInt32 start,
                zUInt32 end, bool fold_text, zUInt32* out) {
    // Occurrences count from 1. A zero n has to leave here, because the decrement below would wrap
    // it to a huge count; an empty pattern would match in every window.
    if (n == 0 || pattern.empty()) return false;
    std::int64_t last = last_end(text, end);
    // For "aaaa" and "aa" the last index is 3, so q runs over 0, 1 and 2, which gives three
    // overlapping matches.
    for (std::int64_t q = start; q + std::int64_t(pattern.size()) - 1 <= last; ++q) {
        // The short circuit lowers n only on a match, so n reaches zero exactly at the wanted
        // occurrence.
        if (matches_at(text, pattern, std::size_t(q), fold_text) && --n == 0) {
            *out = static_cast<zUInt32>(q);
            return true;
        }
    }
    return false;
}

// Leftmost non-overlapping replacement over the original text: matches must
// end within [start, end] of the text as it was before any replacement.
std::string naive_replace(const std::string& text, const std::string& pattern,
                          const std::string& replacement, zUInt32 start, zUInt32 end,
                          bool fold_text, zUInt32* count) {
    *count = 0;
    if (pattern.empty()) return text;
    std::int64_t last = last_end(text, end);
    // Text before start is copied unseen, so a match that begins there is never replaced. substr
    // throws when start is beyond the length; callers stay at or below it.
    std::string out = text.substr(0, start);
    std::size_t q = start;
    while (q < text.size()) {
        // The range test comes first because it also keeps matches_at within the text. Near the
        // end, where the pattern no longer fits, characters are simply copied.
        if (std::int64_t(q + pattern.size()) - 1 <= last &&
            matches_at(text, pattern, q, fold_text)) {
            out += replacement;
            // Jumping over the whole match keeps matches from overlapping: "aaa" with "aa"
            // replaced by "b" gives "ba". The inserted text is never scanned, so replacing "a" by
            // "aa" ends.
            q += pattern.size();
            ++*count;
        } else {
            out += text[q++];
        }
    }
    return out;
}

// Lengths run from 0 to max_length inclusive, so empty texts and patterns come up too. The
// alphabet size is passed separately because an alphabet may contain a zero byte.
std::string random_text(std::mt19937& random, const char* alphabet, std::size_t alphabet_size,
                        std::size_t max_length) {
    std::string s(random() % (max_length + 1), ' ');
    for (char& c : s) c = alphabet[random() % alphabet_size];
    return s;
}

// Takes ownership of the array and its elements: the bytes of each piece are copied out before it
// is deleted, and the array goes last. The result stays usable afterwards.
std::vector<std::string> pieces_of(zDynamicArray* array) {
    std::vector<std::string> pieces;
    for (zUInt32 i = 0; i < array->length(); ++i) {
        zObjectBase* piece = array->get(i);
        EXPECT_EQ(piece->get_class_id(), 10);
        pieces.push_back(bytes_of(static_cast<zString&>(*piece)));
        delete piece;
    }
    delete array;
    return pieces;
}

}  // namespace

// ---- the matcher

TEST(BoyerMoore, SkipTableLastOccurrenceWins) {
    // A skip is the distance from the last occurrence of a byte to the end of the pattern. In
    // "abcab" the last 'a' is at index 3, giving 5 - 1 - 3 = 1. A byte that does not occur gives
    // the full length, 5.
    zBoyerMoore matcher(zString("abcab"), false);
    EXPECT_EQ(matcher.skip('a'), 1u);
    EXPECT_EQ(matcher.skip('b'), 0u);
    EXPECT_EQ(matcher.skip('c'), 2u);
    EXPECT_EQ(matcher.skip('z'), 5u);
    EXPECT_EQ(matcher.skip('A'), 5u);
    EXPECT_EQ(matcher.skip(0xFF), 5u);

    // A folding matcher stores its pattern in lower case, but skip() does not fold its argument.
    // 'A' therefore counts as absent and gives 3, so text has to be folded before the lookup.
    zBoyerMoore folding(zString("AbC"), true);
    EXPECT_EQ(bytes_of(folding.get_pattern()), "abc");
    EXPECT_EQ(folding.skip('a'), 2u);
    EXPECT_EQ(folding.skip('A'), 3u);
    EXPECT_EQ(folding.skip('c'), 0u);
}

TEST(BoyerMoore, ObjectOperations) {
    zBoyerMoore matcher(zString("Hay"), true);
    EXPECT_EQ(matcher.get_class_id(), 11);
    EXPECT_EQ(bytes_of(matcher.get_class_name()), "zBoyerMoore");
    EXPECT_TRUE(matcher.is_kind_of(3));
    // An argument of 1 yields a copy with the same pattern and table, 0 yields an empty matcher.
    // The caller owns the result in both cases.
    std::unique_ptr<zObjectBase> copy(matcher.new_instance(1));
    ASSERT_EQ(copy->get_class_id(), 11);
    auto& same = static_cast<zBoyerMoore&>(*copy);
    EXPECT_EQ(bytes_of(same.get_pattern()), "hay");
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(same.skip(static_cast<unsigned char>(b)),
                  matcher.skip(static_cast<unsigned char>(b)));
    }
    std::unique_ptr<zObjectBase> fresh(matcher.new_instance(0));
    auto& empty = static_cast<zBoyerMoore&>(*fresh);
    EXPECT_EQ(empty.get_pattern().length(), 0u);
    // With an empty pattern the full length is 0, so an absent byte gives a skip of 0, which would
    // not advance a search.
    EXPECT_EQ(empty.skip('h'), 0u);
}

// ---- find and search

TEST(StringFind, OverlappingOccurrences) {
    struct Case {
        const char* text;
        const char* pattern;
        zUInt32 n;
        // 0 reports the index where the match begins, 1 the index just after it. The third "aa" in
        // "aaaa" begins at 2, so with flag 1 the answer is 4.
        int flags;
        bool found;
        zUInt32 position;
    };
    const Case cases[] = {
        {"aaaa", "aa", 1, 0, true, 0},    {"aaaa", "aa", 2, 0, true, 1},
        {"aaaa", "aa", 3, 0, true, 2},    {"aaaa", "aa", 4, 0, false, 0},
        {"aaaa", "aa", 1, 1, true, 2},    {"aaaa", "aa", 3, 1, true, 4},
        {"aaaa", "aa", 0, 0, false, 0},   {"aaaa", "", 1, 0, false, 0},
        {"", "a", 1, 0, false, 0},        {"abc", "abcd", 1, 0, false, 0},
        {"abcabc", "cab", 1, 0, true, 2}, {"xxhayxx", "hay", 1, 1, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " #" + std::to_string(c.n));
        zUInt32 position = 77;
        EXPECT_EQ(
            zString(c.text).find(zString(c.pattern), c.n, &position, 0, z_npos, false, c.flags),
            c.found);
        // The position is compared only after a hit, so these cases leave open what a failed
        // search stores there.
        if (c.found) {
            EXPECT_EQ(position, c.position);
        }
    }
}

TEST(StringFind, CaseModes) {
    zString text("The CAT sat on the cat mat");
    zUInt32 position = 0;
    // Case counts by default, so the capitals at index 4 are passed over and the first match is at
    // 19. With folding on, 4 is the first match and 19 the second.
    EXPECT_TRUE(text.find(zString("cat"), 1, &position));
    EXPECT_EQ(position, 19u);
    EXPECT_TRUE(text.find(zString("cAt"), 1, &position, 0, z_npos, true));
    EXPECT_EQ(position, 4u);
    EXPECT_TRUE(text.find(zString("CAT"), 2, &position, 0, z_npos, true));
    EXPECT_EQ(position, 19u);
    EXPECT_FALSE(text.find(zString("cAt"), 1, &position));
}

TEST(StringFind, MatchNeverEndsOnTheTerminator) {
    zString text("abc");
    // The explicit length keeps the zero byte as a second character. In the buffer of "abc" the
    // final 'c' is followed by the terminator, so a search reading one byte too far would report a
    // match.
    zString with_zero("c\0", 2);
    zUInt32 position = 0;
    EXPECT_FALSE(text.find(with_zero, 1, &position));
    // An end equal to the length is accepted but means the last real index, here 2, so the
    // terminator stays out of reach.
    EXPECT_FALSE(text.find(with_zero, 1, &position, 0, 3));
    // A zero byte inside the text itself still matches.
    EXPECT_TRUE(zString("abc\0d", 5).find(with_zero, 1, &position));
    EXPECT_EQ(position, 2u);
}

TEST(StringFind, RangeChecks) {
    zString text("abcabc");
    zUInt32 position = 0;
    // Starting at 1 rules out the match at 0, even though part of it lies in the range.
    EXPECT_TRUE(text.find(zString("abc"), 1, &position, 1));
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(text.find(zString("abc"), 1, &position, 4));
    EXPECT_FALSE(text.find(zString("abc"), 1, &position, 6));    // start at the length
    EXPECT_TRUE(text.find(zString("abc"), 1, &position, 0, 2));  // end is the last index
    // The end is inclusive and applies to the last character of a match. "abc" at 0 ends at index
    // 2, so an end of 1 is one too small.
    EXPECT_FALSE(text.find(zString("abc"), 1, &position, 0, 1));
    EXPECT_TRUE(text.find(zString("abc"), 2, &position, 0, 6));
    // A start or end equal to the length, 6, is accepted; one more throws. search() with a
    // prepared matcher checks the same way.
    EXPECT_EQ(string_error([&] { text.find(zString("a"), 1, &position, 7); }), 3);
    EXPECT_EQ(string_error([&] { text.find(zString("a"), 1, &position, 0, 7); }), 3);
    zBoyerMoore matcher(zString("a"), false);
    EXPECT_EQ(string_error([&] { text.search(matcher, 1, &position, 7); }), 3);
}

// The matcher against a window-by-window search over many small texts.
TEST(StringFind, AgreesWithNaiveSearch) {
    std::mt19937 random(1234);
    // The third alphabet has a real zero byte as its fourth character, which is why the sizes are
    // listed separately. Few distinct letters make matches and partial matches frequent.
    static const char alphabets[][5] = {"ab", "aAbB", "abc\0"};
    const std::size_t alphabet_sizes[] = {2, 4, 4};
    for (int round = 0; round < 20000; ++round) {
        int a = round % 3;
        std::string text = random_text(random, alphabets[a], alphabet_sizes[a], 24);
        std::string pattern = random_text(random, alphabets[a], alphabet_sizes[a], 4);
        bool ci = random() % 2 != 0;
        int flags = static_cast<int>(random() % 2);
        zUInt32 n = random() % 5;
        zUInt32 length = static_cast<zUInt32>(text.size());
        zUInt32 start = random() % 4 == 0 ? 0 : random() % (length + 1);
        // The end is drawn independently of the start and may lie before it. Such a range must
        // find nothing, without throwing.
        zUInt32 end = random() % 3 == 0 ? z_npos : random() % (length + 1);
        SCOPED_TRACE("round " + std::to_string(round));

        zUInt32 expected = 0;
        // The pattern is folded here because the reference folds the text only. n can be 0, which
        // must come out as not found.
        bool expected_found =
            naive_find(text, ci ? folded(pattern) : pattern, n, start, end, ci, &expected);
        if (expected_found && flags == 1) expected += static_cast<zUInt32>(pattern.size());
        zUInt32 position = 0xDEAD;
        bool found = from_std(text).find(from_std(pattern), n, &position, start, end, ci, flags);
        ASSERT_EQ(found, expected_found) << text.size() << " " << pattern.size();
        if (found) {
            ASSERT_EQ(position, expected);
        }

        // A prepared matcher in one case mode, searched in either.
        bool search_ci = random() % 2 != 0;
        // The matcher's mode decides whether the pattern is folded, the search's mode whether the
        // text is. "AB" prepared with folding becomes "ab" and, searched with case, hits only
        // lower-case text; prepared with case and searched with folding, it can never match.
        zBoyerMoore matcher(from_std(pattern), ci);
        expected_found =
            naive_find(text, ci ? folded(pattern) : pattern, n, start, end, search_ci, &expected);
        if (expected_found && flags == 1) expected += static_cast<zUInt32>(pattern.size());
        found = from_std(text).search(matcher, n, &position, start, end, search_ci, flags);
        ASSERT_EQ(found, expected_found);
        if (found) {
            ASSERT_EQ(position, expected);
        }
    }
}

// ---- replace and remove_match

TEST(StringReplace, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        zUInt32 start;
        zUInt32 end;
        bool ci;
        const char* expected;
        zUInt32 count;
    };
    // With start 1 in "abab" the match at 0 is out of range and the window at 1 reads "ba", so
    // only the one at 2 is replaced, giving "abcd". An empty pattern replaces nothing.
    const Case cases[] = {
        {"abab", "ab", "x", 0, z_npos, false, "xx", 2},
        {"aa", "a", "aa", 0, z_npos, false, "aaaa", 2},
        {"aaa", "aa", "b", 0, z_npos, false, "ba", 1},
        {"abc", "", "x", 0, z_npos, false, "abc", 0},
        {"abc", "d", "x", 0, z_npos, false, "abc", 0},
        {"aXbxc", "X", "--", 0, z_npos, true, "a--b--c", 2},
        {"abab", "ab", "cd", 1, z_npos, false, "abcd", 1},
        // An explicit end moves with the text: only matches within the
        // original [0, 3] are replaced.
        {"ababab", "ab", "", 0, 3, false, "ab", 2},
        {"ababab", "ab", "xyz", 0, 3, false, "xyzxyzab", 2},
        {"xaxa", "a", "bbb", 0, 1, false, "xbbbxa", 1},
        {"abab", "ab", "", 0, 1, false, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.pattern + " -> " + c.replacement);
        zString s(c.text);
        EXPECT_EQ(s.replace(zString(c.pattern), zString(c.replacement), c.start, c.end, c.ci),
                  c.count);
        EXPECT_EQ(bytes_of(s), c.expected);
        EXPECT_EQ(s.c_str()[s.length()], '\0');
        EXPECT_GT(s.capacity(), s.length());
    }
}

TEST(StringReplace, GrowsOnceByTheRule) {
    zString s("aaaaaaa");  // capacity 8
    // Seven replacements add one character each: 14 characters and a terminator need the next
    // multiple of 8, which is 16. The shrinking case below goes from 21 characters to 7 and keeps
    // its 24 bytes.
    EXPECT_EQ(s.replace(zString("a"), zString("aa")), 7u);
    EXPECT_EQ(bytes_of(s), "aaaaaaaaaaaaaa");
    EXPECT_EQ(s.capacity(), 16u);
    zString shrink("abcabcabcabcabcabcabc");  // capacity 24
    EXPECT_EQ(shrink.replace(zString("abc"), zString("x")), 7u);
    EXPECT_EQ(shrink.capacity(), 24u);
}

TEST(StringReplace, PatternOrReplacementIsTheStringItself) {
    zString s("ab");
    // The replacement must be read as it was before the edit: "a" becomes "ab" and the old 'b'
    // follows, giving "abb". Reading it from the buffer while that is rewritten could give
    // something else.
    EXPECT_EQ(s.replace(zString("a"), s), 1u);
    EXPECT_EQ(bytes_of(s), "abb");
    zString t("xyz");
    EXPECT_EQ(t.replace(t, zString("q")), 1u);
    EXPECT_EQ(bytes_of(t), "q");
}

TEST(StringReplace, BoundsFailLeavesTheText) {
    zString s("abc");
    // The length is 3, so 4 is out of range as start and as end. The check has to come before any
    // change, since the text must survive the throw.
    EXPECT_EQ(string_error([&] { s.replace(zString("a"), zString("bb"), 4); }), 3);
    EXPECT_EQ(string_error([&] { s.replace(zString("a"), zString("bb"), 0, 4); }), 3);
    EXPECT_EQ(bytes_of(s), "abc");
}

TEST(StringReplace, AgreesWithNaiveReplacement) {
    std::mt19937 random(99);
    static const char alphabet[] = "aAbB";
    for (int round = 0; round < 10000; ++round) {
        // Even rounds draw from 'a' and 'A' alone, which makes long runs and overlapping
        // candidates likely. Odd rounds use four letters.
        std::string text = random_text(random, alphabet, round % 2 ? 4 : 2, 20);
        std::string pattern = random_text(random, alphabet, round % 2 ? 4 : 2, 3);
        std::string replacement = random_text(random, alphabet, 4, 4);
        bool ci = random() % 2 != 0;
        zUInt32 length = static_cast<zUInt32>(text.size());
        zUInt32 start = random() % 3 == 0 ? 0 : random() % (length + 1);
        zUInt32 end = random() % 2 == 0 ? z_npos : random() % (length + 1);
        SCOPED_TRACE("round " + std::to_string(round));

        zUInt32 expected_count = 0;
        // Only the pattern is folded; the replacement goes in with its case unchanged.
        std::string expected = naive_replace(text, ci ? folded(pattern) : pattern, replacement,
                                             start, end, ci, &expected_count);
        zString s = from_std(text);
        ASSERT_EQ(s.replace(from_std(pattern), from_std(replacement), start, end, ci),
                  expected_count)
            << text << " " << pattern << " " << replacement << " " << start << " " << end;
        ASSERT_EQ(bytes_of(s), expected);
        ASSERT_EQ(s.c_str()[s.length()], '\0');
    }
}

TEST(StringRemoveMatch, Cases) {
    zString s("abcabc");
    zUInt32 position = 0;
    // The second "bc" begins at 4, and removing it leaves "abca". The next call works on that
    // shortened text, so its match at 1 leaves "aa".
    EXPECT_TRUE(s.remove_match(zString("bc"), 2, &position));
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(bytes_of(s), "abca");
    EXPECT_TRUE(s.remove_match(zString("BC"), 1, &position, 0, z_npos, true));
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(bytes_of(s), "aa");
    EXPECT_FALSE(s.remove_match(zString("b"), 1, &position));
    EXPECT_EQ(bytes_of(s), "aa");
    // A start after the end is an empty range and finds nothing, as long as both are within the
    // length.
    EXPECT_FALSE(s.remove_match(zString("a"), 1, &position, 1, 0));
    EXPECT_EQ(string_error([&] { s.remove_match(zString("a"), 1, &position, 3); }), 3);
    EXPECT_EQ(bytes_of(s), "aa");
}

// ---- splitting

TEST(StringSplit, Pieces) {
    struct Case {
        const char* text;
        const char* separator;
        zUInt32 start;
        zUInt32 end;
        bool ci;
        std::vector<std::string> pieces;
    };
    // Each separator found ends one piece, so n separators give n + 1 pieces, empty ones included.
    // A range limits both the search and the text returned: [2, 4] of "x,a,b,c" is "a,b" and gives
    // "a" and "b".
    const Case cases[] = {
        {"", ",", 0, z_npos, false, {""}},
        {"abc", ",", 0, z_npos, false, {"abc"}},
        {"a,,b", ",", 0, z_npos, false, {"a", "", "b"}},
        {"a,", ",", 0, z_npos, false, {"a", ""}},
        {",a", ",", 0, z_npos, false, {"", "a"}},
        {",", ",", 0, z_npos, false, {"", ""}},
        {"a,b", "", 0, z_npos, false, {"a,b"}},
        {"a--b--c", "--", 0, z_npos, false, {"a", "b", "c"}},
        {"aXbxc", "x", 0, z_npos, true, {"a", "b", "c"}},
        {"aXbxc", "x", 0, z_npos, false, {"aXb", "c"}},
        {"x,a,b,c", ",", 2, 4, false, {"a", "b"}},
        {"a,b,c", ",", 0, 2, false, {"a", "b"}},
        {"a,b", ",", 0, 1, false, {"a", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.separator);
        EXPECT_EQ(pieces_of(zString(c.text).split_new(zString(c.separator), c.start, c.end, c.ci)),
                  c.pieces);
    }
}

TEST(StringSplit, RangeChecks) {
    zString s("a,b");
    // Stricter than find: for a text that is not empty, start and end must be real indexes, so the
    // length itself, 3, throws. A start after the end throws as well.
    EXPECT_EQ(string_error([&] { delete s.split_new(zString(","), 3); }), 3);
    EXPECT_EQ(string_error([&] { delete s.split_new(zString(","), 0, 3); }), 3);
    EXPECT_EQ(string_error([&] { delete s.split_new(zString(","), 2, 1); }), 3);
}

// ---- single characters

TEST(StringChars, CountFindAndReverseFind) {
    zString s("abcabca");
    EXPECT_EQ(s.count_char('a'), 3u);
    EXPECT_EQ(s.count_char('a', 1), 2u);
    // The end is exclusive for counting: 'a' stands at 0, 3 and 6, and the range from 1 up to 6
    // contains only the one at 3. An end equal to the length is therefore valid.
    EXPECT_EQ(s.count_char('a', 1, 6), 1u);
    EXPECT_EQ(s.count_char('a', 5, 2), 0u);
    EXPECT_EQ(s.count_char('z'), 0u);
    EXPECT_EQ(string_error([&] { s.count_char('a', 8); }), 3);
    EXPECT_EQ(string_error([&] { s.count_char('a', 0, 8); }), 3);

    struct Case {
        zUInt32 n;
        zUInt32 start;
        zUInt32 end;
        bool found;
        zUInt32 position;
        bool reverse_found;
        zUInt32 reverse_position;
    };
    // find_char counts occurrences from the front and rfind_char from the back, within the same
    // range. For n = 1 in [1, 5] both arrive at 3, the only 'a' there.
    const Case cases[] = {
        {1, 0, z_npos, true, 0, true, 6},   {2, 0, z_npos, true, 3, true, 3},
        {3, 0, z_npos, true, 6, true, 0},   {4, 0, z_npos, false, 0, false, 0},
        {1, 1, z_npos, true, 3, true, 6},   {1, 1, 5, true, 3, true, 3},
        {0, 0, z_npos, false, 0, false, 0}, {1, 4, 2, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.start));
        zUInt32 position = 99;
        EXPECT_EQ(s.find_char('a', c.n, &position, c.start, c.end), c.found);
        if (c.found) {
            EXPECT_EQ(position, c.position);
        }
        EXPECT_EQ(s.rfind_char('a', c.n, &position, c.start, c.end), c.reverse_found);
        if (c.reverse_found) {
            EXPECT_EQ(position, c.reverse_position);
        }
    }
    zUInt32 position = 0;
    EXPECT_FALSE(s.find_char('a', 1, &position, 7));  // start at the length: nothing left
    EXPECT_EQ(string_error([&] { s.find_char('a', 1, &position, 8); }), 3);
    // rfind_char needs real indexes, so the length, 7, throws for start and end, although
    // find_char accepts it as a start.
    EXPECT_EQ(string_error([&] { s.rfind_char('a', 1, &position, 7); }), 3);
    EXPECT_EQ(string_error([&] { s.rfind_char('a', 1, &position, 0, 7); }), 3);
    // An empty string returns false before its range is checked, so even 5 and 9 do not throw.
    EXPECT_FALSE(zString().rfind_char('a', 1, &position, 5, 9));
}
