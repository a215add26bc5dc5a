// Any text as a query in each search mode, parsed, printed back and run over a
// small fixed index, then matched against itself as drawn text. The first byte
// picks the mode, what is searched, the NEAR distance and whether the word table
// holds the operator words at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "foundation/exceptions.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Loaded {
    std::unique_ptr<zVXSearchEngine> engine;
    std::unique_ptr<zVXSearchConstraint> all;
};
// With the operator words, and without them.
Loaded loaded[2];

// One issue: its words, pages of four words, one article per page titled by the
// page's first two words.
std::string issue_record(std::uint32_t number, const std::vector<std::uint32_t>& words) {
    using fuzz_support::put_u32;
    using fuzz_support::put_words;
    std::vector<std::uint32_t> starts;
    for (std::uint32_t w = 0; w < words.size(); w += 4) starts.push_back(w);
    std::string out;
    put_u32(out, number);
    put_words(out, words);
    put_words(out, starts);
    put_u32(out, static_cast<std::uint32_t>(starts.size()));
    for (std::uint32_t p = 0; p < starts.size(); ++p) {
        std::vector<std::uint32_t> title(words.begin() + starts[p], words.begin() + starts[p] + 2);
        std::string name = "page " + std::to_string(p + 1);
        put_u32(out, static_cast<std::uint32_t>(name.size()));
        out += name;
        put_words(out, title);
        put_u32(out, starts[p]);
        put_u32(out, p + 1);
    }
    return out;
}

// The index in a folder of the scratch folder, loaded.
Loaded load(const std::string& folder, bool operators) {
    std::filesystem::create_directories(fuzz_support::scratch_dir() + folder);
    std::vector<std::pair<std::string, std::uint32_t>> words;
    for (const auto& word : fuzz_support::small_vocabulary()) {
        bool is_operator = word.first == "and" || word.first == "or" || word.first == "not" ||
                           word.first == "near";
        if (operators || !is_operator) words.push_back(word);
    }
    std::string symbols = fuzz_support::symbols_file(words);
    fuzz_support::write_file(folder + zVXSearchEngine::symbols_file_name, symbols.data(),
                             symbols.size());
    std::string issues;
    fuzz_support::put_u32(issues, 3);
    issues += issue_record(1, {2, 6, 7, 11, 4, 10, 2, 6, 12, 5, 5, 1});
    issues += issue_record(2, {10, 10, 3, 9, 8, 2, 4, 6});
    issues += issue_record(100201, {1, 2, 4, 5, 6, 10, 11, 12, 3, 7, 8, 9, 2, 2, 2, 2});
    fuzz_support::write_file(folder + zVXSearchEngine::issues_file_name, issues.data(),
                             issues.size());
    Loaded made;
    try {
        made.engine = std::make_unique<zVXSearchEngine>(
            zString((fuzz_support::scratch_dir() + folder).c_str()), nullptr);
    } catch (const zSimpleEx& failure) {
        std::fprintf(stderr, "the harness's index does not load: %s\n",
                     failure.get_message().c_str());
        std::abort();
    }
    made.all = std::make_unique<zVXSearchConstraint>(zString("all"));
    for (zUInt32 i = 0; i < made.engine->get_issue_count(); ++i)
        made.all->add_issue(made.engine->get_issue(i));
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::open_file_system();
    loaded[0] = load("full/", true);
    loaded[1] = load("bare/", false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    int mode = data[0] & 3;
    bool text = (data[0] & 4) == 0;
    bool titles = (data[0] & 8) == 0 || !text;
    zUInt32 near_distance = (data[0] >> 4) & 7;
    zVXSearchEngine& engine = *loaded[data[0] >> 7].engine;
    const zVXSearchConstraint& all = *loaded[data[0] >> 7].all;
    zString query(reinterpret_cast<const char*>(data + 1), zUInt32(size - 1));
    try {
        engine.parse_query(query, mode);
        zString printed;
        engine.get_query_text(printed);
        zUInt32 remaining = engine.get_issue_count();
        (void)engine.run(remaining, near_distance, all, text, titles, 200);
        (void)engine.match_highlight(query);
    } catch (const zExceptionBase&) {
    }
    return 0;
}
