// "browse.db": the archive tree as a data file. The root node holds its label, the manual's
// leaf, then one node per CD; a CD holds its year groups (four-character labels) and, on CD 1,
// a node of the sister magazine's issues; a year holds its issues' leaves with their articles.
#pragma once

#include <string>

#include "tools/mkarchive/archive_plan.h"

namespace mkarchive {

std::string browse_db(const ArchivePlan& plan);

}  // namespace mkarchive
