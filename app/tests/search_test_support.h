// What the search tests share: the engine on the generated tiny index inside a
// gadget harness (for the drop-down lines), its ground truth, snapshots of
// result lists, and a document source standing for the page view's gadget.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "archive/search_engine.h"
#include "archive/tests/generated_index.h"
#include "gadgets/drop_down.h"
#include "gadgets/tests/gadget_harness.h"
#include "system/file_core.h"

namespace search_test {

// One result as plain values: issue, page, page hits, article total.
using Row = std::tuple<zUInt32, zUInt32, zUInt32, zUInt32>;

inline std::vector<Row> rows_of(const zDynamicArray& results) {
    std::vector<Row> rows;
    for (zUInt32 i = 0; i < results.length(); ++i) {
        auto* r = static_cast<const zVXSearchResult*>(results.get(i));
        rows.emplace_back(r->get_issue()->get_issue_number(), r->get_page(), r->get_hits(),
                          r->get_article_hits());
    }
    return rows;
}

struct Planted {
    std::string kind;                                 // "word" or "phrase"
    std::string query;                                // lower-case index words
    std::vector<std::pair<zUInt32, zUInt32>> places;  // issue, page
};

inline std::vector<Planted> ground_truth(const std::string& folder) {
    std::vector<Planted> out;
    std::ifstream in(folder + "groundtruth.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Planted p;
        std::string places;
        std::getline(fields, p.kind, '\t');
        std::getline(fields, p.query, '\t');
        std::getline(fields, places);
        std::istringstream each(places);
        std::string place;
        while (each >> place) {
            auto colon = place.find(':');
            p.places.emplace_back(std::stoul(place.substr(0, colon)),
                                  std::stoul(place.substr(colon + 1)));
        }
        out.push_back(p);
    }
    return out;
}

// The index's words, most frequent first, the operator words left out.
inline std::vector<std::string> words_by_frequency(const zVXSearchEngine& engine) {
    std::map<zUInt32, std::uint64_t> counts;
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
        const zVXMappedIssue* issue = engine.get_issue(i);
        for (zUInt32 w = 0; w < issue->get_word_count(); ++w) ++counts[issue->get_word_ids()[w]];
    }
    std::vector<std::pair<std::uint64_t, std::string>> ranked;
    const zSymbolTable& table = engine.get_symbol_table();
    for (zUInt32 i = 0; i < table.length(); ++i) {
        const zSymbol* symbol = table.get(i);
        const std::string name = symbol->get_name().c_str();
        if (name == "and" || name == "or" || name == "not" || name == "near") continue;
        auto found = counts.find(static_cast<zUInt32>(symbol->get_id()));
        if (found != counts.end()) ranked.emplace_back(found->second, name);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (const auto& r : ranked) out.push_back(r.second);
    return out;
}

// The page gadget's document, as the engine asks for it.
class Document : public zVXDocumentSource {
public:
    explicit Document(std::string path) : path_(std::move(path)) {}
    bool get_document_path(zString& out) const override {
        if (path_.empty()) return false;
        out = zString(path_.c_str());
        return true;
    }

private:
    std::string path_;
};

// The file path the archive gives an issue ("Vlxq042.pdf", "Qvnx105.pdf").
inline std::string document_path_of(zUInt32 issue) {
    char name[32];
    if (issue > 100000)
        std::snprintf(name, sizeof name, "Mags/Qvnx%03u.pdf", issue % 1000);
    else
        std::snprintf(name, sizeof name, "Mags/Vlxq%03u.pdf", issue);
    return name;
}

inline zDropDownEditLine* make_history_line() {
    return new zDropDownEditLine(nullptr, nullptr, 10, 10, 135, 15, 90, -1,
                                 zColour::window_text_colour, zColour::highlight_colour,
                                 zColour::window_text_colour, gadget_test::test_font(), false,
                                 false, true, false);
}

inline std::vector<std::string> items_of(zDropDownEditLine& line) {
    std::vector<std::string> out;
    for (int i = 0; i < line.get_count(); ++i) {
        const zString text = line.get_list().get_at(i)->to_string();
        out.emplace_back(text.c_str(), text.length());
    }
    return out;
}

// A window for the gadgets, the file system for the index, and the engine on
// the tiny generated index.
class EngineHarness : public gadget_test::GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        folder = generated_index::folder();
        ASSERT_FALSE(folder.empty());
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        engine = std::make_unique<zVXSearchEngine>(zString(folder.c_str()), nullptr);
    }
    void TearDown() override {
        engine.reset();
        file_system_.reset();
        GadgetHarness::TearDown();
    }

    zVXSearchConstraint* constraint_named(const std::string& name) const {
        for (zUInt32 i = 0; i < engine->get_constraints().length(); ++i)
            if (name == engine->get_constraint(i)->get_name().c_str())
                return engine->get_constraint(i);
        ADD_FAILURE() << "no constraint " << name;
        return nullptr;
    }

    std::string folder;
    std::unique_ptr<zVXSearchEngine> engine;

private:
    std::unique_ptr<zFileSystem> file_system_;
};

}  // namespace search_test
