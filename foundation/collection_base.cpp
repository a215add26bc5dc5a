/*
 * Supplies the function object used by collection operations and default whole-collection
 * operations that concrete collections inherit. Object forms of remove and replace wrap their
 * probe in an equality test and continue through the function-object form, while forms taking
 * another collection work through its elements as probes. Deleting forms take entries out first
 * and destroy them afterwards, so the collection does not hold a pointer to a destroyed element.
 * Operations that return a collection build it with new_collection and keep it in a unique_ptr
 * until the return, so an exception on the way frees the new collection but not its elements.
 */
#include "foundation/collection_base.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/collection_walk.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"

// The two id-17 layers register from dynamic_array.cpp, after the array (see there).
VX_REGISTER_CLASS(15, 3);

// ---- zFuncArg

namespace {

// Shared by the constructors and the assignment, so a negative count and a failed allocation reach
// the caller as the same zSimpleEx.
std::vector<zArgWord> argument_words(int count, const zArgWord* initial) {
    // Must come before the cast to std::size_t, which would turn -1 into an enormous element
    // count.
    if (count < 0) throw zSimpleEx(zString("zFuncArg - data in constructor not allocated"), 3);
    try {
        if (initial == nullptr) return std::vector<zArgWord>(static_cast<std::size_t>(count), 0);
        return std::vector<zArgWord>(initial, initial + count);
    } catch (const std::bad_alloc&) {
        throw zSimpleEx(zString("zFuncArg - data in constructor not allocated"), 3);
    }
}

}  // namespace

zFuncArg::zFuncArg(int tag, int count, const zArgWord* initial)
    : tag_(tag), arguments_(argument_words(count, initial)) {}

zFuncArg::zFuncArg(Callback callback, int count, const zArgWord* initial)
    : arguments_(argument_words(count, initial)), callback_(callback) {}

// The words are duplicated, but current_ is copied as a plain pointer, so both objects refer to
// the same element.
zFuncArg::zFuncArg(const zFuncArg& other)
    : tag_(other.tag_),
      arguments_(argument_words(other.get_argument_count(), other.arguments_.data())),
      callback_(other.callback_),
      current_(other.current_),
      result_(other.result_) {}

zFuncArg& zFuncArg::operator=(const zFuncArg& other) {
    if (&other == this) return *this;
    // Allocated before anything changes.
    arguments_ = argument_words(other.get_argument_count(), other.arguments_.data());
    // The remaining members are plain values whose copying cannot throw, so a failed assignment
    // leaves the target as it was.
    tag_ = other.tag_;
    callback_ = other.callback_;
    current_ = other.current_;
    result_ = other.result_;
    return *this;
}

zFuncArg::~zFuncArg() = default;

// The return value is the callback's own and is separate from the result word; a callback that
// only returns 1 has not called set_result and so has not accepted the element.
int zFuncArg::operator()() {
    return callback_ != nullptr ? callback_(this) : 0;
}

zArgWord& zFuncArg::argument(int index) {
    if (index < 0 || index >= get_argument_count()) {
        throw zSimpleEx(zString("zFuncArg - data index out of range"), 3);
    }
    return arguments_[index];
}

zArgWord zFuncArg::argument(int index) const {
    // The cast only reuses the range check of the other overload; the word is returned by value,
    // so nothing is modified.
    return const_cast<zFuncArg*>(this)->argument(index);
}

using namespace collection_walk;

namespace {

// The equality function object of the whole-collection object forms: the
// element asks.
class zEqualTest final : public zFuncArg {
public:
    // Keeps a reference to the probe, not a copy, so the probe must outlive the test. The base
    // gets no arguments and no callback because operator() is overridden.
    explicit zEqualTest(const zObjectBase& probe) : zFuncArg(0, 0), probe_(probe) {}
    int operator()() override {
        zObjectBase* e = get_current();
        // A null element never matches, and the result word is written on each call so that no
        // answer from the previous element remains.
        set_result(e != nullptr && *e == probe_ ? 1 : 0);
        return get_result();
    }

private:
    const zObjectBase& probe_;
};

}  // namespace

// ---- zCollectionBase

zCollectionBase::~zCollectionBase() = default;

zString zCollectionBase::to_string() const {
    zString text = get_class_name();
    text += '(';
    visit(*this, [&text](zObjectBase* e) {
        // The text ends in the opening parenthesis before the first element, which therefore gets
        // no comma: elements a and b in a class X give X(a,b).
        if (text[text.length() - 1] != '(') text += ',';
        text += text_of(e);
    });
    text += ')';
    return text;
}

zDataBlock zCollectionBase::to_data_block() const {
    std::vector<zDataBlock> blocks;
    std::uint64_t payload = 0;
    // The inner blocks are kept until the total is known, because the outer block is created once
    // at its final size. Inner blocks of 20 and 30 bytes give a payload of 50 and are copied to
    // offsets 0 and 20. A null element contributes a default block.
    visit(*this, [&](zObjectBase* e) {
        blocks.push_back(e != nullptr ? e->to_data_block() : zDataBlock());
        payload += blocks.back().get_size();
    });
    // The sum is held in 64 bits so it cannot wrap while adding; the limit leaves room for the
    // outer header and makes the narrowing cast below lossless.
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

// The cast relies on each concrete class overriding new_instance; the version in this class
// throws.
zCollectionBase* zCollectionBase::new_collection() const {
    // new_instance(0) gives an object of this very class.
    return static_cast<zCollectionBase*>(new_instance(0));
}

zUInt32 zCollectionBase::length() const {
    // A null function object accepts each element, so null entries count too. The cast selects the
    // function-object overload.
    return count(static_cast<zFuncArg*>(nullptr));
}

bool zCollectionBase::add_unique(zObjectBase* object) {
    bool present = false;
    // Null needs its own walk: there is no object to use as a probe, and the equality search skips
    // null entries. A second null is therefore refused.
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
        // Each element is tested against what has already been added, so of two equal elements in
        // c the second is refused even if this collection started empty.
        if (!add_unique(e)) refused->add(e);
    }
    return refused.release();
}

zCollectionBase& zCollectionBase::add_all(const zCollectionBase& c) {
    // The elements are gathered before the first add, so passing the collection itself adds each
    // element once more instead of walking a growing collection.
    for (zObjectBase* e : elements_of(c)) add(e);
    return *this;
}

zCollectionBase& zCollectionBase::add_copies(const zCollectionBase& c) {
    for (zObjectBase* e : elements_of(c)) {
        // The unique_ptr owns the clone until add returns, so a throwing add does not leak it.
        // After the release the collection holds a plain pointer and does not own the clone.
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

// The probe may be the very element being deleted, since it is not used after the removal.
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

// Nothing is deleted until the last probe has been used. c may share elements with this
// collection, and deleting early would leave later probes dangling.
zUInt32 zCollectionBase::delete_all(const zCollectionBase& c) {
    std::vector<zObjectBase*> removed;
    for (zObjectBase* probe : elements_of(c)) {
        if (probe == nullptr) continue;
        while (zObjectBase* e = remove(*probe, 1)) removed.push_back(e);
    }
    return delete_once(removed);
}

zUInt32 zCollectionBase::delete_all(const zObjectBase& o) {
    // o may itself be one of the elements, so it has to stay alive until no further match is
    // found.
    std::vector<zObjectBase*> removed;
    while (zObjectBase* e = remove(o, 1)) removed.push_back(e);
    return delete_once(removed);
}

zUInt32 zCollectionBase::delete_all(zFuncArg* f) {
    std::vector<zObjectBase*> removed;
    while (zObjectBase* e = remove(f, 1)) removed.push_back(e);
    return delete_once(removed);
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

// Selection comes first because the removal only reports a number. f runs again during the
// removal, so it must give the same answer for the same element both times, or the returned
// collection and the removed entries differ.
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

// Asks for the first match each time, since every removal makes the next match the first one. The
// loop ends when none is left.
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
    // The replacement goes in through add, so its place is decided by the collection and need not
    // be that of the removed element.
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
    // Gathered before clear, so a failure while collecting leaves this collection unchanged. The
    // old elements are dropped, not deleted.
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
    // f may delete the element it is called with, but not one still to come, because the snapshot
    // would later hand over the dangling pointer.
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
        // The occurrence is counted only when the tests before it hold. With n 2 and matches at
        // the first and fourth elements, seen becomes 1, then 2, and the fourth is returned. With
        // n 0 no match is ever returned, unlike in the function-object form.
        if (found == nullptr && e != nullptr && *e == o && ++seen == n) found = e;
    });
    return found;
}

zObjectBase* zCollectionBase::find(zFuncArg* f, zUInt32 n) const {
    if (n == 0) n = 1;
    zObjectBase* found = nullptr;
    zUInt32 seen = 0;
    // A separate flag is needed because an accepted element may be null, so found cannot show that
    // the search is over. Once it is set, f is not called again.
    bool done = false;
    visit(*this, [&](zObjectBase* e) {
        if (!done && accepts_nonzero(f, e) && ++seen == n) {
            found = e;
            done = true;
        }
    });
    return found;
}

// Results are grouped by probe in c's order, not in this collection's order, and an element
// matching two probes is added once for each.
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

// Costs a full walk unless a subclass overrides length with something cheaper.
bool zCollectionBase::is_empty() const {
    return length() == 0;
}

zCollectionBase* zCollectionBase::operator-(const zObjectBase& o) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    made->add_all(*this);
    // Removes from the new collection only; this collection keeps its entry and the element itself
    // is not deleted.
    made->remove(o, 1);
    return made.release();
}
