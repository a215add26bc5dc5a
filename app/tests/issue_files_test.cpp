#include "app/issue_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/options.h"
#include "platform/tests/temp_directory.h"
#include "tools/tests/generated_archive.h"

namespace {

namespace fs = std::filesystem;

zString z(const std::string& text) {
    return zString(text.data(), static_cast<zUInt32>(text.size()));
}

std::string s(const zString& text) {
    return std::string(text.c_str(), text.length());
}

// A drive of its own holding copies of the five generated discs, with one disc
// taken away and the case of some names changed as a disc's file system may.
class IssueFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path discs = generated_archive::tiny_cd_archive();
        ASSERT_FALSE(discs.empty());
        source = discs;
        for (const char* cd : {"CD1", "CD2", "CD3", "CD4", "CD5"})
            fs::copy(discs / cd, drive() / cd, fs::copy_options::recursive);
        fs::remove_all(drive() / "CD3");
        fs::rename(drive() / "CD2/Mags/Vlxq081.pdf", drive() / "CD2/Mags/VLXQ081.PDF");
        fs::rename(drive() / "CD4/Mags", drive() / "CD4/mags");
        fs::rename(drive() / "CD4/mags/Vlxq189.pdf", drive() / "CD4/mags/vlxq189.pdf");
        // A folder that bears a document's name is no document.
        fs::create_directory(drive() / "CD1/Mags/Vlxq003.pdf");
    }

    fs::path drive() const { return fs::path(dir.path()); }
    std::string at(const std::string& relative) const { return (drive() / relative).string(); }

    vxp_test::TempDirectory dir{"vx-issue-files"};
    fs::path source;
};

struct LookupCase {
    const char* archive;  // under the drive
    const char* document;
    int cd;
    zVXIssueFileState state;
    const char* path;  // under the drive: the file found, or the full path of the missing one
    int disc;          // the CD to ask for
};

TEST_F(IssueFiles, LooksUpExactlyThenWithoutCaseAndNamesTheMissingDisc) {
    using S = zVXIssueFileState;
    const LookupCase cases[] = {
        {"CD1/Mags/", "Vlxq001.pdf", 1, S::found, "CD1/Mags/Vlxq001.pdf", 1},
        {"CD1/Mags", "Vlxq001.pdf", 1, S::found, "CD1/Mags/Vlxq001.pdf", 1},
        {"CD1\\Mags\\", "Vlxq001.pdf", 1, S::found, "CD1/Mags/Vlxq001.pdf", 1},
        {"CD1/Mags/", "Manual.pdf", 1, S::found, "CD1/Mags/Manual.pdf", 1},
        {"CD1/Mags/", "Qvnx202.pdf", 1, S::found, "CD1/Mags/Qvnx202.pdf", 1},
        // A disc that changed the case of a name, of a folder, or the name asked for.
        {"CD2/Mags/", "Vlxq081.pdf", 2, S::found, "CD2/Mags/VLXQ081.PDF", 2},
        {"CD2/Mags/", "vlxq140.PDF", 2, S::found, "CD2/Mags/Vlxq140.pdf", 2},
        {"CD4/Mags/", "Vlxq189.pdf", 4, S::found, "CD4/mags/vlxq189.pdf", 4},
        {"cd5/MAGS/", "VLXQ250.PDF", 5, S::found, "CD5/Mags/Vlxq250.pdf", 5},
        // The disc taken away, the wrong disc in the drive, a document no disc has.
        {"CD3/Mags/", "Vlxq141.pdf", 3, S::missing, "CD3/Mags/Vlxq141.pdf", 3},
        {"CD1/Mags/", "Vlxq188.pdf", 3, S::missing, "CD1/Mags/Vlxq188.pdf", 3},
        {"CD2/Mags/", "Vlxq080.pdf", 1, S::missing, "CD2/Mags/Vlxq080.pdf", 1},
        {"CD1/Mags/", "Vlxq004.pdf", 1, S::missing, "CD1/Mags/Vlxq004.pdf", 1},
        {"CD1/Mags/", "Vlxq003.pdf", 1, S::missing, "CD1/Mags/Vlxq003.pdf", 1},
        // A stored CD that is none of the five: the one the numbering gives.
        {"CD1/Mags/", "Vlxq141.pdf", 0, S::missing, "CD1/Mags/Vlxq141.pdf", 3},
        {"CD1/Mags/", "Vlxq237.pdf", 9, S::missing, "CD1/Mags/Vlxq237.pdf", 5},
        {"CD1/Mags/", "Qvnx105.pdf", -1, S::missing, "CD1/Mags/Qvnx105.pdf", 1},
        // Names that climb out of the archive path are refused even where a file is.
        {"CD1/Mags/", "../../CD2/Mags/Vlxq140.pdf", 2, S::refused, nullptr, 0},
        {"CD1/Mags/", "..\\..\\CD2\\Mags\\Vlxq140.pdf", 2, S::refused, nullptr, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " + " + c.document);
        const zVXIssueFile file = vx_find_issue_file(z(at(c.archive)), zString(c.document), c.cd);
        EXPECT_EQ(file.state, c.state);
        EXPECT_EQ(s(file.path), c.path ? at(c.path) : "");
        EXPECT_EQ(file.cd_number, c.disc);
    }
}

TEST_F(IssueFiles, AnIssueNumberGivesItsDocumentAndDisc) {
    const struct {
        const char* archive;
        zUInt32 number;
        bool found;
        int disc;
    } cases[] = {
        {"CD5/Mags/", 237, true, 5},    {"CD1/Mags/", 237, false, 5},
        {"CD1/Mags/", 100202, true, 1}, {"CD1/Mags/", 80, true, 1},
        {"CD1/Mags/", 81, false, 2},    {"CD2/Mags/", 81, true, 2},
        {"CD3/Mags/", 141, false, 3},   {"CD4/Mags/", 236, true, 4},
        {"CD1/Mags/", 100101, true, 1}, {"CD2/Mags/", 100101, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + std::to_string(c.number));
        const zVXIssueFile file = vx_find_issue_file(z(at(c.archive)), c.number);
        EXPECT_EQ(file.is_found(), c.found);
        EXPECT_EQ(file.cd_number, c.disc);
    }
}

TEST_F(IssueFiles, TheDiscPutBackIsFoundOnTheSamePath) {
    const zString archive = z(at("CD3/Mags/"));
    ASSERT_EQ(vx_find_issue_file(archive, 188).state, zVXIssueFileState::missing);
    fs::copy(source / "CD3", drive() / "CD3", fs::copy_options::recursive);
    const zVXIssueFile file = vx_find_issue_file(archive, 188);
    EXPECT_TRUE(file.is_found());
    EXPECT_EQ(s(file.path), at("CD3/Mags/Vlxq188.pdf"));
}

TEST(IssueFilePaths, StoredNamesThatLeaveTheArchiveAreRefused) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"Vlxq001.pdf", true},
        {"Mags/Vlxq001.pdf", true},
        {"Mags\\Vlxq001.pdf", true},
        {"./Vlxq001.pdf", true},
        {"..Vlxq001.pdf", true},
        {"Vlxq001..pdf", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\Mags\\Vlxq001.pdf", false},
        {"//server/share/Vlxq001.pdf", false},
        {"C:\\Mags\\Vlxq001.pdf", false},
        {"d:Vlxq001.pdf", false},
        {"..", false},
        {"../Vlxq001.pdf", false},
        {"Mags/../../Vlxq001.pdf", false},
        {"Mags\\..\\Vlxq001.pdf", false},
        {"Mags/..", false},
        {"Mags/", false},
        {"Mags\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vx_is_safe_document_path(zString(c.name)), c.safe) << c.name;
    // A zero byte would cut the name short where the system reads it.
    EXPECT_FALSE(vx_is_safe_document_path(zString("Vlxq001.pdf\0/../x", 17)));
}

TEST(IssueFilePaths, JoinsWithOneSeparator) {
    const struct {
        const char* archive;
        const char* relative;
        const char* joined;
    } cases[] = {
        {"/media/cd/Mags/", "Vlxq001.pdf", "/media/cd/Mags/Vlxq001.pdf"},
        {"/media/cd/Mags", "Vlxq001.pdf", "/media/cd/Mags/Vlxq001.pdf"},
        {"C:\\Mags\\", "Vlxq001.pdf", "C:/Mags/Vlxq001.pdf"},
        {"/media/cd/", "Mags\\Vlxq001.pdf", "/media/cd/Mags/Vlxq001.pdf"},
        {"", "Vlxq001.pdf", "Vlxq001.pdf"},
        {"/", "Vlxq001.pdf", "/Vlxq001.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(vx_join_archive_path(zString(c.archive), zString(c.relative))), c.joined);
}

TEST(IssueFilePaths, TheMessageNamesTheDisc) {
    EXPECT_EQ(s(vx_insert_cd_message(3)),
              "                  File not found.\nPlease insert CD # 3 or enter new path");
}

// The resume settings as read from a settings file.
class ResumeSettings : public ::testing::Test {
protected:
    zVXResumeSettings read_back(const std::string& common) {
        std::ofstream(ini()) << "[COMMON]\nVellixPath=/media/cd/Mags/\n" << common;
        zVXOptions options(z(ini()));
        return zVXResumeSettings::read(options);
    }
    std::string ini() const { return dir.file("VellixArchive.INI"); }

    vxp_test::TempDirectory dir{"vx-resume"};
};

TEST_F(ResumeSettings, HostileLastDocumentsAreRefused) {
    const struct {
        const char* stored;
        const char* document;  // what resume would open; empty: nothing
    } cases[] = {
        {"Vlxq001.pdf", "Vlxq001.pdf"},
        {"Qvnx202.pdf", "Qvnx202.pdf"},
        {"sub\\Vlxq001.pdf", "sub\\Vlxq001.pdf"},
        {"NuLl", ""},
        {"", ""},
        {"/etc/passwd", ""},
        {"/media/cd/Mags/Vlxq001.pdf", ""},
        {"\\Mags\\Vlxq001.pdf", ""},
        {"C:\\Mags\\Vlxq001.pdf", ""},
        {"../Vlxq001.pdf", ""},
        {"..\\..\\home\\user\\.ssh\\id_rsa", ""},
        {"Mags/../../Vlxq001.pdf", ""},
        {"Mags/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const zVXResumeSettings settings = read_back(std::string("LastDoc=") + c.stored + "\n");
        EXPECT_EQ(s(settings.document), c.document);
        EXPECT_EQ(settings.has_document(), *c.document != '\0');
    }
}

TEST_F(ResumeSettings, PageZoomAndDisplayAreChecked) {
    const struct {
        const char* page;
        const char* zoom;
        const char* display;
        int want_page;
        std::optional<int> want_zoom;
        int want_display;
    } cases[] = {
        {"7", "100", "0", 7, 100, 0},
        {"1", "72", "2", 1, 72, 2},
        {"-1", "7", "1", 1, 7, 2},
        {"0", "144", "3", 1, 144, 2},
        {"-2147483648", "5", "-1", 1, 7, 2},
        {"12", "500", "99999999999", 12, 144, 2},
        {"3", "99999999999", "x", 3, 144, 0},
        {"4", "0", "2", 4, std::nullopt, 2},
        {"4", "-30", "2", 4, std::nullopt, 2},
        {"4", "abc", "2", 4, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.zoom + " " + c.display);
        const zVXResumeSettings settings =
            read_back(std::string("LastDoc=Vlxq001.pdf\nLastVolume=1\nLastPage=") + c.page +
                      "\nZoomDPI=" + c.zoom + "\nDisplay=" + c.display + "\n");
        EXPECT_EQ(settings.page, c.want_page);
        EXPECT_EQ(settings.zoom_dpi, c.want_zoom);
        EXPECT_EQ(settings.display, c.want_display);
    }
}

TEST_F(ResumeSettings, WrittenAndReadBackThroughTheFile) {
    {
        std::ofstream(ini()) << "[COMMON]\nVellixPath=/media/cd/Mags/\n";
        zVXOptions options(z(ini()));
        zVXResumeSettings settings;
        settings.document = "Vlxq141.pdf";
        settings.page = 9;
        settings.cd_number = 3;
        settings.zoom_dpi = 96;
        settings.display = 0;
        settings.write(options);
        options.save();
    }
    zVXOptions options(z(ini()));
    const zVXResumeSettings settings = zVXResumeSettings::read(options);
    EXPECT_EQ(s(settings.document), "Vlxq141.pdf");
    EXPECT_EQ(settings.page, 9);
    EXPECT_EQ(settings.cd_number, 3);
    EXPECT_EQ(settings.zoom_dpi, 96);
    EXPECT_EQ(settings.display, 0);
}

TEST_F(ResumeSettings, WritingChecksTheValuesAgain) {
    std::ofstream(ini()) << "[COMMON]\nVellixPath=/media/cd/Mags/\n";
    zVXOptions options(z(ini()));
    zVXResumeSettings settings;
    settings.document = "../../Vlxq001.pdf";
    settings.page = -4;
    settings.zoom_dpi = 1000;
    settings.display = 1;
    settings.write(options);
    EXPECT_EQ(s(options.get_text("LastDoc")), "NuLl");
    EXPECT_EQ(options.get_number("LastPage"), 1);
    EXPECT_EQ(options.get_number("ZoomDPI"), 144);
    EXPECT_EQ(options.get_number("Display"), 2);

    settings.zoom_dpi.reset();
    settings.write(options);
    EXPECT_EQ(options.get_number("ZoomDPI"), 0);
}

}  // namespace
