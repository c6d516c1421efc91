/*
 * Checks zutl::findFiles against a temporary folder made fresh for each test, and also checks the
 * machine name and the MAC address list. The fixture creates four files and a subfolder holding
 * one file. It then collects matches through findFiles, strips the folder prefix and sorts the
 * names so the directory listing order does not matter. Between them, the cases cover how patterns
 * match, how recursion adds subfolder files and how results are appended to the caller's list.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Platform.h"

namespace {

// A folder with files and one subfolder:
//   model.bin  a.bin.old  model.BIN  notes.txt  sub/inner.bin
class FindFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = zutest::makeTempDir();
        // A fatal failure in SetUp skips the test body, so no test runs against an empty folder
        // path.
        ASSERT_FALSE(mDir.empty());
        for (const char* name : {"model.bin", "a.bin.old", "model.BIN", "notes.txt"})
            touch(mDir + "/" + name);
        ASSERT_EQ(0, mkdir((mDir + "/sub").c_str(), 0700));
        touch(mDir + "/sub/inner.bin");
    }

    // Files go first because rmdir succeeds only on an empty folder; the subfolder goes before its
    // parent for the same reason.
    void TearDown() override
    {
        for (const char* name : {"model.bin", "a.bin.old", "model.BIN", "notes.txt", "sub/inner.bin"})
            unlink((mDir + "/" + name).c_str());
        rmdir((mDir + "/sub").c_str());
        rmdir(mDir.c_str());
    }

    // Writes one byte so each name exists as a regular file.
    static void touch(const std::string& path) { std::ofstream(path.c_str()) << "x"; }

    std::vector<std::string> find(const char* pattern, bool recursive)
    {
        std::vector<zutl::String> files;
        zutl::findFiles(files, mDir, pattern, recursive);
        std::vector<std::string> names;
        for (const zutl::String& f : files)
            names.push_back(f.substr(mDir.size()));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string mDir;
};

typedef std::vector<std::string> Names;

TEST_F(FindFiles, StarDotStarListsEveryFileButNoDirectory)
{
    // "*.*", an empty pattern and "**" all list every file, yet the directory "sub" never appears.
    EXPECT_EQ(Names({"/a.bin.old", "/model.BIN", "/model.bin", "/notes.txt"}), find("*.*", false));
    EXPECT_EQ(Names({"/a.bin.old", "/model.BIN", "/model.bin", "/notes.txt"}), find("", false));
    EXPECT_EQ(Names({"/a.bin.old", "/model.BIN", "/model.bin", "/notes.txt"}), find("**", false));
}

TEST_F(FindFiles, PatternPiecesMatchAnywhereInOrderAndCaseSensitively)
{
    EXPECT_EQ(Names({"/a.bin.old", "/model.bin"}), find("*.bin", false));
    // A pattern without a star matches as a substring, case-sensitively: "bin" hits "a.bin.old"
    // and "model.bin" but not "model.BIN".
    EXPECT_EQ(Names({"/a.bin.old", "/model.bin"}), find("bin", false));
    EXPECT_EQ(Names({"/model.BIN", "/model.bin"}), find("mod*.*", false));
    EXPECT_EQ(Names({"/notes.txt"}), find("n*t*t", false));
    // Pieces must occur in pattern order; in "notes.txt" the "txt" comes after "notes", so nothing
    // matches.
    EXPECT_EQ(Names(), find("txt*notes", false));
}

TEST_F(FindFiles, RecursionAddsSubfolderFilesUnderTheirPath)
{
    // Recursion keeps the subfolder in the path, as "/sub/inner.bin".
    EXPECT_EQ(Names({"/a.bin.old", "/model.bin", "/sub/inner.bin"}), find("bin", true));
    EXPECT_EQ(Names({"/a.bin.old", "/model.bin"}), find("bin", false));
}

TEST_F(FindFiles, AppendsWithoutClearingAndLeavesTheListForAMissingFolder)
{
    std::vector<zutl::String> files = {"kept"};
    // A missing folder adds nothing and does not clear the list.
    zutl::findFiles(files, mDir + "/missing", "*.*", true);
    EXPECT_EQ(1u, files.size());
    zutl::findFiles(files, mDir, "notes", false);
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("kept", files[0]);
    // New results are appended after "kept" as full paths joined with "/".
    EXPECT_EQ(mDir + "/notes.txt", files[1]);
}

TEST(MachineName, IsTheHostNameWithoutStrayBytes)
{
    char expected[256] = {0};
    // One byte is held back so the buffer stays zero-terminated even if the name fills it.
    ASSERT_EQ(0, gethostname(expected, sizeof(expected) - 1));
    const zutl::String name = zutl::getMachineName();
    EXPECT_EQ(std::string(expected), name);
    // size equals strlen, so the name carries no bytes after a terminating zero.
    EXPECT_EQ(std::strlen(name.c_str()), name.size());
}

TEST(MACAddresses, AreSixHexBytesWithTheLastInUpperCase)
{
    std::vector<zutl::String> addresses = {"stale"};
    // Skips where enumeration reports failure instead of failing the test.
    if (!zutl::enumerateMACAddresses(addresses))
        GTEST_SKIP() << "no interface list here";
    // Five lower-case hex pairs, then a last pair in upper case, separated by colons.
    const std::regex form("[0-9a-f]{2}(:[0-9a-f]{2}){4}:[0-9A-F]{2}");
    for (const zutl::String& a : addresses) {
        // Enumeration must not keep the "stale" entry the list started with.
        EXPECT_NE("stale", a);
        EXPECT_TRUE(std::regex_match(a, form)) << a;
    }
}

}  // namespace
