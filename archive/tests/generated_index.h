// The index files of the tiny sample archive, for the tests that load a generated
// index (see tools/tests/generated_archive.h).
#pragma once

#include <filesystem>
#include <string>

#include "tools/tests/generated_archive.h"
#include "tools/tests/test_support.h"

namespace generated_index {

// The folder holding VXSearch.symbols, VXSearch.issues and browse.db (with a
// trailing '/'), or empty when the generator failed.
inline std::string folder() {
    const std::filesystem::path dir = generated_archive::tiny_index();
    return dir.empty() ? std::string() : dir.string() + "/";
}

}  // namespace generated_index
