/*
 * Checks, through a minimal concrete subclass, the identity that the abstract bitmap base reports
 * and its refusal to make instances of itself.
 */
#include "graphics/bitmap.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace {

class FixedBitmap : public zBitmapBase {
public:
    int get_width() const override { return 7; }
    int get_height() const override { return 3; }
};

TEST(BitmapBase, AbstractClassIdentity) {
    FixedBitmap b;
    EXPECT_EQ(b.get_class_id(), 257);
    EXPECT_TRUE(b.get_class_name() == zString("zBitmapBase"));
    EXPECT_TRUE(b.is_kind_of(3));
    const zBitmapBase& base = b;
    EXPECT_EQ(base.get_width(), 7);
    EXPECT_EQ(base.get_height(), 3);
    // Both arguments must throw. Should a call return instead, the delete frees the object before
    // FAIL reports it and leaves the test.
    for (int copy : {0, 1}) {
        try {
            delete b.new_instance(copy);
            FAIL() << "new_instance returned";
        } catch (const zSimpleEx& e) {
            EXPECT_TRUE(
                e.get_message() ==
                zString("zBitmapBase - new_instance cannot be called for an abstract class!"));
            EXPECT_EQ(e.get_severity(), 4);
        }
    }
}

}  // namespace
