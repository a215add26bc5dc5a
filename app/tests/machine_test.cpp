/*
 * Feeds fixed text in the form of Linux's memory and mount tables to two parsers, so no result
 * depends on the machine. The memory parser fills a status and answers whether it found a figure;
 * the optical one returns a mount folder or an empty string.
 */
#include "app/machine.h"

#include <gtest/gtest.h>

namespace {

TEST(Machine, MemoryFiguresAreSummedInSixtyFourBits) {
    zVXMemoryStatus status;
    ASSERT_TRUE(
        vx_parse_meminfo("MemTotal: 16000000 kB\nMemFree: 100 kB\n"
                         "MemAvailable: 6291456 kB\nSwapTotal: 1 kB\n"
                         "SwapFree: 4194304 kB\n",
                         &status));
    // MemAvailable wins over the 100 kB of MemFree: 6291456 * 1024 = 6442450944 bytes.
    EXPECT_EQ(6442450944ull, status.physical);
    EXPECT_EQ(4294967296ull, status.swap);
    // In 32 bits the sum would wrap to 2 GB; past 4 GB it must stay past it.
    EXPECT_EQ(10737418240ull, status.physical + status.swap);
}

TEST(Machine, MemoryWithoutAvailableFallsBackToFree) {
    zVXMemoryStatus status;
    ASSERT_TRUE(vx_parse_meminfo("MemFree: 2048 kB\n", &status));
    EXPECT_EQ(2097152ull, status.physical);
    EXPECT_EQ(0ull, status.swap);
    EXPECT_FALSE(vx_parse_meminfo("nothing here\n", &status));
    EXPECT_FALSE(vx_parse_meminfo("", &status));
}

TEST(Machine, FirstOpticalDrive) {
    struct Case {
        const char* mountinfo;
        const char* root;
    };
    // Either an iso9660 or udf file system or a /dev/sr device is enough, and the first such line
    // wins. The answer gets a closing slash, and octal escapes are undone: \040 becomes a space.
    const Case cases[] = {
        {"", ""},
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n", ""},
        {"22 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw\n"
         "41 22 11:0 / /media/cdrom rw,nosuid shared:9 master:2 - iso9660 /dev/sr0 ro\n"
         "42 22 11:1 / /media/other rw - udf /dev/sr1 ro\n",
         "/media/cdrom/"},
        {"41 22 11:0 / /mnt/dvd rw - udf /dev/loop3 ro\n", "/mnt/dvd/"},
        {"41 22 11:0 / /mnt/disc rw - fuseblk /dev/sr0 ro\n", "/mnt/disc/"},
        {"41 22 11:0 / /media/my\\040disc\\134x rw - iso9660 /dev/sr0 ro\n", "/media/my disc\\x/"},
        // Cut-off lines are skipped, not read past.
        {"41 22 11:0 / /mnt/a rw - iso9660\n42 22 / /mnt\n", ""},
        {"- iso9660 /dev/sr0\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.root, vx_parse_optical_root(c.mountinfo)) << c.mountinfo;
}

}  // namespace
