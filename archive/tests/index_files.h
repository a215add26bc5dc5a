// Writers of the two index files for the archive tests, written from the file
// layouts alone (not from the engine's readers), and a temporary folder to put
// them in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace index_files {

inline void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

inline void put_words(std::string& out, const std::vector<std::uint32_t>& words) {
    put_u32(out, static_cast<std::uint32_t>(words.size()));
    for (std::uint32_t w : words) put_u32(out, w);
}

struct Article {
    std::string title;
    std::vector<std::uint32_t> title_words;
    std::uint32_t first_word = 0;
    std::uint32_t first_page = 1;
};

struct Issue {
    std::uint32_t number = 0;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> page_starts;
    std::vector<Article> articles;
};

inline std::string issue_record(const Issue& issue) {
    std::string out;
    put_u32(out, issue.number);
    put_words(out, issue.words);
    put_words(out, issue.page_starts);
    put_u32(out, static_cast<std::uint32_t>(issue.articles.size()));
    for (const Article& a : issue.articles) {
        put_u32(out, static_cast<std::uint32_t>(a.title.size()));
        out += a.title;
        put_words(out, a.title_words);
        put_u32(out, a.first_word);
        put_u32(out, a.first_page);
    }
    return out;
}

inline std::string issues_file(const std::vector<Issue>& issues) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(issues.size()));
    for (const Issue& issue : issues) out += issue_record(issue);
    return out;
}

// Symbols in the order given (callers give them in ascending byte order).
inline std::string symbols_file(const std::vector<std::pair<std::string, std::int32_t>>& symbols) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(symbols.size()));
    for (const auto& [name, id] : symbols) {
        put_u32(payload, static_cast<std::uint32_t>(id));
        payload += static_cast<char>(name.size());
        payload += name;
    }
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 8));
    put_u32(out, 163);
    return out + payload;
}

// One small issue: words 1..n, pages of `per_page` words, one article per page.
inline Issue small_issue(std::uint32_t number, std::uint32_t words = 6,
                         std::uint32_t per_page = 3) {
    Issue issue;
    issue.number = number;
    for (std::uint32_t i = 0; i < words; ++i) issue.words.push_back(1 + i % 4);
    for (std::uint32_t start = 0; start < words; start += per_page) {
        issue.page_starts.push_back(start);
        issue.articles.push_back(Article{"Article " + std::to_string(start / per_page + 1),
                                         {1, 2},
                                         start,
                                         start / per_page + 1});
    }
    return issue;
}

// Every number the constraint list names: 1 to 250 and the seven sister issues.
inline std::vector<std::uint32_t> all_numbers() {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 1; n <= 250; ++n) numbers.push_back(n);
    for (std::uint32_t n : {100101u, 100102u, 100103u, 100104u, 100105u, 100201u, 100202u})
        numbers.push_back(n);
    return numbers;
}

inline const std::vector<std::pair<std::string, std::int32_t>>& basic_symbols() {
    static const std::vector<std::pair<std::string, std::int32_t>> symbols = {
        {"and", 5},  {"apple", 1}, {"banana", 2}, {"cherry", 3},
        {"date", 4}, {"near", 8},  {"not", 7},    {"or", 6}};
    return symbols;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vx-archive-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a folder");
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing '/', as the engine takes it.
    std::string dir() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

}  // namespace index_files
