// The updater client against stand-ins for the external updater (one per way of answering):
// the section it writes, what the updater is given, the INI after each answer, a dead or
// silent updater, the missing updater's message, and the view's wait on the flags.

#include "app/updater.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/exceptions.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/tests/temp_directory.h"
#include "platform/tests/wait_probe.h"
#include "system/application.h"
#include "system/tests/app_test_support.h"

namespace {

namespace fs = std::filesystem;

// Serves as both the product name handed to the updater and the name of the INI section it shares
// with the client. has_section() and several expected texts spell the same name out, so a change
// here must be made there too.
const zString product("VellixArchive");

// Read in binary, so line ends are compared exactly as written. A file that cannot be opened gives
// an empty string rather than an error, so a failed comparison prints empty text when a stub never
// wrote its note.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the program directory at a fresh temporary folder, so the INI, the stubs' notes and the
// default updater path all land there. Message boxes go to a recording backend, which lets a test
// read them instead of blocking on them.
class UpdaterClient : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // getenv() returns a pointer into the environment, which the setenv() below may
        // invalidate. The old value is therefore copied into a string first.
        const char* old = std::getenv("VX_PROGRAM_DIR");
        had_program_dir_ = old != nullptr;
        if (had_program_dir_) old_program_dir_ = old;
        ::setenv("VX_PROGRAM_DIR", folder_.path().c_str(), 1);
        // The backend is handed a pointer to a member of this fixture. TearDown() must put the
        // previous one back before the member is destroyed.
        previous_boxes_ = vxp::set_message_box_backend(&boxes_);
    }
    void TearDown() override {
        vxp::set_message_box_backend(previous_boxes_);
        // A variable that was set but empty differs from one that was not set. The flag decides
        // between restoring the value and removing the variable, so later tests in the same
        // process see the environment they started with.
        if (had_program_dir_)
            ::setenv("VX_PROGRAM_DIR", old_program_dir_.c_str(), 1);
        else
            ::unsetenv("VX_PROGRAM_DIR");
        AppFixture::TearDown();
    }

    // The body runs as the program's run, version 1.0 as start-up sets it.
    static void in_program(const std::function<void()>& body) {
        // A failed ASSERT in the body returns from the body alone. The pump after it still runs,
        // the program still ends with 0, and the checks a test makes after in_program() are still
        // carried out.
        vx_entry(nullptr, zString(), [&](zApplication& application) {
            application.set_major_version(1);
            application.set_minor_version(0);
            body();
            // Self-deletions and the timer's reports are handled by the loop.
            pump_messages(false, 0);
            return 0;
        });
    }

    std::string file(const char* name) const { return folder_.file(name); }
    // Reads through the INI class at the moment of the call, so changes made by the other process
    // are picked up. UCFile lives in COMMON, hence the section argument; the API keys are in the
    // product's section.
    std::string value(const char* key, const zString& section = product) const {
        return updater_ini().read_string(zString(key), section).c_str();
    }
    // Searches the raw file for the header instead of asking for a key, so a section stripped of
    // its keys but not of its header still counts as present.
    bool has_section() const {
        return read_text(file("Updater.ini")).find("[VellixArchive]") != std::string::npos;
    }
    // The path goes into COMMON, apart from the product's section. It therefore outlasts the
    // removal of that section, which the finished-updater test relies on.
    void use_client(const std::string& path) const {
        ASSERT_TRUE(updater_ini().write_string(zString("UCFile"), zString(path.c_str()),
                                               zString("COMMON")));
    }
    // Waits for the stub's note that it has read the section.
    bool stub_has_run() const {
        // The stub is a separate process with its own pace, so its note is polled for. Nothing is
        // pumped while waiting here.
        return vxp_test::eventually([&] { return fs::exists(file("stub-seen.ini")); });
    }
    // A view's wait: done once the updater has reported. The frame limit (half a minute of
    // frames) only turns a wait that never ends into a failure.
    static int wait_frames(zUpdaterWait& wait, const std::function<void()>& each = nullptr) {
        constexpr int frame_limit = 30 * 60;
        int frames = 0;
        wait.run([&] {
            // The count goes up before the test, so frame 1801 is the first over the limit of
            // 1800. ADD_FAILURE does not return, which lets wait.set(false) end the wait as done
            // without a request to quit.
            if (++frames > frame_limit) {
                ADD_FAILURE() << "the wait did not end";
                wait.set(false);
            }
            // Runs once per frame, after the limit check. The silent-updater tests use it to move
            // their stepped clock; an empty function is skipped.
            if (each) each();
        });
        // Zero means the wait was already over when it began, so run() never called the frame
        // function.
        return frames;
    }

    vxp_test::TempDirectory folder_{"vx-updater"};
    vxp::HeadlessMessageBoxes boxes_;

private:
    vxp::MessageBoxBackend* previous_boxes_ = nullptr;
    bool had_program_dir_ = false;
    std::string old_program_dir_;
};

// The first call fills in UCFile with the updater in the program's folder. The second finds a
// value already there and leaves it, so a path set by hand survives later starts.
TEST_F(UpdaterClient, StartUpNamesTheUpdaterBesideTheProgramOnce) {
    prepare_updater_ini();
    EXPECT_EQ(value("UCFile", zString("COMMON")), folder_.path() + "/UPDATERCLIENT.EXE");
    use_client("/opt/elsewhere/updater");
    prepare_updater_ini();
    EXPECT_EQ(value("UCFile", zString("COMMON")), "/opt/elsewhere/updater");
}

TEST_F(UpdaterClient, AFinishedUpdaterSawTheSectionAndTheSectionGoes) {
    use_client(UPDATER_STUB_FINISH);
    zUpdaterWait wait;
    in_program([&] {
        // Created with new and not deleted here, because the client deletes itself through the
        // message loop once it has reported. The wait supplies both callbacks: the exit function
        // marks a request to quit, the finished function a plain end.
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        // The handle is taken while the client is alive. After the wait the pointer may dangle,
        // whereas a handle can still be looked up.
        const vxp::WindowHandle window = updater->get_window();
        updater->check_for_update();
        EXPECT_NE(updater->get_client_process(), 0);
        wait_frames(wait);
        EXPECT_TRUE(wait.is_done());
        EXPECT_FALSE(wait.is_quit());
        // The wait can end before the self-deletion message has been handled. This pump delivers
        // it, so the lookup that follows finds no window.
        pump_messages(false, 0);
        EXPECT_EQ(zWindowCore::from_handle(window), nullptr) << "the client did not delete itself";
    });
    // What the updater was given: the product name as its one argument, and the section.
    EXPECT_EQ(read_text(file("stub-args.txt")), "VellixArchive\n");
    const std::string seen = read_text(file("stub-seen.ini"));
    // Searched for as one unbroken block, which also fixes the order of the keys. APIVersion is
    // 1.0 because in_program() sets major 1 and minor 0, and APICommand starts at 0, the value the
    // stub later overwrites with its answer.
    const std::string expected =
        "[VellixArchive]\nAPIFile=" + std::string(get_program_path().c_str()) +
        "\nAPIArgs=\nAPIVersion=1.0\nAPIBaseDir=" + folder_.path() + "/\nAPICommand=0\n";
    EXPECT_NE(seen.find(expected), std::string::npos) << seen;
    EXPECT_NE(seen.find("UCFile=" UPDATER_STUB_FINISH), std::string::npos) << seen;
    // Answer 1 removes the section and keeps the rest.
    EXPECT_FALSE(has_section()) << read_text(file("Updater.ini"));
    // Removing the section must not touch its neighbours in the same file: the updater's path in
    // COMMON is needed for the next check.
    EXPECT_EQ(value("UCFile", zString("COMMON")), UPDATER_STUB_FINISH);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_TRUE(reporter.reports().empty());
}

TEST_F(UpdaterClient, AnUpdaterThatAsksToCloseLeavesItsSection) {
    use_client(UPDATER_STUB_CLOSE);
    zUpdaterWait wait;
    in_program([&] {
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        updater->check_for_update();
        wait_frames(wait);
        // Answer 2 sets both flags: the wait is over and the view should quit. After answer 1 the
        // quit flag stays false.
        EXPECT_TRUE(wait.is_done());
        EXPECT_TRUE(wait.is_quit());
        // With an exit function given, the client calls that and does not start quitting by
        // itself.
        EXPECT_FALSE(is_quitting()) << "the exit function decides";
    });
    // Unlike after answer 1, the section stays, still holding the updater's command 2 and the
    // version it was given.
    EXPECT_EQ(value("APICommand"), "2");
    EXPECT_EQ(value("APIVersion"), "1.0");
}

TEST_F(UpdaterClient, WithoutAnExitFunctionCloseQuitsTheProgram) {
    use_client(UPDATER_STUB_CLOSE);
    zUpdaterWait wait;
    in_program([&] {
        // The null exit function is the point of the case: with nobody to ask, the client makes
        // the program quit.
        auto* updater =
            new zUpdaterAPI(product, zString(""), nullptr, wait.make_finished_function());
        updater->check_for_update();
        ASSERT_TRUE(stub_has_run());
        // is_quitting() is polled in place of wait_frames(), because a close answer does not call
        // the finished function. The wait would stay open until its frame limit, as the next check
        // confirms.
        EXPECT_TRUE(vxp_test::eventually([] { return is_quitting(); }));
        EXPECT_FALSE(wait.is_done());
    });
    EXPECT_EQ(value("APICommand"), "2");
}

TEST_F(UpdaterClient, AnUpdaterThatDiesWithoutAnAnswerEndsTheWait) {
    use_client(UPDATER_STUB_CRASH);
    zUpdaterWait wait;
    in_program([&] {
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        updater->check_for_update();
        const vxp::ProcessId child = updater->get_client_process();
        ASSERT_NE(child, 0);
        // The process has certainly ended before the first frame, so the client must notice an
        // exit without an answer and cannot be helped by lucky timing.
        vxp::wait_for_program(child);
        // No timeout: the dead updater is seen at the next poll.
        wait_frames(wait);
        EXPECT_TRUE(wait.is_done());
        EXPECT_FALSE(wait.is_quit());
    });
    EXPECT_TRUE(fs::exists(file("stub-seen.ini")));
    // A dead updater is treated as the end of the check: the section is removed and no error is
    // reported.
    EXPECT_FALSE(has_section());
    EXPECT_TRUE(reporter.reports().empty());
}

TEST_F(UpdaterClient, ASilentUpdaterEndsTheWaitAfterTheTimeout) {
    use_client(UPDATER_STUB_SILENT);
    zUpdaterWait wait;
    // Time as the client measures it stands still until advance() is called. The clock is set up
    // before the client, so its start time and later readings come from the same source.
    vxp_test::SteppedClock clock;
    vxp::ProcessId child = 0;
    in_program([&] {
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        // At 1000 ms a frame, 60000 ms is used up after about 60 frames, far below the limit of
        // 1800 in wait_frames().
        updater->set_timeout(60000);
        updater->check_for_update();
        child = updater->get_client_process();
        ASSERT_TRUE(stub_has_run());
        // While the clock stands still the polls find 0 and the wait goes on.
        EXPECT_TRUE(vxp_test::eventually([&] {
            return updater->get_poll_timer().get_interval() == zUpdaterAPI::poll_interval;
        }));
        EXPECT_FALSE(wait.is_done());
        EXPECT_EQ(value("APICommand"), "0");
        // Each frame moves the clock a second; the wait ends once a poll sees the timeout.
        int frames = wait_frames(wait, [&] { clock.advance(1000); });
        // Just a lower bound, because polls follow the timer and not the frames: how many frames
        // pass before one sees the timeout can vary.
        EXPECT_GE(frames, 1);
        EXPECT_TRUE(wait.is_done());
        EXPECT_FALSE(wait.is_quit());
        // Giving up does not kill the updater. The test has to end the stub itself and wait for
        // it, or the process would outlive the test.
        EXPECT_FALSE(vxp::program_has_ended(child)) << "the updater was still running";
        ::kill(child, SIGKILL);
        vxp::wait_for_program(child);
    });
    EXPECT_FALSE(has_section());
    for (const auto& r : reporter.reports()) ADD_FAILURE() << r.text;
}

TEST_F(UpdaterClient, ADeletedCommandIsReportedOnceThenTimesOut) {
    use_client(UPDATER_STUB_UNKNOWN);
    zUpdaterWait wait;
    vxp_test::SteppedClock clock;
    in_program([&] {
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        updater->set_timeout(5000);
        updater->check_for_update();
        const vxp::ProcessId child = updater->get_client_process();
        ASSERT_TRUE(stub_has_run());
        // The stub's change makes the command read as NuLl here, a value that is none of the known
        // answers, and check_command() reports it.
        ASSERT_TRUE(vxp_test::eventually([&] { return value("APICommand") == "NuLl"; }));
        // The timer's failure reaches the GUI thread as a message, reported by the pump.
        ASSERT_TRUE(vxp_test::eventually([&] {
            // The pump belongs inside the polled condition. A report posted after a single earlier
            // pump would otherwise never be handled, and the wait for it would fail.
            pump_messages(false, 0);
            return !reporter.reports().empty();
        }));
        // An unknown command does not end the wait by itself. The client keeps polling until the
        // 5000 ms are over, about five frames of a second each.
        wait_frames(wait, [&] { clock.advance(1000); });
        pump_messages(false, 0);
        EXPECT_TRUE(wait.is_done());
        EXPECT_FALSE(wait.is_quit());
        ::kill(child, SIGKILL);
        vxp::wait_for_program(child);
    });
    const auto reports = reporter.reports();
    // Several polls see the same bad command, yet one report is expected. Without that rule the
    // user would get a new error at each poll.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "UpdaterClientAPI: check_command(): Unknown command.");
    EXPECT_EQ(reports[0].severity, 3);
    EXPECT_FALSE(has_section());
}

TEST_F(UpdaterClient, OnlyAnAbsoluteExecutableIsTakenFromTheIni) {
    // Anything else falls back to the updater beside the program.
    fs::copy_file(UPDATER_STUB_FINISH, file("UPDATERCLIENT.EXE"));
    {
        // The inner block closes the stream, so the text is on disk before the client looks at the
        // file. It is created as an ordinary file without execute permission.
        std::ofstream plain(file("plain.txt"));
        plain << "not a program";
    }
    fs::create_directory(file("folder"));
    const std::string cases[] = {
        "updater_stub_close",        // relative: depends on the current directory
        file("plain.txt"),           // not executable
        file("folder"),              // not a file
        folder_.path() + "/nobody",  // missing
        "",
    };
    in_program([&] {
        for (const std::string& client : cases) {
            SCOPED_TRACE(client);
            use_client(client);
            // Clears the note of the previous pass, so the check at the end of this one proves a
            // new run. On the first pass there is nothing to remove, which is not an error.
            fs::remove(file("stub-seen.ini"));
            // A fresh wait for each path, since a finished one stays done and would let
            // wait_frames() return before this updater had answered.
            zUpdaterWait wait;
            auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                            wait.make_finished_function());
            updater->check_for_update();
            wait_frames(wait);
            pump_messages(false, 0);
            EXPECT_TRUE(wait.is_done());
            // The program's own updater ran (it answers 1, not 2).
            EXPECT_FALSE(wait.is_quit());
            EXPECT_TRUE(fs::exists(file("stub-seen.ini")));
        }
    });
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(UpdaterClient, AMissingUpdaterIsToldAndStartsNothing) {
    // The folder holds no UPDATERCLIENT.EXE either, so the fallback beside the program fails as
    // well and nothing is left to start.
    use_client(folder_.path() + "/nowhere/UPDATERCLIENT.EXE");
    // A section left from an earlier run goes.
    ASSERT_TRUE(updater_ini().write_string(zString("APICommand"), zString("0"), product));
    zUpdaterWait wait;
    in_program([&] {
        auto* updater = new zUpdaterAPI(product, zString(""), wait.make_exit_function(),
                                        wait.make_finished_function());
        updater->check_for_update();
        // The client can still be asked after it has given up, because its self-deletion waits for
        // the message loop. Process id 0 means none was started.
        EXPECT_EQ(updater->get_client_process(), 0);
        // The finished function is called within check_for_update() itself. A view that waits
        // afterwards must not hang, and here it draws no frame at all.
        EXPECT_TRUE(wait.is_done());
        EXPECT_EQ(wait_frames(wait), 0);
    });
    EXPECT_FALSE(wait.is_quit());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const vxp::BoxRequest& box = boxes_.shown()[0];
    EXPECT_EQ(box.caption, "UpdaterClient API - ERROR");
    EXPECT_EQ(box.icon, vxp::BoxIcon::error);
    EXPECT_TRUE(box.task_modal);
    EXPECT_NE(box.text.find("UPDATERCLIENT.EXE"), std::string::npos);
    EXPECT_NE(box.text.find("reinstall"), std::string::npos);
    EXPECT_FALSE(has_section());
    EXPECT_FALSE(fs::exists(file("stub-seen.ini")));
}

TEST_F(UpdaterClient, ACopyOwnsItsFunctionsAndOtherArgumentsAreRefused) {
    std::atomic<int> destroyed{0};
    in_program([&] {
        // Each client owns the two function objects passed to it, and each object adds one to the
        // counter when it is destroyed.
        auto* updater =
            new zUpdaterAPI(product, zString("--quiet"), new app_test::CountingFunc(&destroyed),
                            new app_test::CountingFunc(&destroyed));
        EXPECT_EQ(updater->get_class_name(), zString("zUpdaterAPI"));
        EXPECT_EQ(updater->get_version_text(), zString("1.0"));
        auto* copy = static_cast<zUpdaterAPI*>(updater->new_instance(1));
        EXPECT_EQ(copy->get_product_name(), product);
        EXPECT_EQ(copy->get_arguments(), zString("--quiet"));
        EXPECT_NE(copy->get_window(), updater->get_window());
        // The copy's poll timer is idle, with interval 0, and it has a window of its own, so two
        // clients do not receive each other's messages.
        EXPECT_EQ(copy->get_poll_timer().get_interval(), 0);
        delete copy;
        // Deleting the copy destroys its own pair and brings the count to 2; the original's pair
        // follows and makes 4. Shared functions would be deleted twice or leave the count short.
        EXPECT_EQ(destroyed.load(), 2);
        delete updater;
        EXPECT_EQ(destroyed.load(), 4);
        try {
            // An argument of 0 is refused with an exception instead of a null result. The
            // temporary client and its null functions are cleaned up as the exception leaves the
            // expression.
            zUpdaterAPI(product, zString(""), nullptr, nullptr).new_instance(0);
            ADD_FAILURE() << "no exception";
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(e.get_message(), zString("zUpdaterAPI - data in new_instance not allocated"));
            EXPECT_EQ(e.get_severity(), 3);
        }
    });
}

}  // namespace
