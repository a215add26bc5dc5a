#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "temp_directory.h"

namespace {

TEST(PlatformProcess, SplitsParametersWithQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"VellixArchive", {"VellixArchive"}},
        {"  a   b ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a;rm -rf /", {"a;rm", "-rf", "/"}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(vxp::split_parameters(c.text), c.words) << c.text;
}

TEST(PlatformProcess, MissingProgramAnswersEnoent) {
    EXPECT_EQ(vxp::start_program("/nonexistent/vx-no-such-program", {}), ENOENT);
}

TEST(PlatformProcess, ArgumentsReachTheProgramUnparsed) {
    vxp_test::TempDirectory dir("vx-process");
    ASSERT_FALSE(dir.path().empty());
    std::string out = dir.file("out");
    // /bin/sh stands in for a started program that writes its first argument to a
    // file: the ';' must arrive inside that one word, not start a second command.
    // The file appears whole (renamed into place) once the program has run.
    ASSERT_EQ(vxp::start_program(
                  "/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2.new\" && mv \"$2.new\" \"$2\"", "sh",
                              "a; echo injected", out}),
              0);
    // The deadline only turns a program that never runs into a failure.
    std::string text;
    for (int i = 0; i < 6000 && !std::ifstream(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, text);
    EXPECT_EQ(text, "a; echo injected");
}

}  // namespace
