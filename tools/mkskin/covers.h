// The cover thumbnails the skin carries: one per issue leaf of browse.db, keyed by the picture
// name the leaf stores, so that the archive and the skin never disagree.
#pragma once

#include <string>
#include <vector>

namespace mkskin {

struct CoverEntry {
    std::string picture;     // the leaf's thumbnail string, as stored
    std::string issue_name;  // the leaf's name ("Vellix Magazine #007")
};

// Every issue leaf of a browse.db file's bytes, in file order. Throws std::runtime_error when
// the file is not a data file holding a tree of arrays and issue records.
std::vector<CoverEntry> covers_from_browse_db(const std::string& bytes);

// The same list from the sample archive generator's record of issues (the manual and every
// indexed issue), for a skin made without a browse.db.
std::vector<CoverEntry> covers_from_issue_record();

}  // namespace mkskin
