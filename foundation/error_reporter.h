#pragma once
// The global report operation: shows an error by severity and answers
// 0 (quit), 1 (retry) or 2 (continue).

#include "foundation/string.h"

class zErrorReporter {
public:
    virtual ~zErrorReporter();
    virtual int report(const zString& text, int severity);
};

enum zReportAnswer { z_answer_quit = 0, z_answer_retry = 1, z_answer_continue = 2 };

// The reporter every catch site uses. It always exists; tests may put another in
// its place (null restores the built-in one) and get the previous one back.
zErrorReporter& error_reporter();
zErrorReporter* set_error_reporter(zErrorReporter* reporter);
