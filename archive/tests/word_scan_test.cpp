// The vector scans against a plain loop: every length up to a few vector
// steps, every byte offset (the index's records are unaligned), a match at
// every place, sets of every size up to past the vector code's limit.

#include "archive/word_scan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/byte_reader.h"

namespace {

struct Words {
    // The ids stored little-endian from byte offset `offset` of the buffer.
    Words(const std::vector<std::uint32_t>& ids, std::size_t offset)
        : bytes(offset + ids.size() * 4 + 1, 0xEE), at(bytes.data() + offset) {
        for (std::size_t i = 0; i < ids.size(); ++i) zByteReader::store_u32(at + i * 4, ids[i]);
    }
    std::vector<unsigned char> bytes;
    unsigned char* at;
};

std::uint32_t plain_find(const std::vector<std::uint32_t>& w, std::uint32_t from, std::uint32_t to,
                         const std::vector<std::uint32_t>& ids) {
    for (std::uint32_t p = from; p < to; ++p)
        for (std::uint32_t id : ids)
            if (w[p] == id) return p;
    return to;
}

TEST(WordScan, FindAnyPresentAndCountAgreeWithAPlainLoop) {
    for (bool wide : {true, false}) {
        bool was = zVXWordScan::use_wide_vectors(wide);
        for (std::size_t offset = 0; offset < 4; ++offset) {
            for (std::uint32_t n = 0; n <= 41; ++n) {
                // Ids 1000 + p everywhere; 7 where a match is placed.
                for (std::uint32_t place = 0; place <= n; ++place) {
                    std::vector<std::uint32_t> w(n);
                    // Every third word shares the low half of 7 and of the set's
                    // other ids: a match there is only apparent.
                    for (std::uint32_t p = 0; p < n; ++p)
                        w[p] = p % 3 ? 1000 + p : p % 2 ? 0x10007 : 0x20033;
                    if (place < n) w[place] = 7;
                    if (place + 5 < n) w[place + 5] = 7;
                    Words words(w, offset);
                    for (std::uint32_t sets : {1u, 2u, 5u, 10u, 16u, 17u}) {
                        // The set holds 7 last, after ids that are nowhere.
                        std::vector<std::uint32_t> ids;
                        for (std::uint32_t i = 1; i < sets; ++i) ids.push_back(50 + i);
                        ids.push_back(7);
                        for (std::uint32_t from : {0u, 1u, place}) {
                            if (from > n) continue;
                            ASSERT_EQ(zVXWordScan::find_any(words.at, from, n, ids.data(),
                                                            std::uint32_t(ids.size())),
                                      plain_find(w, from, n, ids))
                                << "offset " << offset << " n " << n << " place " << place
                                << " set " << sets << " from " << from;
                        }
                    }
                    // Which of the first eight of the set stand in [from, n).
                    for (std::uint32_t sets : {1u, 2u, 5u, 8u}) {
                        std::vector<std::uint32_t> ids;
                        for (std::uint32_t i = 1; i < sets; ++i) ids.push_back(1001 + 3 * i);
                        ids.push_back(7);
                        for (std::uint32_t from : {0u, 1u, place, place + 1}) {
                            if (from > n) continue;
                            std::uint32_t bits = 0;
                            for (std::uint32_t p = from; p < n; ++p)
                                for (std::uint32_t i = 0; i < sets; ++i)
                                    bits |= std::uint32_t(w[p] == ids[i]) << i;
                            ASSERT_EQ(zVXWordScan::present(words.at, from, n, ids.data(), sets),
                                      bits)
                                << "offset " << offset << " n " << n << " place " << place
                                << " set " << sets << " from " << from;
                        }
                    }
                    std::uint32_t expected = 0;
                    for (std::uint32_t p = 1; p < n; ++p) expected += w[p] == 7;
                    ASSERT_EQ(zVXWordScan::count(words.at, 1, n, 7), n > 1 ? expected : 0u)
                        << "offset " << offset << " n " << n << " place " << place;
                }
            }
        }
        zVXWordScan::use_wide_vectors(was);
    }
}

// Sets of every size up to 16 whose ids have low and high nibbles, bytes and
// halves in common, among words that share a byte or a half with some member
// but are none: each member is found wherever it stands, and nothing else.
TEST(WordScan, EveryMemberOfASetIsFoundAndNoLookAlike) {
    const std::uint32_t members[16] = {0x0,        0xFF,   0xFF00,     0xFFFFFFFF, 0x10000, 0x0F0F,
                                       0xF0F0,     0x1234, 0x3412,     0xABCD0001, 0x100,   0x1,
                                       0x80008000, 0x7FFF, 0xFFFF0000, 0x5A5A};
    for (bool wide : {true, false}) {
        bool was = zVXWordScan::use_wide_vectors(wide);
        for (std::uint32_t n = 1; n <= 16; ++n) {
            std::vector<std::uint32_t> fillers;
            // A member's low byte with another's second byte, its halves swapped,
            // its low half with a high half no member has.
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t k = 0; k < n; ++k) {
                    std::uint32_t mixed = (members[i] & 0xFF) | (members[k] & 0xFF00) | 0x30000;
                    std::uint32_t swapped = members[i] << 16 | members[i] >> 16;
                    for (std::uint32_t f : {mixed, swapped, (members[i] & 0xFFFF) | 0x20000})
                        if (std::find(members, members + n, f) == members + n) fillers.push_back(f);
                }
            for (std::uint32_t m = 0; m < n; ++m) {
                for (std::uint32_t place : {0u, 5u, 16u, 31u, 38u}) {
                    std::vector<std::uint32_t> w(39);
                    for (std::uint32_t p = 0; p < w.size(); ++p)
                        w[p] = fillers[(p * 7 + m) % fillers.size()];
                    w[place] = members[m];
                    Words words(w, 3);
                    EXPECT_EQ(zVXWordScan::find_any(words.at, 0, 39, members, n), place)
                        << "wide " << wide << " set " << n << " member " << m;
                    EXPECT_EQ(zVXWordScan::find_any(words.at, place + 1, 39, members, n), 39u)
                        << "wide " << wide << " set " << n << " member " << m;
                }
            }
        }
        zVXWordScan::use_wide_vectors(was);
    }
}

TEST(WordScan, EmptyRangesAndEmptySets) {
    Words words({7, 7, 7}, 1);
    const std::uint32_t seven = 7;
    EXPECT_EQ(zVXWordScan::find_any(words.at, 2, 2, &seven, 1), 2u);
    EXPECT_EQ(zVXWordScan::find_any(words.at, 3, 1, &seven, 1), 1u);
    EXPECT_EQ(zVXWordScan::find_any(words.at, 0, 3, &seven, 0), 3u);
    EXPECT_EQ(zVXWordScan::count(words.at, 3, 1, 7), 0u);
    EXPECT_EQ(zVXWordScan::present(words.at, 2, 2, &seven, 1), 0u);
    EXPECT_EQ(zVXWordScan::present(words.at, 0, 3, &seven, 0), 0u);
}

// Ranges that end where the mapping does, with no access to the page after:
// the scans ask for memory ahead of them but read only their range.
TEST(WordScan, RangesEndingAtTheEndOfTheMapping) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* base = static_cast<unsigned char*>(map);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    for (bool wide : {true, false}) {
        bool was = zVXWordScan::use_wide_vectors(wide);
        for (std::uint32_t n : {1u, 15u, 16u, 17u, 40u, 1000u}) {
            // Byte offsets 0 and 1 from a word boundary: the last word ends at
            // the page end or, unaligned, one byte before it.
            for (std::size_t tail : {0u, 1u}) {
                unsigned char* at = base + page - tail - std::size_t(n) * 4;
                for (std::uint32_t p = 0; p < n; ++p)
                    zByteReader::store_u32(at + std::size_t(p) * 4, p + 1 == n ? 7 : 1000 + p);
                const std::uint32_t ids[] = {51, 52, 7};
                EXPECT_EQ(zVXWordScan::find_any(at, 0, n, &ids[2], 1), n - 1) << n << " " << tail;
                EXPECT_EQ(zVXWordScan::find_any(at, 0, n, ids, 3), n - 1) << n << " " << tail;
                EXPECT_EQ(zVXWordScan::present(at, 0, n, ids, 3), 4u) << n << " " << tail;
                EXPECT_EQ(zVXWordScan::count(at, 0, n, 7), 1u) << n << " " << tail;
            }
        }
        zVXWordScan::use_wide_vectors(was);
    }
    munmap(map, 2 * page);
}

// A scan compares each word once, up to and including the one it stops at.
TEST(WordScan, WordsComparedCountsThePlacesLookedAt) {
    std::vector<std::uint32_t> w(100, 3);
    w[60] = 9;
    Words words(w, 0);
    const std::uint32_t nine = 9;
    std::uint64_t before = zVXWordScan::words_compared();
    EXPECT_EQ(zVXWordScan::find_any(words.at, 10, 100, &nine, 1), 60u);
    EXPECT_EQ(zVXWordScan::words_compared() - before, 51u);
    EXPECT_EQ(zVXWordScan::count(words.at, 0, 100, 3), 99u);
    EXPECT_EQ(zVXWordScan::words_compared() - before, 151u);
}

}  // namespace
