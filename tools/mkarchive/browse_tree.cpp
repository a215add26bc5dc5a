/*
 * Builds the tree as nested strings, leaves first, and wraps the finished root in a data file.
 * Documents are looked up by number, so their order in the plan does not affect the tree. Array
 * elements have no field names: a node's label must be pushed before its children.
 */
#include "tools/mkarchive/browse_tree.h"

#include <map>

#include "tools/mkarchive/block_writer.h"
#include "tools/mkarchive/issue_numbers.h"

namespace mkarchive {
namespace {

std::string leaf(const DocumentPlan& doc) {
    const std::string name = issue_long_title(doc.number);
    const std::string date = issue_date(doc.number);
    std::vector<std::string> articles;
    for (const ArticlePlan& a : doc.articles)
        articles.push_back(article_block(a.title, name, a.first_page, date));
    return issue_block(name, issue_file_name(doc.number), cover_picture_name(doc.number),
                       static_cast<int32_t>(issue_cd(doc.number)), articles);
}

}  // namespace

std::string browse_db(const ArchivePlan& plan) {
    std::map<uint32_t, const DocumentPlan*> by_number;
    // The map points into plan, which must outlive it; its ascending keys also put the sister
    // issues in number order.
    for (const DocumentPlan& d : plan.documents) by_number[d.number] = &d;

    std::vector<std::string> root = {string_block("Vellix Archive"),
                                     leaf(*by_number.at(kManualNumber))};
    for (uint32_t cd = 1; cd <= 5; ++cd) {
        std::vector<std::string> node = {string_block(cd_label(cd))};
        for (const YearGroup& g : year_groups()) {
            // A year group is placed whole, by the CD of its first issue.
            if (issue_cd(g.first) != cd) continue;
            std::vector<std::string> year = {string_block(std::to_string(g.year))};
            for (uint32_t n = g.first; n <= g.last; ++n) year.push_back(leaf(*by_number.at(n)));
            node.push_back(array_block(year));
        }
        if (cd == 1) {
            std::vector<std::string> sister = {string_block("The Quenfold Review")};
            for (const auto& [number, doc] : by_number)
                if (is_sister(number)) sister.push_back(leaf(*doc));
            node.push_back(array_block(sister));
        }
        root.push_back(array_block(node));
    }
    return data_file(array_block(root));
}

}  // namespace mkarchive
