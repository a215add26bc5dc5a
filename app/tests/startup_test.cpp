/*
 * Runs the program through its real entry point over a small generated archive and checks what
 * start-up shows, plays, reports and leaves behind. The fixture replaces the splash window,
 * message boxes, wave lookup, memory reader and mount table, and puts them back afterwards. The
 * fakes write to one shared event list, whose order tells whether the splash went before or after
 * the search engine. A test fills the program directory and sets its fakes first, then calls
 * run(), then inspects the events, sounds, boxes and reports.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/machine.h"
#include "app/options.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "foundation/data_block.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/tests/temp_directory.h"
#include "resources/resources.h"
#include "system/sound.h"
#include "system/tests/app_test_support.h"

namespace {

namespace fs = std::filesystem;

// The generated tiny archive, made once for the whole run.
const std::string& generated_archive() {
    // The pointer doubles as the mark that generation was tried. It is set before the generator
    // runs, so a failure is reported once and not repeated, and the directory outlives the single
    // test that first asked for it.
    static vxp_test::TempDirectory* dir = nullptr;
    static std::string path;
    if (dir != nullptr) return path;
    dir = new vxp_test::TempDirectory("vx-startup-archive");
    path = dir->path();
    const pid_t child = ::fork();
    if (child == 0) {
        const char* argv[] = {MKARCHIVE_PATH, "--out",  path.c_str(), "--size",
                              "tiny",         "--seed", "1",          nullptr};
        // Only the child's standard output is silenced; its error output still reaches the test
        // log. If the device can't be opened, the generator runs with its output showing.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execv(MKARCHIVE_PATH, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A generator that could not be executed arrives here as exit status 127, so it fails the same
    // check as one that ran and failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "mkarchive failed";
    return path;
}

// Narrows the general resource lookup to waves, giving the signature the sound code's lookup hook
// takes.
bool program_wave(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    return find_resource(zResourceKind::wave, id, data, size);
}

// Events of a start-up, in the order they happened.
std::vector<std::string> events;

class FakeStatus : public zVXLoadStatus {
public:
    void set_status_text(const zString& text) override {
        events.push_back(std::string("status ") + text.c_str());
    }
};

class FakeSplash : public zVXStartupWindow {
public:
    FakeSplash() { events.push_back("splash"); }
    ~FakeSplash() override {
        // A view goes while the data it shows is still there.
        events.push_back(zVellixArchive::get_search_engine() != nullptr
                             ? "splash gone, engine alive"
                             : "splash gone after engine");
    }
    // The status object is a member of the splash, so this pointer is good only until the splash
    // is deleted.
    zVXLoadStatus* get_load_status() override { return &status; }
    FakeStatus status;
};

zVXStartupWindow* make_splash() {
    return new FakeSplash;
}

// A main window that takes over, then closes at once as its destructor would.
bool make_closing_main_window(zVXStartupWindow* splash, zVXSearchEngine* engine) {
    events.push_back(engine == zVellixArchive::get_search_engine() ? "main window"
                                                                   : "wrong engine");
    // The splash goes before the engine is released; in the opposite order its destructor would
    // log "splash gone after engine".
    delete splash;
    zVellixArchive::play_sound(zVXSound::exit);
    zVellixArchive::release_search_engine();
    zVellixArchive::shut_down();
    return true;
}

class StartupTest : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The event list is global and would otherwise still hold the previous test's entries.
        events.clear();
        vxp::clear_played_sounds();
        previous_boxes_ = vxp::set_message_box_backend(&boxes);
        previous_lookup_ = set_wave_lookup(&program_wave);
        set_startup_window_maker(&make_splash);
        // Without a main window maker, start-up goes on to close by itself; tests that need a
        // takeover set their own maker.
        set_main_window_maker(nullptr);
        set_memory_reader(&plenty_of_memory);
        // A mount table with a single root entry keeps the real machine's mounts out of the
        // result.
        write_file(dir.file("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        set_mountinfo_path(dir.file("mountinfo"));
        ::setenv("VX_PROGRAM_DIR", (program_dir() + "/").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VX_PROGRAM_DIR");
        set_mountinfo_path(std::string());
        set_memory_reader(nullptr);
        set_main_window_maker(nullptr);
        set_startup_window_maker(nullptr);
        set_wave_lookup(previous_lookup_);
        // The boxes object belongs to this fixture, so the earlier backend must be back before the
        // fixture is destroyed.
        vxp::set_message_box_backend(previous_boxes_);
        AppFixture::TearDown();
    }

    static bool plenty_of_memory(zVXMemoryStatus* status) {
        // The cast comes before the shift because 8 << 30 does not fit in a 32-bit int; the result
        // is 8589934592 bytes.
        status->physical = std::uint64_t(8) << 30;
        status->swap = 0;
        return true;
    }

    static void write_file(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string program_dir() const { return dir.path(); }
    // Each test gets its own copies, so it can damage a file without touching the archive shared
    // by the whole run.
    void copy_archive() {
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(fs::path(generated_archive()) / name, fs::path(program_dir()) / name);
    }

    int run() {
        return vx_entry(nullptr, zString(),
                        [](zApplication& application) { return application_main(application); });
    }

    // Holds after failed starts and a declined warning as well as after normal runs, so every path
    // out of start-up has to release these globals.
    void expect_all_released() {
        EXPECT_EQ(nullptr, zVellixArchive::get_application_object());
        EXPECT_EQ(nullptr, zVellixArchive::get_options());
        EXPECT_EQ(nullptr, zVellixArchive::get_search_engine());
        EXPECT_EQ(nullptr, zVellixArchive::get_sound(zVXSound::start));
        EXPECT_TRUE(zVellixArchive::get_program_directory().is_empty());
        EXPECT_EQ(0, get_pump_interval());
    }

    vxp::HeadlessMessageBoxes boxes;
    vxp_test::TempDirectory dir{"vx-startup"};

private:
    vxp::MessageBoxBackend* previous_boxes_ = nullptr;
    zWaveLookup previous_lookup_ = nullptr;
};

TEST_F(StartupTest, StartsOverTheArchiveShowsTheSplashAndClosesCleanly) {
    copy_archive();
    EXPECT_EQ(0, run());
    EXPECT_TRUE(reporter.reports().empty());
    // Stops the test here if events are lacking, since front() and back() on an empty vector are
    // undefined.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ("splash", events.front());
    EXPECT_EQ("splash gone, engine alive", events.back());
    // The search engine reported its load to the splash window.
    bool status_seen = false;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const std::string& e : events) status_seen |= e.rfind("status ", 0) == 0;
    EXPECT_TRUE(status_seen);
    // Resource 129 is the start sound and 130 the exit sound, so the list also fixes their order.
    EXPECT_EQ((std::vector<std::string>{"resource 129", "resource 130"}), vxp::played_sounds());
    // The settings were saved at shut-down.
    std::ifstream ini(dir.file("VellixArchive.INI"));
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("LastDoc=NuLl\n"));
    EXPECT_NE(std::string::npos, text.find("VellixPath=/Mags/\n"));
    expect_all_released();
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StartupTest, AMainWindowTakesOverAndShutsDown) {
    copy_archive();
    set_main_window_maker(&make_closing_main_window);
    EXPECT_EQ(0, run());
    EXPECT_TRUE(reporter.reports().empty());
    ASSERT_GE(events.size(), 3u);
    // The takeover comes directly before the splash's end, so no status text may arrive between
    // the two.
    EXPECT_EQ("main window", events[events.size() - 2]);
    EXPECT_EQ("splash gone, engine alive", events.back());
    EXPECT_EQ((std::vector<std::string>{"resource 129", "resource 130"}), vxp::played_sounds());
    expect_all_released();
}

TEST_F(StartupTest, WithSoundsOffOnlyTheStartPlays) {
    copy_archive();
    write_file(dir.file("VellixArchive.INI"), "[COMMON]\nSounds=off\n");
    EXPECT_EQ(0, run());
    // The setting silences the exit sound, resource 130, but not the start sound.
    EXPECT_EQ(std::vector<std::string>{"resource 129"}, vxp::played_sounds());
}

TEST_F(StartupTest, AMissingArchiveIsReportedAndEverythingIsReleased) {
    // Only the browse tree: no index files.
    fs::copy_file(fs::path(generated_archive()) / "browse.db",
                  fs::path(program_dir()) / "browse.db");
    EXPECT_EQ(1, run());
    ASSERT_EQ(1u, reporter.reports().size());
    // Both index files are absent, yet just one report is expected, and it names the symbols file.
    EXPECT_NE(std::string::npos, reporter.reports()[0].text.find("VXSearch.symbols"));
    ASSERT_FALSE(events.empty());
    // No engine exists when the splash is destroyed here, so its destructor logs the other text.
    EXPECT_EQ("splash gone after engine", events.back());
    expect_all_released();
}

TEST_F(StartupTest, ADamagedIndexIsReportedAndEverythingIsReleased) {
    copy_archive();
    write_file(dir.file("VXSearch.issues"), "not an index");
    EXPECT_EQ(1, run());
    ASSERT_EQ(1u, reporter.reports().size());
    EXPECT_NE(std::string::npos, reporter.reports()[0].text.find("VXSearch.issues"));
    expect_all_released();
}

TEST_F(StartupTest, ADamagedSettingsFileStartsWithTheDefaults) {
    copy_archive();
    // The explicit length is needed because the second byte is zero, where a plain C string would
    // end.
    write_file(dir.file("VellixArchive.INI"), std::string("\xff\x00[COMMON\x01=\n\r", 12));
    EXPECT_EQ(0, run());
    EXPECT_TRUE(reporter.reports().empty());
    EXPECT_EQ((std::vector<std::string>{"resource 129", "resource 130"}), vxp::played_sounds());
}

std::uint64_t memory_figure = 0;
// Splits the figure into 1 MB of swap and the rest as physical memory, so the two add up to
// memory_figure again. The figure must be at least 1048576, or the unsigned subtraction wraps.
bool scripted_memory(zVXMemoryStatus* status) {
    status->physical = memory_figure - 1048576;
    status->swap = 1048576;
    return true;
}

TEST_F(StartupTest, ExactlyOneHundredMegabytesStartsWithoutAWarning) {
    copy_archive();
    set_memory_reader(&scripted_memory);
    // The limit itself still counts as enough; the warning starts one byte below it.
    memory_figure = zVellixArchive::low_memory_threshold;
    EXPECT_EQ(0, run());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ("splash", events.front());
}

TEST_F(StartupTest, OneByteLessWarnsAndYesGoesOn) {
    copy_archive();
    set_memory_reader(&scripted_memory);
    // One byte under 100 MB leaves just under 99 MB physical beside 1 MB of swap. The box rounds
    // down, hence 98MB, 1MB and a total of 99MB.
    memory_figure = zVellixArchive::low_memory_threshold - 1;
    boxes.script(vxp::BoxChoice::yes);
    EXPECT_EQ(0, run());
    ASSERT_EQ(1u, boxes.shown().size());
    const vxp::BoxRequest& box = boxes.shown()[0];
    EXPECT_EQ("Vellix Magazine Archive: Low Memory Warning", box.caption);
    EXPECT_EQ(vxp::BoxButtons::yes_no, box.buttons);
    EXPECT_EQ(vxp::BoxIcon::warning, box.icon);
    EXPECT_EQ(0u, box.text.find("You have 98MB of memory available.\nYou also have 1MB of swap "
                                "file space available on your harddrive.\nThis creates a "
                                "combined total of 99MB available"));
    // The question is 24 characters long, so this compares exactly the end of the text.
    EXPECT_EQ("Do you wish to continue?", box.text.substr(box.text.size() - 24));
    // Yes went on to start.
    EXPECT_EQ("splash", events.front());
}

bool memory_past_four_gigabytes(zVXMemoryStatus* status) {
    // 32-bit sums of these wrap to 1 MB.
    status->physical = 0xFFF00000u;
    // The true sum is 0x100100000, just past 4 GB; cut to 32 bits it would be 0x100000, far below
    // the warning limit.
    status->swap = 0x200000u;
    return true;
}

TEST_F(StartupTest, MemoryPastFourGigabytesDoesNotWrapIntoAWarning) {
    copy_archive();
    set_memory_reader(&memory_past_four_gigabytes);
    EXPECT_EQ(0, run());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StartupTest, DecliningTheWarningMakesNothing) {
    copy_archive();
    set_memory_reader(&scripted_memory);
    memory_figure = 50 << 20;
    boxes.script(vxp::BoxChoice::no);
    // Declining is a normal way out, so the exit status is 0, unlike the 1 of a failed load.
    EXPECT_EQ(0, run());
    EXPECT_EQ(1u, boxes.shown().size());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(vxp::played_sounds().empty());
    // A normal run saves its settings at shut-down; here nothing was set up, so no settings file
    // may appear.
    EXPECT_FALSE(fs::exists(dir.file("VellixArchive.INI")));
    EXPECT_TRUE(is_quitting());
    expect_all_released();
}

TEST_F(StartupTest, EverySoundButTheUncarriedOnePlays) {
    copy_archive();
    set_main_window_maker([](zVXStartupWindow* splash, zVXSearchEngine*) {
        delete splash;
        // Drops the start sound already recorded, so that the count below covers the loop alone.
        vxp::clear_played_sounds();
        for (int i = 0; i < vx_sound_count; ++i) {
            const auto which = static_cast<zVXSound>(i);
            EXPECT_EQ(which != zVXSound::sound_126, zVellixArchive::play_sound(which)) << i;
        }
        // Pushed after the splash is deleted, which makes it the last event and lets the test read
        // it with back().
        events.push_back(std::to_string(vxp::played_sounds().size()) + " played");
        zVellixArchive::release_search_engine();
        zVellixArchive::shut_down();
        return true;
    });
    EXPECT_EQ(0, run());
    EXPECT_EQ("17 played", events.back());
    expect_all_released();
}

TEST_F(StartupTest, ArchiveRecordsConvertAndOthersDoNot) {
    const zVXArticle article(zString("Shields"), zString("Issue 1"), 12, zString("2001-01-01"));
    const zVXIssue issue(zString("Issue 1"), 1, zString("Vlxq001.pdf"), zString("c.bmp"), nullptr);
    struct Case {
        zDataBlock block;
        bool handled;
        int made;
    };
    const Case cases[] = {{article.to_data_block(), true, zVXArticle::class_id},
                          {issue.to_data_block(), true, zVXIssue::class_id},
                          {zString("x").to_data_block(), false, 0}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never sets the flag fails
        // the check.
        bool handled = !c.handled;
        zObjectBase* made = zVellixArchive::convert_record_block(c.block, &handled);
        EXPECT_EQ(c.handled, handled);
        // A null result counts as class id 0, which is what the plain string's case expects.
        EXPECT_EQ(c.made, made != nullptr ? made->get_class_id() : 0);
        delete made;
    }
}

TEST_F(StartupTest, ShellInstancesCarryOnlyTheirIdentity) {
    copy_archive();
    set_main_window_maker([](zVXStartupWindow* splash, zVXSearchEngine*) {
        delete splash;
        // Done inside the maker because the application object exists only while the program runs;
        // after run() the getter answers null.
        zObjectBase* bare = zVellixArchive::get_application_object()->new_instance(1);
        EXPECT_EQ(18010, bare->get_class_id());
        EXPECT_STREQ("zVellixArchive", bare->get_class_name().c_str());
        delete bare;
        // A count of 0 is refused with an exception, so there is no object to delete.
        EXPECT_THROW(zVellixArchive::get_application_object()->new_instance(0), zSimpleEx);
        zVellixArchive::release_search_engine();
        zVellixArchive::shut_down();
        return true;
    });
    EXPECT_EQ(0, run());
    expect_all_released();
}

}  // namespace
