#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

extern char** environ;

namespace vxp {

namespace {

// Our own children only: waiting for any child would steal other parts' exits.
std::mutex children_lock;
std::vector<pid_t> children;

void reap_finished_children() {
    std::lock_guard<std::mutex> lock(children_lock);
    std::erase_if(children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

int start_program(const std::string& path, const std::vector<std::string>& arguments) {
    reap_finished_children();
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int result = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result == 0) {
        std::lock_guard<std::mutex> lock(children_lock);
        children.push_back(pid);
    }
    return result;
}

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
