// The generated skin, read back with the tests' own readers: the archive's layout, every
// picture of the manifest with its size and transparent colour, the covers of browse.db, the
// splash, the sounds, cursors and icon, and that two runs give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/mkarchive/block_writer.h"
#include "tools/mkskin/covers.h"
#include "tools/mkskin/skin_manifest.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "tools/tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using archive_test::read_file;
using skin_test::Bmp;
using skin_test::Pixel;

// Reads the generated skin back and holds it to the manifest, to browse.db and to sizes written
// out here. skin() loads vellix.pak once, and the Skin fixture hands that shared, read-only copy
// to its tests or skips them if there is no skin folder. A picture is found by its lower-cased
// name in the dictionary, cut out of the archive's bytes by its range and decoded as a BMP;
// splash, sounds, cursors and icon are read as separate files. The last tests run the generator
// again and feed its browse.db reader damaged bytes.
std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The loaded skin: the raw archive, its dictionary in file order, and the same entries indexed by
// key.
struct SkinFiles {
    fs::path dir;
    std::string pak;
    skin_test::Pak dictionary;
    // A repeated key would keep only its last entry here, so the test for unique keys walks the
    // dictionary's list and not this map.
    std::map<std::string, skin_test::PakEntry> by_key;

    // Decodes one picture from the bytes held in pak. The range includes its last byte, hence the
    // + 1: first 100 and last 153 are 54 bytes. An unknown key makes at() throw, which fails the
    // calling test, so tests that want a clearer message check by_key first.
    Bmp picture(const std::string& key) const {
        const skin_test::PakEntry& e = by_key.at(key);
        return skin_test::read_bmp(
            pak.substr(static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
    }
};

const SkinFiles* skin() {
    // The lambda runs on the first call only, and every test then shares the result. The object is
    // never deleted, so the pointer stays valid until the process ends.
    static const SkinFiles* files = [] {
        auto* f = new SkinFiles;
        f->dir = generated_skin::folder();
        // An empty dir is the sign for "no skin"; the other members stay empty and SetUp skips the
        // test before it uses them.
        if (f->dir.empty()) return f;
        f->pak = read_file(f->dir / "vellix.pak");
        f->dictionary = skin_test::read_pak(f->pak);
        for (const skin_test::PakEntry& e : f->dictionary.entries) f->by_key[e.key] = e;
        return f;
    }();
    return files;
}

class Skin : public ::testing::Test {
protected:
    void SetUp() override {
        s = skin();
        // A skip in SetUp keeps the test body from running, so the bodies can use s without
        // checking it.
        if (s->dir.empty()) GTEST_SKIP() << "no generated skin";
    }
    const SkinFiles* s = nullptr;
};

// Any key but white gives magenta, Key::none included, so callers must deal with none beforehand.
Pixel key_of(mkskin::Key key) {
    return key == mkskin::Key::white ? Pixel{255, 255, 255} : Pixel{255, 0, 255};
}

// A colour the keyed copy would take for the key: within 8 levels in every channel.
bool vanishes_with(Pixel p, Pixel key) {
    // The limit is strict and must hold in all three channels. Against white, 248 still counts as
    // the key and 247 does not; (248, 248, 240) stays visible, as its blue is 15 away.
    return std::abs(p.r - key.r) < 8 && std::abs(p.g - key.g) < 8 && std::abs(p.b - key.b) < 8;
}

TEST_F(Skin, ArchiveIsADataFileOfOneDictionaryThenThePictures) {
    // Four magic bytes and an 8-byte block header are the least a data file can have.
    ASSERT_GE(s->pak.size(), 12u);
    EXPECT_EQ(s->pak.substr(0, 4), std::string("\xCE\xFA\xCA\xCA", 4));
    ASSERT_FALSE(s->dictionary.entries.empty());
    // The pictures follow the dictionary block: the first range starts right after it, and
    // the ranges, in order, tile the rest of the file.
    std::vector<skin_test::PakEntry> by_offset = s->dictionary.entries;
    // The dictionary's order need not be the order of the pictures in the file, so a copy is
    // sorted by offset before checking that the ranges join up.
    std::sort(by_offset.begin(), by_offset.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The dictionary's size does not include the four magic bytes in front of it.
    int64_t next = 4 + static_cast<int64_t>(s->dictionary.dictionary_size);
    for (const skin_test::PakEntry& e : by_offset) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(e.first, next);
        // A range is read as one only when first > 0, last > 0 and first < last.
        EXPECT_GT(e.first, 0);
        EXPECT_LT(e.first, e.last);
        // Fatal, because the reads below index the archive at this entry's offsets.
        ASSERT_LT(static_cast<size_t>(e.last), s->pak.size());
        // Inclusive: the BMP's own size is last - first + 1.
        EXPECT_EQ(skin_test::u32_at(s->pak, static_cast<size_t>(e.first) + 2),
                  static_cast<uint32_t>(e.last - e.first + 1));
        EXPECT_EQ(s->pak.substr(static_cast<size_t>(e.first), 2), "BM");
        next = e.last + 1;
    }
    // Together with the check on each start, this leaves no gap, overlap or trailing bytes.
    EXPECT_EQ(next, static_cast<int64_t>(s->pak.size()));
}

TEST_F(Skin, KeysAreLowerCaseUniqueAndKeepTheirBlanks) {
    std::set<std::string> keys;
    for (const skin_test::PakEntry& e : s->dictionary.entries) {
        // A key that lowering leaves unchanged has no capitals; callers find pictures only through
        // lower().
        EXPECT_EQ(e.key, lower(e.key));
        EXPECT_TRUE(keys.insert(e.key).second) << e.key;
    }
    // Names whose blanks or case set them apart from a neighbour.
    for (const char* key : {"tl cr.bmp", "tr cr.bmp", "bl cr up.bmp", "search reg.bmp",
                            "searchreg.bmp", "seal sel.bmp", "sealreg.bmp", "drop thumb up.bmp",
                            "knotup.bmp", "okay dk reg.bmp", "cancel dk mo.bmp", "ribbonup.bmp",
                            "radiooff.bmp", "corvell credits ctr.bmp", "options pgctr.bmp"})
        EXPECT_TRUE(keys.count(key)) << key;
    // Near misses of real keys, with a blank removed or added or with capitals: none may be
    // present as an alias.
    for (const char* absent : {"tlcr.bmp", "TL cr.bmp", "dropthumbup.bmp", "searchsel .bmp"})
        EXPECT_FALSE(keys.count(absent)) << absent;
}

TEST_F(Skin, EveryManifestPictureIsA24BitBottomUpBmpOfItsSize) {
    ASSERT_EQ(mkskin::skin_pictures().size(), 196u);
    for (const mkskin::Picture& p : mkskin::skin_pictures()) {
        SCOPED_TRACE(p.name);
        const std::string key = lower(p.name);
        ASSERT_TRUE(s->by_key.count(key));
        Bmp b = s->picture(key);
        EXPECT_EQ(b.bits, 24);
        EXPECT_EQ(b.compression, 0u);
        // 54 is the 14-byte file header plus the 40-byte info header, so no palette or gap comes
        // before the pixels.
        EXPECT_EQ(b.pixel_offset, 54u);
        EXPECT_EQ(b.width, p.width);
        EXPECT_EQ(b.height, p.height);  // positive: bottom-up
        // BMP rows are padded to a multiple of four bytes: 13 pixels take 39 bytes and are stored
        // as 40.
        const uint32_t row = (static_cast<uint32_t>(p.width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(b.file_size, 54 + row * static_cast<uint32_t>(p.height));
    }
}

// Sizes the chrome's layout fixes exactly, written out here rather than taken from the table.
TEST_F(Skin, TightlyConstrainedSizes) {
    struct Case {
        const char* key;
        int w, h;
    };
    for (Case c : {Case{"c parch.bmp", 20, 40}, Case{"tl.bmp", 314, 24}, Case{"spinet.bmp", 46, 24},
                   Case{"lthr01sl.bmp", 34, 40}, Case{"lthr02sr.bmp", 34, 40},
                   Case{"lthr01tlc.bmp", 40, 24}, Case{"lthr02tr.bmp", 40, 24},
                   Case{"watermark.bmp", 237, 239}, Case{"parch01sr.bmp", 26, 40},
                   Case{"parch01cl.bmp", 36, 26}, Case{"parch02cr.bmp", 36, 26},
                   Case{"parch02tl.bmp", 42, 26}, Case{"parch01br3.bmp", 26, 40},
                   Case{"newbkmark.bmp", 380, 17}, Case{"dialogue.bmp", 250, 129},
                   Case{"droparrowup.bmp", 13, 13}, Case{"tb title.bmp", 300, 18}}) {
        SCOPED_TRACE(c.key);
        Bmp b = s->picture(c.key);
        EXPECT_EQ(b.width, c.w);
        EXPECT_EQ(b.height, c.h);
    }
    // Every bottom piece shares one height of at most 40.
    const int hb = s->picture("bl.bmp").height;
    EXPECT_LE(hb, 40);
    for (const char* key : {"lthr01bl.bmp", "lthr02bl.bmp", "lthr01br.bmp", "lthr02br.bmp",
                            "lthr01brcr.bmp", "spineb.bmp"})
        EXPECT_EQ(s->picture(key).height, hb) << key;
    // Popup slides stop at 140 rows; panel buttons fit 20 rows; the title bar faces 16.
    EXPECT_EQ(s->picture("goto popup.bmp").height, 140);
    EXPECT_EQ(s->picture("view popup.bmp").height, 140);
    EXPECT_LE(s->picture("ok reg.bmp").height, 20);
    EXPECT_LE(s->picture("ok reg.bmp").width, 70);
    // The two buttons must also be equally wide, whatever width they have within the limit.
    EXPECT_EQ(s->picture("ok reg.bmp").width, s->picture("cancel reg.bmp").width);
    EXPECT_LE(s->picture("sealreg.bmp").width, 98);
    EXPECT_LE(s->picture("sealreg.bmp").height, 23);
}

TEST_F(Skin, TransparentColoursAreExactAndVisibleColoursKeepClear) {
    for (const mkskin::Picture& p : mkskin::skin_pictures()) {
        SCOPED_TRACE(p.name);
        Bmp b = s->picture(lower(p.name));
        ASSERT_EQ(b.pixels.size(), static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        if (p.key == mkskin::Key::none) {
            // Read the same whichever colour a loader might key: neither magenta nor white.
            for (const Pixel& px : b.pixels) {
                // Fatal, so one wrong picture stops at its first bad pixel and does not report
                // thousands.
                ASSERT_FALSE(vanishes_with(px, {255, 0, 255}));
                ASSERT_FALSE(vanishes_with(px, {255, 255, 255}));
            }
            continue;
        }
        const Pixel key = key_of(p.key);
        // keyed counts exact matches and near counts pixels that are not the key but would vanish
        // with it. For magenta, (255, 0, 255) is keyed, while (250, 3, 255) is near and fails the
        // picture, because visible detail would get holes.
        size_t keyed = 0, near = 0;
        for (const Pixel& px : b.pixels) {
            if (px == key)
                ++keyed;
            else if (vanishes_with(px, key))
                ++near;
        }
        EXPECT_EQ(near, 0u);
        // Each keyed picture really has see-through parts, and something to see.
        EXPECT_GT(keyed, 0u);
        EXPECT_LT(keyed, b.pixels.size());
    }
}

// The pictures laid on the pages have the parchment's own flat colour at their edges, so the
// rectangles show no seams; and the parchment is flat.
TEST_F(Skin, PagePicturesStandOnTheParchmentColour) {
    Bmp parch = s->picture("parch01.bmp");
    const Pixel ground = parch.at(0, 0);
    // Once every parchment pixel equals the first, that single colour can stand for the whole page
    // in the checks below.
    for (const Pixel& p : parch.pixels) ASSERT_EQ(p, ground);
    for (const char* key : {"watermark.bmp", "welcomel.bmp", "welcomer.bmp", "searchctr basic.bmp",
                            "searchctr adv.bmp", "options pgctr.bmp", "corvell credits ctr.bmp",
                            "pellaro credits ctr.bmp", "searchname.bmp", "optionsname.bmp",
                            "radioon.bmp", "basic off.bmp", "phrase off.bmp", "issue icon.bmp",
                            "parch01tl.bmp", "parch01sr.bmp", "parch01bl3.bmp"}) {
        SCOPED_TRACE(key);
        Bmp b = s->picture(key);
        // Two opposite corners stand for the edges: each of the four sides has one of them at an
        // end.
        EXPECT_EQ(b.at(0, 0), ground);
        EXPECT_EQ(b.at(b.width - 1, b.height - 1), ground);
    }
}

// The mean step across the wrap edge is no larger than a few times the mean step between
// neighbouring columns (or rows) inside the picture.
double seam_ratio(const Bmp& b, bool across) {
    auto diff = [](Pixel a, Pixel c) {
        return std::abs(a.r - c.r) + std::abs(a.g - c.g) + std::abs(a.b - c.b);
    };
    // n is the length in the direction of repetition and m the number of lines checked. px swaps
    // the coordinates when across is false, so one loop serves columns and rows. n must be at
    // least 2, since the code divides by n - 1.
    const int n = across ? b.width : b.height, m = across ? b.height : b.width;
    auto px = [&](int i, int j) { return across ? b.at(i, j) : b.at(j, i); };
    double inside = 0, wrap = 0;
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i + 1 < n; ++i) inside += diff(px(i, j), px(i + 1, j));
        wrap += diff(px(n - 1, j), px(0, j));
    }
    // Both sums run over all m lines, so dividing only inside by its n - 1 steps makes them
    // comparable. One line with reds 0, 4, 8, 4 and equal other channels has a mean step of 4 and
    // a wrap step of 4, which gives 1.
    inside /= static_cast<double>(n - 1);
    // The floor of 1 avoids division by zero for a picture that is flat in this direction.
    return wrap / std::max(inside, 1.0);
}

TEST_F(Skin, TilesMeetThemselvesWithoutSeams) {
    Bmp wood = s->picture("wood01.bmp");
    // Textured tiles may have a wrap step up to 2.5 times the usual one. The limit of 1.01 below
    // is for pieces whose wrap must not exceed an ordinary step, or about one level per line if
    // they are flat.
    EXPECT_LT(seam_ratio(wood, true), 2.5);
    EXPECT_LT(seam_ratio(wood, false), 2.5);
    Bmp gutter = s->picture("c parch.bmp");
    EXPECT_LT(seam_ratio(gutter, false), 1.01);  // repeated down the spine
    for (const char* key : {"tb bg.bmp", "parch02tl.bmp", "parch01tr.bmp"})
        EXPECT_LT(seam_ratio(s->picture(key), true), 2.5) << key;
    for (const char* key : {"parch01sr.bmp", "parch02sl.bmp"})
        EXPECT_LT(seam_ratio(s->picture(key), false), 1.01) << key;
}

// Every issue leaf of the paired browse.db has its cover under the lower-cased form of the
// name the leaf stores.
TEST_F(Skin, EveryCoverNameOfBrowseDbHasA35By45Picture) {
    const std::string db = read_file(generated_skin::browse_db());
    // Reading starts at 4 to step over the magic bytes.
    archive_test::Block root = archive_test::read_block(db, 4, db.size());
    // These pointers refer to blocks inside root, so root must stay alive and unchanged while they
    // are in use.
    std::vector<const archive_test::Block*> leaves;
    // An explicit stack of arrays still to visit replaces recursion; the order of the leaves does
    // not matter to the checks.
    std::vector<const archive_test::Block*> todo = {&root};
    size_t under_years = 0;
    while (!todo.empty()) {
        const archive_test::Block* node = todo.back();
        todo.pop_back();
        // An array counts as a year if its first child is a string of four characters, such as
        // "1984".
        const bool year = !node->children.empty() && node->children[0].class_id == 10 &&
                          node->children[0].text.size() == 4;
        for (const archive_test::Block& c : node->children) {
            if (c.class_id == 18) todo.push_back(&c);
            if (c.class_id == 18003) {
                leaves.push_back(&c);
                // Adds 1 for a leaf directly under a year and 0 for any other.
                under_years += year;
            }
        }
    }
    // Shows that the walk reached the year folders; with no leaves the loop below would pass
    // without checking anything.
    ASSERT_GT(under_years, 200u);
    std::set<std::string> covers;
    for (const archive_test::Block* leaf : leaves) {
        // Child 2 is the cover name, after the title and the PDF name, in the order issue_block
        // writes them.
        const std::string name = leaf->children.at(2).text;
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        ASSERT_TRUE(s->by_key.count(lower(name)));
        // Leaves that share a cover name count once, which the total at the end relies on.
        covers.insert(lower(name));
        Bmp b = s->picture(lower(name));
        EXPECT_EQ(b.bits, 24);
        EXPECT_EQ(b.width, mkskin::kCoverWidth);
        EXPECT_EQ(b.height, mkskin::kCoverHeight);
        // The numbers are repeated as literals so that changing the constants alone cannot pass.
        EXPECT_EQ(b.width, 35);
        EXPECT_EQ(b.height, 45);
    }
    // Nothing else: the manifest's pictures and one cover per name.
    EXPECT_EQ(s->dictionary.entries.size(), mkskin::skin_pictures().size() + covers.size());
}

TEST_F(Skin, CoversOfDifferentIssuesDiffer) {
    EXPECT_NE(s->picture("cover042.bmp").pixels, s->picture("cover043.bmp").pixels);
    EXPECT_NE(s->picture("cover042.bmp").pixels, s->picture("coverq101.bmp").pixels);
}

TEST_F(Skin, SplashIsOnePlainBmpWithALightBandForTheStatusLine) {
    const std::string intro = read_file(s->dir / "intro.pak");
    // The splash has the .pak ending but no data-file magic: its bytes are a BMP from the first
    // one on.
    EXPECT_NE(intro.substr(0, 4), std::string("\xCE\xFA\xCA\xCA", 4));
    Bmp b = skin_test::read_bmp(intro);
    EXPECT_EQ(b.bits, 24);
    EXPECT_EQ(b.width, 400);
    EXPECT_EQ(b.height, 300);
    EXPECT_EQ(b.file_size, intro.size());
    // Black 14-px text at (60, 250), up to 250 px wide and two lines: one flat light colour.
    const Pixel band = b.at(60, 250);
    // The channels must average more than 180, light enough for black text.
    EXPECT_GT(band.r + band.g + band.b, 3 * 180);
    // The band starts 4 pixels left of and above the text position. One pixel of another colour
    // inside it fails the test.
    for (int y = 246; y < 290; ++y)
        for (int x = 56; x < 389; ++x) ASSERT_EQ(b.at(x, y), band) << x << "," << y;
}

// The seventeen sounds the viewer carries; 126 is asked for and never carried.
const std::vector<uint16_t> kSoundIds = {117, 118, 119, 120, 122, 123, 124, 125, 127,
                                         129, 130, 141, 142, 143, 144, 146, 147};

TEST_F(Skin, SoundsAreShortQuietDistinctWaveFilesForEveryIdButOne) {
    std::set<std::vector<int16_t>> clips;
    for (uint16_t id : kSoundIds) {
        SCOPED_TRACE(id);
        const fs::path file = s->dir / ("sound" + std::to_string(id) + ".wav");
        ASSERT_TRUE(fs::exists(file));
        skin_test::Wave w = skin_test::read_wave(read_file(file));
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GT(w.rate, 0u);
        // The clips are mono, so the number of samples divided by the rate is the length in
        // seconds.
        const double seconds = static_cast<double>(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 0.5);
        int peak = 0;
        for (int16_t v : w.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 1000);
        // The peak may reach a third of full scale, 10922, and the line above keeps a clip from
        // being close to silence.
        EXPECT_LE(peak, 32768 / 3);
        // The set refuses a second clip with the same samples, so two ids cannot share one sound.
        EXPECT_TRUE(clips.insert(w.samples).second);
    }
    EXPECT_FALSE(fs::exists(s->dir / "sound126.wav"));
    std::set<std::string> waves;
    for (const auto& e : fs::directory_iterator(s->dir))
        if (e.path().extension() == ".wav") waves.insert(e.path().filename().string());
    // With every listed file found above, an equal count means there is no further .wav in the
    // folder.
    EXPECT_EQ(waves.size(), kSoundIds.size());
    // The table lists all eighteen with 126 as the one not carried.
    ASSERT_EQ(mkskin::skin_sounds().size(), 18u);
    for (const mkskin::Sound& sound : mkskin::skin_sounds())
        EXPECT_EQ(sound.carried, sound.id != 126) << sound.id;
}

TEST_F(Skin, SixteenCursorsMonochromeThenColourAndTheIcon) {
    for (uint16_t id = 148; id <= 163; ++id) {
        SCOPED_TRACE(id);
        skin_test::IconEntry e =
            skin_test::read_icon(read_file(s->dir / ("cursor" + std::to_string(id) + ".cur")));
        EXPECT_EQ(e.type, 2);
        EXPECT_EQ(e.width, 32);
        EXPECT_EQ(e.height, 32);
        // In a cursor these two fields hold the hot spot; in an icon the same bytes hold the
        // planes and the bit count. The hot spot must lie inside the 32 by 32 picture.
        EXPECT_LT(e.hot_x_or_planes, 32);
        EXPECT_LT(e.hot_y_or_bits, 32);
        // Even ids are the monochrome cursors and odd ids the colour ones, so 148 has 1 bit and
        // 149 has 32.
        EXPECT_EQ(e.bits, id % 2 == 0 ? 1 : 32);
    }
    EXPECT_FALSE(fs::exists(s->dir / "cursor164.cur"));
    skin_test::IconEntry icon = skin_test::read_icon(read_file(s->dir / "icon101.ico"));
    EXPECT_EQ(icon.type, 1);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.bits, 32);
    const std::string list = read_file(s->dir / "resources.txt");
    // The leading newline ties the id to the start of a line, and the tabs close each field, so
    // 117 cannot match inside a longer id.
    for (const char* line : {"\n101\tICON\ticon101.ico\t", "\n148\tCURSOR\tcursor148.cur\t",
                             "\n117\tWAVE\tsound117.wav\tsound_click\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    EXPECT_EQ(list.find("\n126\t"), std::string::npos);
}

// Maps file names to contents. A file named stamp is left out, so it makes no difference whether a
// folder has one.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "stamp") out[e.path().filename().string()] = read_file(e.path());
    return out;
}

TEST_F(Skin, TwoRunsGiveTheSameBytes) {
    const fs::path dir = archive_test::make_temp_dir("mkskin-again");
    archive_test::RunResult r =
        archive_test::run({generated_skin::mkskin_path(), "--out", (dir / "skin").string(),
                           "--browse", generated_skin::browse_db().string()},
                          dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Both folders are read into memory first, so the second can be deleted before the assertions,
    // which may return early.
    const auto first = files_of(s->dir), second = files_of(dir / "skin");
    fs::remove_all(dir);
    // Equal counts plus a lookup of each name mean that both runs made the same set of files.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_TRUE(second.at(name) == bytes) << name;
    }
}

TEST(MkskinRun, ADamagedBrowseDbWritesNothing) {
    const fs::path dir = archive_test::make_temp_dir("mkskin-damaged");
    const std::string db = read_file(generated_skin::browse_db());
    {
        std::ofstream out(dir / "browse.db", std::ios::binary);
        // The magic and the root's size field survive the cut, so the root claims more bytes than
        // the file has.
        out << db.substr(0, db.size() / 2);
    }
    archive_test::RunResult r =
        archive_test::run({generated_skin::mkskin_path(), "--out", (dir / "skin").string(),
                           "--browse", (dir / "browse.db").string()},
                          dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("browse.db"), std::string::npos) << r.err;
    // A refused browse.db must stop the run before the archive is written, not leave one without
    // covers.
    EXPECT_FALSE(fs::exists(dir / "skin" / "vellix.pak"));
    fs::remove_all(dir);
}

// The browse.db reader against hostile bytes: every damaged form is refused, none is read
// past its end.
TEST(MkskinCovers, DamagedBrowseDbsAreRefused) {
    using namespace mkarchive;
    const std::string leaf =
        issue_block("Vellix Magazine #042", "Vlxq042.pdf", "cover042.bmp", 1, {});
    // The smallest tree that is accepted: an array with a title string and one issue leaf. The
    // damaged forms made from it each break one thing.
    const std::string good = data_file(array_block({string_block("root"), leaf}));
    std::vector<mkskin::CoverEntry> covers = mkskin::covers_from_browse_db(good);
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].picture, "cover042.bmp");
    EXPECT_EQ(covers[0].issue_name, "Vellix Magazine #042");

    std::string size_too_big = good;
    // Byte 4 is the low byte of the root's size, right after the magic. The root is 8 + 12 + 95 =
    // 115 bytes, so 116 reaches one byte past the end.
    size_too_big[4] = static_cast<char>(size_too_big[4] + 1);
    std::string inner_too_big = good;
    // The leaf's size field follows the magic, the root's header and the title block, at 4 + 8 +
    // 12 = 24. The leaf has 95 bytes and now claims 127.
    inner_too_big[4 + 8 + string_block("root").size()] = static_cast<char>(0x7F);
    std::string inner_too_small = good;
    // A size of 4 is less than the 8-byte header itself.
    inner_too_small[4 + 8 + string_block("root").size()] = 4;
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c :
         {Case{"empty", ""}, Case{"no magic", "abcdefghijkl"},
          Case{"truncated", good.substr(0, good.size() - 3)},
          Case{"root size past the end", size_too_big},
          Case{"leaf size past the end", inner_too_big},
          Case{"leaf size below a header", inner_too_small},
          Case{"root not an array", data_file(string_block("x"))},
          Case{"leaf without strings", data_file(array_block({data_block(kIssueClass, "")}))}}) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(mkskin::covers_from_browse_db(c.bytes), std::runtime_error);
    }
}

// Without a browse.db the covers are those of every issue the archive generator makes, under
// the names its browse tree stores.
TEST(MkskinCovers, TheIssueRecordNamesEveryIssueOnce) {
    const std::vector<mkskin::CoverEntry> covers = mkskin::covers_from_issue_record();
    std::set<std::string> names;
    // insert reports whether the name was new, so two issues with the same cover name fail here.
    for (const mkskin::CoverEntry& c : covers) EXPECT_TRUE(names.insert(c.picture).second);
    EXPECT_EQ(covers.size(), 258u);  // the manual and 257 issues
    EXPECT_TRUE(names.count("cover001.bmp"));
    EXPECT_TRUE(names.count("coverq202.bmp"));
}

}  // namespace
