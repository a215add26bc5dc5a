// The sample archive on five disc folders (mkarchive --layout cds), checked against the flat
// archive of the same seed and against its own browse tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/tests/generated_archive.h"
#include "tools/tests/test_support.h"

namespace archive_test {
namespace {

namespace fs = std::filesystem;

struct Leaf {
    std::string document;
    int cd;
};

// Every issue leaf of browse.db, at any depth.
void collect_leaves(const Block& node, std::vector<Leaf>& leaves) {
    for (const Block& child : node.children) {
        if (child.class_id == 18003)
            leaves.push_back({child.children.at(1).text, child.children.at(3).value});
        else if (child.class_id == 18)
            collect_leaves(child, leaves);
    }
}

std::vector<Leaf> browse_leaves(const fs::path& dir) {
    const std::string db = read_file(dir / "browse.db");
    std::vector<Leaf> leaves;
    collect_leaves(read_block(db, 4, db.size()), leaves);
    return leaves;
}

// The PDFs under a folder, by path relative to it.
std::set<std::string> pdfs_under(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".pdf")
            found.insert(fs::relative(e.path(), dir).string());
    return found;
}

// The documents a tiny archive on discs has: the flat one's (the manual, 1, 2 and 100101) and
// those either side of each change of CD.
const std::map<std::string, std::string> tiny_disc_documents = {
    {"CD1/Mags/Manual.pdf", "Manual.pdf"},
    {"CD1/Mags/Vlxq001.pdf", "Vlxq001.pdf"},
    {"CD1/Mags/Vlxq002.pdf", "Vlxq002.pdf"},
    {"CD1/Mags/Qvnx101.pdf", "Qvnx101.pdf"},
    {"CD1/Mags/Vlxq080.pdf", ""},
    {"CD1/Mags/Qvnx202.pdf", ""},
    {"CD2/Mags/Vlxq081.pdf", ""},
    {"CD2/Mags/Vlxq140.pdf", ""},
    {"CD3/Mags/Vlxq141.pdf", ""},
    {"CD3/Mags/Vlxq188.pdf", ""},
    {"CD4/Mags/Vlxq189.pdf", ""},
    {"CD4/Mags/Vlxq236.pdf", ""},
    {"CD5/Mags/Vlxq237.pdf", ""},
    {"CD5/Mags/Vlxq250.pdf", ""},
};

class DiscLayout : public ::testing::Test {
protected:
    void SetUp() override {
        discs = generated_archive::tiny_cd_archive();
        flat = generated_archive::tiny_archive();
        ASSERT_FALSE(discs.empty());
        ASSERT_FALSE(flat.empty());
    }
    fs::path discs, flat;
};

TEST_F(DiscLayout, KeepsTheIndexBrowseTreeAndCoversOfTheSameSeed) {
    for (const char* name : {"VXSearch.issues", "VXSearch.symbols", "browse.db", "groundtruth.txt"})
        EXPECT_TRUE(read_file(discs / name) == read_file(flat / name)) << name << " differs";
    std::set<std::string> covers;
    for (const auto& e : fs::directory_iterator(flat / "covers")) {
        const std::string name = e.path().filename().string();
        covers.insert(name);
        EXPECT_TRUE(read_file(e.path()) == read_file(discs / "covers" / name)) << name;
    }
    EXPECT_EQ(covers.size(), 258u);
    // The documents both archives have are the same bytes.
    for (const auto& [on_disc, in_flat] : tiny_disc_documents) {
        if (in_flat.empty()) continue;
        EXPECT_TRUE(read_file(discs / on_disc) == read_file(flat / in_flat)) << on_disc;
    }
}

TEST_F(DiscLayout, EveryDocumentLiesOnTheCdItsLeafNames) {
    std::set<std::string> want;
    for (const auto& entry : tiny_disc_documents) want.insert(entry.first);
    EXPECT_EQ(pdfs_under(discs), want);

    // Each leaf's document is on its own CD's folder and nowhere else.
    const std::vector<Leaf> leaves = browse_leaves(discs);
    ASSERT_EQ(leaves.size(), 258u);
    std::set<std::string> named;
    for (const Leaf& leaf : leaves) {
        SCOPED_TRACE(leaf.document);
        ASSERT_GE(leaf.cd, 1);
        ASSERT_LE(leaf.cd, 5);
        const std::string on_disc = "CD" + std::to_string(leaf.cd) + "/Mags/" + leaf.document;
        EXPECT_EQ(fs::exists(discs / on_disc), want.count(on_disc) == 1);
        named.insert(on_disc);
    }
    for (const std::string& file : want) EXPECT_TRUE(named.count(file)) << file << " is no leaf";

    // Each disc folder is a disc's root with its Mags folder, and holds a document.
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(discs))
        if (e.is_directory()) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"CD1", "CD2", "CD3", "CD4", "CD5", "covers"}));
}

TEST_F(DiscLayout, DocumentsOnLaterDiscsAgreeWithTheIndex) {
    std::map<uint32_t, size_t> pages;
    for (const Issue& is : read_issues(read_file(discs / "VXSearch.issues")))
        pages[is.number] = is.page_starts.size();
    const fs::path scratch = make_temp_dir("mkarchive-discs");
    for (const auto& [on_disc, in_flat] : tiny_disc_documents) {
        if (!in_flat.empty()) continue;
        SCOPED_TRACE(on_disc);
        const std::string name = fs::path(on_disc).filename().string();
        const uint32_t n = static_cast<uint32_t>(std::stoul(name.substr(4, 3)));
        const uint32_t number = name[0] == 'Q' ? 100000 + n : n;
        RunResult r = run({"pdfinfo", (discs / on_disc).string()}, scratch);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Pages:           " + std::to_string(pages.at(number)) + "\n"),
                  std::string::npos)
            << r.out;
    }
    fs::remove_all(scratch);
}

// Output made over an earlier run of the other layout holds only the new layout's documents.
TEST(DiscLayoutSwitch, LeavesNoDocumentOfTheOtherLayout) {
    const fs::path scratch = make_temp_dir("mkarchive-switch");
    const fs::path out = scratch / "out";
    auto make = [&](const char* layout) {
        RunResult r = run({mkarchive_path(), "--out", out.string(), "--size", "tiny", "--seed",
                           generated_archive::archive_seed, "--layout", layout},
                          scratch);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    make("flat");
    EXPECT_EQ(pdfs_under(out).size(), 4u);
    make("cds");
    std::set<std::string> want;
    for (const auto& entry : tiny_disc_documents) want.insert(entry.first);
    EXPECT_EQ(pdfs_under(out), want);
    make("flat");
    EXPECT_EQ(pdfs_under(out),
              (std::set<std::string>{"Manual.pdf", "Qvnx101.pdf", "Vlxq001.pdf", "Vlxq002.pdf"}));
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace archive_test
