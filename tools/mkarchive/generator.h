// Makes the whole sample archive: composes every document (in parallel, each from its own
// random streams, so the output does not depend on the number of threads), writes the PDFs and
// cover pictures, then the index files, the browse tree and the ground truth.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mkarchive/archive_plan.h"

namespace mkarchive {

struct GeneratorOptions {
    std::string out_dir;
    ArchiveSize size = ArchiveSize::tiny;
    uint64_t seed = 1;
    bool index_only = false;  // no PDFs
    bool pdfs = false;        // PDFs for the full size too
    int threads = 0;          // 0: one per processor
    std::string word_list = "/usr/share/dict/american-english";
};

struct GeneratorSummary {
    size_t documents = 0, pdfs = 0, pages = 0, words = 0, symbols = 0;
};

// Throws std::runtime_error on any failure (unreadable word list, unwritable output).
GeneratorSummary generate_archive(const GeneratorOptions& options);

}  // namespace mkarchive
