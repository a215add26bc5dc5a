#pragma once
// The real program started in the background by a display test; killed if the test leaves it
// running.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/tests/display_test_support.h"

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

}  // namespace display_test
