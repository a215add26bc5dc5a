// The skin loaders and the skinned controls, over the generated skin and over small damaged
// archives written here.
#include "app/skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/collection_block.h"
#include "foundation/dictionary.h"
#include "foundation/sorted.h"
#include "foundation/values.h"
#include "graphics/bitmap.h"
#include "graphics/gdi_surface.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/file_core.h"
#include "tools/mkskin/skin_manifest.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "ui/picture.h"
#include "windows/window_class.h"

namespace {

namespace fs = std::filesystem;

// Folds just the ASCII letters A to Z, so the result does not depend on the locale. The tests use
// it to build the key form that the archive stores and the lookup searches for.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The trailing slash is needed because the loader appends the bare file name: the archive path
// checked further down is this string followed directly by "vellix.pak".
zString directory_of(const fs::path& dir) {
    return zString((dir.string() + "/").c_str());
}

// ---- a small vellix.pak written from its layout

void put32(std::string& s, std::uint32_t v) {
    // The shift binds tighter than the mask, so each pass takes one byte, lowest first. 0xCACAFACE
    // is written as CE FA CA CA whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// Builds a one-colour, uncompressed 24-bit BMP in memory: 14 bytes of file header, 40 of picture
// header, then the rows. Since the rows are identical, the bottom-up order of the format does not
// matter here.
std::string bmp(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // BMP rows are padded to a multiple of four bytes. A width of 6 needs 18 bytes and gets 20; a
    // width of 35 needs 105 and gets 108.
    const int row = (width * 3 + 3) / 4 * 4;
    std::string f = "BM";
    put32(f, static_cast<std::uint32_t>(54 + row * height));
    put32(f, 0);
    // The pixels start right after both headers, 14 + 40 = 54 bytes in. The file size above counts
    // from the same 54.
    put32(f, 54);
    put32(f, 40);
    put32(f, static_cast<std::uint32_t>(width));
    put32(f, static_cast<std::uint32_t>(height));
    // One plane and 24 bits per pixel, as two 16-bit fields. The explicit length of 4 keeps the
    // zero bytes, where a plain C string would end at the first of them.
    f += std::string("\x01\x00\x18\x00", 4);
    // The last 24 bytes of the picture header: compression, image size, two resolutions and two
    // palette counts. Zero is valid for each of them in an uncompressed 24-bit picture.
    for (int i = 0; i < 6; ++i) put32(f, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            f += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        // Fills the row up to its padded length; for a width of 4 the 12 bytes are already aligned
        // and nothing is added.
        f.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return f;
}

// One picture to be stored by pak(). With the defaults the entry is well formed; the damaged cases
// change one of the later fields through aggregate initialization, so the order of the members
// matters.
struct Entry {
    std::string key;
    std::string file;
    // Added to the true range, to damage it.
    int first_shift = 0, last_shift = 0;
    // Written as the class number of the value record. The refusal test replaces it with 10, the
    // number pak() writes for the key records, so that the value no longer reads as a range.
    std::uint32_t value_class = 335;
};

// Lays out the magic number, the dictionary and then the picture files back to back in entry
// order. The dictionary holds absolute file offsets, so its size has to be known before the first
// entry is written.
std::string pak(const std::vector<Entry>& entries) {
    size_t dictionary = 8;
    // Each record's size includes its own 8-byte header of size and class. An entry is a key
    // record of 8 bytes plus the key, and a value record of 32: its header and two 12-byte
    // numbers. One entry "a.bmp" gives 8 + 8 + 5 + 32 = 53.
    for (const Entry& e : entries) dictionary += 8 + e.key.size() + 32;
    std::string out;
    put32(out, 0xCACAFACEu);
    put32(out, static_cast<std::uint32_t>(dictionary));
    put32(out, 93);
    // The dictionary size leaves out the 4 bytes of the magic number, so they are added here. With
    // the 53-byte dictionary the first picture starts at offset 57.
    size_t at = 4 + dictionary;
    for (const Entry& e : entries) {
        put32(out, static_cast<std::uint32_t>(8 + e.key.size()));
        put32(out, 10);
        out += e.key;
        put32(out, 32);
        put32(out, e.value_class);
        put32(out, 12);
        put32(out, 185);
        put32(out, static_cast<std::uint32_t>(static_cast<int>(at) + e.first_shift));
        put32(out, 12);
        put32(out, 185);
        // The end of a range is inclusive. The 90-byte file of a 4 x 3 picture starting at 57 ends
        // at 146, and the whole archive is 147 bytes long.
        put32(out,
              static_cast<std::uint32_t>(static_cast<int>(at + e.file.size() - 1) + e.last_shift));
        // Moves on by the true file size, without the shifts, so damage to one entry leaves the
        // ranges of those after it correct.
        at += e.file.size();
    }
    // Must run in the same order as the loop above, since the offsets were handed out in that
    // order.
    for (const Entry& e : entries) out += e.file;
    return out;
}

// A skin archive whose one entry maps a name to a collection of values, not to a range.
std::string nested_value_pak() {
    // Goes through the framework's own dictionary and serializer, because pak() can write just one
    // shape of value: a record with two numbers.
    auto* dictionary = new zDictionary;
    auto* values = new zSorted;
    values->add(new zInteger(185)).add(new zInteger(426));
    dictionary->add(new zString("a.bmp"), values);
    // The bytes are taken while the dictionary still exists; the block is then read after the
    // dictionary is gone.
    const zDataBlock block = dictionary->to_data_block();
    delete_read_object(dictionary);
    std::string out;
    // The block follows the magic number directly, in the place where pak() writes its dictionary.
    put32(out, 0xCACAFACEu);
    return out + std::string(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
}

// Gives each test a fresh window system, a default window class, a file system and an empty
// scratch folder. The loaded skin and the request recording are global, so TearDown has to clear
// them or they would reach the next test.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        // A failed assertion here skips the rest of SetUp and the test body, but TearDown still
        // runs. The null initializers of the pointer members keep its deletes valid in that case.
        ASSERT_TRUE(vxp::claim_gui_thread());
        window_class_ = new zWindowClass(false);
        set_default_window_class(window_class_);
        file_system_ = new zFileSystem(nullptr);
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        scratch_ = fs::temp_directory_path() / ("vx-skin-test-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        // Recording and the skin are dropped while the file system and window class still exist.
        // The default window class is likewise cleared before the object it points to is deleted.
        record_skin_requests(false);
        delete_skin_dictionary();
        delete file_system_;
        set_default_window_class(nullptr);
        delete window_class_;
        vxp::reset_window_system();
        fs::remove_all(scratch_);
    }
    void write_pak(const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of the statement
        // and a load right after it sees the full contents. An earlier archive in the folder is
        // overwritten.
        std::ofstream(scratch_ / "vellix.pak", std::ios::binary) << bytes;
    }

    zWindowClass* window_class_ = nullptr;
    zFileSystem* file_system_ = nullptr;
    fs::path scratch_;
};

// Every name the views ask for is in the generated archive under its lower-case key, at the
// manifest's size, and loads through the loaders at that size.
TEST_F(SkinTest, EveryNameTheProgramAsksForIsInTheGeneratedSkin) {
    const fs::path dir = generated_skin::folder();
    ASSERT_FALSE(dir.empty());
    const std::string file = archive_test::read_file(dir / "vellix.pak");
    const skin_test::Pak own = skin_test::read_pak(file);
    std::map<std::string, skin_test::PakEntry> by_key;
    for (const skin_test::PakEntry& e : own.entries) {
        SCOPED_TRACE(e.key);
        // A stored key with a capital could not be found, because the lookup lower-cases the name
        // it is given and not the keys.
        EXPECT_EQ(e.key, lower(e.key));
        EXPECT_GT(e.first, 0);
        EXPECT_LT(e.first, e.last);
        // The end offset is inclusive, so it has to be strictly below the file size: in a file of
        // 147 bytes the highest valid end is 146.
        EXPECT_LT(static_cast<size_t>(e.last), file.size());
        EXPECT_TRUE(by_key.emplace(e.key, e).second) << "twice";
    }
    std::map<std::string, const mkskin::Picture*> manifest;
    // Keyed by the manifest's own spelling, whereas by_key holds the lower-case keys. Each name is
    // therefore looked up as it stands here and through lower() in the archive.
    for (const mkskin::Picture& p : mkskin::skin_pictures()) manifest[p.name] = &p;

    load_skin_dictionary(directory_of(dir));
    zGDIMemorySurface surface(nullptr, 8, 8);
    const zColour magenta(255, 0, 255);
    const std::vector<const char*>& names = skin_picture_names();
    ASSERT_FALSE(names.empty());
    std::set<std::string> keys;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Compares lower-case forms, so two spellings that differ just in case count as the same
        // request.
        EXPECT_TRUE(keys.insert(lower(name)).second) << "asked for twice";
        const auto listed = manifest.find(name);
        ASSERT_NE(listed, manifest.end()) << "not in the manifest";
        const auto stored = by_key.find(lower(name));
        ASSERT_NE(stored, by_key.end()) << "not in vellix.pak";
        const skin_test::PakEntry& e = stored->second;
        // Cuts the picture out by its inclusive range, hence the + 1. The size in the BMP header
        // must equal that length, which catches a range that is one byte off at either end.
        const skin_test::Bmp picture = skin_test::read_bmp(
            file.substr(static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
        EXPECT_EQ(picture.file_size, static_cast<std::uint32_t>(e.last - e.first + 1));
        EXPECT_EQ(picture.width, listed->second->width);
        EXPECT_EQ(picture.height, listed->second->height);

        int first = 0, last = 0;
        // The archive was parsed above by the tests' own reader. Agreement here shows that the
        // program's loader gets the same offsets from the same file.
        ASSERT_TRUE(find_skin_range(zString(name), first, last));
        EXPECT_EQ(first, e.first);
        EXPECT_EQ(last, e.last);
        zBitmapBase* bitmap = load_pak_bitmap(surface, zString(name), &magenta);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->get_width(), listed->second->width);
        EXPECT_EQ(bitmap->get_height(), listed->second->height);
    }
}

// The names the skinned controls ask for go through the one lookup the test above covers.
TEST_F(SkinTest, TheControlsAskThroughTheRecordedLookup) {
    // Just one of the five requested names is stored, and all five are expected in the record: a
    // request is recorded even when the archive has no such picture.
    write_pak(pak({{"knotup.bmp", bmp(6, 9, 10, 20, 30)}}));
    load_skin_dictionary(directory_of(scratch_));
    record_skin_requests(true);
    // The button is deleted at once because making it is enough to ask for its three faces.
    delete make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    zVXSlider slider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 100, 0, 100, 1, 10,
                     false);
    zGDIMemorySurface surface(nullptr, 40, 120);
    // The slider is attached before the record is read, so requests made either at construction or
    // at attachment are counted.
    slider.attach_surface(&surface);
    // The names are expected in the order asked and in the callers' spelling, "knotUP.bmp" and not
    // "knotup.bmp", so recording has to keep the name as it was before lower-casing.
    const std::vector<std::string> want{"ok reg.bmp", "ok sel.bmp", "ok mo.bmp", "knotUP.bmp",
                                        "knotDN.bmp"};
    EXPECT_EQ(recorded_skin_requests(), want);
}

TEST_F(SkinTest, NamesAreLowerCasedBeforeTheLookup) {
    write_pak(pak({{"wood01.bmp", bmp(4, 3, 1, 2, 3)}, {"tl cr.bmp", bmp(2, 2, 1, 2, 3)}}));
    load_skin_dictionary(directory_of(scratch_));
    int first = 0, last = 0, first2 = 0, last2 = 0;
    ASSERT_TRUE(find_skin_range(zString("Wood01.BMP"), first, last));
    ASSERT_TRUE(find_skin_range(zString("wood01.bmp"), first2, last2));
    EXPECT_EQ(first, first2);
    EXPECT_EQ(last, last2);
    EXPECT_TRUE(find_skin_range(zString("TL cr.bmp"), first, last));
    // Case is the one thing folded: a name without the space is a different key.
    EXPECT_FALSE(find_skin_range(zString("TLcr.bmp"), first, last));
    // An unknown name gives null from both loaders instead of an exception, so callers have to
    // check the result.
    EXPECT_EQ(load_pak_picture(zString("missing.bmp"), nullptr), nullptr);
    zGDIMemorySurface surface(nullptr, 8, 8);
    EXPECT_EQ(load_pak_bitmap(surface, zString("missing.bmp"), nullptr), nullptr);

    std::unique_ptr<zPicture> picture(load_pak_picture(zString("WOOD01.bmp"), nullptr));
    ASSERT_NE(picture, nullptr);
    // The bitmap is read after the picture has been attached to a surface; the caller owns the
    // picture, not the surface.
    ASSERT_TRUE(picture->attach_surface(&surface));
    EXPECT_EQ(picture->get_bitmap()->get_width(), 4);
    EXPECT_EQ(picture->get_bitmap()->get_height(), 3);
}

// A missing or damaged archive is refused with a message naming it, and the skin loaded before
// stays.
TEST_F(SkinTest, AMissingOrDamagedArchiveIsRefusedAndTheSkinBeforeStays) {
    write_pak(pak({{"wood01.bmp", bmp(4, 3, 1, 2, 3)}}));
    load_skin_dictionary(directory_of(scratch_));
    const fs::path damaged_dir = scratch_ / "damaged";
    fs::create_directories(damaged_dir);
    const std::string good = pak({{"a.bmp", bmp(4, 3, 1, 2, 3)}, {"b.bmp", bmp(2, 2, 0, 0, 0)}});
    // Each damaged copy starts from the same good archive and changes one byte, so the refusal can
    // be put down to that byte.
    std::string bad_magic = good;
    bad_magic[0] = 'X';
    std::string long_dictionary = good;
    // Bytes 4 to 7 hold the dictionary size, lowest first. Two entries with 5-letter keys give 98,
    // or 0x62; setting the second byte to 0x7F makes it 0x7F62, or 32610, in a file of 262 bytes.
    long_dictionary[5] = '\x7F';
    // The write flag tells a file that does not exist from one that exists with no bytes in it;
    // both have empty contents in the table. In the range cases the undamaged range would be 57 to
    // 146: a last shift of 1 gives 147, the file size itself, a first shift of -200 gives -143,
    // and the one-byte file has equal ends.
    struct Case {
        const char* what;
        std::string bytes;
        bool write;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"no magic", bad_magic, true},
        {"dictionary past the end", long_dictionary, true},
        {"cut in the dictionary", good.substr(0, 40), true},
        {"range past the end", pak({{"a.bmp", bmp(4, 3, 1, 2, 3), 0, 1}}), true},
        {"first not below last", pak({{"a.bmp", "x"}}), true},
        {"first at 0", pak({{"a.bmp", bmp(4, 3, 1, 2, 3), -200, 0}}), true},
        {"value not a range", pak({{"a.bmp", bmp(4, 3, 1, 2, 3), 0, 0, 10}}), true},
        // The values inside are the reader's too: the sanitizer build sees any left behind.
        {"value a collection of values", nested_value_pak(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the archive of the case before, so that a case which writes nothing really finds
        // no file.
        fs::remove(damaged_dir / "vellix.pak");
        if (c.write) std::ofstream(damaged_dir / "vellix.pak", std::ios::binary) << c.bytes;
        try {
            load_skin_dictionary(directory_of(damaged_dir));
            ADD_FAILURE() << "accepted";
        } catch (const zSimpleEx& e) {
            // The framework's entry reports it with its own message.
            EXPECT_EQ(e.get_severity(), 3);
            // The full path is looked for, not just the file name, since the skin loaded earlier
            // has the same name in another folder.
            EXPECT_NE(
                std::string(e.get_message().c_str()).find((damaged_dir / "vellix.pak").string()),
                std::string::npos)
                << e.get_message().c_str();
        }
        int first = 0, last = 0;
        // Checked after each refusal: both the entries and the recorded path must still be those
        // of the first archive, so a load may not replace either until the new file has passed its
        // checks.
        EXPECT_TRUE(find_skin_range(zString("wood01.bmp"), first, last));
        EXPECT_EQ(get_skin_archive_path(), directory_of(scratch_) + zString("vellix.pak"));
    }
}

// Entering shows the mouse-over face, pressing the pressed one, leaving the normal one again;
// the button owns whichever face is not shown.
TEST_F(SkinTest, APakButtonSwapsItsFacesAsThePointerComesAndGoes) {
    write_pak(pak({{"x reg.bmp", bmp(10, 6, 200, 0, 0)},
                   {"x sel.bmp", bmp(10, 6, 0, 200, 0)},
                   {"x mo.bmp", bmp(10, 6, 0, 0, 200)}}));
    load_skin_dictionary(directory_of(scratch_));
    std::unique_ptr<zVXButton> button(
        make_pak_button(zString("X reg.bmp"), zString("X sel.bmp"), zString("X mo.bmp")));
    // These pointers are borrowed to tell the faces apart by identity; the button keeps ownership,
    // so they must not be used after it is gone.
    zDrawBase* normal = button->get_content();
    zDrawBase* over = button->get_held_face();
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(over, nullptr);
    ASSERT_NE(button->get_pressed_content(), nullptr);
    zGDIMemorySurface surface(nullptr, 20, 20);
    ASSERT_TRUE(button->attach_surface(&surface));
    // The button is 2 larger than its 10 x 6 faces in each direction.
    EXPECT_EQ(button->get_width(), 12);
    EXPECT_EQ(button->get_height(), 8);

    // The second round shows that leaving restores the starting state completely, with no face
    // lost or swapped twice.
    for (int round = 0; round < 2; ++round) {
        button->on_mouse_over();
        EXPECT_EQ(button->get_content(), over);
        EXPECT_EQ(button->get_held_face(), normal);
        button->press();
        EXPECT_TRUE(button->is_pressed());
        button->release(true);
        button->on_mouse_out();
        EXPECT_EQ(button->get_content(), normal);
        EXPECT_EQ(button->get_held_face(), over);
    }
    // A copy swaps its own faces.
    std::unique_ptr<zObjectBase> copy(button->new_instance(1));
    // The copy is handed back as the base type and is owned by the smart pointer above; twin is
    // just a typed view of it.
    auto* twin = static_cast<zVXButton*>(copy.get());
    ASSERT_NE(twin->get_held_face(), nullptr);
    EXPECT_NE(twin->get_held_face(), over);
    twin->on_mouse_over();
    EXPECT_EQ(button->get_content(), normal);
    EXPECT_NE(twin->get_content(), normal);
    // A count of 0 is refused with an exception, while 1 gave the copy above.
    EXPECT_ANY_THROW(button->new_instance(0));
    // Deleting the button while the pointer is over it deletes the normal face it holds (ASan
    // sees a leak otherwise).
    button->on_mouse_over();
}

TEST_F(SkinTest, ASkinnedSliderDrawsItsThumbBitmapsAndNoTrack) {
    write_pak(pak({{"knotup.bmp", bmp(6, 10, 200, 0, 0)}, {"knotdn.bmp", bmp(6, 10, 0, 0, 200)}}));
    load_skin_dictionary(directory_of(scratch_));
    zVXSlider slider(zString("knotUP.bmp"), zString("knotDN.bmp"), 0, 0, 26, 100, 0, 100, 1, 10,
                     false);
    EXPECT_EQ(slider.get_minimum(), 0);
    EXPECT_EQ(slider.get_tick_style(), zSlider::tick_none);
    zGDIMemorySurface surface(nullptr, 40, 120);
    // The surface starts black, so a pixel that is not 0 afterwards must come from one of the
    // slider's draw calls.
    surface.set_back_colour(zColour(0, 0, 0));
    surface.clear();
    slider.attach_surface(&surface);
    zBitmapBase* normal = slider.get_normal_thumb();
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(slider.get_pressed_thumb(), nullptr);
    int w = 0, h = 0;
    // The thumb takes its size from the 6 x 10 bitmap, while the track width is the 26 given to
    // the constructor.
    slider.get_thumb_size(w, h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(slider.get_track_width(), 26);
    // A later attachment keeps the thumbs.
    zGDIMemorySurface other(nullptr, 40, 120);
    slider.attach_surface(&other);
    EXPECT_EQ(slider.get_normal_thumb(), normal);

    // Reads one 4-byte pixel straight from the surface memory and masks off the top byte, leaving
    // red, green and blue as 0xRRGGBB.
    auto shown = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, surface.get_memory_ptr() + y * surface.get_stride() + x * 4, 4);
        return v & 0xFFFFFF;
    };
    slider.draw_track(20, 50, 80, surface, 0);
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(shown(x, y), 0u) << x << " " << y;
    // The thumb is centred on (20, 50): 6 wide covers x 17 to 22 and 10 high covers y 45 to 54.
    // The checks take two opposite corners and the pixels just left of and above the first; 200 is
    // 0xC8, here in the red byte.
    slider.draw_thumb(20, 50, false, surface, 0);
    EXPECT_EQ(shown(17, 45), 0xC80000u);
    EXPECT_EQ(shown(22, 54), 0xC80000u);
    EXPECT_EQ(shown(16, 45), 0u);
    EXPECT_EQ(shown(17, 44), 0u);
    slider.draw_thumb(20, 50, true, surface, 0);
    EXPECT_EQ(shown(17, 45), 0x0000C8u);
}

// The label is centred under a 35-wide face, 48 down; the box behind it shows only while
// selected, and the label turns white then.
TEST_F(SkinTest, AThumbnailPlacesItsLabelUnderTheCover) {
    write_pak(pak({{"cover042.bmp", bmp(35, 45, 120, 90, 60)}}));
    load_skin_dictionary(directory_of(scratch_));
    // Just its address matters: the thumbnail must hand back the same pointer it was given.
    int marker = 0;
    zGDIMemorySurface surface(nullptr, 200, 120);
    struct Case {
        const char* label;
        bool selected;
    } cases[] = {{"Issue #42", false}, {"I", true}, {"Issue #42 and a long label", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zVXThumbnail thumbnail(load_pak_picture(zString("cover042.bmp"), nullptr), &marker,
                               zString(c.label));
        EXPECT_EQ(thumbnail.get_object(), &marker);
        // Position and selection are set before attaching and drawing, and the geometry is read
        // after the draw.
        thumbnail.set_position(40, 10);
        thumbnail.set_selected(c.selected);
        ASSERT_TRUE(thumbnail.attach_surface(&surface));
        thumbnail.draw(surface, 0);
        // The thumbnail measures 3 more than its 35 x 45 cover in both directions.
        EXPECT_EQ(thumbnail.get_width(), 38);
        EXPECT_EQ(thumbnail.get_height(), 48);
        const int label_width = thumbnail.get_label().get_width();
        ASSERT_GT(label_width, 0);
        // The label's width depends on the font, so it is measured instead of fixed. For a label
        // wider than the cover the difference is negative and the text starts further left: a
        // width of 100 would give 40 - 32 + 3 = 11.
        EXPECT_EQ(thumbnail.get_label().get_x(), 40 + (35 - label_width) / 2 + 3);
        EXPECT_EQ(thumbnail.get_label().get_y(), 58);
        // The highlight follows the label's position and size in the unselected case too;
        // selection changes whether it shows, not where it lies.
        EXPECT_EQ(thumbnail.get_highlight().get_x(), thumbnail.get_label().get_x());
        EXPECT_EQ(thumbnail.get_highlight().get_width(), label_width);
        EXPECT_EQ(thumbnail.get_highlight().get_height(), thumbnail.get_label().get_height());
        const int want = c.selected ? 255 : 0;
        const zColour& colour = thumbnail.get_label().get_colour();
        EXPECT_EQ(colour.get_red(), want);
        EXPECT_EQ(colour.get_green(), want);
        EXPECT_EQ(colour.get_blue(), want);
    }
}

}  // namespace
