#pragma once
// Checks of a tree's rows as a user sees them: each latch centred on its centre and ending
// before its row's picture or label, each picture ending before its label.

#include <gtest/gtest.h>

#include <string>

#include "gadgets/tree.h"
#include "ui/text.h"

namespace tree_rows_check {

// Answers how many rows had a latch or a picture, so that a caller can see the check bit.
inline int expect_side_by_side(zTree& tree) {
    int decorated = 0;
    for (zTreeItem* r : tree.get_shown_records()) {
        const std::string name(r->label.c_str(), r->label.length());
        const int group_left = r->row_x + 3;
        int content_left = group_left;
        if (r->picture != nullptr) {
            ++decorated;
            EXPECT_GT(r->picture->get_width(), 0) << name;
            content_left = group_left + r->picture->get_x();
            if (r->text != nullptr) {
                EXPECT_GT(r->text->get_x(), r->picture->get_x() + r->picture->get_width())
                    << name << ": the label starts after its picture";
            }
        } else if (r->text != nullptr) {
            content_left = group_left + r->text->get_x();
        }
        if (!r->has_subitems) continue;
        ++decorated;
        const int latch_width = tree.get_latch_width(r->item);
        EXPECT_EQ(r->latch_x, r->latch_centre_x - latch_width / 2) << name;
        EXPECT_LE(r->latch_x + latch_width, content_left)
            << name << ": the latch ends before the row's picture or label";
    }
    return decorated;
}

}  // namespace tree_rows_check
