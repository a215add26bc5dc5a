/*
 * Tests zSorted, a collection of object pointers kept in order by the elements' own compare or by
 * a zCompare given to it. The first part covers adding, searching by instance number, removal,
 * reordering and capacity, including a long random run against std::multiset. The second part
 * writes and reads data blocks, both well formed and damaged. A zSorted does not delete its
 * elements when it is destroyed, so tests either keep them in a Pool declared before the
 * collection or call delete_elements() themselves. Elements read from a block are new objects and
 * need the same care.
 */
#include "foundation/sorted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/dictionary.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/tests/test_support.h"
#include "foundation/values.h"

namespace {

using vx_test::message_of;

using Bytes = std::vector<unsigned char>;

// An element ordered and equal by its key; the tag tells equal elements apart.
class zKeyed : public zObjectBase {
public:
    static constexpr int class_id = 29001;
    explicit zKeyed(int key = 0, int tag = 0) : key_(key), tag_(tag) {}
    // The tag plays no part, so two elements with key 3 and different tags compare as 0. An object
    // of another class is ordered by identity instead, because the cast below would be invalid for
    // it.
    int compare(const zObjectBase& other) const override {
        if (other.get_class_id() != class_id) return identity_compare(other);
        int theirs = static_cast<const zKeyed&>(other).key_;
        return key_ == theirs ? 0 : (key_ < theirs ? -1 : 1);
    }
    // Equality and less-than both go through compare, so the three cannot disagree about which
    // elements belong to one run.
    bool operator==(const zObjectBase& other) const override { return compare(other) == 0; }
    bool operator<(const zObjectBase& other) const override { return compare(other) < 0; }
    zString to_string() const override { return zString(32, "%d", key_); }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override { return zString("zKeyed"); }
    zObjectBase* new_instance(int copy) const override {
        return copy == 1 ? new zKeyed(*this) : new zKeyed;
    }
    int key() const { return key_; }
    int tag() const { return tag_; }

private:
    int key_;
    int tag_;
};

int key_at(const zSorted& s, zUInt32 i) {
    // The cast is unchecked, so this helper and keys_of are for collections that hold zKeyed
    // elements and no null.
    return static_cast<zKeyed*>(s.get(i))->key();
}

std::vector<int> keys_of(const zSorted& s) {
    std::vector<int> keys;
    for (zUInt32 i = 0; i < s.length(); ++i) keys.push_back(key_at(s, i));
    return keys;
}

std::vector<int> integers_of(const zSorted& s) {
    std::vector<int> values;
    for (zUInt32 i = 0; i < s.length(); ++i) {
        values.push_back(static_cast<zInteger*>(s.get(i))->get_value());
    }
    return values;
}

int descending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    // Swapping the operands reverses the order: for 1 and 2 this compares 2 with 1 and gives 1,
    // which puts 1 after 2.
    return b.compare(a);
}

// Owns the elements a test puts into collections.
struct Pool {
    // Elements live until the pool goes out of scope, so a collection may drop, refuse or hand
    // back a pointer without anything leaking.
    std::vector<std::unique_ptr<zObjectBase>> owned;
    template <class T, class... Args>
    T* make(Args... args) {
        owned.push_back(std::make_unique<T>(args...));
        return static_cast<T*>(owned.back().get());
    }
};

Bytes bytes_of(const zDataBlock& block) {
    // Copies the bytes out, so the result stays valid after a temporary block is gone.
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

zDataBlock block_of(const Bytes& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

int accept_all(zFuncArg* f) {
    // A scan takes the verdict from set_result; accept_key below returns 0 even for a match and
    // its elements are still found.
    f->set_result(1);
    return 1;
}

int accept_key(zFuncArg* f) {
    // The current element can be null and is checked before its key is read. The wanted key
    // travels as the first argument word of the function object.
    auto* e = static_cast<zKeyed*>(f->get_current());
    f->set_result(e != nullptr && e->key() == f->argument(0) ? 1 : 0);
    return 0;
}

TEST(Sorted, AddKeepsAscendingOrder) {
    Pool pool;
    zSorted s;
    for (int v : {5, 1, 3}) s.add(pool.make<zInteger>(v));
    EXPECT_EQ(integers_of(s), (std::vector<int>{1, 3, 5}));
    s.add(pool.make<zInteger>(3));
    EXPECT_EQ(integers_of(s), (std::vector<int>{1, 3, 3, 5}));
    EXPECT_EQ(s.length(), 4u);
    EXPECT_STREQ(s.to_string().c_str(), "zSorted(1,3,3,5)");
}

TEST(Sorted, EqualElementGoesInFrontOfTheOneTheSearchMet) {
    Pool pool;
    zSorted s;
    // Both elements have key 3, so the tags 1 and 2 and the pointers are what tells them apart.
    zKeyed* a = pool.make<zKeyed>(3, 1);
    s.add(pool.make<zKeyed>(1)).add(a).add(pool.make<zKeyed>(5));
    zKeyed* b = pool.make<zKeyed>(3, 2);
    s.add(b);  // the halving meets a at index 1
    // The collection is now 1, b, a, 5: the newcomer took index 1 and pushed the equal element
    // back.
    EXPECT_EQ(s.get(1), b);
    EXPECT_EQ(s.get(2), a);
}

TEST(Sorted, FindsTheNthOfARunAtBothEnds) {
    // n counts within the run of equal elements, starting from 1, and 0 is treated like 1. In
    // 1,3,3,3,5 the probe 3 with n 2 gives index 2, and with n 4 gives nothing because the run has
    // three members. The rows place the run at the start, at the end, in the middle and over the
    // whole array, where a search for its edges could step outside.
    struct Case {
        std::vector<int> keys;
        int probe;
        zUInt32 n;
        int index;  // -1: none
    } cases[] = {
        {{1, 3, 3, 3, 5}, 3, 1, 1},
        {{1, 3, 3, 3, 5}, 3, 2, 2},
        {{1, 3, 3, 3, 5}, 3, 3, 3},
        {{1, 3, 3, 3, 5}, 3, 4, -1},
        {{1, 3, 3, 3, 5}, 3, 0, 1},
        {{3, 3, 3, 5}, 3, 1, 0},
        {{3, 3, 3, 5}, 3, 3, 2},
        {{3, 3, 3, 5}, 3, 4, -1},
        {{1, 3, 3, 3}, 3, 1, 1},
        {{1, 3, 3, 3}, 3, 3, 3},
        {{1, 3, 3, 3}, 3, 4, -1},
        {{3, 3, 3}, 3, 1, 0},
        {{3, 3, 3}, 3, 3, 2},
        {{3, 3, 3}, 3, 4, -1},
        {{3}, 3, 1, 0},
        {{3}, 3, 2, -1},
        {{1, 3, 3, 3, 5}, 5, 1, 4},
        {{1, 3, 3, 3, 5}, 1, 1, 0},
        {{1, 3, 3, 3, 5}, 4, 1, -1},
        {{1, 3, 3, 3, 5}, 0, 1, -1},
        {{1, 3, 3, 3, 5}, 9, 1, -1},
        {{}, 3, 1, -1},
    };
    for (const Case& c : cases) {
        Pool pool;
        zSorted s;
        // Appended in order so that the index of every element is known.
        for (zUInt32 i = 0; i < c.keys.size(); ++i) s.add(pool.make<zKeyed>(c.keys[i], int(i)));
        ASSERT_EQ(keys_of(s), c.keys);
        // Equal elements do not stay in the order they were added, so the pointers are noted from
        // the finished collection to know which one sits at an index.
        std::vector<zObjectBase*> order;
        for (zUInt32 i = 0; i < s.length(); ++i) order.push_back(s.get(i));
        zKeyed probe(c.probe);
        zObjectBase* expected = c.index < 0 ? nullptr : order[c.index];
        std::string what = "probe " + std::to_string(c.probe) + " n " + std::to_string(c.n);
        EXPECT_EQ(s.find(probe, c.n), expected) << what;
        EXPECT_EQ(s.contains(probe, c.n), expected != nullptr) << what;
        // Comes after find and contains because it changes the collection. The removed element is
        // returned, not deleted; the pool still owns it.
        zObjectBase* removed = s.remove(probe, c.n);
        EXPECT_EQ(removed, expected) << what;
        EXPECT_EQ(s.length(), c.keys.size() - (expected != nullptr ? 1 : 0)) << what;
    }
}

TEST(Sorted, AgreesWithMultisetOnRandomOperations) {
    for (bool reversed : {false, true}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // Fixed seeds make a failing sequence repeat on the next run.
            std::mt19937 random(seed);
            Pool pool;
            // Lives outside the collection, which refers to it by pointer, and so must stay in
            // scope as long as s is used.
            zCompare ordering(&descending, nullptr);
            zSorted s(reversed ? &ordering : nullptr);
            // The model uses the same direction as the collection, so positions in one can be
            // compared directly with positions in the other.
            std::multiset<int, std::function<bool(int, int)>> model(
                [reversed](int a, int b) { return reversed ? a > b : a < b; });
            int tag = 0;
            for (int step = 0; step < 1500; ++step) {
                // With just twelve keys, runs of equal elements form often; that is where the
                // instance number matters.
                int key = int(random() % 12);
                zKeyed probe(key);
                zUInt32 n = zUInt32(random() % 5);
                // The start of the run of this key, or the place where the key would go if it is
                // absent. Its distance from the beginning is therefore the expected index in s.
                auto first = model.lower_bound(key);
                zUInt32 base = zUInt32(std::distance(model.begin(), first));
                zUInt32 run = zUInt32(model.count(key));
                // Turns the instance number into an offset from the start of the run, with 0 and 1
                // both meaning the first. For base 4, run 3 and n 3 the offset is 2 and the
                // element is expected at index 6; n 4 finds nothing.
                zUInt32 k = n == 0 ? 0 : n - 1;
                switch (random() % 7) {
                    case 0:
                    case 1:
                        s.add(pool.make<zKeyed>(key, ++tag));
                        model.insert(key);
                        break;
                    case 2: {
                        bool added = s.add_unique(pool.make<zKeyed>(key, ++tag));
                        // The add succeeds exactly when the key was absent. A refused element
                        // simply stays in the pool.
                        ASSERT_EQ(added, run == 0);
                        if (added) model.insert(key);
                        break;
                    }
                    case 3: {
                        // Read before the removal, which shifts the later elements down and would
                        // make the same index point to another one.
                        zObjectBase* expected = k < run ? s.get(base + k) : nullptr;
                        ASSERT_EQ(s.remove(probe, n), expected);
                        // Erases a single entry through its iterator; erasing by key would empty
                        // the whole run and part the model from the collection.
                        if (expected != nullptr) model.erase(model.find(key));
                        break;
                    }
                    case 4: {
                        zObjectBase* expected = k < run ? s.get(base + k) : nullptr;
                        ASSERT_EQ(s.find(probe, n), expected);
                        ASSERT_EQ(s.count(probe), run);
                        break;
                    }
                    case 5: {
                        // Starts at a value other than the expected one, so the checks below show
                        // that contains wrote it. That includes an empty collection, where the
                        // position must become 0.
                        zUInt32 out = 99;
                        bool found = s.contains(probe, n, &out, 0, z_npos);
                        // When the key exists but n exceeds the run, the result is false and the
                        // position is left unchecked.
                        ASSERT_EQ(found, k < run && !s.is_empty());
                        if (found) {
                            ASSERT_EQ(out, base + k);
                        } else if (run == 0) {
                            ASSERT_EQ(out, base);  // where it would go
                        }
                        break;
                    }
                    case 6: {
                        zArgWord word = key;
                        // The same removal as above, but found by a scan with a function object
                        // instead of a search by order.
                        zFuncArg f(&accept_key, 1, &word);
                        zObjectBase* expected = k < run ? s.get(base + k) : nullptr;
                        if (n == 0) expected = run != 0 ? s.get(base) : nullptr;
                        ASSERT_EQ(s.remove(&f, n), expected);
                        if (expected != nullptr) model.erase(model.find(key));
                        break;
                    }
                }
                // Comparing the whole content after each step makes a broken order show up at the
                // operation that caused it.
                ASSERT_EQ(keys_of(s), std::vector<int>(model.begin(), model.end()));
            }
        }
    }
}

TEST(Sorted, AddUniqueRefusesAnEqualElement) {
    Pool pool;
    zSorted s;
    s.add(pool.make<zInteger>(1)).add(pool.make<zInteger>(3));
    // Refusal is reported by the return value, and the length stays at 2.
    EXPECT_FALSE(s.add_unique(pool.make<zInteger>(3)));
    EXPECT_EQ(s.length(), 2u);
    EXPECT_TRUE(s.add_unique(pool.make<zInteger>(2)));
    EXPECT_EQ(integers_of(s), (std::vector<int>{1, 2, 3}));
}

TEST(Sorted, FunctionObjectFormsScanInOrder) {
    Pool pool;
    zSorted s;
    for (int v : {4, 2, 3, 1}) s.add(pool.make<zKeyed>(v));
    // Accepts whatever it is shown, so the n-th accepted element is simply the n-th in order.
    zFuncArg all(&accept_all);
    EXPECT_EQ(key_at(s, 1), 2);
    EXPECT_EQ(static_cast<zKeyed*>(s.find(&all, 3))->key(), 3);
    // A null function object accepts everything, so instance 2 is the element at index 1.
    EXPECT_EQ(static_cast<zKeyed*>(s.find(static_cast<zFuncArg*>(nullptr), 2))->key(), 2);
    EXPECT_EQ(static_cast<zKeyed*>(s.find(&all, 0))->key(), 1);
    EXPECT_EQ(s.find(&all, 5), nullptr);
    EXPECT_TRUE(s.contains(&all, 4));
    EXPECT_FALSE(s.contains(&all, 5));
    zObjectBase* second = s.remove(&all, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<zKeyed*>(second)->key(), 2);
    // Taking out the second accepted element of 1,2,3,4 leaves the others in order.
    EXPECT_EQ(keys_of(s), (std::vector<int>{1, 3, 4}));
}

TEST(Sorted, ForEachVisitsInOrderAndIgnoresANullFunction) {
    Pool pool;
    zSorted s;
    for (int v : {2, 1}) s.add(pool.make<zKeyed>(v));
    std::vector<int> seen;
    // Overrides the call operator instead of passing a function, and reads the element being
    // visited through get_current().
    struct Collect : zFuncArg {
        std::vector<int>* out;
        explicit Collect(std::vector<int>* o) : zFuncArg(0, 0), out(o) {}
        int operator()() override {
            out->push_back(static_cast<zKeyed*>(get_current())->key());
            return 0;
        }
    } collect(&seen);
    s.for_each(&collect);
    // A null function object visits nothing, so seen still has two entries afterwards.
    s.for_each(static_cast<zFuncArg*>(nullptr));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Sorted, SetCompareResortsInPlace) {
    Pool pool;
    zSorted s;
    for (int v : {4, 1, 3, 2, 3}) s.add(pool.make<zInteger>(v));
    zCompare down(&descending, nullptr);
    s.set_compare(&down);
    // The collection keeps the pointer it was given, so the ordering object must stay alive while
    // it is in use.
    EXPECT_EQ(s.get_compare(), &down);
    EXPECT_EQ(integers_of(s), (std::vector<int>{4, 3, 3, 2, 1}));
    // The two 3s look alike by value. Keeping the pointers shows whether setting the same ordering
    // again would swap them.
    std::vector<zObjectBase*> before;
    for (zUInt32 i = 0; i < s.length(); ++i) before.push_back(s.get(i));
    s.set_compare(&down);  // the same ordering changes nothing
    for (zUInt32 i = 0; i < s.length(); ++i) EXPECT_EQ(s.get(i), before[i]);
    zInteger probe(3);
    // Searching has to follow the new direction as well; halving with the old one would miss
    // elements of the reversed array.
    EXPECT_EQ(s.count(probe), 2u);
    s.add(pool.make<zInteger>(5));
    EXPECT_EQ(integers_of(s), (std::vector<int>{5, 4, 3, 3, 2, 1}));
    // Null returns to the elements' own compare and sorts the array again.
    s.set_compare(nullptr);
    EXPECT_EQ(integers_of(s), (std::vector<int>{1, 2, 3, 3, 4, 5}));
    EXPECT_NE(s.find(zInteger(4)), nullptr);
}

TEST(Sorted, IndexErrorsNameTheClass) {
    Pool pool;
    zSorted s;
    s.add(pool.make<zInteger>(2)).add(pool.make<zInteger>(1));
    // With two elements the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(message_of([&] { s(2); }), "zSorted::operator() given invalid index");
    // copy reports a bad index under the name of operator(), unlike pop and get_instance, which
    // name themselves.
    EXPECT_EQ(message_of([&] { s.copy(7); }), "zSorted::operator() given invalid index");
    EXPECT_EQ(message_of([&] { s.pop(2); }),
              "zSorted::pop - invalid index\nGiven 2 but length only 2.\nzSorted(1,2)");
    EXPECT_EQ(message_of([&] { s.get_instance(2); }),
              "zSorted::get_instance() - given invalid index");
    // The refused calls must leave the collection as it was, including the failed pop.
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(static_cast<zInteger*>(s(1))->get_value(), 2);
    EXPECT_EQ(static_cast<zInteger*>(s.pop(0))->get_value(), 1);
}

TEST(Sorted, GetInstanceCountsTheRunEndingAtTheIndex) {
    Pool pool;
    zSorted s;
    for (int v : {1, 3, 3, 3, 5}) s.add(pool.make<zInteger>(v));
    // For each index, how many equal elements lie from the start of its run up to and including
    // it. Index 3 is the third 3 and gives 3; index 4 begins a new run and gives 1.
    zUInt32 expected[] = {1, 1, 2, 3, 1};
    for (zUInt32 i = 0; i < 5; ++i) EXPECT_EQ(s.get_instance(i), expected[i]) << i;
}

TEST(Sorted, RangedContainsSearchesOnlyTheRange) {
    Pool pool;
    zSorted s;
    for (int v : {1, 3, 3, 3, 5, 7}) s.add(pool.make<zInteger>(v));
    zInteger three(3), six(6);
    zUInt32 out = 0;
    // Instances are counted from the start of the range: the 3 at index 1 lies before it, so the
    // first instance is at index 2 and there is no third.
    EXPECT_TRUE(s.contains(three, 1, &out, 2, 4));
    EXPECT_EQ(out, 2u);
    EXPECT_TRUE(s.contains(three, 2, &out, 2, 4));
    EXPECT_EQ(out, 3u);
    EXPECT_FALSE(s.contains(three, 3, &out, 2, 4));
    EXPECT_FALSE(s.contains(six, 1, &out, 0, z_npos));
    // 6 is absent, and the position tells where it would go: index 5, in front of the 7.
    EXPECT_EQ(out, 5u);
    EXPECT_EQ(message_of([&] { s.contains(three, 1, &out, 4, 2); }),
              "zIterateCollectionBase::bounds_check(start_pos 4, end_pos 2, instance 1) - "
              "Invalid indexes. Array length:(6)");
    zSorted empty;
    // An empty collection answers no before the bounds are judged, so 9 and 9 raise no error here.
    EXPECT_FALSE(empty.contains(three, 1, &out, 9, 9));
}

TEST(Sorted, SearchAndSeekInstance) {
    Pool pool;
    zSorted s;
    for (int v : {1, 3, 3, 3, 5}) s.add(pool.make<zInteger>(v));
    zInteger three(3), four(4);
    // high is the index of the last element, not the length.
    zUInt32 position = 0, low = 0, high = 4;
    ASSERT_TRUE(s.search(&three, &position, &low, &high));
    // Only the value is checked, because halving may land on any member of the run. seek_instance
    // then moves from there to the third one, at index 3.
    EXPECT_EQ(static_cast<zInteger*>(s.get(position))->get_value(), 3);
    EXPECT_TRUE(s.seek_instance(&three, &position, 0, 4, 3));
    EXPECT_EQ(position, 3u);
    // search receives the addresses of its bounds, so both are set afresh before the next search.
    low = 0;
    high = 4;
    EXPECT_FALSE(s.search(&four, &position, &low, &high));
    // 4 is not present, and the position is where it belongs: index 4, in front of the 5.
    EXPECT_EQ(position, 4u);
}

TEST(Sorted, CapacityGrowsByEight) {
    Pool pool;
    zSorted s;
    EXPECT_EQ(s.capacity(), 8u);
    for (int i = 0; i < 8; ++i) s.add(pool.make<zInteger>(i));
    // Eight elements fill the first room exactly; the ninth is the one that makes it grow.
    EXPECT_EQ(s.capacity(), 8u);
    s.add(pool.make<zInteger>(8));
    EXPECT_EQ(s.capacity(), 16u);
    zSorted eight;
    for (int i = 0; i < 8; ++i) eight.add(s.get(i));
    zSorted copy(eight);
    // Copying makes room for the next multiple of eight above the length, even when the length is
    // itself a multiple: 8 gives 16, just as reserving 40 gives 48 below.
    EXPECT_EQ(copy.capacity(), 16u);
    EXPECT_EQ(copy.length(), 8u);
    copy.reserve(40);
    EXPECT_EQ(copy.capacity(), 48u);
    EXPECT_EQ(copy.length(), 8u);
    // With false as the second argument the elements are not carried over, which leaves the
    // collection empty.
    copy.reserve(100, false);
    EXPECT_EQ(copy.length(), 0u);
}

// A room the capacity rule cannot express must be refused, not wrap to a small
// array the kept elements are copied into.
TEST(Sorted, ReserveBeyondTheCapacityRuleThrows) {
    Pool pool;
    zSorted s;
    for (int i = 0; i < 3; ++i) s.add(pool.make<zInteger>(i));
    for (zUInt32 n : {z_npos, z_npos - 7}) {
        EXPECT_EQ(message_of([&] { s.reserve(n); }), "zSorted - alloc_array could not allocate")
            << n;
        // The request is refused before anything changes: the elements and the old room are still
        // there.
        EXPECT_EQ(s.length(), 3u);
        EXPECT_EQ(s.capacity(), 8u);
    }
}

TEST(Sorted, NewInstanceAndClassIdentity) {
    Pool pool;
    zCompare down(&descending, nullptr);
    zSorted s(&down);
    s.add(pool.make<zInteger>(1)).add(pool.make<zInteger>(2));
    std::unique_ptr<zObjectBase> copy(s.new_instance(1));
    auto* c = dynamic_cast<zSorted*>(copy.get());
    ASSERT_NE(c, nullptr);
    // The copy shares the ordering object with its source, so the object must outlive both.
    EXPECT_EQ(c->get_compare(), &down);
    EXPECT_EQ(integers_of(*c), (std::vector<int>{2, 1}));
    // An argument of 0 gives an empty collection that does not take over the ordering.
    std::unique_ptr<zObjectBase> fresh(s.new_instance(0));
    auto* f = dynamic_cast<zSorted*>(fresh.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_compare(), nullptr);
    EXPECT_EQ(f->length(), 0u);
    EXPECT_EQ(s.get_class_id(), 101);
    EXPECT_STREQ(s.get_class_name().c_str(), "zSorted");
    EXPECT_TRUE(s.is_kind_of(15));
    EXPECT_FALSE(s.is_kind_of(17));
    zAssociation a;
    EXPECT_TRUE(a.is_kind_of(3));
    EXPECT_FALSE(a.is_kind_of(15));
}

TEST(Sorted, OwnershipCasesDeleteEachObjectOnce) {
    // A pointer held twice, and a probe that is itself an element.
    zSorted s;
    auto* twice = new zInteger(2);
    s.add(twice).add(twice).add(new zInteger(1));
    // The result counts entries, not objects: two entries share one object, which may be deleted
    // just once.
    EXPECT_EQ(s.delete_elements(), 3u);
    EXPECT_EQ(s.length(), 0u);

    auto* probe = new zInteger(4);
    s.add(probe).add(new zInteger(4)).add(probe).add(new zInteger(5));
    // The probe is passed by reference and is itself among the deleted elements, so it must not be
    // compared with after it is gone. Three entries match, but they are only two objects.
    EXPECT_EQ(s.delete_all(*probe), 3u);
    EXPECT_EQ(integers_of(s), (std::vector<int>{5}));
    // The 5 is still held and was made with new, so it is freed here.
    s.delete_elements();
}

TEST(SortedBlock, WritesAndReadsByteForByte) {
    zInteger one(1), two(2);
    zSorted s;
    s.add(&two).add(nullptr).add(&one);
    // Each size includes its own 8 header bytes, so the total is 8 + 8 + 12 + 12 = 40. A null
    // element is written as a bare header with id 0 and sorts in front of the integers.
    const Bytes expected = {40, 0, 0, 0, 101, 0, 0, 0,               // header
                            8,  0, 0, 0, 0,   0, 0, 0,               // null
                            12, 0, 0, 0, 185, 0, 0, 0, 1, 0, 0, 0,   // 1
                            12, 0, 0, 0, 185, 0, 0, 0, 2, 0, 0, 0};  // 2
    EXPECT_EQ(bytes_of(s.to_data_block()), expected);

    bool converted = false;
    // The class to build is chosen from the id in the block, hence the cast afterwards to get back
    // to a zSorted.
    std::unique_ptr<zObjectBase> read(block_of(expected).to_object_new(&converted));
    EXPECT_TRUE(converted);
    auto* back = dynamic_cast<zSorted*>(read.get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->length(), 3u);
    EXPECT_EQ(back->get(0), nullptr);
    EXPECT_EQ(bytes_of(back->to_data_block()), expected);
    // Reading created new integers, which the collection does not free by itself.
    back->delete_elements();

    zSorted empty;
    EXPECT_EQ(bytes_of(empty.to_data_block()), Bytes({8, 0, 0, 0, 101, 0, 0, 0}));
}

TEST(SortedBlock, ReaderRebuildsTheOrderOfItsOwnOrdering) {
    zInteger one(1), two(2), three(3);
    zSorted s;
    s.add(&three).add(&one).add(&two);
    zCompare down(&descending, nullptr);
    // The block holds 1,2,3 and says nothing of an ordering. The reader sorts by the one it is
    // given, so the result is 3,2,1.
    zSorted back(s.to_data_block(), &down);
    EXPECT_EQ(integers_of(back), (std::vector<int>{3, 2, 1}));
    back.delete_elements();
}

TEST(SortedBlock, BlockOfAnotherClassIsRefused) {
    zDataBlock array_block(18, 0, nullptr);
    // Declared outside the try block so that it can be checked after the handler; it stays 0 if
    // the exception did not come.
    int severity = 0;
    try {
        zSorted s(array_block, nullptr);
        FAIL();
    } catch (const zSimpleEx& e) {
        severity = e.get_severity();
        EXPECT_STREQ(e.get_message().c_str(),
                     "zSorted::zSorted - invalid zDataBlock conversion\nWanted id #101, not #18");
    }
    EXPECT_EQ(severity, 3);
}

// A block of class id 101 around the payload.
Bytes sorted_block(const Bytes& payload) {
    // The size counts the header too, so an empty payload gives 8.
    zUInt32 size = zUInt32(payload.size() + 8);
    Bytes out;
    out.reserve(size);
    // Writes the size with the low byte first: 300 becomes 44, 1, 0, 0.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(size >> (8 * b)));
    for (unsigned char c : {101, 0, 0, 0}) out.push_back(c);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes nested_sorted(int depth) {
    // Depth 1 is an empty collection, and each further level wraps the block in another 8-byte
    // header, so depth 3 takes 24 bytes.
    Bytes block = sorted_block({});
    for (int i = 1; i < depth; ++i) block = sorted_block(block);
    return block;
}

TEST(SortedBlock, DamagedBlocksFailWithTheBlockError) {
    // A well-formed integer placed in front of the damage, so that the reader has already built an
    // element when it has to give up.
    const Bytes good_int = {12, 0, 0, 0, 185, 0, 0, 0, 7, 0, 0, 0};
    auto with = [&](const Bytes& tail, bool lead_with_int) {
        Bytes payload = lead_with_int ? good_int : Bytes();
        payload.insert(payload.end(), tail.begin(), tail.end());
        return sorted_block(payload);
    };
    // A nested size of 4 cannot hold its own header, 40 runs past the 12 bytes that remain, and 0
    // would never move the reader forward. In the case of 19, the inner collection has 11 bytes
    // left for an integer that claims 12. The last case is well formed and fails just for its
    // depth of 200.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"nested size below the header", with({4, 0, 0, 0, 185, 0, 0, 0}, true)},
        {"nested size past the end", with({40, 0, 0, 0, 185, 0, 0, 0, 1, 0, 0, 0}, true)},
        {"three stray bytes", with({1, 2, 3}, true)},
        {"nested zero size", with({0, 0, 0, 0, 0, 0, 0, 0}, false)},
        {"damage two levels down",
         with({19, 0, 0, 0, 101, 0, 0, 0, 12, 0, 0, 0, 185, 0, 0, 0, 1, 0, 0}, true)},
        {"nesting too deep", nested_sorted(200)},
    };
    for (const Case& c : cases) {
        bool failed = false;
        try {
            zSorted s(block_of(c.bytes), nullptr);
        } catch (const zDataBlockEx& e) {
            // Another code leaves failed at false, and another exception type leaves the test, so
            // neither passes as the block error.
            failed = e.get_code() == 3;
        }
        EXPECT_TRUE(failed) << c.what;
    }
    // A deep but allowed nesting still reads.
    zSorted fine(block_of(nested_sorted(30)), nullptr);
    EXPECT_EQ(fine.length(), 1u);
    std::unique_ptr<zObjectBase> inner(fine.pop(0));
    auto* level = dynamic_cast<zSorted*>(inner.get());
    ASSERT_NE(level, nullptr);
    // Each level owns nothing; walk down deleting.
    std::vector<std::unique_ptr<zObjectBase>> levels;
    // Each pop hands the child to levels, which keeps it alive while its own child is taken out.
    // The loop ends at the innermost collection, which is empty.
    while (level != nullptr && level->length() == 1) {
        levels.emplace_back(level->pop(0));
        level = dynamic_cast<zSorted*>(levels.back().get());
    }
    // Of the 30 levels, fine is the first and inner the second, which leaves 28 for the loop.
    EXPECT_EQ(levels.size(), 28u);
}

}  // namespace

namespace {

using vx_test::joined;
using vx_test::nested_block;
using vx_test::zLiveCounted;

TEST(SortedBlock, LongListIsAllocatedOnce) {
    // The capacity a new collection (8 entries, growing by 8) reaches.
    const struct {
        // 1000 needs no more than 1000 places, while 1001 is rounded up to 1008.
        zUInt32 n, capacity;
    } cases[] = {{0, 8}, {8, 8}, {9, 16}, {1000, 1000}, {1001, 1008}};
    for (const auto& c : cases) {
        Bytes payload;
        for (zUInt32 i = 0; i < c.n; ++i) {
            // The value wraps at 256, which does no harm: the test looks at the number of
            // elements, not at their order.
            Bytes element = nested_block(185, {static_cast<unsigned char>(i), 0, 0, 0});
            payload.insert(payload.end(), element.begin(), element.end());
        }
        std::uint64_t before = zPointerArray::allocations();
        zSorted read(block_of(sorted_block(payload)), nullptr);
        // allocations() is a running count, so the difference is taken. Growing from 8 to 1000 in
        // steps of eight would add 124 further allocations.
        EXPECT_EQ(zPointerArray::allocations() - before, 1u) << c.n;
        EXPECT_EQ(read.length(), c.n);
        EXPECT_EQ(read.capacity(), c.capacity) << c.n;
        read.delete_elements();
    }
}

TEST(SortedBlock, DamageLeavesNothingAlive) {
    const Bytes counted = zLiveCounted::block();
    const Bytes stray = {1, 2, 3};
    // The damage comes after complete elements, at the top level or inside a nested collection. By
    // then objects already exist that nobody outside the reader can reach.
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"elements, then damage", joined({counted, counted, stray})},
        {"nested sorted, then damage",
         joined({nested_block(101, joined({counted, counted})), stray})},
        {"nested array, then damage", joined({counted, nested_block(18, counted), stray})},
        {"nested dictionary, then damage",
         joined({nested_block(93, joined({counted, nested_block(101, counted)})), stray})},
        {"damage inside the second nested sorted",
         joined({nested_block(101, counted), nested_block(101, joined({counted, stray}))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The constructor throws, so the destructor of s does not run; whatever was built up to
        // that point has to be released on the way out.
        EXPECT_THROW(zSorted s(block_of(sorted_block(c.payload)), nullptr), zDataBlockEx);
        EXPECT_EQ(zLiveCounted::live(), 0);
        // Puts the count back so that a leak in one case is not reported again for the cases after
        // it.
        zLiveCounted::live() = 0;
    }
}

}  // namespace
