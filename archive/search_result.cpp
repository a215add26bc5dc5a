#include "archive/search_result.h"

#include <cstdint>
#include <new>

#include "archive/search_index.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Slots are poisoned while free, so a use of a deleted result is still caught.
#define VX_POISON_SLOTS(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VX_UNPOISON_SLOTS(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VX_POISON_SLOTS(p, n) ((void)(p), (void)(n))
#define VX_UNPOISON_SLOTS(p, n) ((void)(p), (void)(n))
#endif

VX_REGISTER_CLASS(18021, 3);

namespace {

// Results and counters are handed out from blocks aligned to their size, so the
// block of an object is found from its address. A block counts the objects in
// it, plus one while it is its thread's block to hand out from, and is freed at
// 0. Results are made and deleted on one thread (the search runs on the GUI
// thread), so the counts need no atomics.
constexpr std::size_t block_size = 64 * 1024;
constexpr std::size_t slot = 16;

struct Block {
    std::size_t live;
    std::size_t used;
};
constexpr std::size_t header = (sizeof(Block) + slot - 1) / slot * slot;

constexpr std::size_t rounded(std::size_t size) {
    return (size + slot - 1) / slot * slot;
}

void release(Block* block) {
    if (--block->live == 0) ::operator delete(block, std::align_val_t(block_size));
}

Block* block_of(void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(block_size - 1));
}

struct Pool {
    Block* current = nullptr;
    std::uint64_t made = 0;
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        if (current != nullptr) release(current);
    }
    void* take(std::size_t size) {
        size = rounded(size);
        // Emptied by the last run's deletes: hand it out again from the start.
        if (current != nullptr && current->live == 1) current->used = header;
        if (current == nullptr || block_size - current->used < size) {
            void* room = ::operator new(block_size, std::align_val_t(block_size));
            auto* block = new (room) Block{1, header};
            VX_POISON_SLOTS(static_cast<unsigned char*>(room) + header, block_size - header);
            ++made;
            if (current != nullptr) release(current);
            current = block;
        }
        void* p = reinterpret_cast<unsigned char*>(current) + current->used;
        current->used += size;
        ++current->live;
        VX_UNPOISON_SLOTS(p, size);
        return p;
    }
};

// Initial-exec: the library is loaded with the program, and every result reaches it.
__attribute__((tls_model("initial-exec"))) thread_local Pool pool;

}  // namespace

void* zVXSearchResult::operator new(std::size_t size) {
    return pool.take(size);
}

void zVXSearchResult::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    VX_POISON_SLOTS(p, rounded(size));
    release(block_of(p));
}

std::uint64_t zVXSearchResult::blocks_made() {
    return pool.made;
}

zUInt32* zVXSearchResult::new_hit_counter() {
    try {
        return new (pool.take(sizeof(zUInt32))) zUInt32(0);
    } catch (const std::bad_alloc&) {
        throw zSimpleEx(zString("zVXSearchResult - hit counter not allocated"), 3);
    }
}

void zVXSearchResult::release_hit_counter(zUInt32* counter) {
    if (counter == nullptr) return;
    VX_POISON_SLOTS(counter, rounded(sizeof(zUInt32)));
    release(block_of(counter));
}

zVXSearchResult::zVXSearchResult(zVXMappedIssue* issue, zVXSearchIndexEntry* article,
                                 zUInt32* article_hits, zUInt32 hits, zUInt32 page)
    : issue_(issue),
      article_(article),
      article_hits_(article_hits),
      hits_(hits),
      page_(page),
      key_(make_key(issue != nullptr ? issue->get_issue_number() : 0, page)) {}

zVXSearchResult::~zVXSearchResult() {
    if (article_hits_ == nullptr) return;
    *article_hits_ -= hits_;
    if (*article_hits_ == 0) release_hit_counter(article_hits_);
}

zString zVXSearchResult::get_class_name() const {
    return zString("zVXSearchResult");
}

zObjectBase* zVXSearchResult::new_instance(int) const {
    throw_new_instance_not_allocated("zVXSearchResult");
}
