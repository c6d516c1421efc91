// Finding the analytics program: its name from the working folder, and its
// processes in a process folder laid out like /proc.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "cgiReload.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

TEST(CgiProgramNameTest, TakesTheFolderAboveHtmlAtLeastThreeDeep)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Each case pairs a working folder with the expected name, and an empty name means the path is
    // refused. "/a/b/html" gives "b" because it has three parts, while "/MotionWarden/html" has
    // only two. "html" must be in lower case, and a trailing or doubled slash is still read.
    const Case cases[] = {
        {"/opt/apps/MotionWarden/html", "MotionWarden"},
        {"/opt//apps/Motion_Warden-2/html/", "Motion_Warden-2"},
        {"/a/b/html", "b"},
        {"/html", ""},
        {"/MotionWarden/html", ""},
        {"/opt/apps/MotionWarden/htm", ""},
        {"/opt/apps/MotionWarden/HTML", ""},
        {"/opt/apps/Motion Warden/html", ""},  // names go to kill and /proc only when plain
        {"/opt/apps/Motion;x/html", ""},
        {"/opt/apps/../html", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, cgi::programNameFromPath(c.path)) << c.path;
}

class ProcFolderTest : public ::testing::Test {
protected:
    // mDir is filled when the fixture is constructed, before SetUp runs, so an empty path here
    // means no temporary folder could be made.
    void SetUp() override { ASSERT_FALSE(mDir.empty()); }
    void TearDown() override { zutest::removeTree(mDir); }
    void process(const std::string& entry, const std::string& cmdline)
    {
        ASSERT_EQ(0, mkdir((mDir + "/" + entry).c_str(), 0755));
        ASSERT_TRUE(zutest::writeTextFile(mDir + "/" + entry + "/cmdline", cmdline));
    }
    std::string mDir = zutest::makeTempDir();
};

TEST_F(ProcFolderTest, MatchesTheBaseNameOfTheFirstArgument)
{
    // A one-byte string holding a zero byte, the separator after each argument in cmdline; a plain
    // literal would end at the zero.
    const std::string z(1, '\0');
    process("12", "/opt/apps/MotionWarden/MotionWarden" + z + "-port" + z + "9000" + z);
    process("13", "MotionWarden.bak" + z);
    process("14", "");
    process("15", "MotionWarden" + z);
    process("0", "MotionWarden" + z);
    process("abc", "MotionWarden" + z);
    process("16", "/bin/Motion\nWarden" + z);
    process("17", "/usr/bin/qemu-arm" + z + "MotionWarden" + z);
    process("18", "MotionWarden" + z + std::string(20000, 'x'));   // long: only its start is read
    process("19", std::string(20000, 'x') + "/MotionWarden" + z);  // beyond the bytes looked at
    process("20", "/x/MotionWarden\n/y" + z);                      // the first line counts
    // Only 12, 15, 18 and 20 match. "0" and "abc" are not returned, 16's first line ends in
    // "Motion", 17's first argument is qemu-arm, and 19's name lies beyond the bytes read.
    std::vector<int> ids = cgi::getProcIdsByName("MotionWarden", mDir.c_str());
    // Sorted because the order in which folders are read is not fixed.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{12, 15, 18, 20}), ids);
    EXPECT_TRUE(cgi::getProcIdsByName("Warden", mDir.c_str()).empty());
    EXPECT_TRUE(cgi::getProcIdsByName("MotionWarden", (mDir + "/missing").c_str()).empty());
}

TEST(CgiProcTest, FindsThisTestInProc)
{
    std::string cmdline;
    ASSERT_TRUE(zutest::readTextFile("/proc/self/cmdline", cmdline));
    std::string name = cmdline.substr(0, cmdline.find('\0'));
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    name = name.substr(name.rfind('/') + 1);
    EXPECT_GT(cgi::getProcIdByName(name.c_str()), 0);
    EXPECT_EQ(-1, cgi::getProcIdByName("no-such-program-name-here"));
}

}  // namespace
