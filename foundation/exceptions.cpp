/*
 * Turns exceptions into a text and a severity and passes both to a zErrorReporter, whose answer
 * returns to the catch site unchanged. The coded kinds store just numbers when thrown and look up
 * their text when reported. Some codes have no text and answer continue without reaching the
 * reporter.
 */
#include "foundation/exceptions.h"

#include <cerrno>

#include "foundation/error_reporter.h"

zExceptionBase::~zExceptionBase() = default;

// ---- zSimpleEx

zSimpleEx::zSimpleEx(const zString& message, int severity)
    : message_(message), severity_(severity) {}

zSimpleEx::zSimpleEx(const zSimpleEx& other)
    : zExceptionBase(other), message_(other.message_), severity_(other.severity_) {}

zSimpleEx::~zSimpleEx() = default;

int zSimpleEx::report(zErrorReporter& reporter) const {
    return reporter.report(message_, severity_);
}

// ---- zStringEx

const char* zStringEx::text_of(int code) {
    // Unlisted codes still get a text, so the result is never null, unlike zDataBlockEx::text_of.
    switch (code) {
        case 1:
            return "String allocation failure";
        case 2:
            return "String is too long";
        case 3:
            return "String invalid parameters";
        default:
            return "String test object";
    }
}

int zStringEx::severity_of(int code) {
    // Must be kept in step with text_of: an allocation failure is fatal (4), invalid parameters
    // are a warning (2), and everything else, including unlisted codes, is an error (3).
    switch (code) {
        case 1:
            return 4;
        case 3:
            return 2;
        default:
            return 3;
    }
}

int zStringEx::report(zErrorReporter& reporter) const {
    return reporter.report(zString(text_of(code_)), severity_of(code_));
}

// ---- zBoyerMooreEx

int zBoyerMooreEx::report(zErrorReporter& reporter) const {
    // Severity 4 makes the built-in reporter show a fatal box, whose OK answers quit.
    return reporter.report(zString("Boyer-Moore allocation failure"), 4);
}

// ---- zDataBlockEx

const char* zDataBlockEx::text_of(int code) {
    switch (code) {
        case 0:
            return "zDataBlock - memory alloc failed.";
        case 1:
            return "zDataBlock - unexpected id signature.";
        case 2:
            return "zDataBlock - invalid arguments.";
        case 3:
            return "zDataBlock - invalid buffer index.";
        case 4:
            return "zDataBlock - NULL input buffer for.";
        default:
            return nullptr;
    }
}

int zDataBlockEx::report(zErrorReporter& reporter) const {
    const char* text = text_of(code_);
    // A code outside the table is not shown to the user; the catch site is told to continue.
    if (text == nullptr) return z_answer_continue;
    return reporter.report(zString(text), 3);
}

// ---- zFileEx

zFileEx::zFileEx(int code) : code_(code), error_number_(errno) {}

const char* zFileEx::text_of(int code) {
    // Code 5 has no entry and gets the general text, like any unlisted code.
    switch (code) {
        case 0:
            return "File System has not been instantiated.";
        case 1:
            return "File name is too long.";
        case 2:
            return "Error seeking through file.";
        case 3:
            return "File size is too big - unsupported at this time";
        case 4:
            return "Error opening file.";
        case 6:
            return "Error reading from file.";
        case 7:
            return "Error writing to file.";
        case 8:
            return "Ran out of memory during file operation.";
        case 9:
            return "Error truncating file.";
        case 10:
            return "Unable to lock the file";
        case 11:
            return "Unable to unlock the file";
        case 12:
            return "Unable to close the file";
        default:
            return "Error with file";
    }
}

zString zFileEx::get_text() const {
    // Code 4 with error number 2 gives "Error opening file. 2".
    return zString(256, "%s %d", text_of(code_), error_number_);
}

int zFileEx::report(zErrorReporter& reporter) const {
    return reporter.report(get_text(), 3);
}

// ---- zLinkedListEx

int zLinkedListEx::report(zErrorReporter& reporter) const {
    // Only code 0 has a text; other codes continue silently.
    if (code_ != 0) return z_answer_continue;
    return reporter.report(zString("zLinkedList memory allocation failed."), 3);
}
