// Vector code through the compiler's vector extensions: a block of ids is loaded
// unaligned with memcpy, compared lane by lane, and only a block with a match is
// looked at word by word. AVX2 where the processor has it, else SSE2-wide code
// that any x86-64 (and other targets, in their own vector units) runs.

#include "archive/word_scan.h"

#include <cstring>

#include "foundation/byte_reader.h"

namespace {

// Initial-exec: the library is linked, never opened at run time, and the count
// is kept on every scan.
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t compared = 0;

inline std::uint32_t load(const unsigned char* words, std::uint32_t p) {
    return zByteReader::load_u32(words + std::size_t(p) * 4);
}

std::uint32_t find_any_scalar(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                              const std::uint32_t* ids, std::uint32_t n) {
    for (std::uint32_t p = from; p < to; ++p) {
        std::uint32_t w = load(words, p);
        for (std::uint32_t i = 0; i < n; ++i)
            if (w == ids[i]) return p;
    }
    return to;
}

std::uint32_t count_scalar(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                           std::uint32_t id) {
    std::uint32_t c = 0;
    for (std::uint32_t p = from; p < to; ++p) c += load(words, p) == id;
    return c;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

// Two vectors of BYTES each per step; a match anywhere in the step is found
// again word by word. Vectors stay inside each function (never passed), so
// both widths compile in any target.
#define VX_SCAN_KERNELS(SUFFIX, BYTES, ATTRIBUTES, ...)                                        \
    /* N ids, known when compiled, so they stay in registers. From three ids                   \
       on the words' low halves are compared, twice the lanes an operation,                    \
       and a block that matches is looked at again in full. The low halves                     \
       are taken in the order the processor packs them within its lanes (the                   \
       order does not matter to whether any matches). */                                       \
    template <std::uint32_t N>                                                                 \
    ATTRIBUTES std::uint32_t find_##SUFFIX(const unsigned char* words, std::uint32_t from,     \
                                           std::uint32_t to, const std::uint32_t* ids) {       \
        typedef std::uint32_t Vector __attribute__((vector_size(BYTES)));                      \
        typedef std::uint16_t Halves __attribute__((vector_size(BYTES)));                      \
                                                                                               \
        typedef std::uint64_t Quads __attribute__((vector_size(BYTES)));                       \
        constexpr std::uint32_t lanes = BYTES / 4, step = 2 * lanes;                           \
        constexpr bool packed = N >= 3;                                                        \
        Vector wanted[N];                                                                      \
        Halves low[N];                                                                         \
        for (std::uint32_t i = 0; i < N; ++i) {                                                \
            wanted[i] = Vector{} + ids[i];                                                     \
            low[i] = Halves{} + std::uint16_t(ids[i]);                                         \
        }                                                                                      \
        std::uint32_t p = from;                                                                \
        for (; to - p >= step; p += step) {                                                    \
            Vector a, b;                                                                       \
            std::memcpy(&a, words + std::size_t(p) * 4, sizeof a);                             \
            std::memcpy(&b, words + std::size_t(p + lanes) * 4, sizeof b);                     \
            Quads q;                                                                           \
            if (packed) {                                                                      \
                Halves x = __builtin_shufflevector((Halves)a, (Halves)b, __VA_ARGS__);         \
                Halves hit = (Halves)(x == low[0]);                                            \
                for (std::uint32_t i = 1; i < N; ++i) hit |= (Halves)(x == low[i]);            \
                q = (Quads)hit;                                                                \
            } else {                                                                           \
                Vector hit = (Vector)(a == wanted[0]) | (Vector)(b == wanted[0]);              \
                for (std::uint32_t i = 1; i < N; ++i)                                          \
                    hit |= (Vector)(a == wanted[i]) | (Vector)(b == wanted[i]);                \
                q = (Quads)hit;                                                                \
            }                                                                                  \
            std::uint64_t any = 0;                                                             \
            for (std::uint32_t i = 0; i < BYTES / 8; ++i) any |= q[i];                         \
            if (any != 0) {                                                                    \
                std::uint32_t at = find_any_scalar(words, p, p + step, ids, N);                \
                if (at < p + step) return at;                                                  \
            }                                                                                  \
        }                                                                                      \
        return find_any_scalar(words, p, to, ids, N);                                          \
    }                                                                                          \
    ATTRIBUTES std::uint32_t find_any_##SUFFIX(const unsigned char* words, std::uint32_t from, \
                                               std::uint32_t to, const std::uint32_t* ids,     \
                                               std::uint32_t n) {                              \
        switch (n) {                                                                           \
            case 1:                                                                            \
                return find_##SUFFIX<1>(words, from, to, ids);                                 \
            case 2:                                                                            \
                return find_##SUFFIX<2>(words, from, to, ids);                                 \
            case 3:                                                                            \
                return find_##SUFFIX<3>(words, from, to, ids);                                 \
            case 4:                                                                            \
                return find_##SUFFIX<4>(words, from, to, ids);                                 \
            case 5:                                                                            \
                return find_##SUFFIX<5>(words, from, to, ids);                                 \
            case 6:                                                                            \
                return find_##SUFFIX<6>(words, from, to, ids);                                 \
            case 7:                                                                            \
                return find_##SUFFIX<7>(words, from, to, ids);                                 \
            case 8:                                                                            \
                return find_##SUFFIX<8>(words, from, to, ids);                                 \
            case 9:                                                                            \
                return find_##SUFFIX<9>(words, from, to, ids);                                 \
            case 10:                                                                           \
                return find_##SUFFIX<10>(words, from, to, ids);                                \
            case 11:                                                                           \
                return find_##SUFFIX<11>(words, from, to, ids);                                \
            case 12:                                                                           \
                return find_##SUFFIX<12>(words, from, to, ids);                                \
            case 13:                                                                           \
                return find_##SUFFIX<13>(words, from, to, ids);                                \
            case 14:                                                                           \
                return find_##SUFFIX<14>(words, from, to, ids);                                \
            case 15:                                                                           \
                return find_##SUFFIX<15>(words, from, to, ids);                                \
            case 16:                                                                           \
                return find_##SUFFIX<16>(words, from, to, ids);                                \
            default:                                                                           \
                return find_any_scalar(words, from, to, ids, n);                               \
        }                                                                                      \
    }                                                                                          \
    ATTRIBUTES std::uint32_t count_##SUFFIX(const unsigned char* words, std::uint32_t from,    \
                                            std::uint32_t to, std::uint32_t id) {              \
        typedef std::uint32_t Vector __attribute__((vector_size(BYTES)));                      \
        constexpr std::uint32_t lanes = BYTES / 4, step = 2 * lanes;                           \
        const Vector wanted = Vector{} + id;                                                   \
        Vector sum = {};                                                                       \
        std::uint32_t p = from;                                                                \
        /* Each lane counts at most two a step: no lane overflows. */                          \
        for (; to - p >= step; p += step) {                                                    \
            Vector a, b;                                                                       \
            std::memcpy(&a, words + std::size_t(p) * 4, sizeof a);                             \
            std::memcpy(&b, words + std::size_t(p + lanes) * 4, sizeof b);                     \
            sum -= (Vector)(a == wanted);                                                      \
            sum -= (Vector)(b == wanted);                                                      \
        }                                                                                      \
        std::uint32_t c = 0;                                                                   \
        for (std::uint32_t i = 0; i < lanes; ++i) c += sum[i];                                 \
        return c + count_scalar(words, p, to, id);                                             \
    }

#if defined(__x86_64__)
#define VX_WIDE_TARGET __attribute__((target("avx2")))

VX_SCAN_KERNELS(wide, 32, VX_WIDE_TARGET, 0, 2, 4, 6, 16, 18, 20, 22, 8, 10, 12, 14, 24, 26, 28, 30)
const bool has_wide = __builtin_cpu_supports("avx2");
bool wide = has_wide;
#else
const bool has_wide = false;
bool wide = false;
std::uint32_t find_any_wide(const unsigned char*, std::uint32_t, std::uint32_t to,
                            const std::uint32_t*, std::uint32_t) {
    return to;
}
std::uint32_t count_wide(const unsigned char*, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 0;
}
#endif

VX_SCAN_KERNELS(narrow, 16, , 0, 2, 4, 6, 8, 10, 12, 14)

#else

const bool has_wide = false;
bool wide = false;
std::uint32_t find_any_wide(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                            const std::uint32_t* ids, std::uint32_t n) {
    return find_any_scalar(words, from, to, ids, n);
}
std::uint32_t count_wide(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                         std::uint32_t id) {
    return count_scalar(words, from, to, id);
}
std::uint32_t find_any_narrow(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                              const std::uint32_t* ids, std::uint32_t n) {
    return find_any_scalar(words, from, to, ids, n);
}
std::uint32_t count_narrow(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                           std::uint32_t id) {
    return count_scalar(words, from, to, id);
}

#endif

}  // namespace

namespace zVXWordScan {

std::uint32_t find_any(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                       const std::uint32_t* ids, std::uint32_t n) {
    if (from >= to || n == 0) return to;
    std::uint32_t at =
        wide ? find_any_wide(words, from, to, ids, n) : find_any_narrow(words, from, to, ids, n);
    compared += at < to ? at - from + 1 : to - from;
    return at;
}

std::uint32_t count(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                    std::uint32_t id) {
    if (from >= to) return 0;
    compared += to - from;
    return wide ? count_wide(words, from, to, id) : count_narrow(words, from, to, id);
}

bool use_wide_vectors(bool on) {
    bool was = wide;
    wide = on && has_wide;
    return was;
}

std::uint64_t words_compared() {
    return compared;
}

}  // namespace zVXWordScan
