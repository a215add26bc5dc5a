#pragma once
// Exceptions: every failure is thrown as one of these and knows how to report
// itself to the error reporter, whose answer (0 quit, 1 retry, 2 continue)
// decides what the catch site does next.

#include "foundation/string.h"

class zErrorReporter;

class zExceptionBase {
public:
    virtual ~zExceptionBase();
    virtual int report(zErrorReporter& reporter) const = 0;
};

class zSimpleEx : public zExceptionBase {
public:
    zSimpleEx(const zString& message, int severity);
    zSimpleEx(const zSimpleEx& other);
    ~zSimpleEx() override;
    int report(zErrorReporter& reporter) const override;

    const zString& get_message() const { return message_; }
    int get_severity() const { return severity_; }

private:
    zString message_;
    int severity_;
};

class zStringEx : public zExceptionBase {
public:
    explicit zStringEx(int code) : code_(code) {}
    int report(zErrorReporter& reporter) const override;
    int get_code() const { return code_; }
    static const char* text_of(int code);
    static int severity_of(int code);

private:
    int code_;
};

class zBoyerMooreEx : public zExceptionBase {
public:
    int report(zErrorReporter& reporter) const override;
};

class zDataBlockEx : public zExceptionBase {
public:
    explicit zDataBlockEx(int code) : code_(code) {}
    int report(zErrorReporter& reporter) const override;
    int get_code() const { return code_; }
    // Null for a code outside the table.
    static const char* text_of(int code);

private:
    int code_;
};

class zFileEx : public zExceptionBase {
public:
    // Takes the error number at the throw: by the time the report runs, other
    // calls may have changed it.
    explicit zFileEx(int code);
    zFileEx(int code, int error_number) : code_(code), error_number_(error_number) {}
    int report(zErrorReporter& reporter) const override;
    int get_code() const { return code_; }
    int get_error_number() const { return error_number_; }
    static const char* text_of(int code);
    // The reported text: the code's text, a blank and the error number.
    zString get_text() const;

private:
    int code_;
    int error_number_;
};

class zLinkedListEx : public zExceptionBase {
public:
    explicit zLinkedListEx(int code) : code_(code) {}
    int report(zErrorReporter& reporter) const override;
    int get_code() const { return code_; }

private:
    int code_;
};
