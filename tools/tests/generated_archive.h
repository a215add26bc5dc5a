// The tiny sample archives the tests read, each made once per build of the
// generator, beside the tool in the build tree. Tests run in parallel processes:
// one makes the archive under a lock while the others wait for it, and a stamp
// (the tool's size and time, the arguments) says whether a folder left there is
// still the tool's current output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tests/test_support.h"

namespace generated_archive {

// cd_folders: with PDFs, on five disc folders (mkarchive --layout cds).
enum class Contents { index_only, with_pdfs, cd_folders };

namespace detail {

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

inline std::filesystem::path make(const std::string& seed, Contents contents) {
    namespace fs = std::filesystem;
    const fs::path tool = archive_test::mkarchive_path();
    const std::string name = "tiny-seed" + seed +
                             (contents == Contents::index_only   ? "-index"
                              : contents == Contents::cd_folders ? "-cds"
                                                                 : "");
    const fs::path dir = tool.parent_path() / "test-archives" / name;
    fs::create_directories(dir.parent_path());

    const fs::path fresh = dir.string() + ".new";
    std::vector<std::string> args = {tool.string(), "--out", fresh.string(), "--size", "tiny",
                                     "--seed",      seed};
    if (contents == Contents::index_only) args.push_back("--index-only");
    if (contents == Contents::cd_folders) {
        args.push_back("--layout");
        args.push_back("cds");
    }
    std::string stamp = std::to_string(fs::file_size(tool)) + " " +
                        std::to_string(fs::last_write_time(tool).time_since_epoch().count());
    for (std::size_t i = 3; i < args.size(); ++i) stamp += " " + args[i];
    stamp += "\n";

    FileLock lock(dir.string() + ".lock");
    if (!lock.held()) {
        ADD_FAILURE() << "cannot lock " << dir << " for the generated archive";
        return {};
    }
    if (fs::exists(dir / "stamp") && archive_test::read_file(dir / "stamp") == stamp) return dir;

    fs::remove_all(dir);
    fs::remove_all(fresh);
    const fs::path scratch = archive_test::make_temp_dir("generated-archive");
    archive_test::RunResult r = archive_test::run(args, scratch);
    fs::remove_all(scratch);
    if (r.status != 0 || !r.err.empty()) {
        ADD_FAILURE() << "mkarchive answered " << r.status << ": " << r.err;
        return {};
    }
    // Written last and renamed with the folder: a folder with a stamp is whole.
    std::ofstream(fresh / "stamp") << stamp;
    if (archive_test::read_file(fresh / "stamp") != stamp) {
        ADD_FAILURE() << "cannot write the stamp in " << fresh;
        return {};
    }
    fs::rename(fresh, dir);
    return dir;
}

}  // namespace detail

// The folder of the tiny archive of this seed (its files and a file named "stamp"),
// empty after a reported failure.
inline std::filesystem::path folder(const std::string& seed, Contents contents) {
    try {
        return detail::make(seed, contents);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot make the generated archive: " << e.what();
        return {};
    }
}

inline const char* const index_seed = "11";
inline const char* const archive_seed = "7";

// The index files and browse tree, without PDFs: for the readers of the index.
inline std::filesystem::path tiny_index() {
    return folder(index_seed, Contents::index_only);
}

// Everything, the issue PDFs too: for the checks of the generator's output.
inline std::filesystem::path tiny_archive() {
    return folder(archive_seed, Contents::with_pdfs);
}

// The same archive as tiny_archive() with its documents on five disc folders,
// CD1/Mags to CD5/Mags: for the look-up of issue files and the disc prompt.
inline std::filesystem::path tiny_cd_archive() {
    return folder(archive_seed, Contents::cd_folders);
}

}  // namespace generated_archive
