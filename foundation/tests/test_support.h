#pragma once
// Helpers shared by the foundation's tests: byte views of strings and the texts
// and codes of the exceptions an action throws.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/string.h"

namespace vx_test {

// The string's bytes, embedded zeros included.
inline std::string bytes_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

inline zString from_std(const std::string& s) {
    return zString(s.data(), static_cast<zUInt32>(s.size()));
}

// Runs f and returns the zStringEx code it threw, or -1 when it threw nothing.
template <class F>
int string_error(F f) {
    try {
        f();
    } catch (const zStringEx& e) {
        return e.get_code();
    }
    return -1;
}

// The message of the zSimpleEx the action throws, or "<no zSimpleEx>".
inline std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const zSimpleEx& failure) {
        return failure.get_message().c_str();
    }
    return "<no zSimpleEx>";
}

// The action must throw a zSimpleEx with exactly this text and severity.
template <class F>
void expect_simple_ex(F&& action, const char* text, int severity) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown, expected: " << text;
    } catch (const zSimpleEx& failure) {
        EXPECT_STREQ(failure.get_message().c_str(), text);
        EXPECT_EQ(failure.get_severity(), severity);
    }
}

}  // namespace vx_test
