/*
 * Checks zIni against real files in a temporary directory and compares exact bytes, so line ends,
 * comments and blank lines count as much as values. Tests write a file with put, call zIni, then
 * read the file back with get or ask zIni again. State passes between calls only through the file,
 * so one zIni object can serve many rewrites of it. The failure tests arm a single file system
 * failure just before a call and expect either the old content or the complete new one.
 */
#include "system/ini.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "system/application.h"

namespace {

class IniTest : public files_test::TempDirFixture {
protected:
    // The full path contains slashes, so zIni uses it as given; a bare "settings.ini" would become
    // "./settings.ini" in the working directory, outside the temporary one.
    zIni ini() const { return zIni(zString(path("settings.ini").c_str())); }
};

TEST(IniNames, BareNamesAreRelativeAndEmptyIsTheProgramsOwn) {
    struct Case {
        const char* given;
        const char* used;
    } cases[] = {
        {"settings.ini", "./settings.ini"},
        {"/x/settings.ini", "/x/settings.ini"},
        {"sub/settings.ini", "sub/settings.ini"},
        {"C:\\x\\settings.ini", "C:/x/settings.ini"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(zIni(zString(c.given)).get_file_name().c_str(), c.used) << c.given;
    std::string program = get_program_path().c_str();
    // A dot counts as the start of an extension only after the last slash: "/a/prog.exe" gives
    // "/a/prog.ini", while "/a.b/prog" gives "/a.b/prog.ini". With no dot at all, rfind returns
    // npos, the largest value, and substr then keeps the whole path.
    std::string expected =
        program.substr(
            0, program.rfind('.') > program.rfind('/') ? program.rfind('.') : program.size()) +
        ".ini";
    EXPECT_EQ(zIni(zString("")).get_file_name().c_str(), expected);
    // With 0 the new object ignores "a.ini" and falls back to the program's own file, just as an
    // empty name does; with 1 it carries the name over. The caller owns the result, hence the
    // unique_ptr.
    std::unique_ptr<zObjectBase> own(zIni(zString("a.ini")).new_instance(0));
    EXPECT_EQ(static_cast<zIni&>(*own).get_file_name().c_str(), expected);
    std::unique_ptr<zObjectBase> copy(zIni(zString("a.ini")).new_instance(1));
    EXPECT_STREQ(static_cast<zIni&>(*copy).get_file_name().c_str(), "./a.ini");
    EXPECT_EQ(copy->get_class_id(), 212);
    EXPECT_STREQ(copy->get_class_name().c_str(), "zIni");
}

TEST_F(IniTest, ReadingTable) {
    // The first match wins at both levels: "sounds=second" never replaces "on", and the second
    // [options] is not merged into the first, so "Late" counts as missing. Names match without
    // regard to case. Blanks around a value go first, then one matching pair of quotes, which is
    // why ' padded ' keeps its inner blanks and ""x"" keeps one pair.
    put("settings.ini",
        "; leading comment\r\n"
        "[Options]\r\n"
        "Sounds = on\r\n"
        "Empty=\r\n"
        "Minus=-1\r\n"
        "Mixed=12abc\r\n"
        "Word=abc\r\n"
        "Double=\"a b\"\r\n"
        "Single= ' padded ' \r\n"
        "Unmatched=\"x'\r\n"
        "Lone=\"\r\n"
        "Inner=a\"b\"c\r\n"
        "Twice=\"\"x\"\"\r\n"
        "QuotedNumber=\"42\"\r\n"
        "sounds=second\r\n"
        "[options]\r\n"
        "Late=ignored\r\n"
        "[Other]\r\n"
        "Count=7\r\n");
    // The number comes from the leading digits of the text: "12abc" gives 12 and "abc" gives 0. A
    // missing key gives -1, the same as the stored "-1" of "Minus", so only the text "NuLl" tells
    // those two apart.
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        int number;
    } cases[] = {
        {"Options", "Sounds", "on", 0},        {"OPTIONS", "SOUNDS", "on", 0},
        {"Options", "Empty", "", 0},           {"Options", "Minus", "-1", -1},
        {"Options", "Mixed", "12abc", 12},     {"Options", "Word", "abc", 0},
        {"Options", "Double", "a b", 0},       {"Options", "Single", " padded ", 0},
        {"Options", "Unmatched", "\"x'", 0},   {"Options", "Lone", "\"", 0},
        {"Options", "Inner", "a\"b\"c", 0},    {"Options", "Twice", "\"x\"", 0},
        {"Options", "QuotedNumber", "42", 42}, {"Options", "Missing", "NuLl", -1},
        {"Options", "Late", "NuLl", -1},       {"other", "count", "7", 7},
        {"Nowhere", "Count", "NuLl", -1},      {"Options", "; leading comment", "NuLl", -1},
    };
    zIni settings = ini();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The key is the first argument and the section the last; both are strings, so swapping
        // them would still compile.
        EXPECT_STREQ(settings.read_string(zString(c.key), zString(c.section)).c_str(), c.text);
        EXPECT_EQ(settings.read_int(zString(c.key), zString(c.section)), c.number);
    }
    EXPECT_STREQ(z_ini_null().c_str(), "NuLl");
    // A missing file reads like a missing key, without an error of its own.
    EXPECT_STREQ(
        zIni(zString(path("absent.ini").c_str())).read_string(zString("k"), zString("s")).c_str(),
        "NuLl");
}

TEST_F(IniTest, EachLineEndEndsALineAndStaysOnARewrite) {
    // A changed line keeps its own end, while an added line takes the end of the file's first
    // line: in "mixed" that is CR LF, although [B] itself ends in LF. The new line goes before
    // trailing blank lines, so the last CR there stays behind "c=3". In the last case [B] has no
    // end and must get one before "c=3" can follow.
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // once b is 9 in [A] and c is 3 in [B]
    } cases[] = {
        {"lone CR", "[A]\ra=1\rb=2\r[B]\r", "[A]\ra=1\rb=9\r[B]\rc=3\r"},
        {"LF", "[A]\na=1\nb=2\n[B]\n", "[A]\na=1\nb=9\n[B]\nc=3\n"},
        {"CR LF", "[A]\r\na=1\r\nb=2\r\n[B]\r\n", "[A]\r\na=1\r\nb=9\r\n[B]\r\nc=3\r\n"},
        {"mixed", "[A]\r\na=1\rb=2\n[B]\n\r", "[A]\r\na=1\rb=9\n[B]\nc=3\r\n\r"},
        {"CR before CR LF", "[A]\ra=1\r\r\nb=2\n[B]", "[A]\ra=1\r\r\nb=9\n[B]\rc=3\r"},
    };
    zIni settings = ini();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("settings.ini", c.before);
        EXPECT_STREQ(settings.read_string(zString("a"), zString("A")).c_str(), "1");
        EXPECT_STREQ(settings.read_string(zString("b"), zString("A")).c_str(), "2");
        EXPECT_TRUE(settings.write_string(zString("b"), zString("9"), zString("A")));
        EXPECT_TRUE(settings.write_string(zString("c"), zString("3"), zString("B")));
        EXPECT_EQ(get("settings.ini"), c.after);
        EXPECT_STREQ(settings.read_string(zString("a"), zString("A")).c_str(), "1");
    }
}

TEST_F(IniTest, LongValuesAreCut) {
    put("settings.ini", "[s]\nk=" + std::string(2000, 'v') + "\n");
    EXPECT_EQ(ini().read_string(zString("k"), zString("s")).length(), 1023u);
}

TEST_F(IniTest, ReadIntWithDefaultWritesOnlyWhenMissing) {
    put("settings.ini", "[Options]\nMinus=-1\n");
    zIni settings = ini();
    EXPECT_EQ(settings.read_int(zString("Flag"), 5, zString("Options")), 5);
    // The default is stored as well as returned, so a later read finds 5 in the file.
    EXPECT_EQ(get("settings.ini"), "[Options]\nMinus=-1\nFlag=5\n");
    // A stored -1 is the caller's value, not a missing one.
    EXPECT_EQ(settings.read_int(zString("Minus"), 5, zString("Options")), -1);
    EXPECT_EQ(get("settings.ini"), "[Options]\nMinus=-1\nFlag=5\n");
    EXPECT_EQ(settings.read_int(zString("Fresh"), 9, zString("New")), 9);
    // This overload has no default and would answer -1 for a missing key, so 9 proves that both
    // the section and the key were written.
    EXPECT_EQ(settings.read_int(zString("Fresh"), zString("New")), 9);
}

TEST_F(IniTest, WritesKeepOtherLinesAndComments) {
    put("settings.ini",
        "; keep me\r\n"
        "[A]\r\n"
        "x=1\r\n"
        "; inside\r\n"
        "\r\n"
        "[B]\r\n"
        "y=2\r\n");
    zIni settings = ini();
    // The key's line is rewritten in the caller's spelling, x=1 becoming X=10, but the header
    // stays [A] although "a" was asked for.
    EXPECT_TRUE(settings.write_string(zString("X"), zString("10"), zString("a")));
    // A new key goes after the last line of its section that is not blank, here "; inside", so the
    // empty line still separates [A] from [B].
    EXPECT_TRUE(settings.write_string(zString("z"), zString("3"), zString("A")));
    EXPECT_TRUE(settings.write_string(zString("w"), zString("new"), zString("C")));
    EXPECT_EQ(get("settings.ini"),
              "; keep me\r\n"
              "[A]\r\n"
              "X=10\r\n"
              "; inside\r\n"
              "z=3\r\n"
              "\r\n"
              "[B]\r\n"
              "y=2\r\n"
              "[C]\r\n"
              "w=new\r\n");
    EXPECT_STREQ(settings.read_string(zString("x"), zString("A")).c_str(), "10");
}

TEST_F(IniTest, WritingCreatesTheFile) {
    zIni settings = ini();
    EXPECT_TRUE(settings.write_string(zString("k"), zString("v"), zString("S")));
    // A new file has no line end to follow, so LF is used.
    EXPECT_EQ(get("settings.ini"), "[S]\nk=v\n");
    // Missing directories are not created; the write fails and says so by its return value.
    zIni nowhere(zString(path("no/dir/x.ini").c_str()));
    EXPECT_FALSE(nowhere.write_string(zString("k"), zString("v"), zString("S")));
}

TEST_F(IniTest, TextsThatWouldAddLinesOrKeysAreRefused) {
    put("settings.ini", "[S]\nk=v\n");
    // Each text would change the structure of the file if written as it stands: the value
    // "a\r\nevil=1" would add a second key, and the key "a=b" would give "a=b=v", where the key's
    // end is lost.
    struct Case {
        const char* key;
        const char* value;
        const char* section;
    } cases[] = {
        {"k", "a\r\nevil=1", "S"},
        {"k", "a\nb", "S"},
        {"k", "a\rb", "S"},
        {"a=b", "v", "S"},
        {"a]", "v", "S"},
        {"k\n", "v", "S"},
        {"k", "v", "S]\n[T"},
        {"k", "v", "S\r"},
        {"", "v", "S"},
        // Names the reader could never find again.
        {" k", "v", "S"},
        {"k ", "v", "S"},
        {"\tk", "v", "S"},
        {"k\t", "v", "S"},
        {" ", "v", "S"},
        {";k", "v", "S"},
        {"[k", "v", "S"},
        {"k", "v", " S"},
        {"k", "v", "S "},
        {"k", "v", "\tS"},
        {"k", "v", "S\t"},
    };
    zIni settings = ini();
    for (const Case& c : cases)
        EXPECT_FALSE(settings.write_string(zString(c.key), zString(c.value), zString(c.section)))
            << c.key << "|" << c.value << "|" << c.section;
    // One comparison covers the whole table, since nothing restores the file between the cases.
    EXPECT_EQ(get("settings.ini"), "[S]\nk=v\n");
}

TEST_F(IniTest, DeletingSections) {
    put("settings.ini", "[A]\na=1\n[B]\nb=2\n; note\n[C]\nc=3\n");
    zIni settings = ini();
    // A section runs from its header to the next one, so "; note" goes with [B] even though it
    // stands directly above [C].
    EXPECT_TRUE(settings.delete_section(zString("b")));
    EXPECT_EQ(get("settings.ini"), "[A]\na=1\n[C]\nc=3\n");
    // Deleting what is not there counts as success, and for an absent file it must not create one.
    EXPECT_TRUE(settings.delete_section(zString("Missing")));
    EXPECT_EQ(get("settings.ini"), "[A]\na=1\n[C]\nc=3\n");
    EXPECT_TRUE(zIni(zString(path("absent.ini").c_str())).delete_section(zString("A")));
    EXPECT_FALSE(exists("absent.ini"));
}

// Each call of a rewrite failed in turn: the read before it (open, read,
// close), then the replacement.
std::vector<files_test::WriteStep> rewrite_steps() {
    using vxp::fs::FailPoint;
    // Failing while still reading must leave the old file and give no report, so both flags are
    // false.
    std::vector<files_test::WriteStep> steps = {
        {"open for reading", FailPoint::open, 0, false, false},
        {"read", FailPoint::read, 0, false, false},
        {"close after reading", FailPoint::close, 0, false, false},
    };
    for (const files_test::WriteStep& step : files_test::replacement_steps(1))
        steps.push_back(step);
    return steps;
}

TEST_F(IniTest, EachStepOfAChangeLeavesTheOldOrTheNewFile) {
    const std::string old_text = "; note\n[S]\nk=v\nn=7\n[T]\nt=1\n";
    // The "default" change calls read_int but expects its report under zIni::write_string, because
    // a missing key's default is stored through that method.
    struct Change {
        const char* what;
        const char* context;
        std::function<bool(const zIni&)> make;
        std::string new_text;
        bool answers_anyway;
    } changes[] = {
        {"write", "zIni::write_string",
         [](const zIni& ini) { return ini.write_string(zString("k"), zString("w"), zString("S")); },
         "; note\n[S]\nk=w\nn=7\n[T]\nt=1\n", false},
        {"delete", "zIni::delete_section",
         [](const zIni& ini) { return ini.delete_section(zString("S")); }, "; note\n[T]\nt=1\n",
         false},
        {"default", "zIni::write_string",
         [](const zIni& ini) { return ini.read_int(zString("d"), 5, zString("T")) == 5; },
         "; note\n[S]\nk=v\nn=7\n[T]\nt=1\nd=5\n", true},
    };
    for (const Change& change : changes) {
        for (const files_test::WriteStep& step : rewrite_steps()) {
            SCOPED_TRACE(std::string(change.what) + ", failing: " + step.what);
            put("settings.ini", old_text);
            // Reports pile up over all the cases, so only the growth since this point is checked.
            std::size_t reports_before = reporter_.reports().size();
            // Armed after put, whose own file calls would otherwise use up the failure.
            vxp::fs::inject_failure(step.point, step.skip);
            bool answer = change.make(ini());
            // Disarmed before the checks, so that a failure the change never reached cannot hit
            // get.
            vxp::fs::inject_failure(vxp::fs::FailPoint::none);
            // The default is answered either way; only the file tells.
            EXPECT_EQ(answer, step.replaced || change.answers_anyway);
            EXPECT_EQ(get("settings.ini"), step.replaced ? change.new_text : old_text);
            // No temporary file may stay behind, whichever step failed.
            EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
            std::vector<app_test::Report> reports = reporter_.reports();
            EXPECT_EQ(reports.size(), reports_before + (step.warned ? 1 : 0));
            // EXPECT_EQ goes on after a mismatch, so the size is tested again before back() is
            // read; otherwise it could be an older report or an empty vector.
            if (step.warned && reports.size() > reports_before) {
                EXPECT_EQ(reports.back().text, files_test::system_text(change.context, EIO));
                EXPECT_EQ(reports.back().severity, 2);
            }
        }
    }
}

TEST_F(IniTest, UnreadableFileKeepsItsStoredValues) {
    put("settings.ini", "[S]\nk=7\n");
    zIni settings = ini();
    for (vxp::fs::FailPoint point :
         {vxp::fs::FailPoint::open, vxp::fs::FailPoint::read, vxp::fs::FailPoint::close}) {
        vxp::fs::inject_failure(point);
        // The read failed, so the key is not known to be missing.
        EXPECT_EQ(settings.read_int(zString("k"), 5, zString("S")), 5);
        EXPECT_EQ(get("settings.ini"), "[S]\nk=7\n");
        // The failure is spent by the first call that meets it, so it is armed again for the
        // second read.
        vxp::fs::inject_failure(point);
        EXPECT_STREQ(settings.read_string(zString("k"), zString("S")).c_str(), "NuLl");
    }
    // With no failure left, the stored 7 comes back, which shows that the default 5 was never
    // written over it.
    EXPECT_EQ(settings.read_int(zString("k"), 5, zString("S")), 7);
}

TEST_F(IniTest, NothingIsCached) {
    zIni settings = ini();
    put("settings.ini", "[S]\nk=first\n");
    EXPECT_STREQ(settings.read_string(zString("k"), zString("S")).c_str(), "first");
    // The file changes behind the same object, so the next read has to open it again to see
    // "second".
    put("settings.ini", "[S]\nk=second\n");
    EXPECT_STREQ(settings.read_string(zString("k"), zString("S")).c_str(), "second");
}

}  // namespace
