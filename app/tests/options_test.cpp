/*
 * Runs zVXOptions against a settings file in a temporary directory and checks what it reads, falls
 * back on, refuses and writes. The fixture fakes the mount table before a test builds its options,
 * because the default VellixPath comes from the optical drive found there. Building the object
 * reads the file, fills a dictionary with the [COMMON] values, sets the vx_ flag globals and may
 * write to the file, so a test prepares the file first and looks at the dictionary, the globals
 * and the file text afterwards. The flags outlive the object that set them, so a test that turns
 * one off must put it back.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/machine.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"
#include "platform/tests/temp_directory.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller goes on to read it. Old contents are replaced, which lets a loop
// reuse one path.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine with a disc in its drive, whatever the test machine has.
        write_text(dir.file("mountinfo"),
                   "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                   "40 22 11:0 / /media/cd\\040rom rw - iso9660 /dev/sr0 ro\n");
        // The mount table writes a space as \040, so the disc is mounted at "/media/cd rom" and
        // VellixPath defaults to "/media/cd rom/Mags/".
        set_mountinfo_path(dir.file("mountinfo"));
    }
    // The path is kept outside the fixture and would otherwise go on naming a file in this test's
    // directory.
    void TearDown() override { set_mountinfo_path(std::string()); }

    // SetUp does not create this file; a test that writes nothing here sees a first start.
    std::string ini() const { return dir.file("VellixArchive.INI"); }

    vxp_test::TempDirectory dir{"vx-options"};
};

// What each [COMMON] key holds after reading a file without it.
struct Default {
    const char* key;
    const char* text;  // null: a number
    // Compared only when text is null; the 0 in the text rows is filler.
    int number;
};
// The 13 rows match the dictionary length expect_defaults() asks for, so a new key needs a row
// here and a new count there.
const Default defaults[] = {
    {"Resume", "off", 0},
    {"Sounds", "on", 0},
    {"PrintImages", "on", 0},
    {"LastDoc", "NuLl", 0},
    {"LastPage", nullptr, 0},
    {"LastVolume", nullptr, 0},
    {"NearCount", nullptr, 0},
    {"MaxSearch", nullptr, 300},
    {"ZoomDPI", nullptr, 0},
    {"Display", nullptr, 0},
    {"SearchCount", nullptr, 10},
    {"Advanced", "off", 0},
    {"VellixPath", "/media/cd rom/Mags/", 0},
};

// The length check catches extra keys, the loop missing or changed ones. A failed ASSERT leaves
// only this helper, and the calling test carries on.
void expect_defaults(const zVXOptions& options) {
    EXPECT_EQ(13u, options.get_dictionary().length());
    for (const Default& d : defaults) {
        const zObjectBase* value = options.get_dictionary().find(zString(d.key));
        ASSERT_NE(nullptr, value) << d.key;
        if (d.text != nullptr) {
            // The class id is settled before the cast, because static_cast does not check it.
            ASSERT_EQ(zString::class_id, value->get_class_id()) << d.key;
            EXPECT_STREQ(d.text, static_cast<const zString*>(value)->c_str()) << d.key;
        } else {
            ASSERT_EQ(zInteger::class_id, value->get_class_id()) << d.key;
            EXPECT_EQ(d.number, static_cast<const zInteger*>(value)->get_value()) << d.key;
        }
    }
    EXPECT_EQ(0, vx_color_cursors);
    EXPECT_EQ(1, vx_font_smoothing);
    EXPECT_EQ(1, vx_mark_searches);
}

TEST_F(OptionsTest, FirstStartHoldsTheDefaultsAndWritesTheFlags) {
    zVXOptions options(zString(ini().c_str()));
    expect_defaults(options);
    EXPECT_EQ(ini(), vx_ini_file_path().c_str());
    // Building the object writes the three flags alone; the [COMMON] keys reach the file with
    // save().
    EXPECT_EQ("[Options]\nColorCursors=0\nFontSmoothing=1\nMarkSearches=1\n", read_text(ini()));
}

// The junk string is given its length, 11, because it begins with a zero byte and would be empty
// if measured as a C string.
TEST_F(OptionsTest, DamagedFilesGiveTheDefaults) {
    // Binary junk with no line that looks like a key.
    write_text(ini(), std::string("\x00\xff\x1a[\x01\x02=\xfe\r\r\n", 11));
    zVXOptions junk(zString(ini().c_str()));
    expect_defaults(junk);

    // A file that cannot be read (a directory in its place) is never rewritten.
    const std::string blocked = dir.file("blocked.INI");
    ASSERT_EQ(0, ::mkdir(blocked.c_str(), 0700));
    zVXOptions unreadable(zString(blocked.c_str()));
    expect_defaults(unreadable);
    // Saving must leave the directory standing, which the stat() below confirms.
    unreadable.save();
    struct stat info {};
    ASSERT_EQ(0, ::stat(blocked.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// One stored value and what reading makes of it.
struct Rule {
    const char* key;
    const char* stored;
    const char* text;  // null: a number
    int number;
};
// On/off values match by exact case and anything else gives the key's default: "ON" leaves Resume
// off, "Off" leaves Sounds on. Numbers use their leading digits ("12abc" is 12) and stop at
// 2147483647. MaxSearch and SearchCount fall back to 300 and 10 when the result is below 1.
const Rule rules[] = {
    {"Resume", "on", "on", 0},          {"Resume", "ON", "off", 0},
    {"Resume", "", "off", 0},           {"Advanced", "on", "on", 0},
    {"Advanced", "yes", "off", 0},      {"Sounds", "off", "off", 0},
    {"Sounds", "Off", "on", 0},         {"PrintImages", "off", "off", 0},
    {"PrintImages", "0", "on", 0},      {"LastDoc", "Vlxq001.pdf", "Vlxq001.pdf", 0},
    {"LastDoc", "NuLl", "NuLl", 0},     {"VellixPath", "/srv/mags/", "/srv/mags/", 0},
    {"LastPage", "12", nullptr, 12},    {"LastPage", "12abc", nullptr, 12},
    {"LastPage", "abc", nullptr, 0},    {"LastVolume", "-3", nullptr, -3},
    {"NearCount", "0", nullptr, 0},     {"ZoomDPI", "99999999999", nullptr, 2147483647},
    {"Display", "2", nullptr, 2},       {"MaxSearch", "0", nullptr, 300},
    {"MaxSearch", "-5", nullptr, 300},  {"MaxSearch", "1", nullptr, 1},
    {"MaxSearch", "250", nullptr, 250}, {"SearchCount", "abc", nullptr, 10},
    {"SearchCount", "0", nullptr, 10},  {"SearchCount", "25", nullptr, 25},
};

TEST_F(OptionsTest, ValuesFollowTheirRules) {
    for (const Rule& r : rules) {
        // The file is rewritten with a single key, so no earlier row can influence this one.
        write_text(ini(), std::string("[COMMON]\n") + r.key + "=" + r.stored + "\n");
        zVXOptions options(zString(ini().c_str()));
        if (r.text != nullptr)
            EXPECT_STREQ(r.text, options.get_text(r.key).c_str()) << r.key << "=" << r.stored;
        else
            EXPECT_EQ(r.number, options.get_number(r.key)) << r.key << "=" << r.stored;
    }
}

TEST_F(OptionsTest, FlagsTakeNonZeroAsOneAndAStoredMinusOneAsMissing) {
    write_text(ini(), "[Options]\nColorCursors=7\nFontSmoothing=0\nMarkSearches=-1\n");
    zVXOptions options(zString(ini().c_str()));
    EXPECT_EQ(1, vx_color_cursors);
    EXPECT_EQ(0, vx_font_smoothing);
    EXPECT_EQ(1, vx_mark_searches);
    // The value that replaced -1 is also written back while the object is built, without a save().
    EXPECT_NE(std::string::npos, read_text(ini()).find("MarkSearches=1\n"));
}

TEST_F(OptionsTest, SaveWritesEveryCommonKeyInOrderAndFontSmoothing) {
    zVXOptions options(zString(ini().c_str()));
    options.set_number("LastPage", 42);
    options.set_text("Sounds", zString("off"));
    // This flag lives in the global, not in the dictionary, and save() takes it from there.
    vx_font_smoothing = 0;
    options.save();
    EXPECT_EQ(
        "[Options]\nColorCursors=0\nFontSmoothing=0\nMarkSearches=1\n[COMMON]\nResume=off\n"
        "PrintImages=on\nLastDoc=NuLl\nLastPage=42\nLastVolume=0\nSounds=off\nNearCount=0\n"
        "MaxSearch=300\nZoomDPI=0\nDisplay=0\nSearchCount=10\nAdvanced=off\n"
        "VellixPath=/media/cd rom/Mags/\n",
        read_text(ini()));
    zVXOptions again(zString(ini().c_str()));
    EXPECT_EQ(42, again.get_number("LastPage"));
    EXPECT_STREQ("off", again.get_text("Sounds").c_str());
    EXPECT_EQ(0, vx_font_smoothing);
    vx_font_smoothing = 1;
}

// The setters refuse silently: a text for a number, a number for a text and an unknown key change
// nothing, and the count stays 13.
TEST_F(OptionsTest, WrongKindsOfValueAreRefused) {
    zVXOptions options(zString(ini().c_str()));
    options.set_text("LastPage", zString("7"));
    options.set_number("Resume", 1);
    options.set_text("NoSuchKey", zString("x"));
    EXPECT_EQ(0, options.get_number("LastPage"));
    EXPECT_STREQ("off", options.get_text("Resume").c_str());
    EXPECT_EQ(13u, options.get_dictionary().length());
}

TEST_F(OptionsTest, CopiesAreDeepAndOtherInstancesFail) {
    zVXOptions options(zString(ini().c_str()));
    zObjectBase* made = options.new_instance(1);
    auto* copy = static_cast<zVXOptions*>(made);
    copy->set_number("LastPage", 9);
    EXPECT_EQ(0, options.get_number("LastPage"));
    EXPECT_EQ(options.get_ini().get_file_name(), copy->get_ini().get_file_name());
    // The caller owns what new_instance() returns.
    delete made;
    EXPECT_THROW(options.new_instance(0), zSimpleEx);
}

TEST_F(OptionsTest, NoOpticalDriveGivesTheRoot) {
    // Replaces the fixture's table before the options are built; with no disc mount the path
    // starts at the root.
    write_text(dir.file("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    zVXOptions options(zString(ini().c_str()));
    EXPECT_STREQ("/Mags/", options.get_text("VellixPath").c_str());
}

}  // namespace
