/*
 * Checks that WholeFile opens a path only when it names a regular file no larger than the given
 * bound, reports its size, and copies its bytes into a caller buffer with readInto. A failed open
 * leaves the object at size zero, and a later readInto then fails without writing.
 */
#include "zutl_WholeFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zu_test_support.h"

namespace {

TEST(WholeFileTest, ReadsARegularFileWithinTheBound)
{
    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/five.bin";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite("\x01\x02\x03\x04\x05", 1, 5, f);
    fclose(f);

    zutl::WholeFile file;
    ASSERT_TRUE(file.open(path.c_str(), 5));
    ASSERT_EQ(5u, file.size());
    std::vector<unsigned char> bytes(5);
    ASSERT_TRUE(file.readInto(bytes.data()));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5}), bytes);

    zutl::WholeFile tooBig;
    // The file holds 5 bytes, so a bound of 4 must refuse it and leave the size at 0.
    EXPECT_FALSE(tooBig.open(path.c_str(), 4));
    EXPECT_EQ(0u, tooBig.size());
    remove(path.c_str());
    rmdir(dir.c_str());
}

// A FIFO without a writer used to block the open for ever; a device or a
// folder is no whole file either.
TEST(WholeFileTest, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    const std::string dir = zutest::makeTempDir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const char* const paths[] = {fifo.c_str(), dir.c_str(), "/dev/null", "/dev/zero", nullptr};
    for (const char* path : paths) {
        zutl::WholeFile file;
        // The bound is the largest possible, so only the kind of path, or the null path, can cause
        // the refusal.
        EXPECT_FALSE(file.open(path, UINT32_MAX)) << (path ? path : "(null)");
        unsigned char byte = 7;
        // After a failed open, readInto answers false and leaves the sentinel 7 in place.
        EXPECT_FALSE(file.readInto(&byte));
        EXPECT_EQ(7, byte);
    }
    remove(fifo.c_str());
    rmdir(dir.c_str());
}

}  // namespace
