/*
 * Exercises zDictionary and its zAssociation entries through ordering, lookup, removal, deletion,
 * copying and conversion to and from data blocks. The dictionary holds associations of its own,
 * sorted by key, whose keys and values are plain pointers that its destructor does not free. Tests
 * therefore keep these objects on the stack or in a pool, or free them through the delete forms.
 * Reading a block creates new keys and values, which the test must release with delete_contents().
 * The last tests also watch counters of array allocations and live objects.
 */
#include "foundation/dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"
#include "foundation/values.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

zDataBlock block_of(const Bytes& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

// The std::string is built before the temporary from to_string() dies at the end of the return
// statement, so the pointer from c_str() is still good when its text is copied.
std::string text(const zObjectBase* object) {
    return object != nullptr ? object->to_string().c_str() : "(null)";
}

// Goes by position, so the result shows the dictionary's current order and keeps duplicates. A
// null key shows as (null).
std::vector<std::string> keys_of(const zDictionary& d) {
    std::vector<std::string> keys;
    for (zUInt32 i = 0; i < d.length(); ++i) keys.push_back(text(d.get_association(i)->get_key()));
    return keys;
}

// Swapping the operands reverses the natural order, so the larger key comes first.
int descending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return b.compare(a);
}

// Accepts an association whose value is above argument 0; an equal or null value is refused. The
// function is shown associations, not keys or values, and its casts are unchecked, so it fits only
// dictionaries whose values are zInteger objects or null.
int accept_value_over(zFuncArg* f) {
    auto* a = static_cast<zAssociation*>(f->get_current());
    auto* value = static_cast<zInteger*>(a->get_value());
    f->set_result(value != nullptr && value->get_value() > f->argument(0) ? 1 : 0);
    return 0;
}

TEST(Dictionary, OrdersByKeyAndFindsValues) {
    zString b("b"), a("a"), one("1"), two("2");
    zDictionary d;
    d.add(&b, &two).add(&a, &one);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.find(zString("a")), &one);
    EXPECT_EQ(d.find(zString("b")), &two);
    EXPECT_EQ(d.find(zString("c")), nullptr);
    EXPECT_TRUE(d.contains(zString("b")));
    EXPECT_FALSE(d.contains(zString("b"), 2));
    EXPECT_STREQ(d.to_string().c_str(), "zDictionary(<a|1>,<b|2>)");
}

TEST(Dictionary, RemoveKeyDeletesTheValueAndKeepsTheKey) {
    zString b("b"), a("a");
    zDictionary d;
    d.add(&b, new zInteger(2)).add(&a, new zInteger(1));
    EXPECT_EQ(d.remove_key(zString("b")), 1);
    EXPECT_EQ(d.remove_key(zString("b")), 0);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"a"}));
    EXPECT_STREQ(b.c_str(), "b");  // the key stays
    // A key that is its own value stays too.
    auto* self = new zString("s");
    d.add(self);
    EXPECT_EQ(d.remove_key(zString("s")), 1);
    // If remove_key() had deleted this object as a value, the key would be gone too and this
    // delete would free it a second time.
    delete self;
    // The remaining entry is a with its integer. Its value is freed and the entry goes as well,
    // while the key on the stack stays.
    EXPECT_EQ(d.delete_values(), 1u);
    EXPECT_TRUE(d.is_empty());
}

TEST(Dictionary, AddingAnAssociationStoresANewOne) {
    zString key("k"), value("v");
    zAssociation given(&key, &value);
    zDictionary d;
    // The association given here is on the stack. The dictionary deletes the associations it
    // holds, so it must store one of its own with the same two pointers.
    d.add(&given);
    ASSERT_EQ(d.length(), 1u);
    EXPECT_NE(d.get_association(0), &given);
    EXPECT_EQ(d.get_association(0)->get_key(), &key);
    EXPECT_EQ(d.get_association(0)->get_value(), &value);
    // Any other object becomes both key and value.
    zString plain("p");
    d.add(&plain);
    EXPECT_EQ(d.find(zString("p")), &plain);
}

TEST(Dictionary, AddUniqueRefusesAPresentKey) {
    zString a("a"), again("a"), b("b");
    zDictionary d;
    EXPECT_TRUE(d.add_unique(&a));
    // This is another object with equal text, so presence is decided by comparing keys, not
    // addresses. The entry already there keeps its value.
    EXPECT_FALSE(d.add_unique(&again));
    EXPECT_TRUE(d.add_unique(&b));
    EXPECT_EQ(d.length(), 2u);
    EXPECT_EQ(d.find(zString("a")), &a);
}

TEST(Dictionary, RemoveReplaceAndFunctionForms) {
    zString a("a"), b("b"), c("c");
    zInteger one(1), two(2), three(3), nine(9);
    zDictionary d;
    d.add(&c, &three).add(&a, &one).add(&b, &two);
    zArgWord word = 1;
    zFuncArg over_one(&accept_value_over, 1, &word);
    EXPECT_EQ(d.find(&over_one), &two);
    // In key order the values are 1, 2 and 3. Those above 1 are 2 and 3, so the second match is
    // three; the result is the value, although the function saw the association.
    EXPECT_EQ(d.find(&over_one, 2), &three);
    EXPECT_EQ(d.replace(zString("b"), &nine), &two);
    EXPECT_EQ(d.find(zString("b")), &nine);
    EXPECT_EQ(d.replace(zString("x"), &two), nullptr);
    EXPECT_EQ(d.remove(zString("a")), &one);
    // By now b holds 9 and c holds 3, both above 1, so the second match is c.
    EXPECT_EQ(d.remove(&over_one, 2), &three);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"b"}));
    EXPECT_EQ(d.remove(zString("a")), nullptr);
}

TEST(Dictionary, CopiesShareKeysAndValuesButNotAssociations) {
    zString a("a"), b("b");
    zInteger one(1), two(2);
    zCompare down(&descending, nullptr);
    zDictionary d(&down);
    d.add(&a, &one).add(&b, &two);
    std::unique_ptr<zObjectBase> made(d.new_instance(1));
    auto* copy = dynamic_cast<zDictionary*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_compare(), &down);
    EXPECT_EQ(keys_of(*copy), (std::vector<std::string>{"b", "a"}));
    // The copy kept the descending order, so position i means the same entry in both dictionaries.
    for (zUInt32 i = 0; i < 2; ++i) {
        EXPECT_NE(copy->get_association(i), d.get_association(i));
        EXPECT_EQ(copy->get_association(i)->get_key(), d.get_association(i)->get_key());
        EXPECT_EQ(copy->get_association(i)->get_value(), d.get_association(i)->get_value());
    }
    std::unique_ptr<zObjectBase> fresh(d.new_instance(0));
    auto* empty = dynamic_cast<zDictionary*>(fresh.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_compare(), nullptr);
    EXPECT_EQ(empty->length(), 0u);

    std::unique_ptr<zCollectionBase> selected(d.select_copies(nullptr));
    auto* picked = dynamic_cast<zDictionary*>(selected.get());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(keys_of(*picked), (std::vector<std::string>{"a", "b"}));  // default order
    EXPECT_EQ(picked->find(zString("b")), &two);
}

TEST(Dictionary, AddCopiesClonesKeysAndValuesOnce) {
    zString a("a");
    zInteger one(1);
    auto* self = new zString("s");
    zDictionary source;
    source.add(&a, &one).add(self);
    zDictionary d;
    d.add_copies(source);
    // The source grows while it is being added to, yet its two entries must be copied just once.
    // The result is a, a, s, s, so index 2 below is the first s.
    d.add_copies(d);  // copies of itself
    ASSERT_EQ(d.length(), 4u);
    EXPECT_NE(d.get_association(0)->get_key(), &a);
    EXPECT_STREQ(text(d.find(zString("a"))).c_str(), "1");
    zAssociation* s = d.get_association(2);
    // Key and value were one object in the source and must be one object in the copy. Two separate
    // clones would break that identity.
    EXPECT_EQ(s->get_key(), s->get_value());
    EXPECT_EQ(d.delete_contents(), 4u);
    // The source also holds stack objects, so delete_contents() cannot be used on it. The entry
    // goes before its key is deleted, or the source would be left with a dangling pointer.
    source.remove_key(*self);
    delete self;
}

TEST(Dictionary, SetCompareKeepsTheAssociations) {
    zString a("a"), b("b"), c("c");
    zDictionary d;
    d.add(&b, &b).add(&c, &c).add(&a, &a);
    zCompare down(&descending, nullptr);
    d.set_compare(&down);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(d.find(zString("b")), &b);
    // Null brings back the natural order of the keys.
    d.set_compare(nullptr);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"a", "b", "c"}));
}

// Each deleting form on entries whose key is its value, whose values repeat,
// and with a probe that is itself a stored key: every object is deleted once
// and the probe is not read after it is gone (AddressSanitizer checks).
TEST(Dictionary, DeletingFormsDeleteEachObjectOnce) {
    struct Case {
        const char* what;
        // The stored key is passed in so that a form can use it as its own probe; forms that work
        // by position or function ignore it.
        std::function<zUInt32(zDictionary&, zString* stored_key)> run;
        // Counts entries, not objects, so result and left add up to the four entries set up below.
        zUInt32 result;
        zUInt32 left;
    } cases[] = {
        {"delete_one key", [](zDictionary& d, zString* k) { return zUInt32(d.delete_one(*k)); }, 1,
         3},
        {"delete_all key", [](zDictionary& d, zString* k) { return d.delete_all(*k); }, 2, 2},
        {"delete_at", [](zDictionary& d, zString*) { return zUInt32(d.delete_at(0)); }, 1, 3},
        {"delete_contents", [](zDictionary& d, zString*) { return d.delete_contents(); }, 4, 0},
        {"delete_all f",
         [](zDictionary& d, zString*) { return d.delete_all(static_cast<zFuncArg*>(nullptr)); }, 4,
         0},
        {"delete_all collection",
         [](zDictionary& d, zString* k) {
             zDynamicArray probes(1, k);
             return d.delete_all(probes);
         },
         2, 2},
        {"delete_span", [](zDictionary& d, zString*) { return d.delete_span(0, 2); }, 2, 2},
        {"delete_all ranged",
         [](zDictionary& d, zString*) {
             // Starting at position 1 spares the first entry, so three of the four go. The cast
             // picks the overload that takes a function, and a null function accepts every entry.
             return d.delete_all(static_cast<zFuncArg*>(nullptr), 1, z_npos);
         },
         3, 1},
    };
    for (const Case& c : cases) {
        zDictionary d;
        auto* self = new zString("a");  // key and value at once
        auto* also_a = new zString("a");
        auto* shared = new zInteger(7);
        // The sorted keys will be a, a, b, c. The expected counts hold whichever of the two equal
        // keys comes first.
        d.add(self);
        d.add(also_a, shared);
        d.add(new zString("b"), new zInteger(2));
        d.add(new zString("c"), new zInteger(3));
        EXPECT_EQ(c.run(d, self), c.result) << c.what;
        EXPECT_EQ(d.length(), c.left) << c.what;
        // Frees whatever the form left behind.
        d.delete_contents();
    }
}

TEST(Dictionary, DeleteValuesDeletesASharedValueOnce) {
    zString a("a"), b("b");
    auto* shared = new zInteger(5);
    zDictionary d;
    d.add(&a, shared).add(&b, shared);
    // The count is of entries: two go, though the one integer behind them is deleted once.
    EXPECT_EQ(d.delete_values(), 2u);
    EXPECT_EQ(d.length(), 0u);
}

TEST(Dictionary, RemovingFormsDeleteTheAssociationsTheyTakeOut) {
    zString a("a"), b("b"), c("c");
    zInteger one(1), two(2), three(3);
    zDictionary d;
    d.add(&a, &one).add(&b, &two).add(&c, &three);
    EXPECT_EQ(d.remove_span(0, 1), 1u);
    EXPECT_TRUE(d.remove_one(zString("b")));
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"c"}));
    d.add(&a, &one).add(&b, &two);
    // The arguments are a start and a count. With a, b, c in place, start 1 and count 2 give b and
    // c; read as an end position, 2 would give b alone.
    std::unique_ptr<zCollectionBase> taken(d.extract_span(1, 2));
    auto* moved = dynamic_cast<zDictionary*>(taken.get());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(keys_of(*moved), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"a"}));
    EXPECT_EQ(d.remove_all(static_cast<zFuncArg*>(nullptr)), 1u);
    zArgWord word = 2;
    zFuncArg over_two(&accept_value_over, 1, &word);
    std::unique_ptr<zCollectionBase> big(moved->extract(&over_two));
    EXPECT_EQ(keys_of(*static_cast<zDictionary*>(big.get())), (std::vector<std::string>{"c"}));
    EXPECT_EQ(keys_of(*moved), (std::vector<std::string>{"b"}));
    moved->clear();
    EXPECT_EQ(moved->length(), 0u);
}

// The association taken out is the dictionary's own: it goes, the key and the
// value stay (AddressSanitizer reports a leaked association).
TEST(Dictionary, RemoveAtDeletesTheAssociationOnly) {
    zString a("a"), b("b");
    zInteger one(1), two(2);
    zDictionary d;
    d.add(&a, &one).add(&b, &two);
    EXPECT_TRUE(d.remove_at(0));
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"b"}));
    EXPECT_STREQ(a.c_str(), "a");
    EXPECT_EQ(one.get_value(), 1);
}

// Runs the same random operations on the dictionary and on a std::multimap and compares the two
// after each step. Fixed seeds make a failure repeatable. With ten possible keys, duplicates are
// frequent, and the order among equal keys is left open: the contents are compared as one multiset
// of values per key.
TEST(Dictionary, AgreesWithMultimapOnRandomOperations) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        // Owns the keys and values for the whole run, since the dictionary frees neither here.
        // Declared before d, it is destroyed after it, so the entries point at live objects to the
        // end.
        std::vector<std::unique_ptr<zObjectBase>> pool;
        auto make = [&pool](int v) {
            pool.push_back(std::make_unique<zInteger>(v));
            return pool.back().get();
        };
        zDictionary d;
        std::multimap<int, int> model;
        int next_value = 0;
        for (int step = 0; step < 1000; ++step) {
            int key = int(random() % 10);
            zInteger probe(key);
            zUInt32 n = 1 + zUInt32(random() % 4);
            // Taken before the step changes anything. The key has run entries, the first at
            // position base, which holds in d too because both sides are sorted by key. If the
            // keys are 0, 2, 2, 5 and key is 2, run is 2 and base is 1, so n = 2 means index 1 + 2
            // - 1 = 2.
            auto range = model.equal_range(key);
            zUInt32 run = zUInt32(std::distance(range.first, range.second));
            zUInt32 base = zUInt32(std::distance(model.begin(), range.first));
            auto value_at = [&](zUInt32 i) {
                return static_cast<zInteger*>(d.get_association(i)->get_value())->get_value();
            };
            // Drops the model entry with this value. Values come from a rising counter, so at most
            // one entry matches. Erasing invalidates the iterator, hence the immediate return.
            // FAIL() leaves just this lambda, which must return void for it to compile.
            auto erase_value = [&](int v) {
                for (auto it = range.first; it != range.second; ++it) {
                    if (it->second == v) {
                        model.erase(it);
                        return;
                    }
                }
                FAIL() << "value " << v << " not under key " << key;
            };
            switch (random() % 5) {
                case 0:
                case 1: {
                    int v = ++next_value;
                    d.add(make(key), make(v));
                    model.emplace(key, v);
                    break;
                }
                case 2: {
                    zObjectBase* found = d.find(probe, n);
                    ASSERT_EQ(found != nullptr, n <= run);
                    if (found != nullptr) {
                        ASSERT_EQ(static_cast<zInteger*>(found)->get_value(),
                                  value_at(base + n - 1));
                    }
                    break;
                }
                case 3: {
                    // Read before remove(), which shifts later positions. Values start at 1, so -1
                    // cannot be mistaken for one.
                    int expected = n <= run ? value_at(base + n - 1) : -1;
                    zObjectBase* removed = d.remove(probe, n);
                    ASSERT_EQ(removed != nullptr, n <= run);
                    if (removed != nullptr) {
                        ASSERT_EQ(static_cast<zInteger*>(removed)->get_value(), expected);
                        erase_value(expected);
                    }
                    break;
                }
                case 4:
                    ASSERT_EQ(d.contains(probe, n), n <= run);
                    break;
            }
            ASSERT_EQ(d.length(), model.size());
            std::map<int, std::multiset<int>> mine, theirs;
            for (zUInt32 i = 0; i < d.length(); ++i) {
                int k = static_cast<zInteger*>(d.get_association(i)->get_key())->get_value();
                if (i > 0) {
                    int before =
                        static_cast<zInteger*>(d.get_association(i - 1)->get_key())->get_value();
                    ASSERT_LE(before, k);
                }
                mine[k].insert(value_at(i));
            }
            for (const auto& [k, v] : model) theirs[k].insert(v);
            ASSERT_EQ(mine, theirs);
        }
    }
}

TEST(DictionaryBlock, OnePairOfThreeCharacterStringsIs30Bytes) {
    zString key("key"), value("val");
    zDictionary d;
    d.add(&key, &value);
    // The total is the header plus two strings of 8 + 3 bytes: 8 + 11 + 11 = 30.
    const Bytes expected = {30, 0, 0, 0, 93, 0, 0, 0,                  // header
                            11, 0, 0, 0, 10, 0, 0, 0, 'k', 'e', 'y',   // key
                            11, 0, 0, 0, 10, 0, 0, 0, 'v', 'a', 'l'};  // value
    EXPECT_EQ(bytes_of(d.to_data_block()), expected);

    bool converted = false;
    std::unique_ptr<zObjectBase> read(block_of(expected).to_object_new(&converted));
    EXPECT_TRUE(converted);
    auto* back = dynamic_cast<zDictionary*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(text(back->find(zString("key"))).c_str(), "val");
    EXPECT_EQ(bytes_of(back->to_data_block()), expected);
    back->delete_contents();
}

TEST(DictionaryBlock, NullsAndNestedCollectionsRoundTrip) {
    zString a("a");
    zInteger one(1);
    zDictionary inner;
    inner.add(&a, &one);
    zDictionary d;
    d.add(&a, &inner).add(nullptr, nullptr);
    Bytes written = bytes_of(d.to_data_block());
    zDictionary back(block_of(written), nullptr);
    ASSERT_EQ(back.length(), 2u);
    EXPECT_EQ(back.get_association(0)->get_key(), nullptr);  // null orders first
    auto* nested = dynamic_cast<zDictionary*>(back.find(zString("a")));
    ASSERT_NE(nested, nullptr);
    EXPECT_STREQ(text(nested->find(zString("a"))).c_str(), "1");
    EXPECT_EQ(bytes_of(back.to_data_block()), written);
    // The nested dictionary is emptied first, because the next line deletes it as a value and its
    // own key and value could then no longer be reached.
    nested->delete_contents();
    back.delete_contents();
}

TEST(DictionaryBlock, BlockOfAnotherClassIsRefused) {
    try {
        // The block has no payload, so the class id alone must cause the refusal.
        zDictionary d(zDataBlock(18, 0, nullptr), nullptr);
        FAIL();
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "zDictionary::zDictionary - invalid zDataBlock conversion\n"
                     "Wanted id #93, not #18");
        EXPECT_EQ(e.get_severity(), 3);
    }
}

TEST(DictionaryBlock, DamagedBlocksFailWithTheBlockError) {
    const Bytes pair = {11, 0, 0, 0,   10, 0, 0, 0, 'k', 'e', 'y', 12,
                        0,  0, 0, 185, 0,  0, 0, 1, 0,   0,   0};
    // Builds a dictionary block from a header, the valid pair and the tail, then writes the final
    // size into the first four bytes, low byte first. The outer size is thus right and the fault
    // lies in the tail. An empty tail gives 8 + 11 + 12 = 31. In each case a whole pair comes
    // before the damage.
    auto with = [&](const Bytes& tail) {
        Bytes out = {0, 0, 0, 0, 93, 0, 0, 0};
        out.reserve(out.size() + pair.size() + tail.size());
        out.insert(out.end(), pair.begin(), pair.end());
        out.insert(out.end(), tail.begin(), tail.end());
        zUInt32 size = zUInt32(out.size());
        for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>(size >> (8 * b));
        return out;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"key without value", with({9, 0, 0, 0, 10, 0, 0, 0, 'x'})},
        {"value size past the end", with({9, 0, 0, 0, 10, 0, 0, 0, 'x', 30, 0, 0, 0})},
        {"size below the header", with({7, 0, 0, 0, 10, 0, 0, 0})},
        {"stray bytes", with({1})},
        {"damaged nested dictionary", with({9,  0, 0, 0, 10, 0, 0, 0, 'x', 17, 0, 0, 0,
                                            93, 0, 0, 0, 9,  0, 0, 0, 10,  0,  0, 0, 'y'})},
    };
    for (const Case& c : cases) {
        bool failed = false;
        try {
            zDictionary d(block_of(c.bytes), nullptr);
        } catch (const zDataBlockEx& e) {
            // No exception, or one with another code, leaves this false and fails the case.
            failed = e.get_code() == 3;
        }
        EXPECT_TRUE(failed) << c.what;
    }
    // The same builder without a tail must give a readable block, which shows that the tails
    // caused the failures above.
    zDictionary good(block_of(with({})), nullptr);
    EXPECT_EQ(good.length(), 1u);
    good.delete_contents();
}

TEST(Association, ComparesByKey) {
    zString a("a"), b("b"), x("x");
    // The third association has the key of the first but another value, so a comparison result of
    // 0 shows that values do not count.
    zAssociation first(&a, &x), second(&b, nullptr), same_key(&a, nullptr);
    EXPECT_EQ(first.compare(second), -1);
    EXPECT_EQ(second.compare(first), 1);
    EXPECT_EQ(first.compare(same_key), 0);
    EXPECT_TRUE(first == same_key);
    EXPECT_FALSE(first.operator==(a));
    EXPECT_TRUE(first < second);
    EXPECT_EQ(first.compare(a), 1);  // class 103 above class 10
    EXPECT_STREQ(first.to_string().c_str(), "<a|x>");
    // A null value still takes an 8-byte block of class 0: 8 + 9 + 8 = 25.
    EXPECT_EQ(bytes_of(second.to_data_block()), Bytes({25, 0, 0, 0,   103, 0, 0, 0, 9, 0, 0, 0, 10,
                                                       0,  0, 0, 'b', 8,   0, 0, 0, 0, 0, 0, 0}));
    std::unique_ptr<zObjectBase> copy(first.new_instance(1));
    auto* c = dynamic_cast<zAssociation*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_key(), &a);
    EXPECT_EQ(c->get_value(), &x);
    std::unique_ptr<zObjectBase> fresh(first.new_instance(0));
    EXPECT_EQ(static_cast<zAssociation*>(fresh.get())->get_key(), nullptr);
}

TEST(Dictionary, ClassIdentityAndErrors) {
    zDictionary d;
    EXPECT_EQ(d.get_class_id(), 93);
    EXPECT_STREQ(d.get_class_name().c_str(), "zDictionary");
    EXPECT_TRUE(d.is_kind_of(101));
    EXPECT_TRUE(d.is_kind_of(15));
    try {
        // An empty dictionary has no valid index, so even 0 must throw; without an exception
        // FAIL() is reached.
        d(0);
        FAIL();
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(), "zDictionary::operator() given invalid index");
    }
}

}  // namespace

namespace {

using vx_test::joined;
using vx_test::nested_block;
using vx_test::zLiveCounted;

TEST(DictionaryBlock, LongListIsAllocatedOnce) {
    // The capacity a new dictionary (8 entries, growing by 8) reaches.
    const struct {
        // Capacity is the number of pairs rounded up to a multiple of 8, with 8 as the least: 9
        // gives 16, 1000 is 125 * 8 and stays, 1001 gives 126 * 8 = 1008.
        zUInt32 pairs, capacity;
    } cases[] = {{0, 8}, {8, 8}, {9, 16}, {1000, 1000}, {1001, 1008}};
    // A block of class 0 without payload stands for null, used here as the value of each pair.
    const Bytes null_block = nested_block(0, {});
    for (const auto& c : cases) {
        Bytes payload;
        for (zUInt32 i = 0; i < c.pairs; ++i) {
            // Just the low byte of i is kept, so from i = 256 on the keys repeat. Equal keys are
            // allowed, and the length must still match the number of pairs.
            Bytes key = nested_block(185, {static_cast<unsigned char>(i), 0, 0, 0});
            payload.insert(payload.end(), key.begin(), key.end());
            payload.insert(payload.end(), null_block.begin(), null_block.end());
        }
        // The counter belongs to the class and runs on across tests, so only the difference around
        // the construction counts.
        std::uint64_t before = zPointerArray::allocations();
        zDictionary read(block_of(nested_block(93, payload)), nullptr);
        EXPECT_EQ(zPointerArray::allocations() - before, 1u) << c.pairs;
        EXPECT_EQ(read.length(), c.pairs);
        EXPECT_EQ(read.capacity(), c.capacity) << c.pairs;
        read.delete_contents();
    }
}

// A constructor that throws gets no destructor call for its object, so the reading code itself
// must free the associations, keys and values made before the damage. The cases stop it between
// pairs, between key and value, and inside a nested collection.
TEST(DictionaryBlock, DamageLeavesNothingAlive) {
    const Bytes counted = zLiveCounted::block();
    // Three bytes are too few for an 8-byte block header, so reading must fail at this point,
    // after the blocks before it.
    const Bytes stray = {1, 2, 3};
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"pairs, then damage", joined({counted, counted, counted, counted, stray})},
        {"key without value", joined({counted, counted, counted})},
        {"nested array value, then damage",
         joined({counted, nested_block(18, joined({counted, counted})), stray})},
        {"nested dictionary key, then damage",
         joined({nested_block(93, joined({counted, counted})), counted, stray})},
        {"damaged value after a nested key",
         joined({nested_block(101, counted), nested_block(18, joined({counted, stray}))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(zDictionary d(block_of(nested_block(93, c.payload)), nullptr), zDataBlockEx);
        EXPECT_EQ(zLiveCounted::live(), 0);
        // The count is reset through the returned reference, so a failure in one case does not
        // carry over into the next.
        zLiveCounted::live() = 0;
    }
}

}  // namespace
