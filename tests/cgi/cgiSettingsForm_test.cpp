// The settings form: the file text, its JSON form, and the check that lets
// only forms through that the analytics programs read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <unistd.h>

#include "SettingsFile.h"
#include "cgiRefusal.h"
#include "cgiSettingsForm.h"
#include "zu_program_home.h"

namespace {

cgi::Fields fields(std::initializer_list<std::pair<const char*, std::string>> items)
{
    cgi::Fields f;
    for (const auto& kv : items)
        f.insert(kv.first, kv.second);
    return f;
}

const std::string kZones =
    "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
    "<point><x>0.5</x><y>0.8</y></point></polygon>";
const std::string kLine = "<first><x>0.1</x><y>0.5</y></first><second><x>0.9</x><y>0.5</y></second>";

TEST(SettingsTextTest, OneUnescapedLinePerFieldInKeyOrder)
{
    EXPECT_EQ("<Settings>\n</Settings>\n", cgi::settingsText(cgi::Fields()));
    EXPECT_EQ("<Settings>\n  <a>1</a>\n  <b>x &amp; y</b>\n  <zones>" + kZones + "</zones>\n</Settings>\n",
              cgi::settingsText(fields({{"zones", kZones}, {"b", "x &amp; y"}, {"a", "1"}})));
}

TEST(SettingsJsonTest, QuotesPlainValuesAndKeepsObjectsAndArrays)
{
    EXPECT_EQ("{\n\"a\": \"1\"}\n", cgi::settingsJson(fields({{"a", "1"}})));
    EXPECT_EQ("{\n\"a\": {\"x\": 1}\n,\n\"b\": [1, 2]\n,\n\"c\": \"\",\n\"d\": \"q\\\"b\\\\\"}\n",
              cgi::settingsJson(fields({{"a", "{\"x\": 1}"}, {"b", "[1, 2]"}, {"c", ""}, {"d", "q\"b\\"}})));
    EXPECT_EQ("{\n\"k\\\"\": \"{\"}\n", cgi::settingsJson(fields({{"k\"", "{"}})));
    EXPECT_EQ("{\n}\n", cgi::settingsJson(cgi::Fields()));
}

TEST(SettingsFormCheckTest, AcceptsWhatReadsBackUnchanged)
{
    const cgi::Fields accepted[] = {
        fields({{"video_resolution", "320x240"}, {"sensitivity", "50"}, {"zone_type", "inclusion"}}),
        fields({{"zones", kZones}, {"line", kLine}}),
        fields({{"zones", ""}, {"line", " "}, {"a", "  "}}),  // blank values read as empty
        fields({{"a", "  12 "}, {"b", "x & y > z"}, {"c", "+"}}),
        fields({{"a", std::string(255, 'v')}, {std::string(60, 'k').c_str(), "1"}}),
        fields({{"Name-2_x", "1"}}),
        fields({{"a.b", "1"}, {"ns:key", "1"}}),  // every byte of an XML name
        fields({{"zones", "<polygon></polygon>"}}),
        // Geometry is judged by the program that reads the key, not here.
        fields({{"zones", "abc"}, {"line", "abc"}}),
        fields({{"zones", "<point><x>1</x><y>1</y></point>"}}),
        fields({{"line", "<second><x>0</x><y>0</y></second><first><x>1</x><y>1</y></first>"}}),
        fields({{"zones", "<polygon><point><x>nan</x><y>0</y></point></polygon>"}}),
    };
    for (const cgi::Fields& f : accepted) {
        std::string why;
        EXPECT_TRUE(cgi::checkSettingsForm(f, &why)) << cgi::settingsText(f) << why;
    }
}

// What to send for markup that reads back otherwise.
const char* const kOwnElements =
    ": send zones and line values made only of the elements the programs read there, each one closed (polygon, "
    "point, x and y; first, second, x and y)";

TEST(SettingsFormCheckTest, RefusesFormsTheFileCannotCarry)
{
    cgi::Fields many;
    for (int i = 0; i < 65; ++i)
        many.insert("k" + std::to_string(i), "1");
    cgi::Fields sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour.insert("k" + std::to_string(i), "1");
    EXPECT_TRUE(cgi::checkSettingsForm(sixtyFour));

    struct Case {
        const char* name;
        cgi::Fields form;
    };
    const Case cases[] = {
        // The file is replaced whole: no field would leave no settings.
        {"no field", cgi::Fields()},
        {"65 fields", many},
        {"empty key", fields({{"", "x"}})},
        {"61-byte key", fields({{std::string(61, 'k').c_str(), "1"}})},
        {"key with a blank", fields({{"a b", "1"}})},
        {"key with a slash", fields({{"a/b", "1"}})},
        {"key with a byte above 0x7f", fields({{"caf\xc3\xa9", "1"}})},
        {"zero byte in a value", fields({{"a", std::string("x\0y", 3)}})},
        {"zero byte in zones", fields({{"zones", std::string("<polygon>\0</polygon>", 20)}})},
        {"< in a plain value", fields({{"a", "x<y"}})},
        {"element in a plain value", fields({{"a", "<b>1</b>"}})},
        {"end tag in a plain value", fields({{"a", "1</a><b>2"}})},
        {"256-byte plain value", fields({{"a", std::string(256, 'v')}})},
        {"zones that do not parse", fields({{"zones", "<polygon>"}})},
        {"zones closing the key", fields({{"zones", "</zones><a>1</a><zones>"}})},
        {"zones hidden in line", fields({{"line", kLine + "<zones><polygon></polygon></zones>"}, {"zones", kZones}})},
        {"zones hidden in a line point", fields({{"line",
                                                  "<first><x><zones><polygon></polygon></zones>0</x><y>0</y></first>"
                                                  "<second><x>1</x><y>1</y></second>"},
                                                 {"zones", kZones}})},
        {"a text that is markup of the reader", fields({{"zones", "<?xml?>"}})},
    };
    // Each reason ends with what to send instead.
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(cgi::checkSettingsForm(c.form, &why)) << c.name;
        const size_t send = why.rfind("send ");
        EXPECT_NE(std::string::npos, send) << c.name << ": " << why;
        EXPECT_EQ(std::string::npos, why.find(':', send)) << c.name << ": words after what to send: " << why;
    }
    // A zones element hidden in the line is caught by reading the file back:
    // the reader takes the first "<zones>" of the whole file.
    std::string why;
    EXPECT_FALSE(cgi::checkSettingsForm(fields({{"line",
                                                 "<first><x><zones><polygon></polygon></zones>0</x><y>0</y></first>"
                                                 "<second><x>1</x><y>1</y></second>"},
                                                {"zones", kZones}}),
                                        &why));
    EXPECT_EQ(std::string("the settings file would read back other than the form: the value of zones would read "
                          "differently") +
                  kOwnElements,
              why);
}

// A zones or line value beyond a bound of the programs' reader: the reason
// names the key and the bound it passes.
TEST(SettingsFormCheckTest, NamesTheKeyAndTheBoundAValuePasses)
{
    const auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string point = "<point><x>0.5</x><y>0.5</y></point>";
    const std::string zone = "<polygon>" + repeat(point, 3) + "</polygon>";
    struct Case {
        const char* name;
        cgi::Fields form;
        std::string reason;
    };
    const Case cases[] = {
        {"a zone of 65 points", fields({{"zones", "<polygon>" + repeat(point, 65) + "</polygon>"}}),
         "zones holds a polygon of more than 64 points, the most the programs' reader takes: draw every zone with at "
         "most 64 points"},
        {"65 zones", fields({{"zones", repeat(zone, 65)}}),
         "zones holds more than 64 polygons, the most the programs' reader takes: send at most 64 zones"},
        {"a zones text of 15 KB", fields({{"zones", std::string(15 * 1024, 'z')}}),
         "zones holds a text of more than 255 bytes, the most the programs' reader takes in one element: send at most "
         "255 bytes of text in each element"},
        {"a coordinate of 300 digits",
         fields({{"line", "<first><x>0." + std::string(300, '1') + "</x><y>0</y></first>"}}),
         "line holds a text of more than 255 bytes in \"x\", the most the programs' reader takes in one element: send "
         "at most 255 bytes of text in each element"},
        {"a point of 65 elements",
         fields({{"zones", "<polygon><point>" + repeat("<x>1</x>", 65) + "</point></polygon>"}}),
         "zones holds more than 64 elements in \"point\", the most the programs' reader takes in one element: send at "
         "most 64 in each"},
        {"a tag of 64 bytes", fields({{"zones", "<polygon><" + std::string(62, 'p') + "></polygon>"}}),
         "zones holds a tag of more than 63 bytes in \"polygon\", the most the programs' reader takes: send tags of at "
         "most 63 bytes"},
        {"an element name of 61 bytes", fields({{"line", "<" + std::string(61, 'f') + ">"}}),
         "line holds an element name that is empty or longer than 60 bytes, which the programs' reader does not "
         "take: send element names of 1 to 60 bytes"},
        {"zones 33 deep", fields({{"zones", repeat("<polygon>", 31) + repeat("</polygon>", 31)}}),
         "zones holds elements nested more than 32 deep in the file (its root and zones counted), the deepest the "
         "programs' reader takes: send zones with elements nested at most 30 deep in it"},
        {"an element left open", fields({{"zones", "<polygon>"}}),
         std::string("the settings file would read back other than the form: zones holds markup the programs' "
                     "reader cannot follow (an element left open, a closing tag that names no open element, or a "
                     "\"<\" without a \">\")") +
             kOwnElements},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(cgi::checkSettingsForm(c.form, &why)) << c.name;
        EXPECT_EQ(c.reason, why) << c.name;
    }
}

// The file the check lets through reads back to the same fields.
TEST(SettingsFormCheckTest, AcceptedFormReadsBackThroughTheProgramsReader)
{
    const cgi::Fields form = fields({{"zones", kZones}, {"line", kLine}, {"a", "x & y"}, {"b", ""}});
    ASSERT_TRUE(cgi::checkSettingsForm(form));
    SettingsMap back;
    ASSERT_TRUE(readSettingsText(cgi::settingsText(form), back));
    ASSERT_EQ(form.size(), back.size());
    for (const auto& kv : form)
        EXPECT_EQ(kv.second, back[kv.first]) << kv.first;
}

// A folder that names none of the five programs (or none) is held to what
// every program needs: a video_resolution that reads. What each of the five
// refuses is held against its own start-up in tests/apps.
TEST(AcceptSettingsFormTest, HoldsAnUnknownProgramToAResolution)
{
    struct Case {
        const char* what;
        cgi::Fields form;
        bool accepted;
    };
    const Case cases[] = {
        {"a resolution", fields({{"video_resolution", "320x240"}}), true},
        {"the camera's smallest", fields({{"video_resolution", "0x0"}}), true},
        {"any sensitivity", fields({{"video_resolution", "cif"}, {"sensitivity", "150"}}), true},
        {"no resolution", fields({{"alarm_interval", "13"}}), false},
        {"a bare field", fields({{"a", ""}}), false},
        {"not a resolution", fields({{"video_resolution", "640X480"}}), false},
        {"a blank resolution", fields({{"video_resolution", "  "}}), false},
        {"a form the file cannot carry", fields({{"video_resolution", "320x240"}, {"a", "x<y"}}), false},
    };
    for (const char* program : {"CgiProgram_7", "", "motionwarden"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " for \"" + program + "\"");
            std::string why;
            EXPECT_EQ(c.accepted, cgi::acceptSettingsForm(c.form, program, OfferedSizes(), &why)) << why;
            EXPECT_EQ(c.accepted, why.empty()) << why;
        }
    }
}

// AssetRemoved's zone line at its longest: a camera that offers 256 sizes
// of ten-digit widths and heights, the narrowest too small for any zone, a
// video_resolution of ten digits each way, and a zones value whose first
// bytes are all escaped. The lists of sizes are cut short; the words after
// them, what to send and the program's words, stay within the line.
TEST(AcceptSettingsFormTest, AZoneLineAtItsLongestKeepsWhatToSend)
{
    const OfferedSizes offered = [](std::set<zuvl::Resolution>& sizes) {
        sizes.insert(zuvl::Resolution(15, 2147483647));
        for (int i = 0; i < 255; ++i)
            sizes.insert(zuvl::Resolution(2147483000 + i, 2147483647));
        return true;
    };
    const std::string zones = std::string(60, '\n') +
                              "<polygon><point><x>0.5</x><y>0.5</y></point><point><x>0.6</x><y>0.5</y></point>"
                              "<point><x>0.6</x><y>0.6</y></point></polygon>";
    std::string why;
    ASSERT_FALSE(cgi::acceptSettingsForm(fields({{"video_resolution", "2147483647x2147483647"}, {"zones", zones}}),
                                         "AssetRemoved", offered, &why));
    const std::string line = cgi::refusalLine("AssetRemoved", "form refused, the old settings kept: " + why);
    EXPECT_LE(line.size(), cgi::kMaxRefusalLineBytes);
    EXPECT_NE(std::string::npos, line.find("zones \"\\x0A\\x0A")) << line;
    EXPECT_NE(std::string::npos, line.find(" and 253 more): no zone can at 15x2147483647; send a video_resolution "
                                           "the camera offers of at least 16 by 16 pixels (2147483000x2147483647, "))
        << line;
    const std::string end =
        " and 252 more) (the program would log: Invalid asset region: the region gives no area to compare, no removal "
        "is detected.)\n";
    EXPECT_EQ(end, line.substr(line.size() - std::min(line.size(), end.size()))) << line;
}

// applyConfig runs in the program's html folder, whose files MotionWarden
// loads as classifier models when its name holds "bin": a file that is no
// model is named in the reason.
TEST(AcceptSettingsFormTest, NamesTheModelFileThatWouldStopMotionWarden)
{
    zutest::ProgramHome home("MotionWarden");
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(home.writeHtmlFile("cabinet.html", "<html><body>The cabinet</body></html>\n"));
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(home.html().c_str()));
    std::string withModels, without;
    const bool refused = !cgi::acceptSettingsForm(fields({{"video_resolution", "320x240"}, {"classification", "1"}}),
                                                  "MotionWarden", OfferedSizes(), &withModels);
    const bool stored =
        cgi::acceptSettingsForm(fields({{"video_resolution", "320x240"}}), "MotionWarden", OfferedSizes(), &without);
    ASSERT_EQ(0, chdir(here));
    EXPECT_TRUE(refused);
    EXPECT_NE(std::string::npos, withModels.find("Unable to set classification parameters")) << withModels;
    EXPECT_NE(std::string::npos, withModels.find("the file \"cabinet.html\" in the html folder")) << withModels;
    EXPECT_TRUE(stored) << without;
}

}  // namespace
