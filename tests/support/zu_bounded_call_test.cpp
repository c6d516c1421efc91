// The deadline guard of calls that a fault could block: a call that ends is
// let be; one blocked opening a FIFO fails the test and is released.
#include "zu_bounded_call.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

TEST(BoundedCall, ACallThatEndsPasses)
{
    int calls = 0;
    EXPECT_TRUE(zutest::endsWithin(60000, {}, [&] { ++calls; }));
    EXPECT_EQ(1, calls);
}

TEST(BoundedCall, ACallBlockedOnAFifoFailsAndIsReleased)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    bool answer = true;
    size_t read = 1;
    // Blocks in the open until a writer comes, then reads the end of file.
    EXPECT_NONFATAL_FAILURE(answer = zutest::endsWithin(200, {fifo},
                                                        [&] {
                                                            FILE* f = fopen(fifo.c_str(), "r");
                                                            char c;
                                                            read = f ? fread(&c, 1, 1, f) : 1;
                                                            if (f)
                                                                fclose(f);
                                                        }),
                            "did not end within 200 ms");
    EXPECT_FALSE(answer);
    EXPECT_EQ(0u, read);
    EXPECT_NONFATAL_FAILURE(zutest::endsWithin(60000, {}, [] { throw std::runtime_error("broken"); }),
                            "the call raised: broken");
    zutest::removeTree(dir);
}

}  // namespace
