/*
 * Checks the block form of articles and issues: a little-endian size that counts its own
 * eight-byte header, a class id, then raw data or nested blocks. The expected bytes are put
 * together by hand, so writing and reading are each tested against the layout and not only against
 * each other. Damaged blocks must throw zDataBlockEx with a given code, while a block of another
 * class gives an empty object. The last test compares a generated browse tree with a separately
 * parsed one and then frees its records itself.
 */
#include "archive/article.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "archive/tests/generated_index.h"
#include "foundation/byte_reader.h"
#include "foundation/dictionary.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"

namespace {

// Gives the four bytes of v, lowest first, on a machine of either byte order: 18000 is 0x4650 and
// becomes 50 46 00 00.
std::string u32(zUInt32 v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string bytes_of(const zDataBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
}

zDataBlock block_of(const std::string& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

// Returns the message of the zSimpleEx that f throws. If f throws nothing, the fixed text at the
// end makes the caller's comparison fail.
std::string simple_ex_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(e.get_severity(), 3);
        return e.get_message().c_str();
    }
    return "(nothing thrown)";
}

// The article of the edge case: 5-character name, 20-character issue title,
// page 3, 10-character date.
const std::string article_bytes = u32(79) + u32(18000) +         //
                                  u32(13) + u32(10) + "Intro" +  //
                                  u32(28) + u32(10) + "Vellix Magazine #042" + u32(12) + u32(185) +
                                  u32(3) +  //
                                  u32(18) + u32(10) + "1985-03-01";

// The tag 7 is not written: header 8, name 13, title 28, page 12 and date 18 already make up the
// 79 bytes.
TEST(VXArticle, BlockFormByteForByte) {
    zVXArticle article("Intro", "Vellix Magazine #042", 3, "1985-03-01", 7);
    EXPECT_EQ(bytes_of(article.to_data_block()), article_bytes);
}

TEST(VXArticle, ReadsBackWithTagZero) {
    zVXArticle article(block_of(article_bytes));
    EXPECT_STREQ(article.get_name().c_str(), "Intro");
    EXPECT_STREQ(article.get_issue_title().c_str(), "Vellix Magazine #042");
    EXPECT_EQ(article.get_page(), 3);
    EXPECT_STREQ(article.get_date().c_str(), "1985-03-01");
    EXPECT_EQ(article.get_tag(), 0);
    EXPECT_STREQ(article.to_string().c_str(), "Intro");
}

// An empty string still takes a block of its own, header only, so the items keep their places: 8 +
// 8 + 8 + 12 + 8 = 44. The page is signed, and -2 is stored as 0xFFFFFFFE.
TEST(VXArticle, EmptyStringsWriteEightByteBlocks) {
    zVXArticle article("", "", -2, "");
    const std::string expected = u32(44) + u32(18000) + u32(8) + u32(10) + u32(8) + u32(10) +
                                 u32(12) + u32(185) + u32(0xFFFFFFFE) + u32(8) + u32(10);
    EXPECT_EQ(bytes_of(article.to_data_block()), expected);
    zVXArticle back(block_of(expected));
    EXPECT_TRUE(back.get_name().is_empty());
    EXPECT_TRUE(back.get_date().is_empty());
    EXPECT_EQ(back.get_page(), -2);
}

TEST(VXArticle, BlockOfAnotherClassGivesEmptyArticle) {
    std::string issue_block = article_bytes;
    // Only the class id at offset 4 changes. The items stay those of a valid article, so the empty
    // result comes from the id alone.
    issue_block.replace(4, 4, u32(18003));
    zVXArticle article(block_of(issue_block));
    EXPECT_TRUE(article.get_name().is_empty());
    EXPECT_TRUE(article.get_issue_title().is_empty());
    EXPECT_EQ(article.get_page(), 0);
}

// Code 3 is expected where sizes and contents do not fit together, code 1 where a well-formed item
// has the wrong class. In the first case the nested block claims 14 bytes but only 21 - 8 = 13 are
// left. In the second the outer size is corrected to 61, so the missing date is the only damage.
TEST(VXArticle, DamagedBlocksThrowTheBlockError) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"nested size past the end", u32(21) + u32(18000) + u32(14) + u32(10) + "Intro", 3},
        {"an item missing", article_bytes.substr(0, 61).replace(0, 4, u32(61)), 3},
        {"integer where a string belongs", u32(20) + u32(18000) + u32(12) + u32(185) + u32(3), 1},
        {"bytes after the last item",
         [] {
             // The outer size grows with the extra empty string, 79 + 8 = 87, so the block is
             // whole but has one item too many.
             std::string b = article_bytes + u32(8) + u32(10);
             return b.replace(0, 4, u32(87));
         }(),
         3},
    };
    for (const Case& c : cases) {
        try {
            zVXArticle article(block_of(c.bytes));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), c.code) << c.what;
        }
    }
}

TEST(VXArticle, NewInstanceCopiesAllFiveFieldsOrRefuses) {
    zVXArticle article("Name", "Title", 9, "Date", 4);
    std::unique_ptr<zObjectBase> copy(article.new_instance(1));
    auto* same = dynamic_cast<zVXArticle*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_STREQ(same->get_name().c_str(), "Name");
    EXPECT_STREQ(same->get_issue_title().c_str(), "Title");
    EXPECT_EQ(same->get_page(), 9);
    EXPECT_STREQ(same->get_date().c_str(), "Date");
    EXPECT_EQ(same->get_tag(), 4);
    // A count of 1 is accepted above; 0 is refused here and 2 in the issue test. The delete frees
    // the object should one come back after all.
    EXPECT_EQ(simple_ex_text([&] { delete article.new_instance(0); }),
              "zVXArticle - data in new_instance not allocated");
    EXPECT_EQ(article.get_class_id(), 18000);
    EXPECT_STREQ(article.get_class_name().c_str(), "zVXArticle");
}

TEST(VXArticle, SetNameRenames) {
    zVXArticle article("Old", "Title", 1, "Date");
    article.set_name("New");
    EXPECT_STREQ(article.get_name().c_str(), "New");
}

// The first four items of an issue: name, document, thumbnail and CD number. They take 13 + 19 +
// 14 + 12 = 58 bytes, so a longer text here also changes the sums and substr() lengths below.
const std::string issue_head = u32(13) + u32(10) + "Issue" +        //
                               u32(19) + u32(10) + "Vlxq042.pdf" +  //
                               u32(14) + u32(10) + "cover1" +       //
                               u32(12) + u32(185) + u32(2);

TEST(VXIssue, BlockFormWithArticlesByteForByte) {
    auto* list = new zDynamicArray;
    list->add(new zVXArticle("Intro", "Vellix Magazine #042", 3, "1985-03-01"));
    zVXIssue issue("Issue", 2, "Vlxq042.pdf", "cover1", list);
    // The elements follow the list's header directly, with no count before them: 8 + 79 = 87 bytes
    // for one article, and 8 + 58 + 87 = 153 for the issue around it.
    const std::string list_bytes = u32(8 + 79) + u32(18) + article_bytes;
    const std::string expected = u32(8 + 58 + 87) + u32(18003) + issue_head + list_bytes;
    EXPECT_EQ(bytes_of(issue.to_data_block()), expected);

    zVXIssue back(block_of(expected));
    EXPECT_STREQ(back.name.c_str(), "Issue");
    EXPECT_STREQ(back.document.c_str(), "Vlxq042.pdf");
    EXPECT_STREQ(back.thumbnail.c_str(), "cover1");
    EXPECT_EQ(back.cd_number, 2);
    ASSERT_NE(back.articles, nullptr);
    ASSERT_EQ(back.articles->length(), 1u);
    auto* article = dynamic_cast<zVXArticle*>(back.articles->get(0));
    ASSERT_NE(article, nullptr);
    EXPECT_STREQ(article->get_date().c_str(), "1985-03-01");
    EXPECT_EQ(article->get_page(), 3);
}

// A null list and an empty one write the same eight bytes, so the block cannot tell them apart;
// reading it back gives an empty list, not null.
TEST(VXIssue, EmptyOrMissingListWritesAnEightByteListBlock) {
    const std::string expected = u32(8 + 58 + 8) + u32(18003) + issue_head + u32(8) + u32(18);
    zVXIssue with_empty("Issue", 2, "Vlxq042.pdf", "cover1", new zDynamicArray);
    EXPECT_EQ(bytes_of(with_empty.to_data_block()), expected);
    // The copy constructor does not take over the list, not even an empty one, which makes this
    // copy the null case.
    zVXIssue copy(with_empty);
    EXPECT_EQ(copy.articles, nullptr);
    EXPECT_EQ(bytes_of(copy.to_data_block()), expected);

    zVXIssue back(block_of(expected));
    ASSERT_NE(back.articles, nullptr);
    EXPECT_EQ(back.articles->length(), 0u);
}

TEST(VXIssue, NewInstanceCopiesWithoutArticlesOrRefuses) {
    auto* list = new zDynamicArray;
    list->add(new zVXArticle("A", "B", 1, "C"));
    zVXIssue issue("Issue", 5, "Vlxq240.pdf", "thumb", list);
    std::unique_ptr<zObjectBase> made(issue.new_instance(1));
    auto* copy = dynamic_cast<zVXIssue*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name.c_str(), "Issue");
    EXPECT_STREQ(copy->document.c_str(), "Vlxq240.pdf");
    EXPECT_STREQ(copy->thumbnail.c_str(), "thumb");
    EXPECT_EQ(copy->cd_number, 5);
    EXPECT_EQ(copy->articles, nullptr);
    EXPECT_EQ(simple_ex_text([&] { delete issue.new_instance(2); }),
              "zVXIssue - data in new_instance not allocated");
    EXPECT_STREQ(issue.to_string().c_str(), "Issue");
}

TEST(VXIssue, BlockOfAnotherClassGivesEmptyIssue) {
    zVXIssue issue(block_of(article_bytes));
    EXPECT_TRUE(issue.name.is_empty());
    EXPECT_EQ(issue.cd_number, 0);
    EXPECT_EQ(issue.articles, nullptr);
}

// The string block is well formed and the sizes around it add up (8 + 9 = 17), so only the class
// of the element can lead to code 1.
TEST(VXIssue, ListOfOtherRecordsIsRefusedWithoutLeaks) {
    const std::string strings = u32(8 + 9) + u32(18) + u32(9) + u32(10) + "x";
    const std::string bytes = u32(8 + 58 + 17) + u32(18003) + issue_head + strings;
    try {
        zVXIssue issue(block_of(bytes));
        ADD_FAILURE() << "no error";
    } catch (const zDataBlockEx& e) {
        EXPECT_EQ(e.get_code(), 1);
    }
}

// Wraps finished element blocks. The size counts the header too, so an empty argument gives the
// eight-byte empty list.
std::string list_block(const std::string& elements) {
    return u32(8 + zUInt32(elements.size())) + u32(18) + elements;
}

std::string issue_block(const std::string& items) {
    return u32(8 + zUInt32(items.size())) + u32(18003) + items;
}

// An article whose page is a list holding a string: the reader must free the
// list's contents, not only the list, and the issue reader what it had read.
const std::string article_with_list_page =
    u32(8 + 13 + 28 + 17 + 18) + u32(18000) + article_bytes.substr(8, 13 + 28) +
    list_block(u32(9) + u32(10) + "x") + article_bytes.substr(8 + 13 + 28 + 12);

std::string dictionary_bytes() {
    zDictionary dictionary;
    dictionary.add(new zInteger(1), new zInteger(2));
    dictionary.add(new zInteger(3), new zInteger(4));
    zDataBlock block = dictionary.to_data_block();
    std::string bytes(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
    dictionary.delete_contents();
    return bytes;
}

// In the cases that damage the list, a good article comes before the bad element, so the reader
// already holds something when it fails and must give it back. In the CD number cases the first 13
// + 19 + 14 = 46 bytes are kept, and a container with contents of its own stands where the integer
// belongs.
TEST(VXIssue, DamagedNestedBlocksLeaveNothingBehind) {
    const std::string dictionary = dictionary_bytes();
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"a later article with a list for its page",
         issue_block(issue_head + list_block(article_bytes + article_with_list_page)), 1},
        {"a later element that is a list of articles",
         issue_block(issue_head + list_block(article_bytes + list_block(article_bytes))), 1},
        {"a list of articles for the CD number",
         issue_block(issue_head.substr(0, 13 + 19 + 14) + list_block(article_bytes) +
                     list_block("")),
         1},
        {"a dictionary for the CD number",
         issue_block(issue_head.substr(0, 13 + 19 + 14) + dictionary + list_block("")), 1},
        {"a later article cut short",
         issue_block(issue_head + list_block(article_bytes + article_bytes.substr(0, 61))), 3},
    };
    for (const Case& c : cases) {
        // Bytes still held after the failed read were leaked by it.
        std::uint64_t live_before = allocation_counter::live_bytes();
        int code = -1;
        try {
            zVXIssue issue(block_of(c.bytes));
        } catch (const zDataBlockEx& e) {
            code = e.get_code();
        }
        // Read once the input block and the exception are gone, and before the EXPECT macros,
        // whose own allocations must not be counted.
        std::uint64_t live_after = allocation_counter::live_bytes();
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(live_after, live_before) << c.what;
    }
}

TEST(VXIssue, ReadThroughTheBlockFactory) {
    zVXIssue issue("Issue", 2, "Vlxq042.pdf", "cover1", new zDynamicArray);
    bool converted = false;
    std::unique_ptr<zObjectBase> made(issue.to_data_block().to_object_new(&converted));
    EXPECT_TRUE(converted);
    ASSERT_NE(dynamic_cast<zVXIssue*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<zVXIssue*>(made.get())->cd_number, 2);
}

}  // namespace

namespace {

// Every record of the generated browse tree reads back through the block factory
// and writes the very bytes it was read from.
void check_records(const archive_test::Block& expected, const zObjectBase* object,
                   const std::string& bytes, int* issues, int* articles) {
    // A failed ASSERT leaves only this call, and the loop of the caller goes on. The class id is
    // checked early because the static_casts below rely on it.
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->get_class_id(), static_cast<int>(expected.class_id));
    zDataBlock written = object->to_data_block();
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(written.get_buffer()), written.get_size()),
              bytes);
    if (expected.class_id == 18003) {
        auto* issue = static_cast<const zVXIssue*>(object);
        EXPECT_EQ(issue->name.c_str(), expected.children[0].text);
        EXPECT_EQ(issue->cd_number, expected.children[3].value);
        // Articles inside an issue are counted but not visited; the byte comparison of the whole
        // issue covers them.
        ++*issues;
        *articles += static_cast<int>(issue->articles->length());
    } else if (expected.class_id == 18) {
        auto* list = static_cast<const zDynamicArray*>(object);
        ASSERT_EQ(list->length(), expected.children.size());
        // Elements start after the list's size and class id. Each begins with its own size, header
        // included, so adding that size leads to the next: a first element of 87 bytes puts the
        // second at 95.
        std::size_t at = 8;
        for (zUInt32 i = 0; i < list->length(); ++i) {
            zDataBlock element = list->get(i)->to_data_block();
            std::string element_bytes = bytes.substr(
                at,
                zByteReader::load_u32(reinterpret_cast<const unsigned char*>(bytes.data()) + at));
            check_records(expected.children[i], list->get(i), element_bytes, issues, articles);
            at += element_bytes.size();
        }
    }
}

TEST(VXIssue, GeneratedBrowseTreeReadsAndWritesBack) {
    std::string dir = generated_index::folder();
    ASSERT_FALSE(dir.empty());
    std::string db = archive_test::read_file(dir + "browse.db");
    ASSERT_GT(db.size(), 4u);
    archive_test::Block expected = archive_test::read_block(db, 4, db.size());
    // The outermost block starts at offset 4 of browse.db, so the expected tree and the block
    // under test both leave out the first four bytes.
    std::string bytes = db.substr(4);
    zDataBlock block(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
    bool converted = false;
    std::unique_ptr<zObjectBase> tree(block.to_object_new(&converted));
    ASSERT_TRUE(converted);
    int issues = 0, articles = 0;
    check_records(expected, tree.get(), bytes, &issues, &articles);
    EXPECT_GE(issues, 257);
    EXPECT_GT(articles, 0);
    // The tree's lists do not own their elements: free the records by hand.
    std::function<void(zObjectBase*)> free_all = [&](zObjectBase* object) {
        // Goes down through lists only; an issue is deleted as one object. Elements go before
        // their list, which is needed to reach them.
        if (object != nullptr && object->get_class_id() == zDynamicArray::class_id) {
            auto* list = static_cast<zDynamicArray*>(object);
            for (zUInt32 i = 0; i < list->length(); ++i) free_all(list->get(i));
        }
        // The root belongs to the unique_ptr, which deletes it at the end of the test; deleting it
        // here would free it twice.
        if (object != tree.get()) delete object;
    };
    free_all(tree.get());
}

}  // namespace
