// The generated skin read back through the program's own readers: the dictionary through the
// data file and the dictionary's block form, every picture through the surface's bitmap loader
// by its byte range, and the splash picture whole. The tests' independent reader gives what
// each must show.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "foundation/data_block.h"
#include "foundation/dictionary.h"
#include "foundation/string.h"
#include "foundation/values.h"
#include "graphics/gdi_bitmap.h"
#include "graphics/gdi_surface.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/data_file.h"
#include "system/file.h"
#include "system/file_core.h"
#include "tools/mkskin/skin_manifest.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "windows/window_class.h"

namespace {

// Folds only A to Z, whatever the locale, so 'B' becomes 'b' and digits, dots and other bytes pass
// through unchanged. The result serves as the key for ranges_.at, which throws when the manifest
// names a picture the archive does not list.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Indexes the archive with the independent reader, then sets up what the program's own file
// classes need: window system, GUI thread, default window class and file system, in that order.
class SkinReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = generated_skin::folder();
        // A skip here still runs TearDown, so the two raw pointers start as null and deleting them
        // then does nothing.
        if (dir_.empty()) GTEST_SKIP() << "no generated skin";
        pak_path_ = (dir_ / "vellix.pak").string();
        pak_ = archive_test::read_file(pak_path_);
        // A repeated key would overwrite the earlier entry, so ranges_ counts distinct keys, and
        // that is the count the dictionary's length is compared with.
        for (const skin_test::PakEntry& e : skin_test::read_pak(pak_).entries) ranges_[e.key] = e;
        current_surface = nullptr;
        // Files open through the file system, which needs the window system.
        vxp::reset_window_system();
        ASSERT_TRUE(vxp::claim_gui_thread());
        window_class_ = new zWindowClass(false);
        set_default_window_class(window_class_);
        file_system_ = new zFileSystem(nullptr);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the file system goes first, and the default window
        // class is cleared before the object behind it is deleted.
        delete file_system_;
        set_default_window_class(nullptr);
        delete window_class_;
        vxp::reset_window_system();
        current_surface = nullptr;
    }

    skin_test::Bmp own_reading(const std::string& key) const {
        const skin_test::PakEntry& e = ranges_.at(key);
        // Both ends of a range are inclusive, hence the + 1: first 100 and last 149 give 50 bytes.
        return skin_test::read_bmp(
            pak_.substr(static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
    }

    std::filesystem::path dir_;
    std::string pak_path_, pak_;
    std::map<std::string, skin_test::PakEntry> ranges_;
    zWindowClass* window_class_ = nullptr;
    zFileSystem* file_system_ = nullptr;
};

TEST_F(SkinReadBack, TheDataFileGivesADictionaryOfEveryNameToItsRange) {
    zDataFile file(zString(pak_path_.c_str()), zFileSettings(1, 0, zFileSettings::open_existing),
                   zFileAttributes());
    ASSERT_TRUE(file.is_valid());
    std::unique_ptr<zDataBlock> block(file.read_new(nullptr, 0));
    ASSERT_NE(block, nullptr);
    // The class id must match before the block is read as a dictionary on the next line.
    ASSERT_EQ(block->get_block_class_id(), zDictionary::class_id);
    zDictionary dictionary(*block, nullptr);
    EXPECT_EQ(dictionary.length(), ranges_.size());
    for (const mkskin::Picture& p : mkskin::skin_pictures()) {
        SCOPED_TRACE(p.name);
        const std::string key = lower(p.name);
        // The lookup lower-cases the name it is asked for; the stored key must match exactly.
        zObjectBase* value = dictionary.find(zString(key.c_str()));
        ASSERT_NE(value, nullptr);
        // Confirms the dynamic type by class id, which is what makes the unchecked static_cast
        // below valid.
        ASSERT_EQ(value->get_class_id(), zIntegerRange::class_id);
        const auto* range = static_cast<const zIntegerRange*>(value);
        EXPECT_EQ(range->get_first(), ranges_.at(key).first);
        EXPECT_EQ(range->get_second(), ranges_.at(key).last);
        // A name that is already lower case equals its key and would be found, so the failed
        // lookup is expected only of names holding a capital.
        if (key != p.name) {
            EXPECT_EQ(dictionary.find(zString(p.name)), nullptr);
        }
    }
    dictionary.delete_contents();
}

// Every picture loads from its range at the manifest's size, shows the pixels the file holds,
// and with its key leaves out exactly the key-coloured pixels.
TEST_F(SkinReadBack, EveryPictureLoadsFromItsRangeWithItsKey) {
    // This surface serves only as the loader; each picture is drawn on a canvas of its own size
    // below.
    zGDIMemorySurface surface(nullptr, 8, 8);
    const zColour magenta(255, 0, 255), white(255, 255, 255);
    for (const mkskin::Picture& p : mkskin::skin_pictures()) {
        SCOPED_TRACE(p.name);
        const std::string key = lower(p.name);
        const skin_test::PakEntry& e = ranges_.at(key);
        const zColour* colour = p.key == mkskin::Key::magenta ? &magenta
                                : p.key == mkskin::Key::white ? &white
                                                              : nullptr;
        zBitmapBase* bitmap =
            surface.load_bitmap(zString(pak_path_.c_str()), colour, e.first, e.last);
        ASSERT_NE(bitmap, nullptr);
        // Fatal checks, because the pixel loops below run to the manifest's size.
        ASSERT_EQ(bitmap->get_width(), p.width);
        ASSERT_EQ(bitmap->get_height(), p.height);
        const skin_test::Bmp own = own_reading(key);
        // For an unkeyed picture this falls back to magenta, which has no effect because
        // see_through tests for Key::none first.
        const skin_test::Pixel key_pixel = p.key == mkskin::Key::white
                                               ? skin_test::Pixel{255, 255, 255}
                                               : skin_test::Pixel{255, 0, 255};

        zGDIMemorySurface canvas(nullptr, p.width, p.height);
        // A black background makes every left-out pixel read back as 0. An opaque black pixel
        // reads the same, so the mask count further down is what tells the two apart.
        canvas.set_back_colour(zColour(0, 0, 0));
        canvas.clear();
        canvas.bitmap(*bitmap, 0, 0);
        size_t wrong = 0, masked = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const skin_test::Pixel want = own.at(x, y);
                const bool see_through = p.key != mkskin::Key::none && want == key_pixel;
                std::uint32_t v;
                // The canvas holds 4 bytes a pixel in rows of get_stride() bytes: with a stride of
                // 40, pixel (3, 2) starts at byte 2 * 40 + 3 * 4 = 92. Copying avoids reading
                // through a cast pointer.
                std::memcpy(&v, canvas.get_memory_ptr() + y * canvas.get_stride() + x * 4, 4);
                // Drops the top byte and leaves red, green and blue from high to low, so magenta
                // compares as 0xFF00FF.
                const std::uint32_t shown = v & 0xFFFFFF;
                const std::uint32_t expected =
                    see_through ? 0u : (std::uint32_t(want.r) << 16) | (want.g << 8) | want.b;
                wrong += shown != expected;
                masked += see_through;
            }
        EXPECT_EQ(wrong, 0u);
        const auto* gdi = static_cast<const zGdiBitmap*>(bitmap);
        EXPECT_EQ(gdi->has_mask(), p.key != mkskin::Key::none);
        if (p.key != mkskin::Key::none) {
            size_t zeros = 0;
            // A zero byte in the mask marks a left-out pixel, so the zeros must number exactly the
            // key-coloured pixels counted in the file.
            for (std::uint8_t m : gdi->get_mask()) zeros += m == 0;
            EXPECT_EQ(zeros, masked);
        }
    }
}

TEST_F(SkinReadBack, TheSplashLoadsWholeAsOneBmp) {
    zGDIMemorySurface surface(nullptr, 8, 8);
    const std::string intro = (dir_ / "intro.pak").string();
    // Passing -1 for both ends asks for the whole file instead of a byte range, and the null
    // colour means no key.
    zBitmapBase* splash = surface.load_bitmap(zString(intro.c_str()), nullptr, -1, -1);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->get_width(), mkskin::kSplashWidth);
    EXPECT_EQ(splash->get_height(), mkskin::kSplashHeight);
}

}  // namespace
