#pragma once
// The real program started in the background by a display test (killed if the test leaves it
// running), and the fixture of the tests that drive it: a program folder of its own holding the
// generated tiny archive's index and browse tree, the generated skin and the settings the test
// writes, the program started on it, and the few gestures the tests make on its window.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

extern char** environ;

namespace display_test {

class Program {
public:
    explicit Program(const std::string& path) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool running() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    // The exit code once the program has ended by itself; -1 when it had not by the deadline.
    int wait_for_exit() {
        const std::uint32_t start = vxp::milliseconds();
        while (pid_ > 0 && vxp::milliseconds() - start < deadline_ms) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            vxp::sleep_ms(20);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

// The window's place and size the fixture's settings give when a test names none: at the
// display's corner, as small as the window may be.
inline constexpr const char* corner_position = "X=0\nY=0\nWidth=785\nHeight=570\n";

// A test of the program over the generated tiny archive: each test has a program folder of its
// own (VX_PROGRAM_DIR names it) with the archive's index and browse tree and the skin's two
// archives; the settings are the test's to write.
class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        archive_ = generated_archive::tiny_archive();
        skin_ = generated_skin::folder();
        ASSERT_FALSE(archive_.empty());
        ASSERT_FALSE(skin_.empty());
        dir_ = archive_test::make_temp_dir(name_);
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            std::filesystem::copy_file(archive_ / name, dir_ / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            std::filesystem::copy_file(skin_ / name, dir_ / name);
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        window_.clear();
        program_.reset();
        unsetenv("VX_PROGRAM_DIR");
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // The settings file: the archive's place, then the common settings given, then the window's.
    void write_ini(const std::string& common, const std::string& position = corner_position) {
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\n"
            << common << "[Position]\n"
            << position;
    }
    std::string ini_text() const { return archive_test::read_file(dir_ / "VellixArchive.INI"); }

    // Starts the program and waits for its main window; false (with the test failed) when it
    // did not show. The pointer is then moved off the book, so that no button shows it.
    bool start_program() {
        program_ = std::make_unique<Program>(VELLIX_ARCHIVE_PATH);
        if (!program_->started()) {
            ADD_FAILURE() << "the program did not start";
            return false;
        }
        if (!wait_until([&] { return !(window_ = find_window_named("Vellix Archive")).empty(); })) {
            ADD_FAILURE() << "the main window did not show";
            return false;
        }
        run({"xdotool", "mousemove", "400", "560"});
        return true;
    }
    // Alt+F4, and the exit code the program ended with (-1 when it did not end).
    int quit_program() {
        key(window_, "alt+F4");
        const int code = program_->wait_for_exit();
        program_.reset();
        window_.clear();
        return code;
    }

    static void key(const std::string& window, const std::string& keys) {
        run({"xdotool", "key", "--window", window, keys});
    }
    static void click(int x, int y) {
        run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
        run({"xdotool", "mousedown", "1"});
        run({"xdotool", "mouseup", "1"});
    }

    const std::filesystem::path& program_dir() const { return dir_; }
    const std::filesystem::path& archive() const { return archive_; }
    const std::string& window() const { return window_; }
    Program* program() const { return program_.get(); }

private:
    std::string name_;
    std::filesystem::path archive_, skin_, dir_;
    std::unique_ptr<Program> program_;
    std::string window_;
};

// Takes screenshots until two in a row are alike: what is moving on the display has stopped.
inline bool settles(Screenshot& shot) {
    Screenshot last;
    if (!last.take()) return false;
    return wait_until([&] {
        if (!shot.take()) return false;
        const bool still = shot.rgb == last.rgb;
        last = shot;
        return still;
    });
}

}  // namespace display_test
