/*
 * Checks the reading order of issues built in two ways, from the loaded search index and from the
 * browse tree, against a hand-written list and the engine's own next and previous steps. The
 * fixture loads the generated archive once for its suite, and its tests share that engine while
 * building their own order objects. The browse tree is read from disk with a block converter that
 * has to be registered before the conversion. The last two tests build small trees by hand and
 * need no archive. Trees are held through a deleter that walks them, so a tree must be free of
 * loops when it goes.
 */
#include "app/archive_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/issue_files.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "archive/tests/file_system_scope.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// The length is passed along, so a zero byte inside the text is kept and takes part in
// comparisons.
std::string s(const zString& text) {
    return std::string(text.c_str(), text.length());
}

// The reading order written out: the sister magazine, then the main magazine.
std::vector<zUInt32> reading_order() {
    // Seven sister issues, five of volume 1 and two of volume 2, and then 1 to 250 make the 257
    // entries the tests expect.
    std::vector<zUInt32> order = {100101, 100102, 100103, 100104, 100105, 100201, 100202};
    for (zUInt32 n = 1; n <= 250; ++n) order.push_back(n);
    return order;
}

// Fits the record converter to the callback signature; the third argument is not needed.
zObjectBase* convert(const zDataBlock& block, bool* handled, zDataBlockFunc*) {
    return zVellixArchive::convert_record_block(block, handled);
}

// Deletes children before their array and descends into arrays alone, since other nodes have no
// children here. Null is accepted. An array reachable by two paths would be deleted twice, and one
// that holds itself would recurse without end.
void delete_tree(zObjectBase* node) {
    if (node != nullptr && node->get_class_id() == zDynamicArray::class_id) {
        auto* array = static_cast<zDynamicArray*>(node);
        for (zUInt32 i = 0; i < array->length(); ++i) delete_tree((*array)[i]);
    }
    delete node;
}

// Lets a unique_ptr free the nodes below the root as well as the root.
struct TreeDeleter {
    void operator()(zDynamicArray* root) const { delete_tree(root); }
};
using Tree = std::unique_ptr<zDynamicArray, TreeDeleter>;

// browse.db's root node, its leaves rebuilt as the application does.
Tree read_browse_tree(const fs::path& file) {
    // A static local is initialised once, so repeated calls do not register the converter again.
    // It has to be in place before the block is turned into objects below.
    static const bool converter = [] {
        add_block_converter(new zDataBlockFunc(&convert));
        return true;
    }();
    (void)converter;
    const std::string bytes = archive_test::read_file(file);
    EXPECT_GT(bytes.size(), 12u);
    // The block starts four bytes into the file, so the pointer moves on by 4 and the length
    // shrinks by 4. The bytes are declared first and so outlive the block.
    zDataBlock block(bytes.data() + 4, false, static_cast<zUInt32>(bytes.size() - 4), false);
    bool converted = false;
    zObjectBase* root = block.to_object_new(&converted);
    EXPECT_NE(root, nullptr);
    // A root that is null or no array is freed and replaced by an empty array, so callers can
    // dereference the result without a check.
    if (root == nullptr || root->get_class_id() != zDynamicArray::class_id) {
        delete_tree(root);
        return Tree(new zDynamicArray);
    }
    return Tree(static_cast<zDynamicArray*>(root));
}

// The members are static because loading the index once serves all the tests of the suite.
class ArchiveOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fs::path(generated_archive::tiny_cd_archive());
        ASSERT_FALSE(dir->empty());
        // The scope is created before the engine and deleted after it, so it is in place while the
        // engine loads and for as long as the engine lives.
        files = new index_files::FileSystemScope;
        // A load error becomes a fatal failure with the engine's own message, and the engine
        // pointer stays null.
        try {
            engine = new zVXSearchEngine(zString((dir->string() + "/").c_str()), nullptr);
        } catch (const zSimpleEx& e) {
            FAIL() << "the index does not load: " << e.get_message().c_str();
        }
    }
    // Deletes in reverse order of creation. Pointers left null by a failed set-up are harmless to
    // delete, and resetting them lets a repeated run of the suite start afresh.
    static void TearDownTestSuite() {
        delete engine;
        delete files;
        delete dir;
        engine = nullptr;
        files = nullptr;
        dir = nullptr;
    }
    static fs::path* dir;
    static index_files::FileSystemScope* files;
    static zVXSearchEngine* engine;
};

fs::path* ArchiveOrder::dir = nullptr;
index_files::FileSystemScope* ArchiveOrder::files = nullptr;
zVXSearchEngine* ArchiveOrder::engine = nullptr;

TEST_F(ArchiveOrder, StepsAcrossEveryBoundaryBothWays) {
    const zVXArchiveOrder order(*engine);
    ASSERT_EQ(order.size(), 257u);
    // 0: no step.
    const struct {
        // Zero can stand for no step because no entry of the order has the number 0.
        zUInt32 from, next, previous;
    } cases[] = {
        {100101, 100102, 0},  // the first of the archive
        {100104, 100105, 100103},
        {100105, 100201, 100104},  // volume 1 to volume 2
        {100201, 100202, 100105},
        {100202, 1, 100201},  // the sister magazine to the main
        {1, 2, 100202},
        {2, 3, 1},
        {80, 81, 79},
        {81, 82, 80},  // CD 1 to CD 2
        {140, 141, 139},
        {141, 142, 140},  // CD 2 to CD 3
        {188, 189, 187},
        {189, 190, 188},  // CD 3 to CD 4
        {236, 237, 235},
        {237, 238, 236},  // CD 4 to CD 5
        {249, 250, 248},
        {250, 0, 249},  // the last of the archive
        {0, 0, 0},      // the manual
        {251, 0, 250},
        {100106, 0, 100105},  // numbers the archive lacks
    };
    // The starting number need not be in the order: 251 has no next but still steps back to 250,
    // and 100106 likewise steps back to 100105.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const zVXOrderedIssue* next = order.next(c.from);
        const zVXOrderedIssue* previous = order.previous(c.from);
        EXPECT_EQ(next ? next->number : 0, c.next);
        EXPECT_EQ(previous ? previous->number : 0, c.previous);
        // The engine's own steps agree.
        const zVXMappedIssue* engine_next = engine->get_next_issue(c.from);
        const zVXMappedIssue* engine_previous = engine->get_previous_issue(c.from);
        EXPECT_EQ(engine_next ? engine_next->get_issue_number() : 0, c.next);
        EXPECT_EQ(engine_previous ? engine_previous->get_issue_number() : 0, c.previous);
    }
}

TEST_F(ArchiveOrder, WalksTheWholeArchiveForwardAndBack) {
    const zVXArchiveOrder order(*engine);
    const std::vector<zUInt32> want = reading_order();
    std::vector<zUInt32> forward = {want.front()}, back = {want.back()};
    // The limit of 300 lies above the 257 entries, so a faulty order that runs in a circle ends in
    // a failed comparison and not in an endless loop.
    for (const zVXOrderedIssue* i = order.next(want.front()); i && forward.size() <= 300;
         i = order.next(i->number))
        forward.push_back(i->number);
    for (const zVXOrderedIssue* i = order.previous(want.back()); i && back.size() <= 300;
         i = order.previous(i->number))
        back.insert(back.begin(), i->number);
    EXPECT_EQ(forward, want);
    EXPECT_EQ(back, want);
}

TEST_F(ArchiveOrder, TheBrowseTreeGivesTheIndexsOrderAndEachIssuesDisc) {
    const Tree tree = read_browse_tree(*dir / "browse.db");
    const zVXArchiveOrder from_tree = zVXArchiveOrder::from_browse_tree(*tree);
    const zVXArchiveOrder from_index(*engine);
    ASSERT_EQ(from_tree.size(), 257u);
    // Number 0 has no entry, although the tree may hold a leaf for the manual.
    EXPECT_EQ(from_tree.find(0), nullptr);
    for (zUInt32 n : reading_order()) {
        SCOPED_TRACE(n);
        const zVXOrderedIssue* a = from_tree.find(n);
        const zVXOrderedIssue* b = from_index.find(n);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(s(a->document), s(b->document));
        EXPECT_EQ(a->cd_number, b->cd_number);
        const zVXOrderedIssue* next = from_tree.next(n);
        const zVXOrderedIssue* index_next = from_index.next(n);
        EXPECT_EQ(next ? next->number : 0, index_next ? index_next->number : 0);
    }
    // Paging on from the last issue of each disc needs the next disc, where its document lies.
    for (zUInt32 last : {80u, 140u, 188u, 236u}) {
        SCOPED_TRACE(last);
        const zVXOrderedIssue* next = from_tree.next(last);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->cd_number, from_tree.find(last)->cd_number + 1);
        // For 80 the next issue is 81 on disc 2, so its document must be found under CD2/Mags/.
        const fs::path disc = *dir / ("CD" + std::to_string(next->cd_number)) / "Mags/";
        EXPECT_TRUE(
            vx_find_issue_file(zString(disc.string().c_str()), next->document, next->cd_number)
                .is_found());
        // The same document is looked for on the disc just finished. The result is missing, yet it
        // still carries the number of the disc that is needed, so a caller can ask for it.
        const fs::path other = *dir / ("CD" + std::to_string(next->cd_number - 1)) / "Mags/";
        const zVXIssueFile missing =
            vx_find_issue_file(zString(other.string().c_str()), next->document, next->cd_number);
        EXPECT_EQ(missing.state, zVXIssueFileState::missing);
        EXPECT_EQ(missing.cd_number, next->cd_number);
    }
}

// The order depends on the document name and the disc alone, so the other fields stay empty.
zVXIssue* leaf(const char* document, int cd) {
    return new zVXIssue("", cd, document, "", nullptr);
}

// Follows the browse tree's layout: element 0 is the label and the children come after it. The raw
// pointers are freed by the Tree that takes the root.
zDynamicArray* node(const char* label, std::vector<zObjectBase*> children) {
    auto* array = new zDynamicArray;
    array->add(new zString(label));
    for (zObjectBase* child : children) array->add(child);
    return array;
}

TEST(ArchiveOrderTree, LeavesOutWhatNoDocumentCanBeOpenedFor) {
    Tree root(
        node("Vellix Archive",
             {leaf("Manual.pdf", 1),
              node("CD 1", {node("1976", {leaf("Vlxq001.pdf", 1), leaf("Vlxq002.pdf", 1),
                                          leaf("../Vlxq003.pdf", 1), leaf("/tmp/Vlxq004.pdf", 1),
                                          leaf("C:\\Mags\\Vlxq005.pdf", 1), leaf("Vlxq006.pdf", 1),
                                          leaf("", 1), leaf("vlxq002.pdf", 5)}),
                            node("The Quenfold Review", {leaf("Qvnx202.pdf", 1)})})}));
    const zVXArchiveOrder order = zVXArchiveOrder::from_browse_tree(*root);
    // Ten leaves give four entries: 1, 2, 6 and 100202. The manual, the three names with a path in
    // them, the empty name and the second leaf for number 2 add nothing.
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(order.find(0), nullptr);
    EXPECT_EQ(order.next(0), nullptr);
    // The first leaf of a number counts.
    ASSERT_NE(order.find(2), nullptr);
    EXPECT_EQ(s(order.find(2)->document), "Vlxq002.pdf");
    // The later vlxq002.pdf also counts as number 2 despite its small letters, and its disc 5 must
    // not replace disc 1.
    EXPECT_EQ(order.find(2)->cd_number, 1);
    // Refused leaves are holes in the order: no step across them.
    EXPECT_EQ(order.next(2), nullptr);
    // Documents 3, 4 and 5 were refused, so 6 finds no 5 before it, even though 2 is the nearest
    // accepted leaf in front.
    EXPECT_EQ(order.previous(6), nullptr);
    ASSERT_NE(order.previous(1), nullptr);
    // The sister magazine goes before the main one whatever their places in the tree, where it
    // comes last here.
    EXPECT_EQ(order.previous(1)->number, 100202u);
    EXPECT_EQ(order.next(100202)->number, 1u);
}

TEST(ArchiveOrderTree, ANodeThatHoldsItselfIsWalkedOnce) {
    zDynamicArray* years = node("1976", {leaf("Vlxq001.pdf", 1)});
    Tree root(node("Vellix Archive", {years}));
    // The array now holds its label, the first leaf, the root that contains it, and then the
    // second leaf. The second leaf shows that the walk goes on after it meets the loop.
    years->add(root.get());
    years->add(leaf("Vlxq002.pdf", 1));
    const zVXArchiveOrder order = zVXArchiveOrder::from_browse_tree(*root);
    EXPECT_EQ(order.size(), 2u);
    // Index 2 is the root added above; taking it out leaves a plain tree that can be deleted.
    years->pop(2);  // the tree's deleter would follow the loop
}

}  // namespace
