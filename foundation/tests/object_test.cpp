/*
 * Pins down the defaults a class inherits from zObjectBase: ordering, text, data block, instance
 * creation and the kind-of query. Probe overrides just its id, name and new_instance, so the
 * comparisons made on it run the inherited code. Unfinished leaves new_instance out, which
 * exercises the error for abstract classes. The order test is driven by a table whose rows index
 * an array of objects with known ids and known relative addresses.
 */
#include "foundation/object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::expect_simple_ex;

// A class that keeps every default except the ones each class must provide.
template <int Id>
class Probe : public zObjectBase {
public:
    static constexpr int class_id = Id;
    explicit Probe(int v = 0) : value(v) {}
    int get_class_id() const override { return Id; }
    zString get_class_name() const override { return zString("Probe"); }
    // An argument of 1 copies the object and other values give a default one. The nothrow form of
    // new yields null on failure, which turns into the library's own exception here instead of
    // std::bad_alloc. The caller owns the result.
    zObjectBase* new_instance(int copy) const override {
        Probe* made = copy == 1 ? new (std::nothrow) Probe(*this) : new (std::nothrow) Probe();
        if (made == nullptr) throw_new_instance_not_allocated("Probe");
        return made;
    }
    int value;
};

// Leaves new_instance to the root, as an abstract class does.
class Unfinished : public zObjectBase {
public:
    int get_class_id() const override { return 901; }
};

// Members of one struct are laid out in declaration order, so their relative addresses are known.
// Separate local variables would give no such guarantee, and the address rows of the table need
// it.
struct Objects {
    Probe<900> pair[2];    // pair[0] lies at the lower address
    Probe<18> array_like;  // below the id-10 object, to show ids come first
    Probe<10> string_like;
    Probe<-5> negative;
};

// These values index the object array in IdentityOrderOfTheDefaults, so both lists must keep the
// same order: ten is string_like at index 2, eighteen is array_like at index 3.
enum Which { low, high, ten, eighteen, minus_five };

// Columns: compare, then ==, <, >, !=, <=, >=, is_equal, is_less.
struct OrderRow {
    const char* name;
    Which lhs, rhs;
    int compare;
    bool equal, less, greater, not_equal, less_equal, greater_equal, is_equal, is_less;
};

// Objects with equal ids are ordered by address, others by id. The id is compared as a signed
// number: -5 comes before 10, whereas read as unsigned it would come after.
const OrderRow order_rows[] = {
    {"self", low, low, 0, true, false, false, false, true, true, true, false},
    {"lower address", low, high, -1, false, true, false, true, true, false, false, true},
    {"higher address", high, low, 1, false, false, true, true, false, true, false, false},
    {"id 10 vs 18", ten, eighteen, -1, false, true, false, true, true, false, false, true},
    {"id 18 vs 10", eighteen, ten, 1, false, false, true, true, false, true, false, false},
    {"signed ids", minus_five, ten, -1, false, true, false, true, true, false, false, true},
    {"signed ids reversed", ten, minus_five, 1, false, false, true, true, false, true, false,
     false},
};

TEST(ObjectModel, IdentityOrderOfTheDefaults) {
    Objects objects;
    // array_like has the larger id but the lower address. Without this the id rows could pass by
    // address alone, so the test stops if it does not hold.
    ASSERT_LT(reinterpret_cast<std::uintptr_t>(&objects.array_like),
              reinterpret_cast<std::uintptr_t>(&objects.string_like));
    const zObjectBase* object[] = {&objects.pair[0], &objects.pair[1], &objects.string_like,
                                   &objects.array_like, &objects.negative};
    for (const OrderRow& row : order_rows) {
        SCOPED_TRACE(row.name);
        const zObjectBase& a = *object[row.lhs];
        const zObjectBase& b = *object[row.rhs];
        EXPECT_EQ(a.compare(b), row.compare);
        EXPECT_EQ(a == b, row.equal);
        EXPECT_EQ(a < b, row.less);
        EXPECT_EQ(a > b, row.greater);
        EXPECT_EQ(a != b, row.not_equal);
        EXPECT_EQ(a <= b, row.less_equal);
        EXPECT_EQ(a >= b, row.greater_equal);
        EXPECT_EQ(a.is_equal(b), row.is_equal);
        EXPECT_EQ(a.is_less(b), row.is_less);
    }
}

TEST(ObjectModel, EqualContentsAreNotEqualObjects) {
    // Same class and same value, but two addresses: the default equality is identity.
    Probe<900> a(7), b(7);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(ObjectModel, TextAndBlockDefaults) {
    Probe<900> probe;
    EXPECT_STREQ(probe.to_string().c_str(), "Probe");
    EXPECT_STREQ(static_cast<zString>(probe).c_str(), "Probe");
    EXPECT_STREQ(zObjectBase().get_class_name().c_str(), "zObjectBase");
    EXPECT_EQ(zObjectBase().get_class_id(), 3);

    zDataBlock block = probe.to_data_block();
    // Numbers are stored with the low byte first, so 0x84, 0x03 reads as 132 + 3 * 256 = 900. The
    // probe's value is not part of the default block.
    const unsigned char expected[] = {0x08, 0, 0, 0, 0x84, 0x03, 0, 0};  // 8 bytes, id 900
    ASSERT_EQ(block.get_size(), sizeof expected);
    EXPECT_EQ(std::memcmp(block.get_buffer(), expected, sizeof expected), 0);
}

TEST(ObjectModel, NewInstanceCopiesOnlyForOne) {
    Probe<900> original(42);
    struct Row {
        int argument;
        int value;
    };
    // The rows 2 and -1 show that the test is for exactly 1, not for nonzero: both give a fresh
    // object with value 0.
    const Row rows[] = {{1, 42}, {0, 0}, {2, 0}, {-1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        std::unique_ptr<zObjectBase> made(original.new_instance(row.argument));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made.get(), &original);
        EXPECT_EQ(made->get_class_id(), 900);
        EXPECT_EQ(static_cast<Probe<900>*>(made.get())->value, row.value);
    }
    // clone() gives the same result as new_instance(1), so the 42 is carried over.
    std::unique_ptr<zObjectBase> cloned(original.clone());
    EXPECT_EQ(static_cast<Probe<900>*>(cloned.get())->value, 42);
}

TEST(ObjectModel, AbstractNewInstanceThrows) {
    Unfinished object;
    const char* text = "zObjectBase - new_instance cannot be called for an abstract class!";
    // The argument makes no difference, since the inherited version throws for a copy and for a
    // fresh object alike.
    for (int argument : {0, 1, 2}) {
        SCOPED_TRACE(argument);
        // The delete frees the result should the call return one, so a failing test would not leak
        // it.
        expect_simple_ex([&] { delete object.new_instance(argument); }, text, 4);
    }
    expect_simple_ex([&] { delete object.clone(); }, text, 4);
    expect_simple_ex([] { delete zObjectBase().new_instance(1); }, text, 4);
}

TEST(ObjectModel, NewInstanceFailureTexts) {
    // The helpers are called directly, so their texts are checked without an allocation having to
    // fail.
    expect_simple_ex([] { throw_new_instance_not_allocated("zString"); },
                     "zString - data in new_instance not allocated", 3);
    expect_simple_ex([] { throw_abstract_new_instance("zCollectionBase"); },
                     "zCollectionBase - new_instance cannot be called for an abstract class!", 4);
}

// is_kind_of asks the global registry, filled by the classes' own registrations.
TEST(ObjectModel, IsKindOfAsksTheGlobalRegistry) {
    zDataBlock block;
    EXPECT_TRUE(block.is_kind_of(3));
    EXPECT_TRUE(block.is_kind_of(8));
    // The relation runs from a class up to its ancestors: 8 is a kind of 3, but 3 is not a kind of
    // 8.
    EXPECT_FALSE(Probe<3>().is_kind_of(8));

    // The answer depends on get_class_id() and not on the C++ type: Probe<18> derives straight
    // from zObjectBase, yet it is treated as class 18.
    EXPECT_TRUE(Probe<18>().is_kind_of(3));  // 18, 17, 15, 3
    EXPECT_TRUE(Probe<18>().is_kind_of(17));
    EXPECT_FALSE(Probe<101>().is_kind_of(17));  // zSorted registers under 15
    EXPECT_TRUE(Probe<101>().is_kind_of(15));

    const char* missing = "zClassHierarchy - is_kind_of_class id(s) not in class hierarchy";
    // An id the registry does not know raises an error on either side of the question; it does not
    // count as a plain no.
    expect_simple_ex([] { Probe<18>().is_kind_of(9999); }, missing, 3);
    expect_simple_ex([] { Probe<9999>().is_kind_of(3); }, missing, 3);
}

}  // namespace
