#include "foundation/collection_base.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"

// The two id-17 layers register from dynamic_array.cpp, after the array (see there).
VX_REGISTER_CLASS(15, 3);

// ---- zFuncArg

zFuncArg::zFuncArg(int tag, int count, const zArgWord* initial) : tag_(tag) {
    allocate(count, initial);
}

zFuncArg::zFuncArg(Callback callback, int count, const zArgWord* initial) : callback_(callback) {
    allocate(count, initial);
}

zFuncArg::zFuncArg(const zFuncArg& other)
    : tag_(other.tag_),
      callback_(other.callback_),
      current_(other.current_),
      result_(other.result_) {
    allocate(other.count_, other.arguments_);
}

zFuncArg& zFuncArg::operator=(const zFuncArg& other) {
    if (&other == this) return *this;
    zArgWord* kept = arguments_;
    arguments_ = nullptr;
    try {
        allocate(other.count_, other.arguments_);
    } catch (...) {
        arguments_ = kept;
        throw;
    }
    delete[] kept;
    tag_ = other.tag_;
    callback_ = other.callback_;
    current_ = other.current_;
    result_ = other.result_;
    return *this;
}

zFuncArg::~zFuncArg() {
    delete[] arguments_;
}

void zFuncArg::allocate(int count, const zArgWord* initial) {
    if (count < 0) throw zSimpleEx(zString("zFuncArg - data in constructor not allocated"), 3);
    zArgWord* words = nullptr;
    if (count > 0) {
        words = new (std::nothrow) zArgWord[count];
        if (words == nullptr) {
            throw zSimpleEx(zString("zFuncArg - data in constructor not allocated"), 3);
        }
        for (int i = 0; i < count; ++i) words[i] = initial != nullptr ? initial[i] : 0;
    }
    arguments_ = words;
    count_ = count;
}

int zFuncArg::operator()() {
    return callback_ != nullptr ? callback_(this) : 0;
}

zArgWord& zFuncArg::argument(int index) {
    if (index < 0 || index >= count_) {
        throw zSimpleEx(zString("zFuncArg - data index out of range"), 3);
    }
    return arguments_[index];
}

zArgWord zFuncArg::argument(int index) const {
    return const_cast<zFuncArg*>(this)->argument(index);
}

namespace {

// A function object running a C++ callable on every element it is shown.
class zVisitor final : public zFuncArg {
public:
    explicit zVisitor(std::function<void(zObjectBase*)> fn) : zFuncArg(0, 0), fn_(std::move(fn)) {}
    int operator()() override {
        fn_(get_current());
        return 0;
    }

private:
    std::function<void(zObjectBase*)> fn_;
};

void visit(const zCollectionBase& c, std::function<void(zObjectBase*)> fn) {
    zVisitor visitor(std::move(fn));
    c.for_each(&visitor);
}

// A snapshot of the elements in for_each order, so that an operation may change
// this collection (or c itself) while using them.
std::vector<zObjectBase*> elements_of(const zCollectionBase& c) {
    std::vector<zObjectBase*> elements;
    visit(c, [&elements](zObjectBase* e) { elements.push_back(e); });
    return elements;
}

// Whole-collection acceptance: non-zero result word; null f accepts all.
bool accepts_nonzero(zFuncArg* f, zObjectBase* e) {
    if (f == nullptr) return true;
    f->set_current(e);
    (*f)();
    return f->get_result() != 0;
}

// Ranged acceptance: a result word of exactly 1.
bool accepts_one(zFuncArg* f, zObjectBase* e) {
    if (f == nullptr) return true;
    f->set_current(e);
    (*f)();
    return f->get_result() == 1;
}

// The equality function object of the whole-collection object forms: the
// element asks.
class zEqualTest final : public zFuncArg {
public:
    explicit zEqualTest(const zObjectBase& probe) : zFuncArg(0, 0), probe_(probe) {}
    int operator()() override {
        zObjectBase* e = get_current();
        set_result(e != nullptr && *e == probe_ ? 1 : 0);
        return get_result();
    }

private:
    const zObjectBase& probe_;
};

// Deletes what an operation removed, each pointer once (an element may stand
// in a collection more than once). Answers the number of entries removed.
zUInt32 delete_removed(std::vector<zObjectBase*>& removed) {
    zUInt32 entries = static_cast<zUInt32>(removed.size());
    std::sort(removed.begin(), removed.end(), std::less<zObjectBase*>());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (zObjectBase* e : removed) delete e;
    return entries;
}

zString text_of(const zObjectBase* e) {
    return e != nullptr ? e->to_string() : zString();
}

zString joined_texts(const zCollectionBase& c) {
    zString text;
    bool first = true;
    visit(c, [&](zObjectBase* e) {
        if (!first) text += zString(", ");
        first = false;
        text += text_of(e);
    });
    return text;
}

}  // namespace

// ---- zCollectionBase

zCollectionBase::~zCollectionBase() = default;

zString zCollectionBase::to_string() const {
    zString text = get_class_name();
    text += '(';
    visit(*this, [&text](zObjectBase* e) {
        if (text[text.length() - 1] != '(') text += ',';
        text += text_of(e);
    });
    text += ')';
    return text;
}

zDataBlock zCollectionBase::to_data_block() const {
    std::vector<zDataBlock> blocks;
    std::uint64_t payload = 0;
    visit(*this, [&](zObjectBase* e) {
        blocks.push_back(e != nullptr ? e->to_data_block() : zDataBlock());
        payload += blocks.back().get_size();
    });
    if (payload > z_npos - zDataBlock::header_size) throw zDataBlockEx(0);
    zDataBlock block(get_class_id(), static_cast<zUInt32>(payload), nullptr);
    unsigned char* at = block.get_payload();
    for (const zDataBlock& inner : blocks) {
        std::memcpy(at, inner.get_buffer(), inner.get_size());
        at += inner.get_size();
    }
    return block;
}

zString zCollectionBase::get_class_name() const {
    return zString("zCollectionBase");
}

zObjectBase* zCollectionBase::new_instance(int) const {
    throw_abstract_new_instance("zCollectionBase");
}

zCollectionBase* zCollectionBase::new_collection() const {
    // new_instance(0) gives an object of this very class.
    return static_cast<zCollectionBase*>(new_instance(0));
}

zUInt32 zCollectionBase::length() const {
    return count(static_cast<zFuncArg*>(nullptr));
}

bool zCollectionBase::add_unique(zObjectBase* object) {
    bool present = false;
    if (object == nullptr) {
        visit(*this, [&present](zObjectBase* e) { present = present || e == nullptr; });
    } else {
        present = contains(*object, 1);
    }
    if (present) return false;
    add(object);
    return true;
}

zCollectionBase* zCollectionBase::add_unique_all(const zCollectionBase& c) {
    std::unique_ptr<zCollectionBase> refused(new_collection());
    for (zObjectBase* e : elements_of(c)) {
        if (!add_unique(e)) refused->add(e);
    }
    return refused.release();
}

zCollectionBase& zCollectionBase::add_all(const zCollectionBase& c) {
    for (zObjectBase* e : elements_of(c)) add(e);
    return *this;
}

zCollectionBase& zCollectionBase::add_copies(const zCollectionBase& c) {
    for (zObjectBase* e : elements_of(c)) {
        std::unique_ptr<zObjectBase> copy(e != nullptr ? e->clone() : nullptr);
        add(copy.get());
        copy.release();
    }
    return *this;
}

zCollectionBase& zCollectionBase::clear() {
    remove_all(static_cast<zFuncArg*>(nullptr));
    return *this;
}

int zCollectionBase::delete_one(const zObjectBase& o, zUInt32 n) {
    zObjectBase* e = remove(o, n);
    if (e == nullptr) return 0;
    delete e;
    return 1;
}

int zCollectionBase::delete_one(zFuncArg* f, zUInt32 n) {
    zObjectBase* e = remove(f, n);
    if (e == nullptr) return 0;
    delete e;
    return 1;
}

zUInt32 zCollectionBase::delete_all(const zCollectionBase& c) {
    std::vector<zObjectBase*> removed;
    for (zObjectBase* probe : elements_of(c)) {
        if (probe == nullptr) continue;
        while (zObjectBase* e = remove(*probe, 1)) removed.push_back(e);
    }
    return delete_removed(removed);
}

zUInt32 zCollectionBase::delete_all(const zObjectBase& o) {
    std::vector<zObjectBase*> removed;
    while (zObjectBase* e = remove(o, 1)) removed.push_back(e);
    return delete_removed(removed);
}

zUInt32 zCollectionBase::delete_all(zFuncArg* f) {
    std::vector<zObjectBase*> removed;
    while (zObjectBase* e = remove(f, 1)) removed.push_back(e);
    return delete_removed(removed);
}

zObjectBase* zCollectionBase::remove(const zObjectBase& o, zUInt32 n) {
    zEqualTest equal(o);
    return remove(&equal, n);
}

zCollectionBase* zCollectionBase::extract_all(const zCollectionBase& c) {
    std::unique_ptr<zCollectionBase> selected(select_all(c));
    remove_all(c);
    return selected.release();
}

zCollectionBase* zCollectionBase::extract_all(const zObjectBase& o) {
    zEqualTest equal(o);
    return extract(&equal);
}

zCollectionBase* zCollectionBase::extract(zFuncArg* f) {
    std::unique_ptr<zCollectionBase> selected(select(f));
    remove_all(f);
    return selected.release();
}

bool zCollectionBase::remove_one(const zObjectBase& o, zUInt32 n) {
    return remove(o, n) != nullptr;
}

bool zCollectionBase::remove_one(zFuncArg* f, zUInt32 n) {
    return remove(f, n) != nullptr;
}

zUInt32 zCollectionBase::remove_all(const zCollectionBase& c) {
    zUInt32 total = 0;
    for (zObjectBase* probe : elements_of(c)) {
        if (probe != nullptr) total += remove_all(*probe);
    }
    return total;
}

zUInt32 zCollectionBase::remove_all(const zObjectBase& o) {
    zUInt32 total = 0;
    while (remove_one(o, 1)) ++total;
    return total;
}

zUInt32 zCollectionBase::remove_all(zFuncArg* f) {
    zUInt32 total = 0;
    while (remove_one(f, 1)) ++total;
    return total;
}

zObjectBase* zCollectionBase::replace(const zObjectBase& o, zObjectBase* replacement, zUInt32 n) {
    zEqualTest equal(o);
    return replace(&equal, replacement, n);
}

zObjectBase* zCollectionBase::replace(zFuncArg* f, zObjectBase* replacement, zUInt32 n) {
    zObjectBase* removed = remove(f, n);
    if (removed != nullptr) add(replacement);
    return removed;
}

zCollectionBase& zCollectionBase::operator+=(zObjectBase* object) {
    return add(object);
}

zCollectionBase& zCollectionBase::operator-=(const zObjectBase& o) {
    remove(o, 1);
    return *this;
}

zCollectionBase& zCollectionBase::operator=(const zCollectionBase& c) {
    if (&c == this) return *this;
    std::vector<zObjectBase*> elements = elements_of(c);
    clear();
    for (zObjectBase* e : elements) add(e);
    return *this;
}

zCollectionBase* zCollectionBase::operator+(zObjectBase* object) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    made->add_all(*this);
    made->add(object);
    return made.release();
}

zCollectionBase* zCollectionBase::operator+(const zCollectionBase& c) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    made->add_all(*this);
    made->add_all(c);
    return made.release();
}

const zCollectionBase& zCollectionBase::for_each_copy(zFuncArg* f) const {
    if (f == nullptr) return *this;
    for (zObjectBase* e : elements_of(*this)) {
        f->set_current(e);
        (*f)();
    }
    return *this;
}

zObjectBase* zCollectionBase::find(const zObjectBase& o, zUInt32 n) const {
    zObjectBase* found = nullptr;
    zUInt32 seen = 0;
    visit(*this, [&](zObjectBase* e) {
        if (found == nullptr && e != nullptr && *e == o && ++seen == n) found = e;
    });
    return found;
}

zObjectBase* zCollectionBase::find(zFuncArg* f, zUInt32 n) const {
    if (n == 0) n = 1;
    zObjectBase* found = nullptr;
    zUInt32 seen = 0;
    bool done = false;
    visit(*this, [&](zObjectBase* e) {
        if (!done && accepts_nonzero(f, e) && ++seen == n) {
            found = e;
            done = true;
        }
    });
    return found;
}

zCollectionBase* zCollectionBase::select_all(const zCollectionBase& c) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zObjectBase* probe : elements_of(c)) {
        if (probe == nullptr) continue;
        std::unique_ptr<zCollectionBase> part(select_all(*probe));
        made->add_all(*part);
    }
    return made.release();
}

zCollectionBase* zCollectionBase::select_all(const zObjectBase& o) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zObjectBase* e : elements_of(*this)) {
        if (e != nullptr && o.compare(*e) == 0) made->add(e);
    }
    return made.release();
}

zCollectionBase* zCollectionBase::select(zFuncArg* f) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zObjectBase* e : elements_of(*this)) {
        if (accepts_nonzero(f, e)) made->add(e);
    }
    return made.release();
}

zUInt32 zCollectionBase::count(const zObjectBase& o) const {
    zUInt32 total = 0;
    visit(*this, [&](zObjectBase* e) {
        if (e != nullptr && o.compare(*e) == 0) ++total;
    });
    return total;
}

zUInt32 zCollectionBase::count(zFuncArg* f) const {
    zUInt32 total = 0;
    visit(*this, [&](zObjectBase* e) {
        if (accepts_nonzero(f, e)) ++total;
    });
    return total;
}

zCollectionBase* zCollectionBase::select_copies(zFuncArg* f) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zObjectBase* e : elements_of(*this)) {
        if (!accepts_nonzero(f, e)) continue;
        std::unique_ptr<zObjectBase> copy(e != nullptr ? e->clone() : nullptr);
        made->add(copy.get());
        copy.release();
    }
    return made.release();
}

bool zCollectionBase::contains(const zObjectBase& o, zUInt32 n) const {
    return find(o, n) != nullptr;
}

bool zCollectionBase::contains(zFuncArg* f, zUInt32 n) const {
    return find(f, n) != nullptr;
}

bool zCollectionBase::is_empty() const {
    return length() == 0;
}

zCollectionBase* zCollectionBase::operator-(const zObjectBase& o) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    made->add_all(*this);
    made->remove(o, 1);
    return made.release();
}

// ---- The ranged walk

// Every ranged operation of zIterateCollectionBase runs through here: the
// empty-collection answer, the range check, and the walk with its removal rule.
class zRangeWalker {
public:
    enum class Step { next, removed, stop };
    using Test = std::function<bool(zObjectBase*)>;

    // False on an empty collection (the operation answers its empty result);
    // otherwise checks the range, adjusting end.
    static bool open(const zIterateCollectionBase& c, zUInt32 start, zUInt32& end, zUInt32 n) {
        if (c.length() == 0) return false;
        c.bounds_check(start, end, n);
        return true;
    }

    // Walks [start, end] in order. A step that removed the element at i stays
    // at i, where the next element now stands, and shrinks the end; an end of
    // 0 cannot shrink, so the walk ends there.
    static void walk(const zIterateCollectionBase& c, zUInt32 start, zUInt32 end,
                     const std::function<Step(zUInt32, zObjectBase*)>& step) {
        zUInt32 i = start;
        while (i <= end && i < c.length()) {
            switch (step(i, c.get(i))) {
                case Step::next:
                    ++i;
                    break;
                case Step::removed:
                    if (end == 0) return;
                    --end;
                    break;
                case Step::stop:
                    return;
            }
        }
    }

    // Index of the n-th accepted element of the range, z_npos when none.
    static zUInt32 find_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                              zUInt32 start, zUInt32 end) {
        if (!open(c, start, end, n)) return z_npos;
        zUInt32 seen = 0;
        zUInt32 found = z_npos;
        walk(c, start, end, [&](zUInt32 i, zObjectBase* e) {
            if (!test(e) || ++seen < n) return Step::next;
            found = i;
            return Step::stop;
        });
        return found;
    }

    // The same counted backwards from the end.
    static zUInt32 find_last_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                                   zUInt32 start, zUInt32 end) {
        if (!open(c, start, end, n)) return z_npos;
        zUInt32 seen = 0;
        for (zUInt32 i = end + 1; i-- > start;) {
            if (i < c.length() && test(c.get(i)) && ++seen == n) return i;
        }
        return z_npos;
    }

    static zObjectBase* find(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                             zUInt32* out_index, zUInt32 start, zUInt32 end) {
        zUInt32 at = find_index(c, test, n, start, end);
        if (at == z_npos) return nullptr;
        if (out_index != nullptr) *out_index = at;
        return c.get(at);
    }

    static zObjectBase* remove(zIterateCollectionBase& c, const Test& test, zUInt32 n,
                               zUInt32* out_index, zUInt32 start, zUInt32 end) {
        zUInt32 at = find_index(c, test, n, start, end);
        if (at == z_npos) return nullptr;
        if (out_index != nullptr) *out_index = at;
        return c.pop(at);
    }

    // Pops every accepted element of the range and hands it to take; answers
    // how many were popped.
    static zUInt32 take_all(zIterateCollectionBase& c, const Test& test, zUInt32 start, zUInt32 end,
                            const std::function<void(zObjectBase*)>& take) {
        if (!open(c, start, end, 1)) return 0;
        zUInt32 taken = 0;
        walk(c, start, end, [&](zUInt32 i, zObjectBase* e) {
            if (!test(e)) return Step::next;
            take(c.pop(i));
            ++taken;
            return Step::removed;
        });
        return taken;
    }

    static zUInt32 remove_all(zIterateCollectionBase& c, const Test& test, zUInt32 start,
                              zUInt32 end) {
        return take_all(c, test, start, end, [](zObjectBase*) {});
    }

    static zUInt32 delete_all(zIterateCollectionBase& c, const Test& test, zUInt32 start,
                              zUInt32 end) {
        std::vector<zObjectBase*> removed;
        take_all(c, test, start, end, [&removed](zObjectBase* e) { removed.push_back(e); });
        return delete_removed(removed);
    }

    static zCollectionBase* extract(zIterateCollectionBase& c, const Test& test, zUInt32 start,
                                    zUInt32 end) {
        std::unique_ptr<zCollectionBase> made(c.new_collection());
        take_all(c, test, start, end, [&made](zObjectBase* e) { made->add(e); });
        return made.release();
    }

    static zCollectionBase* select(const zIterateCollectionBase& c, const Test& test, zUInt32 start,
                                   zUInt32 end) {
        std::unique_ptr<zCollectionBase> made(c.new_collection());
        if (!open(c, start, end, 1)) return made.release();
        walk(c, start, end, [&](zUInt32, zObjectBase* e) {
            if (test(e)) made->add(e);
            return Step::next;
        });
        return made.release();
    }

    static Test object_test(const zObjectBase& o) {
        return [&o](zObjectBase* e) { return e != nullptr && o == *e; };
    }
    static Test func_test(zFuncArg* f) {
        return [f](zObjectBase* e) { return accepts_one(f, e); };
    }
    static Test collection_test(const zCollectionBase& c) {
        return [&c](zObjectBase* e) { return e != nullptr && c.contains(*e, 1); };
    }
    static Test any_test() {
        return [](zObjectBase*) { return true; };
    }
};

// ---- zIterateCollectionBase

using W = zRangeWalker;

zIterateCollectionBase::~zIterateCollectionBase() = default;

zString zIterateCollectionBase::get_class_name() const {
    return zString("zIterateCollectionBase");
}

zObjectBase* zIterateCollectionBase::new_instance(int) const {
    throw_abstract_new_instance("zIterateCollectionBase");
}

void zIterateCollectionBase::bounds_check(zUInt32 start, zUInt32& end, zUInt32 n) const {
    zUInt32 len = length();
    if (end == z_npos) end = len - 1;
    if (start < len && end < len && end >= start && n != 0) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::bounds_check(start_pos %u, end_pos %u, "
                            "instance %u) - Invalid indexes. Array length:(%u)",
                            start, end, n, len),
                    3);
}

void zIterateCollectionBase::span_check(zUInt32 position, zUInt32& number) const {
    zUInt32 len = length();
    if (number == z_npos) number = len - position;
    if ((position < len || number == 0) && len - position >= number) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::span_check(pos %u, num_elem %u) - Invalid "
                            "indexes. Array length:(%u)",
                            position, number, len),
                    3);
}

void zIterateCollectionBase::bounds_check(zUInt32 index) const {
    zUInt32 len = length();
    if (index < len) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::bounds_check(pos %u) - Index exceeds "
                            "length(%u)",
                            index, len),
                    3);
}

const zCollectionBase& zIterateCollectionBase::for_each(zFuncArg* f) const {
    for_each(f, 0, z_npos);
    return *this;
}

int zIterateCollectionBase::delete_one(zFuncArg* f, zUInt32 n) {
    return delete_one(f, n, nullptr, 0, z_npos);
}

zUInt32 zIterateCollectionBase::delete_all(zFuncArg* f) {
    return delete_all(f, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::remove(zFuncArg* f, zUInt32 n) {
    return remove(f, n, nullptr, 0, z_npos);
}

zCollectionBase* zIterateCollectionBase::extract(zFuncArg* f) {
    return extract(f, 0, z_npos);
}

bool zIterateCollectionBase::remove_one(zFuncArg* f, zUInt32 n) {
    return remove_one(f, n, nullptr, 0, z_npos);
}

zUInt32 zIterateCollectionBase::remove_all(zFuncArg* f) {
    return remove_all(f, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::find(const zObjectBase& o, zUInt32 n) const {
    return find(o, n, nullptr, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::operator()(zUInt32 index) const {
    zUInt32 len = length();
    if (index >= len) {
        zString text(160,
                     "zIterateCollectionBase::operator() - invalid index\nGiven %i but length "
                     "only %i.\n",
                     static_cast<int>(index), static_cast<int>(len));
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return get(index);
}

const zIterateCollectionBase& zIterateCollectionBase::for_each(zFuncArg* f, zUInt32 start,
                                                               zUInt32 end) const {
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    W::walk(*this, start, end, [f](zUInt32, zObjectBase* e) {
        f->set_current(e);
        (*f)();
        return W::Step::next;
    });
    return *this;
}

const zIterateCollectionBase& zIterateCollectionBase::for_each_reverse(zFuncArg* f, zUInt32 start,
                                                                       zUInt32 end) const {
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    for (zUInt32 i = end + 1; i-- > start;) {
        if (i >= length()) continue;
        f->set_current(get(i));
        (*f)();
    }
    return *this;
}

int zIterateCollectionBase::delete_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                       zUInt32 start, zUInt32 end) {
    zObjectBase* e = remove(o, n, out_index, start, end);
    if (e == nullptr) return 0;
    delete e;
    return 1;
}

int zIterateCollectionBase::delete_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                       zUInt32 end) {
    zObjectBase* e = remove(f, n, out_index, start, end);
    if (e == nullptr) return 0;
    delete e;
    return 1;
}

int zIterateCollectionBase::delete_at(zUInt32 index) {
    zObjectBase* e = pop(index);
    if (e == nullptr) return 0;
    delete e;
    return 1;
}

zUInt32 zIterateCollectionBase::delete_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    return W::delete_all(*this, W::collection_test(c), start, end);
}

zUInt32 zIterateCollectionBase::delete_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    return W::delete_all(*this, W::object_test(o), start, end);
}

zUInt32 zIterateCollectionBase::delete_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::delete_all(*this, W::func_test(f), start, end);
}

zUInt32 zIterateCollectionBase::delete_span(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    std::vector<zObjectBase*> removed;
    for (zUInt32 i = 0; i < number; ++i) removed.push_back(pop(position));
    delete_removed(removed);
    return number;
}

zObjectBase* zIterateCollectionBase::remove(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                            zUInt32 start, zUInt32 end) {
    return W::remove(*this, W::object_test(o), n, out_index, start, end);
}

zObjectBase* zIterateCollectionBase::remove(zFuncArg* f, zUInt32 n, zUInt32* out_index,
                                            zUInt32 start, zUInt32 end) {
    return W::remove(*this, W::func_test(f), n, out_index, start, end);
}

zCollectionBase* zIterateCollectionBase::extract_all(const zCollectionBase& c, zUInt32 start,
                                                     zUInt32 end) {
    return W::extract(*this, W::collection_test(c), start, end);
}

zCollectionBase* zIterateCollectionBase::extract_all(const zObjectBase& o, zUInt32 start,
                                                     zUInt32 end) {
    return W::extract(*this, W::object_test(o), start, end);
}

zCollectionBase* zIterateCollectionBase::extract(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::extract(*this, W::func_test(f), start, end);
}

zCollectionBase* zIterateCollectionBase::extract_span(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < number; ++i) made->add(pop(position));
    return made.release();
}

bool zIterateCollectionBase::remove_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                        zUInt32 start, zUInt32 end) {
    return remove(o, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::remove_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                        zUInt32 end) {
    return remove(f, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::remove_at(zUInt32 index) {
    return pop(index) != nullptr;
}

zUInt32 zIterateCollectionBase::remove_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    return W::remove_all(*this, W::collection_test(c), start, end);
}

zUInt32 zIterateCollectionBase::remove_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    return W::remove_all(*this, W::object_test(o), start, end);
}

zUInt32 zIterateCollectionBase::remove_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::remove_all(*this, W::func_test(f), start, end);
}

zUInt32 zIterateCollectionBase::remove_span(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    for (zUInt32 i = 0; i < number; ++i) pop(position);
    return number;
}

const zIterateCollectionBase& zIterateCollectionBase::for_each_reverse_copy(zFuncArg* f,
                                                                            zUInt32 start,
                                                                            zUInt32 end) const {
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    std::vector<zObjectBase*> elements;
    for (zUInt32 i = start; i <= end; ++i) elements.push_back(get(i));
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        f->set_current(*e);
        (*f)();
    }
    return *this;
}

zObjectBase* zIterateCollectionBase::find(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                          zUInt32 start, zUInt32 end) const {
    return W::find(*this, W::object_test(o), n, out_index, start, end);
}

zObjectBase* zIterateCollectionBase::find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                          zUInt32 end) const {
    return W::find(*this, W::func_test(f), n, out_index, start, end);
}

zObjectBase* zIterateCollectionBase::copy(zUInt32 index) const {
    zUInt32 len = length();
    if (index >= len) {
        zString text(160,
                     "zIterateCollectionBase::copy - invalid index\nGiven %i but length only "
                     "%i.\n",
                     static_cast<int>(index), static_cast<int>(len));
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return get(index);
}

zCollectionBase* zIterateCollectionBase::select_all(const zCollectionBase& c, zUInt32 start,
                                                    zUInt32 end) const {
    return W::select(*this, W::collection_test(c), start, end);
}

zCollectionBase* zIterateCollectionBase::select_all(const zObjectBase& o, zUInt32 start,
                                                    zUInt32 end) const {
    return W::select(*this, W::object_test(o), start, end);
}

zCollectionBase* zIterateCollectionBase::select(zFuncArg* f, zUInt32 start, zUInt32 end) const {
    return W::select(*this, W::func_test(f), start, end);
}

zCollectionBase* zIterateCollectionBase::select_span(zUInt32 position, zUInt32 number) const {
    span_check(position, number);
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < number; ++i) made->add(get(position + i));
    return made.release();
}

zCollectionBase* zIterateCollectionBase::select_last(zUInt32 number) const {
    span_check(0, number);
    return select_span(length() - number, number);
}

zUInt32 zIterateCollectionBase::count(const zObjectBase& o, zUInt32 start, zUInt32 end) const {
    zUInt32 total = 0;
    zUInt32 at = 0;
    if (!contains(o, 1, &at, start, end)) return 0;
    if (end == z_npos) end = length() - 1;
    do {
        ++total;
        // Once the match stands at the end, the next start would pass it.
        if (at >= end) break;
    } while (contains(o, 1, &at, at + 1, end));
    return total;
}

zUInt32 zIterateCollectionBase::count(zFuncArg* f, zUInt32 start, zUInt32 end) const {
    zUInt32 total = 0;
    zUInt32 at = 0;
    if (!contains(f, 1, &at, start, end)) return 0;
    if (end == z_npos) end = length() - 1;
    do {
        ++total;
        if (at >= end) break;
    } while (contains(f, 1, &at, at + 1, end));
    return total;
}

bool zIterateCollectionBase::contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                      zUInt32 start, zUInt32 end) const {
    return find(o, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::contains(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                      zUInt32 end) const {
    return find(f, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::contains_last(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                           zUInt32 start, zUInt32 end) const {
    zUInt32 at = W::find_last_index(*this, W::object_test(o), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    return true;
}

bool zIterateCollectionBase::contains_last(zFuncArg* f, zUInt32 n, zUInt32* out_index,
                                           zUInt32 start, zUInt32 end) const {
    zUInt32 at = W::find_last_index(*this, W::func_test(f), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    return true;
}

zUInt32 zIterateCollectionBase::get_instance(zUInt32 index) const {
    if (index >= length()) {
        throw zSimpleEx(zString("zIterateCollectionBase::get_instance() - given invalid index"), 3);
    }
    zObjectBase* e = get(index);
    zUInt32 run = 1;
    for (zUInt32 i = index; i > 0; --i) {
        zObjectBase* before = get(i - 1);
        bool equal = e != nullptr && before != nullptr ? *e == *before : e == before;
        if (!equal) break;
        ++run;
    }
    return run;
}

// ---- zIndexCollectionBase

zIndexCollectionBase::~zIndexCollectionBase() = default;

zString zIndexCollectionBase::get_class_name() const {
    return zString("zIndexCollectionBase");
}

zObjectBase* zIndexCollectionBase::new_instance(int) const {
    throw_abstract_new_instance("zIndexCollectionBase");
}

zIndexCollectionBase& zIndexCollectionBase::insert_all(const zCollectionBase& c, zUInt32 index,
                                                       zUInt32 start, zUInt32 number) {
    zUInt32 len = length();
    if (index > len) {
        // The element texts go in as an argument, never as part of the format.
        throw zSimpleEx(zString(1024,
                                "zIndexCollectionBase::insert_all({%s}, %u, %u, %u):Index "
                                "exceeds length(%u)",
                                joined_texts(c).c_str(), index, start, number, len),
                        3);
    }
    std::vector<zObjectBase*> elements = elements_of(c);
    zUInt32 size = static_cast<zUInt32>(elements.size());
    if (start >= size) return *this;
    zUInt32 take = std::min(number, size - start);
    for (zUInt32 i = 0; i < take; ++i) insert(elements[start + i], index + i);
    return *this;
}

zIndexCollectionBase& zIndexCollectionBase::insert_all(const zCollectionBase& c, zUInt32 index) {
    zUInt32 len = length();
    if (index > len) {
        zString text("zIndexCollectionBase::insert_all({");
        text += joined_texts(c);
        text += zString(100, "}, %u) - Index exceeds length(%u)", index, len);
        throw zSimpleEx(text, 3);
    }
    std::vector<zObjectBase*> elements = elements_of(c);
    for (zUInt32 i = 0; i < elements.size(); ++i) insert(elements[i], index + i);
    return *this;
}

zObjectBase* zIndexCollectionBase::substitute(const zObjectBase& o, zObjectBase* replacement,
                                              zUInt32 n, zUInt32* out_index, zUInt32 start,
                                              zUInt32 end) {
    zUInt32 at = W::find_index(*this, W::object_test(o), n, start, end);
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    zObjectBase* old = (*this)[at];
    (*this)[at] = replacement;
    return old;
}

zObjectBase* zIndexCollectionBase::substitute(zFuncArg* f, zObjectBase* replacement, zUInt32 n,
                                              zUInt32* out_index, zUInt32 start, zUInt32 end) {
    zUInt32 at = W::find_index(*this, W::func_test(f), n, start, end);
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    zObjectBase* old = (*this)[at];
    (*this)[at] = replacement;
    return old;
}

zObjectBase* zIndexCollectionBase::replace_at(zUInt32 index, zObjectBase* object) {
    bounds_check(index);
    zObjectBase* old = (*this)[index];
    (*this)[index] = object;
    return old;
}

zUInt32 zIndexCollectionBase::overwrite(const zCollectionBase& c, zUInt32 position,
                                        zUInt32 number) {
    bounds_check(position);
    std::vector<zObjectBase*> source = elements_of(c);
    // Never more than the source holds.
    zUInt32 total = std::min(number, static_cast<zUInt32>(source.size()));
    zUInt32 over = std::min(total, length() - position);
    for (zUInt32 i = 0; i < over; ++i) (*this)[position + i] = source[i];
    for (zUInt32 i = over; i < total; ++i) insert(source[i], length());
    return over;
}

zUInt32 zIndexCollectionBase::overwrite_tail(const zCollectionBase& c, zUInt32 number) {
    std::vector<zObjectBase*> source = elements_of(c);
    zUInt32 size = static_cast<zUInt32>(source.size());
    zUInt32 len = length();
    zUInt32 total = std::min({number, size, len});
    for (zUInt32 i = 0; i < total; ++i) (*this)[len - total + i] = source[size - total + i];
    return total;
}

zIndexCollectionBase& zIndexCollectionBase::reverse(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    if (number < 2) return *this;
    for (zUInt32 i = position, j = position + number - 1; i < j; ++i, --j) swap_quick(i, j);
    return *this;
}

zIndexCollectionBase& zIndexCollectionBase::swap_quick(zUInt32 first, zUInt32 second) {
    zObjectBase* kept = (*this)[first];
    (*this)[first] = (*this)[second];
    (*this)[second] = kept;
    return *this;
}

zIndexCollectionBase* zIndexCollectionBase::reversed_copy(zUInt32 position, zUInt32 number) const {
    span_check(position, number);
    std::unique_ptr<zIndexCollectionBase> made(static_cast<zIndexCollectionBase*>(clone()));
    made->reverse(position, number);
    return made.release();
}
