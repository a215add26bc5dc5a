// Small hand-made word indexes for the query tests: words get ids in order of
// first use (or given ones), issues are lists of pages of words, and both index
// files are written in their documented byte forms into a temporary folder
// from which an engine is loaded. An engine loaded here must be deleted before
// its builder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/search_engine.h"
#include "file_system_scope.h"
#include "foundation/exceptions.h"
#include "index_files.h"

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
        try {
            return std::make_unique<zVXSearchEngine>(zString(dir_.dir().c_str()), nullptr);
        } catch (const zSimpleEx& e) {
            ADD_FAILURE() << "the index does not load: " << e.get_message().c_str();
            throw;
        }
    }

private:
    bool used(std::int32_t id) const {
        for (const auto& [w, i] : ids_)
            if (i == id) return true;
        return false;
    }
    void add_ids(std::vector<std::uint32_t>& out, const std::vector<std::string>& words) {
        for (const std::string& w : words) out.push_back(static_cast<std::uint32_t>(word(w)));
    }

    void write() {
        // Words not given an id take theirs here, in order of first use.
        std::vector<index_files::Issue> issues;
        for (const TestIssue& made : issues_) {
            index_files::Issue issue;
            issue.number = made.number;
            for (const std::string& page : made.pages) {
                issue.page_starts.push_back(static_cast<std::uint32_t>(issue.words.size()));
                add_ids(issue.words, split_words(page));
            }
            for (const TestArticle& a : made.articles) {
                index_files::Article article{a.title, {}, a.first_word, a.first_page};
                add_ids(article.title_words, split_words(a.title));
                issue.articles.push_back(article);
            }
            issues.push_back(issue);
        }
        // The table is kept in ascending byte order of the words.
        std::vector<std::pair<std::string, std::int32_t>> symbols(ids_.begin(), ids_.end());
        index_files::write_file(dir_.path() / "VXSearch.symbols",
                                index_files::symbols_file(symbols));
        index_files::write_file(dir_.path() / "VXSearch.issues", index_files::issues_file(issues));
    }

    // Files need the window system and the file system; engines made here must
    // go before the builder.
    index_files::FileSystemScope scope_;
    std::map<std::string, std::int32_t> ids_;
    std::int32_t next_ = 1;
    std::vector<TestIssue> issues_;
    index_files::TempDir dir_;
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
