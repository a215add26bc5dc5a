/*
 * Checks the callable wrappers: what a call returns, what happens when the target is null, and
 * what a copy made through copy_new() keeps. Small free functions and receiver classes act as
 * targets, and two namespace variables carry evidence of a call back to the test. The wrappers
 * hold plain pointers to receivers and elements that the tests create, so those must outlive the
 * calls and are freed by the tests where they came from new.
 */
#include "foundation/function.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/dynamic_array.h"
#include "foundation/string.h"
#include "foundation/values.h"

namespace {

// Holds the address that simple_answer was last given, so a test can compare it with the wrapper
// it called.
zSimpleFunc* simple_seen = nullptr;
int simple_answer(zSimpleFunc* self) {
    simple_seen = self;
    return 17;
}

// Two tests share this counter and set it to 0 before calling, so their results do not depend on
// the order in which they run.
int void_calls = 0;
void count_void() {
    ++void_calls;
}

// Sums the zInteger arguments it finds in its own array.
int sum_arguments(zFunction* self) {
    int sum = 0;
    const zDynamicArray& arguments = self->get_arguments();
    for (zUInt32 i = 0; i < arguments.length(); ++i) {
        // The cast is unchecked: a collection passed with this function must hold zInteger
        // elements and no null.
        sum += static_cast<const zInteger*>(arguments.get(i))->get_value();
    }
    return sum;
}

TEST(FunctionObjects, WithoutAFunctionTheyReturnZero) {
    zSimpleFunc simple(nullptr);
    zVoidFunc plain(nullptr);
    zFunction function(nullptr, nullptr);
    EXPECT_EQ(simple(), 0);
    EXPECT_EQ(plain(), 0);
    EXPECT_EQ(function(), 0);
    // A null collection still leaves a usable empty array, so the getter can be called without a
    // check.
    EXPECT_EQ(function.get_arguments().length(), 0u);
}

TEST(FunctionObjects, SimpleFuncPassesItself) {
    zSimpleFunc simple(&simple_answer);
    EXPECT_EQ(simple(), 17);
    EXPECT_EQ(simple_seen, &simple);
    EXPECT_EQ(simple.get_function(), &simple_answer);
}

TEST(FunctionObjects, VoidFuncAlwaysReturnsZero) {
    void_calls = 0;
    zVoidFunc plain(&count_void);
    // count_void returns nothing, so the 0 comes from the wrapper; the counter below shows that
    // both calls reached the function.
    EXPECT_EQ(plain(), 0);
    EXPECT_EQ(plain(), 0);
    EXPECT_EQ(void_calls, 2);
}

class Counter {
public:
    int bump() { return ++count; }
    void reset() { count = 0; }
    int count = 0;
};

// A receiver with its own base, so that the member pointer is a wide one.
class Base1 {
public:
    virtual ~Base1() = default;
    int base1 = 0;
};
// Base2 counts by 1 and the override in Derived by 10, so the total tells which version of hit
// ran.
class Base2 {
public:
    virtual ~Base2() = default;
    virtual void hit() { ++hits; }
    int hits = 0;
};
class Derived : public Base1, public Base2 {
public:
    void hit() override { hits += 10; }
};

TEST(FunctionObjects, MethodCallsTheMemberAndReturnsZero) {
    Counter counter;
    zMethod method(&counter, &Counter::bump);
    // bump returns 1 and then 2, but the wrapper drops the member's result and gives 0 both times.
    EXPECT_EQ(method(), 0);
    EXPECT_EQ(method(), 0);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(method.get_object(), &counter);

    zMethod resetting(&counter, &Counter::reset);
    EXPECT_EQ(resetting(), 0);
    EXPECT_EQ(counter.count, 0);

    // A virtual member reached through a second base.
    Derived derived;
    // The cast picks the Base2 part of the object, the class the member pointer belongs to.
    // Dispatch must still reach Derived::hit, which gives 10 rather than 1.
    zMethod virtual_call(static_cast<Base2*>(&derived), &Base2::hit);
    virtual_call();
    EXPECT_EQ(derived.hits, 10);
}

TEST(FunctionObjects, MethodWithoutObjectOrMemberDoesNothing) {
    Counter counter;
    // The casts give the null pointers a type, because a bare nullptr names neither a receiver
    // class nor a member signature.
    zMethod no_object(static_cast<Counter*>(nullptr), &Counter::bump);
    zMethod no_member(&counter, static_cast<int (Counter::*)()>(nullptr));
    EXPECT_EQ(no_object(), 0);
    EXPECT_EQ(no_member(), 0);
    // no_member does have this counter as its receiver, so a count of 0 shows that nothing was
    // called on it.
    EXPECT_EQ(counter.count, 0);
}

TEST(FunctionObjects, FunctionReadsItsArguments) {
    zInteger one(1), two(2), four(4);
    zDynamicArray collection(3, &one, &two, &four);
    zFunction function(&sum_arguments, &collection);
    // 1 + 2 + 4 = 7, summed from the array inside the function object.
    EXPECT_EQ(function(), 7);
    // Its own array: changing the collection afterwards does not change it.
    collection.clear();
    EXPECT_EQ(function(), 7);
    EXPECT_EQ(function.get_arguments().length(), 3u);
}

TEST(FunctionObjects, CopyOfAFunctionHoldsTheSameElements) {
    auto* one = new zInteger(1);
    auto* two = new zInteger(2);
    auto* three = new zInteger(3);
    zDynamicArray collection(3, one, two, three);
    // Created with new so that it can be destroyed before the elements, which are read again
    // afterwards.
    auto* function = new zFunction(&sum_arguments, &collection);
    std::unique_ptr<zFuncBase> copy(function->copy_new());
    auto* typed = static_cast<zFunction*>(copy.get());
    ASSERT_EQ(typed->get_arguments().length(), 3u);
    // Pointers are compared, not values: the copy shares the elements instead of cloning them.
    EXPECT_EQ(typed->get_arguments().get(0), one);
    EXPECT_EQ(typed->get_arguments().get(1), two);
    EXPECT_EQ(typed->get_arguments().get(2), three);
    EXPECT_EQ((*copy)(), 6);

    // Destroying the function objects leaves the elements alive.
    delete function;
    copy.reset();
    // Reads the elements after both function objects are gone; had a destructor deleted them, this
    // would touch freed memory.
    EXPECT_EQ(one->get_value() + two->get_value() + three->get_value(), 6);
    delete one;
    delete two;
    delete three;
}

int reversed(const zObjectBase& first, const zObjectBase& second, zCompare* self) {
    // The key array says which way round: empty means reversed.
    int order = first.compare(second);
    // For 3 against 12 the order is -1, so an empty key array gives 1 and a filled one gives -1.
    return self->get_keys().length() == 0 ? -order : order;
}

TEST(FunctionObjects, CompareWithoutAFunctionUsesTheObjectsOwn) {
    zInteger small(3), large(12);
    zCompare compare(nullptr, nullptr);
    EXPECT_EQ(compare(small, large), -1);
    EXPECT_EQ(compare(large, small), 1);
    // A different object with the same value gives 0, so the fallback compares integers by value
    // and not by address.
    EXPECT_EQ(compare(small, zInteger(3)), 0);
}

TEST(FunctionObjects, CompareCallsItsFunctionWithItsKeys) {
    zInteger small(3), large(12);
    zCompare backwards(&reversed, nullptr);
    EXPECT_EQ(backwards(small, large), 1);

    // reversed looks at the number of keys and not at their contents, so one element is enough to
    // switch the direction.
    zDynamicArray keys(1, &small);
    zCompare forwards(&reversed, &keys);
    EXPECT_EQ(forwards(small, large), -1);
    ASSERT_EQ(forwards.get_keys().length(), 1u);
    EXPECT_EQ(forwards.get_keys().get(0), &small);

    std::unique_ptr<zCompareBase> copy(forwards.copy_new());
    // A copy that lost its keys would return 1 here.
    EXPECT_EQ((*copy)(small, large), -1);
    EXPECT_EQ(static_cast<zCompare*>(copy.get())->get_keys().get(0), &small);
}

zString name_of(const zObjectBase& object) {
    return object.get_class_name() + zString("!");
}

TEST(FunctionObjects, StringFuncWithoutAFunctionSaysError) {
    zStringFunc none(nullptr);
    // Two wrappers without a function are called in turn, several times, to show that returning
    // the error text leaves it unchanged for the next call.
    zStringFunc other(nullptr);
    zInteger value(5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(none(value).c_str(), "ERROR");
        EXPECT_STREQ(other(value).c_str(), "ERROR");
    }
    zStringFunc named(&name_of);
    EXPECT_STREQ(named(value).c_str(), "zInteger!");
    std::unique_ptr<zStringFuncBase> copy(named.copy_new());
    EXPECT_STREQ((*copy)(value).c_str(), "zInteger!");
    std::unique_ptr<zStringFuncBase> copy_of_none(none.copy_new());
    EXPECT_STREQ((*copy_of_none)(value).c_str(), "ERROR");
}

TEST(FunctionObjects, CopiesKeepFunctionAndObject) {
    simple_seen = nullptr;
    zSimpleFunc simple(&simple_answer);
    std::unique_ptr<zFuncBase> simple_copy(simple.copy_new());
    EXPECT_EQ((*simple_copy)(), 17);
    EXPECT_EQ(simple_seen, simple_copy.get());  // the copy passes itself

    void_calls = 0;
    zVoidFunc plain(&count_void);
    std::unique_ptr<zFuncBase> plain_copy(plain.copy_new());
    EXPECT_EQ((*plain_copy)(), 0);
    EXPECT_EQ(void_calls, 1);

    Counter counter;
    Derived derived;
    // The zMethod is a temporary that ends with this statement, so the copy has to work without
    // its original.
    std::unique_ptr<zFuncBase> method_copy(zMethod(&counter, &Counter::bump).copy_new());
    std::unique_ptr<zFuncBase> wide_copy(
        zMethod(static_cast<Base2*>(&derived), &Base2::hit).copy_new());
    EXPECT_EQ((*method_copy)(), 0);
    (*wide_copy)();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(derived.hits, 10);
    EXPECT_EQ(static_cast<zMethod*>(method_copy.get())->get_object(), &counter);

    std::unique_ptr<zFuncBase> empty_copy(zFunction(nullptr, nullptr).copy_new());
    EXPECT_EQ((*empty_copy)(), 0);
}

}  // namespace
