/*
 * Parses issue records from a byte cursor into objects that point back into the same bytes, which
 * must therefore outlive every issue, article entry and copy. An issue reads its own counts and
 * tables first, then builds its entries in file order, passing each the word and page counts to
 * check itself against. The order of the reads is the record layout, so moving one shifts
 * everything after it. Whatever fails a check throws zVXIndexDamage, and the half-built issue
 * frees the entries it already has.
 */
#include "archive/search_index.h"

#include <new>

#include "archive/issue_numbers.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(18022, 3);

namespace {

[[noreturn]] void damaged(const zString& reason) {
    throw zVXIndexDamage{reason};
}

// A count of 32-bit words followed by that many words, all within the cursor;
// answers where the words lie.
zVXWordIds take_words(zByteReader& cursor, zUInt32 count, const char* what) {
    // Dividing the bytes left avoids multiplying an unchecked count, which could wrap: 0x40000000
    // words times 4 is 0 in 32 bits. With 10 bytes left, 2 words pass and 3 are refused.
    if (!cursor.ok() || count > cursor.remaining() / 4)
        damaged(zString(100, "%s (%u words) run past the end of the file", what, count));
    zVXWordIds words(cursor.here());
    cursor.skip(std::size_t(count) * 4);
    return words;
}

zUInt32 take_u32(zByteReader& cursor, const char* what) {
    zUInt32 value = cursor.u32();
    // The cursor is tested after the read, so a value read past the end is dropped here and never
    // reaches a caller.
    if (!cursor.ok()) damaged(zString(100, "%s runs past the end of the file", what));
    return value;
}

}  // namespace

// ---- zVXSearchIndexEntry

zVXSearchIndexEntry::zVXSearchIndexEntry(zByteReader& cursor, zUInt32 word_count,
                                         zUInt32 page_count) {
    zUInt32 title_length = take_u32(cursor, "an article's title length");
    if (title_length > cursor.remaining())
        damaged(zString(100, "an article title of %u bytes runs past the end of the file",
                        title_length));
    title_ = zString(reinterpret_cast<const char*>(cursor.here()), title_length, 0, true);
    cursor.skip(title_length);
    title_word_count_ = take_u32(cursor, "an article's title word count");
    title_word_ids_ = take_words(cursor, title_word_count_, "an article's title words");
    first_word_ = take_u32(cursor, "an article's first word");
    first_page_ = take_u32(cursor, "an article's first page");
    // Equality passes: an article may begin just past the last word and so have no text.
    if (first_word_ > word_count)
        damaged(zString(100, "an article begins at word %u of an issue of %u words", first_word_,
                        word_count));
    // Pages count from 1, so an issue of 0 pages can hold no article.
    if (first_page_ < 1 || first_page_ > page_count)
        damaged(zString(100, "an article begins on page %u of an issue of %u pages", first_page_,
                        page_count));
}

zVXSearchIndexEntry::~zVXSearchIndexEntry() = default;

// ---- zVXMappedIssue

zVXMappedIssue::zVXMappedIssue(zByteReader& cursor) {
    number_ = take_u32(cursor, "an issue number");
    word_count_ = take_u32(cursor, "an issue's word count");
    word_ids_ = take_words(cursor, word_count_, "an issue's words");
    page_count_ = take_u32(cursor, "an issue's page count");
    if (page_count_ > max_pages)
        damaged(
            zString(100, "issue %u has %u pages (at most %u)", number_, page_count_, max_pages));
    page_starts_ = take_words(cursor, page_count_, "an issue's page starts");
    for (zUInt32 p = 0; p < page_count_; ++p) {
        zUInt32 start = page_starts_[p];
        // Equal starts are allowed and mean a page without words: with starts 0, 40, 40 and 90
        // words, page 2 is empty and page 3 runs from 40 to 90. Starts 0, 40, 30 are refused.
        if (start > word_count_ || (p > 0 && start < page_starts_[p - 1]))
            damaged(zString(100, "issue %u: page %u starts at word %u", number_, p + 1, start));
    }
    zUInt32 article_count = take_u32(cursor, "an issue's article count");
    // An article record takes at least 16 bytes: a bigger count cannot be there.
    if (article_count > cursor.remaining() / 16)
        damaged(zString(100, "issue %u: %u articles run past the end of the file", number_,
                        article_count));
    articles_.reserve(article_count);
    try {
        for (zUInt32 a = 0; a < article_count; ++a) {
            auto* entry = new zVXSearchIndexEntry(cursor, word_count_, page_count_);
            articles_.add(entry);
        }
    } catch (...) {
        // A constructor that throws never reaches its own destructor, so the entries made so far
        // are deleted here.
        delete_articles();
        throw;
    }
}

zVXMappedIssue::zVXMappedIssue(const zVXMappedIssue& other)
    : zObjectBase(other),
      number_(other.number_),
      word_count_(other.word_count_),
      word_ids_(other.word_ids_),
      page_count_(other.page_count_),
      page_starts_(other.page_starts_) {
    articles_.reserve(other.articles_.length());
    try {
        for (zUInt32 a = 0; a < other.articles_.length(); ++a)
            articles_.add(new zVXSearchIndexEntry(*other.get_article(a)));
    } catch (...) {
        delete_articles();
        throw;
    }
}

zVXMappedIssue::~zVXMappedIssue() {
    delete_articles();
}

// The deleted pointers stay in the array, so this may run only once, as the object's last act.
void zVXMappedIssue::delete_articles() {
    for (zUInt32 a = 0; a < articles_.length(); ++a) delete articles_.get(a);
}

// With first words 0, 120, 300 and 500 words in all, article 1 ends at 300 and article 2 at 500.
// First words are not checked for ascending order, so the end can lie at or before the article's
// own start; callers must take that as no text.
zUInt32 zVXMappedIssue::get_article_end(zUInt32 index) const {
    return index + 1 < articles_.length() ? get_article(index + 1)->get_first_word() : word_count_;
}

zUInt32 zVXMappedIssue::issue_cd_number() const {
    return issue_number_cd(number_);
}

zString& zVXMappedIssue::issue_pdf_file_name(zString& out) const {
    return issue_number_pdf_file_name(out, number_);
}

zString& zVXMappedIssue::issue_short_label(zString& out) const {
    return issue_number_short_label(out, number_);
}

zString& zVXMappedIssue::issue_long_title(zString& out) const {
    return issue_number_long_title(out, number_);
}

int zVXMappedIssue::compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    // The cast relies on the class ids having matched above.
    zUInt32 n = static_cast<const zVXMappedIssue&>(other).number_;
    if (number_ == n) return 0;
    return number_ < n ? -1 : 1;
}

bool zVXMappedIssue::is_less(const zObjectBase& other) const {
    return compare(other) < 0;
}

zString zVXMappedIssue::get_class_name() const {
    return zString("zVXMappedIssue");
}

zObjectBase* zVXMappedIssue::new_instance(int copy) const {
    // Only a failed allocation of the issue itself gives null here; an exception from copying its
    // entries passes through unchanged.
    zVXMappedIssue* made = copy == 1 ? new (std::nothrow) zVXMappedIssue(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zVXMappedIssue");
    return made;
}
