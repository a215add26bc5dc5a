#pragma once
// The scans that search evaluation spends its time in: runs of little-endian u32
// word ids at any byte offset of the mapped index, read several at a time. Each
// picks, once per process, the widest vector code the processor runs.

#include <cstdint>

namespace zVXWordScan {

// The first position in [from, to) that holds one of the n ids; to when none.
std::uint32_t find_any(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                       const std::uint32_t* ids, std::uint32_t n);
// How many positions in [from, to) hold the id.
std::uint32_t count(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                    std::uint32_t id);

// Bit i set when some position in [from, to) holds ids[i]; n at most 8.
std::uint32_t present(const unsigned char* words, std::uint32_t from, std::uint32_t to,
                      const std::uint32_t* ids, std::uint32_t n);

// Turns the wide vector code off (or back on where the processor has it), so
// tests reach both; answers whether it was on.
bool use_wide_vectors(bool on);

// The positions find_any and count have compared, per thread since it started:
// what tests bound the work of a search by.
std::uint64_t words_compared();

}  // namespace zVXWordScan
