// The application object, the entry and the program's path and directory.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "app_test_support.h"
#include "foundation/exceptions.h"
#include "system/file.h"

namespace {

// Removes VX_PROGRAM_DIR after each test, even one that stopped at a failed assertion: the
// environment belongs to the whole process, and a value left behind would steer
// get_program_directory in later tests.
class ApplicationTest : public app_test::AppFixture {
protected:
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        AppFixture::TearDown();
    }
};

// Linux's /proc/self/exe link names the running binary, so the expected path comes from the system
// and not from the function under test.
std::string exe_path() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST_F(ApplicationTest, ProgramPathAndDirectory) {
    std::string path = exe_path();
    EXPECT_EQ(get_program_path(), path.c_str());
    // The + 1 keeps the slash: "/a/b/prog" gives "/a/b/".
    std::string directory = path.substr(0, path.rfind('/') + 1);
    EXPECT_EQ(get_program_directory(), directory.c_str());
}

TEST_F(ApplicationTest, ProgramDirectoryFromTheEnvironment) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // With or without a closing slash in the variable, the answer ends in exactly one.
    const Case cases[] = {{"/data/archive/", "/data/archive/"},
                          {"/data/archive", "/data/archive/"}};
    for (const Case& c : cases) {
        setenv("VX_PROGRAM_DIR", c.value, 1);
        EXPECT_EQ(get_program_directory(), c.expected) << c.value;
        // Built with the real program path, so the expected directory can only come from the
        // variable, not from splitting that path.
        zApplication application(nullptr, zString(), get_program_path());
        EXPECT_EQ(application.get_module_directory(), c.expected) << c.value;
    }
    // The path itself stays the program's.
    EXPECT_EQ(get_program_path(), exe_path().c_str());
}

TEST_F(ApplicationTest, ModuleNameAndDirectory) {
    // The path is split at its last slash: the name keeps no directory, and the directory keeps
    // its closing slash.
    zApplication application(nullptr, zString("-x"), zString("/opt/vellix/VellixArchive"), 1, 0);
    EXPECT_EQ(application.get_module_name(), "VellixArchive");
    EXPECT_EQ(application.get_module_directory(), "/opt/vellix/");
    EXPECT_EQ(application.get_class_id(), 86);
    EXPECT_EQ(application.get_class_name(), "zApplication");
    EXPECT_TRUE(application.is_kind_of(3));
}

TEST_F(ApplicationTest, VersionsAndCopies) {
    // The instance is only compared by address here, so any local object serves.
    int marker = 0;
    zApplication application(&marker, zString("--run"), zString("/bin/prog"), 0, 0);
    // Set after construction, so the copy has to carry the object's present state and not just its
    // constructor arguments.
    application.set_major_version(1);
    application.set_minor_version(2);
    std::unique_ptr<zObjectBase> made(application.new_instance(1));
    auto* copy = static_cast<zApplication*>(made.get());
    EXPECT_EQ(copy->get_instance(), &marker);
    EXPECT_EQ(copy->get_command_line(), "--run");
    EXPECT_EQ(copy->get_program_file().get_path(), "/bin/prog");
    EXPECT_EQ(copy->get_major_version(), 1);
    EXPECT_EQ(copy->get_minor_version(), 2);
}

TEST_F(ApplicationTest, EntryBuildsTheGlobalsInOrderAndRunsTheApplication) {
    int instance = 0;
    // Shows that the function was called at all; otherwise the expectations inside it would be
    // skipped without a failure.
    bool ran = false;
    // Read before the entry runs, because making the default class uses up this number: if it is
    // 5, the class must be named "zWinClass5". The fixture's own class was made earlier, in SetUp.
    unsigned first_generated = zWindowClass::next_generated_number();
    int code = vx_entry(&instance, zString("a b"), [&](zApplication& application) {
        ran = true;
        EXPECT_EQ(&application, get_application());
        EXPECT_EQ(application.get_instance(), &instance);
        EXPECT_EQ(application.get_command_line(), "a b");
        EXPECT_EQ(application.get_program_file().get_path(), exe_path().c_str());
        EXPECT_EQ(application.get_major_version(), 0);
        EXPECT_EQ(application.get_minor_version(), 0);
        zWindowClass* default_class = get_default_window_class();
        EXPECT_NE(default_class, nullptr);
        // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in a lambda that
        // returns int, so null is kept out by hand.
        if (default_class != nullptr) {
            EXPECT_TRUE(default_class->is_registered());
            EXPECT_EQ(default_class->get_name(),
                      zString(64, "zWinClass%u", first_generated).c_str());
            vxp::WindowClassInfo info;
            EXPECT_TRUE(vxp::get_window_class_info(default_class->get_name().c_str(), info));
            EXPECT_EQ(info.style, 0u);
            // A window without a class of its own gets the default one.
            app_test::ProbeWindow window(nullptr);
            EXPECT_EQ(window.get_window_class_name(), default_class->get_name());
        }
        // The table of control classes lives for the run.
        EXPECT_NE(control_window_class(z_vanilla_class), nullptr);
        EXPECT_EQ(application_instance(), &instance);
        // Differs from 0 and from the 1 that an exception gives, so the code checked below must be
        // the function's own result.
        return 7;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(control_window_class(z_vanilla_class), nullptr);
    // The application object outlives the run, unlike the table of control classes, and stays
    // reachable through get_application.
    ASSERT_NE(get_application(), nullptr);

    // A second entry replaces the application object and the default class.
    vxp::reset_window_system();
    ASSERT_TRUE(vxp::claim_gui_thread());
    zWindowClass* first_class = get_default_window_class();
    EXPECT_EQ(vx_entry(nullptr, zString(),
                       [&](zApplication& application) {
                           EXPECT_EQ(application.get_command_line(), "");
                           return 0;
                       }),
              0);
    EXPECT_NE(get_default_window_class(), first_class);
}

TEST_F(ApplicationTest, DefaultInstanceIsMadeFromTheGlobalApplication) {
    int instance = 0;
    // Leaves its application behind as the global one, which new_instance(0) takes the instance
    // and command line from.
    vx_entry(&instance, zString("cmd"), [](zApplication& application) {
        application.set_major_version(1);
        return 0;
    });
    // The instance, command line and path all differ from the global application's, so a field
    // taken from this object would show.
    zApplication other(nullptr, zString("other"), zString("/x/y"), 3, 4);
    std::unique_ptr<zObjectBase> made(other.new_instance(0));
    auto* fresh = static_cast<zApplication*>(made.get());
    EXPECT_EQ(fresh->get_instance(), &instance);
    EXPECT_EQ(fresh->get_command_line(), "cmd");
    EXPECT_EQ(fresh->get_program_file().get_path(), exe_path().c_str());
    // Neither the 1 set on the global application nor the 3 and 4 given to the other object: the
    // versions start again at 0.
    EXPECT_EQ(fresh->get_major_version(), 0);
    EXPECT_EQ(fresh->get_minor_version(), 0);
}

// The outermost handler.
struct EntryCase {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool throw_simple;  // else a thrown zString
    const char* expected_text;
    int expected_severity;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EntryCase; without it a failure would print the struct as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryReport : public ApplicationTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryReport, RunEndingInAnExceptionIsReported) {
    const EntryCase& c = GetParam();
    // Whatever the answer, the entry ends.
    reporter.script(z_answer_retry);
    // Would reach 2 if the scripted retry answer made the entry run the function again.
    int calls = 0;
    // The return type is spelled out because each path throws; it would otherwise be deduced as
    // void.
    int code = vx_entry(nullptr, zString(), [&](zApplication&) -> int {
        ++calls;
        if (c.throw_simple) throw zSimpleEx(zString("zTest::run - failed"), 4);
        // This text must not reach the report, which carries the fixed sentence and severity 3
        // instead.
        throw zString("raw");
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, 1);
    std::vector<app_test::Report> reports = reporter.reports();
    // Has to stop the test on a mismatch, since the next lines read reports[0].
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, c.expected_text);
    EXPECT_EQ(reports[0].severity, c.expected_severity);
    // The control classes are taken down on this way out too, as after a normal return.
    EXPECT_EQ(control_window_class(z_vanilla_class), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Throws, EntryReport,
                         ::testing::Values(EntryCase{"exception_reports_itself", true,
                                                     "zTest::run - failed", 4},
                                           EntryCase{"anything_else_is_unexpected", false,
                                                     "An unexpected exception has occured...", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// SetUp installed the scripted reporter, and both accessors must lead to that same object.
TEST_F(ApplicationTest, ErrorReporterIsTheGlobalOne) {
    EXPECT_EQ(&get_error_reporter(), &reporter);
    EXPECT_EQ(&get_error_reporter(), &error_reporter());
}

TEST_F(ApplicationTest, QuitSetsTheFlagAndPostsTheQuitMessage) {
    // Holds because the fixture resets the quit state, which would otherwise carry over from an
    // earlier test in the process.
    EXPECT_FALSE(is_quitting());
    quit();
    EXPECT_TRUE(is_quitting());
    vxp::Message message;
    // The empty handle and the 0, 0 range filter nothing out, so the quit message is found
    // although it belongs to no window.
    ASSERT_TRUE(vxp::peek_message(message, vxp::WindowHandle{}, 0, 0, vxp::pm::remove));
    EXPECT_EQ(message.code, vxp::msg::quit);
    EXPECT_EQ(message.wparam, 0u);
}

}  // namespace
