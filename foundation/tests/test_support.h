#pragma once
// Helpers shared by the foundation's tests: byte views of strings, the texts
// and codes of the exceptions an action throws, and an element that counts its
// live instances for the block readers' clean-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/object.h"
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

// An element that knows how many of it are alive; its block (the empty
// payload under class id 29500) reads back as a new one, so a test can see
// whether a reader that failed deleted everything it had made.
class zLiveCounted : public zObjectBase {
public:
    static constexpr int class_id = 29500;
    zLiveCounted() { ++live(); }
    zLiveCounted(const zLiveCounted&) : zObjectBase() { ++live(); }
    ~zLiveCounted() override { --live(); }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override { return zString("zLiveCounted"); }
    zObjectBase* new_instance(int) const override { return new zLiveCounted; }
    zDataBlock to_data_block() const override { return zDataBlock(class_id, 0, nullptr); }

    static int& live() {
        static int count = 0;
        return count;
    }
    // The element's block, with its reader registered.
    static std::vector<unsigned char> block() {
        static const bool registered = (register_block_reader(class_id, &read), true);
        (void)registered;
        return {8,
                0,
                0,
                0,
                static_cast<unsigned char>(class_id & 0xFF),
                static_cast<unsigned char>(class_id >> 8),
                0,
                0};
    }

private:
    static zObjectBase* read(const zDataBlock&) { return new zLiveCounted; }
};

// A block of the class id around the payload, its size word matching.
inline std::vector<unsigned char> nested_block(int class_id,
                                               const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> out;
    std::uint32_t size = static_cast<std::uint32_t>(payload.size() + 8);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(size >> (8 * b)));
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(class_id >> (8 * b)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline std::vector<unsigned char> joined(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace vx_test
