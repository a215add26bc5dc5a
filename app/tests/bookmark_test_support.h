/*
 * Builds stored files from nested blocks, turns object trees into one-line texts and gives each
 * test a directory that is removed afterwards. Blocks are made from the inside out: leaf blocks
 * are joined into lists, articles or issues, and data_file puts the leading number in front. A
 * test can write such bytes with put, let the code under test load them, and compare the outline
 * of the result with a literal. The fixture also installs its own error reporter, so SetUp and
 * TearDown must run as a pair.
 */
#pragma once
// Shared pieces of the bookmark and browse tests: a window with a tree on the headless back
// end plus the file system and a temporary directory; a writer of the block forms of its own,
// so that the files the code writes are checked against bytes made independently; and an
// outline text of nested lists, for comparing trees, files and plain models at a glance.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/article.h"
#include "foundation/dynamic_array.h"
#include "foundation/error_reporter.h"
#include "gadgets/tests/gadget_harness.h"
#include "gadgets/tree.h"
#include "platform/file_system.h"
#include "system/file_core.h"
#include "system/tests/app_test_support.h"

namespace bookmark_test {

// ---- the block forms, written byte by byte

inline void put_u32(std::string& out, std::uint32_t value) {
    // The lowest byte goes first, whatever the machine's own order: 0xCACAFACE becomes CE FA CA
    // CA.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string block(std::uint32_t class_id, const std::string& payload) {
    std::string out;
    // The length counts its own four bytes and the four of the class id: the block of the string
    // "late" has length 12, that of an empty list 8.
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 8));
    put_u32(out, class_id);
    return out + payload;
}

inline std::string string_block(const std::string& text) {
    return block(10, text);
}

inline std::string integer_block(std::int32_t value) {
    std::string payload;
    // The unsigned cast keeps negative values as two's complement, so -1 is stored as FF FF FF FF.
    put_u32(payload, static_cast<std::uint32_t>(value));
    return block(185, payload);
}

// Each element must already be a whole block. No count is written; the list ends where the length
// of its own block says.
inline std::string list_block(const std::vector<std::string>& elements) {
    std::string payload;
    for (const std::string& element : elements) payload += element;
    return block(18, payload);
}

// The inner blocks carry no field names, so their order alone tells name, issue and date apart.
inline std::string article_block(const std::string& name, const std::string& issue, int page,
                                 const std::string& date) {
    return block(
        18000, string_block(name) + string_block(issue) + integer_block(page) + string_block(date));
}

// The articles are finished article blocks. An empty vector still writes the list block, with no
// elements in it.
inline std::string issue_block(const std::string& name, const std::string& document,
                               const std::string& thumbnail, int cd,
                               const std::vector<std::string>& articles) {
    return block(18003, string_block(name) + string_block(document) + string_block(thumbnail) +
                            integer_block(cd) + list_block(articles));
}

inline std::string data_file(const std::string& block_bytes) {
    std::string out;
    put_u32(out, 0xCACAFACEu);
    return out + block_bytes;
}

// ---- outlines: a group or label as its text, an article as [name|issue|page|date], a list
// as its elements in brackets

inline std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

inline std::string outline(const zObjectBase* object);

// A nested list follows the element before it without a space, because it holds that element's
// children: the elements Root and (Group, article) read Root(Group [A|x|3|d]). Other elements are
// parted by one space.
inline std::string outline_list(const zDynamicArray& list) {
    std::string out;
    for (zUInt32 i = 0; i < list.length(); ++i) {
        const zObjectBase* element = list.get(i);
        if (element != nullptr && element->get_class_id() == zDynamicArray::class_id) {
            out += "(" + outline_list(*static_cast<const zDynamicArray*>(element)) + ")";
            continue;
        }
        if (!out.empty() && out.back() != '(') out += " ";
        out += outline(element);
    }
    return out;
}

inline std::string outline(const zObjectBase* object) {
    if (object == nullptr) return "<null>";
    switch (object->get_class_id()) {
        case zString::class_id:
            return text_of(*static_cast<const zString*>(object));
        case zVXArticle::class_id: {
            const auto* a = static_cast<const zVXArticle*>(object);
            return "[" + text_of(a->get_name()) + "|" + text_of(a->get_issue_title()) + "|" +
                   std::to_string(a->get_page()) + "|" + text_of(a->get_date()) + "]";
        }
        case zVXIssue::class_id:
            return "{" + text_of(static_cast<const zVXIssue*>(object)->name) + "}";
        case zDynamicArray::class_id:
            return "(" + outline_list(*static_cast<const zDynamicArray*>(object)) + ")";
        // An unexpected class shows up by its name in the compared text instead of being dropped.
        default:
            return "<" + text_of(object->get_class_name()) + ">";
    }
}

// The tree's contents as bookmark.db stores them.
inline std::string tree_outline(const zTree& tree) {
    zDynamicArray* contents = tree.get_contents_new();
    // The text is made first, because the loop then deletes every list. Nested lists go on the
    // stack before their parent is deleted, since they are reached through it. Only the list
    // objects are freed here; the labels and articles in them are still in use by the tree.
    std::string text = outline_list(*contents);
    std::vector<zDynamicArray*> lists{contents};
    while (!lists.empty()) {
        zDynamicArray* next = lists.back();
        lists.pop_back();
        for (zUInt32 i = 0; i < next->length(); ++i)
            if (next->get(i) != nullptr && next->get(i)->get_class_id() == zDynamicArray::class_id)
                lists.push_back(static_cast<zDynamicArray*>(next->get(i)));
        delete next;
    }
    return text;
}

// ---- a window with the file system, a reporter and a temporary directory

class TreeFilesFixture : public gadget_test::GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        // mkdtemp writes the final name over the six X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vx-bookmarks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_system_ = new zFileSystem(nullptr);
        previous_reporter_ = set_error_reporter(&reporter_);
    }
    void TearDown() override {
        // An injected failure and the installed reporter would outlast this test and act on the
        // next one. The old reporter must be back before the fixture is destroyed, since reporter_
        // is a member of it.
        vxp::fs::inject_failure(vxp::fs::FailPoint::none);
        set_error_reporter(previous_reporter_);
        delete file_system_;
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        GadgetHarness::TearDown();
    }

    zTree* make_tree() { return add(new zTree(10, 10, 200, 150, 5)); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    zString zpath(const std::string& name) const { return zString(path(name).c_str()); }
    // Replaces an existing file. Binary mode keeps the bytes exactly as the block writers made
    // them.
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A missing file gives the same empty string as an empty one; exists tells the two apart.
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return vxp::fs::exists(path(name)); }
    // The names come in the order list_directory gives them; nothing is sorted here.
    std::vector<std::string> names() const {
        std::vector<vxp::fs::DirectoryEntry> entries;
        EXPECT_TRUE(vxp::fs::list_directory(dir_, entries));
        std::vector<std::string> found;
        for (const vxp::fs::DirectoryEntry& entry : entries) found.push_back(entry.name);
        return found;
    }

    std::string dir_;
    zFileSystem* file_system_ = nullptr;
    app_test::ScriptedReporter reporter_;
    zErrorReporter* previous_reporter_ = nullptr;
};

}  // namespace bookmark_test
