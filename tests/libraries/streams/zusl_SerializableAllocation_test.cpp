// A record file is read as its header says: a large file of another kind, or
// one that states more than it holds, is refused without its size in memory,
// and bytes after the payload cost nothing. Counting allocations replaces the
// global operator new: a program of its own.
#include "zusl_Serializable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zu_heap_counter.h"
#include "zu_test_support.h"
#include "zutl_Integer.h"

namespace {

const uint32_t kMiB = 1u << 20;

TEST(SerializableFileAllocation, AllocatesOnlyThePayloadItsHeaderStates)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> head;  // the file's first bytes; zeros follow up to size
        uint32_t size;
        bool read;
        uint64_t maxBytes;  // what fromFile may allocate
    } const cases[] = {
        // A Double's record (id 505) read as an Integer (504).
        {"foreign type id", {0xF9, 0x01, 0x00, 0x00, 0x10, 0x00}, 6 + kMiB, false, 0},
        {"stated length beyond the file", {0xF8, 0x01, 0x00, 0x00, 0x20, 0x00}, 6 + kMiB, false, 0},
        {"zeros, as a firmware image", {}, kMiB, false, 0},
        {"bytes after the payload", {0xF8, 0x01, 0x04, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}, 10 + kMiB, true, 64},
    };
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/model.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(c.head.size()), write(fd, c.head.data(), c.head.size()));
        ASSERT_EQ(0, ftruncate(fd, c.size));
        close(fd);

        zutl::Integer value(3);
        const uint64_t before = zutest::threadHeapBytes();
        const bool read = value.fromFile(path.c_str());
        const uint64_t allocated = zutest::threadHeapBytes() - before;
        EXPECT_EQ(c.read, read);
        EXPECT_EQ(c.read ? 9 : 3, value);
        EXPECT_LE(allocated, c.maxBytes);
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
