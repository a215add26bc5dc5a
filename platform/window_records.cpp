// The slot table behind window handles: each slot holds one record and a
// generation that changes when the record goes, so an old handle finds nothing.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/window_internal.h"

namespace vxp::detail {

namespace {

struct Slot {
    // Starts at 1 and skips 0 when it wraps, so no slot ever carries generation 0.
    std::uint32_t generation = 1;
    std::unique_ptr<WindowRecord> record;
};

struct Records {
    std::mutex mutex;            // handles are checked from any thread
    std::vector<Slot> slots{1};  // slot 0 is the null handle
    std::vector<std::uint32_t> free_slots;
};

Records& records() {
    static Records* r = new Records;  // outlives every static destructor
    return *r;
}

// Called with the mutex held.
std::unique_ptr<WindowRecord> empty_slot(Records& r, std::uint32_t index) {
    Slot& slot = r.slots[index];
    std::unique_ptr<WindowRecord> record = std::move(slot.record);
    // A handle made of slot 5 and generation 1 stops matching here, as the slot moves on to
    // generation 2 and its next record gets that number.
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    r.free_slots.push_back(index);
    return record;
}

}  // namespace

WindowHandle adopt_window_record(std::unique_ptr<WindowRecord> record) {
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::uint32_t index;
    if (!r.free_slots.empty()) {
        index = r.free_slots.back();
        r.free_slots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(r.slots.size());
        // Growing the table may move the slots, but not the records, which live on the heap;
        // pointers from find_window stay good.
        r.slots.emplace_back();
    }
    WindowHandle h{index, r.slots[index].generation};
    record->handle = h;
    r.slots[index].record = std::move(record);
    return h;
}

std::unique_ptr<WindowRecord> release_window_record(WindowHandle window) {
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The index is used unchecked, so the handle must belong to a live record.
    return empty_slot(r, window.index);
}

std::vector<std::unique_ptr<WindowRecord>> release_all_window_records() {
    Records& r = records();
    std::vector<std::unique_ptr<WindowRecord>> out;
    std::lock_guard<std::mutex> lock(r.mutex);
    for (std::uint32_t i = 1; i < r.slots.size(); ++i) {
        // Slots already free are passed over, or their index would enter the free list twice and
        // two windows would share a slot.
        if (r.slots[i].record) out.push_back(empty_slot(r, i));
    }
    return out;
}

WindowRecord* find_window(WindowHandle window) {
    if (!window) return nullptr;
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (window.index >= r.slots.size()) return nullptr;
    Slot& slot = r.slots[window.index];
    // A free slot already carries the generation of its next record, so the record itself is
    // tested too.
    if (slot.generation != window.generation || !slot.record) return nullptr;
    return slot.record.get();
}

Point screen_origin(const WindowRecord& record) {
    // Adds up the offsets of the ancestors: a child at 10,20 in a top-level window at 100,50
    // starts at 110,70. Each step takes the mutex in find_window, so the caller must not hold it.
    Point p{record.rect.left, record.rect.top};
    WindowHandle parent = record.parent;
    while (WindowRecord* r = find_window(parent)) {
        p.x += r->rect.left;
        p.y += r->rect.top;
        parent = r->parent;
    }
    return p;
}

std::vector<WindowRecord*> all_windows() {
    std::vector<WindowRecord*> out;
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Slot& slot : r.slots) {
        if (slot.record) out.push_back(slot.record.get());
    }
    return out;
}

WindowRecord* find_window_by_native_id(std::uint32_t native_id) {
    if (native_id == 0) return nullptr;
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Slot& slot : r.slots) {
        // A record without a native window is passed over whatever its native_id says.
        if (slot.record && slot.record->native != nullptr && slot.record->native_id == native_id) {
            return slot.record.get();
        }
    }
    return nullptr;
}

}  // namespace vxp::detail
