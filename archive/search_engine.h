#pragma once
// zVXSearchEngine holds the archive's word index: the symbol table of every
// word, the mapped issues (the engine is their sorted collection, ascending by
// number), the fixed constraint list, the current query trees and the results
// of the last run. Loading maps both index files and checks them whole; the
// issues file stays mapped for the engine's life and its word ids are never
// copied.
//
// Query trees are made of zVXBinaryOp and zVXNotOp nodes whose leaves are
// zSymbol words (owned by the symbol table) or zDynamicArray phrases (owned by
// the tree): deleting a tree deletes every node that is not a zSymbol.
//
// Where the operations live: loading, look-up, reading order and constraints in
// search_engine.cpp; tokenizing and parsing in query_parser.cpp; evaluation in
// query_eval.cpp; the run, page_has_hits and match_highlight in search_run.cpp.

#include <cstdint>

#include "archive/constraint.h"
#include "archive/query_plan.h"
#include "archive/search_index.h"
#include "archive/search_result.h"
#include "archive/search_run.h"
#include "foundation/dynamic_array.h"
#include "foundation/sorted.h"
#include "foundation/string.h"
#include "foundation/symbol_table.h"
#include "system/file.h"

// Where the engine's load progress goes (the splash window fills it in).
class zVXLoadStatus {
public:
    virtual ~zVXLoadStatus();
    virtual void set_status_text(const zString& text) = 0;
};

// What the engine needs of a page gadget: the path of the document it shows.
class zVXDocumentSource {
public:
    virtual ~zVXDocumentSource();
    // False when no document is open.
    virtual bool get_document_path(zString& out) const = 0;
};

// The issue number of a document path: the file name follows the last '/' or
// '\'; 'Q' or 'q' first adds 100000 to the number read three characters before
// the last '.'. A path that ends in a separator throws zStringEx 3; an empty
// path, or a name without '.' or with fewer than three characters before it,
// gives 0.
zUInt32 get_document_issue_number(const zString& path);
// The same for the gadget's document; 0 when none is open.
zUInt32 get_document_issue_number(const zVXDocumentSource& gadget);

class zVXSearchEngine : public zSorted {
public:
    static constexpr zUInt32 constraint_count = 288;
    // match_highlight looks at most at this many tokens of a drawn text.
    static constexpr zUInt32 highlight_limit = 128;

    // Query modes of parse_query.
    static constexpr int mode_any_words = 0;
    static constexpr int mode_all_words = 1;
    static constexpr int mode_exact_phrase = 2;
    static constexpr int mode_boolean = 3;

    // Binary operators of zVXBinaryOp.
    static constexpr int op_and = 0;
    static constexpr int op_or = 1;
    static constexpr int op_near = 2;

    static constexpr const char* symbols_file_name = "VXSearch.symbols";
    static constexpr const char* issues_file_name = "VXSearch.issues";

    // Loads "VXSearch.symbols" and "VXSearch.issues" from the program's
    // directory, with status texts to the sink when one is given. A missing file
    // fails as its open or mapping does; a damaged one with a severity-3
    // zSimpleEx that names the file.
    explicit zVXSearchEngine(zVXLoadStatus* status = nullptr);
    // The same from another directory (ending with '/').
    zVXSearchEngine(const zString& directory, zVXLoadStatus* status);
    zVXSearchEngine(const zVXSearchEngine&) = delete;
    zVXSearchEngine& operator=(const zVXSearchEngine&) = delete;
    ~zVXSearchEngine() override;

    // ---- Issues (search_engine.cpp)

    zUInt32 get_issue_count() const { return length(); }
    // By position in ascending number order; unchecked.
    zVXMappedIssue* get_issue(zUInt32 index) const {
        return static_cast<zVXMappedIssue*>(get(index));
    }
    // Binary search by number; null when absent.
    zVXMappedIssue* find_issue(zUInt32 number) const;
    // Reading order: the sister magazine's issues, then the main magazine's.
    zVXMappedIssue* get_next_issue(zUInt32 number) const;
    zVXMappedIssue* get_previous_issue(zUInt32 number) const;
    // Null when no document is open or its issue is not indexed (the manual).
    zVXMappedIssue* find_issue_of_document(const zVXDocumentSource& gadget) const;

    // What putting the issues in order cost the load: comparisons of issue
    // numbers, and issues moved aside to make room for another.
    struct LoadWork {
        std::uint64_t compares = 0;
        std::uint64_t moves = 0;
    };
    const LoadWork& get_load_work() const { return load_work_; }

    const zSymbolTable& get_symbol_table() const { return symbols_; }
    zSymbol* get_and_symbol() const { return and_symbol_; }
    zSymbol* get_or_symbol() const { return or_symbol_; }
    zSymbol* get_not_symbol() const { return not_symbol_; }
    zSymbol* get_near_symbol() const { return near_symbol_; }

    // ---- Constraints (search_engine.cpp)

    // zVXSearchConstraint elements, owned.
    const zDynamicArray& get_constraints() const { return constraints_; }
    zVXSearchConstraint* get_constraint(zUInt32 index) const {
        return static_cast<zVXSearchConstraint*>(constraints_.get(index));
    }
    // Appends the fixed list (called once by the constructor).
    void build_constraints();

    // ---- Query trees (query_parser.cpp, except delete_query_node)

    // Appends the text's tokens (words, phrases or null) to the list.
    void tokenize(const zString& text, zDynamicArray& tokens, bool quotes) const;
    // Deletes the old trees and builds the main and highlight trees anew.
    void parse_query(const zString& text, int mode);
    // The text form of the main tree.
    zString& get_query_text(zString& out) const;
    const zObjectBase* get_main_query() const { return main_query_; }
    const zObjectBase* get_highlight_query() const { return highlight_query_; }

    // Consumes the list: null for an empty list or one holding a null, the word
    // for a list of one, else the list itself as a phrase.
    static zObjectBase* collapse_phrase(zDynamicArray* list);
    static void build_or_chain(zDynamicArray& tokens);
    static void build_and_chain(zDynamicArray& tokens);
    // The boolean parse of the tokens from position on, in place: fails (false)
    // only when no token is left; otherwise gives a node (possibly null) that
    // owns the tokens it used and moves position past them. The list itself is
    // not changed.
    bool parse_tokens(const zDynamicArray& tokens, zUInt32& position, zObjectBase*& result) const;
    static zString& query_to_text(const zObjectBase* node, zString& out);
    // Leaves a null node or a word alone; deletes anything else (search_engine.cpp).
    static void delete_query_node(zObjectBase* node);
    // Deletes every token that is not a word and empties the list.
    static void delete_tokens(zDynamicArray& tokens);

    // ---- Evaluation (query_eval.cpp)

    // Over the word range [first, last) of words; a NEAR window may reach from
    // lo to hi.
    static bool evaluate(const zObjectBase* node, zVXWordIds words, zUInt32 first, zUInt32 last,
                         zUInt32 lo, zUInt32 hi, zUInt32 near_distance);
    static bool match_near(const zObjectBase* left, const zObjectBase* right, zVXWordIds words,
                           zUInt32 first, zUInt32 last, zUInt32 lo, zUInt32 hi,
                           zUInt32 near_distance);
    // Non-overlapping occurrences of the phrase in [first, last).
    static zUInt32 count_phrase(const zDynamicArray& phrase, zVXWordIds words, zUInt32 first,
                                zUInt32 last);
    // Hits of a tree in a range: every position of a word, the occurrences of a
    // phrase, 1 or 0 for an operator tree.
    static zUInt32 count_hits(const zObjectBase* node, zVXWordIds words, zUInt32 first,
                              zUInt32 last, zUInt32 lo, zUInt32 hi, zUInt32 near_distance);

    // ---- The search run (search_run.cpp)

    // Searches the constraint's issues with the main tree; remaining is the
    // caller's count of issues still to search (Stop sets it to 0 while the run
    // pumps). Answers the result list.
    const zDynamicArray& run(zUInt32& remaining, zUInt32 near_distance,
                             const zVXSearchConstraint& constraint, bool text, bool titles,
                             zUInt32 max, const zVXSearchPump& pump = {});
    // Adds the results of one article whose text ends at end.
    void search_article(const zObjectBase* tree, zVXMappedIssue* issue,
                        zVXSearchIndexEntry* article, zUInt32 end, zUInt32 near_distance, bool text,
                        bool titles, zUInt32 max);
    bool page_has_hits(zUInt32 issue_number, zUInt32 page) const;
    // Whether a piece of drawn text holds a word of the highlight tree.
    bool match_highlight(const zString& text);

    // zVXSearchResult elements of the last run, owned.
    const zDynamicArray& get_results() const { return results_; }
    zVXSearchResult* get_result(zUInt32 index) const {
        return static_cast<zVXSearchResult*>(results_.get(index));
    }
    // Deletes every result (a run starts with it; search_engine.cpp).
    void delete_results();

private:
    // search_article with the tree compiled into plan_ when planned.
    void search_article_with(const zObjectBase* tree, bool planned, zVXMappedIssue* issue,
                             zVXSearchIndexEntry* article, zUInt32 end, zUInt32 near_distance,
                             bool text, bool titles, zUInt32 max);
    void load(const zString& directory, zVXLoadStatus* status);
    void load_symbols(const zString& path);
    void load_issues();
    // Every issue enters the base here, at the index given.
    void place_issue(zUInt32 index, zVXMappedIssue* issue);
    // Frees everything the engine owns but its members (destructor and failed load).
    void release_owned();

    zFile issues_file_;
    zSymbolTable symbols_;
    zDynamicArray results_;
    zDynamicArray constraints_;
    zSymbol* and_symbol_ = nullptr;
    zSymbol* or_symbol_ = nullptr;
    zSymbol* not_symbol_ = nullptr;
    zSymbol* near_symbol_ = nullptr;
    zObjectBase* main_query_ = nullptr;
    zObjectBase* highlight_query_ = nullptr;
    LoadWork load_work_;
    // The tree of the current run, compiled (reused from run to run).
    zVXQueryPlan plan_;
    // Scratch of match_highlight, reused from call to call.
    zDynamicArray highlight_tokens_;
    unsigned char highlight_ids_[highlight_limit * 4] = {};
};
