// Makes the whole sample archive: composes every document (in parallel, each from its own
// random streams, so the output does not depend on the number of threads), writes the PDFs and
// cover pictures, then the index files, the browse tree and the ground truth.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mkarchive/archive_plan.h"

namespace mkarchive {

// Where the documents go. flat: every PDF in the output folder. cd_folders: the five discs side by
// side, DIR/CD1 to DIR/CD5, each holding its issues in a Mags folder as a disc does under its root
// (the manual on CD 1); the program's files stay in DIR.
enum class ArchiveLayout { flat, cd_folders };

// "CD1" to "CD5": the folder of a disc in the cd_folders layout.
std::string cd_folder_name(uint32_t cd);
// The folder that holds the document of the issue (0: the manual) in the layout.
std::string document_folder(const std::string& out_dir, ArchiveLayout layout, uint32_t number);

struct GeneratorOptions {
    std::string out_dir;
    ArchiveSize size = ArchiveSize::tiny;
    uint64_t seed = 1;
    bool index_only = false;  // no PDFs
    bool pdfs = false;        // PDFs for the full size too
    int threads = 0;          // 0: one per processor
    ArchiveLayout layout = ArchiveLayout::flat;
    std::string word_list = "/usr/share/dict/american-english";
};

struct GeneratorSummary {
    size_t documents = 0, pdfs = 0, pages = 0, words = 0, symbols = 0;
};

// Throws std::runtime_error on any failure (unreadable word list, unwritable output).
GeneratorSummary generate_archive(const GeneratorOptions& options);

}  // namespace mkarchive
