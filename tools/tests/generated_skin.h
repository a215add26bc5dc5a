// The skin the tests read: made once per build of the generator, paired with the tiny sample
// archive's browse.db, beside the tool in the build tree (as the generated archives are).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tests/generated_archive.h"
#include "tools/tests/test_support.h"

namespace generated_skin {

inline std::string mkskin_path() {
    if (const char* dir = std::getenv("VX_TOOLS_DIR")) {
        std::filesystem::path p = std::filesystem::path(dir) / "mkskin";
        if (std::filesystem::exists(p)) return p.string();
    }
#ifdef MKSKIN_PATH
    return MKSKIN_PATH;
#else
    return "mkskin";
#endif
}

// The browse.db the skin is paired with.
inline std::filesystem::path browse_db() {
    const std::filesystem::path archive = generated_archive::tiny_index();
    return archive.empty() ? std::filesystem::path() : archive / "browse.db";
}

namespace detail {

inline std::filesystem::path make() {
    namespace fs = std::filesystem;
    const fs::path browse = browse_db();
    if (browse.empty()) return {};
    const fs::path tool = mkskin_path();
    const fs::path dir = tool.parent_path() / "test-skins" / "tiny";
    fs::create_directories(dir.parent_path());
    // The archive's stamp stands for its browse.db.
    const std::string stamp = std::to_string(fs::file_size(tool)) + " " +
                              std::to_string(fs::last_write_time(tool).time_since_epoch().count()) +
                              " " + archive_test::read_file(browse.parent_path() / "stamp");

    generated_archive::detail::FileLock lock(dir.string() + ".lock");
    if (!lock.held()) {
        ADD_FAILURE() << "cannot lock " << dir << " for the generated skin";
        return {};
    }
    if (fs::exists(dir / "stamp") && archive_test::read_file(dir / "stamp") == stamp) return dir;

    const fs::path fresh = dir.string() + ".new";
    fs::remove_all(dir);
    fs::remove_all(fresh);
    const fs::path scratch = archive_test::make_temp_dir("generated-skin");
    archive_test::RunResult r = archive_test::run(
        {tool.string(), "--out", fresh.string(), "--browse", browse.string()}, scratch);
    fs::remove_all(scratch);
    if (r.status != 0 || !r.err.empty()) {
        ADD_FAILURE() << "mkskin answered " << r.status << ": " << r.err;
        return {};
    }
    std::ofstream(fresh / "stamp") << stamp;
    if (archive_test::read_file(fresh / "stamp") != stamp) {
        ADD_FAILURE() << "cannot write the stamp in " << fresh;
        return {};
    }
    fs::rename(fresh, dir);
    return dir;
}

}  // namespace detail

// The folder of the generated skin (vellix.pak, intro.pak, sounds, cursors, icon, a stamp),
// empty after a reported failure.
inline std::filesystem::path folder() {
    try {
        return detail::make();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot make the generated skin: " << e.what();
        return {};
    }
}

}  // namespace generated_skin
