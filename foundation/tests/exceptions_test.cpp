/*
 * Checks how exceptions turn into a message box and an answer. An exception's report passes its
 * text and severity to an error reporter, which picks caption, icon and buttons from the severity
 * and maps the user's choice to quit, retry or continue. The fixture swaps the real box for a
 * headless one that records requests and returns scripted choices. Both the box backend and the
 * reporter are global, so whatever a test installs has to be taken out again before it is
 * destroyed.
 */
#include "foundation/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/error_reporter.h"
#include "foundation/string.h"
#include "platform/message_box.h"

namespace {

using vxp::BoxButtons;
using vxp::BoxChoice;
using vxp::BoxIcon;

// Every test sees the boxes the reporter shows and scripts the user's answers.
class ReporterTest : public ::testing::Test {
protected:
    // TearDown has to put the earlier backend back because boxes_ dies with the fixture and the
    // global pointer would dangle.
    void SetUp() override { previous_ = vxp::set_message_box_backend(&boxes_); }
    void TearDown() override { vxp::set_message_box_backend(previous_); }

    // Asks for the global reporter on each call, so a replacement takes effect at once.
    int report(const zExceptionBase& failure) { return failure.report(error_reporter()); }

    vxp::HeadlessMessageBoxes boxes_;
    vxp::MessageBoxBackend* previous_ = nullptr;
};

struct BoxCase {
    int severity;
    const char* caption;
    BoxIcon icon;
    BoxButtons buttons;
    bool task_modal;
};

// Severities 2 and 3 differ in the caption alone. The values 7 and -1 look just like 4. Zero has
// no row because it shows no box.
const BoxCase box_cases[] = {
    {1, "Information", BoxIcon::information, BoxButtons::ok, false},
    {2, "Warning", BoxIcon::warning, BoxButtons::abort_retry_ignore, true},
    {3, "Error", BoxIcon::warning, BoxButtons::abort_retry_ignore, true},
    {4, "Fatal Error", BoxIcon::error, BoxButtons::ok, true},
    {7, "Fatal Error", BoxIcon::error, BoxButtons::ok, true},
    {-1, "Fatal Error", BoxIcon::error, BoxButtons::ok, true},
};

TEST_F(ReporterTest, BoxOfEachSeverity) {
    for (const BoxCase& c : box_cases) {
        SCOPED_TRACE(c.severity);
        boxes_.clear();
        error_reporter().report(zString("something happened"), c.severity);
        // Has to be an ASSERT: without a box, index 0 below would be out of range.
        ASSERT_EQ(boxes_.shown().size(), 1u);
        const vxp::BoxRequest& box = boxes_.shown()[0];
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, "something happened");
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.task_modal, c.task_modal);
    }
}

TEST_F(ReporterTest, SeverityZeroIsSilentAndContinues) {
    EXPECT_EQ(error_reporter().report(zString("quiet"), 0), z_answer_continue);
    EXPECT_EQ(report(zSimpleEx(zString("quiet"), 0)), z_answer_continue);
    EXPECT_TRUE(boxes_.shown().empty());
}

// The answer for each choice a box can come back with: the buttons it offers,
// a cancel, or a box that could not be shown (both continue).
TEST_F(ReporterTest, AnswerOfEachChoice) {
    const BoxChoice choices[] = {BoxChoice::ok,     BoxChoice::abort,  BoxChoice::retry,
                                 BoxChoice::ignore, BoxChoice::cancel, BoxChoice::failed};
    // Marks a button the box does not have. It must differ from the real answers: 0 for quit, 1
    // for retry and 2 for continue.
    constexpr int not_offered = -9;
    constexpr int n = not_offered;
    struct AnswerRow {
        int severity;
        int answers[6];  // in the order of choices above
    };
    // The same button can mean different things: ok continues at severity 1 and quits at 4. The
    // row for severity 2 reads abort 0, retry 1, ignore 2, then cancel and failed both 2.
    const AnswerRow rows[] = {
        {1, {2, n, n, n, 2, 2}},   {2, {n, 0, 1, 2, 2, 2}}, {3, {n, 0, 1, 2, 2, 2}},
        {4, {0, n, n, n, 2, 2}},   {7, {0, n, n, n, 2, 2}}, {-1, {0, n, n, n, 2, 2}},
        {-40, {0, n, n, n, 2, 2}},
    };
    for (const AnswerRow& row : rows) {
        for (int i = 0; i < 6; ++i) {
            if (row.answers[i] == not_offered) continue;
            SCOPED_TRACE(testing::Message() << "severity " << row.severity << " choice " << i);
            boxes_.clear();
            boxes_.script(choices[i]);
            EXPECT_EQ(error_reporter().report(zString("x"), row.severity), row.answers[i]);
            // Even a box that fails counts as one request and is not tried again.
            EXPECT_EQ(boxes_.shown().size(), 1u);
        }
    }
}

TEST_F(ReporterTest, FatalSimpleExQuitsAfterOk) {
    boxes_.script(BoxChoice::ok);
    EXPECT_EQ(report(zSimpleEx(zString("zThing - broken"), 7)), z_answer_quit);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Fatal Error");
    EXPECT_EQ(boxes_.shown()[0].text, "zThing - broken");
}

TEST_F(ReporterTest, SimpleExCopiesMessageAndSeverity) {
    zSimpleEx original(zString("zThing::step - failed"), 2);
    // The copy is the one reported below, so the box proves that text and severity were both
    // carried over.
    zSimpleEx copy(original);
    EXPECT_STREQ(copy.get_message().c_str(), "zThing::step - failed");
    EXPECT_EQ(copy.get_severity(), 2);
    boxes_.script(BoxChoice::retry);
    EXPECT_EQ(report(copy), z_answer_retry);
    EXPECT_EQ(boxes_.shown()[0].caption, "Warning");
    EXPECT_EQ(boxes_.shown()[0].text, "zThing::step - failed");
}

TEST_F(ReporterTest, CaughtByBaseReference) {
    // Not a valid answer, so a report that never ran would be noticed.
    int answer = -5;
    try {
        throw zSimpleEx(zString("zThing - thrown"), 3);
    } catch (const zExceptionBase& failure) {
        // The base reference keeps the thrown object whole, so report still finds the message of
        // the derived class.
        boxes_.script(BoxChoice::abort);
        answer = failure.report(error_reporter());
    }
    EXPECT_EQ(answer, z_answer_quit);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "zThing - thrown");
}

struct CodedCase {
    int code;
    const char* text;  // null: no box
    int severity;
};

// Checks the box a coded exception shows (or that it shows none and continues).
void expect_coded(vxp::HeadlessMessageBoxes& boxes, const zExceptionBase& failure,
                  const CodedCase& c) {
    boxes.clear();
    int answer = failure.report(error_reporter());
    // Rows without a text leave here, since the checks below need a box. For the others no choice
    // is scripted, so the answer is not checked.
    if (c.text == nullptr) {
        EXPECT_EQ(answer, z_answer_continue);
        EXPECT_TRUE(boxes.shown().empty());
        return;
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.text);
    // Anything but 2 or 3 is expected to be fatal, so a row with severity 1 would need its own
    // caption here.
    const char* caption = c.severity == 2 ? "Warning" : c.severity == 3 ? "Error" : "Fatal Error";
    EXPECT_EQ(boxes.shown()[0].caption, caption);
}

TEST_F(ReporterTest, StringExTexts) {
    // Codes 1 to 3 have their own text. The others tried fall back to the test text with severity
    // 3, so a string exception shows a box even for an unknown code.
    const CodedCase cases[] = {
        {0, "String test object", 3},    {1, "String allocation failure", 4},
        {2, "String is too long", 3},    {3, "String invalid parameters", 2},
        {4, "String test object", 3},    {-1, "String test object", 3},
        {1000, "String test object", 3},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.code);
        expect_coded(boxes_, zStringEx(c.code), c);
        EXPECT_STREQ(zStringEx::text_of(c.code), c.text);
        EXPECT_EQ(zStringEx::severity_of(c.code), c.severity);
    }
}

TEST_F(ReporterTest, StringExInvalidParametersRetries) {
    // Code 3 has severity 2, so its box offers retry and the caller learns that the user wants
    // another attempt.
    boxes_.script(BoxChoice::retry);
    EXPECT_EQ(report(zStringEx(3)), z_answer_retry);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Warning");
    EXPECT_EQ(boxes_.shown()[0].buttons, BoxButtons::abort_retry_ignore);
}

TEST_F(ReporterTest, BoyerMooreExIsFatal) {
    boxes_.script(BoxChoice::ok);
    EXPECT_EQ(report(zBoyerMooreEx()), z_answer_quit);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Fatal Error");
    EXPECT_EQ(boxes_.shown()[0].text, "Boyer-Moore allocation failure");
}

TEST_F(ReporterTest, DataBlockExTexts) {
    // Unlike string exceptions, the codes tried outside 0 to 4 have no text: they show nothing and
    // continue.
    const CodedCase cases[] = {
        {0, "zDataBlock - memory alloc failed.", 3},
        {1, "zDataBlock - unexpected id signature.", 3},
        {2, "zDataBlock - invalid arguments.", 3},
        {3, "zDataBlock - invalid buffer index.", 3},
        {4, "zDataBlock - NULL input buffer for.", 3},
        {5, nullptr, 0},
        {9, nullptr, 0},
        {-1, nullptr, 0},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.code);
        expect_coded(boxes_, zDataBlockEx(c.code), c);
    }
}

TEST_F(ReporterTest, LinkedListExTexts) {
    const CodedCase cases[] = {
        {0, "zLinkedList memory allocation failed.", 3},
        {1, nullptr, 0},
        {-1, nullptr, 0},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.code);
        expect_coded(boxes_, zLinkedListEx(c.code), c);
    }
}

TEST_F(ReporterTest, FileExTextsCarryTheErrorNumber) {
    // Codes 13 and -1 share the text of code 5, so an unknown file error still shows a box.
    const CodedCase cases[] = {
        {0, "File System has not been instantiated.", 3},
        {1, "File name is too long.", 3},
        {2, "Error seeking through file.", 3},
        {3, "File size is too big - unsupported at this time", 3},
        {4, "Error opening file.", 3},
        {5, "Error with file", 3},
        {6, "Error reading from file.", 3},
        {7, "Error writing to file.", 3},
        {8, "Ran out of memory during file operation.", 3},
        {9, "Error truncating file.", 3},
        {10, "Unable to lock the file", 3},
        {11, "Unable to unlock the file", 3},
        {12, "Unable to close the file", 3},
        {13, "Error with file", 3},
        {-1, "Error with file", 3},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The number follows after a space: code 4 gives "Error opening file. 28". A null text in
        // the table would break std::string here.
        std::string expected = std::string(c.text) + " 28";
        // Points into expected, which must stay alive and unchanged until the check is done.
        CodedCase with_number{c.code, expected.c_str(), c.severity};
        expect_coded(boxes_, zFileEx(c.code, 28), with_number);
    }
}

TEST_F(ReporterTest, FileExTakesErrnoWhenMadeNotWhenReported) {
    errno = 13;
    // With one argument the constructor reads errno at once, so the object must be made before
    // another call can change it.
    zFileEx failure(5);
    errno = 2;
    EXPECT_EQ(failure.get_error_number(), 13);
    boxes_.script(BoxChoice::ignore);
    EXPECT_EQ(report(failure), z_answer_continue);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "Error with file 13");
    EXPECT_EQ(boxes_.shown()[0].caption, "Error");
}

// Stands in for the global reporter: records and answers retry.
class RecordingReporter : public zErrorReporter {
public:
    int report(const zString& text, int severity) override {
        // Copies the characters, so the record does not depend on how long the caller keeps its
        // text.
        texts.emplace_back(text.c_str());
        severities.push_back(severity);
        return z_answer_retry;
    }
    std::vector<std::string> texts;
    std::vector<int> severities;
};

TEST_F(ReporterTest, ReplacementReporterTakesEveryReport) {
    RecordingReporter recorder;
    zErrorReporter* before = &error_reporter();
    // The result is the replacement installed before. Null means the built-in reporter was in use,
    // although error_reporter still gives a real object then.
    EXPECT_EQ(set_error_reporter(&recorder), nullptr);
    EXPECT_EQ(&error_reporter(), &recorder);
    EXPECT_EQ(report(zDataBlockEx(2)), z_answer_retry);
    EXPECT_EQ(report(zSimpleEx(zString("zThing - x"), 1)), z_answer_retry);
    // A code outside the table still asks nobody.
    EXPECT_EQ(report(zDataBlockEx(9)), z_answer_continue);
    // Null removes the replacement. This has to happen before recorder goes out of scope, or later
    // reports would reach a dead object.
    EXPECT_EQ(set_error_reporter(nullptr), &recorder);
    EXPECT_EQ(&error_reporter(), before);

    // Two of the three reports arrive, since code 9 is dropped before the reporter.
    ASSERT_EQ(recorder.texts.size(), 2u);
    EXPECT_EQ(recorder.texts[0], "zDataBlock - invalid arguments.");
    EXPECT_EQ(recorder.severities[0], 3);
    EXPECT_EQ(recorder.texts[1], "zThing - x");
    EXPECT_EQ(recorder.severities[1], 1);
    EXPECT_TRUE(boxes_.shown().empty());

    // The built-in one is back and shows boxes again.
    report(zDataBlockEx(2));
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

}  // namespace
