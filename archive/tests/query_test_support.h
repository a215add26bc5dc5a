// Small hand-made word indexes for the query tests: words get ids in order of
// first use (or given ones), issues are lists of pages of words, and both index
// files are written in their documented byte forms into a temporary folder
// from which an engine is loaded. An engine loaded here must be deleted before
// its builder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/search_engine.h"
#include "file_system_scope.h"
#include "foundation/exceptions.h"

namespace query_test {

struct TestArticle {
    std::string title;  // its words, separated by spaces
    std::uint32_t first_word;
    std::uint32_t first_page;
};

struct TestIssue {
    std::uint32_t number;
    std::vector<std::string> pages;  // each page's words, separated by spaces
    std::vector<TestArticle> articles;
};

inline std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

class IndexBuilder {
public:
    // Gives a word its id (by default the next free one from 1).
    std::int32_t word(const std::string& w, std::int32_t id) {
        ids_[w] = id;
        return id;
    }
    std::int32_t word(const std::string& w) {
        auto it = ids_.find(w);
        if (it != ids_.end()) return it->second;
        while (used(next_)) ++next_;
        ids_[w] = next_;
        return next_++;
    }
    void issue(const TestIssue& made) { issues_.push_back(made); }

    // Writes both files and loads an engine from the folder.
    std::unique_ptr<zVXSearchEngine> load() {
        write();
        std::string directory = dir_.string() + "/";
        try {
            return std::make_unique<zVXSearchEngine>(zString(directory.c_str()), nullptr);
        } catch (const zSimpleEx& e) {
            ADD_FAILURE() << "the index does not load: " << e.get_message().c_str();
            throw;
        }
    }

    ~IndexBuilder() {
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

private:
    bool used(std::int32_t id) const {
        for (const auto& [w, i] : ids_)
            if (i == id) return true;
        return false;
    }
    static void put(std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void put_words(std::string& out, const std::vector<std::string>& words) {
        put(out, static_cast<std::uint32_t>(words.size()));
        for (const std::string& w : words) put(out, static_cast<std::uint32_t>(word(w)));
    }

    void write() {
        std::string issues;
        put(issues, static_cast<std::uint32_t>(issues_.size()));
        for (const TestIssue& made : issues_) {
            put(issues, made.number);
            std::vector<std::string> all;
            std::vector<std::uint32_t> starts;
            for (const std::string& page : made.pages) {
                starts.push_back(static_cast<std::uint32_t>(all.size()));
                for (const std::string& w : split_words(page)) all.push_back(w);
            }
            put_words(issues, all);
            put(issues, static_cast<std::uint32_t>(starts.size()));
            for (std::uint32_t s : starts) put(issues, s);
            put(issues, static_cast<std::uint32_t>(made.articles.size()));
            for (const TestArticle& a : made.articles) {
                put(issues, static_cast<std::uint32_t>(a.title.size()));
                issues += a.title;
                put_words(issues, split_words(a.title));
                put(issues, a.first_word);
                put(issues, a.first_page);
            }
        }
        // The table is kept in ascending byte order of the words.
        std::string records;
        for (const auto& [w, id] : ids_) {
            put(records, static_cast<std::uint32_t>(id));
            records += static_cast<char>(w.size());
            records += w;
        }
        std::string symbols;
        put(symbols, static_cast<std::uint32_t>(12 + records.size()));
        put(symbols, 163);
        put(symbols, static_cast<std::uint32_t>(ids_.size()));
        symbols += records;

        std::string pattern = (std::filesystem::temp_directory_path() / "vxquery-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        dir_ = buffer.data();
        std::ofstream(dir_ / "VXSearch.symbols", std::ios::binary) << symbols;
        std::ofstream(dir_ / "VXSearch.issues", std::ios::binary) << issues;
    }

    // Files need the window system and the file system; engines made here must
    // go before the builder.
    index_files::FileSystemScope scope_;
    std::map<std::string, std::int32_t> ids_;
    std::int32_t next_ = 1;
    std::vector<TestIssue> issues_;
    std::filesystem::path dir_;
};

// The text form of a list of tokens, "|" between them.
inline std::string tokens_text(const zDynamicArray& tokens) {
    std::string text;
    for (zUInt32 i = 0; i < tokens.length(); ++i) {
        zString one;
        zVXSearchEngine::query_to_text(tokens.get(i), one);
        if (i > 0) text += "|";
        text += one.c_str();
    }
    return text;
}

inline std::string query_text(const zVXSearchEngine& engine) {
    zString out;
    return engine.get_query_text(out).c_str();
}

inline std::string highlight_text(const zVXSearchEngine& engine) {
    zString out;
    return zVXSearchEngine::query_to_text(engine.get_highlight_query(), out).c_str();
}

}  // namespace query_test
