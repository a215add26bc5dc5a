// Issue numbers of the archive and what follows from them: file names, titles, CDs, years.
// Main issues are 1 to 250; the sister magazine's are 100000 + 100 x volume + number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkarchive {

constexpr uint32_t kManualNumber = 0;  // the manual has no index entry

bool is_sister(uint32_t number);

// Every indexed issue: 1 to 250, then the seven sister issues.
std::vector<uint32_t> all_issue_numbers();

std::string issue_file_name(uint32_t number);  // "Vlxq007.pdf", "Qvnx102.pdf", "Manual.pdf"
std::string issue_long_title(
    uint32_t number);  // "Vellix Magazine #007", "The Quenfold Review Vol 1 #2"
std::string cover_picture_name(uint32_t number);
uint32_t issue_cd(uint32_t number);  // 1 to 5

struct YearGroup {
    int year;
    uint32_t first, last;
};
// The years of the main magazine with their issue ranges, in order.
const std::vector<YearGroup>& year_groups();

// Publication date as "YYYY-MM-DD".
std::string issue_date(uint32_t number);

// Label of each CD node in the browse tree (never four characters: those are year groups).
std::string cd_label(uint32_t cd);

}  // namespace mkarchive
