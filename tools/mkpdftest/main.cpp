// mkpdftest: writes the test documents of the PDF renderer and reader into a folder.
//
//   mkpdftest --out DIR
//   mkpdftest --help
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/mkpdftest/test_documents.h"

namespace {

const char* const usage_line = "usage: mkpdftest --out DIR\n";

// Returns the exit status for main() to pass on: 2 for a wrong command line, where failures while
// working give 1.
int usage(const char* message) {
    std::fprintf(stderr, "mkpdftest: %s\n%s", message, usage_line);
    return 2;
}

int help() {
    std::fputs(usage_line, stdout);
    std::fputs(
        "Writes small PDF documents into DIR, the same bytes on every run: vector paths, text\n"
        "operators, many fonts, inline images, filter chains, large JPEGs, rotated pages, a\n"
        "nested outline, every CCITT coding, and documents damaged or unusual on purpose.\n"
        "  --out DIR   the folder (made when missing)\n"
        "  --help      this text\n",
        stdout);
    // Output may sit in the buffer until the flush, so a full disk or closed pipe shows only here.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Written beside the file and renamed over it, so that a failed write leaves the old one.
bool write_file(const std::filesystem::path& path, const std::string& data) {
    // The same folder as the target, so the rename stays within one file system.
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing first flushes the last bytes, so the one test below covers a failed open, write
        // or close.
        out.close();
        if (!out) {
            // The result is already false; an error while removing the partial file adds nothing.
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return help();
        // An --out without a value falls through to the usage message; when it is repeated, the
        // last one counts.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            return usage(("unknown or incomplete argument: " + arg).c_str());
        }
    }
    if (out.empty()) return usage("--out is needed");
    try {
        std::filesystem::create_directories(out);
        // All documents are made in memory before the first is written, so an exception while
        // making them leaves existing ones unchanged.
        const auto documents = mkpdftest::make_test_documents();
        for (const auto& [name, bytes] : documents)
            if (!write_file(std::filesystem::path(out) / name, bytes)) {
                std::fprintf(stderr, "mkpdftest: cannot write %s\n",
                             (std::filesystem::path(out) / name).c_str());
                // Stops at the first failure; documents written before it stay in the folder.
                return 1;
            }
        std::printf("mkpdftest: %zu documents in %s\n", documents.size(), out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkpdftest: %s\n", e.what());
        return 1;
    }
    return 0;
}
