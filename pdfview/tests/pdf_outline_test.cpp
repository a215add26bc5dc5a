// The outline tree: built from the adapter's items, read from the test
// documents and the sample issues (compared with the library's own outline
// reader), searched depth first, and stepped through by page.

#include <Object.h>
//
#include <Catalog.h>
#include <Link.h>
#include <Outline.h>
#include <PDFDoc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "pdfview/pdf_library.h"
#include "pdfview/pdf_outline.h"
#include "pdfview/tests/device_test_support.h"

namespace {

// These tests check the outline tree by flattening it into text or page lists and comparing those
// with literals or with the library's own reading. Trees come from hand-written items passed to
// from_items, or from documents passed to read. The recursive helpers visit an item before its
// children on both sides, so two listings agree only if the nesting and order agree. Titles and
// pages are compared separately against the library, because its text listing carries no page
// numbers.
std::string text(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// The tree as "title@page" lines indented by depth.
std::string describe(const zOutlineTree& node, int depth = 0) {
    std::string out;
    // The node passed in adds no line of its own, so a call on the root starts with the top
    // entries at depth 0. A child at depth 2 gets four spaces.
    const zDynamicArray& children = node.get_children();
    for (zUInt32 i = 0; i < children.length(); ++i) {
        const auto* child = dynamic_cast<const zOutlineTree*>(children.get(i));
        if (child == nullptr) continue;
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + text(child->get_title()) +
               "@" + std::to_string(child->get_page()) + "\n";
        out += describe(*child, depth + 1);
    }
    return out;
}

// The library's own reading, with the titles' ASCII kept and anything else as '?'.
std::string describe_library(const std::vector<OutlineItem*>* items, int depth = 0) {
    std::string out;
    // A null list yields nothing, which lets a caller pass the library's item pointer without
    // testing it first.
    if (items == nullptr) return out;
    for (OutlineItem* item : *items) {
        std::string title;
        for (int i = 0; i < item->getTitleLength(); ++i) {
            const Unicode u = item->getTitle()[i];
            // Each code point becomes exactly one character, so a title keeps its length and can
            // be compared position by position with the one-byte text from titles_only.
            title += u < 0x80 ? static_cast<char>(u) : '?';
        }
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + title + "\n";
        // The library reads an item's children only when it is opened, so this has to come before
        // getKids.
        item->open();
        if (item->hasKids()) out += describe_library(item->getKids(), depth + 1);
    }
    return out;
}

// Our tree without pages, non-ASCII as '?' (UTF-16 beyond the BMP is one
// character in both).
std::string titles_only(const zOutlineTree& node, int depth = 0) {
    std::string out;
    const zDynamicArray& children = node.get_children();
    for (zUInt32 i = 0; i < children.length(); ++i) {
        const auto* child = dynamic_cast<const zOutlineTree*>(children.get(i));
        std::string title = text(child->get_title());
        for (char& c : title)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + title + "\n";
        out += titles_only(*child, depth + 1);
    }
    return out;
}

// The pages the library resolves for the items' GoTo actions, depth first; 1
// for any other item.
void library_pages(PDFDoc& doc, const std::vector<OutlineItem*>* items, std::vector<int>& out) {
    if (items == nullptr) return;
    for (OutlineItem* item : *items) {
        int page = 1;
        const LinkAction* action = item->getAction();
        // The kind check is what makes the static_cast below valid. An item with no action at all
        // keeps page 1.
        if (action != nullptr && action->getKind() == actionGoTo) {
            const LinkDest* dest = static_cast<const LinkGoTo*>(action)->getDest();
            // Only a destination stored as a page reference is looked up. A named destination, for
            // which getDest is null, or one holding a plain page number falls back to 1.
            page = dest != nullptr && dest->isPageRef() ? doc.findPage(dest->getPageRef()) : 1;
        }
        // The page is recorded before descending, the same order as in our_pages, so the two
        // vectors can be compared index by index.
        out.push_back(page);
        item->open();
        if (item->hasKids()) library_pages(doc, item->getKids(), out);
    }
}

void our_pages(const zOutlineTree& node, std::vector<int>& out) {
    const zDynamicArray& children = node.get_children();
    for (zUInt32 i = 0; i < children.length(); ++i) {
        const auto* child = dynamic_cast<const zOutlineTree*>(children.get(i));
        out.push_back(child->get_page());
        our_pages(*child, out);
    }
}

// The children are taken by value and moved in, so calls can be nested in braces to write a whole
// tree as one expression.
zPDFOutlineItem item(const char* title, int page, std::vector<zPDFOutlineItem> children = {}) {
    zPDFOutlineItem i;
    i.title = zString(title);
    i.page = page;
    i.children = std::move(children);
    return i;
}

TEST(OutlineTree, ItemsBecomeNestedNodesInDocumentOrder) {
    const zOutlineRoot root = zOutlineTree::from_items(
        {item("A", 3, {item("A1", 3), item("A2", 5, {item("A2a", 6)})}), item("B", 0)});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_kind(), zOutlineTree::root_kind);
    EXPECT_EQ(root->get_page(), 0);
    EXPECT_EQ(describe(*root), "A@3\n  A1@3\n  A2@5\n    A2a@6\nB@0\n");
    // entries() lists the nodes of all depths but not the root, whose kind differs.
    for (const zOutlineTree* node : root->entries())
        EXPECT_EQ(node->get_kind(), zOutlineTree::item_kind);
    EXPECT_EQ(zString(root->get_class_name()), zString("zOutlineTree"));
    EXPECT_EQ(root->get_class_id(), 338);
}

TEST(OutlineTree, FindPageIsDepthFirstAndAParentWins) {
    const zOutlineRoot root =
        zOutlineTree::from_items({item("A", 3, {item("A1", 3), item("A2", 5)}), item("B", 5)});
    struct Case {
        int page;
        const char* title;  // null: none
    } cases[] = {{3, "A"}, {5, "A2"}, {4, nullptr}, {0, ""}};
    // Page 3 is on both A and A1 and the parent is met first. Page 5 is on A2 and B, and A2 wins
    // because A's subtree is searched before B. Page 0 finds the root itself, with its empty
    // title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const zOutlineTree* found = root->find_page(c.page);
        if (c.title == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(text(found->get_title()), c.title);
    }
    EXPECT_EQ(root->find_page(0), root.get());
}

TEST(OutlineTree, StepsToTheNearestEntryPage) {
    const zOutlineRoot root =
        zOutlineTree::from_items({item("A", 3, {item("A1", 7)}), item("B", 5), item("Z", 0)});
    struct Case {
        int page, previous, next;
    } cases[] = {{1, 0, 3}, {3, 0, 5}, {4, 3, 5}, {5, 3, 7}, {7, 5, 0}, {9, 7, 0}};
    // Steps go by page number, not by place in the tree: from 5 the next is 7, on A1, although A1
    // stands before B. The current page is never its own neighbour, and 0 means there is none, so
    // Z's page 0 is not a target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(root->previous_entry_page(c.page), c.previous);
        EXPECT_EQ(root->next_entry_page(c.page, 8), c.next);
    }
    // Entries beyond the page count are not stepped to.
    EXPECT_EQ(root->next_entry_page(5, 6), 0);
}

TEST(OutlineTree, ADeepOutlineIsBuiltAndDeletedWithoutRecursion) {
    // Far deeper than any stack frame per level would survive under the sanitizers.
    zPDFOutlineItem top = item("0", 1);
    zPDFOutlineItem* at = &top;
    for (int depth = 1; depth < 20000; ++depth) {
        // Each vector gets a single element and is not touched again once the pointer moves down,
        // so the pointer never dangles through reallocation.
        at->children.push_back(item("n", 1));
        at = &at->children.back();
    }
    std::vector<zPDFOutlineItem> items;
    // Moving hands over the chain of children; a copy would recurse through all the levels.
    items.push_back(std::move(top));
    const zOutlineRoot root = zOutlineTree::from_items(items);
    // The top item and the 19999 added by the loop, with the root left out.
    EXPECT_EQ(root->entries().size(), 20000u);
    EXPECT_EQ(root->find_page(2), nullptr);
    // The items' own destructor recurses; take them apart from the bottom.
    while (!items.empty()) {
        // Every level holds one item. Its children are moved out before the clear, so the
        // destructor that runs there finds nothing to descend into.
        std::vector<zPDFOutlineItem> next = std::move(items.back().children);
        items.clear();
        items = std::move(next);
    }
}

TEST(OutlineTree, ACopyIsDeepAndNewInstanceRefusesOtherArguments) {
    const zOutlineRoot root = zOutlineTree::from_items({item("A", 2, {item("A1", 4)})});
    // The caller owns the new tree, so it is given delete_tree as its deleter, the way to free a
    // tree of any depth.
    zOutlineRoot copy(static_cast<zOutlineTree*>(root->new_instance(1)),
                      &zOutlineTree::delete_tree);
    EXPECT_EQ(describe(*copy), describe(*root));
    // Equal text alone would also hold for shared children; different addresses show that the
    // nodes were duplicated.
    EXPECT_NE(copy->get_children().get(0), root->get_children().get(0));
    EXPECT_THROW(root->new_instance(0), zSimpleEx);
}

TEST(OutlineTree, TheNestedTestOutlineKeepsItsShapeAndUTF16Titles) {
    const auto path = device_test::test_document("nested-outline.pdf");
    ASSERT_FALSE(path.empty());
    auto doc = device_test::open(path);
    const zOutlineRoot root = zOutlineTree::read(*doc);
    ASSERT_TRUE(root);
    // Items with a Dest entry instead of an action lead to page 1.
    EXPECT_EQ(describe(*root),
              "Part One: \xDC"
              "ber Stra\xDF"
              "en@1\n"
              "  Chapter 1.1: ????????@1\n"
              "    Section 1.1.1: ???????@1\n"
              "  Chapter 1.2: \xC7"
              "a commence@1\n"
              "Part Two: ??????? ?????@1\n"
              "  Chapter 2.1: Emoji ? beyond the BMP@1\n");
}

TEST(OutlineTree, TheSampleIssuesOutlinesMatchTheLibrarysReading) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    for (const auto& path : documents) {
        SCOPED_TRACE(path.filename().string());
        auto doc = device_test::open(path);
        const zOutlineRoot root = zOutlineTree::read(*doc);
        ASSERT_TRUE(root);
        EXPECT_GE(root->entries().size(), 1u);
        // The outline belongs to the document, so doc has to stay alive while its items are read.
        Outline* outline = doc->library_document()->getOutline();
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(titles_only(*root), describe_library(outline->getItems()));
        // Each article's entry leads to its own page, as the library reads it.
        std::vector<int> ours, theirs;
        our_pages(*root, ours);
        library_pages(*doc->library_document(), outline->getItems(), theirs);
        EXPECT_EQ(ours, theirs);
        // Since 1 is also the fallback page, lists of nothing but 1 would match without proving
        // that any destination was resolved.
        EXPECT_GT(*std::max_element(ours.begin(), ours.end()), 1);
    }
}

TEST(OutlineTree, ADocumentWithoutOutlinesHasNone) {
    pdf_test::TempFile file(pdf_test::one_page_pdf(612, 792, nullptr, ""));
    auto doc = zPDFDocument::open(zString(file.path().c_str()));
    // A missing outline is reported as an empty pointer, not as a root without entries, so callers
    // must test the result before using it.
    EXPECT_FALSE(zOutlineTree::read(*doc));
}

}  // namespace
