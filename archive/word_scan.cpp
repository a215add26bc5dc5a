// x86-64 vector code: AVX2 where the processor has it, else SSE2, which every
// x86-64 runs; other targets take the plain loops. Sixteen ids a step, loaded
// unaligned; a range's last part shorter than a step is read as the step that
// ends with the range, its places already looked at masked off, so only ranges
// shorter than a step take the plain loop.

#include "archive/word_scan.h"

#include <cstring>

#include "foundation/byte_reader.h"

#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <immintrin.h>
// Set only on little-endian x86-64, because the vector code compares the stored bytes as native
// 32-bit lanes without any byte swapping. A big-endian target has to go through load instead, one
// word at a time.
#define VX_SCAN_VECTORS 1
#else
// With 0, the branch further down supplies plain functions under the wide and narrow names, so the
// public functions at the end are written once for both cases.
#define VX_SCAN_VECTORS 0
#endif

namespace {

// Initial-exec: the library is linked, never opened at run time, and the count
// is kept on every scan.
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t compared = 0;

// Word p of the array, read through the byte reader because words need not lie on a 4-byte
// boundary. The index is widened before the multiplication: in 32 bits, p = 2^30 times 4 would
// wrap to 0 and read the first word.
inline std::uint32_t load(const unsigned char* words, std::uint32_t p) {
    return zByteReader::load_u32(words + std::size_t(p) * 4);
}

// The reference behaviour the vector kernels must reproduce: the lowest matching place, or to when
// there is none. It serves ranges shorter than a step and, through the default case of the find
// switch, sets of more than sixteen ids, so it has no upper limit on n.
std::uint32_t find_any_scalar(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                              const std::uint32_t* ids, std::uint32_t n) {
    // Places are the outer loop so that the earliest place wins, not the earliest id: words 5, 7
    // with the set 7, 5 give place 0, although 7 comes first in the set.
    for (std::uint32_t p = from; p < to; ++p) {
        std::uint32_t w = load(words, p);
        for (std::uint32_t i = 0; i < n; ++i)
            if (w == ids[i]) return p;
    }
    // Also reached for an empty range or an empty set, which makes to the single answer for
    // nothing found.
    return to;
}

std::uint32_t count_scalar(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                           std::uint32_t id) {
    std::uint32_t c = 0;
    // The comparison adds 0 or 1, so there is no branch on the data. An empty range leaves the
    // count at 0.
    for (std::uint32_t p = from; p < to; ++p) c += load(words, p) == id;
    return c;
}

// Bit i of the result tells whether ids[i] stands anywhere in the range. The shift needs n to be
// at most 32; present caps it at 8 before calling.
std::uint32_t present_scalar(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                             const std::uint32_t* ids, std::uint32_t n) {
    std::uint32_t bits = 0;
    for (std::uint32_t p = from; p < to; ++p) {
        std::uint32_t w = load(words, p);
        // No early exit on a match, because the same id may be listed twice and each listing has
        // its own bit: the set 7, 7 over a word 7 gives binary 11.
        for (std::uint32_t i = 0; i < n; ++i) bits |= std::uint32_t(w == ids[i]) << i;
    }
    return bits;
}

#if VX_SCAN_VECTORS

// Words handled at once, 64 bytes. Both Step types hold exactly this many and both match functions
// return this many bits, so the number can't be changed here alone.
constexpr std::uint32_t step = 16;

// Bytes ahead of a step that are asked for while it is compared: the
// processor's own prefetching leaves a single scan waiting on memory, and
// asking this far ahead keeps about two pages' words on the way. A prefetch
// never faults, so reading past the range asks for nothing wrong.
constexpr std::size_t ahead = 4096;

// The operations both widths share, on a step of sixteen ids held in V.
#define VX_ALWAYS inline __attribute__((always_inline))

// Called once per step. A step moves on by 64 bytes, so one request per call covers the stream
// where cache lines are 64 bytes. The distance is 4096 / 64 = 64 steps, or 1024 words: at p = 0 it
// asks for word 1024.
VX_ALWAYS void ask_ahead(const unsigned char* words, std::uint32_t p) {
    // As a number: the address may lie past the end of the mapping.
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(words) + std::size_t(p) * 4 + ahead;
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
}

// The 256-bit half of a pair of interchangeable types: VX_SCAN_KERNELS takes this or Sse2 as V and
// uses the same member names on either. A change to what a member returns, above all the order of
// the bits from match, has to be made in both, or the two widths give different answers.
struct Avx2 {
// The target is set function by function so that the rest of the file still compiles for plain
// x86-64. These functions are forced inline, which works only inside callers compiled for AVX2 as
// well, hence the attribute passed along with the wide kernels.
#define VX_AVX2 VX_ALWAYS __attribute__((target("avx2")))
    struct Step {
        // Words 0 to 7 of the step in a, 8 to 15 in b.
        __m256i a, b;
    };
    using Id = __m256i;
    VX_AVX2 static Id broadcast(std::uint32_t id) {
        return _mm256_set1_epi32(int(id));
    }
    // The low half of the id in all sixteen 16-bit lanes, the layout that maybe compares against.
    VX_AVX2 static Id broadcast_low(std::uint32_t id) {
        return _mm256_set1_epi16(short(id & 0xFFFF));
    }
    // Reads a full 64 bytes from at, whatever part of them the caller wants. The kernels therefore
    // place a step only where all sixteen words lie inside the range.
    VX_AVX2 static Step read(const unsigned char* at) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
    }
    // Bit k: the step's id k equals one of the n wanted.
    template <std::uint32_t N>
    VX_AVX2 static std::uint32_t match(const Step& s, const Id* wanted) {
        // An equal lane becomes all ones and any other all zeros, so results for several ids can
        // be joined with OR and still be read off from one bit per lane.
        __m256i a = _mm256_cmpeq_epi32(s.a, wanted[0]);
        __m256i b = _mm256_cmpeq_epi32(s.b, wanted[0]);
        for (std::uint32_t i = 1; i < N; ++i) {
            a = _mm256_or_si256(a, _mm256_cmpeq_epi32(s.a, wanted[i]));
            b = _mm256_or_si256(b, _mm256_cmpeq_epi32(s.b, wanted[i]));
        }
        // One sign bit is taken from each 32-bit lane: a fills bits 0 to 7 and b bits 8 to 15. A
        // match at word 10 is lane 2 of b, so the result is 4 << 8 = 1024, whose lowest set bit is
        // number 10 again.
        return std::uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(a))) |
               std::uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(b))) << 8;
    }
    // False only when no id of the step can be one of the n: the low halves
    // of all sixteen are looked at at once, in whatever order the blend leaves.
    template <std::uint32_t N>
    VX_AVX2 static bool maybe(const Step& s, const Id* low) {
        // Shifting b left by 16 moves its low halves into the odd 16-bit lanes, and 0xAA takes
        // just those lanes from it. The even lanes keep the low halves of a, so x reads a0, b0,
        // a1, b1 and so on. The order is of no use for finding a place, which is why match has to
        // follow.
        __m256i x = _mm256_blend_epi16(s.a, _mm256_slli_epi32(s.b, 16), 0xAA);
        __m256i hit = _mm256_cmpeq_epi16(x, low[0]);
        for (std::uint32_t i = 1; i < N; ++i)
            hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(x, low[i]));
        // testz gives 1 when no bit is set, so the negation means that some low half agreed. That
        // can be a false alarm: the word 0x10007 passes for the id 7, and match then rejects it on
        // the full 32 bits.
        return !_mm256_testz_si256(hit, hit);
    }
    // Compares full ids, but looks at no more than the first two of wanted, so it can't stand in
    // for maybe with larger sets. The kernels call it with a single id, where a second comparison
    // on low halves would save nothing.
    VX_AVX2 static bool any(const Step& s, const Id* wanted, std::uint32_t n1) {
        __m256i hit =
            _mm256_or_si256(_mm256_cmpeq_epi32(s.a, wanted[0]), _mm256_cmpeq_epi32(s.b, wanted[0]));
        // wanted[1] exists only when the set has two ids; with one, the array ends at wanted[0].
        if (n1 > 1)
            hit = _mm256_or_si256(hit, _mm256_or_si256(_mm256_cmpeq_epi32(s.a, wanted[1]),
                                                       _mm256_cmpeq_epi32(s.b, wanted[1])));
        return !_mm256_testz_si256(hit, hit);
    }
    // Whether id i stood anywhere in the steps gathered so far.
    VX_AVX2 static Id none() {
        return _mm256_setzero_si256();
    }
    // Carries the comparison masks of one id from step to step. Both vectors are folded into the
    // same lanes, so the place is lost and only the fact of a match remains. Start from none and
    // read the outcome with any_of.
    VX_AVX2 static Id seen(Id so_far, const Step& s, const Id& wanted) {
        return _mm256_or_si256(so_far, _mm256_or_si256(_mm256_cmpeq_epi32(s.a, wanted),
                                                       _mm256_cmpeq_epi32(s.b, wanted)));
    }
    VX_AVX2 static bool any_of(const Id& v) {
        return !_mm256_testz_si256(v, v);
    }
    // Running counts in eight 32-bit lanes, which mean nothing one by one until total adds them
    // up.
    struct Sum {
        __m256i v;
    };
    VX_AVX2 static Sum zero() {
        return {_mm256_setzero_si256()};
    }
    // An equal lane compares as all ones, which is -1 as an integer, so subtracting it adds one.
    // Lane j collects matches from words j and j + 8, at most two a step.
    VX_AVX2 static void add(Sum& sum, const Step& s, const Id& wanted) {
        sum.v = _mm256_sub_epi32(sum.v, _mm256_cmpeq_epi32(s.a, wanted));
        sum.v = _mm256_sub_epi32(sum.v, _mm256_cmpeq_epi32(s.b, wanted));
    }
    // Adds the lanes by folding: eight to four by adding the upper half to the lower, then four to
    // two, then two to one.
    VX_AVX2 static std::uint32_t total(const Sum& sum) {
        __m128i x =
            _mm_add_epi32(_mm256_castsi256_si128(sum.v), _mm256_extracti128_si256(sum.v, 1));
        // 0x4E swaps the two 64-bit halves and 0xB1 swaps neighbouring lanes. Lanes 1, 2, 3, 4
        // become 4, 6, 4, 6 and then 10 in every lane, so the lowest lane holds the sum.
        x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
        x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
        return std::uint32_t(_mm_cvtsi128_si32(x));
    }
#undef VX_AVX2
};

// The 128-bit counterpart of Avx2, with a step spread over four registers. It needs no target
// attribute, which is why the narrow kernels are generated with that macro argument left empty.
struct Sse2 {
    // One bit per 32-bit lane of a comparison result, lane 0 in bit 0.
    VX_ALWAYS static std::uint32_t bits(__m128i v) {
        return std::uint32_t(_mm_movemask_ps(_mm_castsi128_ps(v)));
    }
    struct Step {
        // Four words each, in order: a starts at word 0, b at 4, c at 8 and d at 12.
        __m128i a, b, c, d;
    };
    using Id = __m128i;
    VX_ALWAYS static Id broadcast(std::uint32_t id) { return _mm_set1_epi32(int(id)); }
    VX_ALWAYS static Id broadcast_low(std::uint32_t id) {
        return _mm_set1_epi16(short(id & 0xFFFF));
    }
    VX_ALWAYS static Step read(const unsigned char* at) {
        const auto* v = reinterpret_cast<const __m128i*>(at);
        return {_mm_loadu_si128(v), _mm_loadu_si128(v + 1), _mm_loadu_si128(v + 2),
                _mm_loadu_si128(v + 3)};
    }
    template <std::uint32_t N>
    VX_ALWAYS static std::uint32_t match(const Step& s, const Id* wanted) {
        __m128i a = _mm_cmpeq_epi32(s.a, wanted[0]), b = _mm_cmpeq_epi32(s.b, wanted[0]);
        __m128i c = _mm_cmpeq_epi32(s.c, wanted[0]), d = _mm_cmpeq_epi32(s.d, wanted[0]);
        for (std::uint32_t i = 1; i < N; ++i) {
            a = _mm_or_si128(a, _mm_cmpeq_epi32(s.a, wanted[i]));
            b = _mm_or_si128(b, _mm_cmpeq_epi32(s.b, wanted[i]));
            c = _mm_or_si128(c, _mm_cmpeq_epi32(s.c, wanted[i]));
            d = _mm_or_si128(d, _mm_cmpeq_epi32(s.d, wanted[i]));
        }
        // Each vector gives four bits, shifted to where its words stand in the step, so the
        // numbering is the same as in Avx2::match. Word 10 is lane 2 of c: 4 << 8 = 1024.
        return bits(a) | bits(b) << 4 | bits(c) << 8 | bits(d) << 12;
    }
    template <std::uint32_t N>
    VX_ALWAYS static bool maybe(const Step& s, const Id* low) {
        // SSE2 has no 16-bit blend, so the low halves are joined with a mask and OR. Without the
        // mask the high halves of a would be mixed into the low halves of b, and a true match
        // could be missed.
        const __m128i mask = _mm_set1_epi32(0xFFFF);
        // x holds the low halves of words 0 to 7 and y those of words 8 to 15, so two comparisons
        // an id cover the step instead of four.
        __m128i x = _mm_or_si128(_mm_and_si128(s.a, mask), _mm_slli_epi32(s.b, 16));
        __m128i y = _mm_or_si128(_mm_and_si128(s.c, mask), _mm_slli_epi32(s.d, 16));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(x, low[0]), _mm_cmpeq_epi16(y, low[0]));
        for (std::uint32_t i = 1; i < N; ++i)
            hit = _mm_or_si128(
                hit, _mm_or_si128(_mm_cmpeq_epi16(x, low[i]), _mm_cmpeq_epi16(y, low[i])));
        // The testz instruction came after SSE2, so the byte mask is tested against zero instead.
        return _mm_movemask_epi8(hit) != 0;
    }
    // Full comparison of at most the first two ids, under the same limit as Avx2::any.
    VX_ALWAYS static bool any(const Step& s, const Id* wanted, std::uint32_t n1) {
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(s.a, wanted[0]), _mm_cmpeq_epi32(s.b, wanted[0])),
            _mm_or_si128(_mm_cmpeq_epi32(s.c, wanted[0]), _mm_cmpeq_epi32(s.d, wanted[0])));
        if (n1 > 1)
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(s.a, wanted[1]),
                                                              _mm_cmpeq_epi32(s.b, wanted[1])),
                                                 _mm_or_si128(_mm_cmpeq_epi32(s.c, wanted[1]),
                                                              _mm_cmpeq_epi32(s.d, wanted[1]))));
        return _mm_movemask_epi8(hit) != 0;
    }
    VX_ALWAYS static Id none() { return _mm_setzero_si128(); }
    // All four vectors fold into one mask, which answers whether the id was met but not where.
    VX_ALWAYS static Id seen(Id so_far, const Step& s, const Id& wanted) {
        return _mm_or_si128(
            so_far,
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(s.a, wanted), _mm_cmpeq_epi32(s.b, wanted)),
                         _mm_or_si128(_mm_cmpeq_epi32(s.c, wanted), _mm_cmpeq_epi32(s.d, wanted))));
    }
    VX_ALWAYS static bool any_of(const Id& v) { return _mm_movemask_epi8(v) != 0; }
    struct Sum {
        __m128i v;
    };
    VX_ALWAYS static Sum zero() { return {_mm_setzero_si128()}; }
    // Subtracting -1 counts a match, as in Avx2::add. Here lane j takes words j, j + 4, j + 8 and
    // j + 12, so it can gain four a step, which is the figure the overflow bound in the count
    // kernel rests on.
    VX_ALWAYS static void add(Sum& sum, const Step& s, const Id& wanted) {
        sum.v = _mm_sub_epi32(sum.v, _mm_cmpeq_epi32(s.a, wanted));
        sum.v = _mm_sub_epi32(sum.v, _mm_cmpeq_epi32(s.b, wanted));
        sum.v = _mm_sub_epi32(sum.v, _mm_cmpeq_epi32(s.c, wanted));
        sum.v = _mm_sub_epi32(sum.v, _mm_cmpeq_epi32(s.d, wanted));
    }
    // The same two folds as in Avx2::total, without the first one since there are just four lanes.
    VX_ALWAYS static std::uint32_t total(const Sum& sum) {
        __m128i x = _mm_add_epi32(sum.v, _mm_shuffle_epi32(sum.v, 0x4E));
        x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
        return std::uint32_t(_mm_cvtsi128_si32(x));
    }
};

// The first of [from, to) holding one of N ids, to >= from + step. One id is
// compared in full; from two on, a step is first tested on the low
// halves (twice the ids an operation) and only a step that may match in full.
// The bodies are written once per width so that each compiles for its own
// target (a template of the traits alone would compile for neither).
#define VX_SCAN_KERNELS(V, SUFFIX, ATTRIBUTES)                                                    \
    /* The place of the first match in the step at p whose first skip places                      \
       were looked at already; step when none. */                                                 \
    template <std::uint32_t N>                                                                    \
    ATTRIBUTES VX_ALWAYS std::uint32_t step_##SUFFIX(const unsigned char* words, std::uint32_t p, \
                                                     std::uint32_t skip, const V::Id* wanted,     \
                                                     const V::Id* low) {                          \
        V::Step s = V::read(words + std::size_t(p) * 4);                                          \
        if (N >= 2 ? !V::maybe<N>(s, low) : !V::any(s, wanted, N)) return step;                   \
        std::uint32_t bits = V::match<N>(s, wanted) >> skip << skip;                              \
        return bits == 0 ? step : std::uint32_t(__builtin_ctz(bits));                             \
    }                                                                                             \
    template <std::uint32_t N>                                                                    \
    ATTRIBUTES std::uint32_t find_steps_##SUFFIX(const unsigned char* words, std::uint32_t from,  \
                                                 std::uint32_t to, const std::uint32_t* ids) {    \
        V::Id wanted[N], low[N];                                                                  \
        for (std::uint32_t i = 0; i < N; ++i) {                                                   \
            wanted[i] = V::broadcast(ids[i]);                                                     \
            low[i] = V::broadcast_low(ids[i]);                                                    \
        }                                                                                         \
        std::uint32_t p = from;                                                                   \
        for (; to - p >= step; p += step) {                                                       \
            ask_ahead(words, p);                                                                  \
            std::uint32_t k = step_##SUFFIX<N>(words, p, 0, wanted, low);                         \
            if (k < step) return p + k;                                                           \
        }                                                                                         \
        if (p == to) return to;                                                                   \
        std::uint32_t k = step_##SUFFIX<N>(words, to - step, step - (to - p), wanted, low);       \
        return k < step ? to - step + k : to;                                                     \
    }                                                                                             \
    ATTRIBUTES std::uint32_t count_##SUFFIX(const unsigned char* words, std::uint32_t from,       \
                                            std::uint32_t to, std::uint32_t id) {                 \
        const V::Id wanted = V::broadcast(id);                                                    \
        V::Sum sum = V::zero();                                                                   \
        std::uint32_t p = from;                                                                   \
        /* A lane gains at most four a step: none overflows in 2^28 steps. */                     \
        for (; to - p >= step; p += step) {                                                       \
            ask_ahead(words, p);                                                                  \
            V::add(sum, V::read(words + std::size_t(p) * 4), wanted);                             \
        }                                                                                         \
        std::uint32_t c = V::total(sum);                                                          \
        if (p == to) return c;                                                                    \
        std::uint32_t skip = step - (to - p);                                                     \
        V::Step s = V::read(words + std::size_t(to - step) * 4);                                  \
        return c + std::uint32_t(__builtin_popcount(V::match<1>(s, &wanted) >> skip));            \
    }                                                                                             \
    /* The last step ends with the range: places seen twice change nothing. */                    \
    template <std::uint32_t N>                                                                    \
    ATTRIBUTES std::uint32_t present_steps_##SUFFIX(const unsigned char* words,                   \
                                                    std::uint32_t from, std::uint32_t to,         \
                                                    const std::uint32_t* ids) {                   \
        V::Id wanted[N], seen[N];                                                                 \
        for (std::uint32_t i = 0; i < N; ++i) {                                                   \
            wanted[i] = V::broadcast(ids[i]);                                                     \
            seen[i] = V::none();                                                                  \
        }                                                                                         \
        std::uint32_t p = from;                                                                   \
        for (;; p += step) {                                                                      \
            if (to - p < step) p = to - step;                                                     \
            ask_ahead(words, p);                                                                  \
            V::Step s = V::read(words + std::size_t(p) * 4);                                      \
            for (std::uint32_t i = 0; i < N; ++i) seen[i] = V::seen(seen[i], s, wanted[i]);       \
            if (p + step >= to) break;                                                            \
        }                                                                                         \
        std::uint32_t bits = 0;                                                                   \
        for (std::uint32_t i = 0; i < N; ++i) bits |= std::uint32_t(V::any_of(seen[i])) << i;     \
        return bits;                                                                              \
    }                                                                                             \
    ATTRIBUTES std::uint32_t present_##SUFFIX(const unsigned char* words, std::uint32_t from,     \
                                              std::uint32_t to, const std::uint32_t* ids,         \
                                              std::uint32_t n) {                                  \
        switch (n) {                                                                              \
            case 1:                                                                               \
                return present_steps_##SUFFIX<1>(words, from, to, ids);                           \
            case 2:                                                                               \
                return present_steps_##SUFFIX<2>(words, from, to, ids);                           \
            case 3:                                                                               \
                return present_steps_##SUFFIX<3>(words, from, to, ids);                           \
            case 4:                                                                               \
                return present_steps_##SUFFIX<4>(words, from, to, ids);                           \
            case 5:                                                                               \
                return present_steps_##SUFFIX<5>(words, from, to, ids);                           \
            case 6:                                                                               \
                return present_steps_##SUFFIX<6>(words, from, to, ids);                           \
            case 7:                                                                               \
                return present_steps_##SUFFIX<7>(words, from, to, ids);                           \
            default:                                                                              \
                return present_steps_##SUFFIX<8>(words, from, to, ids);                           \
        }                                                                                         \
    }                                                                                             \
    ATTRIBUTES std::uint32_t find_##SUFFIX(const unsigned char* words, std::uint32_t from,        \
                                           std::uint32_t to, const std::uint32_t* ids,            \
                                           std::uint32_t n) {                                     \
        switch (n) {                                                                              \
            case 1:                                                                               \
                return find_steps_##SUFFIX<1>(words, from, to, ids);                              \
            case 2:                                                                               \
                return find_steps_##SUFFIX<2>(words, from, to, ids);                              \
            case 3:                                                                               \
                return find_steps_##SUFFIX<3>(words, from, to, ids);                              \
            case 4:                                                                               \
                return find_steps_##SUFFIX<4>(words, from, to, ids);                              \
            case 5:                                                                               \
                return find_steps_##SUFFIX<5>(words, from, to, ids);                              \
            case 6:                                                                               \
                return find_steps_##SUFFIX<6>(words, from, to, ids);                              \
            case 7:                                                                               \
                return find_steps_##SUFFIX<7>(words, from, to, ids);                              \
            case 8:                                                                               \
                return find_steps_##SUFFIX<8>(words, from, to, ids);                              \
            case 9:                                                                               \
                return find_steps_##SUFFIX<9>(words, from, to, ids);                              \
            case 10:                                                                              \
                return find_steps_##SUFFIX<10>(words, from, to, ids);                             \
            case 11:                                                                              \
                return find_steps_##SUFFIX<11>(words, from, to, ids);                             \
            case 12:                                                                              \
                return find_steps_##SUFFIX<12>(words, from, to, ids);                             \
            case 13:                                                                              \
                return find_steps_##SUFFIX<13>(words, from, to, ids);                             \
            case 14:                                                                              \
                return find_steps_##SUFFIX<14>(words, from, to, ids);                             \
            case 15:                                                                              \
                return find_steps_##SUFFIX<15>(words, from, to, ids);                             \
            case 16:                                                                              \
                return find_steps_##SUFFIX<16>(words, from, to, ids);                             \
            default:                                                                              \
                return find_any_scalar(words, from, to, ids, n);                                  \
        }                                                                                         \
    }

VX_SCAN_KERNELS(Avx2, wide, __attribute__((target("avx2"))))
VX_SCAN_KERNELS(Sse2, narrow, )

const bool has_wide = __builtin_cpu_supports("avx2");

#else

// With a step of 1 the public functions' test for a range shorter than a step never holds once
// empty ranges are gone, so each call goes on to the wide or narrow name below. Both of those end
// in the plain loops.
constexpr std::uint32_t step = 1;
const bool has_wide = false;
// Has the name and parameters that the kernel macro would generate, so find_any compiles unchanged
// on this target. The same holds for count_wide and present_wide.
std::uint32_t find_wide(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                        const std::uint32_t* ids, std::uint32_t n) {
    return find_any_scalar(words, from, to, ids, n);
}
std::uint32_t count_wide(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                         std::uint32_t id) {
    return count_scalar(words, from, to, id);
}
std::uint32_t present_wide(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                           const std::uint32_t* ids, std::uint32_t n) {
    return present_scalar(words, from, to, ids, n);
}
// The narrow names are constant pointers to the wide functions. As has_wide is false here, wide
// stays false and calls arrive through these pointers.
std::uint32_t (*const present_narrow)(const unsigned char*, std::uint32_t, std::uint32_t,
                                      const std::uint32_t*, std::uint32_t) = present_wide;
std::uint32_t (*const find_narrow)(const unsigned char*, std::uint32_t, std::uint32_t,
                                   const std::uint32_t*, std::uint32_t) = find_wide;
std::uint32_t (*const count_narrow)(const unsigned char*, std::uint32_t, std::uint32_t,
                                    std::uint32_t) = count_wide;

#endif

// One switch for all threads, unlike the per-thread count, and read without synchronisation:
// change it only while no other thread is scanning. It starts from has_wide, which is defined
// earlier in this file and so is initialised first.
bool wide = has_wide;

}  // namespace

namespace zVXWordScan {

// Gives the lowest place in [from, to) whose word equals one of the n ids, or to when there is
// none. Repeated ids and their order make no difference. The width in use changes the speed but
// not the result.
std::uint32_t find_any(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                       const std::uint32_t* ids, std::uint32_t n) {
    // The test must come before any subtraction, since these are unsigned: from 3 and to 1 would
    // give a length of 4294967294. The answer is to even when it lies below from, so that call
    // returns 1. Nothing is added to the count.
    if (from >= to || n == 0) return to;
    // The kernels need a full step in the range, because they read the remainder as the step
    // starting at to - step. For [0, 20) they take a step at 0, then one at 4 with its first 12
    // places masked off; a match in bit 13 is place 4 + 13 = 17. With a shorter range that last
    // step would begin before from, or wrap below zero.
    std::uint32_t at = to - from < step ? find_any_scalar(words, from, to, ids, n)
                       : wide           ? find_wide(words, from, to, ids, n)
                                        : find_narrow(words, from, to, ids, n);
    // Counts places up to and including the match, not the words the vectors loaded. From 10 with
    // a match at 60 adds 51; a scan to 100 that finds nothing adds 90.
    compared += at < to ? at - from + 1 : to - from;
    return at;
}

// Number of words in [from, to) equal to id. Unlike find_any it has no early end, so the full
// length can be added to the count before the scan.
std::uint32_t count(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                    std::uint32_t id) {
    if (from >= to) return 0;
    compared += to - from;
    // The count kernel also finishes with a step that overlaps the one before, and there the
    // overlap matters: bits of places already counted are shifted out before the rest are added.
    // For [0, 20) a shift by 12 leaves the four places 16 to 19.
    if (to - from < step) return count_scalar(words, from, to, id);
    return wide ? count_wide(words, from, to, id) : count_narrow(words, from, to, id);
}

// Bit i of the result is set when ids[i] stands in the range. The last vector step may look at
// some places twice, which is harmless here because masks are joined with OR and not added.
std::uint32_t present(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                      const std::uint32_t* ids, std::uint32_t n) {
    // An empty set has to stop here: the kernel's switch has no case for 0, and its default would
    // read eight ids.
    if (from >= to || n == 0) return 0;
    // Ids after the eighth are ignored. The cap keeps the two routes alike, since the plain loop
    // would otherwise report on more ids than the kernels, which go no further than eight.
    if (n > 8) n = 8;
    compared += to - from;
    if (to - from < step) return present_scalar(words, from, to, ids, n);
    return wide ? present_wide(words, from, to, ids, n) : present_narrow(words, from, to, ids, n);
}

// Chooses the width for later scans and returns the previous setting, so a caller can hand that
// value back to restore it.
bool use_wide_vectors(bool on) {
    bool was = wide;
    // A request for wide vectors has no effect on a processor without AVX2, where running the wide
    // kernels would stop the program with an illegal instruction.
    wide = on && has_wide;
    return was;
}

// The calling thread's own total, which the scans only add to. To measure one scan, read it before
// and after on the same thread and take the difference.
std::uint64_t words_compared() {
    return compared;
}

}  // namespace zVXWordScan
