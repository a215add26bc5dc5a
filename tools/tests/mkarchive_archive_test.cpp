// Generates a tiny sample archive with the built mkarchive and checks it by independent means:
// poppler's tools for the PDFs, and readers written here for the index files and browse.db.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "tools/tests/generated_archive.h"
#include "tools/tests/test_support.h"

namespace archive_test {
namespace {

namespace fs = std::filesystem;

// The seed the shared archive was made with. SameSeedGivesIdenticalFiles passes it to mkarchive
// again, so it must stay the seed that tiny_archive() uses, or the byte comparison there has
// nothing to match.
const char* const kSeed = generated_archive::archive_seed;

// Issue numbers above 99999 stand for the sister magazine: 100101 gives "Qvnx101.pdf". The others
// are padded to three digits, so 7 gives "Vlxq007.pdf". number_of_file() is the inverse and relies
// on both prefixes being four characters long.
std::string expected_file_name(uint32_t n) {
    char buf[32];
    if (n > 99999)
        std::snprintf(buf, sizeof buf, "Qvnx%u.pdf", n - 100000);
    else
        std::snprintf(buf, sizeof buf, "Vlxq%03u.pdf", n);
    return buf;
}

// For a sister issue the hundreds of the remainder carry the volume and the rest the issue: 100105
// leaves m = 105, "Vol 1 #5", and 100201 leaves m = 201, "Vol 2 #1".
std::string expected_long_title(uint32_t n) {
    char buf[48];
    if (n > 99999) {
        uint32_t m = n - 100000;
        std::snprintf(buf, sizeof buf, "The Quenfold Review Vol %u #%u", m < 200 ? 1 : 2,
                      m < 200 ? m - 100 : m - 200);
    } else {
        std::snprintf(buf, sizeof buf, "Vellix Magazine #%03u", n);
    }
    return buf;
}

// The disc that holds an issue. The limits fall on year boundaries of the table in the browse tree
// test (80 ends 1983, 140 ends 1988), so no year is split over two discs. Numbers above 250, the
// sister issues, fall through to disc 1.
uint32_t expected_cd(uint32_t n) {
    return n < 81 ? 1 : n <= 140 ? 2 : n <= 188 ? 3 : n <= 236 ? 4 : n <= 250 ? 5 : 1;
}

// Ascending and without duplicates, because the issue index test compares it with the sorted
// numbers it read.
std::vector<uint32_t> expected_numbers() {
    std::vector<uint32_t> v;
    for (uint32_t n = 1; n <= 250; ++n) v.push_back(n);
    for (uint32_t n : {100101u, 100102u, 100103u, 100104u, 100105u, 100201u, 100202u})
        v.push_back(n);
    return v;
}

// Issue number of a PDF file name; 0 for the manual.
uint32_t number_of_file(const std::string& name) {
    if (name == "Manual.pdf") return 0;
    // Cuts the four-letter prefix and the four characters of ".pdf": "Vlxq012.pdf" has 11
    // characters, so three are left, "012". stoul reads base 10 by default, so the leading zero
    // does not make it octal.
    uint32_t n = static_cast<uint32_t>(std::stoul(name.substr(4, name.size() - 8)));
    return name[0] == 'Q' ? 100000 + n : n;
}

// Relative path to contents, so that two archives in different folders can be compared. The stamp
// is left out because the test helper writes it into the shared folder; a folder made by running
// mkarchive directly has none.
std::map<std::string, std::string> all_files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != "stamp")
            files[fs::relative(e.path(), root).string()] = read_file(e.path());
    return files;
}

// Unpacks a zlib stream whose unpacked size is not known beforehand: it starts with eight times
// the input plus 1024 bytes and doubles the buffer for as long as zlib reports it too small.
std::string inflate(const std::string& data) {
    std::string out(data.size() * 8 + 1024, '\0');
    for (;;) {
        // Set again on each round, since uncompress() takes the room available from this variable
        // and leaves the unpacked length in it.
        uLongf size = out.size();
        int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                            reinterpret_cast<const Bytef*>(data.data()), data.size());
        if (rc == Z_OK) {
            out.resize(size);
            return out;
        }
        // Only a full buffer is worth another try. Any other error would come back at each size
        // and the loop would never end.
        if (rc != Z_BUF_ERROR) throw std::runtime_error("corrupt Flate stream");
        out.resize(out.size() * 2);
    }
}

// The strings of a content stream's Tj operators, unescaped, with the text render mode in force.
struct DrawnString {
    std::string text;
    int render_mode;
};

// A small scanner, not a PDF parser: it knows the Tr operator, literal strings and their escapes,
// and throws when a string is followed by anything but " Tj". The render mode carries over from
// one string to the next until another Tr changes it, and starts at 0 for each stream.
std::vector<DrawnString> drawn_strings(const std::string& content) {
    std::vector<DrawnString> strings;
    int mode = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        // The operand stands before its operator, one digit and one blank back: in "3 Tr" the T is
        // at i and the 3 at i - 2.
        if (c == 'T' && i + 1 < content.size() && content[i + 1] == 'r' && i >= 2)
            mode = content[i - 2] - '0';
        if (c != '(') continue;
        std::string s;
        size_t j = i + 1;
        for (; j < content.size() && content[j] != ')'; ++j) {
            if (content[j] != '\\') {
                s += content[j];
                continue;
            }
            // Stepping past the backslash here keeps an escaped ")" from ending the string in the
            // loop condition.
            char e = content[++j];
            if (e >= '0' && e <= '7') {
                // Up to three octal digits make one byte: \222 is 2 * 64 + 2 * 8 + 2 = 146.
                int v = 0;
                for (int k = 0; k < 3 && content[j] >= '0' && content[j] <= '7'; ++k, ++j)
                    v = v * 8 + (content[j] - '0');
                // The digit loop stops one past the last digit; going back one lets the outer
                // loop's ++j land on the next unread character.
                --j;
                s += static_cast<char>(v);
            } else {
                s += e;
            }
        }
        if (content.compare(j + 1, 3, " Tj") != 0)
            throw std::runtime_error("a string not shown by Tj");
        strings.push_back({s, mode});
        // Goes on after the closing bracket, so that a "(" or a "Tr" inside the text is not taken
        // for syntax.
        i = j;
    }
    return strings;
}

// The decompressed content streams of a PDF written without object streams.
std::vector<std::string> content_streams(const std::string& pdf) {
    // Finds streams by the exact spelling of their dictionary entries, so a change in how the
    // generator writes the filter and length leaves them out. The length is taken from the
    // dictionary because compressed data may hold any bytes, even the word that ends a stream.
    std::vector<std::string> streams;
    const std::string key = "/Filter /FlateDecode /Length ";
    for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
        // Twelve characters are more than the digits need; stoul stops at the first character that
        // is not a digit.
        size_t length = std::stoul(pdf.substr(at + key.size(), 12));
        size_t data = pdf.find("stream\n", at) + 7;
        streams.push_back(inflate(pdf.substr(data, length)));
    }
    return streams;
}

// What the tests share after one reading of the archive. by_number points into issues, and the
// tests keep pointers into browse, so neither may be changed once set up.
struct Generated {
    fs::path root, dir;
    SymbolFile symbols;
    std::vector<Issue> issues;  // file order
    std::map<uint32_t, const Issue*> by_number;
    Block browse;
    std::vector<std::string> pdfs;                               // file names
    std::map<std::string, std::vector<std::string>> page_texts;  // per PDF, 1252 text per page
};

// The fixture for tests that need the archive. The parsed data is static and read once per
// process. Tests write only below g->root, because g->dir is shared with other processes.
class SampleArchive : public ::testing::Test {
protected:
    // The order matters: the folder must exist before its files are read, and issues must be
    // complete before by_number takes addresses in it.
    static void SetUpTestSuite() {
        g = new Generated;
        g->root = make_temp_dir("mkarchive-test");
        // Every test runs in a process of its own; they share one archive.
        g->dir = generated_archive::tiny_archive();
        ASSERT_FALSE(g->dir.empty());
        g->symbols = read_symbols(read_file(g->dir / "VXSearch.symbols"));
        g->issues = read_issues(read_file(g->dir / "VXSearch.issues"));
        for (const Issue& is : g->issues) g->by_number[is.number] = &is;
        std::string db = read_file(g->dir / "browse.db");
        ASSERT_GE(db.size(), 12u);
        ASSERT_EQ(db.substr(0, 4), std::string("\xCE\xFA\xCA\xCA"));
        // The tree starts right after the four signature bytes compared above.
        g->browse = read_block(db, 4, db.size());
        for (const auto& e : fs::directory_iterator(g->dir))
            if (e.path().extension() == ".pdf") g->pdfs.push_back(e.path().filename().string());
        std::sort(g->pdfs.begin(), g->pdfs.end());
    }

    // Removes only this process's scratch folder. The archive in g->dir stays for the other test
    // processes and for later runs.
    static void TearDownTestSuite() {
        fs::remove_all(g->root);
        delete g;
        g = nullptr;
    }

    // The text poppler extracts from each page, in content-stream order.
    static const std::vector<std::string>& page_texts(const std::string& pdf) {
        // Several tests ask for the same PDF, so the pages are kept after the first call. The
        // returned reference stays valid when further PDFs are added, as a std::map does not move
        // its elements.
        auto it = g->page_texts.find(pdf);
        if (it != g->page_texts.end()) return it->second;
        RunResult r =
            run({"pdftotext", "-raw", "-enc", "UTF-8", (g->dir / pdf).string(), "-"}, g->root);
        EXPECT_EQ(r.status, 0) << pdf;
        EXPECT_EQ(r.err, "") << pdf;
        std::vector<std::string> pages;
        // The index holds Windows-1252 text, so poppler's UTF-8 is converted before words are
        // looked up.
        std::string text = utf8_to_1252(r.out);
        size_t start = 0;
        // pdftotext ends each page with a form feed. Splitting there keeps a page without text as
        // an empty entry, so positions in the vector still match page numbers.
        for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
            pages.push_back(text.substr(start, ff - start));
            start = ff + 1;
        }
        return g->page_texts[pdf] = pages;
    }

    static std::vector<uint32_t> ids_of(const std::string& text) {
        std::vector<uint32_t> ids;
        for (const std::string& t : tokenize(text)) {
            auto it = g->symbols.id_of.find(t);
            EXPECT_NE(it, g->symbols.id_of.end()) << "not in the symbol table: " << t;
            // An unknown word is reported and still takes a place, as id 0, so the words after it
            // keep their positions. The symbol table test makes sure that no real word has id 0.
            ids.push_back(it == g->symbols.id_of.end() ? 0 : static_cast<uint32_t>(it->second));
        }
        return ids;
    }

    static Generated* g;
};

Generated* SampleArchive::g = nullptr;

// The second run is held to one thread while the shared archive was made without that option, so
// the test also shows that the number of threads does not leak into the output.
TEST_F(SampleArchive, SameSeedGivesIdenticalFiles) {
    fs::path again = g->root / "again";
    RunResult r = run({mkarchive_path(), "--out", again.string(), "--size", "tiny", "--seed", kSeed,
                       "--threads", "1"},
                      g->root);
    ASSERT_EQ(r.status, 0) << r.err;
    auto first = all_files(g->dir), second = all_files(again);
    // Equal counts together with the look-up of each name below prove that both runs wrote the
    // same set of files.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the
        // whole contents of two binary files.
        EXPECT_TRUE(bytes == second[name]) << name << " differs";
    }

    // The counterpart: another seed must change the index. --index-only is enough for that and
    // spares the making of PDFs.
    fs::path other = g->root / "other";
    r = run({mkarchive_path(), "--out", other.string(), "--size", "tiny", "--seed", "8",
             "--index-only"},
            g->root);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(other / "VXSearch.issues"), first["VXSearch.issues"]);
    EXPECT_FALSE(fs::exists(other / "Vlxq001.pdf"));
    fs::remove_all(again);
    fs::remove_all(other);
}

// In order: an unknown size, no seed, a seed that is not a number, an unknown option without
// --out, an unknown layout, and --layout without its value. Each must end with status 2 and the
// usage text on the error stream, before the output folder is created.
TEST_F(SampleArchive, RejectsBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"--out", (g->root / "x").string(), "--size", "huge", "--seed", "1"},
        {"--out", (g->root / "x").string(), "--size", "tiny"},
        {"--out", (g->root / "x").string(), "--size", "tiny", "--seed", "one"},
        {"--size", "tiny", "--seed", "1", "--bogus"},
        {"--out", (g->root / "x").string(), "--size", "tiny", "--seed", "1", "--layout", "round"},
        {"--out", (g->root / "x").string(), "--size", "tiny", "--seed", "1", "--layout"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {mkarchive_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run(argv, g->root);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: mkarchive"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(g->root / "x"));
}

// Not a SampleArchive test, as it needs no archive. The second case puts --help in the middle of
// otherwise valid arguments: help must win over generating.
TEST(MkarchiveCommandLine, HelpGoesToStandardOutput) {
    const fs::path dir = make_temp_dir("mkarchive-help");
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--out", (dir / "x").string(), "--help", "--size", "tiny", "--seed", "1"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {mkarchive_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run(argv, dir);
        EXPECT_EQ(r.status, 0) << args.size();
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with the usage line.
        EXPECT_EQ(r.out.rfind("usage: mkarchive --out DIR", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--index-only"), std::string::npos);
        EXPECT_NE(r.out.find("--layout cds"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    // Help makes nothing.
    EXPECT_FALSE(fs::exists(dir / "x"));
    fs::remove_all(dir);
}

TEST_F(SampleArchive, SymbolTableIsSortedWithScatteredIds) {
    const auto& symbols = g->symbols.symbols;
    ASSERT_GT(symbols.size(), 1000u);
    size_t ascending_ids = 0;
    for (size_t i = 0; i < symbols.size(); ++i) {
        const auto& [name, id] = symbols[i];
        EXPECT_NE(id, 0) << name;
        ASSERT_FALSE(name.empty());
        // A symbol must come through the tokenizer unchanged as a single word, or text cut into
        // words could never be matched to it.
        EXPECT_EQ(tokenize(name), std::vector<std::string>{name}) << "not a word: " << name;
        if (i > 0) {
            EXPECT_LT(symbols[i - 1].first, name);  // byte order, a prefix first
            // Counts neighbours whose ids rise. In a random order about half of them do, so for
            // 2000 symbols the checks below accept 501 to 1499.
            if (symbols[i - 1].second < id) ++ascending_ids;
        }
    }
    // Ids in word order would be a give-away that a reader relies on them; they are shuffled.
    EXPECT_GT(ascending_ids, symbols.size() / 4);
    EXPECT_LT(ascending_ids, symbols.size() * 3 / 4);
    for (const char* op : {"and", "or", "not", "near"})
        EXPECT_TRUE(g->symbols.id_of.count(op)) << op;

    // No symbol may be without a use: each id must occur in an issue's words or in an article
    // title. That holds for the four operator words above too, so they have to turn up as ordinary
    // text.
    std::set<uint32_t> used;
    for (const Issue& is : g->issues) {
        used.insert(is.words.begin(), is.words.end());
        for (const Article& a : is.articles)
            used.insert(a.title_words.begin(), a.title_words.end());
    }
    for (const auto& [name, id] : symbols)
        EXPECT_TRUE(used.count(static_cast<uint32_t>(id))) << name;
}

// The numbers must not come in sorted order, but sorted they must equal the expected list, which
// rules out missing, extra and repeated issues at once.
TEST_F(SampleArchive, IssueIndexHoldsEveryIssueInShuffledOrder) {
    std::vector<uint32_t> numbers;
    for (const Issue& is : g->issues) numbers.push_back(is.number);
    EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end()));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, expected_numbers());

    for (const Issue& is : g->issues) {
        SCOPED_TRACE(is.number);
        ASSERT_FALSE(is.page_starts.empty());
        EXPECT_LT(is.page_starts.size(), 512u);
        EXPECT_EQ(is.page_starts[0], 0u);
        // Strictly rising starts mean that no page is empty, and the check after the loop gives
        // the last page at least one word as well.
        for (size_t p = 1; p < is.page_starts.size(); ++p)
            EXPECT_LT(is.page_starts[p - 1], is.page_starts[p]);
        EXPECT_LT(is.page_starts.back(), is.words.size());
        // Stops at the first unknown id; a damaged index would otherwise report thousands of
        // words.
        for (uint32_t w : is.words)
            ASSERT_TRUE(g->symbols.name_of.count(static_cast<int32_t>(w))) << w;
    }
}

// An article is placed twice, by word position and by page number, and the two must agree. Both
// rise strictly, so no two articles of an issue start on the same page.
TEST_F(SampleArchive, ArticlesAgreeWithPagesAndTitles) {
    for (const Issue& is : g->issues) {
        SCOPED_TRACE(is.number);
        ASSERT_GE(is.articles.size(), 2u);
        EXPECT_EQ(is.articles[0].first_word, 0u);
        EXPECT_EQ(is.articles[0].first_page, 1u);
        for (size_t a = 0; a < is.articles.size(); ++a) {
            const Article& ar = is.articles[a];
            if (a > 0) {
                EXPECT_LT(is.articles[a - 1].first_word, ar.first_word);
                EXPECT_LT(is.articles[a - 1].first_page, ar.first_page);
            }
            // Both bounds are asserted because first_page counts from 1 and is used as an index
            // right after.
            ASSERT_GE(ar.first_page, 1u);
            ASSERT_LE(ar.first_page, is.page_starts.size());
            // Since pages count from 1, page_starts[first_page] is the start of the following
            // page. With starts 0, 300 and 650, an article on page 2 must begin at a word from 300
            // to 649; the last page ends with the issue's words.
            size_t page_end = ar.first_page < is.page_starts.size() ? is.page_starts[ar.first_page]
                                                                    : is.words.size();
            EXPECT_GE(ar.first_word, is.page_starts[ar.first_page - 1]);
            EXPECT_LT(ar.first_word, page_end);
            EXPECT_FALSE(ar.title.empty());
            EXPECT_EQ(ar.title_words, ids_of(ar.title)) << ar.title;
        }
    }
}

// Walks the tree from disc to group to issue and checks each leaf against the expected_ functions.
// A leaf has five children: title, file name, cover picture, disc number and the list of articles.
// In discs and groups child 0 is the label, which is why those loops start at 1.
TEST_F(SampleArchive, BrowseTreeHoldsTheManualCdsYearsAndIssues) {
    const Block& root = g->browse;
    ASSERT_EQ(root.class_id, 18u);
    ASSERT_EQ(root.children.size(), 7u);  // label, manual, five CDs
    EXPECT_EQ(root.children[0].class_id, 10u);
    const Block& manual = root.children[1];
    ASSERT_EQ(manual.class_id, 18003u);
    ASSERT_EQ(manual.children.size(), 5u);
    EXPECT_EQ(manual.children[0].text, "Online Manual");
    EXPECT_EQ(manual.children[1].text, "Manual.pdf");
    EXPECT_EQ(manual.children[3].value, 1);

    const struct {
        int year;
        uint32_t first, last;
    } years[] = {{1976, 1, 4},     {1977, 5, 11},    {1978, 12, 21},   {1979, 22, 32},
                 {1980, 33, 44},   {1981, 45, 56},   {1982, 57, 68},   {1983, 69, 80},
                 {1984, 81, 92},   {1985, 93, 104},  {1986, 105, 116}, {1987, 117, 128},
                 {1988, 129, 140}, {1989, 141, 152}, {1990, 153, 164}, {1991, 165, 176},
                 {1992, 177, 188}, {1993, 189, 200}, {1994, 201, 212}, {1995, 213, 224},
                 {1996, 225, 236}, {1997, 237, 242}, {1998, 243, 250}};
    std::map<uint32_t, const Block*> leaves;
    std::map<uint32_t, int> leaf_year;
    // Runs on across the discs and is not reset, so the years must follow each other in order from
    // the first disc to the last.
    size_t next_year = 0;
    for (uint32_t cd = 1; cd <= 5; ++cd) {
        // Children 0 and 1 of the root are its label and the manual, so disc 1 is child 2.
        const Block& node = root.children[1 + cd];
        ASSERT_EQ(node.class_id, 18u);
        ASSERT_FALSE(node.children.empty());
        ASSERT_EQ(node.children[0].class_id, 10u);
        EXPECT_NE(node.children[0].text.size(), 4u) << node.children[0].text;
        for (size_t k = 1; k < node.children.size(); ++k) {
            const Block& group = node.children[k];
            ASSERT_EQ(group.class_id, 18u);
            const std::string& label = group.children.at(0).text;
            // A label of four characters is taken for a year; any other group must be the one with
            // the sister issues.
            bool year = label.size() == 4;
            if (year) {
                ASSERT_LT(next_year, std::size(years));
                EXPECT_EQ(label, std::to_string(years[next_year].year));
            } else {
                EXPECT_EQ(cd, 1u) << "the sister issues belong under CD 1";
            }
            std::vector<uint32_t> in_group;
            for (size_t i = 1; i < group.children.size(); ++i) {
                const Block& leaf = group.children[i];
                ASSERT_EQ(leaf.class_id, 18003u);
                ASSERT_EQ(leaf.children.size(), 5u);
                uint32_t n = number_of_file(leaf.children[1].text);
                EXPECT_EQ(leaf.children[1].text, expected_file_name(n));
                EXPECT_EQ(leaf.children[0].text, expected_long_title(n));
                // The disc is checked twice: as the number stored in the leaf, and on the next
                // line as the branch the leaf hangs on.
                EXPECT_EQ(static_cast<uint32_t>(leaf.children[3].value), expected_cd(n));
                EXPECT_EQ(expected_cd(n), cd);
                EXPECT_TRUE(leaves.emplace(n, &leaf).second) << "issue listed twice: " << n;
                in_group.push_back(n);
            }
            std::vector<uint32_t> want;
            if (year) {
                for (uint32_t n = years[next_year].first; n <= years[next_year].last; ++n)
                    want.push_back(n);
                ++next_year;
            } else {
                want = {100101, 100102, 100103, 100104, 100105, 100201, 100202};
            }
            EXPECT_EQ(in_group, want) << label;
        }
    }
    EXPECT_EQ(next_year, std::size(years));
    // 250 issues of the magazine and 7 of its sister.
    ASSERT_EQ(leaves.size(), 257u);

    // Each leaf's articles are the index's, keyed by the leaf's name.
    for (const auto& [n, leaf] : leaves) {
        SCOPED_TRACE(n);
        // at() throws for a leaf whose issue is not in the index, so the test fails there instead
        // of using a null pointer.
        const Issue& is = *g->by_number.at(n);
        const Block& list = leaf->children[4];
        ASSERT_EQ(list.class_id, 18u);
        ASSERT_EQ(list.children.size(), is.articles.size());
        for (size_t a = 0; a < is.articles.size(); ++a) {
            const Block& art = list.children[a];
            ASSERT_EQ(art.class_id, 18000u);
            ASSERT_EQ(art.children.size(), 4u);
            EXPECT_EQ(art.children[0].text, is.articles[a].title);
            EXPECT_EQ(art.children[1].text, leaf->children[0].text);
            EXPECT_EQ(static_cast<uint32_t>(art.children[2].value), is.articles[a].first_page);
            EXPECT_EQ(art.children[3].class_id, 10u);
        }
    }
}

// The manual has a cover too, so its leaf is put in by hand before the issues are gathered. No two
// leaves may name the same picture.
TEST_F(SampleArchive, CoverPicturesAreSmallBmps) {
    std::vector<const Block*> leaves = {&g->browse.children[1]};
    for (size_t cd = 2; cd < g->browse.children.size(); ++cd)
        for (size_t k = 1; k < g->browse.children[cd].children.size(); ++k)
            for (size_t i = 1; i < g->browse.children[cd].children[k].children.size(); ++i)
                leaves.push_back(&g->browse.children[cd].children[k].children[i]);
    std::set<std::string> names;
    for (const Block* leaf : leaves) {
        const std::string& name = leaf->children[2].text;
        EXPECT_TRUE(names.insert(name).second) << name;
        std::string bmp = read_file(g->dir / "covers" / name);
        // A row of 35 pixels takes 105 bytes and BMP pads it to a multiple of four, 108. With 45
        // rows and 54 bytes of headers the file has 4914 bytes.
        ASSERT_EQ(bmp.size(), 54u + 108u * 45u) << name;
        Cursor c(bmp);
        EXPECT_EQ(c.bytes(2), "BM");
        EXPECT_EQ(c.u32(), bmp.size());
        // Skips the reserved field of the file header.
        c.u32();
        EXPECT_EQ(c.u32(), 54u);
        EXPECT_EQ(c.u32(), 40u);
        EXPECT_EQ(c.u32(), 35u);
        EXPECT_EQ(c.u32(), 45u);
        // Two 16-bit fields read as one little-endian number: the planes in the low half, the bits
        // per pixel in the high half.
        EXPECT_EQ(c.u32(), 1u | (24u << 16));  // planes, bits per pixel
    }
}

TEST_F(SampleArchive, PdfsOpenWithoutErrors) {
    // Without these three checks the loops over g->pdfs, here and in other tests, could pass with
    // a kind of document absent.
    ASSERT_TRUE(std::count(g->pdfs.begin(), g->pdfs.end(), "Manual.pdf"));
    ASSERT_TRUE(std::any_of(g->pdfs.begin(), g->pdfs.end(),
                            [](const std::string& f) { return f[0] == 'V'; }));
    ASSERT_TRUE(std::any_of(g->pdfs.begin(), g->pdfs.end(),
                            [](const std::string& f) { return f[0] == 'Q'; }));
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        std::string bytes = read_file(g->dir / pdf);
        EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.2\n");
        EXPECT_EQ(bytes.find("/LZWDecode"), std::string::npos);
        EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
        EXPECT_NE(bytes.find("\nxref\n0 "), std::string::npos);
        RunResult r = run({"pdfinfo", (g->dir / pdf).string()}, g->root);
        EXPECT_EQ(r.status, 0);
        // poppler reports damage it can work around on the error stream and may still answer 0, so
        // the status alone is not enough.
        EXPECT_EQ(r.err, "");
        uint32_t n = number_of_file(pdf);
        std::string title = n == 0 ? "Online Manual" : expected_long_title(n);
        // The blanks are pdfinfo's own column layout and are part of the match, here and in the
        // checks below.
        EXPECT_NE(r.out.find("Title:           " + title + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("PDF version:     1.2\n"), std::string::npos);
        EXPECT_NE(r.out.find("Page size:       612 x 792 pts (letter)"), std::string::npos);
        // The manual has no entry in the index, so there is no page count to compare it with.
        if (n != 0) {
            std::string pages =
                "Pages:           " + std::to_string(g->by_number.at(n)->page_starts.size()) + "\n";
            EXPECT_NE(r.out.find(pages), std::string::npos) << r.out;
        }
    }
}

TEST_F(SampleArchive, PagesHoldCcittScansAndJpegPictures) {
    // Gathered over the whole archive and checked after the loop: each colour type and each JPEG
    // kind has to occur somewhere, not in each PDF.
    std::set<std::string> jpeg_colours;
    std::set<int> jpeg_frames;  // SOF markers: 0xC0 baseline, 0xC2 progressive
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        RunResult r = run({"pdfimages", "-list", (g->dir / pdf).string()}, g->root);
        ASSERT_EQ(r.err, "");
        std::istringstream lines(r.out);
        std::string line;
        std::map<int, int> ccitt_per_page;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            int page, num, width, height, comp, bpc;
            std::string type, colour, enc;
            // The heading and the dashed rule of pdfimages' table do not start with a number, so
            // reading the page fails and the line is skipped.
            if (!(f >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc))
                continue;
            if (enc == "ccitt") {
                ++ccitt_per_page[page];
                // A letter page, 8.5 by 11 inches, at 300 dots per inch.
                EXPECT_EQ(width, 2550);
                EXPECT_EQ(height, 3300);
                EXPECT_EQ(bpc, 1);
            } else {
                EXPECT_EQ(enc, "jpeg");
                EXPECT_LE(width, 1280);
                EXPECT_LE(height, 1792);
                jpeg_colours.insert(colour);
            }
        }
        size_t pages = page_texts(pdf).size();
        // A page without a scan has no entry in the map, so equal sizes and a count of 1 for each
        // entry mean exactly one scan per page.
        ASSERT_EQ(ccitt_per_page.size(), pages);
        for (auto [page, count] : ccitt_per_page) EXPECT_EQ(count, 1) << page;

        // Extracting decodes the fax images (to PBM) and copies the JPEG data as it is stored.
        fs::path out = g->root / "images";
        fs::create_directories(out);
        r = run({"pdfimages", "-j", (g->dir / pdf).string(), (out / "img").string()}, g->root);
        ASSERT_EQ(r.err, "");
        for (const auto& e : fs::directory_iterator(out)) {
            std::string data = read_file(e.path());
            if (e.path().extension() == ".pbm") {
                const std::string header = "P4\n2550 3300\n";
                ASSERT_EQ(data.substr(0, header.size()), header);
                // PBM packs eight pixels to a byte and fills up each row: 2550 / 8 is 318.75, so
                // 319 bytes.
                EXPECT_EQ(data.size(), header.size() + 319u * 3300u);
                // Graphics were drawn: a fair share of bytes hold black pixels, but little.
                size_t black = std::count_if(data.begin() + static_cast<long>(header.size()),
                                             data.end(), [](char c) { return c != 0; });
                EXPECT_GT(black, 500u);
                EXPECT_LT(black, data.size() / 2);
            } else if (e.path().extension() == ".jpg") {
                // Looks for the first start-of-frame marker of either kind and stops there, as it
                // says whether the picture is baseline or progressive.
                for (size_t i = 0; i + 1 < data.size(); ++i)
                    if (static_cast<unsigned char>(data[i]) == 0xFF &&
                        (static_cast<unsigned char>(data[i + 1]) == 0xC0 ||
                         static_cast<unsigned char>(data[i + 1]) == 0xC2)) {
                        jpeg_frames.insert(static_cast<unsigned char>(data[i + 1]));
                        break;
                    }
            }
        }
        // Emptied after each PDF, or the next round would read these pictures again as its own.
        fs::remove_all(out);
    }
    EXPECT_TRUE(jpeg_colours.count("rgb"));
    EXPECT_TRUE(jpeg_colours.count("gray"));
    EXPECT_TRUE(jpeg_frames.count(0xC0));
    EXPECT_TRUE(jpeg_frames.count(0xC2));
}

TEST_F(SampleArchive, TextIsInAStandardSerifFontWithItsDescriptor) {
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        RunResult r = run({"pdffonts", (g->dir / pdf).string()}, g->root);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Times-Roman                          Type 1            WinAnsi"),
                  std::string::npos)
            << r.out;
        // The descriptor's entries are looked for in the raw bytes, which works only while the
        // generator writes its objects outside compressed object streams.
        std::string bytes = read_file(g->dir / pdf);
        EXPECT_NE(bytes.find("/FontBBox ["), std::string::npos);
        EXPECT_NE(bytes.find("/Flags 32 "), std::string::npos);
        EXPECT_NE(bytes.find("/AvgWidth "), std::string::npos);
    }
}

TEST_F(SampleArchive, ExtractedTextMatchesTheIndexPageByPage) {
    size_t checked = 0;
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        const auto& pages = page_texts(pdf);
        uint32_t n = number_of_file(pdf);
        if (n == 0) {
            // The manual is not in the index, so its pages are only required to hold a fair amount
            // of text.
            for (const std::string& p : pages) EXPECT_GT(tokenize(p).size(), 50u);
            continue;
        }
        const Issue& is = *g->by_number.at(n);
        ASSERT_EQ(pages.size(), is.page_starts.size());
        for (size_t p = 1; p <= pages.size(); ++p) {
            // Compares ids in order, so a word missing, added or moved on the page fails, while
            // differences in spacing and punctuation that the tokenizer drops do not.
            EXPECT_EQ(ids_of(pages[p - 1]), is.page_words(p)) << "page " << p;
            ++checked;
        }
    }
    // Keeps the test from passing with hardly any issue pages compared.
    EXPECT_GE(checked, 6u);
}

// Sorts the pages by how their text is drawn. Words per string tells word-by-word pages from
// line-by-line ones: 400 words in 380 strings is 1.05, in 50 strings 8. A page between 1.3 and 4
// counts as neither.
TEST_F(SampleArchive, TextLayerDrawsWordsLinesAndInvisibleCopy) {
    size_t word_pages = 0, line_pages = 0, invisible_pages = 0, visible_pages = 0;
    size_t longest = 0;
    for (const std::string& pdf : g->pdfs) {
        for (const std::string& content : content_streams(read_file(g->dir / pdf))) {
            std::vector<DrawnString> strings = drawn_strings(content);
            if (strings.empty()) continue;
            size_t tokens = 0, invisible = 0;
            for (const DrawnString& s : strings) {
                size_t t = tokenize(s.text).size();
                tokens += t;
                longest = std::max(longest, t);
                // Mode 3 draws nothing but leaves the text there to be extracted; mode 0 is
                // ordinary filled text. No other mode may occur.
                if (s.render_mode == 3)
                    ++invisible;
                else
                    EXPECT_EQ(s.render_mode, 0);
            }
            // A page that mixes both modes adds to neither count.
            if (invisible == strings.size()) ++invisible_pages;
            if (invisible == 0) ++visible_pages;
            double per_string = static_cast<double>(tokens) / static_cast<double>(strings.size());
            if (per_string < 1.3) ++word_pages;
            if (per_string > 4) ++line_pages;
        }
    }
    EXPECT_GT(word_pages, line_pages);
    EXPECT_GE(line_pages, 1u);
    // Scans carry an invisible text layer; a minority of pages a plain one.
    EXPECT_GE(visible_pages, 2u);
    EXPECT_GT(invisible_pages, 2 * visible_pages);
    // At least one string must be longer than 128 words, so that readers of the archive meet very
    // long strings too.
    EXPECT_GT(longest, 128u);
}

// Each page image is a scan of the whole page: where the text layer puts a word, the image
// has the word's ink, and only the graphics and dust are printed elsewhere.
TEST_F(SampleArchive, ScansShowTheWordsOfTheTextLayer) {
    size_t words = 0, inked = 0;
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        fs::path out = g->root / "scan";
        fs::create_directories(out);
        RunResult r = run({"pdfimages", (g->dir / pdf).string(), (out / "img").string()}, g->root);
        ASSERT_EQ(r.err, "");
        r = run({"pdftotext", "-bbox", (g->dir / pdf).string(), "-"}, g->root);
        ASSERT_EQ(r.err, "");
        std::vector<std::string> scans;
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().extension() == ".pbm") scans.push_back(e.path().string());
        // The directory is listed in no set order. pdfimages numbers its files with at least three
        // digits, so sorting by name gives page order for up to 1000 images.
        std::sort(scans.begin(), scans.end());
        ASSERT_EQ(scans.size(), page_texts(pdf).size());

        size_t page = 0, at = 0;
        std::string pbm;
        const std::string header = "P4\n2550 3300\n";
        // Counts the black pixels in a box given in points, 72 to the inch, on the 300 dpi scan:
        // 612 points become 2550 pixels. The leftmost pixel is a byte's highest bit, so x = 10 is
        // bit 5 of byte 1. It reads whichever page pbm holds at the time of the call.
        auto ink = [&](double x0, double y0, double x1, double y1) {
            size_t black = 0;
            for (int y = static_cast<int>(y0 * 300 / 72); y < static_cast<int>(y1 * 300 / 72); ++y)
                for (int x = static_cast<int>(x0 * 300 / 72); x < static_cast<int>(x1 * 300 / 72);
                     ++x)
                    if (x >= 0 && x < 2550 && y >= 0 && y < 3300 &&
                        ((pbm[header.size() + static_cast<size_t>(y) * 319 + (x >> 3)] >>
                          (7 - (x & 7))) &
                         1))
                        ++black;
            return black;
        };
        size_t page_words = 0, word_ink = 0;
        double word_area = 0;
        // A page's ink is judged when the next page tag is met, before pbm and the sums are
        // replaced; the sums of the last page are judged after the loop.
        while ((at = r.out.find("<page ", at)) != std::string::npos) {
            if (page > 0) {
                // Words are printed dark; the page as a whole is mostly paper, the masthead band
                // too.
                EXPECT_GT(static_cast<double>(word_ink), word_area * 0.08) << "page " << page;
                EXPECT_LT(ink(0, 0, 612, 792), 2550u * 3300u / 4) << "page " << page;
            }
            // Uses page as the index from 0 and then raises it, so that from here on it is the
            // current page's number counted from 1.
            pbm = read_file(scans.at(page++));
            ASSERT_EQ(pbm.substr(0, header.size()), header);
            ASSERT_EQ(pbm.size(), header.size() + 319u * 3300u);
            size_t end = r.out.find("</page>", at);
            page_words = word_ink = 0;
            word_area = 0;
            for (size_t w = r.out.find("<word ", at); w < end; w = r.out.find("<word ", w + 1)) {
                double box[4];
                const char* keys[4] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
                for (int k = 0; k < 4; ++k)
                    box[k] = std::stod(r.out.substr(r.out.find(keys[k], w) + 6, 12));
                // The fine print of advertisements is one string over several printed lines.
                if (box[3] - box[1] < 5) continue;
                ++page_words;
                ++words;
                size_t black = ink(box[0], box[1], box[2], box[3]);
                if (black > 0) ++inked;
                word_ink += black;
                // The area in pixels, to compare with the ink: a word of 36 by 12 points covers
                // 150 by 50 pixels, 7500, and at 8 percent accounts for 600 black ones.
                word_area += (box[2] - box[0]) * (box[3] - box[1]) * (300.0 / 72) * (300.0 / 72);
            }
            EXPECT_GT(page_words, 20u) << "page " << page;
            at = end;
        }
        EXPECT_GT(static_cast<double>(word_ink), word_area * 0.08) << "page " << page;
        fs::remove_all(out);
    }
    EXPECT_GT(words, 3000u);
    // A few boxes may miss their ink: of 4000 words at least 3997 must have some.
    EXPECT_GT(inked, words * 999 / 1000);
}

// Poppler's XML output lists the outline as items with a page number. They are compared in order
// with the articles, by page and title.
TEST_F(SampleArchive, OutlineHasOneEntryPerArticle) {
    for (const std::string& pdf : g->pdfs) {
        SCOPED_TRACE(pdf);
        RunResult r =
            run({"pdftohtml", "-xml", "-i", "-stdout", "-q", (g->dir / pdf).string()}, g->root);
        EXPECT_EQ(r.err, "");
        std::vector<std::pair<uint32_t, std::string>> items;
        const std::string open = "<item page=\"";
        for (size_t at = r.out.find(open); at != std::string::npos; at = r.out.find(open, at + 1)) {
            size_t q = r.out.find('"', at + open.size());
            size_t close = r.out.find("</item>", q);
            // q is the quote that ends the page number, so q + 2 skips it and the ">" before the
            // title.
            std::string title = utf8_to_1252(r.out.substr(q + 2, close - q - 2));
            for (auto [entity, ch] :
                 std::vector<std::pair<std::string, std::string>>{{"&amp;", "&"},
                                                                  {"&#39;", "'"},
                                                                  {"&apos;", "'"},
                                                                  {"&quot;", "\""},
                                                                  {"&lt;", "<"},
                                                                  {"&gt;", ">"}})
                for (size_t e = title.find(entity); e != std::string::npos; e = title.find(entity))
                    title.replace(e, entity.size(), ch);
            items.push_back(
                {static_cast<uint32_t>(std::stoul(r.out.substr(at + open.size()))), title});
        }
        std::vector<std::pair<uint32_t, std::string>> want;
        uint32_t n = number_of_file(pdf);
        // The manual's articles exist only in the browse tree, where child 2 is the page and child
        // 0 the title.
        if (n == 0) {
            for (const Block& a : g->browse.children[1].children[4].children)
                want.push_back({static_cast<uint32_t>(a.children[2].value), a.children[0].text});
        } else {
            for (const Article& a : g->by_number.at(n)->articles)
                want.push_back({a.first_page, a.title});
        }
        EXPECT_EQ(items, want);
    }
}

// Each line holds a kind, a query and a list of issue:page places, parted by tabs. The places must
// be exactly those found by searching the whole index, and for issues that have a PDF the words
// must be on that page as well.
TEST_F(SampleArchive, GroundTruthSaysWherePlantedWordsAre) {
    std::istringstream lines(read_file(g->dir / "groundtruth.txt"));
    std::string line;
    size_t words = 0, phrases = 0, seen_in_pdfs = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line);
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos);
        std::string kind = line.substr(0, t1), query = line.substr(t1 + 1, t2 - t1 - 1);
        (kind == "word" ? words : phrases) += 1;
        std::vector<uint32_t> q = ids_of(query);
        // A line that is not a "word" is a phrase, and phrases have three words.
        ASSERT_EQ(q.size(), kind == "word" ? 1u : 3u);

        std::set<std::pair<uint32_t, uint32_t>> listed;
        std::istringstream places(line.substr(t2 + 1));
        std::string place;
        while (places >> place) {
            size_t colon = place.find(':');
            listed.insert({static_cast<uint32_t>(std::stoul(place.substr(0, colon))),
                           static_cast<uint32_t>(std::stoul(place.substr(colon + 1)))});
        }
        EXPECT_FALSE(listed.empty());

        // A set, so several hits on one page count once, as they do in the list.
        std::set<std::pair<uint32_t, uint32_t>> found;
        for (const Issue& is : g->issues)
            for (size_t i = 0; i + q.size() <= is.words.size(); ++i)
                if (std::equal(q.begin(), q.end(), is.words.begin() + static_cast<long>(i))) {
                    // The number of pages that start at or before word i is the page counted from
                    // 1. With starts 0, 300 and 650, word 300 gives 2. A phrase that runs over a
                    // page end belongs to the page of its first word.
                    auto page = std::upper_bound(is.page_starts.begin(), is.page_starts.end(), i) -
                                is.page_starts.begin();
                    found.insert({is.number, static_cast<uint32_t>(page)});
                }
        EXPECT_EQ(found, listed);

        // Where there is a PDF, the words are on the page poppler reads.
        for (auto [issue, page] : listed) {
            std::string pdf = expected_file_name(issue);
            // Only some of the issues have a PDF in the tiny archive; for the others the index is
            // the only witness.
            if (!std::count(g->pdfs.begin(), g->pdfs.end(), pdf)) continue;
            std::vector<uint32_t> text = ids_of(page_texts(pdf).at(page - 1));
            EXPECT_NE(std::search(text.begin(), text.end(), q.begin(), q.end()), text.end())
                << pdf << " page " << page;
            ++seen_in_pdfs;
        }
    }
    // Lower bounds, so that a short or empty ground truth file cannot pass by giving the loop
    // nothing to check.
    EXPECT_GE(words, 8u);
    EXPECT_GE(phrases, 4u);
    EXPECT_GE(seen_in_pdfs, 5u);
}

}  // namespace
}  // namespace archive_test
