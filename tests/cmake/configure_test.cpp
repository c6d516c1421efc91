// Configuring scratch source trees: a test folder that lost or renamed its
// tests fails the configure instead of leaving them out, and a build folder
// configured otherwise before is brought to what the test command asks; and
// the test command runs the legs it is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "zu_process.h"
#include "zu_program_home.h"
#include "zu_program_run.h"
#include "zu_test_support.h"

namespace {

using zutest::ChildProgram;

// Result of runHost. status stays -1 when the program could not be started, so a failed start
// never reads as exit status 0.
struct HostRun {
    int status = -1;
    std::string output;  // standard output and error
};

// A host program (never through the emulator), run to its end.
HostRun runHost(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {})
{
    zutest::SpawnOptions options;
    options.native = true;
    options.env = env;
    ChildProgram child;
    HostRun run;
    if (!child.start(program, args, options))
        return run;
    // Waits at most kProgramWaitMs and keeps the status the wait reports.
    run.status = child.wait(zutest::kProgramWaitMs);
    // Output and errors are joined, standard output first, so cases search one text; how the two
    // streams interleaved is lost.
    run.output = child.output() + child.errors();
    return run;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// CMake wraps its messages: compare them with every run of white space as
// one space.
std::string oneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        // Leading white space is dropped, and each run of spaces, newlines or tabs becomes one
        // space; for example "a\n  b" gives "a b". A trailing run still leaves one space at the
        // end.
        if (!space)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test keeps the compare's start from going below zero. The leading slash in the
    // cases' suffixes matters: "/usr/bin/arm-linux-gnueabihf-g++" does not end with "/g++".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A temporary source tree, removed with the object.
class ScratchTree : public ::testing::Test {
protected:
    // mRoot is set when the object is built, before SetUp, so a failed makeTempDir stops the test
    // before anything is written.
    void SetUp() override { ASSERT_FALSE(mRoot.empty()); }
    // Removes the whole tree, including any build folder a case configured inside it.
    void TearDown() override { zutest::removeTree(mRoot); }

    void write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(mRoot) / relative;
        // Parent folders are made first, so cases can name nested paths such as
        // "tests/a/a_test.cpp".
        std::filesystem::create_directories(path.parent_path());
        // An ASSERT inside a helper only returns from the helper; the test body carries on after
        // it.
        ASSERT_TRUE(zutest::writeTextFile(path.string(), text)) << path;
    }
    std::string read(const std::string& relative) const
    {
        std::string text;
        // The read's result is ignored, so a missing file reads as an empty string; the folder
        // cases rely on this to see that mark.txt was removed.
        zutest::readTextFile(mRoot + "/" + relative, text);
        return text;
    }

    const std::string mRoot = zutest::makeTempDir();
};

// ---------------------------------------------------------------------------
// The test folders' helpers, with stand-ins for building and registering a
// test program: the cases look at what a folder gives, not at compiling it.

const char* const kHelperPrelude = R"(cmake_minimum_required(VERSION 3.25)
project(scratch NONE)
include(${ZU_SOURCE}/cmake/ZuHelpers.cmake)
function(zu_add_test_program name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  foreach(s ${ARG_SOURCES})
    get_filename_component(n ${s} NAME)
    message(STATUS "${name} builds ${n}")
  endforeach()
endfunction()
function(zu_discover_tests name)
endfunction()
)";

// One configure of a scratch project. configures says whether cmake must exit with 0, and said and
// notSaid are matched against the output with white space runs folded.
struct HelperCase {
    const char* name;
    std::string body;                          // after the prelude
    std::map<std::string, std::string> files;  // besides CMakeLists.txt
    bool configures;
    std::vector<std::string> said;     // each in the configure's output
    std::vector<std::string> notSaid;  // none of these
};

const std::string kOneFolder = "add_subdirectory(tests/a)\n";

const std::vector<HelperCase> kHelperCases = {
    {"FolderWithTestsLessAnExclusion",
     "zu_check_test_folders(${CMAKE_CURRENT_SOURCE_DIR}/tests)\n" + kOneFolder,
     {{"tests/a/CMakeLists.txt", "zu_add_test_dir(test_a LIBS EXCLUDE b_test.cpp)\n"},
      {"tests/a/a_test.cpp", ""},
      {"tests/a/b_test.cpp", ""}},
     true,
     {"test_a builds a_test.cpp"},
     {"b_test.cpp"}},
    {"FolderWithoutTests",
     kOneFolder,
     {{"tests/a/CMakeLists.txt", "zu_add_test_dir(test_a LIBS)\n"}, {"tests/a/a_helper.cpp", ""}},
     false,
     {"test_a: no *_test.cpp in", "/tests/a"},
     {}},
    {"FolderWhoseEveryTestIsExcluded",
     kOneFolder,
     {{"tests/a/CMakeLists.txt", "zu_add_test_dir(test_a LIBS EXCLUDE a_test.cpp)\n"}, {"tests/a/a_test.cpp", ""}},
     false,
     {"test_a: no *_test.cpp in"},
     {}},
    {"ExclusionNamingARenamedTest",
     kOneFolder,
     {{"tests/a/CMakeLists.txt", "zu_add_test_dir(test_a LIBS EXCLUDE old_test.cpp)\n"}, {"tests/a/new_test.cpp", ""}},
     false,
     {"test_a: EXCLUDE names old_test.cpp"},
     {}},
    {"TestsInAFolderWithoutItsCMakeLists",
     "zu_check_test_folders(${CMAKE_CURRENT_SOURCE_DIR}/tests)\n" + kOneFolder,
     {{"tests/a/CMakeLists.txt", "zu_add_test_dir(test_a LIBS)\n"},
      {"tests/a/a_test.cpp", ""},
      {"tests/b/b_test.cpp", ""}},
     false,
     {"/tests/b holds tests but no CMakeLists.txt"},
     {}},
    {"TestsAtTheTopOfTheTestsFolder",
     "zu_check_test_folders(${CMAKE_CURRENT_SOURCE_DIR}/tests)\n",
     {{"tests/CMakeLists.txt", ""}, {"tests/top_test.cpp", ""}},
     false,
     {"/tests holds tests but no CMakeLists.txt"},
     {}},
    {"LibraryFolderWithoutSources",
     "zu_add_library(zu_a DIRS src)\n",
     {{"src/a.h", ""}},
     false,
     {"zu_a: no sources in src"},
     {}},
};

// gtest prints a parameter with this function, so failures show the case name instead of raw
// bytes.
void PrintTo(const HelperCase& c, std::ostream* os) { *os << c.name; }

class TestFolders : public ScratchTree, public ::testing::WithParamInterface<HelperCase> {};

TEST_P(TestFolders, FailTheConfigureWhenTestsOrSourcesAreMissing)
{
    const HelperCase& c = GetParam();
    write("CMakeLists.txt", kHelperPrelude + c.body);
    for (const auto& [file, text] : c.files)
        write(file, text);
    // ZU_SOURCE points at the real source, so the prelude's include finds ZuHelpers.cmake; the
    // build folder sits in the scratch tree, so TearDown removes it.
    const HostRun run = runHost(
        ZU_CMAKE, {"-S", mRoot, "-B", mRoot + "/build", "-G", "Ninja", "-DZU_SOURCE=" + std::string(ZU_SOURCE_DIR)});
    // A program that never started (-1) counts as a failed configure.
    EXPECT_EQ(c.configures, run.status == 0) << run.output;
    // Matching is done on the folded text, so messages that CMake wrapped over several lines still
    // match; failures print the raw output.
    const std::string said = oneLine(run.output);
    for (const std::string& text : c.said)
        EXPECT_TRUE(contains(said, text)) << text << "\n" << run.output;
    for (const std::string& text : c.notSaid)
        EXPECT_FALSE(contains(said, text)) << text << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, TestFolders, ::testing::ValuesIn(kHelperCases),
                         [](const ::testing::TestParamInfo<HelperCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// scripts/configure-build.sh on a folder that someone configured before.

const char* const kProject = R"(cmake_minimum_required(VERSION 3.25)
project(scratch C CXX)
option(ZU_BUILD_TESTS "" ON)
file(WRITE ${CMAKE_BINARY_DIR}/compiler.txt "${CMAKE_CXX_COMPILER}")
)";

const std::string kToolchain = std::string(ZU_SOURCE_DIR) + "/cmake/armhf.cmake";

// One earlier configure of a build folder, followed by the script run with asked. compiler is
// compared with endsWith against what kProject wrote to compiler.txt.
struct FolderCase {
    const char* name;
    std::vector<std::string> before;     // the earlier configure's options
    std::vector<std::string> beforeEnv;  // and environment
    std::vector<std::string> asked;      // CC, CXX, options for the script
    std::string differs;                 // what the script names; empty: the folder is kept
    const char* compiler;                // the C++ compiler after, as its path ends
};

// In the first case, cc/c++ before and gcc/g++ asked must count as one compiler: the folder is
// kept, and compiler.txt still ends in "/c++". In MadeWithAnotherCompiler, clang++ is named and
// the fresh folder gets g++.
const std::vector<FolderCase> kFolderCases = {
    {"ReleaseWithoutTestsByTheDefaultNamesOfTheSameCompiler",
     {"-DCMAKE_BUILD_TYPE=Release", "-DZU_BUILD_TESTS=OFF"},
     {"CC=cc", "CXX=c++"},
     {"gcc", "g++"},
     "",
     "/c++"},
    {"MadeWithAnotherCompiler",
     {"-DZU_BUILD_TESTS=OFF"},
     {"CC=clang", "CXX=clang++"},
     {"gcc", "g++"},
     "clang++",
     "/g++"},
    {"NativeWhereTheCrossToolchainIsAsked",
     {},
     {"CC=gcc", "CXX=g++"},
     {"arm-linux-gnueabihf-gcc", "arm-linux-gnueabihf-g++", "-DCMAKE_TOOLCHAIN_FILE=" + kToolchain},
     "toolchain file (none)",
     "/arm-linux-gnueabihf-g++"},
    {"CrossWhereTheNativeCompilerIsAsked",
     {"-DCMAKE_TOOLCHAIN_FILE=" + kToolchain},
     {},
     {"gcc", "g++"},
     "toolchain file " + kToolchain,
     "/g++"},
    {"CrossConfiguredAgain",
     {"-DCMAKE_TOOLCHAIN_FILE=" + kToolchain},
     {},
     {"arm-linux-gnueabihf-gcc", "arm-linux-gnueabihf-g++", "-DCMAKE_TOOLCHAIN_FILE=" + kToolchain},
     "",
     "/arm-linux-gnueabihf-g++"},
    {"MadeByAnotherGenerator",
     {"-G", "Unix Makefiles"},
     {"CC=gcc", "CXX=g++"},
     {"gcc", "g++"},
     "generator Unix Makefiles",
     "/g++"},
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LegFolder : public ScratchTree, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LegFolder, GetsTheAskedOptionsAndIsStartedAfreshOnlyWhenItsCompilerCannotChange)
{
    const FolderCase& c = GetParam();
    write("CMakeLists.txt", kProject);
    const std::string build = mRoot + "/build";
    std::vector<std::string> before = {"-S", mRoot, "-B", build};
    // Ninja is added unless the case names its own generator as its first option, so
    // MadeByAnotherGenerator is configured with Unix Makefiles only.
    if (c.before.empty() || c.before[0] != "-G")
        before.insert(before.end(), {"-G", "Ninja"});
    before.insert(before.end(), c.before.begin(), c.before.end());
    // The case's CC and CXX in the environment choose the compiler of the earlier configure.
    const HostRun first = runHost(ZU_CMAKE, before, c.beforeEnv);
    // Without a configured folder there is nothing for the script to compare against.
    ASSERT_EQ(0, first.status) << first.output;
    // This file lives on only if the script keeps the folder; this is how the test tells a kept
    // folder from a fresh one.
    write("build/mark.txt", "made by the earlier configure");

    std::vector<std::string> args = {std::string(ZU_SOURCE_DIR) + "/scripts/configure-build.sh", mRoot, build};
    args.insert(args.end(), c.asked.begin(), c.asked.end());
    // Debug and tests ON are always asked, which differs from the first case's Release and OFF, so
    // the cache checks below prove the options reach a kept folder too.
    args.insert(args.end(), {"-DCMAKE_BUILD_TYPE=Debug", "-DZU_BUILD_TESTS=ON"});
    const HostRun run = runHost("bash", args);
    ASSERT_EQ(0, run.status) << run.output;

    if (c.differs.empty()) {
        // A kept folder must be handled silently: the script prints nothing at all.
        EXPECT_EQ("", run.output);
        EXPECT_EQ("made by the earlier configure", read("build/mark.txt"));
    } else {
        EXPECT_TRUE(contains(run.output, build + " was configured otherwise")) << run.output;
        EXPECT_TRUE(contains(run.output, c.differs)) << run.output;
        // A folder started afresh lost the mark, which read gives back as an empty string.
        EXPECT_EQ("", read("build/mark.txt"));
    }
    const std::string cache = read("build/CMakeCache.txt");
    EXPECT_TRUE(contains(cache, "\nCMAKE_BUILD_TYPE:STRING=Debug\n")) << cache;
    EXPECT_TRUE(contains(cache, "\nZU_BUILD_TESTS:BOOL=ON\n")) << cache;
    // Ninja is expected even after the Unix Makefiles case.
    EXPECT_TRUE(contains(cache, "\nCMAKE_GENERATOR:INTERNAL=Ninja\n")) << cache;
    const std::string compiler = read("build/compiler.txt");
    // kProject rewrites compiler.txt at every configure with the cache's C++ compiler.
    EXPECT_TRUE(endsWith(compiler, c.compiler)) << compiler;
}

INSTANTIATE_TEST_SUITE_P(Cases, LegFolder, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// scripts/test.sh with stand-ins for the scripts it calls: the dependencies'
// check and the layout check only say that they ran, and every leg that
// builds says which folder it configures and fails there.

const std::map<std::string, std::string> kLegStandIns = {
    {"scripts/install-deps.sh", "echo dependencies checked\n"},
    {"scripts/check-format.sh", "echo layout checked\n"},
    {"scripts/out-folders.sh", "out=$root/out\nconfigure_out() { echo \"configured $1\"; false; }\n"},
    // An earlier run's results, which must not pass for this run's.
    {"out/native/ctest.log", "100% tests passed, 0 tests failed out of 9\n"},
    {"out/armhf/ctest.log", "100% tests passed, 0 tests failed out of 9\n"},
};

const std::vector<std::string> kBuiltLegs = {"clang-tests", "tsan", "fuzz", "native", "armhf", "armhf-baseline"};

struct LegCase {
    const char* name;
    std::vector<std::string> asked;  // the command's arguments
    int status;
    std::vector<std::string> said;  // in this order in the output
    std::vector<std::string> ran;   // of kBuiltLegs, the folders configured
};

// TwoInTheOrderOfTheLegs asks for armhf before layout, yet expects layout to be checked first:
// legs run in their own order, not in the order asked. An unknown or empty name gives status 2.
const std::vector<LegCase> kLegCases = {
    {"None", {}, 1, {"dependencies checked", "layout checked", "layout: passed", "native: FAILED"}, kBuiltLegs},
    {"Layout", {"layout"}, 0, {"dependencies checked", "layout checked", "layout: passed"}, {}},
    {"TwoInTheOrderOfTheLegs",
     {"armhf", "layout"},
     1,
     {"layout checked", "configured armhf", "layout: passed", "armhf: FAILED"},
     {"armhf"}},
    {"OneTwice", {"tsan", "tsan"}, 1, {"configured tsan", "tsan: FAILED"}, {"tsan"}},
    {"Unknown",
     {"layout", "armhf-neon"},
     2,
     {"no leg named 'armhf-neon'; the legs: layout clang-tests tsan fuzz native armhf armhf-baseline"},
     {}},
    {"Empty", {""}, 2, {"no leg named ''"}, {}},
};

void PrintTo(const LegCase& c, std::ostream* os) { *os << c.name; }

class TestCommand : public ScratchTree, public ::testing::WithParamInterface<LegCase> {};

TEST_P(TestCommand, RunsTheNamedLegsOrEveryLegAndRefusesAnUnknownName)
{
    const LegCase& c = GetParam();
    std::string script;
    ASSERT_TRUE(zutest::readTextFile(std::string(ZU_SOURCE_DIR) + "/scripts/test.sh", script));
    write("scripts/test.sh", script);
    // This also plants stale ctest.log files that claim every test passed.
    for (const auto& [file, text] : kLegStandIns)
        write(file, text);
    std::vector<std::string> args = {mRoot + "/scripts/test.sh"};
    args.insert(args.end(), c.asked.begin(), c.asked.end());
    const HostRun run = runHost("bash", args);
    EXPECT_EQ(c.status, run.status) << run.output;

    size_t from = 0;
    for (const std::string& text : c.said) {
        const size_t at = run.output.find(text, from);
        EXPECT_NE(std::string::npos, at) << text << "\n" << run.output;
        // Each text is searched only after the end of the previous match, which enforces the
        // order. A missing text leaves the start unchanged, so the texts after it are still
        // checked.
        from = at == std::string::npos ? from : at + text.size();
    }
    for (const std::string& leg : kBuiltLegs) {
        const bool ran = std::find(c.ran.begin(), c.ran.end(), leg) != c.ran.end();
        // The trailing newline keeps "configured armhf\n" from matching "configured
        // armhf-baseline\n". Both the configure line and the summary line must appear exactly when
        // the leg is in ran.
        EXPECT_EQ(ran, contains(run.output, "configured " + leg + "\n")) << leg << "\n" << run.output;
        EXPECT_EQ(ran, contains(run.output, "  " + leg + ": FAILED\n")) << leg << "\n" << run.output;
    }
    if (c.status == 2) {
        // A refused name is caught before any work: neither the dependency check nor the layout
        // check printed.
        EXPECT_FALSE(contains(run.output, "checked")) << run.output;
    }
    // The stale logs' lines must never reach the output, so an earlier run cannot pass for this
    // one.
    EXPECT_FALSE(contains(run.output, "tests failed out of")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, TestCommand, ::testing::ValuesIn(kLegCases),
                         [](const ::testing::TestParamInfo<LegCase>& info) { return info.param.name; });

// A leg whose tests fail names them at the end of the output, where a long
// log's tail shows them: the stand-in ctest fails two tests.
TEST_F(ScratchTree, TheSummaryNamesTheTestsThatFailed)
{
    std::string script;
    ASSERT_TRUE(zutest::readTextFile(std::string(ZU_SOURCE_DIR) + "/scripts/test.sh", script));
    write("scripts/test.sh", script);
    write("scripts/install-deps.sh", "true\n");
    // configure_out only makes the leg's folder, and cmake succeeds without doing anything. ctest
    // prints a failing result in ctest's form and returns 8.
    write("scripts/out-folders.sh", R"(out=$root/out
configure_out() { mkdir -p "$out/$1"; }
cmake() { true; }
ctest() {
  printf '%s\n' '98% tests passed, 2 tests failed out of 90' '' 'The following tests FAILED:' \
    $'\t187 - NetStreamStall.Counts (Failed)' $'\t201 - Slots.Refused (Timeout)' 'Errors while running CTest'
  return 8
}
)");
    const HostRun run = runHost("bash", {mRoot + "/scripts/test.sh", "native"});
    EXPECT_EQ(1, run.status) << run.output;
    // The summary keeps the leg name, the counts line and the two failing tests. The blank line,
    // "The following tests FAILED:" and "Errors while running CTest" are left out.
    const std::string summary =
        "native:\n98% tests passed, 2 tests failed out of 90\n"
        "\t187 - NetStreamStall.Counts (Failed)\n\t201 - Slots.Refused (Timeout)\n";
    // rfind takes the last "native:" header, and substr runs to the end, so the summary must be
    // the very tail of the output.
    const size_t at = run.output.rfind("native:\n");
    ASSERT_NE(std::string::npos, at) << run.output;
    EXPECT_EQ(summary, run.output.substr(at)) << run.output;
}

// The measuring scripts' builds, with stand-ins for the scripts they call
// and for cmake, which says how it was called and fails.
class MeasuringScript : public ScratchTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(MeasuringScript, BuildsWithTheJobsThatZU_JOBSSays)
{
    const std::string name = GetParam();
    std::string script;
    ASSERT_TRUE(zutest::readTextFile(std::string(ZU_SOURCE_DIR) + "/scripts/" + name, script));
    write("scripts/" + name, script);
    write("scripts/install-deps.sh", "");
    write("scripts/out-folders.sh", "out=$root/out\nconfigure_out() { :; }\n");
    write("clip.y4m", "");
    write("bin/cmake", "#!/bin/sh\necho \"cmake $*\"\nexit 1\n");
    std::filesystem::permissions(mRoot + "/bin/cmake", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const HostRun run = runHost(
        "bash", {mRoot + "/scripts/" + name},
        {"PATH=" + mRoot + "/bin:" + (path ? path : "/usr/bin:/bin"), "ZU_JOBS=5", "ZU_CLIP=" + mRoot + "/clip.y4m"});
    EXPECT_NE(0, run.status) << run.output;
    // The build must go to a folder under out/ and use ZU_JOBS's count: "-j 5".
    EXPECT_TRUE(contains(run.output, "cmake --build " + mRoot + "/out/")) << run.output;
    EXPECT_TRUE(contains(run.output, " -j 5")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Scripts, MeasuringScript, ::testing::Values("bench.sh", "port_measure.sh"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             // Names are cut at the first dot: "bench.sh" gives "bench" and
                             // "port_measure.sh" gives "port_measure".
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
