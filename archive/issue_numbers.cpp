/*
 * Derives an issue's CD, file name and labels from its number alone. Sister numbers are told apart
 * by size and printed without their base of 100000.
 */
#include "archive/issue_numbers.h"

// Issue 80 is on CD 1, 81 and 140 on CD 2, 141 on CD 3. The manual (0) and sister numbers give CD
// 1.
zUInt32 issue_number_cd(zUInt32 n) {
    if (n < 81) return 1;
    if (n <= 140) return 2;
    if (n <= 188) return 3;
    if (n <= 236) return 4;
    if (n <= 250) return 5;
    return 1;
}

zString& issue_number_pdf_file_name(zString& out, zUInt32 n) {
    if (is_sister_issue_number(n))
        out = zString(32, "Qvnx%u.pdf", n - vx_sister_base);
    else
        out = zString(32, "Vlxq%03u.pdf", n);
    return out;
}

zString& issue_number_short_label(zString& out, zUInt32 n) {
    if (is_sister_issue_number(n))
        out = zString(32, "QVN #%u", n - vx_sister_base);
    else
        out = zString(32, "Vellix Magazine #%u", n);
    return out;
}

zString& issue_number_long_title(zString& out, zUInt32 n) {
    if (!is_sister_issue_number(n)) {
        out = zString(32, "Vellix Magazine #%03u", n);
        return out;
    }
    // For 100105, m is 105, giving volume 1 #5; 100202 gives volume 2 #2.
    zUInt32 m = n - vx_sister_base;
    zUInt32 volume = m < 200 ? 1 : 2;
    zUInt32 number = m < 200 ? m - 100 : m - 200;
    out = zString(32, "The Quenfold Review Vol %u #%u", volume, number);
    return out;
}

zString& issue_number_label(zString& out, zUInt32 n) {
    if (n == 0)
        out = zString("Manual");
    else if (is_sister_issue_number(n))
        out = zString(32, "#N%u", n - vx_sister_base);
    else
        out = zString(32, "#%u", n);
    return out;
}
