/*
 * Runs tests over collections and takes out, copies or finds what they accept. Function objects,
 * sample objects and whole collections are first turned into one Test form, so the ranged
 * operations need a single walk that knows how to go on after a removal. Ranged operations that
 * take a test pass through open first, which settles the empty case and the range. Removal has two
 * stages: entries are popped into a plain vector, and that vector then goes to the collection's
 * own hooks to be released, destroyed or moved.
 */
#include "foundation/collection_walk.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace collection_walk {

namespace {

// A function object running a C++ callable on every element it is shown.
class zVisitor final : public zFuncArg {
public:
    // for_each takes a zFuncArg, so this wraps a lambda as one; the base's result word plays no
    // part here.
    explicit zVisitor(std::function<void(zObjectBase*)> fn) : zFuncArg(0, 0), fn_(std::move(fn)) {}
    int operator()() override {
        fn_(get_current());
        return 0;
    }

private:
    std::function<void(zObjectBase*)> fn_;
};

// The element is passed and the answer returned through f itself, so set_current must come before
// the call and get_result after it. The call's own return value is dropped.
int result_of(zFuncArg* f, zObjectBase* element) {
    f->set_current(element);
    (*f)();
    return f->get_result();
}

}  // namespace

bool accepts_nonzero(zFuncArg* f, zObjectBase* element) {
    return f == nullptr || result_of(f, element) != 0;
}

// Stricter than accepts_nonzero: a result word of 2 accepts there but is refused here.
bool accepts_one(zFuncArg* f, zObjectBase* element) {
    return f == nullptr || result_of(f, element) == 1;
}

// The test holds a reference to o, so o must outlive every use of it. A null element never
// matches.
Test object_test(const zObjectBase& o) {
    return [&o](zObjectBase* e) { return e != nullptr && o == *e; };
}

Test func_test(zFuncArg* f) {
    return [f](zObjectBase* e) { return accepts_one(f, e); };
}

// Keeps only a reference to c, so each call asks c as it stands at that moment, not as it was when
// the test was made.
Test collection_test(const zCollectionBase& c) {
    return [&c](zObjectBase* e) { return e != nullptr && c.contains(*e, 1); };
}

zUInt32 delete_once(std::vector<zObjectBase*>& taken) {
    // Counted before duplicates go: for entries A, B, A the answer is 3 although two objects are
    // deleted.
    zUInt32 entries = static_cast<zUInt32>(taken.size());
    // unique drops only neighbouring duplicates, hence the sort; std::less gives a total order
    // even for pointers to unrelated objects.
    std::sort(taken.begin(), taken.end(), std::less<zObjectBase*>());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    // The vector still holds these pointers afterwards, and they must not be followed.
    for (zObjectBase* e : taken) delete e;
    return entries;
}

void visit(const zCollectionBase& c, std::function<void(zObjectBase*)> fn) {
    zVisitor visitor(std::move(fn));
    c.for_each(&visitor);
}

// Only the pointers are copied, so an element deleted meanwhile leaves a dangling entry here.
std::vector<zObjectBase*> elements_of(const zCollectionBase& c) {
    std::vector<zObjectBase*> elements;
    visit(c, [&elements](zObjectBase* e) { elements.push_back(e); });
    return elements;
}

zString text_of(const zObjectBase* element) {
    return element != nullptr ? element->to_string() : zString();
}

zString joined_texts(const zCollectionBase& c) {
    zString text;
    // A flag and not a check for empty text, because a leading null adds nothing: null followed by
    // "a" must give ", a".
    bool first = true;
    visit(c, [&](zObjectBase* e) {
        if (!first) text += zString(", ");
        first = false;
        text += text_of(e);
    });
    return text;
}

}  // namespace collection_walk

// ---- The ranged walk

namespace {

enum class Step { next, removed, stop };

// Walks [start, end] in order. A step that removed the element at i stays at
// i, where the next element now stands, and shrinks the end; an end of 0
// cannot shrink, so the walk ends there.
void walk(const zIterateCollectionBase& c, zUInt32 start, zUInt32 end,
          const std::function<Step(zUInt32, zObjectBase*)>& step) {
    zUInt32 i = start;
    // The length is read anew on each turn because a step may have popped an element.
    while (i <= end && i < c.length()) {
        switch (step(i, c.get(i))) {
            case Step::next:
                ++i;
                break;
            case Step::removed:
                // The end is unsigned: going below 0 would wrap to the largest value and let the
                // walk run on past the range.
                if (end == 0) return;
                --end;
                break;
            case Step::stop:
                return;
        }
    }
}

}  // namespace

bool zRangeWalker::open(const zIterateCollectionBase& c, zUInt32 start, zUInt32& end, zUInt32 n) {
    // Comes before the range check, so on an empty collection neither the range nor n is checked
    // at all.
    if (c.length() == 0) return false;
    c.bounds_check(start, end, n);
    return true;
}

zUInt32 zRangeWalker::find_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                                 zUInt32 start, zUInt32 end) {
    if (!open(c, start, end, n)) return z_npos;
    zUInt32 seen = 0;
    zUInt32 found = z_npos;
    walk(c, start, end, [&](zUInt32 i, zObjectBase* e) {
        // Only accepted elements are counted. With n = 2 and matches at 1 and 4, seen becomes 1 at
        // index 1 and the walk goes on; at 4 it becomes 2 and 4 is the answer.
        if (!test(e) || ++seen < n) return Step::next;
        found = i;
        return Step::stop;
    });
    return found;
}

zUInt32 zRangeWalker::find_last_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                                      zUInt32 start, zUInt32 end) {
    if (!open(c, start, end, n)) return z_npos;
    zUInt32 seen = 0;
    // Relies on open having adjusted end, since end + 1 would wrap to 0 for the largest value. The
    // decrement sits in the condition so that index 0 is reached without an unsigned i >= 0 test:
    // start 0 and end 2 visit 2, 1, 0.
    for (zUInt32 i = end + 1; i-- > start;) {
        if (i < c.length() && test(c.get(i)) && ++seen == n) return i;
    }
    return z_npos;
}

zObjectBase* zRangeWalker::find(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                                zUInt32* out_index, zUInt32 start, zUInt32 end) {
    zUInt32 at = find_index(c, test, n, start, end);
    // out_index is left untouched when nothing is found. A null answer can also mean that the test
    // accepted a null element, and then out_index is set.
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    return c.get(at);
}

zRangeWalker::Entries zRangeWalker::take_all(zIterateCollectionBase& c, const Test& test,
                                             zUInt32 start, zUInt32 end) {
    Entries taken;
    if (!open(c, start, end, 1)) return taken;
    // For A, B, C, D with range 0 to 2 and a test taking A and B, both are popped at index 0 while
    // end drops to 0; C is then tested at index 0, and D is never looked at.
    walk(c, start, end, [&](zUInt32 i, zObjectBase* e) {
        if (!test(e)) return Step::next;
        taken.push_back(c.pop(i));
        return Step::removed;
    });
    return taken;
}

zRangeWalker::Entries zRangeWalker::take_span(zIterateCollectionBase& c, zUInt32 position,
                                              zUInt32 number) {
    // Checked before the first pop, so a span that makes this throw leaves the collection as it
    // was.
    c.span_check(position, number);
    Entries taken;
    // The position stays fixed because the later elements close the gap: position 2 and number 3
    // take the former elements 2, 3 and 4.
    for (zUInt32 i = 0; i < number; ++i) taken.push_back(c.pop(position));
    return taken;
}

zCollectionBase* zRangeWalker::select(const zIterateCollectionBase& c, const Test& test,
                                      zUInt32 start, zUInt32 end) {
    // Made before open, so an empty source gives an empty collection and not null. The unique_ptr
    // frees it should the range check, the test or add throw; on success the caller owns it.
    std::unique_ptr<zCollectionBase> made(c.new_collection());
    if (!open(c, start, end, 1)) return made.release();
    walk(c, start, end, [&](zUInt32, zObjectBase* e) {
        if (test(e)) made->add(e);
        return Step::next;
    });
    return made.release();
}

zUInt32 zRangeWalker::release_all(zIterateCollectionBase& c, const Entries& entries) {
    for (zObjectBase* entry : entries) c.release_entry(entry);
    // Counts entries, so an element that stood in the collection twice counts twice.
    return static_cast<zUInt32>(entries.size());
}

zCollectionBase* zRangeWalker::move(zIterateCollectionBase& c, const Entries& entries) {
    std::unique_ptr<zCollectionBase> made(c.new_collection());
    // The new collection stays guarded until the hook has returned, and only then passes to the
    // caller.
    c.move_entries(*made, entries);
    return made.release();
}
