// bench/search: times the search engine on the full-size generated index against
// the floor of one sequential pass over every word id and against SQLite FTS5
// holding the same page texts. Not a test: it prints numbers for a person to read.
//
//   search [--index DIR] [--seed N] [--repeat K] [--near N]
//
// DIR defaults to index-full-seed<N> beside this program; when it holds no index,
// mkarchive makes one there. The FTS5 database is kept in DIR as well and made
// again when the index changes.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "archive/search_index.h"
#include "archive/search_result.h"
#include "foundation/byte_reader.h"
#include "foundation/exceptions.h"
#include "foundation/symbol_table.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/file_core.h"
#include "windows/window_class.h"

#ifndef MKARCHIVE_PATH
// Used when the build does not define the path. It is a bare name, so the shell that std::system
// starts looks for it in PATH.
#define MKARCHIVE_PATH "mkarchive"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The clock is the steady one, so a change of the system time during a run cannot distort a
// measurement.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The values come in by copy, so sorting them leaves the caller's order alone. An empty list gives
// 0 instead of an index out of range.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3, and
    // an odd 1, 2, 9 gives 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of repeat timed calls; the fastest goes to fastest when asked.
double median_time(int repeat, const std::function<void()>& body, double* fastest = nullptr) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        auto start = Clock::now();
        body();
        times.push_back(seconds_since(start));
    }
    // min_element of an empty list must not be dereferenced, so repeat has to be at least 1 here.
    // parse_options raises smaller values to 1.
    if (fastest != nullptr) *fastest = *std::min_element(times.begin(), times.end());
    return median(times);
}

std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1000);
    return text;
}

std::string mib(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

// VmRSS of this process in bytes (0 when /proc is not there).
double resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel writes the value in kB after some blanks. atof skips the blanks and stops at
        // the unit, so "VmRSS: 20480 kB" becomes 20480 * 1024 = 20971520 bytes.
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
    }
    return 0;
}

bool file_stat(const std::string& path, struct stat& st) {
    // A directory or device of that name counts as missing, though st is filled in for it too.
    // When stat itself fails, st must not be read.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string program_directory() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    // Without a usable link the current directory stands in.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, std::size_t(n));
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// ---- The word ids of the archive, read through the engine's accessors

// The floor: one vectorised pass over every word id of every issue, comparing
// each with one id and counting the equal ones, as a single-word scan must:
// sixteen ids a step, loaded unaligned (records lie at any byte offset), with
// AVX2 where the processor has it, asking for memory 4 KiB ahead as the engine's
// scans do (without it the floor waits on memory and flatters every ratio).
#define FLOOR_KERNEL(NAME, BYTES, ATTRIBUTES)                                                \
    ATTRIBUTES zUInt32 NAME(const unsigned char* bytes, zUInt32 n, zUInt32 id) {             \
        typedef zUInt32 Vector __attribute__((vector_size(BYTES)));                          \
        constexpr zUInt32 lanes = BYTES / 4, step = 64 / 4;                                  \
        const Vector wanted = Vector{} + id;                                                 \
        Vector counts = {};                                                                  \
        zUInt32 w = 0;                                                                       \
        for (; w + step <= n; w += step) {                                                   \
            __builtin_prefetch(bytes + std::size_t(w) * 4 + 4096);                           \
            for (zUInt32 k = 0; k < step; k += lanes) {                                      \
                Vector v;                                                                    \
                std::memcpy(&v, bytes + std::size_t(w + k) * 4, sizeof v);                   \
                counts -= (Vector)(v == wanted);                                             \
            }                                                                                \
        }                                                                                    \
        zUInt32 count = 0;                                                                   \
        for (zUInt32 k = 0; k < lanes; ++k) count += counts[k];                              \
        for (; w < n; ++w) count += zByteReader::load_u32(bytes + std::size_t(w) * 4) == id; \
        return count;                                                                        \
    }

// Sixteen bytes make four lanes, so a step of sixteen ids takes four loads. An equal lane compares
// as all ones, which is -1, and subtracting that adds one to the lane's counter. The lanes are
// summed at the end and the scalar loop takes what no full step covers: 35 ids are two steps and 3
// single comparisons.
FLOOR_KERNEL(count_in_issue_sse2, 16, )
#if defined(__x86_64__)
FLOOR_KERNEL(count_in_issue_avx2, 32, __attribute__((target("avx2"))))
const bool floor_avx2 = __builtin_cpu_supports("avx2");
#else
// On other processors the flag is a constant false, and the second name exists just so that
// count_in_issue compiles there. It forwards to the 16-byte kernel, so the result would be the
// same whichever is called.
const bool floor_avx2 = false;
zUInt32 count_in_issue_avx2(const unsigned char* bytes, zUInt32 n, zUInt32 id) {
    return count_in_issue_sse2(bytes, n, id);
}
#endif

// The choice is made at run time, because the AVX2 kernel is compiled for that instruction set by
// its attribute whatever the processor is. Calling it without the check would stop the program
// with an illegal instruction on an older machine.
zUInt32 count_in_issue(const unsigned char* bytes, zUInt32 n, zUInt32 id) {
    return floor_avx2 ? count_in_issue_avx2(bytes, n, id) : count_in_issue_sse2(bytes, n, id);
}

// The word ids lie together within one issue but not across issues, so the kernel is started once
// per issue and the counts are added. An issue without words adds 0.
zUInt32 scan_all_words(const zVXSearchEngine& engine, zUInt32 id) {
    zUInt32 count = 0;
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
        const zVXMappedIssue* issue = engine.get_issue(i);
        count += count_in_issue(issue->get_word_ids().bytes(), issue->get_word_count(), id);
    }
    return count;
}

struct Vocabulary {
    // Sized by the highest symbol id plus one, as are counts and rank, so an index valid for one
    // of the three is valid for the others.
    std::vector<std::string> names;  // by word id; empty for an id no symbol has
    // Occurrences in the text of all issues, by word id. Title words are not counted in here.
    std::vector<std::uint64_t> counts;
    std::vector<zUInt32> by_frequency;  // ids of counted words, most frequent first
    // An id that has no name or does not occur in the text holds zUInt32(-1), which is no position
    // in by_frequency.
    std::vector<zUInt32> rank;          // by word id; position in by_frequency
    // Ids of the engine's AND, OR, NOT and NEAR symbols. plain_word refuses them, since as query
    // words they would be read as operators.
    std::set<zUInt32> operators;

    // Ids come straight from the index and may lie past the table. The empty string is static
    // because the function returns a reference, which must outlive the call.
    const std::string& name(zUInt32 id) const {
        static const std::string none;
        return id < names.size() ? names[id] : none;
    }
};

// Works in three passes: the symbol table gives the names, the word ids of every issue give the
// counts, and sorting the counted ids gives the ranks. Reading all the words makes it slow, so it
// is called once and outside every timing.
Vocabulary read_vocabulary(const zVXSearchEngine& engine) {
    Vocabulary v;
    const zSymbolTable& table = engine.get_symbol_table();
    zUInt32 max_id = 0;
    for (zUInt32 i = 0; i < table.length(); ++i) {
        int id = table.get(i)->get_id();
        // Symbols with a negative id have no place in arrays indexed by id. They are skipped here
        // and again when the names are filled in; a cast would turn -1 into a huge index.
        if (id >= 0) max_id = std::max(max_id, zUInt32(id));
    }
    v.names.resize(std::size_t(max_id) + 1);
    for (zUInt32 i = 0; i < table.length(); ++i) {
        const zSymbol* s = table.get(i);
        if (s->get_id() >= 0) v.names[zUInt32(s->get_id())] = s->get_name().c_str();
    }
    for (zSymbol* s : {engine.get_and_symbol(), engine.get_or_symbol(), engine.get_not_symbol(),
                       engine.get_near_symbol()}) {
        // The engine may have no symbol for an operator, and a symbol may have no id; neither can
        // then turn up as a word id.
        if (s != nullptr && s->get_id() >= 0) v.operators.insert(zUInt32(s->get_id()));
    }
    v.counts.assign(v.names.size(), 0);
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
        const zVXMappedIssue* issue = engine.get_issue(i);
        zVXWordIds ids = issue->get_word_ids();
        for (zUInt32 w = 0; w < issue->get_word_count(); ++w) {
            zUInt32 id = ids[w];
            // An id beyond the highest symbol id has no counter and is passed over.
            if (id < v.counts.size()) ++v.counts[id];
        }
    }
    for (zUInt32 id = 0; id < v.counts.size(); ++id) {
        // Counted ids without a name are left out, because by_frequency supplies query words and
        // these have no text to search for.
        if (v.counts[id] > 0 && !v.names[id].empty()) v.by_frequency.push_back(id);
    }
    // Stable, so words with equal counts stay in id order. The same index then gives the same
    // ranks, and with them the same queries, on every run.
    std::stable_sort(v.by_frequency.begin(), v.by_frequency.end(),
                     [&](zUInt32 a, zUInt32 b) { return v.counts[a] > v.counts[b]; });
    v.rank.assign(v.names.size(), zUInt32(-1));
    for (zUInt32 r = 0; r < v.by_frequency.size(); ++r) v.rank[v.by_frequency[r]] = r;
    return v;
}

// A query word: letters only (no FTS5 or tokenizer surprises) and no
// operator word, so every mode reads it as itself.
bool plain_word(const Vocabulary& v, zUInt32 id) {
    // The order of the tests matters: the size check has to come before names is indexed. An id
    // without a name would otherwise pass the letter loop, which has nothing to reject in an empty
    // string.
    if (id >= v.names.size() || v.names[id].empty() || v.operators.count(id)) return false;
    for (char c : v.names[id]) {
        // isalpha is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The plain word at or after the frequency rank.
std::string word_at_rank(const Vocabulary& v, std::size_t rank) {
    // A rank past the end starts at the last entry, so in a small vocabulary several ranks can
    // yield the same word. With an empty list size() - 1 wraps to the largest value, the loop does
    // not run and the throw below is reached.
    for (std::size_t r = std::min(rank, v.by_frequency.size() - 1); r < v.by_frequency.size();
         ++r) {
        if (plain_word(v, v.by_frequency[r])) return v.names[v.by_frequency[r]];
    }
    throw std::runtime_error("the index has too few plain words");
}

// The most frequent plain word that occurs at most max_count times.
std::string rare_word(const Vocabulary& v, std::uint64_t max_count) {
    // The ids come most frequent first, so the first one within the limit is the wanted one: for
    // counts 900, 51, 48, 3 and a limit of 50 it is the word with 48.
    for (zUInt32 id : v.by_frequency) {
        if (v.counts[id] <= max_count && plain_word(v, id)) return v.names[id];
    }
    throw std::runtime_error("the index has no rare word");
}

// The first run of n plain words in the middle issue (going on through the
// issues after it) whose frequency ranks the test accepts: a phrase that occurs.
std::vector<std::string> phrase_from_text(
    const zVXSearchEngine& engine, const Vocabulary& v, zUInt32 n,
    const std::function<bool(const std::vector<zUInt32>&)>& ranks_fit) {
    std::vector<zUInt32> ranks(n);
    for (zUInt32 k = 0; k < engine.get_issue_count(); ++k) {
        // The modulo wraps round to the issues before the middle, so all of them are tried before
        // giving up. Five issues are visited as 2, 3, 4, 0, 1.
        const zVXMappedIssue* issue =
            engine.get_issue((engine.get_issue_count() / 2 + k) % engine.get_issue_count());
        zVXWordIds ids = issue->get_word_ids();
        // The bound keeps the run inside one issue, so a phrase is not put together from the end
        // of one and the start of the next. An issue with fewer than n words is skipped.
        for (zUInt32 w = 0; w + n <= issue->get_word_count(); ++w) {
            bool ok = true;
            for (zUInt32 j = 0; j < n && ok; ++j) {
                ok = plain_word(v, ids[w + j]);
                // A plain word found in the text has a name and a count, so its rank is a real
                // position and not the -1 mark.
                if (ok) ranks[j] = v.rank[ids[w + j]];
            }
            // The test is asked just when all n words are plain. Otherwise ranks still holds
            // values from an earlier position.
            if (ok && ranks_fit(ranks)) {
                std::vector<std::string> words;
                for (zUInt32 j = 0; j < n; ++j) words.push_back(v.names[ids[w + j]]);
                return words;
            }
        }
    }
    throw std::runtime_error("no phrase found in the index");
}

// ---- The queries

struct Query {
    // Names the query in the printed tables, and is the text that --only is matched against.
    std::string label;
    // Given to parse_query together with mode. Depending on the mode the same words mean any, all,
    // an exact phrase or a boolean expression.
    std::string engine_text;
    int mode;
    // The same question in FTS5's MATCH syntax, so that both engines are timed on equal work.
    std::string fts_match;
};

// Within double quotes FTS5 reads a string and not an operator or column name. Quotes inside the
// text are not doubled, so it must hold none; the words that reach it have passed plain_word and
// consist of letters.
std::string quoted(const std::string& word) {
    return "\"" + word + "\"";
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) out += (i ? separator : "") + words[i];
    return out;
}

// Each rank stands for one word. The engine gets them separated by blanks in its any-word mode,
// while FTS5 needs an explicit OR, because it joins words that merely follow one another with AND.
Query any_words(const std::string& label, const Vocabulary& v,
                std::initializer_list<std::size_t> ranks) {
    std::vector<std::string> words, fts;
    for (std::size_t r : ranks) {
        words.push_back(word_at_rank(v, r));
        fts.push_back(quoted(words.back()));
    }
    return {label, joined(words, " "), zVXSearchEngine::mode_any_words, joined(fts, " OR ")};
}

// The words go inside one pair of quotes, which FTS5 takes as a phrase of neighbouring tokens.
// Quoting each word separately would ask for pages that hold them anywhere.
Query phrase(const std::string& label, const std::vector<std::string>& words) {
    return {label, joined(words, " "), zVXSearchEngine::mode_exact_phrase,
            quoted(joined(words, " "))};
}

std::vector<Query> make_queries(const zVXSearchEngine& engine, const Vocabulary& v,
                                zUInt32 near_distance) {
    // The limit is a number of occurrences, not a rank: the word may occur up to 50 times in the
    // whole index.
    const std::string rare = rare_word(v, 50);
    const std::string common = word_at_rank(v, 0);
    const std::string and_a = word_at_rank(v, 100), and_b = word_at_rank(v, 300);
    // Rare first words rank from 2000 on, common ones among the first ten.
    auto rare_first = [](const std::vector<zUInt32>& r) {
        // The words after the first must rank below 2000, so the first is the rarest of the
        // phrase. Ranks 2500 and 40 fit, 2500 and 2600 do not.
        return r[0] >= 2000 && r[0] < 20000 &&
               std::all_of(r.begin() + 1, r.end(), [](zUInt32 x) { return x < 2000; });
    };
    auto common_first = [](const std::vector<zUInt32>& r) {
        // The later words are kept out of the top 200, so the first is clearly the most frequent.
        // Ranks 5 and 300 fit, 5 and 150 do not.
        return r[0] < 10 &&
               std::all_of(r.begin() + 1, r.end(), [](zUInt32 x) { return x >= 200 && x < 5000; });
    };
    const std::string near_rare = word_at_rank(v, 3000), near_common = word_at_rank(v, 5);
    const std::string not_a = word_at_rank(v, 30), not_b = word_at_rank(v, 60);
    const std::string mix_a = word_at_rank(v, 500), mix_b = word_at_rank(v, 40),
                      mix_c = word_at_rank(v, 20);

    // The engine's window reaches N words past the left word, so the right word may
    // have N - 1 words between them: FTS5's NEAR counts the words between.
    const std::string fts_near = std::to_string(near_distance > 0 ? near_distance - 1 : 0);
    // With a distance of 10 the FTS5 side becomes NEAR("a" "b", 9). FTS5 accepts the two words in
    // either order, so the two NEAR shapes ask it the same question and can differ just on the
    // engine's side.
    auto near = [&](const std::string& label, const std::string& a, const std::string& b) {
        return Query{label, a + " NEAR " + b, zVXSearchEngine::mode_boolean,
                     "NEAR(" + quoted(a) + " " + quoted(b) + ", " + fts_near + ")"};
    };

    // Later steps pair these with their measurements by index, so nothing may reorder the list
    // once rows are being filled. FTS5's NOT stands between two expressions, so the engine's AND
    // NOT becomes NOT alone there.
    return {
        {"rare word", rare, zVXSearchEngine::mode_any_words, quoted(rare)},
        {"common word", common, zVXSearchEngine::mode_any_words, quoted(common)},
        {"two-word AND", and_a + " " + and_b, zVXSearchEngine::mode_all_words,
         quoted(and_a) + " AND " + quoted(and_b)},
        any_words("five-word OR", v, {1000, 2000, 3000, 4000, 5000}),
        any_words("ten-word OR", v, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}),
        phrase("2-phrase, rare 1st", phrase_from_text(engine, v, 2, rare_first)),
        phrase("2-phrase, common 1st", phrase_from_text(engine, v, 2, common_first)),
        phrase("3-phrase, rare 1st", phrase_from_text(engine, v, 3, rare_first)),
        phrase("3-phrase, common 1st", phrase_from_text(engine, v, 3, common_first)),
        near("NEAR rare-common", near_rare, near_common),
        near("NEAR common-rare", near_common, near_rare),
        {"NOT", not_a + " AND NOT " + not_b, zVXSearchEngine::mode_boolean,
         quoted(not_a) + " NOT " + quoted(not_b)},
        {"boolean mix", mix_a + " OR " + mix_b + " AND NOT " + mix_c, zVXSearchEngine::mode_boolean,
         quoted(mix_a) + " OR (" + quoted(mix_b) + " NOT " + quoted(mix_c) + ")"},
    };
}

// ---- SQLite FTS5 over the same page texts

class Database {
public:
    explicit Database(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    // The destructor closes the connection, so a copy would close the same handle twice.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // sqlite3_close refuses to close while a prepared statement is still alive. Each Statement
    // must therefore be declared after its Database, so that it is finalised first.
    ~Database() { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied before being freed, and freed before
            // the throw leaves the function.
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("sqlite: " + text + " in: " + sql);
        }
    }
    // The caller owns the statement and has to finalise it; the callers here put it straight into
    // a Statement.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(sql);
        return stmt;
    }
    [[noreturn]] void fail(const std::string& what) {
        // sqlite3_errmsg describes the latest call on this connection, so fail has to come
        // directly after the call that failed.
        throw std::runtime_error("sqlite: " + std::string(sqlite3_errmsg(db_)) + " (" + what + ")");
    }
    sqlite3* get() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// What the database was made from: the issues file's size and modification time.
std::string index_stamp(const std::string& issues_path) {
    struct stat st {};
    if (!file_stat(issues_path, st)) return "";
    // The form is size:seconds.nanoseconds. The nanoseconds are not padded, which does not matter
    // because stamps are compared for equality and not read as numbers.
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

std::string stored_stamp(Database& db) {
    sqlite3_stmt* raw = nullptr;
    // A new database has no meta table and fails right here. That counts as having no stamp, which
    // is why Database::prepare, which throws, is not used.
    if (sqlite3_prepare_v2(db.get(), "SELECT stamp FROM meta", -1, &raw, nullptr) != SQLITE_OK) {
        return "";
    }
    Statement stmt(raw, sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW) return "";
    const unsigned char* text = sqlite3_column_text(raw, 0);
    // The text belongs to the statement and goes away when it is finalised. The returned string is
    // built before that happens.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Fills the table with one row per page (rowid: issue number x 512 + page), the
// page's words rebuilt from its word ids.
void build_fts(Database& db, const zVXSearchEngine& engine, const Vocabulary& v,
               const std::string& stamp) {
    // Both settings have to come before BEGIN, since SQLite does not change them inside a
    // transaction. They save the writing of a journal and the waiting for the disk, at the price
    // of having no rollback.
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    // The old stamp goes before the first page is inserted, and the new one is written after the
    // last.
    db.exec("DROP TABLE IF EXISTS pages; DROP TABLE IF EXISTS meta;");
    // Index words hold letters, digits and a hyphen before a digit: keep the hyphen.
    db.exec("CREATE VIRTUAL TABLE pages USING fts5(body, tokenize = \"ascii tokenchars '-'\")");
    // One transaction covers all the rows. Without it each insert would be a transaction of its
    // own, with all the overhead of a commit.
    db.exec("BEGIN");
    Statement insert(db.prepare("INSERT INTO pages(rowid, body) VALUES (?1, ?2)"),
                     sqlite3_finalize);
    std::string body;
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
        const zVXMappedIssue* issue = engine.get_issue(i);
        zVXWordIds ids = issue->get_word_ids();
        for (zUInt32 page = 1; page <= issue->get_page_count(); ++page) {
            body.clear();
            // The page end is limited to the issue's word count, so the loop does not read past
            // the word ids.
            zUInt32 end = std::min(issue->get_page_end(page), issue->get_word_count());
            for (zUInt32 w = issue->get_page_start(page); w < end; ++w) {
                if (!body.empty()) body += ' ';
                // An id without a name adds no text, so FTS5 sees no word in its place.
                body += v.name(ids[w]);
            }
            sqlite3_bind_int64(
                insert.get(), 1,
                sqlite3_int64(zVXSearchResult::make_key(issue->get_issue_number(), page)));
            // SQLITE_STATIC makes SQLite read body in place without copying it. This holds because
            // body stays untouched until the step is done, and the next page binds it anew before
            // stepping again.
            sqlite3_bind_text(insert.get(), 2, body.data(), int(body.size()), SQLITE_STATIC);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) db.fail("insert");
            // Parameters cannot be bound again on a statement that has been stepped but not reset,
            // so without this the second page would fail.
            sqlite3_reset(insert.get());
        }
    }
    // An insert into the column named like the table is an FTS5 command. This one merges the index
    // into a single segment, so queries do not pay for the many pieces left by the inserts.
    db.exec("INSERT INTO pages(pages) VALUES ('optimize')");
    db.exec("CREATE TABLE meta(stamp TEXT)");
    Statement meta(db.prepare("INSERT INTO meta(stamp) VALUES (?1)"), sqlite3_finalize);
    sqlite3_bind_text(meta.get(), 1, stamp.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(meta.get()) != SQLITE_DONE) db.fail("meta");
    db.exec("COMMIT");
}

// Used both to get the number and as the timed body, so binding and stepping are part of the FTS5
// time while preparing the statement is not.
std::int64_t fts_count(sqlite3_stmt* stmt, const std::string& match, Database& db) {
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    // count(*) returns one row even when nothing matches. Any other outcome is therefore an error,
    // such as a MATCH text that FTS5 cannot parse.
    if (sqlite3_step(stmt) != SQLITE_ROW) db.fail("MATCH " + match);
    std::int64_t n = sqlite3_column_int64(stmt, 0);
    // Resetting after the value has been read ends the statement's read transaction and leaves it
    // ready for the next query.
    sqlite3_reset(stmt);
    return n;
}

// Opening files needs the GUI thread, the default window class and the file
// system, as in the program itself.
class FileSystemScope {
public:
    FileSystemScope() {
        if (!vxp::claim_gui_thread()) throw std::runtime_error("cannot claim the GUI thread");
        window_class_ = std::make_unique<zWindowClass>(false);
        set_default_window_class(window_class_.get());
        file_system_ = std::make_unique<zFileSystem>(nullptr);
    }
    ~FileSystemScope() {
        // The file system goes first, while the window class still exists. The default is then
        // cleared before the members are destroyed, so that it does not point at a deleted class.
        file_system_.reset();
        set_default_window_class(nullptr);
    }
    FileSystemScope(const FileSystemScope&) = delete;
    FileSystemScope& operator=(const FileSystemScope&) = delete;

private:
    std::unique_ptr<zWindowClass> window_class_;
    std::unique_ptr<zFileSystem> file_system_;
};

// ---- Options

struct Options {
    // parse_options leaves this with a slash at the end, and file names are appended to it
    // directly.
    std::string index;
    unsigned long seed = 1;
    int repeat = 7;
    zUInt32 near_distance = 10;
    // Part of a query label; empty runs all the queries.
    std::string only;
};

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so a last argument standing alone is a usage error, whatever
        // it is.
        if (value == nullptr) return false;
        if (arg == "--index") {
            o.index = value;
        } else if (arg == "--seed") {
            o.seed = std::strtoul(value, nullptr, 10);
        } else if (arg == "--repeat") {
            // atoi gives 0 for text that is no number, so such a value, like 0 or a negative one,
            // becomes a single run.
            o.repeat = std::max(1, std::atoi(value));
        } else if (arg == "--only") {
            o.only = value;
        } else if (arg == "--near") {
            o.near_distance = zUInt32(std::max(1, std::atoi(value)));
        } else {
            return false;
        }
        ++i;
    }
    if (o.index.empty())
        o.index = program_directory() + "/index-full-seed" + std::to_string(o.seed);
    // The default above has already replaced an empty name, so back() has a character to look at.
    if (o.index.back() != '/') o.index += '/';
    return true;
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string exception_text() {
    try {
        // Throws the exception being handled once more to sort it by type, which keeps main down
        // to one handler. It must be called from inside a catch block, as a bare throw without a
        // current exception ends the program.
        throw;
    } catch (const zSimpleEx& e) {
        return e.get_message().c_str();
    } catch (const zFileEx& e) {
        return e.get_text().c_str();
    } catch (const zDataBlockEx& e) {
        const char* text = zDataBlockEx::text_of(e.get_code());
        // A code without a text gives null, from which a std::string must not be built.
        return text ? text : "zDataBlockEx";
    } catch (const zStringEx& e) {
        return zStringEx::text_of(e.get_code());
    } catch (const zExceptionBase&) {
        return "engine exception";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The order of the phases matters: memory is read before and after loading, the floor runs before
// any query, and all engine searches finish before SQLite is opened. The FTS5 times are then added
// to the rows by index and everything is printed at the end.
int run_benchmark(const Options& o) {
    const std::string symbols = o.index + zVXSearchEngine::symbols_file_name;
    const std::string issues = o.index + zVXSearchEngine::issues_file_name;
    struct stat st {};
    if (!file_stat(symbols, st) || !file_stat(issues, st)) {
        std::printf("generating the full index in %s\n", o.index.c_str());
        // The child process writes to the same output, so the buffered line must go out first to
        // appear above whatever mkarchive prints.
        std::fflush(stdout);
        std::string command = shell_quoted(MKARCHIVE_PATH) + " --out " + shell_quoted(o.index) +
                              " --size full --seed " + std::to_string(o.seed) + " --index-only";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "mkarchive failed: %s\n", command.c_str());
            return 1;
        }
    }
    // Asked again because the files may just have been made. The check above also stops at the
    // first missing one, so st may not describe either.
    file_stat(symbols, st);
    const double symbols_size = double(st.st_size);
    file_stat(issues, st);
    const double issues_size = double(st.st_size);

    // Pages of a mapped file count towards VmRSS once they have been touched. The figure after
    // loading thus shows what loading read, and the one after the searches includes the word ids
    // scanned since.
    const double rss_before = resident_bytes();
    auto load_start = Clock::now();
    zVXSearchEngine engine(zString(o.index.c_str()), nullptr);
    const double load_time = seconds_since(load_start);
    const double rss_loaded = resident_bytes();

    std::uint64_t words = 0, pages = 0, articles = 0, title_words = 0;
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
        const zVXMappedIssue* issue = engine.get_issue(i);
        words += issue->get_word_count();
        pages += issue->get_page_count();
        articles += issue->get_article_count();
        for (zUInt32 a = 0; a < issue->get_article_count(); ++a)
            title_words += issue->get_article(a)->get_title_word_count();
    }
    std::printf("index: %s\n", o.index.c_str());
    std::printf("  %u issues, %llu pages, %llu words, %u symbols\n", engine.get_issue_count(),
                static_cast<unsigned long long>(pages), static_cast<unsigned long long>(words),
                engine.get_symbol_table().length());
    std::printf("  %llu articles, %llu title words\n", static_cast<unsigned long long>(articles),
                static_cast<unsigned long long>(title_words));
    std::printf("  files: %s (%s symbols + %s issues)\n", mib(symbols_size + issues_size).c_str(),
                mib(symbols_size).c_str(), mib(issues_size).c_str());
    std::printf("engine load: %s\n", ms(load_time).c_str());
    std::printf("  VmRSS %s before, %s after load (+%s)\n", mib(rss_before).c_str(),
                mib(rss_loaded).c_str(), mib(rss_loaded - rss_before).c_str());

    // Takes the engine as an argument because each engine holds its own constraints; the reference
    // returned belongs to that engine and must be used with it.
    auto all_issues = [](const zVXSearchEngine& e) -> const zVXSearchConstraint& {
        for (zUInt32 i = 0; i < e.get_constraints().length(); ++i) {
            if (std::strcmp(e.get_constraint(i)->get_name().c_str(), "All Issues") == 0)
                return *e.get_constraint(i);
        }
        throw std::runtime_error("no \"All Issues\" constraint");
    };

    // The floor: the first pass also brings the mapping into memory. The id is
    // one no word has, so the count cannot be known ahead.
    const zUInt32 no_word = zUInt32(std::time(nullptr)) | 0x80000000u;
    // Nothing else uses the counts. Writing them to a volatile variable stops the compiler from
    // dropping the passes being timed.
    volatile zUInt32 sink = scan_all_words(engine, no_word);
    double scan_fastest = 0;
    const double scan = median_time(
        o.repeat, [&] { sink = scan_all_words(engine, no_word); }, &scan_fastest);
    (void)sink;
    // Four bytes a word: 50 million words in 0.020 s are 200 MB, or 10 GB/s.
    std::printf("floor, one vectorised pass over every word id (%s): %s (%.2f GB/s), fastest %s\n",
                floor_avx2 ? "AVX2" : "SSE2", ms(scan).c_str(), double(words) * 4 / scan / 1e9,
                ms(scan_fastest).c_str());

    const Vocabulary vocabulary = read_vocabulary(engine);
    std::vector<Query> queries = make_queries(engine, vocabulary, o.near_distance);
    if (!o.only.empty()) {
        // Keeps the queries whose label contains the text: "phrase" leaves the four phrase
        // queries. If none matches, the tables have headings and no rows.
        std::erase_if(queries,
                      [&](const Query& q) { return q.label.find(o.only) == std::string::npos; });
    }

    struct Row {
        // Median of the runs on the shared engine, printed as "warm". All times in the row are in
        // seconds until they are printed.
        double engine_time;
        double first_time;
        double floor_time;
        zUInt32 results;
        // Distinct result keys, the number to hold against fts_pages, as results may count a page
        // more than once.
        std::size_t pages;
        // Filled in after the engine's searches, when the database has been opened.
        double fts_time = 0;
        std::int64_t fts_pages = 0;
    };
    std::vector<Row> rows;
    const zUInt32 max = 0xFFFFFFFFu;
    for (const Query& q : queries) {
        // The first run on an engine of its own, whose result list has never
        // grown; its mapping is read through once beforehand, as the program's
        // own would be after the first search.
        double first = 0;
        {
            zVXSearchEngine fresh(zString(o.index.c_str()), nullptr);
            sink = scan_all_words(fresh, no_word);
            // Parsing is left out of the time, here and in the runs on the shared engine, so both
            // figures cover run alone.
            fresh.parse_query(zString(q.engine_text.c_str()), q.mode);
            zUInt32 remaining = 0;
            auto start = Clock::now();
            fresh.run(remaining, o.near_distance, all_issues(fresh), true, true, max);
            first = seconds_since(start);
        }
        // Parsed once; the repeated runs below all work on this query.
        engine.parse_query(zString(q.engine_text.c_str()), q.mode);
        zUInt32 remaining = 0;
        const zVXSearchConstraint& all = all_issues(engine);
        // Floor passes and runs take turns, so that both see the same load on a
        // shared machine; each ratio is against the floor measured beside it.
        std::vector<double> runs, floors;
        for (int i = 0; i < o.repeat; ++i) {
            auto start = Clock::now();
            sink = scan_all_words(engine, no_word);
            floors.push_back(seconds_since(start));
            start = Clock::now();
            engine.run(remaining, o.near_distance, all, true, true, max);
            runs.push_back(seconds_since(start));
        }
        const double t = median(runs);
        const double floor_here = median(floors);
        // Reads the results left by the last of the runs. The set keeps each key once, since FTS5
        // has one row per page and counts pages.
        std::set<zUInt32> keys;
        for (zUInt32 i = 0; i < engine.get_results().length(); ++i) {
            keys.insert(engine.get_result(i)->get_key());
        }
        rows.push_back({t, first, floor_here, engine.get_results().length(), keys.size(), 0, 0});
    }
    // Taken before the results are deleted and before SQLite is opened, so it includes the last
    // result list and none of the database's memory.
    const double rss_searched = resident_bytes();
    engine.delete_results();

    const std::string db_path = o.index + "fts5.sqlite";
    Database db(db_path);
    const std::string stamp = index_stamp(issues);
    // A new database has an empty stamp, so it is built by the same test as one whose index has
    // changed.
    if (stored_stamp(db) != stamp) {
        auto build_start = Clock::now();
        build_fts(db, engine, vocabulary, stamp);
        std::printf("FTS5 build: %.1f s\n", seconds_since(build_start));
    }
    if (file_stat(db_path, st)) std::printf("FTS5 database: %s\n", mib(double(st.st_size)).c_str());
    Statement count(db.prepare("SELECT count(*) FROM pages WHERE pages MATCH ?1"),
                    sqlite3_finalize);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        // This run is not timed. It supplies the page count and also brings the needed parts of
        // the database into memory, so the timed runs that follow are warm like the engine's.
        std::int64_t n = fts_count(count.get(), queries[i].fts_match, db);
        rows[i].fts_pages = n;
        rows[i].fts_time =
            median_time(o.repeat, [&] { fts_count(count.get(), queries[i].fts_match, db); });
    }

    std::printf("\nqueries over \"All Issues\", text and titles, NEAR %u, median of %d runs\n",
                o.near_distance, o.repeat);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        const Row& r = rows[i];
        zString parsed;
        // Parsed again just to print how the engine understood the query; no search is run.
        engine.parse_query(zString(q.engine_text.c_str()), q.mode);
        engine.get_query_text(parsed);
        std::printf("%-20s [mode %d] %s\n", q.label.c_str(), q.mode, parsed.c_str());
        std::printf("%-20s FTS5 %s\n", "", q.fts_match.c_str());
        std::printf("%-20s %u results, %zu pages; FTS5 %lld pages\n", "", r.results, r.pages,
                    static_cast<long long>(r.fts_pages));
    }
    std::printf("\n%-20s %8s %8s %8s %7s %7s %8s %8s\n", "shape", "warm", "first", "floor",
                "warm/fl", "1st/fl", "FTS5", "eng/FTS5");
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Row& r = rows[i];
        // The ratios compare with the floor measured beside the same query: 3 ms against a floor
        // of 2 ms prints 1.50. In the last column a value below 1 means that the engine was faster
        // than FTS5, and 0 stands for a time that could not be divided by.
        std::printf("%-20s %8.3f %8.3f %8.3f %7.2f %7.2f %8.3f %8.3f\n", queries[i].label.c_str(),
                    r.engine_time * 1000, r.first_time * 1000, r.floor_time * 1000,
                    r.engine_time / r.floor_time, r.first_time / r.floor_time, r.fts_time * 1000,
                    r.fts_time > 0 ? r.engine_time / r.fts_time : 0.0);
    }
    std::printf(
        "(times in ms; warm and floor: medians of %d runs taking turns; first: one run "
        "on a new engine)\n",
        o.repeat);
    std::printf("\nVmRSS after the searches: %s (index files %s, %.2fx)\n",
                mib(rss_searched).c_str(), mib(symbols_size + issues_size).c_str(),
                rss_searched / (symbols_size + issues_size));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: search [--index DIR] [--seed N] [--repeat K] [--near N] [--only TEXT]\n");
        // 2 stands for a wrong command line and 1 for a failed run, so a script can tell them
        // apart.
        return 2;
    }
    try {
        // Must outlive every engine, since engines open files. They are all local to run_benchmark
        // and are gone before this scope ends.
        FileSystemScope files;
        return run_benchmark(options);
    } catch (...) {
        std::fprintf(stderr, "search: %s\n", exception_text().c_str());
        return 1;
    }
}
