// Writes the seeds of one upper reader's harness into the current folder:
//   app_fuzz_seeds browse|bookmark_db|bookmark_export|skin_pak|intro_pak|bmp|pcx|pdf
// From the generators (VX_TOOLS_DIR names their build folder, VX_SAMPLE_DIR the shared sample)
// and the program's own writers, cut down to a few kilobytes: a harness mutates small inputs
// much faster.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/bookmark_database.h"
#include "app/browse_data.h"
#include "app/skin.h"
#include "archive/article.h"
#include "foundation/collection_block.h"
#include "foundation/dictionary.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"
#include "system/data_file.h"
#include "system/file_core.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

// Exits through std::exit, so a caller needs no return after it. main's closing clean-up is then
// skipped, and the .generated folder stays behind.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "app_fuzz_seeds: %s\n", why.c_str());
    std::exit(1);
}

// A plain name lands in the current folder, and an earlier file of that name is replaced.
void put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) fail("cannot write " + name);
}

Bytes get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path tools_dir() {
    const char* dir = std::getenv("VX_TOOLS_DIR");
    if (dir == nullptr || *dir == '\0') fail("VX_TOOLS_DIR is not set");
    return dir;
}

// A folder of generated files, made by the command (run with the folder as its --out).
fs::path generated(const std::string& tool, const std::string& arguments) {
    // The folder is named after the tool alone, so two runs of one tool with different arguments
    // share it. browse_seeds clears it between its two runs.
    const fs::path out = fs::current_path() / ".generated" / tool;
    fs::create_directories(out);
    // The quotes keep paths with spaces whole. The arguments stay unquoted so that the shell
    // splits them into separate options.
    const std::string command = "'" + (tools_dir() / tool).string() + "' --out '" + out.string() +
                                "' " + arguments + " > /dev/null";
    if (std::system(command.c_str()) != 0) fail("failed: " + command);
    return out;
}

// The error code overload does not throw when removal fails, and a folder that was never made
// counts as nothing to do.
void remove_generated() {
    std::error_code ignored;
    fs::remove_all(fs::current_path() / ".generated", ignored);
}

// The tiny archive's index: the shared sample's when there is one.
fs::path tiny_index() {
    if (const char* sample = std::getenv("VX_SAMPLE_DIR"); sample != nullptr && *sample != '\0')
        return fs::path(sample) / "archive";
    return generated("mkarchive", "--size tiny --seed 1 --index-only");
}

// Low byte first: 24 becomes 18 00 in hex. Bits above the low 16 are dropped.
void put16(Bytes& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

// Appends four bytes, low byte first, so the result does not depend on the byte order of the
// machine.
void put32(Bytes& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// ---- bookmark files, by the program's own writers, of articles from the generated archive

struct Quiet : zErrorReporter {
    int report(const zString&, int) override { return z_answer_continue; }
};

// Returns exactly the number asked for or ends the program, so callers may index up to count - 1
// without a check. The articles are copies, which outlive the browse tree they came from and
// belong to the caller.
std::vector<zVXArticle*> archive_articles(std::size_t count) {
    static zFileSystem file_system(nullptr);
    const fs::path browse = tiny_index() / vx_browse_database_name;
    zDynamicArray* root = vx_load_browse_tree_new(zString(browse.c_str()));
    std::vector<zVXArticle*> articles;
    for (zVXIssue* issue : vx_browse_issues(*root)) {
        // An issue may have no article list at all, so the pointer is tested before its length is
        // read.
        if (issue->articles == nullptr) continue;
        for (zUInt32 i = 0; i < issue->articles->length() && articles.size() < count; ++i)
            articles.push_back(new zVXArticle(*static_cast<zVXArticle*>(issue->articles->get(i))));
    }
    vx_delete_bookmark_list(root);
    if (articles.size() < count) fail("the generated archive has too few articles");
    return articles;
}

void bookmark_db_seeds() {
    // Each of the six goes into one list only: 0 to 4 into groups.db and 5 into flat.db. No
    // article is therefore reachable from two lists that are both deleted.
    std::vector<zVXArticle*> a = archive_articles(6);
    // The root alone; a group of bookmarks with a nested group; bookmarks under the root only.
    auto* only_root = new zDynamicArray;
    only_root->add(new zString(vx_bookmark_root_label));
    vx_save_bookmark_database(zString("root-only.db"), *only_root);
    vx_delete_bookmark_list(only_root);

    // Built from the inside out. A group is a label followed directly by the list of its contents,
    // so "Nested" comes just before inner. The result is First Group (0, 1, Nested (2, 3)), then
    // article 4, then the label "Empty" with no list after it.
    auto* inner = new zDynamicArray;
    inner->add(a[2]).add(a[3]);
    auto* group = new zDynamicArray;
    group->add(a[0]).add(a[1]).add(new zString("Nested")).add(inner);
    auto* below_root = new zDynamicArray;
    below_root->add(new zString("First Group")).add(group).add(a[4]).add(new zString("Empty"));
    auto* nested = new zDynamicArray;
    nested->add(new zString(vx_bookmark_root_label)).add(below_root);
    vx_save_bookmark_database(zString("groups.db"), *nested);
    vx_delete_bookmark_list(nested);

    auto* flat_below = new zDynamicArray;
    flat_below->add(a[5]);
    auto* flat = new zDynamicArray;
    flat->add(new zString(vx_bookmark_root_label)).add(flat_below);
    vx_save_bookmark_database(zString("flat.db"), *flat);
    vx_delete_bookmark_list(flat);
}

void bookmark_export_seeds() {
    // Article 0 goes into the first export and 1 to 4 into the second, so each list can be deleted
    // without touching the other's articles.
    std::vector<zVXArticle*> a = archive_articles(5);
    auto* one = new zDynamicArray;
    one->add(a[0]);
    vx_write_bookmark_export(zString("one.vbk"), *one);
    vx_delete_bookmark_list(one);
    auto* four = new zDynamicArray;
    for (int i = 1; i < 5; ++i) four->add(a[i]);
    vx_write_bookmark_export(zString("four.vbk"), *four);
    vx_delete_bookmark_list(four);
}

// Keeps the first children of every node and the first articles of every issue.
void prune(zDynamicArray& node, zUInt32 children, zUInt32 articles) {
    while (node.length() > children + 1) delete_read_object(node.pop(node.length() - 1));
    // Entry 0 is the node's own label, which is why the loop starts at 1 and the cut above keeps
    // children + 1 entries. With two children, a node of six entries loses 5, 4 and 3 and keeps
    // the label and entries 1 and 2.
    for (zUInt32 i = 1; i < node.length(); ++i) {
        zObjectBase* child = node.get(i);
        // An entry that is not a list is taken for an issue without a further check, so after the
        // label a node may hold only lists and issues.
        if (child->get_class_id() == zDynamicArray::class_id) {
            prune(*static_cast<zDynamicArray*>(child), children, articles);
        } else if (auto* issue = static_cast<zVXIssue*>(child); issue->articles != nullptr) {
            while (issue->articles->length() > articles)
                delete issue->articles->pop(issue->articles->length() - 1);
        }
    }
}

// The generated archive's browse tree cut down to a few issues of each kind of node.
void put_pruned_browse_tree(const fs::path& generated_folder, const std::string& name) {
    static zFileSystem file_system(nullptr);
    const fs::path browse = generated_folder / vx_browse_database_name;
    zDynamicArray* root = vx_load_browse_tree_new(zString(browse.c_str()));
    // At most two children for each node and two articles for each issue. The number of levels
    // stays as it was.
    prune(*root, 2, 2);
    // The block must be taken while the tree still lives; the tree is deleted on the next line.
    const zDataBlock block = root->to_data_block();
    vx_delete_bookmark_list(root);
    Bytes bytes;
    // The file is the four magic bytes followed directly by the list's block.
    put32(bytes, zDataFile::magic);
    bytes.append(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
    put(name, bytes);
}

void browse_seeds() {
    put_pruned_browse_tree(tiny_index(), "flat.db");
    // The second archive goes into the same mkarchive folder, so the first one is removed to keep
    // its files from mixing with the new ones. If the shared sample was used, there is nothing to
    // remove.
    remove_generated();
    // This layout is generated even when the shared sample is set, so this kind needs VX_TOOLS_DIR
    // in either case.
    put_pruned_browse_tree(generated("mkarchive", "--size tiny --seed 2 --index-only --layout cds"),
                           "cds.db");
}

// ---- pictures, cut from the sample skin

fs::path sample_skin() {
    // Unlike the archive index, the skin has no generator to fall back on, so the variable is
    // required here.
    const char* sample = std::getenv("VX_SAMPLE_DIR");
    if (sample == nullptr || *sample == '\0') fail("VX_SAMPLE_DIR is not set");
    return fs::path(sample) / "skin";
}

// The dictionary's key as text, and the picture file's bytes exactly as they lie in the archive.
struct SkinFile {
    std::string name;
    Bytes bytes;
};

// The skin's pictures, smallest first, read through the skin's own dictionary.
std::vector<SkinFile> small_skin_pictures(std::size_t count) {
    static zFileSystem file_system(nullptr);
    // The loaded dictionary is shared state: it is reached through get_skin_dictionary until
    // delete_skin_dictionary below. Names and bytes are copied out before that, so the result does
    // not refer to it.
    load_skin_dictionary(zString((sample_skin().string() + "/").c_str()));
    const Bytes pak = get(sample_skin() / "vellix.pak");
    std::vector<SkinFile> pictures;
    const zDictionary& dictionary = *get_skin_dictionary();
    for (zUInt32 i = 0; i < dictionary.length(); ++i) {
        const zAssociation* entry = dictionary.get_association(i);
        // The cast is unchecked: each value in the skin's dictionary has to be a range. Its second
        // number is used as the position of the last byte, not as a length.
        const auto* range = static_cast<const zIntegerRange*>(entry->get_value());
        const auto first = static_cast<std::size_t>(range->get_first());
        const auto last = static_cast<std::size_t>(range->get_second());
        // Both ends are included, hence the + 1: first 100 and last 149 give 50 bytes. A first
        // position beyond the archive makes substr throw, which main reports.
        pictures.push_back(
            {entry->get_key()->to_string().c_str(), pak.substr(first, last - first + 1)});
    }
    delete_skin_dictionary();
    // A stable sort keeps pictures of equal size in dictionary order, so the same skin gives the
    // same choice each time.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const auto& a, const auto& b) { return a.bytes.size() < b.bytes.size(); });
    if (pictures.size() > count) pictures.resize(count);
    return pictures;
}

// A skin archive of the pictures: the data file's magic, the dictionary of names to inclusive
// byte ranges, then the pictures in turn.
Bytes pak_of(const std::vector<SkinFile>& pictures) {
    // The ranges are positions in the finished file, so they depend on the length of the
    // dictionary that holds them. The loop guesses the length of magic plus dictionary, builds the
    // block, and repeats with the measured length until guess and result agree.
    std::size_t head = 0;
    for (;;) {
        zDictionary dictionary;
        std::size_t at = head;
        for (const SkinFile& p : pictures) {
            // With a head of 60, pictures of 100 and 50 bytes get the ranges 60 to 159 and 160 to
            // 209. An inclusive range cannot express an empty picture, so each one needs at least
            // one byte.
            dictionary.add(
                new zString(p.name.c_str()),
                new zIntegerRange(static_cast<int>(at), static_cast<int>(at + p.bytes.size() - 1)));
            at += p.bytes.size();
        }
        const zDataBlock block = dictionary.to_data_block();
        // Frees the keys and ranges allocated in this pass; the block already holds their
        // serialized form, and the next pass makes new ones.
        dictionary.delete_contents();
        // The ranges' numbers may change the block's length: until it stays.
        if (4 + block.get_size() != head) {
            head = 4 + block.get_size();
            continue;
        }
        Bytes out;
        // Reached only when the block's ranges were computed from its own final length, so the
        // pictures appended below start exactly at head.
        put32(out, zDataFile::magic);
        out.append(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
        for (const SkinFile& p : pictures) out += p.bytes;
        return out;
    }
}

void skin_pak_seeds() {
    std::vector<SkinFile> pictures = small_skin_pictures(8);
    put("small.pak", pak_of(pictures));
    // The list is sorted by size, so these are the two smallest of the eight.
    pictures.resize(2);
    put("two.pak", pak_of(pictures));
}

// Reads what put32 writes. The cast to unsigned char keeps a byte from 0x80 up from being
// sign-extended over the higher ones. All four bytes must exist; there is no bounds check.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The top-left corner of a plain bottom-up 24-bit BMP (as the skin generator writes them).
Bytes crop_bmp(const Bytes& bmp, int width, int height) {
    const int w = static_cast<int>(u32_at(bmp, 18)), h = static_cast<int>(u32_at(bmp, 22));
    const std::uint32_t offset = u32_at(bmp, 10);
    const int cw = std::min(width, w), ch = std::min(height, h);
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored as
    // 16. The crop's rows need their own padding, since their width differs.
    const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    const std::size_t out_row = (static_cast<std::size_t>(cw) * 3 + 3) / 4 * 4;
    Bytes bits;
    // The bottom row is stored first, so the top of the picture is at the end. With a height of
    // 100 and a crop of 36, rows 64 to 99 are taken, and their order stays bottom-up.
    for (int y = h - ch; y < h; ++y) {
        Bytes line = bmp.substr(offset + static_cast<std::size_t>(y) * row,
                                static_cast<std::size_t>(cw) * 3);
        line.resize(out_row, '\0');
        bits += line;
    }
    // The first 54 bytes are the 14-byte file header and a 40-byte info header. They are copied
    // for the fields that do not change, such as depth; sizes and offsets are overwritten below.
    Bytes out = bmp.substr(0, 54);
    const auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    set32(2, static_cast<std::uint32_t>(54 + bits.size()));
    // The pixels now follow the headers directly, whatever gap the source had.
    set32(10, 54);
    set32(18, static_cast<std::uint32_t>(cw));
    set32(22, static_cast<std::uint32_t>(ch));
    set32(34, static_cast<std::uint32_t>(bits.size()));
    return out + bits;
}

void intro_pak_seeds() {
    // intro.pak is itself a BMP, not an archive, so it can be cropped directly. At 48 by 36 the
    // result is at most 54 + 36 * 144 = 5238 bytes.
    put("corner.pak", crop_bmp(get(sample_skin() / "intro.pak"), 48, 36));
    put("small.pak", small_skin_pictures(1).front().bytes);
}

// A BMP of any depth and coding from its parts: the bits are given as they are stored.
Bytes bmp(int width, int height, int bits, std::uint32_t compression,
          const std::vector<std::uint32_t>& palette, const Bytes& pixel_bits,
          const std::vector<std::uint32_t>& masks = {}) {
    Bytes info;
    put32(info, 40);
    put32(info, static_cast<std::uint32_t>(width));
    // A negative height wraps to its two's complement form, which marks top-down rows: -3 is
    // stored as FFFFFFFD.
    put32(info, static_cast<std::uint32_t>(height));
    put16(info, 1);
    put16(info, static_cast<unsigned>(bits));
    put32(info, compression);
    put32(info, static_cast<std::uint32_t>(pixel_bits.size()));
    put32(info, 2835);
    put32(info, 2835);
    // The palette's real length is stated, so it may hold fewer colours than the depth allows.
    put32(info, static_cast<std::uint32_t>(palette.size()));
    put32(info, 0);
    // The channel masks belong between the 40-byte header and the palette.
    for (std::uint32_t m : masks) put32(info, m);
    for (std::uint32_t c : palette) put32(info, c);
    // Must follow the masks and palette, as both move the pixels: two colours give 14 + 40 + 8 =
    // 62, three masks give 66.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size());
    Bytes file = "BM";
    put32(file, offset + static_cast<std::uint32_t>(pixel_bits.size()));
    put32(file, 0);
    put32(file, offset);
    return file + info + pixel_bits;
}

// Rows of a plain BMP, each padded to four bytes, from a pixel's stored bits.
Bytes plain_rows(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& f) {
    Bytes out;
    // Row 0 is the first row stored: the bottom one in an ordinary BMP, the top one when the
    // height is negative.
    for (int y = 0; y < height; ++y) {
        Bytes row;
        std::uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = f(x, y);
            if (bits >= 8) {
                // Low byte first, so a 24-bit 0x204060 is stored as 60 40 20, that is blue, green,
                // red.
                for (int b = 0; b < bits; b += 8) row += static_cast<char>(v >> b & 0xFF);
                continue;
            }
            // The leftmost pixel ends up in the highest bits. The value is not masked, so it must
            // fit the depth, and the depth must divide 8 for the test below to hit exactly.
            acc = acc << bits | v;
            filled += bits;
            if (filled == 8) {
                row += static_cast<char>(acc);
                acc = 0;
                filled = 0;
            }
        }
        // A last, partly filled byte is moved up so that its pixels start at the top bit. Nine
        // 1-bit pixels fill one byte and put the ninth into bit 7 of the next.
        if (filled > 0) row += static_cast<char>(acc << (8 - filled));
        while (row.size() % 4 != 0) row += '\0';
        out += row;
    }
    return out;
}

void bmp_seeds() {
    int n = 0;
    for (const SkinFile& p : small_skin_pictures(3))
        put("skin-" + std::to_string(++n) + ".bmp", p.bytes);
    const std::vector<std::uint32_t> two = {0x000000, 0xFFFFFF};
    // Only eight entries, so the 4-bit and 8-bit pictures below take their pixel values modulo 8
    // to stay inside the palette.
    const std::vector<std::uint32_t> sixteen = {0x000000, 0x800000, 0x008000, 0x000080,
                                                0xFF00FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF};
    auto checks = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
    // Nine pixels at one bit each spill into a second byte, so the partly filled byte and the row
    // padding both occur.
    put("mono.bmp", bmp(9, 5, 1, 0, two, plain_rows(9, 5, 1, checks)));
    put("four-bit.bmp",
        bmp(7, 4, 4, 0, sixteen, plain_rows(7, 4, 4, [](int x, int y) { return (x + y) % 8u; })));
    put("eight-bit.bmp",
        bmp(6, 3, 8, 0, sixteen, plain_rows(6, 3, 8, [](int x, int) { return x % 8u; })));
    put("rgb565.bmp", bmp(5, 3, 16, 3, {},
                          plain_rows(5, 3, 16,
                                     [](int x, int y) {
                                         // Under these masks a step to the right in the first
                                         // stored row adds 1 to red, 2 to green and 1 to blue.
                                         return static_cast<std::uint32_t>(x * 0x841 + y * 0x1F);
                                     }),
                          {0xF800, 0x07E0, 0x001F}));
    put("bgrx.bmp", bmp(4, 2, 32, 0, {}, plain_rows(4, 2, 32, [](int x, int y) {
                            return static_cast<std::uint32_t>(x * 0x402010 + y * 0x80);
                        })));
    // Run-length coded: a run, an absolute run, a line end, a jump, the end.
    const Bytes rle8 =
        Bytes("\x03\x01\x00\x03\x02\x04\x05\x00\x00\x00\x02\x01\x01\x02\x02\x00\x01", 17);
    put("rle8.bmp", bmp(6, 3, 8, 1, sixteen, rle8));
    // The explicit length keeps the zero bytes, at which a plain C string would end. In the second
    // line, 06 71 is a run of six pixels alternating between colours 7 and 1.
    const Bytes rle4 = Bytes("\x05\x12\x00\x04\x34\x56\x00\x00\x06\x71\x00\x01", 12);
    put("rle4.bmp", bmp(6, 2, 4, 2, sixteen, rle4));
    // A core header (OS/2) and top-down rows.
    Bytes core = "BM";
    const Bytes core_bits = plain_rows(3, 2, 24, [](int x, int) { return 0x204060u * (x + 1); });
    // 26 is the 14-byte file header plus the 12-byte core header. That header has 16-bit width and
    // height fields, so bmp() cannot write it.
    put32(core, static_cast<std::uint32_t>(26 + core_bits.size()));
    put32(core, 0);
    put32(core, 26);
    put32(core, 12);
    put16(core, 3);
    put16(core, 2);
    put16(core, 1);
    put16(core, 24);
    put("core.bmp", core + core_bits);
    put("top-down.bmp",
        bmp(3, -3, 24, 0, {}, plain_rows(3, 3, 24, [](int x, int y) { return x * 0x50u + y; })));
}

// A PCX of planes × bits from its scan lines (one Bytes per plane of each line, already padded
// to an even length), run-length coded; a 256-colour palette is appended when given.
Bytes pcx(int width, int height, int bits, int planes, const std::vector<Bytes>& lines,
          const std::vector<std::uint32_t>& ega_palette, const std::vector<std::uint32_t>& vga) {
    Bytes h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = static_cast<char>(bits);
    auto at16 = [&](std::size_t i, unsigned v) {
        h[i] = static_cast<char>(v & 0xFF);
        h[i + 1] = static_cast<char>(v >> 8);
    };
    // PCX stores the last column and row, not the size: a width of 6 becomes 5. The first column
    // and row stay zero from the cleared header.
    at16(8, static_cast<unsigned>(width - 1));
    at16(10, static_cast<unsigned>(height - 1));
    at16(12, 72);
    at16(14, 72);
    for (std::size_t i = 0; i < ega_palette.size() && i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            h[16 + 3 * i + c] = static_cast<char>(ega_palette[i] >> (16 - 8 * c) & 0xFF);
    h[65] = static_cast<char>(planes);
    // One length serves the whole file, so all lines must be as long as the first.
    at16(66, static_cast<unsigned>(lines.empty() ? 0 : lines.front().size()));
    at16(68, 1);
    Bytes body;
    for (const Bytes& line : lines) {
        // Runs start afresh with each line and so never cross from one plane or row into the next.
        // The length is capped at 63, the most that six bits hold.
        for (std::size_t i = 0; i < line.size();) {
            std::size_t run = 1;
            while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
            const auto byte = static_cast<unsigned char>(line[i]);
            // A byte from 0xC0 up would be read as a run count, so even a single one gets a count:
            // FF becomes C1 FF. Six fives become C6 05, while a lone 40 stays as it is.
            if (run > 1 || byte >= 0xC0) body += static_cast<char>(0xC0 | run);
            body += line[i];
            i += run;
        }
    }
    Bytes file = h + body;
    if (!vga.empty()) {
        // The marker byte and 768 palette bytes close the file. Missing colours are filled with
        // black, since a reader finds the palette by counting back from the end.
        file += '\x0C';
        for (std::size_t i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                file += static_cast<char>(i < vga.size() ? vga[i] >> (16 - 8 * c) & 0xFF : 0);
    }
    return file;
}

void pcx_seeds() {
    const std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                                0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<Bytes> eight;
    for (int y = 0; y < 4; ++y) {
        Bytes line;
        // The first two rows are one run each; the last two count from 0 to 5 and have no runs.
        for (int x = 0; x < 6; ++x) line += static_cast<char>(y < 2 ? 5 : x % 8);
        eight.push_back(line);
    }
    put("eight-bit.pcx", pcx(6, 4, 8, 1, eight, {}, colours));
    std::vector<Bytes> rgb;
    for (int y = 0; y < 3; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            Bytes line;
            // In row y, plane y is a full run of FF and the other planes hold 00 40 80 C0, whose
            // last byte needs the count prefix although it stands alone.
            for (int x = 0; x < 4; ++x) line += static_cast<char>(plane == y ? 0xFF : x * 0x40);
            rgb.push_back(line);
        }
    put("rgb.pcx", pcx(4, 3, 8, 3, rgb, {}, {}));
    std::vector<Bytes> mono;
    for (int y = 0; y < 5; ++y)
        mono.push_back(Bytes(1, static_cast<char>(y % 2 ? 0xAA : 0x55)) + '\0');
    put("mono.pcx", pcx(10, 5, 1, 1, mono, {0x000000, 0xFFFFFF}, {}));
    std::vector<Bytes> planes;
    for (int y = 0; y < 3; ++y)
        for (int plane = 0; plane < 4; ++plane)
            planes.push_back(Bytes(1, static_cast<char>(0xF0 >> plane)) + '\0');
    // The four planes are F0, 78, 3C and 1E. With plane 0 as the low bit, the pixels are 1, 3, 7,
    // 15, 14, 12, 8, 0. The eight given colours cover 0 to 7; the remaining header entries are
    // black.
    put("sixteen.pcx", pcx(8, 3, 1, 4, planes, colours, {}));
    // The skin's smallest picture as a 24-bit PCX.
    const Bytes bmp = small_skin_pictures(1).front().bytes;
    // The picture must be an uncompressed 24-bit BMP with bottom-up rows, because the rows are
    // read by position without checking depth or coding.
    const int width = static_cast<int>(u32_at(bmp, 18)), height = static_cast<int>(u32_at(bmp, 22));
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> skin;
    // PCX lines have an even length, so an odd width gets one zero byte more: 5 becomes 6.
    const int stride = width + width % 2;
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            Bytes line(static_cast<std::size_t>(stride), '\0');
            // Bottom-up rows of blue, green, red.
            const std::size_t at = u32_at(bmp, 10) + static_cast<std::size_t>(height - 1 - y) * row;
            // Plane 0 takes offset 2 of each pixel (red), plane 1 offset 1 (green) and plane 2
            // offset 0 (blue).
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] =
                    bmp[at + static_cast<std::size_t>(x) * 3 + 2 - plane];
            skin.push_back(line);
        }
    put("skin.pcx", pcx(width, height, 8, 3, skin, {}, {}));
}

// ---- documents: the small test documents, as they are (the archive's issues are far larger)

constexpr std::uintmax_t largest_document = 24 * 1024;

void pdf_seeds() {
    int kept = 0;
    auto keep = [&](const fs::path& dir) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            // A document of exactly the limit is still kept.
            if (entry.path().extension() != ".pdf" || entry.file_size() > largest_document)
                continue;
            // The running number keeps documents of the same name from different subfolders from
            // overwriting each other.
            put(std::to_string(++kept) + "-" + entry.path().filename().string(), get(entry.path()));
        }
    };
    keep(generated("mkpdftest", ""));
    // An empty seed set is treated as an error, so it cannot pass unnoticed.
    if (kept == 0) fail("no test document is small enough");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: app_fuzz_seeds KIND");
    // Static, because the error reporter is set by address and must outlive every call made after
    // this.
    static Quiet quiet;
    set_error_reporter(&quiet);
    const std::map<std::string, void (*)()> kinds = {{"browse", &browse_seeds},
                                                     {"bookmark_db", &bookmark_db_seeds},
                                                     {"bookmark_export", &bookmark_export_seeds},
                                                     {"skin_pak", &skin_pak_seeds},
                                                     {"intro_pak", &intro_pak_seeds},
                                                     {"bmp", &bmp_seeds},
                                                     {"pcx", &pcx_seeds},
                                                     {"pdf", &pdf_seeds}};
    const auto kind = kinds.find(argv[1]);
    if (kind == kinds.end()) fail(std::string("unknown kind ") + argv[1]);
    // Both kinds of exception end in fail, so a problem while making seeds gives a message and
    // exit status 1.
    try {
        kind->second();
    } catch (const zSimpleEx& e) {
        fail(e.get_message().c_str());
    } catch (const std::exception& e) {
        fail(e.what());
    }
    // Leaves only the seeds in the current folder; the generators' output is not part of them.
    remove_generated();
    return 0;
}
