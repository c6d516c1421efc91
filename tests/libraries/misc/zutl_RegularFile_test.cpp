/*
 * Checks zutl::openRegularFile, which opens a path with the given flags and fills a stat
 * structure. Through its last argument it reports whether the path was refused for not being a
 * regular file. A regular file opens blocking, with close-on-exec, and honours append and create.
 * FIFOs, directories and a link to a device return -1 with that flag set, while a missing path, a
 * file in a missing folder and null return -1 with it clear.
 */
#include "zutl_RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "zu_bounded_call.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

// Generous under the emulator; an open that waits on a FIFO never ends.
const int kPromptMs = 10000;

TEST(RegularFileTest, OpensARegularFileBlockingAndClosedOnExec)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/three";
    ASSERT_TRUE(zutest::writeTextFile(path, "abc"));
    struct stat info;
    // Starts true so the check below sees the call clear it.
    bool notRegular = true;
    const int fd = zutl::openRegularFile(path.c_str(), O_WRONLY | O_APPEND, info, &notRegular);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(notRegular);
    // info describes the opened file: three bytes from "abc".
    EXPECT_EQ(3, info.st_size);
    // The descriptor is handed back in blocking mode.
    EXPECT_EQ(0, fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
    // With O_APPEND the byte lands after "abc", giving "abcd" below.
    EXPECT_EQ(1, write(fd, "d", 1));
    close(fd);
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(path, text));
    EXPECT_EQ("abcd", text);

    const std::string created = dir + "/created";
    const int made = zutl::openRegularFile(created.c_str(), O_WRONLY | O_CREAT, info, &notRegular);
    ASSERT_GE(made, 0);
    // A file created by the call reports size 0.
    EXPECT_EQ(0, info.st_size);
    close(made);
    EXPECT_EQ(0, access(created.c_str(), F_OK));
    zutest::removeTree(dir);
}

// A FIFO without a partner, to read or to write, is refused at once; what
// cannot be opened at all is no refusal of that kind.
TEST(RegularFileTest, TellsWhatIsNotARegularFileFromWhatCannotBeOpened)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string device = dir + "/null";
    // A link to /dev/null, so the refusal applies to what the link leads to, a device.
    ASSERT_EQ(0, symlink("/dev/null", device.c_str()));
    const std::string missing = dir + "/missing";
    const std::string inMissingFolder = missing + "/file";
    struct Case {
        const char* path;
        int flags;
        bool notRegular;
    };
    const Case cases[] = {
        {fifo.c_str(), O_WRONLY | O_APPEND, true},
        {fifo.c_str(), O_RDONLY, true},
        {dir.c_str(), O_WRONLY | O_CREAT, true},
        {dir.c_str(), O_RDONLY, true},
        {device.c_str(), O_WRONLY, true},
        {device.c_str(), O_RDONLY, true},
        {missing.c_str(), O_RDONLY, false},
        {inMissingFolder.c_str(), O_WRONLY | O_CREAT, false},
        {nullptr, O_RDONLY, false},
    };
    for (const Case& c : cases) {
        const char* shown = c.path ? c.path : "(null)";
        int fd = 0;
        // Starts opposite to the expected answer, so a call that leaves the flag untouched fails
        // the check.
        bool notRegular = !c.notRegular;
        // The open runs through endsWithin with kPromptMs, so an open that would wait on the FIFO
        // fails the test instead of hanging it.
        zutest::endsWithin(kPromptMs, {fifo}, [&] {
            struct stat info;
            fd = zutl::openRegularFile(c.path, c.flags, info, &notRegular);
        });
        EXPECT_EQ(-1, fd) << shown << " flags " << c.flags;
        EXPECT_EQ(c.notRegular, notRegular) << shown << " flags " << c.flags;
        // Closes any descriptor that an unexpected success handed back.
        if (fd >= 0)
            close(fd);
    }
    struct stat info;
    // The refused opens neither removed nor replaced the FIFO.
    ASSERT_EQ(0, lstat(fifo.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    zutest::removeTree(dir);
}

}  // namespace
