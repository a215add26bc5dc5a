#pragma once
// Issue numbers: 1 to 250 are the main magazine's issues, 100000 + 100 x volume +
// number the sister magazine's, 0 the manual. The number alone decides an issue's
// CD, its document name and its labels.

#include "foundation/object.h"
#include "foundation/string.h"

// Numbers above this are sister-magazine numbers.
inline constexpr zUInt32 vx_last_main_number = 99999;
inline constexpr zUInt32 vx_sister_base = 100000;

// The sister magazine's issues, in number order.
inline constexpr zUInt32 vx_sister_issue_numbers[] = {100101, 100102, 100103, 100104,
                                                      100105, 100201, 100202};

inline bool is_sister_issue_number(zUInt32 number) {
    return number > vx_last_main_number;
}

// The CD (1 to 5) that holds the issue.
zUInt32 issue_number_cd(zUInt32 number);
// "Vlxq%03u.pdf" or "Qvnx%u.pdf", relative to the archive path.
zString& issue_number_pdf_file_name(zString& out, zUInt32 number);
// "Vellix Magazine #%u" or "QVN #%u".
zString& issue_number_short_label(zString& out, zUInt32 number);
// "Vellix Magazine #%03u" or "The Quenfold Review Vol %u #%u".
zString& issue_number_long_title(zString& out, zUInt32 number);
// "Manual" for 0, "#N%u" for a sister number, else "#%u".
zString& issue_number_label(zString& out, zUInt32 number);
