/*
 * Builds the engine's word index from two mapped files and answers questions about issue numbers
 * over it. Loading has a fixed order: the symbol table, the operator words found in it, the issues
 * sorted by number, and last the constraints, which look issues up in the finished base. Damage
 * found on the way leaves the constructor as an exception, after what was already built has been
 * released. Later look-ups rest on the ascending order set up by the load: the reading-order and
 * document methods turn their question into a number and pass it to the same binary search.
 */
#include "archive/search_engine.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "archive/issue_numbers.h"
#include "foundation/byte_reader.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "system/application.h"

namespace {

// The severity-3 error of an index file that does not hold together.
[[noreturn]] void throw_damaged_file(const zString& path, const zString& reason) {
    throw zSimpleEx(zString("Search index file ") + path + zString(" is damaged: ") + reason, 3);
}

// Smallest issue record: number, word count, page count, article count.
constexpr zUInt32 min_issue_record = 16;

// Both ends belong to the range: 1 to 80 is followed by 81 to 140.
struct NamedRange {
    const char* name;
    zUInt32 first, last;
};

// Numbers above 100000 are the sister magazine's, so the single range 1 to 100202 spans both
// magazines.
constexpr NamedRange fixed_ranges[] = {
    {"All Issues", 1, 100202},
    {"CD 1 (1-80 & QVN)", 1, 80},
    {"CD 2 (81 - 140)", 81, 140},
    {"CD 3 (141 - 188)", 141, 188},
    {"CD 4 (189 - 236)", 189, 236},
    {"CD 5 (237 - 250)", 237, 250},
    {"QVN (101 - 202)", 100101, 100202},
    {"1976 (1 - 4)", 1, 4},
    {"1977 (5 - 11)", 5, 11},
    {"1978 (12 - 21)", 12, 21},
    {"1979 (22 - 32)", 22, 32},
    {"1980 (33 - 44)", 33, 44},
    {"1981 (45 - 56)", 45, 56},
    {"1982 (57 - 68)", 57, 68},
    {"1983 (69 - 80)", 69, 80},
    {"1984 (81 - 92)", 81, 92},
    {"1985 (93 - 104)", 93, 104},
    {"1986 (105 - 116)", 105, 116},
    {"1987 (117 - 128)", 117, 128},
    {"1988 (129 - 140)", 129, 140},
    {"1989 (141 - 152)", 141, 152},
    {"1990 (153 - 164)", 153, 164},
    {"1991 (165 - 176)", 165, 176},
    {"1992 (177 - 188)", 177, 188},
    {"1993 (189 - 200)", 189, 200},
    {"1994 (201 - 212)", 201, 212},
    {"1995 (213 - 224)", 213, 224},
    {"1996 (225 - 236)", 225, 236},
    {"1997 (237 - 242)", 237, 242},
    {"1998 (243 - 250)", 243, 250},
};

}  // namespace

zVXLoadStatus::~zVXLoadStatus() = default;
zVXDocumentSource::~zVXDocumentSource() = default;

// ---- Document names

zUInt32 get_document_issue_number(const zString& path) {
    const char* text = path.c_str();
    zUInt32 length = path.length();
    zUInt32 name_start = 0;
    zUInt32 dot = z_npos;
    for (zUInt32 i = 0; i < length; ++i) {
        if (text[i] == '/' || text[i] == '\\') name_start = i + 1;
        // The last '.' of the whole path wins, even one in a directory name; the comparison with
        // name_start below sorts that case out.
        if (text[i] == '.') dot = i;
    }
    // Has to come before the separator test: in an empty path name_start equals length too, and
    // the call would throw instead of giving 0.
    if (length == 0) return 0;
    if (name_start == length) throw zStringEx(3);
    zUInt32 base = text[name_start] == 'Q' || text[name_start] == 'q' ? vx_sister_base : 0;
    // The order of the tests matters: a dot before name_start would make the unsigned dot -
    // name_start wrap to a huge value and pass as long enough.
    if (dot == z_npos || dot < name_start || dot - name_start < 3) return 0;
    // For "a/Q105.x" the dot is at 6, so the number is read from 3, giving 105, and the 'Q' makes
    // it 100105.
    return base + path.to_uint(dot - 3);
}

zUInt32 get_document_issue_number(const zVXDocumentSource& gadget) {
    zString path;
    if (!gadget.get_document_path(path)) return 0;
    return get_document_issue_number(path);
}

// ---- Loading

zVXSearchEngine::zVXSearchEngine(zVXLoadStatus* status)
    : zVXSearchEngine(get_program_directory(), status) {}

zVXSearchEngine::zVXSearchEngine(const zString& directory, zVXLoadStatus* status)
    : issues_file_(directory + zString(issues_file_name)), symbols_(false, 0, -1, 1) {
    try {
        load(directory, status);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the raw pointers
        // gathered so far must be freed by hand.
        release_owned();
        throw;
    }
}

zVXSearchEngine::~zVXSearchEngine() {
    release_owned();
}

void zVXSearchEngine::release_owned() {
    // Trees go while symbols_ is still alive, because delete_query_node asks a leaf for its class
    // id and word leaves belong to that table.
    delete_query_node(main_query_);
    main_query_ = nullptr;
    delete_query_node(highlight_query_);
    highlight_query_ = nullptr;
    for (zUInt32 i = 0; i < highlight_tokens_.length(); ++i)
        delete_query_node(highlight_tokens_.get(i));
    highlight_tokens_.clear();
    delete_elements();
    for (zUInt32 i = 0; i < constraints_.length(); ++i) delete constraints_.get(i);
    constraints_.clear();
    delete_results();
}

void zVXSearchEngine::load(const zString& directory, zVXLoadStatus* status) {
    if (status != nullptr)
        status->set_status_text(zString("Search Data - Loading symbol table..."));
    load_symbols(directory + zString(symbols_file_name));
    // These point at symbols of the table, so they can be taken only after load_symbols has filled
    // it.
    and_symbol_ = symbols_.find(zString("and"));
    or_symbol_ = symbols_.find(zString("or"));
    not_symbol_ = symbols_.find(zString("not"));
    near_symbol_ = symbols_.find(zString("near"));
    if (status != nullptr) status->set_status_text(zString("Search Data - Loading issues..."));
    load_issues();
    if (status != nullptr) status->set_status_text(zString("Search Data - Constraints..."));
    build_constraints();
}

void zVXSearchEngine::load_symbols(const zString& path) {
    zFile file(path);
    const void* view = file.memory_map(false);
    zUInt32 size = file.get_mapped_size();
    if (view == nullptr || size < zSymbolTable::header_size)
        throw_damaged_file(path, zString(100, "%u bytes are too few for a word table", size));
    // The block begins with its own length, which must equal the file's; a cut or extended file is
    // refused before the table is converted.
    zUInt32 stored = zByteReader::load_u32(static_cast<const unsigned char*>(view));
    if (stored != size)
        throw_damaged_file(path,
                           zString(100, "its block holds %u bytes, the file %u", stored, size));
    zDataBlock block(view, true, size, true);
    try {
        symbols_ = block;
    } catch (const zSimpleEx& failure) {
        // Another class id keeps the table's own conversion error.
        if (block.get_block_class_id() != zSymbolTable::class_id) throw;
        // Wraps the table's message so that the error also names the file.
        throw_damaged_file(path, failure.get_message());
    }
}

void zVXSearchEngine::load_issues() {
    zString path = issues_file_.get_path();
    const void* view = issues_file_.memory_map(false);
    zByteReader cursor(view, issues_file_.get_mapped_size());
    zUInt32 count = cursor.u32();
    if (!cursor.ok()) throw_damaged_file(path, zString("it has no issue count"));
    // Checked before the reserves below, so a damaged count cannot ask for huge memory. With 40
    // bytes left, 40 / 16 allows 2 records and a count of 3 is refused; dividing also avoids an
    // overflowing product.
    if (count > cursor.remaining() / min_issue_record)
        throw_damaged_file(path, zString(100, "%u issue records cannot fit in %u bytes", count,
                                         zUInt32(cursor.remaining())));
    // One pass over the records, then one sort by number; the sorted base is
    // filled from its end, where nothing has to move.
    std::vector<std::unique_ptr<zVXMappedIssue>> read;
    read.reserve(count);
    std::unordered_set<zUInt32> numbers;
    numbers.reserve(count);
    for (zUInt32 i = 0; i < count; ++i) {
        try {
            // Building a record moves the shared cursor on to the next one. The unique_ptr frees
            // the records already read if a later check throws.
            read.push_back(std::make_unique<zVXMappedIssue>(cursor));
        } catch (const zVXIndexDamage& damage) {
            throw_damaged_file(path, zString(100, "issue record %u: ", i + 1) + damage.reason);
        }
        zUInt32 number = read.back()->get_issue_number();
        // Numbers must be unique, or find_issue could answer with either of two issues.
        if (!numbers.insert(number).second)
            throw_damaged_file(path, zString(100, "issue %u appears twice", number));
    }
    if (!cursor.at_end())
        throw_damaged_file(path, zString(100, "%u bytes follow the last issue record",
                                         zUInt32(cursor.remaining())));
    // std::sort may copy its comparator; a captured reference keeps all copies counting in the one
    // total.
    std::uint64_t& compares = load_work_.compares;
    std::sort(read.begin(), read.end(), [&compares](const auto& a, const auto& b) {
        ++compares;
        return a->get_issue_number() < b->get_issue_number();
    });
    reserve(count);
    // Appending in sorted order keeps the base ascending, and release hands the issue over to the
    // engine.
    for (std::unique_ptr<zVXMappedIssue>& issue : read) place_issue(length(), issue.release());
}

void zVXSearchEngine::place_issue(zUInt32 index, zVXMappedIssue* issue) {
    // Counted before the insertion changes length(): entering at 2 among 5 issues moves 3,
    // appending moves none.
    load_work_.moves += length() - index;
    insert_at(index, issue);
}

// ---- Issues

zVXMappedIssue* zVXSearchEngine::find_issue(zUInt32 number) const {
    // With no issues, length() - 1 would wrap around.
    if (length() == 0) return nullptr;
    zUInt32 lo = 0;
    zUInt32 hi = length() - 1;
    for (;;) {
        zUInt32 mid = lo + (hi - lo) / 2;
        zUInt32 here = get_issue(mid)->get_issue_number();
        if (here > number) {
            // Ends the search when nothing is left below mid, and keeps mid - 1 from wrapping at
            // 0. With issues 5 and 9, looking for 7 goes from mid 0 to lo = 1, where 9 is too
            // large and mid equals lo: null.
            if (mid == lo) return nullptr;
            hi = mid - 1;
        } else if (here < number) {
            if (mid == hi) return nullptr;
            lo = mid + 1;
        } else {
            return get_issue(mid);
        }
    }
}

// Steps by number, not by position, since the base sorts the sister magazine last while reading
// starts with it: 100101 to 100105, 100201, 100202, then 1 to 250. If the neighbouring number is
// not indexed the answer is null; it is not skipped.
zVXMappedIssue* zVXSearchEngine::get_next_issue(zUInt32 number) const {
    switch (number) {
        case 0:
        case 250:
            return nullptr;
        case 100105:
            return find_issue(100201);
        case 100202:
            return find_issue(1);
        default:
            return find_issue(number + 1);
    }
}

// Mirrors get_next_issue, so the jumps in both switches must change together.
zVXMappedIssue* zVXSearchEngine::get_previous_issue(zUInt32 number) const {
    switch (number) {
        case 0:
        case 100101:
            return nullptr;
        case 100201:
            return find_issue(100105);
        case 1:
            return find_issue(100202);
        default:
            return find_issue(number - 1);
    }
}

// A path ending in a separator still throws from here; it does not give null.
zVXMappedIssue* zVXSearchEngine::find_issue_of_document(const zVXDocumentSource& gadget) const {
    zString path;
    if (!gadget.get_document_path(path)) return nullptr;
    return find_issue(get_document_issue_number(path));
}

// ---- Constraints

void zVXSearchEngine::build_constraints() {
    constraints_.reserve(constraint_count);
    auto add_constraint = [this](const zString& name) {
        auto* constraint = new zVXSearchConstraint(name);
        constraints_.add(constraint);
        return constraint;
    };
    // Takes index 0 and is given no issues here.
    add_constraint(zString("Current Issue"));
    for (const NamedRange& range : fixed_ranges) {
        zVXSearchConstraint* constraint = add_constraint(zString(range.name));
        constraint->add_range(range.first, range.last, *this);
        // The first CD also holds the sister magazine.
        if (range.first == 1 && range.last == 80) constraint->add_range(100101, 100202, *this);
    }
    // One-issue constraints take their issue directly.
    zString label;
    for (zUInt32 number : vx_sister_issue_numbers)
        add_constraint(issue_number_short_label(label, number))->add_issue(find_issue(number));
    // Entries are made even for issues that are not indexed, so list positions stay fixed. One
    // entry, 30 fixed ranges and these 250 make 281, leaving 7 of constraint_count's 288 to the
    // sister issues.
    for (zUInt32 number = 1; number <= 250; ++number)
        add_constraint(issue_number_short_label(label, number))->add_issue(find_issue(number));
}

// ---- Shared by the query code

void zVXSearchEngine::delete_query_node(zObjectBase* node) {
    // Words belong to the symbol table and may be shared by several trees, so only other nodes are
    // deleted.
    if (node == nullptr || node->get_class_id() == zSymbol::class_id) return;
    delete node;
}

void zVXSearchEngine::delete_results() {
    for (zUInt32 i = 0; i < results_.length(); ++i) delete results_.get(i);
    results_.clear();
}
