// What the end-to-end flows share: the real program started over a copy of the generated tiny
// archive's index and the generated skin, driven only through the display (xdotool) and judged
// by screenshots and by the settings file it writes. The skin's own pictures say where its
// controls stand on the screen, so that no flow depends on the layout's arithmetic.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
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

namespace flow {

namespace fs = std::filesystem;
using namespace display_test;

// The program's window, at (0, 0) with its default size.
constexpr int window_width = 785;
constexpr int window_height = 570;

constexpr unsigned paper_white = 0xFFFFFFu;
constexpr unsigned magenta = 0xFF00FFu;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    int centre_x() const { return (left + right) / 2; }
    int centre_y() const { return (top + bottom) / 2; }
};

inline constexpr Box whole_window{0, 0, window_width, window_height};
// The book's two pages in the window of the default size; the page gadget spans both.
inline constexpr Box book_pages{46, 71, 735, 511};

// The smallest box around the pixels of this colour inside the area.
inline Box extent_of(const Screenshot& shot, unsigned colour, const Box& area) {
    Box box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (shot.at(x, y) == colour) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.empty() ? Box{} : box;
}

inline int count_of(const Screenshot& shot, unsigned colour, const Box& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += shot.at(x, y) == colour;
    return n;
}

inline int differences(const Screenshot& a, const Screenshot& b, const Box& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

inline unsigned rgb(const skin_test::Pixel& p) {
    return static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b;
}

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// The skin's pictures by name, read from vellix.pak; names are found regardless of case, as
// the program finds them.
class SkinPictures {
public:
    explicit SkinPictures(const fs::path& pak_file) {
        const std::string pak = archive_test::read_file(pak_file);
        for (const skin_test::PakEntry& e : skin_test::read_pak(pak).entries)
            pictures_[lower(e.key)] = skin_test::read_bmp(pak.substr(
                static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
    }
    const skin_test::Bmp& operator[](const std::string& name) const {
        return pictures_.at(lower(name));
    }

private:
    static std::string lower(std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    std::map<std::string, skin_test::Bmp> pictures_;
};

// The top-left corners where the picture shows whole inside the area, its transparent pixels
// left out of the comparison, in reading order.
inline std::vector<Point> find_picture(const Screenshot& shot, const skin_test::Bmp& picture,
                                       unsigned transparent, const Box& area = whole_window) {
    std::vector<Point> opaque;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (rgb(picture.at(x, y)) != transparent) opaque.push_back({x, y});
    std::vector<Point> found;
    if (opaque.empty()) return found;
    const Point first = opaque.front();
    const unsigned first_colour = rgb(picture.at(first.x, first.y));
    for (int y = area.top; y + picture.height <= area.bottom; ++y)
        for (int x = area.left; x + picture.width <= area.right; ++x) {
            if (shot.at(x + first.x, y + first.y) != first_colour) continue;
            bool all = true;
            for (const Point& p : opaque)
                if (shot.at(x + p.x, y + p.y) != rgb(picture.at(p.x, p.y))) {
                    all = false;
                    break;
                }
            if (all) found.push_back({x, y});
        }
    return found;
}

// The value of the key in the settings text, empty when there is none.
inline std::string ini_value(const std::string& ini, const std::string& key) {
    const std::string marker = "\n" + key + "=";
    const std::size_t at = ("\n" + ini).find(marker);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + marker.size() - 1;
    const std::size_t end = ini.find_first_of("\r\n", begin);
    return ini.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

inline void key(const std::string& window, const std::string& keys) {
    run({"xdotool", "key", "--window", window, keys});
}

inline void type(const std::string& window, const std::string& text) {
    run({"xdotool", "type", "--window", window, text});
}

inline void move_to(int x, int y) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

inline void click(int x, int y) {
    move_to(x, y);
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mouseup", "1"});
}

// Screenshots until two in a row are alike inside the area: a render, a slide or a page turn
// has come to rest.
inline bool settle(Screenshot& shot, const Box& area) {
    Screenshot last;
    if (!wait_until([&] { return last.take(); })) return false;
    return wait_until([&] {
        if (!shot.take()) return false;
        const bool still = differences(last, shot, area) == 0;
        last = shot;
        return still;
    });
}

// Screenshots until the area differs from the picture before, then until it rests.
inline bool changes_and_settles(const Screenshot& before, Screenshot& shot, const Box& area,
                                int at_least = 200) {
    if (!wait_until([&] { return shot.take() && differences(before, shot, area) >= at_least; }))
        return false;
    return settle(shot, area);
}

// The program's directory made from the generated index and skin, with a settings file of the
// test's own; VX_PROGRAM_DIR points the program at it.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        archive_ = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive_.empty());
        ASSERT_FALSE(skin.empty());
        dir_ = archive_test::make_temp_dir("flow");
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive_ / name, dir_ / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, dir_ / name);
        pictures_ = std::make_unique<SkinPictures>(dir_ / "vellix.pak");
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // [COMMON] with the archive path (unless `common` names one) and the window at (0, 0).
    void write_ini(const std::string& common, const std::string& archive_path = {}) {
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath="
            << (archive_path.empty() ? archive_.string() + "/" : archive_path) << "\n"
            << common << "Sounds=off\n[Position]\nX=0\nY=0\nWidth=" << window_width
            << "\nHeight=" << window_height << "\n";
    }
    std::string ini_text() const { return archive_test::read_file(dir_ / "VellixArchive.INI"); }
    std::string setting(const std::string& key) const { return ini_value(ini_text(), key); }
    const skin_test::Bmp& picture(const std::string& name) const { return (*pictures_)[name]; }

    // The main window's id once it shows; the pointer is parked on the desk below the book,
    // where it highlights nothing.
    static std::string wait_for_main_window() {
        std::string id;
        wait_until([&] { return !(id = find_window_named("Vellix Archive")).empty(); });
        move_to(400, 560);
        return id;
    }

    fs::path dir_;
    fs::path archive_;
    std::unique_ptr<SkinPictures> pictures_;
};

// Writes the window's part of the display to the build tree under this name.
inline void keep(const std::string& output_dir, const std::string& name) {
    run({"import", "-window", "root", "-crop",
         std::to_string(window_width) + "x" + std::to_string(window_height) + "+0+0", "+repage",
         output_dir + "/" + name});
}

}  // namespace flow
