// Helpers of the sample-archive tests, independent of the generator's code: a checked
// little-endian cursor, readers of the index files and data blocks, the query tokenizer
// written out step by step, and a way to run a program and collect its output.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Turns raw archive bytes into plain structures that tests can compare, and runs programs to get
// output to compare. Files are loaded whole into a string, and the binary readers walk that string
// through a bounds-checked cursor, so truncated or miscounted data ends in an exception instead of
// a partial result. The text functions work on copies and keep no state. Programs are run through
// temporary output files, for which a fresh folder can be made first; the child receives this
// process's environment through the variable declared here.
extern char** environ;

namespace archive_test {

// Binary mode keeps the bytes as stored. An empty file gives an empty string: inserting nothing
// only sets the fail bit of the string stream, which is not consulted.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads little-endian words and byte runs; any read past the end throws.
class Cursor {
public:
    // The range is half-open and absolute within data, so pos() is also an offset into the whole
    // string, not into the range.
    Cursor(const std::string& data, size_t begin, size_t end)
        : data_(data), pos_(begin), end_(end) {
        if (end > data.size() || begin > end) throw std::runtime_error("bad cursor range");
    }
    explicit Cursor(const std::string& data) : Cursor(data, 0, data.size()) {}

    uint32_t u32() {
        need(4);
        uint32_t v = 0;
        // Goes from the highest byte down, so bytes 5D 00 00 00 give 93. The unsigned cast stops
        // bytes from 0x80 up being sign-extended over the bits already gathered.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data_[pos_ + i]);
        pos_ += 4;
        return v;
    }
    uint8_t u8() {
        need(1);
        return static_cast<uint8_t>(data_[pos_++]);
    }
    std::string bytes(size_t n) {
        need(n);
        std::string s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::vector<uint32_t> words(uint32_t n) {
        // Checked before the vector is allocated, so a corrupt count throws here rather than
        // asking for a huge block. Widening before the multiplication keeps the product from
        // wrapping at 32 bits where size_t is 64 bits.
        need(static_cast<size_t>(n) * 4);
        std::vector<uint32_t> w(n);
        for (uint32_t& x : w) x = u32();
        return w;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return end_ - pos_; }
    bool at_end() const { return pos_ == end_; }

private:
    void need(size_t n) const {
        // pos_ never exceeds end_, so the subtraction cannot wrap; writing it as pos_ + n > end_
        // could overflow for a large n.
        if (n > end_ - pos_) throw std::runtime_error("read past the end of the data");
    }
    // Held by reference, not copied: the string must outlive the cursor and stay unchanged while
    // it is in use.
    const std::string& data_;
    size_t pos_, end_;
};

struct SymbolFile {
    std::vector<std::pair<std::string, int32_t>> symbols;  // file order
    // Both maps are filled from the same records as symbols, and read_symbols rejects repeats, so
    // names and ids correspond one to one.
    std::map<std::string, int32_t> id_of;
    std::map<int32_t, std::string> name_of;
};

inline SymbolFile read_symbols(const std::string& data) {
    Cursor c(data);
    uint32_t total = c.u32();
    // The leading size word counts itself and the rest of the file.
    if (total != data.size()) throw std::runtime_error("symbols: block size is not the file size");
    if (c.u32() != 163) throw std::runtime_error("symbols: class id is not 163");
    uint32_t count = c.u32();
    SymbolFile f;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = static_cast<int32_t>(c.u32());
        // The length is a single byte, so a name has at most 255 bytes. It is read before bytes()
        // starts, which leaves the cursor on the first character.
        std::string name = c.bytes(c.u8());
        f.symbols.push_back({name, id});
        if (!f.id_of.emplace(name, id).second) throw std::runtime_error("symbols: duplicate name");
        if (!f.name_of.emplace(id, name).second) throw std::runtime_error("symbols: duplicate id");
    }
    if (!c.at_end()) throw std::runtime_error("symbols: bytes after the last record");
    return f;
}

struct Article {
    std::string title;
    std::vector<uint32_t> title_words;
    uint32_t first_word, first_page;
};

struct Issue {
    uint32_t number;
    std::vector<uint32_t> words, page_starts;
    std::vector<Article> articles;
    // The word ids of page p (from 1).
    std::vector<uint32_t> page_words(size_t p) const {
        // p must lie between 1 and page_starts.size(). A page runs up to the next page's start,
        // and the last one to the end of the words: with starts 0, 5, 9 and 12 words, page 2 is
        // words 5 to 8 and page 3 is words 9 to 11.
        size_t b = page_starts[p - 1];
        size_t e = p < page_starts.size() ? page_starts[p] : words.size();
        return std::vector<uint32_t>(words.begin() + static_cast<long>(b),
                                     words.begin() + static_cast<long>(e));
    }
};

// The layout has no overall size, only counts ahead of each run, so the order of the reads below
// is the format itself. A wrong count shifts everything after it and shows up as a read past the
// end or as leftover bytes.
inline std::vector<Issue> read_issues(const std::string& data) {
    Cursor c(data);
    uint32_t count = c.u32();
    std::vector<Issue> issues;
    for (uint32_t i = 0; i < count; ++i) {
        Issue is;
        is.number = c.u32();
        is.words = c.words(c.u32());
        is.page_starts = c.words(c.u32());
        uint32_t articles = c.u32();
        for (uint32_t a = 0; a < articles; ++a) {
            Article ar;
            ar.title = c.bytes(c.u32());
            ar.title_words = c.words(c.u32());
            ar.first_word = c.u32();
            ar.first_page = c.u32();
            is.articles.push_back(ar);
        }
        issues.push_back(is);
    }
    if (!c.at_end()) throw std::runtime_error("issues: bytes after the last record");
    return issues;
}

// A data block read into a tree: strings, integers, arrays and the two record classes.
struct Block {
    uint32_t class_id = 0;
    std::string text;             // class 10
    int32_t value = 0;            // class 185
    std::vector<Block> children;  // classes 18, 18000, 18003: the nested blocks in order
};

// Reads exactly the block filling begin to end. The size word includes the 8 bytes of size and
// class id, so an empty string block has size 8 and an integer block 12. Array and record classes
// recurse for each child, and the depth limit bounds the stack on malformed data.
inline Block read_block(const std::string& data, size_t begin, size_t end, int depth = 0) {
    if (depth > 16) throw std::runtime_error("blocks nested too deeply");
    Cursor c(data, begin, end);
    uint32_t size = c.u32();
    if (size < 8 || size != end - begin) throw std::runtime_error("block size disagrees");
    Block b;
    b.class_id = c.u32();
    switch (b.class_id) {
        case 10:
            b.text = c.bytes(size - 8);
            break;
        case 185:
            if (size != 12) throw std::runtime_error("integer block of the wrong size");
            b.value = static_cast<int32_t>(c.u32());
            break;
        case 18:
        case 18000:
        case 18003:
            for (size_t at = begin + 8; at < end;) {
                Cursor header(data, at, end);
                uint32_t inner = header.u32();
                // A child must at least hold its own header, which also guarantees that the loop
                // advances, and must end within its parent. The test precedes the recursive call,
                // which takes the range as given.
                if (inner < 8 || inner > end - at)
                    throw std::runtime_error("nested block overruns");
                b.children.push_back(read_block(data, at, at + inner, depth + 1));
                at += inner;
            }
            break;
        default:
            throw std::runtime_error("unexpected class id " + std::to_string(b.class_id));
    }
    return b;
}

// The query tokenizer with quotes off, step by step on a copy of the text.
inline std::vector<std::string> tokenize(const std::string& input) {
    std::string t = input;
    for (char& ch : t)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
    // explicitly.
    auto space = [](char ch) { return std::strchr(" \t\n\v\f\r", ch) && ch != '\0'; };
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && space(t[i])) ++i;
        // Characters are erased or blanked in t itself, so the token always stays the contiguous
        // run from start to i.
        size_t start = i;
        while (i < t.size() && !space(t[i])) {
            char ch = t[i];
            bool next_digit = i + 1 < t.size() && digit(t[i + 1]);
            if ((ch >= 'a' && ch <= 'z') || digit(ch)) {
                ++i;
            } else if (ch == '\'' || ch == '`' || ch == '\x92') {
                // An apostrophe drops itself and the rest of the word: "don't" gives "don", and
                // "'tis" gives no token.
                size_t stop = i;
                while (stop < t.size() && !space(t[stop])) ++stop;
                t.erase(i, stop - i);
            } else if (ch == '-' && next_digit) {
                // A hyphen stays only before a digit: "a-1" is one token, while "a-b" splits into
                // "a" and "b".
                ++i;
            } else if (ch == '.' && next_digit) {
                // i stays put because the digit after the point has moved into its place: "3.14"
                // becomes "314".
                t.erase(i, 1);
            } else {
                // The blank ends the inner loop without advancing i, and the outer loop then skips
                // it, so "1,000" gives "1" and "000".
                t[i] = ' ';
            }
        }
        if (i > start) tokens.push_back(t.substr(start, i - start));
    }
    return tokens;
}

// UTF-8 (as poppler writes it) back to the documents' Windows-1252 bytes; characters outside
// Latin-1 but the typographic apostrophe become spaces, which separate words either way.
inline std::string utf8_to_1252(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1Fu;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0Fu;
            n = 3;
        } else {
            cp = c & 0x07u;
            n = 4;
        }
        // Each continuation byte adds six bits: E2 80 99 goes from 2 to 0x80 to 0x2019. The size
        // test stops a sequence cut off by the end of the text.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        i += n;
        if (cp == 0x2019)
            out += '\x92';
        else if (cp < 0x100)
            out += static_cast<char>(cp);
        else
            out += ' ';
    }
    return out;
}

struct RunResult {
    // Stays -1 when the program could not be started or did not exit normally, for instance when
    // killed by a signal.
    int status = -1;
    std::string out, err;
};

// Runs a program (looked up in PATH) with its output in files under dir.
inline RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    // Numbers the output files, so successive calls sharing one dir get different names.
    static int counter = 0;
    std::string base = (dir / ("run" + std::to_string(++counter))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The path is copied by this call, so the temporary string may go away before the spawn.
    posix_spawn_file_actions_addopen(&actions, 1, (base + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    // These pointers borrow the strings of argv, which must hold at least the program name; the
    // list ends with a null pointer, as the spawn call requires.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    RunResult r;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    int status = 0;
    // The output is read only after the child has ended, when its files are complete. Since they
    // are files and not pipes, a long output cannot block the child while this waits.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(base + ".out");
    r.err = read_file(base + ".err");
    std::filesystem::remove(base + ".out");
    std::filesystem::remove(base + ".err");
    return r;
}

inline std::filesystem::path make_temp_dir(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer, which afterwards holds the real path. Removing the folder is left to the caller.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
    return std::filesystem::path(buf.data());
}

inline std::string mkarchive_path() {
    // The environment variable wins only if mkarchive exists in that folder; otherwise the path
    // fixed at compile time is used.
    if (const char* dir = std::getenv("VX_TOOLS_DIR")) {
        std::filesystem::path p = std::filesystem::path(dir) / "mkarchive";
        if (std::filesystem::exists(p)) return p.string();
    }
    return MKARCHIVE_PATH;
}

}  // namespace archive_test
