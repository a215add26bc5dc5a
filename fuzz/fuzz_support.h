// What the harnesses share: a scratch folder of the process's own for readers
// that take a path, and the two word-index files in their byte forms.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/file_core.h"
#include "windows/window_class.h"

namespace fuzz_support {

// Opening files needs the window system, the default window class and the file
// system; harnesses that open files set them up once and keep them to the end.
inline void open_file_system() {
    vxp::reset_window_system();
    if (!vxp::claim_gui_thread()) {
        std::fprintf(stderr, "cannot claim the GUI thread\n");
        std::abort();
    }
    static zWindowClass* window_class = new zWindowClass(false);
    set_default_window_class(window_class);
    static zFileSystem* file_system = new zFileSystem(nullptr);
    (void)file_system;
}

// Removed at exit; each libFuzzer worker is a process and has its own.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/vxfuzz.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removed;
        removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern + "/";
    }();
    return dir;
}

inline std::string write_file(const std::string& name, const void* data, std::size_t size) {
    std::string path = scratch_dir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

inline void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

inline void put_words(std::string& out, const std::vector<std::uint32_t>& words) {
    put_u32(out, static_cast<std::uint32_t>(words.size()));
    for (std::uint32_t w : words) put_u32(out, w);
}

// A word table block of the names, which must be in ascending byte order.
inline std::string symbols_file(const std::vector<std::pair<std::string, std::uint32_t>>& symbols) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(symbols.size()));
    for (const auto& [name, id] : symbols) {
        put_u32(payload, id);
        payload += static_cast<char>(name.size());
        payload += name;
    }
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 8));
    put_u32(out, 163);
    return out + payload;
}

// The words every index harness uses, with ids 1 to 12 in this order.
inline const std::vector<std::pair<std::string, std::uint32_t>>& small_vocabulary() {
    static const std::vector<std::pair<std::string, std::uint32_t>> words = {
        {"1984", 1}, {"amiga", 2}, {"and", 3}, {"basic", 4},   {"disk", 5},   {"game", 6},
        {"near", 7}, {"not", 8},   {"or", 9},  {"review", 10}, {"sound", 11}, {"x-copy", 12}};
    return words;
}

}  // namespace fuzz_support
