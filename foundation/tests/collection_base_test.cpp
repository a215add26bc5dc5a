/*
 * Exercises the collection layers from the function objects that visit elements, through the
 * whole-collection operations of the base layer, to the ranged, span and positional operations
 * above it. zTestBag brings out the base layer's own forms, and zDynamicArray those of the higher
 * layers. Collections hold plain pointers and leave their elements alone when cleared or
 * destroyed, so a Pool usually owns the values; tests of the delete operations create elements
 * with new because the operation frees them. Results are read back as ints through values_of. The
 * last test compares random operations with a simple vector model.
 */
#include "foundation/collection_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::message_of;

// A value element: equal and ordered by its number.
class zTestValue : public zObjectBase {
public:
    // compare() relies on this id before it casts, so no other element class used here may share
    // it.
    static constexpr int class_id = 9101;
    explicit zTestValue(int value = 0) : value_(value) {}
    int compare(const zObjectBase& other) const override {
        // An object of another class has no value_ to read, so the order falls back on
        // identity_compare.
        if (other.get_class_id() != class_id) return identity_compare(other);
        int theirs = static_cast<const zTestValue&>(other).value_;
        return value_ == theirs ? 0 : (value_ < theirs ? -1 : 1);
    }
    bool operator==(const zObjectBase& other) const override { return compare(other) == 0; }
    bool operator<(const zObjectBase& other) const override { return compare(other) < 0; }
    zString to_string() const override { return zString(32, "%d", value_); }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override { return zString("zTestValue"); }
    zObjectBase* new_instance(int copy) const override {
        // Only 1 copies the value; any other argument gives 0, as the default constructor does.
        return new zTestValue(copy == 1 ? value_ : 0);
    }
    int value() const { return value_; }

private:
    int value_;
};

// A collection with only the three primitives of the base layer, so the base
// layer's own whole-collection forms are what runs.
class zTestBag : public zCollectionBase {
public:
    // Stores the pointer as given, null and repeated pointers included. The bag does not own its
    // elements, and it returns itself so that calls can be chained.
    zTestBag& add(zObjectBase* object) override {
        items_.push_back(object);
        return *this;
    }
    // A null function object makes the walk do nothing. Null elements are visited like the others,
    // so a callback has to allow for them. The callback must not add to or remove from this bag,
    // since that would invalidate the loop's iterators.
    const zCollectionBase& for_each(zFuncArg* f) const override {
        if (f == nullptr) return *this;
        for (zObjectBase* e : items_) {
            f->set_current(e);
            (*f)();
        }
        return *this;
    }
    // Takes out the n-th accepted element from the front and hands it back without deleting it. A
    // null f accepts every element, and an n of 0 counts as 1. For the values 1, 2, 1 with f
    // accepting 1 and n = 2, seen reaches 2 at index 2, and that element is erased. Null is
    // returned when fewer than n are accepted, but also when the removed element is itself null.
    zObjectBase* remove(zFuncArg* f, zUInt32 n) override {
        if (n == 0) n = 1;
        zUInt32 seen = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            bool accepted = true;
            if (f != nullptr) {
                f->set_current(items_[i]);
                (*f)();
                // The answer is the result word, not the value the callback returns.
                accepted = f->get_result() != 0;
            }
            // The right side of && is evaluated only for accepted elements, so seen counts matches
            // and not positions.
            if (accepted && ++seen == n) {
                zObjectBase* e = items_[i];
                items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
                return e;
            }
        }
        return nullptr;
    }
    using zCollectionBase::remove;
    using zCollectionBase::operator=;
    zString get_class_name() const override { return zString("zTestBag"); }
    zObjectBase* new_instance(int copy) const override {
        auto* bag = new zTestBag;
        // The copy is shallow: both bags then hold the same element pointers.
        if (copy == 1) bag->items_ = items_;
        return bag;
    }
    const std::vector<zObjectBase*>& items() const { return items_; }

private:
    std::vector<zObjectBase*> items_;
};

// Values that live as long as the test.
class Pool {
public:
    zTestValue* operator()(int value) {
        // Each value has its own allocation, so pointers handed out earlier stay valid when the
        // vector grows.
        values_.push_back(std::make_unique<zTestValue>(value));
        return values_.back().get();
    }

private:
    std::vector<std::unique_ptr<zTestValue>> values_;
};

// Reads the values in for_each order, which works for any zCollectionBase. The callback captures
// nothing, so the address of the output vector travels in argument word 0. The cast is unchecked,
// so non-null elements must be zTestValue objects. A null element shows as -1, which tests should
// therefore not use as a value.
std::vector<int> values_of(const zCollectionBase& c) {
    std::vector<int> out;
    zFuncArg collect(
        [](zFuncArg* f) {
            auto* seen = f->get_pointer<std::vector<int>>(0);
            auto* e = static_cast<zTestValue*>(f->get_current());
            seen->push_back(e != nullptr ? e->value() : -1);
            return 0;
        },
        1);
    collect.set_pointer(0, &out);
    c.for_each(&collect);
    return out;
}

// For operations that return a new collection: deletes that collection after reading it, but not
// the elements, which still belong to the pool or to the test.
std::vector<int> values_of_owned(zCollectionBase* c) {
    std::unique_ptr<zCollectionBase> owned(c);
    return values_of(*owned);
}

// Accepts elements whose value equals argument 0, with the result word given
// in argument 1 (so the tests can tell "1 accepts" from "non-zero accepts").
int accept_value(zFuncArg* f) {
    auto* e = static_cast<zTestValue*>(f->get_current());
    // The result is set for rejected elements too, so that no answer from an earlier element
    // remains.
    f->set_result(e != nullptr && e->value() == f->argument(0) ? int(f->argument(1)) : 0);
    return 0;
}

// Sets both words that accept_value reads: the wanted value at 0 and the accepting result at 1.
struct ValueTest : zFuncArg {
    explicit ValueTest(int value, int accept_word = 1) : zFuncArg(&accept_value, 2) {
        argument(0) = value;
        argument(1) = accept_word;
    }
};

// Gives the severity of the zSimpleEx that the action throws, or -1 when it throws none; other
// exceptions pass through. Tests hand the same action to message_of as well, so it runs twice and
// must fail the same way both times.
int severity_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const zSimpleEx& failure) {
        return failure.get_severity();
    }
    return -1;
}

// The array points into the pool, so the pool must outlive it. The tests declare the pool first,
// which means it is destroyed last.
zDynamicArray array_of(Pool& pool, std::initializer_list<int> values) {
    zDynamicArray array;
    for (int v : values) array.add(pool(v));
    return array;
}

// ---- zFuncArg

TEST(FuncArg, WordsHoldFullWidthPointers) {
    static_assert(sizeof(zArgWord) >= sizeof(void*));
    // The address has bits above the low 32, so a narrower word would lose part of it. Clearing
    // the low three bits aligns it to 8. The pointer is only compared, never followed.
    std::uintptr_t high = std::uintptr_t(0x7f12345678ab) & ~std::uintptr_t(7);
    auto* pointer = reinterpret_cast<zObjectBase*>(high);
    zFuncArg f(0, 2);
    f.set_pointer(1, pointer);
    EXPECT_EQ(f.get_pointer<zObjectBase>(1), pointer);
    EXPECT_EQ(f.argument(0), 0);
}

TEST(FuncArg, InitialWordsAreCopiedAndCopiesAreDeep) {
    const zArgWord words[] = {5, -7, 9};
    zFuncArg f(0, 3, words);
    zFuncArg g(f);
    // With a shared buffer this write would also turn the 5 in f into 100.
    g.argument(0) = 100;
    EXPECT_EQ(f.argument(0), 5);
    EXPECT_EQ(f.argument(1), -7);
    EXPECT_EQ(g.argument(2), 9);
    EXPECT_EQ(g.get_argument_count(), 3);
    f = g;
    EXPECT_EQ(f.argument(0), 100);
}

TEST(FuncArg, Errors) {
    zFuncArg f(0, 2);
    // Two words make 0 and 1 the valid indexes, so 2 is the first past the end and -1 the first
    // before the start. A negative count is refused by the constructor itself.
    const struct {
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {[&] { f.argument(2); }, "zFuncArg - data index out of range"},
        {[&] { f.argument(-1); }, "zFuncArg - data index out of range"},
        {[] { zFuncArg g(0, -1); }, "zFuncArg - data in constructor not allocated"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(c.action), c.text);
        EXPECT_EQ(severity_of(c.action), 3);
    }
}

TEST(FuncArg, CallsItsCallback) {
    // A function object without a callback can still be called and gives 0.
    zFuncArg none(0, 0);
    EXPECT_EQ(none(), 0);
    // The callback receives the function object itself, whose tag is 0 when none was given, so the
    // sum is 42.
    zFuncArg f([](zFuncArg* self) { return self->get_tag() + 42; });
    EXPECT_EQ(f(), 42);
}

// ---- Class and text forms

TEST(CollectionBase, AbstractLayersRefuseNewInstance) {
    // The abstract layers cannot be created, so a concrete array stands in for them. The qualified
    // calls bypass its overrides and run the version of the named layer. The severity is 4, where
    // index errors have 3.
    zDynamicArray array;
    const struct {
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {[&] { array.zCollectionBase::new_instance(0); },
         "zCollectionBase - new_instance cannot be called for an abstract class!"},
        {[&] { array.zIterateCollectionBase::new_instance(1); },
         "zIterateCollectionBase - new_instance cannot be called for an abstract class!"},
        {[&] { array.zIndexCollectionBase::new_instance(0); },
         "zIndexCollectionBase - new_instance cannot be called for an abstract class!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(c.action), c.text);
        EXPECT_EQ(severity_of(c.action), 4);
    }
    EXPECT_STREQ(array.zCollectionBase::get_class_name().c_str(), "zCollectionBase");
    EXPECT_STREQ(array.zIterateCollectionBase::get_class_name().c_str(), "zIterateCollectionBase");
    EXPECT_STREQ(array.zIndexCollectionBase::get_class_name().c_str(), "zIndexCollectionBase");
}

TEST(CollectionBase, RegisteredKinds) {
    zDynamicArray array;
    // The array must reach 17, the index layer, and 15, the base layer, through the registered
    // parents.
    EXPECT_TRUE(array.is_kind_of(18));
    EXPECT_TRUE(array.is_kind_of(17));
    EXPECT_TRUE(array.is_kind_of(15));
    EXPECT_TRUE(array.is_kind_of(3));
    EXPECT_EQ(zIndexCollectionBase::class_id, 17);
    EXPECT_EQ(zCollectionBase::class_id, 15);
}

TEST(CollectionBase, TextForm) {
    zString x("x"), y("y"), z("z");
    zDynamicArray empty;
    EXPECT_STREQ(empty.to_string().c_str(), "zDynamicArray()");
    // The leading 3 is the number of element pointers that follow.
    zDynamicArray strings(3, &x, &y, &z);
    EXPECT_STREQ(strings.to_string().c_str(), "zDynamicArray(x,y,z)");
    zTestBag bag;
    zTestValue one(1), two(2);
    bag.add(&one).add(&two);
    // The text form comes from the base layer, but the name in front is that of the actual class.
    EXPECT_STREQ(bag.to_string().c_str(), "zTestBag(1,2)");
}

TEST(CollectionBase, CommonBlockForm) {
    zString ab("ab");
    zTestBag bag;
    bag.add(&ab).add(nullptr);
    zDataBlock block = bag.to_data_block();
    // The bag's own class id is the base's (15); a null element is the empty block.
    const unsigned char expected[] = {26, 0, 0, 0,   15,  0, 0, 0, 10, 0, 0, 0, 10,
                                      0,  0, 0, 'a', 'b', 8, 0, 0, 0,  0, 0, 0, 0};
    // Sizes and ids take four bytes each, low byte first, and a size includes its own eight-byte
    // header. The total is 8 for the bag, 10 for "ab" (8 + 2) and 8 for the null element, which
    // makes 26.
    ASSERT_EQ(block.get_size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(block.get_buffer(), expected, sizeof(expected)), 0);
}

// ---- Whole-collection forms of the base layer

TEST(CollectionBase, WholeFormsOnTheBaseLayer) {
    Pool pool;
    zTestBag bag;
    for (int v : {1, 2, 1, 3, 1}) bag.add(pool(v));
    zTestValue one(1), three(3), nine(9);

    EXPECT_EQ(bag.length(), 5u);
    EXPECT_EQ(bag.count(one), 3u);
    EXPECT_TRUE(bag.contains(three));
    EXPECT_FALSE(bag.contains(nine));
    // The value 1 stands at indexes 0, 2 and 4, so a fourth match does not exist and the third is
    // at 4.
    EXPECT_FALSE(bag.contains(one, 4));
    EXPECT_EQ(bag.find(one, 3), bag.items()[4]);
    // With an object as probe, an n of 0 finds nothing; the function-object form below treats 0 as
    // 1.
    EXPECT_EQ(bag.find(one, 0), nullptr);
    EXPECT_EQ(values_of_owned(bag.select_all(one)), (std::vector<int>{1, 1, 1}));

    // The base layer's function-object forms accept any non-zero result word.
    ValueTest ones(1, 2);
    EXPECT_EQ(bag.count(&ones), 3u);
    EXPECT_EQ(bag.find(&ones, 0), bag.items()[0]);  // n 0 counts as 1
    EXPECT_EQ(bag.find(&ones, 2), bag.items()[2]);
    EXPECT_EQ(values_of_owned(bag.select(&ones)), (std::vector<int>{1, 1, 1}));

    // The minus form leaves out only the first match, and the plus form appends. Both give a new
    // collection, so the bag keeps its five elements.
    EXPECT_EQ(values_of_owned(bag - one), (std::vector<int>{2, 1, 3, 1}));
    EXPECT_EQ(values_of_owned(bag + &nine), (std::vector<int>{1, 2, 1, 3, 1, 9}));
    EXPECT_EQ(values_of(bag), (std::vector<int>{1, 2, 1, 3, 1}));

    EXPECT_EQ(bag.remove_all(one), 3u);
    EXPECT_EQ(values_of(bag), (std::vector<int>{2, 3}));

    bag += pool(1);
    bag += pool(3);
    // The bag holds 2, 3, 1, 3 here. Both matches move to the returned collection, and 2, 1 stay
    // behind.
    EXPECT_EQ(values_of_owned(bag.extract_all(three)), (std::vector<int>{3, 3}));
    EXPECT_EQ(values_of(bag), (std::vector<int>{2, 1}));
    ValueTest twos(2, 5);
    EXPECT_EQ(values_of_owned(bag.extract(&twos)), (std::vector<int>{2}));
    // Only a single 1 is left after the extraction, so removing one match empties the bag.
    bag -= one;
    EXPECT_TRUE(bag.is_empty());
    for (int v : {1, 2, 3, 2}) bag.add(pool(v));
    zTestBag probes;
    probes.add(pool(2)).add(pool(3));
    // Every probe removes all of its matches: from 1, 2, 3, 2 the probe 2 takes two and the probe
    // 3 takes one.
    EXPECT_EQ(bag.remove_all(static_cast<const zCollectionBase&>(probes)), 3u);
    EXPECT_EQ(values_of(bag), (std::vector<int>{1}));
    bag.clear();
    EXPECT_EQ(bag.length(), 0u);
}

TEST(CollectionBase, ReplaceAddsOnlyWhenSomethingWasRemoved) {
    Pool pool;
    zTestBag bag;
    zTestValue* two = pool(2);
    bag.add(pool(1)).add(two);
    zTestValue nine(9), probe(2), absent(7);
    // What comes back is the stored element, not the probe that merely equals it.
    EXPECT_EQ(bag.replace(probe, &nine), two);
    EXPECT_EQ(values_of(bag), (std::vector<int>{1, 9}));
    // Nothing equals 7, so the 8 is not added either and the result is null.
    EXPECT_EQ(bag.replace(absent, pool(8)), nullptr);
    EXPECT_EQ(values_of(bag), (std::vector<int>{1, 9}));
}

TEST(CollectionBase, AddUniqueAll) {
    Pool pool;
    zTestValue* a = pool(1);
    zTestValue* b = pool(2);
    zDynamicArray target(1, a);
    zDynamicArray source(2, a, b);
    // a is already in the target, so only b is added. The refused a comes back in a new collection
    // that the caller must delete.
    std::unique_ptr<zCollectionBase> refused(target.add_unique_all(source));
    EXPECT_EQ(values_of(target), (std::vector<int>{1, 2}));
    ASSERT_EQ(refused->length(), 1u);
    EXPECT_EQ(static_cast<zDynamicArray*>(refused.get())->get(0), a);
    EXPECT_STREQ(refused->get_class_name().c_str(), "zDynamicArray");
}

TEST(CollectionBase, AddCopiesClonesAndKeepsNull) {
    Pool pool;
    zTestValue* a = pool(4);
    zTestBag source;
    source.add(a).add(nullptr);
    zDynamicArray copies;
    copies.add_copies(source);
    ASSERT_EQ(copies.length(), 2u);
    EXPECT_NE(copies.get(0), a);
    EXPECT_EQ(static_cast<zTestValue*>(copies.get(0))->value(), 4);
    EXPECT_EQ(copies.get(1), nullptr);
    // The clone belongs to neither the pool nor the array, so the test deletes it.
    delete copies.get(0);
}

TEST(CollectionBase, AssignmentAndForEachCopy) {
    Pool pool;
    zTestBag bag;
    bag.add(pool(1)).add(pool(2));
    zDynamicArray array = array_of(pool, {7});
    // The cast selects the assignment from any collection, here a bag into an array. The old 7 is
    // replaced, not kept in front.
    static_cast<zCollectionBase&>(array) = bag;
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 2}));
    // If the target were emptied before the source was read, both elements would be lost here.
    array = static_cast<const zCollectionBase&>(array);  // self: unchanged
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 2}));

    // A function object that empties the collection it walks still sees every element.
    struct Clearing {
        zDynamicArray* array;
        std::vector<int> seen;
    } state{&array, {}};
    zFuncArg clearing(
        [](zFuncArg* f) {
            auto* s = f->get_pointer<Clearing>(0);
            s->seen.push_back(static_cast<zTestValue*>(f->get_current())->value());
            s->array->clear();
            return 0;
        },
        1);
    clearing.set_pointer(0, &state);
    // The first visit clears the array, so the walk must run over its own copy of the pointers to
    // reach the 2. The pool keeps the elements alive meanwhile.
    array.for_each_copy(&clearing);
    EXPECT_EQ(state.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(array.length(), 0u);
}

// ---- Ownership of the delete operations

TEST(CollectionBase, DeleteAllWithTheProbeAsElement) {
    // Each variant deletes what it removed once, even when the probe is itself
    // an element and a pointer stands twice; ASan reports any second touch.
    const struct {
        const char* name;
        std::function<zUInt32(zDynamicArray&, zTestValue*)> run;
    } cases[] = {
        {"ranged object", [](zDynamicArray& a, zTestValue* p) { return a.delete_all(*p, 0); }},
        {"whole object",
         [](zDynamicArray& a, zTestValue* p) {
             return a.zCollectionBase::delete_all(static_cast<const zObjectBase&>(*p));
         }},
        {"collection",
         [](zDynamicArray& a, zTestValue* p) {
             zDynamicArray probes(2, p, p);
             return a.delete_all(static_cast<const zCollectionBase&>(probes));
         }},
        {"ranged collection",
         [](zDynamicArray& a, zTestValue* p) {
             zDynamicArray probes(1, p);
             return a.delete_all(static_cast<const zCollectionBase&>(probes), 0, z_npos);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // probe and twin are equal but separate objects, and probe is added twice, so four
        // elements stand for three objects. The probe must stay alive until the last comparison,
        // since deleting it at its first match would leave the search reading freed memory.
        auto* probe = new zTestValue(5);
        auto* twin = new zTestValue(5);
        zTestValue keep(1);
        zDynamicArray array;
        array.add(probe).add(&keep).add(twin).add(probe);
        // The result counts removed elements, not deleted objects: probe, twin and probe again
        // make 3, although only two objects are freed.
        EXPECT_EQ(c.run(array, probe), 3u);
        ASSERT_EQ(array.length(), 1u);
        EXPECT_EQ(array.get(0), &keep);
    }
}

TEST(CollectionBase, DeleteAllOnTheBaseLayer) {
    auto* probe = new zTestValue(5);
    zTestValue keep(1);
    zTestBag bag;
    bag.add(probe).add(&keep).add(probe).add(new zTestValue(5));
    // The same rule holds without ranges: three elements leave the bag, and two objects are
    // deleted.
    EXPECT_EQ(bag.delete_all(static_cast<const zObjectBase&>(*probe)), 3u);
    EXPECT_EQ(values_of(bag), (std::vector<int>{1}));

    ValueTest fives(5, 1);
    auto* shared = new zTestValue(5);
    bag.add(shared).add(shared);
    // Here the pointer stands twice and a function object does the matching, so the double entry
    // must be noticed without any probe to compare with.
    EXPECT_EQ(bag.delete_all(&fives), 2u);
    EXPECT_EQ(values_of(bag), (std::vector<int>{1}));
}

TEST(CollectionBase, DeleteOperations) {
    zDynamicArray array;
    for (int v : {1, 2, 3, 4}) array.add(new zTestValue(v));
    // A count of z_npos means everything from the position to the end, here 2, 3 and 4.
    EXPECT_EQ(array.delete_span(1, z_npos), 3u);
    EXPECT_EQ(values_of(array), (std::vector<int>{1}));
    array.add(nullptr);
    // The null element does leave the array, as the later emptiness check shows, but there was no
    // object to delete. A result of 0 therefore does not prove that nothing was removed.
    EXPECT_EQ(array.delete_at(1), 0);
    zTestValue one(1);
    zUInt32 at = 99;
    EXPECT_EQ(array.delete_one(one, 1, &at, 0), 1);
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(array.is_empty());
    EXPECT_EQ(array.delete_one(one, 1, &at, 0), 0);
}

// ---- Range, span and index checks

TEST(IterateCollection, EmptyCollectionAnswersWithoutARangeCheck) {
    zDynamicArray empty;
    zTestValue a(1);
    ValueTest f(1);
    // This value must survive all the calls below: an empty collection reports no position.
    zUInt32 out = 77;
    const zUInt32 s = 5, e = 2;  // an invalid range, never checked
    EXPECT_EQ(empty.find(a, 0, &out, s, e), nullptr);
    EXPECT_EQ(empty.find(&f, 0, &out, s, e), nullptr);
    EXPECT_EQ(empty.remove(a, 1, &out, s, e), nullptr);
    EXPECT_EQ(empty.remove(&f, 1, &out, s, e), nullptr);
    EXPECT_FALSE(empty.remove_one(a, 1, &out, s, e));
    EXPECT_EQ(empty.delete_one(a, 1, &out, s, e), 0);
    EXPECT_EQ(empty.delete_all(a, s, e), 0u);
    EXPECT_EQ(empty.delete_all(&f, s, e), 0u);
    EXPECT_EQ(empty.remove_all(a, s, e), 0u);
    EXPECT_EQ(empty.remove_all(empty, s, e), 0u);
    EXPECT_EQ(empty.count(a, s, e), 0u);
    EXPECT_EQ(empty.count(&f, s, e), 0u);
    EXPECT_FALSE(empty.contains(a, 1, &out, s, e));
    EXPECT_FALSE(empty.contains_last(&f, 1, &out, s, e));
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(values_of_owned(empty.select_all(a, s, e)), std::vector<int>{});
    EXPECT_EQ(values_of_owned(empty.select(&f, s, e)), std::vector<int>{});
    EXPECT_EQ(values_of_owned(empty.extract_all(a, s, e)), std::vector<int>{});
    EXPECT_EQ(values_of_owned(empty.extract(&f, s, e)), std::vector<int>{});
    EXPECT_EQ(empty.substitute(a, &a, 1, &out, s, e), nullptr);
    // These calls return nothing to compare; they only have to accept the invalid range without
    // throwing.
    empty.for_each(&f, s, e);
    empty.for_each_reverse(&f, s, e);
    empty.for_each_reverse_copy(&f, s, e);
}

TEST(IterateCollection, CheckTexts) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 3});
    zDynamicArray other;
    zTestValue a(1);
    ValueTest f(1);
    // The message shows the range after a missing end has been resolved: a search from 3 in three
    // elements reports end_pos 2, the last index.
    const char* range_text =
        "zIterateCollectionBase::bounds_check(start_pos %u, end_pos %u, instance %u) - Invalid "
        "indexes. Array length:(3)";
    // Operations that take no instance number are reported with instance 1.
    auto range = [&](unsigned s, unsigned e, unsigned n) {
        return std::string(zString(200, range_text, s, e, n).c_str());
    };
    // A span is a position and a count, unlike a range with its two indexes. (1, 3) fails for
    // three elements because only two remain from index 1. Too large a count for select_last is
    // reported with position 0.
    auto span = [](unsigned p, unsigned k) {
        return std::string(zString(200,
                                   "zIterateCollectionBase::span_check(pos %u, num_elem %u) - "
                                   "Invalid indexes. Array length:(3)",
                                   p, k)
                               .c_str());
    };
    // message_of and severity_of each run the failing action, and the contents are compared
    // afterwards. An operation that changed the array before checking its arguments would be
    // caught there.
    const struct {
        std::function<void()> action;
        std::string text;
    } cases[] = {
        {[&] { array.find(a, 0, nullptr, 0); }, range(0, 2, 0)},
        {[&] { array.find(&f, 1, nullptr, 3); }, range(3, 2, 1)},
        {[&] { array.remove(a, 1, nullptr, 2, 1); }, range(2, 1, 1)},
        {[&] { array.remove_all(a, 0, 3); }, range(0, 3, 1)},
        {[&] { array.delete_all(&f, 1, 7); }, range(1, 7, 1)},
        {[&] { array.select(&f, 4); }, range(4, 2, 1)},
        {[&] { array.extract_all(other, 0, 5); }, range(0, 5, 1)},
        {[&] { array.count(a, 3); }, range(3, 2, 1)},
        {[&] { array.contains_last(a, 0); }, range(0, 2, 0)},
        {[&] { array.for_each(&f, 1, 0); }, range(1, 0, 1)},
        {[&] { array.substitute(a, &a, 0); }, range(0, 2, 0)},
        {[&] { array.zIterateCollectionBase::find(static_cast<const zObjectBase&>(a), 0); },
         range(0, 2, 0)},
        {[&] { array.delete_span(1, 3); }, span(1, 3)},
        {[&] { array.remove_span(4, z_npos); }, span(4, 4294967295u)},
        {[&] { delete array.select_span(3, 0); }, ""},
        {[&] { array.extract_span(2, 2); }, span(2, 2)},
        {[&] { array.select_last(4); }, span(0, 4)},
        {[&] { array.reverse(0, 4); }, span(0, 4)},
        {[&] { array.reversed_copy(3, 1); }, span(3, 1)},
        {[&] { array.replace_at(3, &a); },
         "zIterateCollectionBase::bounds_check(pos 3) - Index exceeds length(3)"},
        {[&] { array.overwrite(other, 5, 1); },
         "zIterateCollectionBase::bounds_check(pos 5) - Index exceeds length(3)"},
        {[&] { array.zIterateCollectionBase::copy(3); },
         "zIterateCollectionBase::copy - invalid index\nGiven 3 but length only 3.\n"
         "zDynamicArray(1,2,3)"},
        {[&] { array(5); },
         "zIterateCollectionBase::operator() - invalid index\nGiven 5 but length only 3.\n"
         "zDynamicArray(1,2,3)"},
        {[&] { array.get_instance(3); },
         "zIterateCollectionBase::get_instance() - given invalid index"},
    };
    for (const auto& c : cases) {
        // An empty text marks the case that must succeed, for which message_of returns its own
        // marker.
        if (c.text.empty()) {
            // (length, 0) selects nothing and is a valid span.
            EXPECT_EQ(message_of(c.action), "<no zSimpleEx>");
            continue;
        }
        EXPECT_EQ(message_of(c.action), c.text);
        EXPECT_EQ(severity_of(c.action), 3);
        EXPECT_EQ(values_of(array), (std::vector<int>{1, 2, 3})) << c.text;
    }
}

// ---- Ranged operations: edge cases

TEST(IterateCollection, RemovingWhileWalking) {
    Pool pool;
    zTestValue a(1);
    zDynamicArray array = array_of(pool, {1, 2, 1, 1});
    // Removal moves the later elements down, so the walk has to look at the same index again. Once
    // the first 1 is gone, 2, 1, 1 is left; removing at index 1 brings the last 1 to index 1, and
    // stepping on would miss it.
    EXPECT_EQ(array.remove_all(a, 0), 3u);
    EXPECT_EQ(values_of(array), (std::vector<int>{2}));

    // An end of 0 cannot shrink: the walk ends after removing at 0.
    zDynamicArray front = array_of(pool, {1, 1, 1});
    // The end is unsigned: lowering it from 0 would wrap to the largest value, and the other two
    // elements would be taken as well.
    EXPECT_EQ(front.remove_all(a, 0, 0), 1u);
    EXPECT_EQ(values_of(front), (std::vector<int>{1, 1}));

    // Removal inside a range leaves everything past the end alone.
    zDynamicArray middle = array_of(pool, {1, 1, 2, 1, 1, 1});
    // Indexes 1 to 3 hold 1, 2, 1. The end moves down with each removal, so the elements from
    // indexes 4 and 5 do not slide into the range.
    EXPECT_EQ(middle.remove_all(a, 1, 3), 2u);
    EXPECT_EQ(values_of(middle), (std::vector<int>{1, 2, 1, 1}));
}

TEST(IterateCollection, RangedFunctionObjectsAcceptOnlyOne) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 1});
    ValueTest two_word(1, 2);
    // Passing a start selects the ranged form. A result word of 2, which the base layer accepts,
    // is no match here.
    EXPECT_EQ(values_of_owned(array.select(&two_word, 0)), std::vector<int>{});
    EXPECT_EQ(array.remove_all(&two_word, 0), 0u);
    ValueTest one_word(1, 1);
    EXPECT_EQ(values_of_owned(array.select(&one_word, 0)), (std::vector<int>{1, 1}));
    // A null function object accepts every element of the range.
    EXPECT_EQ(values_of_owned(array.select(nullptr, 1)), (std::vector<int>{2, 1}));
}

TEST(IterateCollection, CountEndsAtTheEnd) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 1, 1});
    zTestValue a(1);
    ValueTest f(1);
    // The last match stands at the end of the range: counting stops there.
    EXPECT_EQ(array.count(a, 0), 3u);
    EXPECT_EQ(array.count(&f, 0, 2), 2u);
    // A range of one element is valid: index 3 holds a 1, while index 1 in the next check holds a
    // 2.
    EXPECT_EQ(array.count(a, 3, 3), 1u);
    EXPECT_EQ(array.count(a, 1, 1), 0u);
}

TEST(IterateCollection, GetInstance) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 2, 2});
    // The number is the element's place among its equals, counted from 1: the 2 at index 3 is the
    // third 2, and the leading 1 does not count towards it.
    const struct { zUInt32 index, run; } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& c : cases) EXPECT_EQ(array.get_instance(c.index), c.run) << c.index;
}

TEST(IterateCollection, FindAndContainsLast) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 1, 3, 1});
    zTestValue a(1);
    // Here n counts back from the end of the range. The value 1 stands at 0, 2 and 4, so n = 2
    // gives index 2. An end of 3 shuts out index 4, and then n = 1 gives 2. The index of a row
    // that finds nothing is not checked.
    const struct {
        zUInt32 n, start, end;
        bool found;
        zUInt32 index;
    } last_cases[] = {
        {1, 0, z_npos, true, 4},  {2, 0, z_npos, true, 2}, {3, 0, z_npos, true, 0},
        {4, 0, z_npos, false, 0}, {1, 0, 3, true, 2},      {1, 1, 1, false, 0},
    };
    for (const auto& c : last_cases) {
        zUInt32 at = 99;
        EXPECT_EQ(array.contains_last(a, c.n, &at, c.start, c.end), c.found);
        if (c.found) {
            EXPECT_EQ(at, c.index);
        }
    }
    zUInt32 at = 0;
    // n counts from the start of the range, but the reported index counts from the front of the
    // array. From index 1 on, the matches are at 2 and 4, so the second is at 4 and there is no
    // third.
    EXPECT_EQ(array.find(a, 2, &at, 1), array.get(4));
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(array.find(a, 3, &at, 1), nullptr);
}

TEST(IterateCollection, WalksInBothDirections) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 3, 4});
    std::vector<int> seen;
    zFuncArg record(
        [](zFuncArg* f) {
            f->get_pointer<std::vector<int>>(0)->push_back(
                static_cast<zTestValue*>(f->get_current())->value());
            return 0;
        },
        1);
    record.set_pointer(0, &seen);
    // All three walks append to one list. A reverse walk still takes the lower index first: from 0
    // it gives 4, 3, 2, 1, and over 2 to 3 it gives 4, 3.
    array.for_each(&record, 1, 2);
    array.for_each_reverse(&record, 0);
    array.for_each_reverse_copy(&record, 2, 3);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 3, 2, 1, 4, 3}));
}

TEST(IterateCollection, Spans) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 3, 4, 5});
    EXPECT_EQ(values_of_owned(array.select_span(1, 2)), (std::vector<int>{2, 3}));
    EXPECT_EQ(values_of_owned(array.select_last(2)), (std::vector<int>{4, 5}));
    // z_npos asks for the whole array, whereas an ordinary count above the length is refused.
    EXPECT_EQ(values_of_owned(array.select_last(z_npos)), (std::vector<int>{1, 2, 3, 4, 5}));
    // Unlike the selections above, this takes the elements out, so 1, 2, 3 is left for the
    // removals that follow.
    EXPECT_EQ(values_of_owned(array.extract_span(3)), (std::vector<int>{4, 5}));
    EXPECT_EQ(array.remove_span(0, 1), 1u);
    EXPECT_EQ(values_of(array), (std::vector<int>{2, 3}));
    EXPECT_TRUE(array.remove_at(0));
    EXPECT_EQ(values_of(array), (std::vector<int>{3}));
}

// ---- The index layer

TEST(IndexCollection, InsertAll) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2});
    zDynamicArray source = array_of(pool, {7, 8, 9});
    // A position equal to the length is allowed and appends.
    array.insert_all(source, 2);
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 2, 7, 8, 9}));
    // The two numbers after the position are the first and last index in the source, so only the 8
    // is inserted.
    array.insert_all(source, 1, 1, 1);
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 8, 2, 7, 8, 9}));
    array.insert_all(source, 0, 2);
    EXPECT_EQ(values_of(array), (std::vector<int>{9, 1, 8, 2, 7, 8, 9}));
    // Indexes 5 and 6 hold 8 and 9. Reading and inserting one at a time would go wrong: after the
    // 8 goes in at the front, index 6 holds 8 and no longer 9.
    array.insert_all(array, 0, 5);  // its own span, read before inserting
    EXPECT_EQ(values_of(array), (std::vector<int>{8, 9, 9, 1, 8, 2, 7, 8, 9}));
}

TEST(IndexCollection, InsertAllBeyondTheLengthNeverFormatsElementText) {
    // Element text must reach the message as data. Used as a format, %s and %n would make the
    // formatting follow arguments that were never passed.
    zString tricky("%s%n%d"), plain("b");
    zDynamicArray source(2, &tricky, &plain);
    zDynamicArray target(1, &plain);
    EXPECT_EQ(message_of([&] { target.insert_all(source, 2); }),
              "zIndexCollectionBase::insert_all({%s%n%d, b}, 2) - Index exceeds length(1)");
    EXPECT_EQ(message_of([&] { target.insert_all(source, 3, 0, 1); }),
              "zIndexCollectionBase::insert_all({%s%n%d, b}, 3, 0, 1):Index exceeds length(1)");
    EXPECT_EQ(target.length(), 1u);
}

TEST(IndexCollection, SubstituteAndReplaceAt) {
    Pool pool;
    zDynamicArray array = array_of(pool, {1, 2, 1});
    // The old pointers are kept for comparison because these operations return the element that
    // was replaced.
    zObjectBase* first = array.get(0);
    zObjectBase* second = array.get(1);
    zObjectBase* third = array.get(2);
    zTestValue a(1);
    zTestValue* nine = pool(9);
    zUInt32 at = 0;
    EXPECT_EQ(array.substitute(a, nine, 2, &at), third);
    EXPECT_EQ(at, 2u);
    ValueTest twos(2);
    EXPECT_EQ(array.substitute(&twos, nine, 1), second);
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 9, 9}));
    // The only 2 has already been replaced, so nothing matches and the array stays as it is.
    EXPECT_EQ(array.substitute(&twos, nine, 1), nullptr);
    EXPECT_EQ(array.replace_at(0, pool(5)), first);
    EXPECT_EQ(values_of(array), (std::vector<int>{5, 9, 9}));
}

TEST(IndexCollection, OverwriteTakesNoMoreThanTheSourceHolds) {
    Pool pool;
    // The returned count covers overwritten elements, not appended ones: 7, 8 at position 2 of 1,
    // 2, 3 replaces the 3, appends the 8 and returns 1. A number larger than the source is cut to
    // what it holds, so 5 copies two elements and the 3 stays.
    const struct {
        std::vector<int> target, source;
        zUInt32 position, number, copied;
        std::vector<int> result;
    } cases[] = {
        {{1, 2, 3}, {7, 8}, 1, 2, 2, {1, 7, 8}},
        {{1, 2, 3}, {7, 8}, 2, 2, 1, {1, 2, 7, 8}},
        {{1, 2, 3}, {7, 8}, 0, 5, 2, {7, 8, 3}},
        {{1, 2, 3}, {7, 8, 9}, 2, z_npos, 1, {1, 2, 7, 8, 9}},
        {{1}, {}, 0, 3, 0, {1}},
    };
    for (const auto& c : cases) {
        zDynamicArray target, source;
        for (int v : c.target) target.add(pool(v));
        for (int v : c.source) source.add(pool(v));
        EXPECT_EQ(target.overwrite(source, c.position, c.number), c.copied);
        EXPECT_EQ(values_of(target), c.result);
    }
    // The tail form lines up the ends of both arrays, and the target keeps its length in each row.
    // The number is cut to the shorter array: 6, 7, 8 over 1, 2 with number 3 copies only 7 and 8.
    const struct {
        std::vector<int> target, source;
        zUInt32 number, copied;
        std::vector<int> result;
    } tail_cases[] = {
        {{1, 2, 3}, {7, 8}, 2, 2, {1, 7, 8}},
        {{1, 2, 3}, {7, 8}, 3, 2, {1, 7, 8}},
        {{1, 2}, {6, 7, 8}, 3, 2, {7, 8}},
        {{1, 2, 3}, {7, 8, 9}, 1, 1, {1, 2, 9}},
    };
    for (const auto& c : tail_cases) {
        zDynamicArray target, source;
        for (int v : c.target) target.add(pool(v));
        for (int v : c.source) source.add(pool(v));
        EXPECT_EQ(target.overwrite_tail(source, c.number), c.copied);
        EXPECT_EQ(values_of(target), c.result);
    }
}

TEST(IndexCollection, Reverse) {
    Pool pool;
    // Counts of 0 and 1 change nothing, and position 3, the length, is valid only because its
    // count is 0. (1, 2) swaps the last two elements.
    const struct {
        zUInt32 position, number;
        std::vector<int> result;
    } cases[] = {{0, z_npos, {3, 2, 1}}, {1, 1, {1, 2, 3}}, {1, 2, {1, 3, 2}}, {3, 0, {1, 2, 3}}};
    for (const auto& c : cases) {
        zDynamicArray array = array_of(pool, {1, 2, 3});
        // The copy holds the whole array with the span reversed, not the span alone, and the
        // caller must delete it. The array has to stay unchanged until reverse() does the same in
        // place.
        std::unique_ptr<zIndexCollectionBase> copy(array.reversed_copy(c.position, c.number));
        EXPECT_EQ(values_of(*copy), c.result);
        EXPECT_EQ(values_of(array), (std::vector<int>{1, 2, 3}));
        array.reverse(c.position, c.number);
        EXPECT_EQ(values_of(array), c.result);
    }
}

// ---- Random sequences against a model

struct Model {
    std::vector<int> items;
    zUInt32 size() const { return static_cast<zUInt32>(items.size()); }
    // The range check of the ranged forms; false when it must throw.
    bool range(zUInt32 start, zUInt32& end, zUInt32 n) const {
        // The resolved end goes back to the caller through the reference. An empty model must not
        // get here, because size() - 1 would wrap.
        if (end == z_npos) end = size() - 1;
        return start < size() && end < size() && end >= start && n != 0;
    }
};

TEST(IterateCollection, RandomRangedOperationsMatchAModel) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    Pool pool;
    for (int round = 0; round < 300; ++round) {
        Model model;
        zDynamicArray array;
        for (int step = 0; step < 40; ++step) {
            // The limit itself can be drawn. With size + 1 as the limit, start and end also fall
            // on the length and one past it, which produces ranges that must be refused.
            auto pick = [&](zUInt32 limit) { return static_cast<zUInt32>(random() % (limit + 1)); };
            zUInt32 size = model.size();
            zUInt32 start = pick(size + 1);
            zUInt32 end = random() % 4 == 0 ? z_npos : pick(size + 1);
            zUInt32 n = pick(3);
            int value = static_cast<int>(random() % 3);
            zTestValue probe(value);
            int op = static_cast<int>(random() % 8);
            // An empty array answers without a range check, which the model does not imitate, so
            // it gets an element instead.
            if (size == 0 || op == 0) {
                model.items.push_back(value);
                array.add(pool(value));
                continue;
            }
            zUInt32 adjusted = end;
            // Operations 3, 4 and 6 take no instance number, so an n of 0 must not count against
            // them. The model resolves the end in adjusted, while the array is given the original
            // end and has to resolve it by itself.
            bool valid = model.range(start, adjusted, op == 3 || op == 4 || op == 6 ? 1 : n);
            // Matching indexes within the range, in ascending order; the expected results of the
            // search operations are derived from them.
            std::vector<zUInt32> hits;
            if (valid) {
                for (zUInt32 i = start; i <= adjusted; ++i) {
                    if (model.items[i] == value) hits.push_back(i);
                }
            }
            bool threw = false;
            try {
                switch (op) {
                    case 1: {  // remove
                        zUInt32 at = z_npos;
                        zObjectBase* e = array.remove(probe, n, &at, start, end);
                        // An n of 0 has made the call above throw, so n - 1 cannot wrap here.
                        if (hits.size() >= n) {
                            ASSERT_NE(e, nullptr);
                            EXPECT_EQ(at, hits[n - 1]);
                            model.items.erase(model.items.begin() + hits[n - 1]);
                        } else {
                            EXPECT_EQ(e, nullptr);
                        }
                        break;
                    }
                    case 2: {  // find
                        zUInt32 at = z_npos;
                        zObjectBase* e = array.find(probe, n, &at, start, end);
                        EXPECT_EQ(e != nullptr, hits.size() >= n);
                        if (e != nullptr) {
                            EXPECT_EQ(at, hits[n - 1]);
                        }
                        break;
                    }
                    case 3: {  // remove_all
                        zUInt32 removed = array.remove_all(probe, start, end);
                        EXPECT_EQ(removed, hits.size());
                        // Erasing from the highest index down keeps the remaining, lower indexes
                        // valid.
                        for (auto i = hits.rbegin(); i != hits.rend(); ++i) {
                            model.items.erase(model.items.begin() + *i);
                        }
                        break;
                    }
                    case 4: {  // count and select_all
                        EXPECT_EQ(array.count(probe, start, end), hits.size());
                        std::unique_ptr<zCollectionBase> selected(
                            array.select_all(probe, start, end));
                        EXPECT_EQ(selected->length(), hits.size());
                        break;
                    }
                    case 5: {  // contains_last
                        zUInt32 at = z_npos;
                        bool found = array.contains_last(probe, n, &at, start, end);
                        EXPECT_EQ(found, hits.size() >= n);
                        if (found) {
                            // Counted from the back: for hits 0, 2, 4 and n = 1 this is hits[2],
                            // index 4.
                            EXPECT_EQ(at, hits[hits.size() - n]);
                        }
                        break;
                    }
                    case 6: {  // extract with a function object
                        // The default accepting word of 1 is needed, since the ranged form takes
                        // no other result.
                        ValueTest f(value);
                        std::unique_ptr<zCollectionBase> taken(array.extract(&f, start, end));
                        EXPECT_EQ(taken->length(), hits.size());
                        for (auto i = hits.rbegin(); i != hits.rend(); ++i) {
                            model.items.erase(model.items.begin() + *i);
                        }
                        break;
                    }
                    case 7: {  // remove_span, with its own check
                        zUInt32 number = random() % 4 == 0 ? z_npos : pick(2);
                        zUInt32 k = number == z_npos ? size - start : number;
                        // For three elements, (3, 0) is accepted because nothing is asked for,
                        // while (2, 2) is refused because only one element remains.
                        bool span_ok = (start < size || k == 0) && size - start >= k;
                        // The range verdict does not apply to spans, so it is replaced before the
                        // call, which may throw and leave the switch.
                        valid = span_ok;
                        EXPECT_EQ(array.remove_span(start, number), k);
                        model.items.erase(model.items.begin() + start,
                                          model.items.begin() + start + k);
                        break;
                    }
                }
            } catch (const zSimpleEx&) {
                threw = true;
            }
            // Both directions count: an exception where the model accepts and silence where it
            // refuses are failures.
            EXPECT_EQ(threw, !valid) << "op " << op << " start " << start << " end " << end << " n "
                                     << n << " size " << size;
            // Refused operations are compared too, so a change made before the exception would
            // show. A mismatch ends the test, because later steps would start from different
            // contents.
            ASSERT_EQ(values_of(array), model.items);
        }
    }
}

}  // namespace
