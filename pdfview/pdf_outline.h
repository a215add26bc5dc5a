#pragma once
// zOutlineTree: a document's outline (its bookmarks, the articles of an issue)
// as a tree of nodes, each with a title and the page it leads to. The root is
// kind 1 with page 0; every item is kind 2. The tree is read once when a
// document opens and is read-only afterwards.
//
// The base does not delete children; delete_tree removes a whole tree. Walks
// here use an explicit stack and visit a node once, so that a deep or shared
// tree neither overflows the stack nor loops.

#include <memory>
#include <vector>

#include "foundation/data_tree.h"
#include "foundation/string.h"

class zPDFDocument;
struct zPDFOutlineItem;

class zOutlineTree : public zDataTree {
public:
    static constexpr int class_id = 338;
    static constexpr int root_kind = 1;
    static constexpr int item_kind = 2;

    explicit zOutlineTree(int kind);
    // A deep copy of the node and everything below it.
    zOutlineTree(const zOutlineTree& other);
    ~zOutlineTree() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a deep copy; other arguments throw.
    zObjectBase* new_instance(int copy) const override;

    int get_kind() const { return kind_; }
    const zString& get_title() const { return title_; }
    int get_page() const { return page_; }
    void set_title(const zString& title) { title_ = title; }
    void set_page(int page) { page_ = page; }

    // Depth first, the node itself first: the first node with the page; null
    // when none. A root asked for page 0 answers itself.
    const zOutlineTree* find_page(int page) const;
    // The nearest page before (after) the given one that has an entry, within
    // 1..page_count; 0 when there is none.
    int previous_entry_page(int page) const;
    int next_entry_page(int page, int page_count) const;
    // The nodes below this one in depth-first order.
    std::vector<const zOutlineTree*> entries() const;

    // The outline of a document: null when it has none. The library's errors
    // while reading throw.
    static std::unique_ptr<zOutlineTree, void (*)(zOutlineTree*)> read(zPDFDocument& document);
    // The tree of the adapter's items under a new root.
    static std::unique_ptr<zOutlineTree, void (*)(zOutlineTree*)> from_items(
        const std::vector<zPDFOutlineItem>& items);
    // Deletes everything below the root, then the root.
    static void delete_tree(zOutlineTree* root);

private:
    int kind_;
    zString title_;
    int page_ = 0;
};

using zOutlineRoot = std::unique_ptr<zOutlineTree, void (*)(zOutlineTree*)>;
