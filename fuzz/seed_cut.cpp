// seed_cut: cuts small seeds out of the generated sample files.
//
//   seed_cut blocks FILE MAX OUT     every block nested in FILE (a data file or a
//                                    bare block) of at most MAX bytes, as a bare block
//   seed_cut data-files FILE MAX OUT the same behind the data-file magic
//   seed_cut symbols FILE COUNT OUT  the word table cut to its first COUNT words
//   seed_cut issues FILE COUNT WORDS OUT
//                                    the issue index cut to its first COUNT issues, each
//                                    to its first WORDS words and what lies in them
//   seed_cut queries FILE OUT        each query of the ground truth, in every mode
//   seed_cut names DIR OUT           the path of each file in DIR
//
// OUT is a file-name prefix; each seed gets a number after it. Reads the file
// layouts alone, so a damaged sample shows as a failure here, not as a seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

constexpr std::uint32_t data_file_magic = 0xCACAFACEu;
constexpr std::size_t max_seeds = 64;

Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int written = 0;

void write_seed(const std::string& prefix, const Bytes& bytes) {
    std::string path = prefix + std::to_string(++written);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("the sample ends inside a word");
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

// Whether the range holds whole blocks back to back and nothing else.
bool holds_blocks(const Bytes& b, std::size_t at, std::size_t end) {
    if (at == end) return false;
    while (at < end) {
        if (end - at < 8) return false;
        std::uint32_t size = u32(b, at);
        if (size < 8 || size > end - at) return false;
        at += size;
    }
    return true;
}

// The blocks of [at, end) and, where a payload is itself blocks, theirs: small
// ones first met first, each distinct one once.
void collect_blocks(const Bytes& b, std::size_t at, std::size_t end, std::size_t max,
                    std::set<Bytes>& found) {
    while (at < end && found.size() < max_seeds) {
        std::uint32_t size = u32(b, at);
        if (size <= max) found.insert(b.substr(at, size));
        if (holds_blocks(b, at + 8, at + size)) collect_blocks(b, at + 8, at + size, max, found);
        at += size;
    }
}

void cut_blocks(const std::string& file, std::size_t max, const std::string& out, bool magic) {
    Bytes b = read_all(file);
    std::size_t start = b.size() >= 4 && u32(b, 0) == data_file_magic ? 4 : 0;
    if (!holds_blocks(b, start, start + u32(b, start)))
        throw std::runtime_error(file + " does not hold a block");
    std::set<Bytes> found;
    collect_blocks(b, start, start + u32(b, start), max, found);
    for (const Bytes& block : found) {
        Bytes seed;
        if (magic) put_u32(seed, data_file_magic);
        write_seed(out, seed + block);
    }
}

void cut_symbols(const std::string& file, std::uint32_t count, const std::string& out) {
    Bytes b = read_all(file);
    std::uint32_t stored = u32(b, 8);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count && i < stored; ++i) at += 5 + std::uint8_t(b.at(at + 4));
    Bytes payload;
    put_u32(payload, count < stored ? count : stored);
    payload += b.substr(12, at - 12);
    Bytes seed;
    put_u32(seed, std::uint32_t(payload.size() + 8));
    put_u32(seed, u32(b, 4));
    write_seed(out, seed + payload);
}

struct Cursor {
    const Bytes& b;
    std::size_t at;
    std::uint32_t next() {
        std::uint32_t v = u32(b, at);
        at += 4;
        return v;
    }
    std::vector<std::uint32_t> words() {
        std::uint32_t n = next();
        if (n > (b.size() - at) / 4) throw std::runtime_error("a count beyond the sample");
        std::vector<std::uint32_t> w;
        for (std::uint32_t i = 0; i < n; ++i) w.push_back(next());
        return w;
    }
};

void put_words(Bytes& out, const std::vector<std::uint32_t>& words) {
    put_u32(out, std::uint32_t(words.size()));
    for (std::uint32_t w : words) put_u32(out, w);
}

void cut_issues(const std::string& file, std::uint32_t count, std::uint32_t keep_words,
                const std::string& out) {
    Bytes b = read_all(file);
    Cursor c{b, 0};
    std::uint32_t stored = c.next();
    if (count > stored) count = stored;
    Bytes seed;
    put_u32(seed, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t number = c.next();
        std::vector<std::uint32_t> words = c.words();
        std::vector<std::uint32_t> starts = c.words();
        if (words.size() > keep_words) words.resize(keep_words);
        std::size_t pages = 0;
        while (pages < starts.size() && (pages == 0 || starts[pages] < words.size())) ++pages;
        starts.resize(pages);
        put_u32(seed, number);
        put_words(seed, words);
        put_words(seed, starts);
        Bytes articles;
        std::uint32_t kept = 0;
        std::uint32_t article_count = c.next();
        for (std::uint32_t a = 0; a < article_count; ++a) {
            std::uint32_t title_length = c.next();
            Bytes title = b.substr(c.at, title_length);
            c.at += title_length;
            std::vector<std::uint32_t> title_words = c.words();
            std::uint32_t first_word = c.next();
            std::uint32_t first_page = c.next();
            bool inside = (first_word < words.size() || (words.empty() && first_word == 0)) &&
                          first_page >= 1 && first_page <= pages;
            if (!inside) continue;
            ++kept;
            put_u32(articles, title_length);
            articles += title;
            put_words(articles, title_words);
            put_u32(articles, first_word);
            put_u32(articles, first_page);
        }
        put_u32(seed, kept);
        seed += articles;
    }
    write_seed(out, seed);
}

void cut_queries(const std::string& file, const std::string& out) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::size_t made = 0;
    for (std::string line; std::getline(in, line) && made < max_seeds;) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, query;
        std::getline(fields, kind, '\t');
        std::getline(fields, query, '\t');
        // The first byte picks the mode: any, all, phrase, boolean.
        for (char mode = 0; mode < 4; ++mode) write_seed(out, Bytes(1, mode) + query);
        made += 4;
    }
}

void cut_names(const std::string& dir, const std::string& out) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().string());
    std::size_t made = 0;
    for (const std::string& name : names)
        if (made++ < max_seeds) write_seed(out, name);
}

std::uint32_t number(const char* text) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != 0) throw std::runtime_error(std::string("not a number: ") + text);
    return std::uint32_t(v);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> a(argv + 1, argv + argc);
        if (a.size() == 4 && (a[0] == "blocks" || a[0] == "data-files")) {
            cut_blocks(a[1], number(argv[3]), a[3], a[0] == "data-files");
        } else if (a.size() == 4 && a[0] == "symbols") {
            cut_symbols(a[1], number(argv[3]), a[3]);
        } else if (a.size() == 5 && a[0] == "issues") {
            cut_issues(a[1], number(argv[3]), number(argv[4]), a[4]);
        } else if (a.size() == 3 && a[0] == "queries") {
            cut_queries(a[1], a[2]);
        } else if (a.size() == 3 && a[0] == "names") {
            cut_names(a[1], a[2]);
        } else {
            std::fprintf(stderr, "usage: see the head of fuzz/seed_cut.cpp\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seed_cut: %s\n", e.what());
        return 1;
    }
    return 0;
}
