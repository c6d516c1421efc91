// The defaults that come with each analytics program, held against the code
// and against the settings reference: a start-up pass on the default file
// looks up no key that the file lacks (a lookup would add it empty), and the
// reference's table for the program lists exactly the file's keys.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "AnalyticsProgram.h"
#include "AreaBreachPass.h"
#include "AssetRemovedPass.h"
#include "ContraflowPass.h"
#include "MotionWardenPass.h"
#include "SettingsFile.h"
#include "SettingsStart.h"
#include "TripbeamPass.h"
#include "zu_markdown.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

using zutest::ProgramHome;

struct ProgramCase {
    const char* name;
    NewProgramPass create;
    const char* htmlFile;  // put beside the settings first, or null
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

std::string defaultsText(const std::string& program)
{
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("apps/" + program + "/default_settings_xml.txt"), text))
        << program;
    return text;
}

std::set<std::string> keysOf(const SettingsMap& settings)
{
    std::set<std::string> keys;
    for (const auto& kv : settings)
        keys.insert(kv.first.c_str());
    return keys;
}

// The key names of the reference's table for the program: the first table
// after the line "## <program>", every name in backticks in the first cell of
// its rows below the header and the separator row.
std::set<std::string> referenceKeys(const std::string& reference, const std::string& program)
{
    std::set<std::string> keys;
    for (const zutest::MarkdownRow& row : zutest::tableAfter(reference, "## " + program)) {
        for (const std::string& key : zutest::codeSpans(row.empty() ? std::string() : row[0]))
            keys.insert(key);
    }
    return keys;
}

class StartUpOnShippedDefaults : public testing::TestWithParam<ProgramCase> {};
class ShippedDefaults : public testing::TestWithParam<ProgramCase> {};

// Everything a start-up pass reads from the settings: the loop's own key,
// then the program's geometry and the rest of its keys. MotionWarden reads
// min_classification only when a model file is there, so it runs once with
// one as well.
TEST_P(StartUpOnShippedDefaults, LooksUpNoKeyTheFileLacks)
{
    const ProgramCase& c = GetParam();
    SettingsMap settings;
    ASSERT_TRUE(readSettingsText(defaultsText(c.name), settings));
    const std::set<std::string> shipped = keysOf(settings);
    for (const std::string& key : shipped)
        EXPECT_FALSE(settings[key.c_str()].empty()) << key << " is shipped without a value";

    ProgramHome home(c.name);
    ASSERT_TRUE(home.ok());
    if (c.htmlFile != nullptr) {
        ASSERT_TRUE(home.writeHtmlFile(c.htmlFile, ""));
    }
    zuvl::Resolution requested;
    EXPECT_TRUE(readRequestedResolution(settings, requested));
    const std::unique_ptr<ProgramPass> pass = c.create();
    PassContext context(nullptr, settings, home.home().c_str());
    EXPECT_EQ(nullptr, pass->readGeometry(context));
    EXPECT_EQ(nullptr, pass->configure(context));

    std::set<std::string> added;
    for (const std::string& key : keysOf(settings))
        if (shipped.count(key) == 0)
            added.insert(key);
    EXPECT_TRUE(added.empty()) << "looked up but not shipped: " << testing::PrintToString(added);
}

TEST_P(ShippedDefaults, TheReferenceTableListsExactlyTheShippedKeys)
{
    const ProgramCase& c = GetParam();
    SettingsMap settings;
    ASSERT_TRUE(readSettingsText(defaultsText(c.name), settings));
    std::string reference;
    ASSERT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/settings.md"), reference));
    EXPECT_EQ(keysOf(settings), referenceKeys(reference, c.name));
}

const ProgramCase kPrograms[] = {
    {"MotionWarden", &MotionWardenPass::create, nullptr}, {"AreaBreach", &AreaBreachPass::create, nullptr},
    {"Contraflow", &ContraflowPass::create, nullptr},     {"Tripbeam", &TripbeamPass::create, nullptr},
    {"AssetRemoved", &AssetRemovedPass::create, nullptr},
};

std::string caseName(const testing::TestParamInfo<ProgramCase>& info)
{
    return std::string(info.param.name) + (info.param.htmlFile != nullptr ? "WithAModel" : "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ShippedDefaults, testing::ValuesIn(kPrograms), caseName);

INSTANTIATE_TEST_SUITE_P(Programs, StartUpOnShippedDefaults,
                         testing::Values(kPrograms[0], kPrograms[1], kPrograms[2], kPrograms[3], kPrograms[4],
                                         ProgramCase{"MotionWarden", &MotionWardenPass::create, "model.bin"}),
                         caseName);

}  // namespace
