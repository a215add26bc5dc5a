// Any bytes as the issue index, loaded beside a small fixed word table; an index
// that loads is walked issue by issue and searched in full.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "foundation/exceptions.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::open_file_system();
    // The word table is the same for every input, so it is written once here; only the index file
    // beside it changes between runs.
    std::string symbols = fuzz_support::symbols_file(fuzz_support::small_vocabulary());
    fuzz_support::write_file(zVXSearchEngine::symbols_file_name, symbols.data(), symbols.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Replaces the index of the previous input, and must come before the engine is built, since
    // the engine is given only the folder.
    fuzz_support::write_file(zVXSearchEngine::issues_file_name, data, size);
    std::unique_ptr<zVXSearchEngine> engine;
    try {
        engine = std::make_unique<zVXSearchEngine>(zString(fuzz_support::scratch_dir().c_str()),
                                                   nullptr);
    } catch (const zExceptionBase&) {
        // An index refused with an exception is an accepted outcome, and there is no engine to
        // walk.
        return 0;
    }
    // Each issue is added during the walk below, so the constraint is complete before the first
    // search takes it.
    zVXSearchConstraint all(zString("all"));
    zString text;
    for (zUInt32 i = 0; i < engine->get_issue_count(); ++i) {
        zVXMappedIssue* issue = engine->get_issue(i);
        all.add_issue(issue);
        zUInt32 number = issue->get_issue_number();
        (void)engine->find_issue(number);
        (void)engine->get_next_issue(number);
        (void)engine->get_previous_issue(number);
        (void)issue->issue_cd_number();
        issue->issue_pdf_file_name(text);
        issue->issue_short_label(text);
        issue->issue_long_title(text);
        for (zUInt32 a = 0; a < issue->get_article_count(); ++a) (void)issue->get_article_end(a);
    }
    // Every operator once, and a phrase, so that each evaluator walks the words.
    const char* const queries[] = {"amiga near game or not disk and \"basic review\"",
                                   "sound x-copy 1984"};
    // Odd modes take the first query, with the operators and the phrase, and even modes the plain
    // word list: mode 2 gives queries[1], mode 3 gives queries[0].
    for (int mode = zVXSearchEngine::mode_any_words; mode <= zVXSearchEngine::mode_boolean;
         ++mode) {
        engine->parse_query(zString(queries[mode % 2 == 0 ? 1 : 0]), mode);
        zUInt32 remaining = engine->get_issue_count();
        const zDynamicArray& results = engine->run(remaining, 10, all, true, true, 500);
        (void)results;
    }
    // Asked after the searches, when the last mode's query is the one parsed most recently. Pages
    // count from 1 up to and including the page count, and stopping at four issues limits the work
    // for an index with many.
    for (zUInt32 i = 0; i < engine->get_issue_count() && i < 4; ++i) {
        zVXMappedIssue* issue = engine->get_issue(i);
        for (zUInt32 p = 1; p <= issue->get_page_count(); ++p)
            (void)engine->page_has_hits(issue->get_issue_number(), p);
    }
    return 0;
}
