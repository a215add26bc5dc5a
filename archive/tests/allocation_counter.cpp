// Replaces the plain forms of operator new and delete for the whole test
// program. Each block carries its size in front, so that live bytes are known.

#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t header = alignof(std::max_align_t) > sizeof(std::size_t)
                                   ? alignof(std::max_align_t)
                                   : sizeof(std::size_t);

// Plain globals: the program is single-threaded, and these are touched before
// any constructor of this file would run.
std::uint64_t allocations = 0;
std::uint64_t live = 0;
std::uint64_t window_base = 0;
std::uint64_t window_peak = 0;

void* allocate(std::size_t size) {
    void* raw = std::malloc(size + header);
    if (raw == nullptr) return nullptr;
    *static_cast<std::size_t*>(raw) = size;
    ++allocations;
    live += size;
    if (live > window_peak) window_peak = live;
    return static_cast<char*>(raw) + header;
}

void release(void* p) {
    if (p == nullptr) return;
    void* raw = static_cast<char*>(p) - header;
    live -= *static_cast<std::size_t*>(raw);
    std::free(raw);
}

void* allocate_or_throw(std::size_t size) {
    void* p = allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace allocation_counter {

static std::uint64_t window_allocations = 0;

std::uint64_t live_bytes() {
    return live;
}

void begin() {
    window_allocations = allocations;
    window_base = live;
    window_peak = live;
}

Totals end() {
    Totals totals;
    totals.allocations = allocations - window_allocations;
    totals.peak_bytes = window_peak - window_base;
    return totals;
}

}  // namespace allocation_counter

void* operator new(std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
