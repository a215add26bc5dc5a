#pragma once
// The records of the browse tree and the bookmarks: zVXArticle (an article of
// an issue, or a bookmark) and zVXIssue (an issue leaf with its articles). Both
// are stored as data blocks of nested string, integer and array blocks.

#include "foundation/data_block.h"
#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"

class zVXArticle : public zObjectBase {
public:
    static constexpr int class_id = 18000;

    zVXArticle(const zString& name, const zString& issue_title, int page, const zString& date,
               int tag = 0);
    // A block of another class gives an empty record (page 0). The tag is 0.
    explicit zVXArticle(const zDataBlock& block);
    zVXArticle(const zVXArticle& other) = default;
    zVXArticle& operator=(const zVXArticle& other) = default;
    ~zVXArticle() override;

    const zString& get_name() const { return name_; }
    const zString& get_issue_title() const { return issue_title_; }
    int get_page() const { return page_; }
    const zString& get_date() const { return date_; }
    int get_tag() const { return tag_; }
    void set_name(const zString& name) { name_ = name; }

    // Name, issue title, page, date; the tag is not written.
    zDataBlock to_data_block() const override;
    zString to_string() const override { return name_; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: "zVXArticle - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

private:
    zString name_;
    zString issue_title_;
    int page_ = 0;
    zString date_;
    int tag_ = 0;
};

class zVXIssue : public zObjectBase {
public:
    static constexpr int class_id = 18003;

    // Takes ownership of the article list (zVXArticle elements), which may be null.
    zVXIssue(const zString& name, int cd_number, const zString& document, const zString& thumbnail,
             zDynamicArray* articles);
    // The three strings and the CD number; no article list.
    zVXIssue(const zVXIssue& other);
    // A block of another class gives an empty record (CD 0, no list).
    explicit zVXIssue(const zDataBlock& block);
    zVXIssue& operator=(const zVXIssue&) = delete;
    // Deletes every article in the list, then the list.
    ~zVXIssue() override;

    // Name, document, thumbnail, CD number, article list (empty when there is none).
    zDataBlock to_data_block() const override;
    zString to_string() const override { return name; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy without articles; other: "zVXIssue - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Read directly by the browse view, the page view and the main window.
    zString name;
    zString document;
    zString thumbnail;
    int cd_number = 0;
    zDynamicArray* articles = nullptr;
};
