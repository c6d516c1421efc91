// The deadline guard of calls that a fault could block: a call that ends is
// let be; one blocked opening a FIFO, to read or to write, fails the test and
// is released.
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
    // Each blocks in the open until a partner comes: the reader then reads the
    // end of file, the writer's bytes are taken (no SIGPIPE).
    struct Case {
        const char* mode;
        size_t expected;
    };
    const Case cases[] = {{"r", 0}, {"w", 5}};
    for (const Case& c : cases) {
        bool answer = true;
        size_t moved = 99;
        EXPECT_NONFATAL_FAILURE(answer = zutest::endsWithin(200, {fifo},
                                                            [&] {
                                                                FILE* f = fopen(fifo.c_str(), c.mode);
                                                                if (!f)
                                                                    return;
                                                                char bytes[5] = {'l', 'i', 'n', 'e', '\n'};
                                                                moved = c.mode[0] == 'r' ? fread(bytes, 1, 1, f)
                                                                                         : fwrite(bytes, 1, 5, f);
                                                                fclose(f);
                                                            }),
                                "did not end within 200 ms");
        EXPECT_FALSE(answer) << c.mode;
        EXPECT_EQ(c.expected, moved) << c.mode;
    }
    EXPECT_NONFATAL_FAILURE(zutest::endsWithin(60000, {}, [] { throw std::runtime_error("broken"); }),
                            "the call raised: broken");
    zutest::removeTree(dir);
}

}  // namespace
