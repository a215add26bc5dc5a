// The index files of a tiny sample archive, made once per build of the generator
// (under a lock, since the tests run in parallel) beside the tool in the build
// tree, for the tests that load a generated index.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/tests/test_support.h"

namespace generated_index {

inline const char* const seed = "11";

// The folder holding VXSearch.symbols and VXSearch.issues (with a trailing '/'),
// or empty when the generator failed.
inline std::string folder() {
    namespace fs = std::filesystem;
    const fs::path tool = archive_test::mkarchive_path();
    const fs::path dir = tool.parent_path() / "archive-test-index";
    const std::string stamp = std::to_string(fs::file_size(tool)) + " " +
                              std::to_string(fs::last_write_time(tool).time_since_epoch().count()) +
                              " seed " + seed + "\n";
    int lock = open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return {};
    std::string result = dir.string() + "/";
    if (!fs::exists(dir / "stamp") || archive_test::read_file(dir / "stamp") != stamp) {
        fs::remove_all(dir);
        fs::path fresh = dir.string() + ".new";
        fs::remove_all(fresh);
        fs::create_directories(fresh);
        archive_test::RunResult r =
            archive_test::run({tool.string(), "--out", fresh.string(), "--size", "tiny", "--seed",
                               seed, "--index-only"},
                              fresh);
        if (r.status == 0) {
            std::ofstream(fresh / "stamp") << stamp;
            fs::rename(fresh, dir);
        } else {
            result.clear();
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return result;
}

}  // namespace generated_index
