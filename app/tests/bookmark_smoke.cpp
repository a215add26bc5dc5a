// The browse and bookmark views of the program on a real (virtual) X display over the generated
// tiny archive and skin, used only through the display as a person would. One run opens an issue
// from the browse tree, turns to its last page and bookmarks it from the ribbon; bookmark.db is
// checked byte for byte; a second run, resumed on another issue, finds the bookmark in the
// bookmark view and opens it on the same page. Another run exports a group through GTK's save
// dialog and imports a file through its open dialog. Screenshots are left in the build tree
// (bookmark_browse_tree.png, bookmark_marked_page.png, bookmark_ribbon.png, bookmark_view.png,
// bookmark_opened.png, bookmark_export_dialog.png, bookmark_import_dialog.png,
// bookmark_imported.png). Run by with_display.sh.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/tests/program_under_test.h"
#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

// ---- the files, written byte by byte from their layout

void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string block(std::uint32_t class_id, const std::string& payload) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 8));
    put_u32(out, class_id);
    return out + payload;
}

std::string text(const std::string& s) {
    return block(10, s);
}

std::string integer(std::int32_t value) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(value));
    return block(185, payload);
}

std::string list(const std::vector<std::string>& elements) {
    std::string payload;
    for (const std::string& element : elements) payload += element;
    return block(18, payload);
}

std::string article(const std::string& name, const std::string& issue, int page,
                    const std::string& date) {
    return block(18000, text(name) + text(issue) + integer(page) + text(date));
}

std::string data_file(const std::string& top) {
    std::string out;
    put_u32(out, 0xCACAFACEu);
    return out + top;
}

// bookmark.db holding the root and its subitems in the nested form.
std::string database(const std::vector<std::string>& under_root) {
    return data_file(list({text("Vellix Magazine Bookmarks"), list(under_root)}));
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

// ---- the display

// The window opens at (0, 0) with its minimum size; the book's pages lie inside these bounds.
constexpr int window_width = 785, window_height = 570;
constexpr int page_left = 46, page_top = 71, page_right = 735, page_bottom = 511;
constexpr int spine = (page_left + page_right) / 2;

int differences_in(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) n += a.at(x, y) != b.at(x, y);
    return n;
}

int differences(const Screenshot& a, const Screenshot& b) {
    return differences_in(a, b, 0, 0, window_width, window_height);
}

// Page 4 stands alone on the left page; the spine, with the ribbon on it, is left out.
int left_page_differences(const Screenshot& a, const Screenshot& b) {
    return differences_in(a, b, page_left, page_top, spine - 20, page_bottom);
}

int paper(const Screenshot& s) {
    int white = 0;
    for (int y = page_top; y < page_bottom; y += 3)
        for (int x = page_left; x < page_right; x += 3) white += s.at(x, y) == 0xFFFFFFu;
    return white;
}

void keep(const std::string& name) {
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(BOOKMARK_SMOKE_OUTPUT_DIR) + "/" + name});
}

void click(int x, int y, int times = 1) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    run({"xdotool", "click", "--repeat", std::to_string(times), "--delay", "80", "1"});
}

void key(const std::string& id, const std::string& keys) {
    run({"xdotool", "key", "--window", id, keys});
}

// Waits for the display to differ from the picture before (by more than a pointer's highlight),
// then for two shots alike in a row: what the last action began has finished moving.
bool settles_after_change(const Screenshot& before, Screenshot& shot, int at_least = 60) {
    if (!wait_until([&] { return shot.take() && differences(before, shot) > at_least; }))
        return false;
    Screenshot last = shot;
    return wait_until([&] {
        if (!shot.take()) return false;
        const bool still = differences(last, shot) == 0;
        last = shot;
        return still;
    });
}

// Waits until `times` screenshots in a row agree: under the sanitizers a page can stand still
// for a moment while it is still being drawn, so two alike may be an unfinished page.
bool stays(Screenshot& shot, int times = 3) {
    Screenshot last = shot;
    int same = 0;
    return wait_until([&] {
        if (!shot.take()) return false;
        same = differences(last, shot) == 0 ? same + 1 : 0;
        last = shot;
        return same >= times;
    });
}

// The mapped window with exactly this title once there is one; empty when none came.
std::string wait_for_window(const std::string& title) {
    std::string id;
    wait_until([&] {
        const ProgramResult r =
            run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        id = r.out.substr(0, r.out.find('\n'));
        return !id.empty();
    });
    return id;
}

bool window_gone(const std::string& title) {
    return wait_until([&] {
        return run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})
            .out.empty();
    });
}

// Keys sent to a GTK dialog once it has the focus; typed text likewise.
bool dialog_keys(const std::string& window, const std::string& keys) {
    return run({"xdotool", "windowfocus", "--sync", window}) == 0 &&
           run({"xdotool", "key", "--clearmodifiers", keys}) == 0;
}

bool dialog_type(const std::string& typed) {
    return run({"xdotool", "type", "--clearmodifiers", typed}) == 0;
}

// The skin's archive knows its pictures by names in small letters; the program asks for them in
// any case.
std::string lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

struct Place {
    int x = -1, y = -1;
    bool found() const { return x >= 0; }
};

class BookmarkSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        archive_ = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive_.empty());
        ASSERT_FALSE(skin.empty());
        dir_ = archive_test::make_temp_dir("bookmark-smoke");
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive_ / name, dir_ / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, dir_ / name);
        const std::string pak = archive_test::read_file(dir_ / "vellix.pak");
        for (const skin_test::PakEntry& e : skin_test::read_pak(pak).entries)
            pictures_[lower(e.key)] = skin_test::read_bmp(pak.substr(
                static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        fs::remove_all(dir_);
    }

    void write_ini(const std::string& common) {
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\nSounds=off\n"
            << common << "[Position]\nX=0\nY=0\nWidth=785\nHeight=570\n";
    }
    std::string ini_text() const { return archive_test::read_file(dir_ / "VellixArchive.INI"); }
    std::string database_bytes() const {
        return fs::exists(dir_ / "bookmark.db") ? archive_test::read_file(dir_ / "bookmark.db")
                                                : std::string();
    }

    // Waits for bookmark.db to hold what `expected` makes of the day's date (the day the action
    // began, or the next one should midnight have passed since) and answers it; empty when it
    // never did.
    template <class Expected>
    std::string stored_with_date(const std::string& day, Expected expected) const {
        std::string found;
        wait_until([&] {
            const std::string now = database_bytes();
            for (const std::string& date : {day, today()})
                if (now == expected(date)) found = now;
            return !found.empty();
        });
        return found;
    }

    // Starts the program and waits for its book; the pointer is moved off the controls.
    std::string start(Program& program, Screenshot& shot) {
        if (!program.started()) return {};
        std::string id;
        wait_until([&] { return !(id = find_window_named("Vellix Archive")).empty(); });
        if (id.empty()) return {};
        run({"xdotool", "mousemove", "400", "560"});
        Screenshot last;
        last.take();
        // Drawn, and no longer changing.
        wait_until([&] {
            if (!shot.take()) return false;
            const bool still = differences(last, shot) == 0 && colours(shot) > 40;
            last = shot;
            return still;
        });
        return id;
    }

    static std::size_t colours(const Screenshot& shot) {
        std::map<unsigned, int> seen;
        for (int y = 0; y < window_height; y += 4)
            for (int x = 0; x < window_width; x += 4) ++seen[shot.at(x, y)];
        return seen.size();
    }

    // Where the skin's picture stands in the window (its top-left corner): every pixel of it
    // that is not magenta (the pictures' transparent colour) matches.
    Place find(const Screenshot& shot, const std::string& name) const {
        const auto it = pictures_.find(lower(name));
        if (it == pictures_.end() || it->second.pixels.empty()) return {};
        const skin_test::Bmp& bmp = it->second;
        std::vector<std::pair<int, unsigned>> opaque;  // offset in the picture, colour
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                const skin_test::Pixel& p = bmp.at(x, y);
                if (p.r == 255 && p.g == 0 && p.b == 255) continue;
                opaque.emplace_back(y * bmp.width + x, unsigned(p.r) << 16 | p.g << 8 | p.b);
            }
        if (opaque.empty()) return {};
        for (int top = 0; top + bmp.height <= window_height; ++top)
            for (int left = 0; left + bmp.width <= window_width; ++left) {
                bool all = true;
                for (const auto& [offset, colour] : opaque) {
                    if (shot.at(left + offset % bmp.width, top + offset / bmp.width) != colour) {
                        all = false;
                        break;
                    }
                }
                if (all) return {left, top};
            }
        return {};
    }

    // Clicks the middle of the skin's picture once the window shows it.
    bool click_picture(const std::string& name, int times = 1) {
        Screenshot shot;
        Place at;
        if (!wait_until([&] { return shot.take() && (at = find(shot, name)).found(); }))
            return false;
        const skin_test::Bmp& bmp = pictures_.at(lower(name));
        click(at.x + bmp.width / 2, at.y + bmp.height / 2, times);
        run({"xdotool", "mousemove", "400", "560"});
        return true;
    }

    fs::path archive_;
    fs::path dir_;
    std::map<std::string, skin_test::Bmp> pictures_;
};

// Browse tree to issue 1, page 4 bookmarked from the ribbon; after a restart on issue 2 the
// bookmark view shows the bookmark and opens it on issue 1's page 4 again.
TEST_F(BookmarkSmoke, ABookmarkMadeFromTheRibbonOpensItsPageAfterARestart) {
    write_ini("Resume=on\nZoomDPI=38\nDisplay=0\n");
    const std::string day = today();
    Screenshot marked;
    {
        Program program(VELLIX_ARCHIVE_PATH);
        Screenshot shot;
        const std::string id = start(program, shot);
        ASSERT_FALSE(id.empty()) << "the main window did not show";

        // The chrome's Browse button; the tree on the left page takes the keys.
        Screenshot before = shot;
        ASSERT_TRUE(click_picture("browsereg.bmp")) << "no Browse button on the book";
        ASSERT_TRUE(settles_after_change(before, shot)) << "the browse view did not open";
        ASSERT_TRUE(find(shot, "browsename.bmp").found()) << "no browse title";
        const Screenshot no_details = shot;

        // From the archive (focused): the manual, CD 1 (opened), its first year (opened), issue 1.
        for (const char* keys : {"Down", "Down", "space", "Down", "space", "Down"}) {
            before = shot;
            key(id, keys);
            ASSERT_TRUE(settles_after_change(before, shot, 10)) << "no change after " << keys;
        }
        // The issue's articles listed on the right page.
        EXPECT_GT(differences_in(no_details, shot, spine, page_top, page_right, page_bottom), 200)
            << "no article list for the focused issue";
        keep("bookmark_browse_tree.png");

        // Enter opens the issue at its first page, alone on the right of the spread; two spreads
        // on is page 4, the last, alone on the left.
        before = shot;
        key(id, "Return");
        ASSERT_TRUE(wait_until([&] { return shot.take() && paper(shot) > 2000; }))
            << "the issue did not open on the book";
        ASSERT_TRUE(settles_after_change(before, shot));
        for (int turn = 0; turn < 2; ++turn) {
            before = shot;
            key(id, "Next");
            ASSERT_TRUE(settles_after_change(before, shot)) << "Page Down did not turn the page";
        }
        ASSERT_TRUE(stays(shot)) << "the turned page did not stay still";
        marked = shot;
        keep("bookmark_marked_page.png");

        // The ribbon on the spine slides the new-bookmark panel in; its name field takes the
        // typing and Enter adds the bookmark.
        before = shot;
        ASSERT_TRUE(click_picture("ribbonUP.bmp")) << "no ribbon on the spine";
        ASSERT_TRUE(settles_after_change(before, shot)) << "the ribbon's panel did not open";
        before = shot;
        run({"xdotool", "type", "--window", id, "Cover story"});
        ASSERT_TRUE(settles_after_change(before, shot, 10)) << "the typed name did not show";
        keep("bookmark_ribbon.png");
        key(id, "Return");

        const std::string expected = stored_with_date(day, [](const std::string& date) {
            return database(
                {text("First Group"), article("Cover story", "Vellix Magazine #001", 4, date)});
        });
        EXPECT_FALSE(expected.empty()) << "bookmark.db does not hold the new bookmark";
        // The panel has slid shut over the same page.
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && left_page_differences(marked, shot) < 20;
        })) << "the page is not shown again after the bookmark"
            << (keep("bookmark_failed_after_ribbon.png"), "");
        key(id, "alt+F4");
        ASSERT_EQ(program.wait_for_exit(), 0);
        EXPECT_EQ(database_bytes(), expected);
    }
    std::string ini = ini_text();
    ASSERT_NE(ini.find("LastDoc=Vlxq001.pdf"), std::string::npos) << ini;

    // The next run resumes on issue 2 instead, with the settings the last one left.
    const auto replace_line = [&](const std::string& name, const std::string& value) {
        const std::size_t at = ini.find(name + "=");
        ASSERT_NE(at, std::string::npos) << ini;
        ini.replace(at, ini.find('\n', at) - at, name + "=" + value);
    };
    replace_line("LastDoc", "Vlxq002.pdf");
    replace_line("LastPage", "1");
    std::ofstream(dir_ / "VellixArchive.INI", std::ios::trunc) << ini;

    Program program(VELLIX_ARCHIVE_PATH);
    Screenshot shot;
    const std::string id = start(program, shot);
    ASSERT_FALSE(id.empty()) << "the main window did not show again";
    ASSERT_TRUE(wait_until([&] { return shot.take() && paper(shot) > 2000; })) << "no page resumed";
    Screenshot drawn = shot;
    ASSERT_TRUE(wait_until([&] {
        const bool still = shot.take() && differences(drawn, shot) == 0;
        drawn = shot;
        return still;
    }));
    EXPECT_GT(left_page_differences(marked, shot), 200) << "the run did not resume elsewhere";

    Screenshot before = shot;
    ASSERT_TRUE(click_picture("bkmarkreg.bmp")) << "no Bookmarks button on the book";
    ASSERT_TRUE(settles_after_change(before, shot)) << "the bookmark view did not open";
    ASSERT_TRUE(find(shot, "bkmarksname.bmp").found()) << "no bookmarks title";
    keep("bookmark_view.png");
    // The bookmark's row: its picture on the left page, and its text beside it.
    const Place row = find(shot, "issue icon.bmp");
    ASSERT_TRUE(row.found()) << "no bookmark in the tree";
    EXPECT_LT(row.x, spine);
    before = shot;
    click(row.x + 30, row.y + pictures_.at(lower("issue icon.bmp")).height / 2, 2);
    run({"xdotool", "mousemove", "400", "560"});
    ASSERT_TRUE(wait_until([&] {
        return shot.take() && paper(shot) > 2000 && left_page_differences(marked, shot) < 20;
    })) << "the bookmark did not open on its page"
        << (keep("bookmark_failed_open.png"), "");
    keep("bookmark_opened.png");
    key(id, "alt+F4");
    ASSERT_EQ(program.wait_for_exit(), 0);
    ini = ini_text();
    EXPECT_NE(ini.find("LastDoc=Vlxq001.pdf"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastPage=4\n"), std::string::npos) << ini;
}

// A group exported through the save dialog (a bare name, so the file lands in the folder the
// dialog starts in) and a file imported through the open dialog (its path typed).
TEST_F(BookmarkSmoke, ExportsAndImportsThroughTheFileDialogs) {
    const std::string day = today();
    const std::string first = article("Letters", "Vellix Magazine #001", 2, "2026-01-05");
    const std::string second = article("Reviews", "Vellix Magazine #002", 4, "2026-02-11");
    const std::string loose = article("Back page", "Vellix Magazine #001", 4, "2026-03-20");
    const std::string db = database({text("Reading"), list({first, second}), loose});
    std::ofstream(dir_ / "bookmark.db", std::ios::binary) << db;
    const std::string given = article("From a friend", "Vellix Magazine #002", 3, "2025-12-24");
    const std::string given_too = article("Contest", "Online Manual", 5, "2025-12-25");
    fs::create_directories(dir_ / "shared");
    const fs::path incoming = dir_ / "shared" / "from friend.vbk";
    // A number among the articles is no bookmark: it is left out.
    std::ofstream(incoming, std::ios::binary) << data_file(list({given, integer(7), given_too}));
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=1\nZoomDPI=38\nDisplay=0\n");

    Program program(VELLIX_ARCHIVE_PATH);
    Screenshot shot;
    const std::string id = start(program, shot);
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    Screenshot before = shot;
    ASSERT_TRUE(click_picture("bkmarkreg.bmp")) << "no Bookmarks button on the book";
    ASSERT_TRUE(settles_after_change(before, shot)) << "the bookmark view did not open";

    // From the root (focused), the group "Reading" alone selected, then Export.
    before = shot;
    key(id, "Down");
    ASSERT_TRUE(settles_after_change(before, shot, 10)) << "the group was not selected";
    ASSERT_TRUE(click_picture("export reg.bmp")) << "no Export button";
    const std::string save = wait_for_window("Save As");
    ASSERT_FALSE(save.empty()) << "the save dialog did not appear";
    Screenshot dialog_shot;
    settles_after_change(shot, dialog_shot);
    run({"import", "-window", "root",
         std::string(BOOKMARK_SMOKE_OUTPUT_DIR) + "/bookmark_export_dialog.png"});
    // The chooser goes on working on what was typed for a while; Save is pressed once it is done.
    ASSERT_TRUE(dialog_keys(save, "ctrl+a") && dialog_type("week"));
    ASSERT_TRUE(settles_after_change(dialog_shot, shot, 10)) << "the typed name did not show";
    ASSERT_TRUE(dialog_keys(save, "alt+s"));
    ASSERT_TRUE(window_gone("Save As")) << "the save dialog did not close";
    const fs::path exported = dir_ / "Exports" / "week.vbk";
    EXPECT_TRUE(wait_until([&] { return fs::exists(exported); }))
        << "nothing was written to " << exported;
    if (fs::exists(exported)) {
        EXPECT_EQ(archive_test::read_file(exported), data_file(list({first, second})));
    }
    EXPECT_EQ(database_bytes(), db) << "the export changed the database";

    // The book is drawn again and takes the keys again: Ctrl+B opens the browse view.
    ASSERT_TRUE(wait_until([&] { return shot.take() && find(shot, "bkmarksname.bmp").found(); }))
        << "the bookmark view is not shown again after the dialog";
    key(id, "ctrl+b");
    ASSERT_TRUE(wait_until([&] { return shot.take() && find(shot, "browsename.bmp").found(); }))
        << "the keys go nowhere after the dialog";
    ASSERT_TRUE(click_picture("bkmarkreg.bmp"));
    ASSERT_TRUE(wait_until([&] { return shot.take() && find(shot, "bkmarksname.bmp").found(); }))
        << "the bookmark view did not open again";

    // Import: the file's path typed into the open dialog's location line.
    shot.take();
    ASSERT_TRUE(click_picture("import reg.bmp")) << "no Import button";
    const std::string open = wait_for_window("Open");
    ASSERT_FALSE(open.empty()) << "the open dialog did not appear";
    settles_after_change(shot, dialog_shot);
    ASSERT_TRUE(dialog_keys(open, "ctrl+l") && dialog_type(incoming.string()));
    ASSERT_TRUE(settles_after_change(dialog_shot, shot, 10)) << "the typed path did not show";
    run({"import", "-window", "root",
         std::string(BOOKMARK_SMOKE_OUTPUT_DIR) + "/bookmark_import_dialog.png"});
    ASSERT_TRUE(dialog_keys(open, "Return"));
    ASSERT_TRUE(window_gone("Open")) << "the open dialog did not close";
    const std::string imported = stored_with_date(day, [&](const std::string& date) {
        return database({text("Reading"), list({first, second}), loose, text("Imported " + date),
                         list({given, given_too})});
    });
    EXPECT_FALSE(imported.empty()) << "bookmark.db does not hold the imported group";
    before = shot;
    ASSERT_TRUE(settles_after_change(before, shot, 10));
    keep("bookmark_imported.png");
    key(id, "alt+F4");
    ASSERT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(database_bytes(), imported);
}

}  // namespace
