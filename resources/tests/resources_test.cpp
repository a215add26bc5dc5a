/*
 * Looks up resources built into the program, checking that the listed sounds begin like WAVE files
 * and that an id counts only together with its kind.
 */
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Resources, EveryCarriedSoundIsAWave) {
    const std::uint16_t carried[] = {129, 130, 117, 125, 127, 119, 118, 124, 123,
                                     122, 120, 141, 142, 143, 144, 146, 147};
    for (std::uint16_t id : carried) {
        const unsigned char* data = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(find_resource(zResourceKind::wave, id, &data, &size)) << id;
        // More than 44 bytes also keeps the reads below, which end at byte 11, inside the
        // resource.
        ASSERT_GT(size, 44u) << id;
        EXPECT_EQ(0, std::memcmp(data, "RIFF", 4)) << id;
        // Bytes 4 to 7 are skipped: they hold the RIFF size, which differs by file.
        EXPECT_EQ(0, std::memcmp(data + 8, "WAVE", 4)) << id;
    }
}

TEST(Resources, NothingForAnIdOrKindNotCarried) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_FALSE(find_resource(zResourceKind::wave, 126, &data, &size));
    // A cursor id is not a sound.
    EXPECT_FALSE(find_resource(zResourceKind::wave, 150, &data, &size));
    EXPECT_TRUE(find_resource(zResourceKind::cursor, 150, &data, &size));
    EXPECT_TRUE(find_resource(zResourceKind::cursor, 151, &data, &size));
    EXPECT_TRUE(find_resource(zResourceKind::icon, 101, &data, &size));
}
