/*
 * Turns the search panel's settings into one guarded run of the search engine and keeps the query
 * history. A run passes through fixed stages: refuse a nested or empty search, resolve the current
 * issue, parse the query, then search, with each early exit named by its outcome. The running flag
 * and the remaining count are shared between run(), stop() and the engine, since messages pumped
 * during the search can call back into the session.
 */
#include "app/search_query.h"

#include <new>

#include "foundation/exceptions.h"
#include "gadgets/drop_down.h"

int vx_search_mode(bool advanced, int mode_radio_state) {
    if (advanced) return zVXSearchEngine::mode_boolean;
    // A radio state outside 0 to 2, such as -1 with nothing chosen, falls back to all words.
    if (mode_radio_state < zVXSearchEngine::mode_any_words ||
        mode_radio_state > zVXSearchEngine::mode_exact_phrase)
        return zVXSearchEngine::mode_all_words;
    return mode_radio_state;
}

zUInt32 vx_near_count(bool advanced, const zString& near_text) {
    if (!advanced) return vx_default_near_count;
    int value = near_text.to_int();
    // Texts such as "0" or "-4" give the default of 10 instead of a useless distance.
    return value > 0 ? static_cast<zUInt32>(value) : vx_default_near_count;
}

namespace {

// Clears the flag on every way out of a run, an exception from the pump included.
class RunningGuard {
public:
    RunningGuard(bool& running, zUInt32& remaining) : running_(running), remaining_(remaining) {
        running_ = true;
    }
    ~RunningGuard() {
        running_ = false;
        remaining_ = 0;
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    bool& running_;
    zUInt32& remaining_;
};

}  // namespace

zVXSearchOutcome zVXSearchSession::run(const zVXSearchRequest& request,
                                       const zVXDocumentSource* page, const Hooks& hooks) {
    if (running_) return zVXSearchOutcome::refused;
    if (request.text.is_empty()) return zVXSearchOutcome::empty_query;
    // Made only after the refusal above: a nested call that built a guard would clear the outer
    // search's flag and count when it returned.
    RunningGuard guard(running_, remaining_);

    zVXSearchConstraint* constraint = request.constraint;
    if (constraint == nullptr) return zVXSearchOutcome::no_current_issue;
    // Looked up again on each run, because another document may have been opened since the last
    // one. Other constraints ignore the page, which may then be null.
    if (constraint->is_current_issue()) {
        // The manual, or no document at all, has no issue of the index to search.
        zVXMappedIssue* issue = page != nullptr ? engine_.find_issue_of_document(*page) : nullptr;
        if (!constraint->set_current_issue(issue)) return zVXSearchOutcome::no_current_issue;
    }

    // An empty message means success further down, so the text of an earlier failure has to go
    // first.
    message_ = zString();
    zString parsed;
    try {
        engine_.parse_query(request.text, request.mode);
        engine_.get_query_text(parsed);
    } catch (const zSimpleEx& failure) {
        message_ = failure.get_message();
    } catch (const zStringEx& failure) {
        message_ = zStringEx::text_of(failure.get_code());
    } catch (const std::bad_alloc&) {
        message_ = "The search query is too large to parse.";
    } catch (const zExceptionBase&) {
        message_ = "The search query cannot be parsed.";
    }
    if (!message_.is_empty()) {
        // A half-parsed tree must not be searched or framed on pages.
        engine_.parse_query(zString(), zVXSearchEngine::mode_any_words);
        engine_.delete_results();
        return zVXSearchOutcome::bad_query;
    }
    if (hooks.parsed) hooks.parsed(parsed);

    // The engine counts in remaining_ itself, not in a copy; that is how stop(), called from the
    // pump, can end the loop by zeroing it.
    engine_.run(remaining_, request.near_count, *constraint, request.search_text,
                request.search_titles, request.max_results, hooks.pump);
    return zVXSearchOutcome::searched;
}

bool zVXSearchSession::stop() {
    if (!running_) return false;
    // running_ stays set, so a new search is still refused until the engine has returned and the
    // guard has gone.
    remaining_ = 0;
    return true;
}

void vx_add_to_history(zDropDownEditLine& line, const zString& query, int history_size) {
    // Zero or a negative size still keeps one entry, so the trimming below never empties the list.
    if (history_size < 1) history_size = 1;
    zList& list = line.get_list();
    int index = -1;
    // With a size of 3, adding D to A, B, C gives D, A, B, C and then drops C. Adding B instead
    // changes nothing.
    if (!list.find(query, index)) line.insert(new zString(query), 0);
    while (list.get_count() > history_size) line.remove(list.get_at(list.get_count() - 1));
}

zString vx_search_progress_text(zUInt32 remaining, zUInt32 found) {
    // The casts make the arguments match %lu whatever type zUInt32 is.
    return zString(128,
                   "Searching...\n%lu issues remaining to search.\nFound matches on %lu pages so "
                   "far.",
                   static_cast<unsigned long>(remaining), static_cast<unsigned long>(found));
}

zString vx_search_found_text(zUInt32 found) {
    return zString(512, "Found matches on %lu pages.", static_cast<unsigned long>(found));
}
