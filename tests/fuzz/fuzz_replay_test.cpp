/*
 * Replays every kept fuzz input as an ordinary test. entries lists a folder's sorted subfolders or
 * files, keptInputs turns each file of each corpus folder into one parameter, and each case looks
 * up its check by folder name and expects no problem back. A separate test pins the exact set of
 * corpus folders and requires each to have a check and at least one input.
 */
#include "zu_fuzz_checks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "zu_test_support.h"

namespace {

struct KeptInput {
    std::string target;  // corpus folder, naming the check
    std::string file;
};

// Entries that cannot be stat'ed are skipped, and stat follows links. A folder that cannot be
// opened gives an empty list. Sorting keeps the generated test order and names the same from run
// to run.
std::vector<std::string> entries(const std::string& dir, bool folders)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            if (stat((dir + "/" + name).c_str(), &st) != 0)
                continue;
            const bool isDir = S_ISDIR(st.st_mode);
            if (isDir == folders)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The table of kept inputs: every file of every target's corpus folder.
std::vector<KeptInput> keptInputs()
{
    std::vector<KeptInput> inputs;
    // Each subfolder of the corpus root names a target, and each file inside it becomes one replay
    // case.
    const std::string root = ZU_FUZZ_CORPUS_DIR;
    for (const std::string& target : entries(root, true)) {
        for (const std::string& file : entries(root + "/" + target, false))
            inputs.push_back({target, file});
    }
    return inputs;
}

void PrintTo(const KeptInput& in, std::ostream* os) { *os << in.target << "/" << in.file; }

class FuzzReplayTest : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzReplayTest, KeptInputPassesItsCheck)
{
    const KeptInput& in = GetParam();
    // A folder without a registered check fails here, before any file is read.
    const ZuFuzzCheck check = zuFuzzCheckFor(in.target.c_str());
    ASSERT_NE(nullptr, check) << "no check for corpus folder " << in.target;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zutest::readFile(std::string(ZU_FUZZ_CORPUS_DIR) + "/" + in.target + "/" + in.file, bytes));
    // The check answers null when the input passes, otherwise a text naming the problem.
    const char* problem = check(bytes.data(), bytes.size());
    EXPECT_EQ(nullptr, problem) << in.target << "/" << in.file << ": " << (problem ? problem : "");
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example target "url" with file "a-1.bin" gives "url_a_1_bin".
std::string testName(const ::testing::TestParamInfo<KeptInput>& info)
{
    std::string name = info.param.target + "_" + info.param.file;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplayTest, ::testing::ValuesIn(keptInputs()), testName);

TEST(FuzzReplayTest, EveryCorpusFolderHasACheckAndInputs)
{
    const std::string root = ZU_FUZZ_CORPUS_DIR;
    const std::vector<std::string> targets = entries(root, true);
    // The list is exact and sorted, matching entries' order, so adding or removing a corpus folder
    // means updating it here.
    EXPECT_EQ((std::vector<std::string>{"cgi", "model", "protocol", "records", "scene", "settings", "url"}), targets);
    for (const std::string& t : targets) {
        EXPECT_NE(nullptr, zuFuzzCheckFor(t.c_str())) << t;
        EXPECT_FALSE(entries(root + "/" + t, false).empty()) << t;
    }
}

}  // namespace
