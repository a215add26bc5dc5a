#pragma once
// Shared pieces of the file tests: a fresh temporary directory per test, a
// reporter that records what the code under test reports, a clean window system
// with the file system in place, and helpers that write and read whole files
// behind the code under test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/file_system.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/file_core.h"
#include "windows/window_class.h"

namespace files_test {

// The text every failed file operation carries: the context and the system's
// text for the error number.
inline std::string system_text(const std::string& context, int error_number) {
    return "Win32 API Error in: " + context + "\n" + std::strerror(error_number) + ".";
}

// Runs the statement and answers the message of the zSimpleEx it throws ("" when
// nothing or something else is thrown).
#define VX_SIMPLE_EX_TEXT(statement)        \
    [&]() -> std::string {                  \
        try {                               \
            statement;                      \
        } catch (const zSimpleEx& e) {      \
            return e.get_message().c_str(); \
        } catch (...) {                     \
            return "<other exception>";     \
        }                                   \
        return "<nothing thrown>";          \
    }()

class TempDirFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_reporter_ = set_error_reporter(&reporter_);
    }
    void TearDown() override {
        set_error_reporter(previous_reporter_);
        vxp::fs::inject_failure(vxp::fs::FailPoint::none);
        std::string command = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return vxp::fs::exists(path(name)); }
    // The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<vxp::fs::DirectoryEntry> entries;
        EXPECT_TRUE(vxp::fs::list_directory(dir_, entries));
        std::vector<std::string> found;
        for (const vxp::fs::DirectoryEntry& entry : entries) found.push_back(entry.name);
        return found;
    }

    std::string dir_;
    app_test::ScriptedReporter reporter_;
    zErrorReporter* previous_reporter_ = nullptr;
};

// One call that replacing a whole file makes, failed: before the rename the old
// contents stay, after it the new ones are in place with their durability in
// doubt (a warning). `skip` passes over earlier calls of the same kind, such as
// the close of the read that comes before a rewrite.
struct WriteStep {
    const char* what;
    vxp::fs::FailPoint point;
    unsigned skip;
    bool replaced;
    bool warned;
};

inline std::vector<WriteStep> replacement_steps(unsigned closes_before) {
    using vxp::fs::FailPoint;
    return {
        {"temporary", FailPoint::create, 0, false, false},
        {"write", FailPoint::write, 0, false, false},
        {"permissions", FailPoint::chmod, 0, false, false},
        {"sync", FailPoint::sync, 0, false, false},
        {"close", FailPoint::close, closes_before, false, false},
        {"rename", FailPoint::rename, 0, false, false},
        {"directory open", FailPoint::directory_open, 0, true, true},
        {"directory sync", FailPoint::directory_sync, 0, true, true},
        {"nothing", FailPoint::none, 0, true, false},
    };
}

// Adds the window system and the file system that files need to open.
class FileSystemFixture : public TempDirFixture {
protected:
    void SetUp() override {
        TempDirFixture::SetUp();
        vxp::reset_window_system();
        ASSERT_TRUE(vxp::claim_gui_thread());
        default_class_ = new zWindowClass(false);
        set_default_window_class(default_class_);
        file_system_ = new zFileSystem(nullptr);
    }
    void TearDown() override {
        delete file_system_;
        set_default_window_class(nullptr);
        delete default_class_;
        vxp::reset_window_system();
        TempDirFixture::TearDown();
    }

    zFileSystem* file_system_ = nullptr;
    zWindowClass* default_class_ = nullptr;
};

}  // namespace files_test
