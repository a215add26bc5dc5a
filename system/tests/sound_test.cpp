/*
 * Checks when zMsSound reports that it played, for sounds found by resource id and for sounds read
 * from files. Resource ids go through the installed lookup, which the fixture replaces with
 * test_lookup and puts back afterwards. Successful plays are read back from vxp::played_sounds(),
 * a record shared by the tests and therefore cleared before each one.
 */
#include "system/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/audio.h"

namespace {

// A minimal WAVE sound: 8-bit mono, four samples.
std::vector<unsigned char> tiny_wave() {
    const unsigned char bytes[] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E',
                                   'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                   0x40, 0x1f, 0,   0,   0x40, 0x1f, 0, 0, 1,   0,   8,   0,
                                   'd',  'a',  't', 'a', 4,    0,    0, 0, 128, 130, 126, 128};
    // Two pointers cannot be taken as byte values, so the braces select the range constructor and
    // copy the 48 bytes.
    return {bytes, bytes + sizeof bytes};
}

const std::vector<unsigned char>& carried_wave() {
    // Static, because test_lookup hands out a pointer into this vector that must stay valid after
    // it returns.
    static const std::vector<unsigned char> wave = tiny_wave();
    return wave;
}

// The program carries 129 and 141; a truncated 142 is not a sound.
bool test_lookup(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    if (id != 129 && id != 141 && id != 142) return false;
    *data = carried_wave().data();
    *size = static_cast<std::uint32_t>(id == 142 ? 30 : carried_wave().size());
    // The lookup also succeeds for 142, but with 30 of the 48 bytes. So it is play() that has to
    // notice the cut.
    return true;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setter returns the lookup it replaces, which is kept for TearDown.
        previous_ = set_wave_lookup(&test_lookup);
        vxp::clear_played_sounds();
    }
    void TearDown() override { set_wave_lookup(previous_); }
    zWaveLookup previous_ = nullptr;
};

TEST_F(SoundTest, ResourcesPlayOnlyWhenCarriedAndWhole) {
    struct Case {
        std::uint16_t id;
        bool plays;
    };
    // The ids 126 and 150 are refused by the lookup, while 142 is found and then rejected for its
    // data.
    const Case cases[] = {{129, true}, {141, true}, {126, false}, {142, false}, {150, false}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(c.plays, zMsSound(c.id).play()) << c.id;
        if (c.plays) expected.push_back("resource " + std::to_string(c.id));
    }
    EXPECT_EQ(expected, vxp::played_sounds());
}

TEST_F(SoundTest, NoLookupMeansNoSound) {
    set_wave_lookup(nullptr);
    EXPECT_FALSE(zMsSound(129).play());
    EXPECT_TRUE(vxp::played_sounds().empty());
}

TEST_F(SoundTest, FilesPlayWhenTheyAreWaveSounds) {
    const std::string good = ::testing::TempDir() + "sound_test_good.wav";
    const std::string bad = ::testing::TempDir() + "sound_test_bad.wav";
    FILE* f = std::fopen(good.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(carried_wave().data(), 1, carried_wave().size(), f);
    std::fclose(f);
    f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    // The opening marks of a WAVE file are there but no usable sound follows, so checking the
    // marks alone would not be enough.
    std::fputs("RIFF....WAVEjunk", f);
    std::fclose(f);

    EXPECT_TRUE(zMsSound(zString(good.c_str())).play());
    EXPECT_FALSE(zMsSound(zString(bad.c_str())).play());
    EXPECT_FALSE(zMsSound(zString((good + ".missing").c_str())).play());
    EXPECT_FALSE(zMsSound(zString()).play());
    // Three of the four attempts fail and must leave nothing in the record.
    EXPECT_EQ(std::vector<std::string>{"file " + good}, vxp::played_sounds());
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST_F(SoundTest, NewInstanceCopiesOrFails) {
    const zMsSound sound(143);
    zObjectBase* copy = sound.new_instance(1);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(143, static_cast<zMsSound*>(copy)->get_resource_id());
    EXPECT_EQ(125, copy->get_class_id());
    delete copy;
    try {
        sound.new_instance(0);
        FAIL() << "no exception";
    } catch (const zSimpleEx& e) {
        // Without data there is no sound to build, so 0 throws where 1 gives a copy with the same
        // id.
        EXPECT_STREQ("zMsSound - data in new_instance not allocated", e.get_message().c_str());
        EXPECT_EQ(3, e.get_severity());
    }
}

}  // namespace
