#pragma once
// "VXSearch.issues" in memory: one zVXMappedIssue per issue record, pointing into
// the read-only mapping of the file. Word ids, page starts and title word ids are
// never copied; only article titles are. Records lie at any byte offset, so every
// mapped word is read with an unaligned-safe little-endian load.

#include "foundation/byte_reader.h"
#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"

// A run of little-endian u32 words inside a mapping (or any byte buffer), read
// one at a time without alignment assumptions. Cheap to copy.
class zVXWordIds {
public:
    zVXWordIds() = default;
    explicit zVXWordIds(const unsigned char* bytes) : bytes_(bytes) {}

    zUInt32 operator[](zUInt32 index) const {
        return zByteReader::load_u32(bytes_ + std::size_t(index) * 4);
    }
    const unsigned char* bytes() const { return bytes_; }

private:
    const unsigned char* bytes_ = nullptr;
};

// Thrown while reading an index record that does not hold together; the engine
// turns it into the severity-3 error that names the file.
struct zVXIndexDamage {
    zString reason;
};

// One article of an issue. Registers no class id of its own.
class zVXSearchIndexEntry : public zObjectBase {
public:
    // Reads one article record at the cursor and leaves the cursor after it.
    // word_count and page_count are the issue's, against which the record's first
    // word and first page are checked; a bad record throws zVXIndexDamage.
    zVXSearchIndexEntry(zByteReader& cursor, zUInt32 word_count, zUInt32 page_count);
    zVXSearchIndexEntry(const zVXSearchIndexEntry& other) = default;
    zVXSearchIndexEntry& operator=(const zVXSearchIndexEntry&) = delete;
    ~zVXSearchIndexEntry() override;

    const zString& get_title() const { return title_; }
    zUInt32 get_title_word_count() const { return title_word_count_; }
    zVXWordIds get_title_word_ids() const { return title_word_ids_; }
    zUInt32 get_first_word() const { return first_word_; }
    zUInt32 get_first_page() const { return first_page_; }

private:
    zString title_;
    zUInt32 title_word_count_ = 0;
    zVXWordIds title_word_ids_;
    zUInt32 first_word_ = 0;
    zUInt32 first_page_ = 0;
};

class zVXMappedIssue : public zObjectBase {
public:
    static constexpr int class_id = 18022;
    // Keys of results are number x 512 + page, so no issue may have more pages.
    static constexpr zUInt32 max_pages = 511;

    // Reads one issue record at the cursor and leaves the cursor after it. Counts
    // are checked against the bytes that remain, page starts must not decrease
    // and lie within the word count, there are at most 511 pages, and articles'
    // first words lie within the word count and their first pages within
    // 1..page count; otherwise zVXIndexDamage.
    explicit zVXMappedIssue(zByteReader& cursor);
    // A copy has its own article entries (copies of the originals), so neither
    // destructor frees the other's; the mapped pointers are shared.
    zVXMappedIssue(const zVXMappedIssue& other);
    zVXMappedIssue& operator=(const zVXMappedIssue&) = delete;
    // Deletes the article entries.
    ~zVXMappedIssue() override;

    zUInt32 issue_cd_number() const;
    zString& issue_pdf_file_name(zString& out) const;
    zString& issue_short_label(zString& out) const;
    zString& issue_long_title(zString& out) const;

    // Class ids first, then issue numbers (unsigned).
    int compare(const zObjectBase& other) const override;
    bool is_less(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy (see the copy constructor); other: "zVXMappedIssue - data in
    // new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    zUInt32 get_issue_number() const { return number_; }
    zUInt32 get_word_count() const { return word_count_; }
    zVXWordIds get_word_ids() const { return word_ids_; }
    zUInt32 get_page_count() const { return page_count_; }
    zVXWordIds get_page_starts() const { return page_starts_; }
    // The first word of page p (from 1); unchecked.
    zUInt32 get_page_start(zUInt32 page) const { return page_starts_[page - 1]; }
    // One past the last word of page p: the next page's start, or the word count
    // for the last page.
    zUInt32 get_page_end(zUInt32 page) const {
        return page < page_count_ ? page_starts_[page] : word_count_;
    }
    // zVXSearchIndexEntry elements, in file order.
    const zDynamicArray& get_articles() const { return articles_; }
    zUInt32 get_article_count() const { return articles_.length(); }
    zVXSearchIndexEntry* get_article(zUInt32 index) const {
        return static_cast<zVXSearchIndexEntry*>(articles_.get(index));
    }
    // One past the last word of article k: the next article's first word, or the
    // word count for the last one.
    zUInt32 get_article_end(zUInt32 index) const;

private:
    // Deletes the entries (the destructor, and a constructor that fails part-way).
    void delete_articles();

    zUInt32 number_ = 0;
    zUInt32 word_count_ = 0;
    zVXWordIds word_ids_;
    zUInt32 page_count_ = 0;
    zVXWordIds page_starts_;
    zDynamicArray articles_;
};
