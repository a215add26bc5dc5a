/*
 * Checks that the headless backend, while installed, answers show_message_box from its script
 * first and then by a fixed choice for the button set, recording the requests in order.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessMessageBoxes, RecordsBoxesAndAnswersFromScript) {
    vxp::HeadlessMessageBoxes boxes;
    // The backend is held by pointer and `boxes` is local, so the previous one is put back before
    // the test ends.
    vxp::MessageBoxBackend* previous = vxp::set_message_box_backend(&boxes);
    boxes.script(vxp::BoxChoice::retry);
    vxp::BoxRequest warn{"Warning", "text", vxp::BoxIcon::warning,
                         vxp::BoxButtons::abort_retry_ignore, true};
    EXPECT_EQ(vxp::show_message_box(warn), vxp::BoxChoice::retry);
    // Script used up: the unattended answers.
    EXPECT_EQ(vxp::show_message_box(warn), vxp::BoxChoice::ignore);
    EXPECT_EQ(vxp::show_message_box(
                  {"Information", "x", vxp::BoxIcon::information, vxp::BoxButtons::ok, false}),
              vxp::BoxChoice::ok);
    // A question goes on unattended.
    EXPECT_EQ(vxp::show_message_box(
                  {"Question", "x", vxp::BoxIcon::warning, vxp::BoxButtons::yes_no, false}),
              vxp::BoxChoice::yes);
    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_EQ(boxes.shown()[0].caption, "Warning");
    EXPECT_TRUE(boxes.shown()[0].task_modal);
    vxp::set_message_box_backend(previous);
}

}  // namespace
