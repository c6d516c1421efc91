/*
 * Tests the settings reader. readSettingsText turns the text of a one-level XML document into the
 * key/value pairs of a SettingsMap. readSettingsFile looks in the html folder of a home folder for
 * the user's settings file and falls back to the defaults file. Table-driven cases pair each input
 * with its expected result, the whole map afterwards and, for files, the exact logged lines. The
 * SettingsHome fixture builds a fresh temporary home for each test, and make puts non-regular
 * files at the settings paths, which are then read under a time bound.
 */
#include "SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zu_bounded_call.h"
#include "zu_memory_logger.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

// Logged lines are compared verbatim once lines() has stripped their line feeds, so the double
// blank after ERR is part of the expected text.
const char* const kNoCustom = "INFO No custom settings, loading default xml.";
const char* const kNoDefault = "ERR  No default settings available.";
const char* const kParseFailed = "ERR  Failed to parse xml into a tree.";

// One row of the text table: ok is the expected return, and keys is the full map contents
// afterwards, which is empty when reading fails.
struct TextCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::pair<std::string, std::string>> keys;  // the whole map afterwards
};

// Flattens the map into pairs in its iteration order, so a whole map compares with EXPECT_EQ and
// prints on a mismatch.
std::vector<std::pair<std::string, std::string>> entries(const SettingsMap& map)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : map)
        out.emplace_back(entry.first, entry.second);
    return out;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Builds a root holding n distinct keys, each with text v; for n = 2 this gives
// <S><k0>v</k0><k1>v</k1></S>.
std::string manyChildren(int n)
{
    std::string text = "<S>";
    for (int i = 0; i < n; ++i)
        text += "<k" + std::to_string(i) + ">v</k" + std::to_string(i) + ">";
    return text + "</S>";
}

TEST(SettingsText, ReadsKeysAsTheFileHoldsThem)
{
    // The inner text of a key with children is expected byte for byte, including its line feeds
    // and indentation, because such a key's value is its raw inner XML.
    const std::string zones = "\n    <polygon>\n      <point><x>0.1</x><y>0.2</y></point>\n    </polygon>\n  ";
    // Worked sizes: "</" plus 61 k's plus ">" is a 64-character end tag and is refused, while 60
    // k's give 63 and pass; text of 255 characters passes and 256 fails. The NUL case uses the
    // length-taking string constructor so the NUL and the "<b>" after it stay in the 19 bytes (15
    // + 1 + 3).
    const TextCase cases[] = {
        {"root name ignored", "<Whatever><a>1</a><b>two</b></Whatever>", true, {{"a", "1"}, {"b", "two"}}},
        {"later duplicate wins", "<S><a>1</a><a>2</a></S>", true, {{"a", "2"}}},
        {"blanks kept around digits", "<S><v>  12 </v></S>", true, {{"v", "  12 "}}},
        {"only blanks and line feeds is empty", "<S><v> \n\t \n</v></S>", true, {{"v", ""}}},
        {"no entity decoding", "<S><v>a&amp;b</v></S>", true, {{"v", "a&amp;b"}}},
        {"self-closing key with attributes is empty", "<S><v a=\"1\"/><w/></S>", true, {{"v", ""}, {"w", ""}}},
        {"text before the root skipped, after it unread", "junk <S><a>1</a></S> <b>2</b> <", true, {{"a", "1"}}},
        {"raw inner xml of a key with children", "<S>\n  <zones>" + zones + "</zones>\n</S>", true, {{"zones", zones}}},
        {"children key found at its first occurrence anywhere",
         "<S><a><line><first/></line></a><line><second/></line></S>",
         true,
         {{"a", "<line><first/></line>"}, {"line", "<first/>"}}},
        {"two children keys of one name share the first",
         "<S><z><p>1</p></z><z><p>2</p></z></S>",
         true,
         {{"z", "<p>1</p>"}}},
        {"document ends at a NUL byte", std::string("<S><a>1</a></S>\0<b>", 19), true, {{"a", "1"}}},
        {"xml declaration", "<?xml version=\"1.0\"?><S><a>1</a></S>", false, {}},
        {"comment", "<S><!-- note --><a>1</a></S>", false, {}},
        {"end tag of a start tag with attributes", "<S><a x=\"1\">1</a></S>", false, {}},
        {"unclosed root", "<S><a>1</a>", false, {}},
        {"stray end tag", "</S>", false, {}},
        {"empty text", "", false, {}},
        {"a single blank", " ", false, {}},
        {"text without elements", "just words", false, {}},
        {"self-closing root", "<S/>", false, {}},
        {"end tag of 64 characters", "<S><" + repeat('k', 61) + ">1</" + repeat('k', 61) + "></S>", false, {}},
        {"end tag of 63 characters",
         "<S><" + repeat('k', 60) + ">1</" + repeat('k', 60) + "></S>",
         true,
         {{repeat('k', 60), "1"}}},
        {"text of 256 characters", "<S><a>" + repeat('t', 256) + "</a></S>", false, {}},
        {"text of 255 characters", "<S><a>" + repeat('t', 255) + "</a></S>", true, {{"a", repeat('t', 255)}}},
        {"65 children", manyChildren(65), false, {}},
    };
    // Each case starts from an empty map, so a failed read has to leave it empty to match the
    // expected {}.
    for (const TextCase& c : cases) {
        SettingsMap map;
        EXPECT_EQ(c.ok, readSettingsText(c.text, map)) << c.name;
        EXPECT_EQ(c.keys, entries(map)) << c.name;
    }
}

TEST(SettingsText, KeepsEarlierKeysAndLeavesTheMapAloneOnFailure)
{
    SettingsMap map;
    map["old"] = "kept";
    // A successful read merges into the keys already present, so old stays beside the new a.
    ASSERT_TRUE(readSettingsText("<S><a>1</a></S>", map));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"old", "kept"}}), entries(map));
    // The unclosed <b> makes the whole read fail, and nothing is stored, not even the a = 2 parsed
    // before the error.
    EXPECT_FALSE(readSettingsText("<S><a>2</a><b>", map));
    EXPECT_EQ("1", map["a"]);
    EXPECT_EQ(2u, map.size());
}

TEST(SettingsText, RawValueLongerThanANodeTextIsWhole)
{
    // Each line is 55 characters, so the inner text is 2200 characters, far past the 255 allowed
    // for plain text, yet the raw value of a key with children still comes back whole.
    std::string inner;
    for (int i = 0; i < 40; ++i)
        inner += "<polygon><point><x>0.5</x><y>0.5</y></point></polygon>\n";
    SettingsMap map;
    ASSERT_TRUE(readSettingsText("<S><zones>" + inner + "</zones></S>", map));
    EXPECT_EQ(inner, map["zones"]);
}

// A home folder with its html folder, removed at the end.
class SettingsHome : public ::testing::Test {
protected:
    // readSettingsFile looks for both files in the html folder, so the folder must exist before
    // any test writes there.
    void SetUp() override
    {
        mHome = zutest::makeTempDir();
        ASSERT_FALSE(mHome.empty());
        ASSERT_EQ(0, mkdir((mHome + "/html").c_str(), 0755));
    }
    // Each path is both unlinked and rmdir'ed because a test may leave a file, FIFO, socket,
    // symlink or folder there; the call that does not fit the kind simply fails. The html folder
    // and the home are removed last, once they are empty.
    void TearDown() override
    {
        unlink(custom().c_str());
        rmdir(custom().c_str());
        unlink(defaults().c_str());
        rmdir(defaults().c_str());
        rmdir((mHome + "/html").c_str());
        rmdir(mHome.c_str());
    }
    std::string custom() const { return mHome + "/html/settings_xml.txt"; }
    std::string defaults() const { return mHome + "/html/default_settings_xml.txt"; }
    // Writes in binary so the bytes land unchanged; a failed ASSERT returns only from this helper.
    static void write(const std::string& path, const std::string& text)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(text.size(), fwrite(text.data(), 1, text.size(), f));
        fclose(f);
    }
    // The logged lines without their line feeds.
    static std::vector<std::string> lines(zutest::MemoryLogger& logger)
    {
        std::vector<std::string> out;
        // line is taken by value so its trailing line feeds are stripped from a copy.
        for (std::string line : logger.lines()) {
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    std::string mHome;
};

TEST_F(SettingsHome, FallsBackToTheDefaultsAsTheFilesSay)
{
    const char* const kMissing = nullptr;
    struct Case {
        const char* name;
        const char* custom;    // null: no file
        const char* defaults;  // null: no file
        bool ok;
        const char* value;  // of key a, when read
        std::vector<std::string> log;
    };
    // The custom file is used whenever it exists with content, even a single blank that does not
    // parse. Only a missing or empty custom file sends the reader to the defaults, and kNoCustom
    // is logged first in that case.
    const Case cases[] = {
        {"custom file read", "<S><a>custom</a></S>", "<S><a>default</a></S>", true, "custom", {}},
        {"only defaults", kMissing, "<S><a>default</a></S>", true, "default", {kNoCustom}},
        {"empty custom file", "", "<S><a>default</a></S>", true, "default", {kNoCustom}},
        {"a single blank is read, not the defaults", " ", "<S><a>default</a></S>", false, nullptr, {kParseFailed}},
        {"no file at all", kMissing, kMissing, false, nullptr, {kNoCustom, kNoDefault}},
        {"empty defaults", kMissing, "", false, nullptr, {kNoCustom, kNoDefault}},
        {"broken custom file, no fallback", "<?xml?><S/>", "<S><a>default</a></S>", false, nullptr, {kParseFailed}},
        {"broken defaults", "", "<S><a>", false, nullptr, {kNoCustom, kParseFailed}},
    };
    for (const Case& c : cases) {
        // Both files are removed before every row so no file from an earlier row is read.
        unlink(custom().c_str());
        unlink(defaults().c_str());
        if (c.custom)
            write(custom(), c.custom);
        if (c.defaults)
            write(defaults(), c.defaults);
        zutest::MemoryLogger logger;
        SettingsMap map;
        EXPECT_EQ(c.ok, readSettingsFile(&logger, mHome, map)) << c.name;
        // A failed read must leave the map without any key, even when a defaults file held a.
        if (c.value)
            EXPECT_EQ(c.value, map["a"]) << c.name;
        else
            EXPECT_TRUE(map.empty()) << c.name;
        EXPECT_EQ(c.log, lines(logger)) << c.name;
    }
}

TEST_F(SettingsHome, ADirectoryInPlaceOfTheFileCountsAsMissing)
{
    // A folder at the custom path is passed over like a missing file: the defaults are read and
    // only kNoCustom is logged.
    ASSERT_EQ(0, mkdir(custom().c_str(), 0755));
    write(defaults(), "<S><a>default</a></S>");
    zutest::MemoryLogger logger;
    SettingsMap map;
    EXPECT_TRUE(readSettingsFile(&logger, mHome, map));
    EXPECT_EQ("default", map["a"]);
    EXPECT_EQ(std::vector<std::string>{kNoCustom}, lines(logger));
}

// What may stand at a settings path besides a regular file.
enum class Kind { Missing, Empty, Regular, Fifo, Folder, Device, Socket };

// A failed ASSERT returns from this void helper alone; the test goes on, and its expectations then
// fail.
void make(const std::string& path, Kind kind)
{
    switch (kind) {
    case Kind::Missing:
        return;
    case Kind::Empty:
        ASSERT_TRUE(zutest::writeTextFile(path, ""));
        return;
    case Kind::Regular:
        ASSERT_TRUE(zutest::writeTextFile(path, "<S><a>default</a></S>"));
        return;
    case Kind::Fifo:
        ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        return;
    case Kind::Folder:
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        return;
    case Kind::Device:
        // The device is reached through a symlink to /dev/null, a character device, so no device
        // node has to be created.
        ASSERT_EQ(0, symlink("/dev/null", path.c_str()));
        return;
    case Kind::Socket: {
        // Binding creates a socket file at the path, and that file stays after close, which is all
        // the case needs. The size check leaves room for the terminating NUL that the zeroed
        // address supplies.
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_LE(0, fd);
        EXPECT_EQ(0, bind(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address));
        close(fd);
        return;
    }
    }
}

// Anything but a regular file at a settings path is taken for a missing file,
// with the same lines, and is never waited on: a FIFO that no one writes held
// the reader in its open for ever.
TEST_F(SettingsHome, WhatIsNoRegularFileCountsAsMissingWithoutBlocking)
{
    // The whole read must finish within this bound; a read stuck opening a FIFO would exceed it.
    const int kCallMs = 10000;  // a read of a small file, however slow the machine
    struct Case {
        const char* name;
        Kind custom;
        Kind defaults;
        bool ok;  // the defaults were read
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a missing file, for comparison", Kind::Missing, Kind::Regular, true, {kNoCustom}},
        {"FIFO in place of the user's file", Kind::Fifo, Kind::Regular, true, {kNoCustom}},
        {"folder in place of the user's file", Kind::Folder, Kind::Regular, true, {kNoCustom}},
        {"device in place of the user's file", Kind::Device, Kind::Regular, true, {kNoCustom}},
        {"socket in place of the user's file", Kind::Socket, Kind::Regular, true, {kNoCustom}},
        {"FIFO in place of the defaults", Kind::Missing, Kind::Fifo, false, {kNoCustom, kNoDefault}},
        {"folder in place of the defaults", Kind::Empty, Kind::Folder, false, {kNoCustom, kNoDefault}},
        {"FIFOs in place of both", Kind::Fifo, Kind::Fifo, false, {kNoCustom, kNoDefault}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row may have left a folder or a FIFO, so both unlink and rmdir are tried on
        // each path.
        for (const std::string& path : {custom(), defaults()}) {
            unlink(path.c_str());
            rmdir(path.c_str());
        }
        make(custom(), c.custom);
        make(defaults(), c.defaults);
        zutest::MemoryLogger logger;
        SettingsMap map;
        // ok starts opposite to the expected value, so a call that never finishes also fails the
        // comparison below.
        bool ok = !c.ok;
        EXPECT_TRUE(
            zutest::endsWithin(kCallMs, {custom(), defaults()}, [&] { ok = readSettingsFile(&logger, mHome, map); }));
        EXPECT_EQ(c.ok, ok);
        if (c.ok)
            EXPECT_EQ("default", map["a"]);
        else
            EXPECT_TRUE(map.empty());
        EXPECT_EQ(c.log, lines(logger));
    }
}

TEST_F(SettingsHome, RefusesAFileAboveOneMebibyteBeforeReadingIt)
{
    const std::string document = "<S><a>1</a></S>";
    // Leading blanks pad the document to exactly kSettingsFileMaxBytes, the largest size that is
    // still read.
    const std::string atCap = repeat(' ', kSettingsFileMaxBytes - document.size()) + document;
    ASSERT_EQ(static_cast<size_t>(kSettingsFileMaxBytes), atCap.size());
    write(defaults(), "<S><a>default</a></S>");

    write(custom(), atCap);
    {
        zutest::MemoryLogger logger;
        SettingsMap map;
        EXPECT_TRUE(readSettingsFile(&logger, mHome, map));
        EXPECT_EQ("1", map["a"]);
        EXPECT_TRUE(lines(logger).empty());
    }
    // One extra blank puts the file a byte over the cap. It is refused without falling back to the
    // defaults, and only kParseFailed is logged, the same as for text that does not parse.
    write(custom(), " " + atCap);
    {
        zutest::MemoryLogger logger;
        SettingsMap map;
        EXPECT_FALSE(readSettingsFile(&logger, mHome, map));
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(std::vector<std::string>{kParseFailed}, lines(logger));
    }
}

TEST_F(SettingsHome, WorksWithoutALogger)
{
    SettingsMap map;
    // With a null logger and no files, the read fails without logging anywhere; once the defaults
    // exist, the same map is filled.
    EXPECT_FALSE(readSettingsFile(nullptr, mHome, map));
    write(defaults(), "<S><a>default</a></S>");
    EXPECT_TRUE(readSettingsFile(nullptr, mHome, map));
    EXPECT_EQ("default", map["a"]);
}

}  // namespace
