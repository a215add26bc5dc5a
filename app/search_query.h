#pragma once
// What the search view asks of the engine, kept apart from the view's gadgets:
// the request a Search builds from the panel's controls, the run that guards it
// against re-entry from the engine's message pump, the query history's update
// and the texts the view shows.

#include <functional>

#include "archive/search_engine.h"
#include "foundation/string.h"

class zDropDownEditLine;

// The NEAR distance when the near line holds no positive number, and in basic mode.
inline constexpr zUInt32 vx_default_near_count = 10;

// The engine's parse mode: boolean in advanced mode, else the mode radio's state
// (0 any words, 1 all words, 2 exact phrase).
int vx_search_mode(bool advanced, int mode_radio_state);

// The NEAR distance of the near line's text: its leading decimal number, or the
// default when that is not positive or the view is in basic mode.
zUInt32 vx_near_count(bool advanced, const zString& near_text);

struct zVXSearchRequest {
    zString text;
    int mode = zVXSearchEngine::mode_all_words;
    // One of the engine's constraints; "Current Issue" is resolved by the run.
    zVXSearchConstraint* constraint = nullptr;
    zUInt32 near_count = vx_default_near_count;
    bool search_text = true;
    bool search_titles = false;
    zUInt32 max_results = 300;
};

enum class zVXSearchOutcome {
    refused,           // a search was already running; nothing was touched
    empty_query,       // nothing to search for
    no_current_issue,  // "Current Issue" with no indexed issue open
    bad_query,         // the parser failed; get_message() says why
    searched,          // the engine ran (it may have been stopped early)
};

// One search at a time over the engine. The engine pumps messages while it
// runs, so Stop, a second Search or quit reach this object from inside run():
// running is what refuses a nested search, since Stop zeroes remaining long
// before the engine returns.
class zVXSearchSession {
public:
    struct Hooks {
        // After parsing, before the engine runs: the engine's text form of the query.
        std::function<void(const zString& parsed)> parsed;
        // Handed to the engine for its message pumping.
        zVXSearchPump pump;
    };

    explicit zVXSearchSession(zVXSearchEngine& engine) : engine_(engine) {}
    zVXSearchSession(const zVXSearchSession&) = delete;
    zVXSearchSession& operator=(const zVXSearchSession&) = delete;

    // The page gadget's document stands for "Current Issue"; null when none is open.
    zVXSearchOutcome run(const zVXSearchRequest& request, const zVXDocumentSource* page,
                         const Hooks& hooks);
    // Ends a running search after the issue the engine is on; the pages found so
    // far stay. Answers whether a search was running.
    bool stop();

    bool is_running() const { return running_; }
    // Issues still to search; non-zero only while a search runs and is not stopped.
    zUInt32 get_remaining() const { return remaining_; }
    // Results the engine holds (so far, while it runs).
    zUInt32 get_found_count() const { return engine_.get_results().length(); }
    const zDynamicArray& get_results() const { return engine_.get_results(); }
    // Why the last query could not be parsed.
    const zString& get_message() const { return message_; }
    zVXSearchEngine& get_engine() const { return engine_; }

private:
    zVXSearchEngine& engine_;
    zUInt32 remaining_ = 0;
    bool running_ = false;
    zString message_;
};

// Puts a query at the top of the history unless an equal one is there already
// (which keeps its place), then drops the oldest items beyond history_size. The
// duplicate check comes first, so repeating the oldest query never loses it.
void vx_add_to_history(zDropDownEditLine& line, const zString& query, int history_size);

// ---- texts

zString vx_search_progress_text(zUInt32 remaining, zUInt32 found);
zString vx_search_found_text(zUInt32 found);

inline constexpr const char* vx_search_busy_text =
    "Search already in progress!\nPress Stop to cancel.";
inline constexpr const char* vx_search_no_issue_text = "No current issue to search!";
inline constexpr const char* vx_search_stopping_text = "Stopping search...";
inline constexpr const char* vx_search_searching_text = "Searching...";
inline constexpr const char* vx_search_no_results_text = "No Search Results";
