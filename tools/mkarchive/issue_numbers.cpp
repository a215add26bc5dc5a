/*
 * Derives names, titles, discs and dates from an issue number by arithmetic and fixed tables, so
 * the same number gives the same answer wherever it is asked. The functions tell three kinds of
 * number apart: the manual, the main issues and the sister issues, which is_sister recognises by
 * their size.
 */
#include "tools/mkarchive/issue_numbers.h"

#include <cstdio>

namespace mkarchive {

bool is_sister(uint32_t number) {
    return number > 99999;
}

std::vector<uint32_t> all_issue_numbers() {
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= 250; ++n) numbers.push_back(n);
    for (uint32_t n : {100101u, 100102u, 100103u, 100104u, 100105u, 100201u, 100202u})
        numbers.push_back(n);
    return numbers;
}

std::string issue_file_name(uint32_t number) {
    char buf[40];
    if (number == kManualNumber) return "Manual.pdf";
    // Taking off 100000 leaves volume and number as three digits, so 100102 becomes "Qvnx102.pdf".
    if (is_sister(number))
        std::snprintf(buf, sizeof buf, "Qvnx%u.pdf", number - 100000);
    else
        std::snprintf(buf, sizeof buf, "Vlxq%03u.pdf", number);
    return buf;
}

std::string issue_long_title(uint32_t number) {
    char buf[48];
    if (number == kManualNumber) return "Online Manual";
    if (is_sister(number)) {
        uint32_t m = number - 100000;
        // The hundreds digit is the volume: 100102 gives m = 102, volume 1, issue 2, and 100201
        // gives volume 2, issue 1.
        uint32_t volume = m < 200 ? 1 : 2;
        uint32_t issue = m < 200 ? m - 100 : m - 200;
        std::snprintf(buf, sizeof buf, "The Quenfold Review Vol %u #%u", volume, issue);
    } else {
        std::snprintf(buf, sizeof buf, "Vellix Magazine #%03u", number);
    }
    return buf;
}

std::string cover_picture_name(uint32_t number) {
    char buf[40];
    if (number == kManualNumber) return "covermanual.bmp";
    if (is_sister(number))
        std::snprintf(buf, sizeof buf, "coverq%u.bmp", number - 100000);
    else
        std::snprintf(buf, sizeof buf, "cover%03u.bmp", number);
    return buf;
}

uint32_t issue_cd(uint32_t n) {
    if (n < 81) return 1;
    if (n <= 140) return 2;
    if (n <= 188) return 3;
    if (n <= 236) return 4;
    if (n <= 250) return 5;
    // Sister issues lie above all the ranges and end up here, on disc 1. The manual, number 0, is
    // caught by the first test.
    return 1;
}

const std::vector<YearGroup>& year_groups() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<YearGroup> groups = {
        {1976, 1, 4},     {1977, 5, 11},    {1978, 12, 21},   {1979, 22, 32},   {1980, 33, 44},
        {1981, 45, 56},   {1982, 57, 68},   {1983, 69, 80},   {1984, 81, 92},   {1985, 93, 104},
        {1986, 105, 116}, {1987, 117, 128}, {1988, 129, 140}, {1989, 141, 152}, {1990, 153, 164},
        {1991, 165, 176}, {1992, 177, 188}, {1993, 189, 200}, {1994, 201, 212}, {1995, 213, 224},
        {1996, 225, 236}, {1997, 237, 242}, {1998, 243, 250},
    };
    return groups;
}

std::string issue_date(uint32_t number) {
    int year = 1975, month = 1;
    if (number == kManualNumber) {
        year = 1999;
    } else if (is_sister(number)) {
        // Quarterly, before the main magazine began.
        static const uint32_t order[] = {100101, 100102, 100103, 100104, 100105, 100201, 100202};
        // Each step is three months from January 1974: i = 4 gives 12 months, January 1975, and i
        // = 6 gives 18, July 1975.
        for (int i = 0; i < 7; ++i)
            if (order[i] == number) {
                year = 1974 + (i * 3) / 12;
                month = 1 + (i * 3) % 12;
            }
    } else {
        for (const YearGroup& g : year_groups()) {
            if (number < g.first || number > g.last) continue;
            int count = static_cast<int>(g.last - g.first + 1);
            int index = static_cast<int>(number - g.first);
            year = g.year;
            // Spreads the year's issues evenly and puts the last one in December. Four issues give
            // months 3, 6, 9 and 12; seven give 1, 3, 5, 6, 8, 10 and 12. A year of more than
            // twelve issues would start at month 0.
            month = 12 * (index + 1) / count;
        }
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-01", year, month);
    return buf;
}

std::string cd_label(uint32_t cd) {
    static const char* const labels[] = {"CD 1 (1-80 & QVN)", "CD 2 (81 - 140)", "CD 3 (141 - 188)",
                                         "CD 4 (189 - 236)", "CD 5 (237 - 250)"};
    // The disc must be 1 to 5, the range that issue_cd returns; the index is not checked.
    return labels[cd - 1];
}

}  // namespace mkarchive
