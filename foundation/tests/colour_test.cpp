/*
 * Pins down zColour as three components plus a validity flag kept apart from them, so black made
 * from components differs from a default colour. Nearly every test hands its colours to one
 * helper, which compares the flag and the three components together. System colours are checked
 * twice against one table, as static members and through lookup by index.
 */
#include "foundation/colour.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/class_registry.h"
#include "foundation/string.h"

namespace {

void expect_colour(const zColour& c, bool valid, int red, int green, int blue) {
    EXPECT_EQ(c.is_valid(), valid);
    EXPECT_EQ(c.get_red(), red);
    EXPECT_EQ(c.get_green(), green);
    EXPECT_EQ(c.get_blue(), blue);
}

TEST(Colour, MadeFromComponentsIsValidEvenWhenBlack) {
    expect_colour(zColour(0, 0, 0), true, 0, 0, 0);
    expect_colour(zColour(255, 128, 1), true, 255, 128, 1);
}

TEST(Colour, DefaultIsBlackAndNotValid) {
    expect_colour(zColour(), false, 0, 0, 0);
}

TEST(Colour, CopyKeepsAllFourBytes) {
    zColour original(10, 20, 30);
    zColour copy(original);
    expect_colour(copy, true, 10, 20, 30);
    zColour invalid;
    copy = invalid;
    expect_colour(copy, false, 0, 0, 0);
}

TEST(Colour, NewInstanceCopiesOnlyWithOne) {
    zColour original(1, 2, 3);
    // Only 1 copies. The arguments 0, 2 and -1 must each give a default colour, not valid and with
    // components 0.
    for (int arg : {1, 0, 2, -1}) {
        std::unique_ptr<zObjectBase> made(original.new_instance(arg));
        // Asserted before the static_cast below, which is undefined behaviour if the object is not
        // a zColour.
        ASSERT_EQ(made->get_class_id(), zColour::class_id);
        const zColour& c = static_cast<const zColour&>(*made);
        if (arg == 1) {
            expect_colour(c, true, 1, 2, 3);
        } else {
            expect_colour(c, false, 0, 0, 0);
        }
    }
}

TEST(Colour, ClassIdentity) {
    zColour c;
    EXPECT_EQ(c.get_class_id(), 238);
    EXPECT_TRUE(c.get_class_name() == zString("zColour"));
    EXPECT_TRUE(c.is_kind_of(3));
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(238, 3));
}

struct SystemCase {
    const zColour* colour;
    int index;
    int red, green, blue;
};

TEST(Colour, SystemColoursComeFromTheFixedTable) {
    const SystemCase cases[] = {
        {&zColour::desktop_colour, 1, 0, 128, 128},
        {&zColour::window_text_colour, 8, 0, 0, 0},
        {&zColour::window_colour, 5, 255, 255, 255},
        {&zColour::button_highlight_colour, 20, 255, 255, 255},
        {&zColour::button_shadow_colour, 16, 128, 128, 128},
        {&zColour::highlight_colour, 13, 0, 0, 128},
        {&zColour::button_face_colour, 15, 192, 192, 192},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.index);
        expect_colour(*c.colour, true, c.red, c.green, c.blue);
        expect_colour(zColour::get_system_colour(c.index), true, c.red, c.green, c.blue);
    }
    // Index 2 is not among the cases above. The lookup answers it with the invalid default colour,
    // so callers can tell it from a real black.
    expect_colour(zColour::get_system_colour(2), false, 0, 0, 0);
}

}  // namespace
