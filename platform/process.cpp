/*
 * Starts programs with posix_spawn and keeps a table of the children so that each can be reaped by
 * its own id. Unwatched children are collected by the next start_program; a watched one stays in
 * the table until its starter calls forget_program, with its exit noted by program_has_ended or
 * wait_for_program. children_lock guards the table and is not held while blocking.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

extern char** environ;

namespace vxp {

namespace {

// `ended` records that the child is reaped or can no longer be waited for. Its id must not be
// waited for after that, as the system may give it to another process.
struct Child {
    pid_t pid;
    bool watched;
    bool ended;
};

// Our own children only: waiting for any child would steal other parts' exits.
std::mutex children_lock;
std::vector<Child> children;

// waitpid answers 0 while the child runs, which keeps the entry; its id once reaped, or -1 when
// there is nothing to wait for, drops it. Watched children are passed over before the call, so
// their exit is left for their starter.
void reap_finished_children() {
    std::lock_guard<std::mutex> lock(children_lock);
    std::erase_if(children, [](const Child& child) {
        return !child.watched && ::waitpid(child.pid, nullptr, WNOHANG) != 0;
    });
}

// Under children_lock.
Child* find_child(pid_t pid) {
    // The pointer holds only while the lock does: adding or erasing a child may move the entries.
    for (Child& child : children)
        if (child.pid == pid) return &child;
    return nullptr;
}

}  // namespace

int start_program(const std::string& path, const std::vector<std::string>& arguments) {
    return start_program(path, arguments, nullptr);
}

int start_program(const std::string& path, const std::vector<std::string>& arguments,
                  ProcessId* child) {
    // Cleared first, so that a failed start leaves 0.
    if (child != nullptr) *child = 0;
    reap_finished_children();
    // argv needs writable char pointers, so the words are copied here and pointed into once the
    // vector is complete. An argument with blanks, such as "a b", stays one entry of argv.
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number comes back as the result, not in errno, and the path is used as given
    // without a search through PATH.
    int result = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result == 0) {
        std::lock_guard<std::mutex> lock(children_lock);
        children.push_back(Child{pid, child != nullptr, false});
        if (child != nullptr) *child = pid;
    }
    return result;
}

// Reaps the child on the first call that finds it finished and remembers that for later calls.
// ECHILD means that no such child is left to wait for, so it counts as ended too.
bool program_has_ended(ProcessId child) {
    std::lock_guard<std::mutex> lock(children_lock);
    Child* entry = find_child(child);
    if (entry == nullptr || !entry->watched) return true;
    if (!entry->ended) {
        const pid_t reaped = ::waitpid(entry->pid, nullptr, WNOHANG);
        entry->ended = reaped == entry->pid || (reaped < 0 && errno == ECHILD);
    }
    return entry->ended;
}

// The lock covers only the look-up, so other threads can start or query programs during the wait.
void wait_for_program(ProcessId child) {
    {
        std::lock_guard<std::mutex> lock(children_lock);
        Child* entry = find_child(child);
        if (entry == nullptr || !entry->watched || entry->ended) return;
    }
    // Without reaping, so that program_has_ended, which may run meanwhile on another
    // thread, still sees the exit.
    siginfo_t info{};
    // WNOWAIT leaves the exit to be collected. A signal restarts the wait; another error, such as
    // the child having been reaped meanwhile, ends it.
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    program_has_ended(child);
}

// An ended child is already reaped, so its entry goes at once; a running one stays, unwatched, for
// a later start_program to collect.
void forget_program(ProcessId child) {
    std::lock_guard<std::mutex> lock(children_lock);
    std::erase_if(children, [child](Child& entry) {
        if (entry.pid != child) return false;
        entry.watched = false;
        return entry.ended;
    });
}

// stat follows symbolic links, so a link to an executable file passes, while a directory fails
// despite its execute bit.
bool is_program_file(const std::string& path) {
    struct stat status {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// in_word is kept apart from the word's text so that an empty pair of quotes still gives an empty
// word. The text a "b c"d "" gives three words: a, b cd and an empty one. A quote left open runs
// to the end of the text.
std::vector<std::string> split_parameters(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::string program_path() {
    std::error_code failure;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::string() : path.string();
}

}  // namespace vxp
