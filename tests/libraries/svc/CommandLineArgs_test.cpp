/*
 * Pins down how CommandLineArgs turns an argument vector into its switch table: an argument
 * starting with '-' or '/' names a switch, the next argument that is not a switch becomes its
 * value, and words that follow no switch are dropped. A parameterized suite checks the whole table
 * for many command lines; the other tests cover value(), zero or null input and init().
 */
#include "CommandLineArgs.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One command line: label names the generated test and is printed on failure, args follow the
// program name, and table is the expected map from switch name to value.
struct Case {
    const char* label;
    std::vector<const char*> args;  // after the program name
    std::map<std::string, std::string> table;
};

// Copies mSwitches into a std::map so the whole table compares with the expected one in a single
// EXPECT_EQ.
std::map<std::string, std::string> tableOf(const CommandLineArgs& a)
{
    std::map<std::string, std::string> out;
    for (const auto& e : a.mSwitches)
        out[e.first] = e.second;
    return out;
}

// Makes gtest print a failing case by its label rather than by its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class CommandLineArgsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineArgsTest, BuildsSwitchTable)
{
    std::vector<const char*> argv = {"prog"};
    // The constructor reads argv[0] as the program name, so "prog" goes first and every case's
    // args follow it.
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const CommandLineArgs a(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(GetParam().table, tableOf(a)) << GetParam().label;
    EXPECT_EQ("prog", a.mProgramName);
}

// The cases include edge rules: only one leading dash is stripped, so "--port" becomes "-port"; a
// value that starts with '/' or '-', such as "/tmp/x" or "-5", is read as a new switch, leaving
// the previous one empty.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommandLineArgsTest,
    ::testing::Values(Case{"NoArguments", {}, {}}, Case{"DashSwitch", {"-port", "8080"}, {{"port", "8080"}}},
                      Case{"SlashSwitch", {"/port", "8080"}, {{"port", "8080"}}},
                      Case{"SwitchThenSwitch", {"-a", "-b", "2"}, {{"a", ""}, {"b", "2"}}},
                      Case{"LastSwitchWithoutValue", {"-a"}, {{"a", ""}}},
                      Case{"RepeatedSwitchKeepsLast", {"-a", "1", "-a", "2"}, {{"a", "2"}}},
                      Case{"DoubleDashKeepsOne", {"--port", "1"}, {{"-port", "1"}}},
                      Case{"PathValueBecomesSwitch", {"-dir", "/tmp/x"}, {{"dir", ""}, {"tmp/x", ""}}},
                      Case{"NegativeNumberBecomesSwitch", {"-n", "-5"}, {{"n", ""}, {"5", ""}}},
                      Case{"LooseWordsIgnored", {"word", "-a", "1", "loose", "-b", "2", "x"}, {{"a", "1"}, {"b", "2"}}},
                      Case{"CaseMatters", {"-Port", "1", "-port", "2"}, {{"Port", "1"}, {"port", "2"}}},
                      Case{"LoneDash", {"-", "v"}, {{"", "v"}}},
                      Case{"EmptyArgumentInSwitchPosition", {"", "-a", "1", ""}, {{"a", "1"}}},
                      Case{"EmptyArgumentAsValue", {"-a", "", "x", "-b", ""}, {{"a", ""}, {"b", ""}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(CommandLineArgsTest, ValueCopiesWithoutAddingNames)
{
    const char* argv[] = {"prog", "-port", "8080", "-flag"};
    const CommandLineArgs a(4, argv);
    // value() answers "" both for a switch given without a value and for an absent one, and asking
    // for "absent" does not add it: the table still holds two entries.
    EXPECT_EQ("8080", a.value("port"));
    EXPECT_EQ("", a.value("flag"));
    EXPECT_EQ("", a.value("absent"));
    EXPECT_EQ(2u, a.mSwitches.size());
    EXPECT_EQ(1u, a.mSwitches.count("flag"));  // the table tells given from absent
}

TEST(CommandLineArgsTest, ZeroCountReadsNothing)
{
    const char* argv[] = {"prog", "-a", "1"};
    // With a count of zero nothing is read, not even the program name; a null vector with a
    // non-zero count also gives an empty table.
    const CommandLineArgs a(0, argv);
    EXPECT_TRUE(a.mSwitches.empty());
    EXPECT_EQ("", a.mProgramName);
    const CommandLineArgs b(3, nullptr);
    EXPECT_TRUE(b.mSwitches.empty());
}

TEST(CommandLineArgsTest, InitAddsWithoutClearing)
{
    const char* argv[] = {"prog", "-a", "1"};
    CommandLineArgs a(3, argv);
    // init() adds to the existing table: the repeated "a" takes the later value 3, and "b" is
    // added beside it.
    a.init({"-b", "2", "-a", "3"});
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}), tableOf(a));
}

}  // namespace
