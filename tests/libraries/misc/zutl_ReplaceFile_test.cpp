#include "zutl_ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

const std::string kPrefix = ".writer_tmp_";

std::set<std::string> namesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(ReplaceFileTest, AWriterOfItsOwnPrefixLeavesOnlyTheTarget)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string target = dir + "/settings.txt";
    ASSERT_TRUE(zutl::replaceFile(target.c_str(), "new", 3, kPrefix.c_str()));
    std::string text;
    ASSERT_TRUE(zutest::readTextFile(target, text));
    EXPECT_EQ("new", text);
    EXPECT_EQ(std::set<std::string>{"settings.txt"}, namesIn(dir));
    // A prefix is a plain name: it cannot lead the file into another folder.
    EXPECT_FALSE(zutl::replaceFile(target.c_str(), "x", 1, "../x"));
    EXPECT_FALSE(zutl::replaceFile(target.c_str(), "x", 1, nullptr));
    ASSERT_TRUE(zutest::readTextFile(target, text));
    EXPECT_EQ("new", text);
    zutest::removeTree(dir);
}

// Only files that a dead writer of that prefix left go: what a live writer
// holds, links (whatever they lead to), other kinds of entry and other names
// stay.
TEST(ReplaceFileTest, StaleTemporariesOfAPrefixAreRemoved)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string outside = zutest::makeTempDir();
    ASSERT_FALSE(outside.empty());
    const std::string target = outside + "/kept.txt";
    ASSERT_TRUE(zutest::writeTextFile(target, "kept"));

    const std::string stale[] = {kPrefix + "Ab12Cd", kPrefix + "000000"};
    for (const std::string& name : stale)
        ASSERT_TRUE(zutest::writeTextFile(dir + "/" + name, "half a file"));
    const std::string kept[] = {
        kPrefix + "Ab12C",    // five characters
        kPrefix + "Ab12Cde",  // seven
        kPrefix + "Ab-2Cd",   // not a letter or digit
        ".other_tmp_Ab12Cd",  // another writer's prefix
        std::string(zutl::kTemporaryPrefix) + "Ab12Cd",
        "settings.txt",
    };
    for (const std::string& name : kept)
        ASSERT_TRUE(zutest::writeTextFile(dir + "/" + name, "other"));
    const std::string live = kPrefix + "Live01";
    const int liveFd = open((dir + "/" + live).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_LE(0, liveFd);
    ASSERT_EQ(0, flock(liveFd, LOCK_EX));
    const std::string link = kPrefix + "Link01";
    ASSERT_EQ(0, symlink(target.c_str(), (dir + "/" + link).c_str()));
    const std::string fifo = kPrefix + "Fifo01";
    ASSERT_EQ(0, mkfifo((dir + "/" + fifo).c_str(), 0600));
    const std::string folder = kPrefix + "Dir001";
    ASSERT_EQ(0, mkdir((dir + "/" + folder).c_str(), 0700));

    EXPECT_EQ(2u, zutl::removeStaleTemporaries(dir.c_str(), kPrefix.c_str()));
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert({live, link, fifo, folder});
    EXPECT_EQ(expected, namesIn(dir));
    std::string text;
    ASSERT_TRUE(zutest::readTextFile(target, text));
    EXPECT_EQ("kept", text);

    // Once its writer is gone, the live writer's file goes too.
    close(liveFd);
    EXPECT_EQ(1u, zutl::removeStaleTemporaries(dir.c_str(), kPrefix.c_str()));
    EXPECT_EQ(0u, namesIn(dir).count(live));
    EXPECT_EQ(0u, zutl::removeStaleTemporaries((dir + "/none").c_str(), kPrefix.c_str()));
    EXPECT_EQ(0u, zutl::removeStaleTemporaries(dir.c_str(), ""));
    zutest::removeTree(dir);
    zutest::removeTree(outside);
}

// A clean-up that runs while a writer has created its temporary file but not
// yet locked it must not take that file for a dead writer's: it used to
// remove it, and the writer's rename then failed.
struct CleanUpInTheGap {
    static std::string folder;
    static size_t removed;
    static bool fileSeenAfter;
    static void run(const char* temporaryPath)
    {
        removed = zutl::removeStaleTemporaries(folder.c_str(), kPrefix.c_str());
        struct stat info;
        fileSeenAfter = stat(temporaryPath, &info) == 0;
    }
};
std::string CleanUpInTheGap::folder;
size_t CleanUpInTheGap::removed = 0;
bool CleanUpInTheGap::fileSeenAfter = false;

TEST(ReplaceFileTest, ACleanUpBetweenCreateAndLockLeavesTheWritersFile)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string target = dir + "/settings.txt";
    ASSERT_TRUE(zutest::writeTextFile(target, "old"));
    CleanUpInTheGap::folder = dir;
    zutl::setReplaceFileCreatedHook(&CleanUpInTheGap::run);
    const bool written = zutl::replaceFile(target.c_str(), "new", 3, kPrefix.c_str());
    zutl::setReplaceFileCreatedHook(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(0u, CleanUpInTheGap::removed);
    EXPECT_TRUE(CleanUpInTheGap::fileSeenAfter);
    std::string text;
    ASSERT_TRUE(zutest::readTextFile(target, text));
    EXPECT_EQ("new", text);
    EXPECT_EQ(std::set<std::string>{"settings.txt"}, namesIn(dir));

    // With no writer in that gap the clean-up runs again: a dead writer's
    // file goes.
    ASSERT_TRUE(zutest::writeTextFile(dir + "/" + kPrefix + "Dead01", "half"));
    EXPECT_EQ(1u, zutl::removeStaleTemporaries(dir.c_str(), kPrefix.c_str()));
    EXPECT_EQ(std::set<std::string>{"settings.txt"}, namesIn(dir));
    zutest::removeTree(dir);
}

}  // namespace
