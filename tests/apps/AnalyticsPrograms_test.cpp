// The judge that applyConfig asks, held against the programs themselves:
// every analytics program, every key of its shipped settings (MotionWarden's
// also with exclusion zones), each with values at and past its limits,
// negative, huge, not a number, empty and missing. Every row runs twice:
// through the program's own start-up in process (runProgramPass, as its main
// runs it) on the kit stand-in up to and including its first processed frame
// (at the 320x240 that the shipped forms ask for), and through the judge as
// applyConfig's main asks it (cgi::acceptSettingsForm). On every row the form
// is stored exactly when the program runs and logs no WARN or ERR line (on
// this camera and clip every such line is about a value), and a refused
// form's reason is what the program logs. A few rows also go through the
// built applyConfig.
//
// Keys that serve agreement, whose values can stop the program or be flagged
// by it: video_resolution, sensitivity, light_sensitivity, zones (and
// zone_type, which makes MotionWarden's zones exclusion zones), line and
// line_direction in Tripbeam, min_age and min_age_unit in Contraflow. The
// other keys (alarm_interval, max_width, max_height, min_width, min_height,
// min_distance, angle, tolerance, intrusion, removal_time, their units, and
// min_age elsewhere) no check refuses; classification and min_classification
// decide nothing without model files in html/, and there are none here. Their
// values are only a sweep through a real first frame: each must run there
// without a WARN or ERR line, and so be stored.
#include "AnalyticsPrograms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "AssetRemovedSpy.h"
#include "ClassificationModel.h"
#include "CommandLineArgs.h"
#include "Coordinator.h"
#include "KitStart.h"
#include "SettingsFile.h"
#include "cgiSettingsForm.h"
#include "cgi_test_util.h"
#include "zu_coordinator_test_util.h"
#include "zu_memory_logger.h"
#include "zu_program_home.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"

namespace {

// The sizes the kit stand-in offers, asked in this process as applyConfig's
// main asks them.
const OfferedSizes kCamera = [](std::set<zuvl::Resolution>& sizes) { return askOfferedSizes(sizes) == 0; };

// A program and the form its rows start from: its shipped settings, with
// one key changed where given.
struct TableStart {
    AnalyticsProgramEntry program;
    const char* key;
    const char* value;
    const char* shown;
};

// A start shows as its name in the table's test names.
void PrintTo(const TableStart& start, std::ostream* out) { *out << start.shown; }

std::vector<TableStart> tableStarts()
{
    std::vector<TableStart> starts;
    for (const AnalyticsProgramEntry& program : kAnalyticsPrograms)
        starts.push_back({program, nullptr, nullptr, program.name});
    starts.push_back({kAnalyticsPrograms[0], "zone_type", "exclusion", "MotionWardenExclusionZones"});
    return starts;
}

using zutest::ProgramHome;

// The one warning of a value a program reads as nothing.
const char* const kIgnoredZones = "Zones (zones) hold no polygon: read as no zones.";

const char* const kMissing = nullptr;

const std::string kZone =
    "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
    "<point><x>0.5</x><y>0.8</y></point></polygon>";
const std::string kLine = "<first><x>0.5</x><y>0.1</y></first><second><x>0.5</x><y>0.9</y></second>";
// A zone of two points, which contains nothing.
const std::string kTwoPoints =
    "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.8</y></point></polygon>";

// The values a key is tried with, by what the key holds; kMissing leaves it
// out of the form.
std::vector<const char*> valuesOf(const std::string& key)
{
    if (key == "zones") {
        static const std::string two = kZone + kZone;
        static const std::string goodAndTwoPoints = kZone + kTwoPoints;
        return {kZone.c_str(), two.c_str(), kTwoPoints.c_str(), goodAndTwoPoints.c_str(),
                // In pixels: wholly right of a 320x240 frame; inside it but
                // narrower than 16 pixels; normalised and 16 pixels wide at
                // 320x240.
                "<polygon><point><x>400</x><y>10</y></point><point><x>500</x><y>10</y></point>"
                "<point><x>450</x><y>90</y></point></polygon>",
                "<polygon><point><x>100</x><y>100</y></point><point><x>110</x><y>100</y></point>"
                "<point><x>105</x><y>190</y></point></polygon>",
                "<polygon><point><x>0.5</x><y>0.5</y></point><point><x>0.55</x><y>0.5</y></point>"
                "<point><x>0.55</x><y>0.6</y></point><point><x>0.5</x><y>0.6</y></point></polygon>",
                "<polygon></polygon>", "", " \n ", "abc", "&lt;polygon&gt;", "<point><x>1</x><y>1</y></point>",
                "<polygon><point><x>nan</x><y>0</y></point></polygon>", kMissing};
    }
    if (key == "line")
        return {kLine.c_str(),
                "<first><x>0.5</x><y>0.5</y></first><second><x>0.5</x><y>0.5</y></second>",
                "<second><x>0</x><y>0</y></second><first><x>1</x><y>1</y></first>",
                "<first><x>0</x><y>0</y></first>",
                "abc",
                "",
                kMissing};
    if (key == "video_resolution")
        return {"320x240",  "0x0", "cif",     "640 x 480", "-1x-1", "2147483648x2147483648", "1x1", "4097x1",
                "1280x720", "abc", "640X480", "",          kMissing};
    if (key.size() > 5 && key.compare(key.size() - 5, 5, "_unit") == 0)
        return {"seconds", "Minutes", "secs", "", kMissing};
    if (key == "zone_type")
        return {"inclusion", "INCLUSION", "exclusion", "", kMissing};
    if (key == "classification")
        return {"1", "", kMissing};
    // Numbers: at and just past the limits that some key has (0..100,
    // 0..2, 16 bits), negative, huge, not a number, empty and missing.
    std::vector<const char*> values = {"0", "100", "101", "-1", "2147483648", "1e40", "abc", "", kMissing};
    if (key == "line_direction") {
        values.push_back("2");
        values.push_back("3");
    }
    if (key == "min_distance") {
        values.push_back("32767");
        values.push_back("32768");
    }
    return values;
}

std::string shown(const char* value) { return value == kMissing ? "(missing)" : "\"" + std::string(value) + "\""; }

// The shipped settings of a program as its fields.
cgi::Fields shippedForm(const std::string& program)
{
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("apps/" + program + "/default_settings_xml.txt"), text));
    SettingsMap settings;
    EXPECT_TRUE(readSettingsText(text, settings));
    cgi::Fields form;
    for (const auto& kv : settings)
        form.insert(kv.first, kv.second);
    return form;
}

// A clip of one small frame: the stream ends (and the kit raises SIGTERM)
// at the refresh after it, so a pass that runs ends after its first frame.
std::string writeClip(const ProgramHome& home)
{
    const int width = 32, height = 24;
    std::string clip = "YUV4MPEG2 W32 H24 F10:1 Ip A1:1 C420jpeg\nFRAME\n";
    for (int i = 0; i < width * height; ++i)
        clip += static_cast<char>(40 + (i * 7) % 160);
    clip += std::string(2 * (width / 2) * (height / 2), static_cast<char>(128));
    const std::string path = home.root() + "/clip.y4m";
    EXPECT_TRUE(zutest::writeTextFile(path, clip));
    return path;
}

// The one size the kit offers in these rows: the size the shipped forms ask
// for, at which every program runs whatever its form asks.
const char* const kOffered = "CSDK_SIM_RESOLUTIONS=320x240";

// A program's home whose kit, set in this process, plays that clip at once
// at the one size it offers.
struct FirstFrameHome {
    explicit FirstFrameHome(const char* program)
        : home(program),
          kit(home, {"CSDK_SIM_SOURCE=" + writeClip(home), "CSDK_SIM_PACE=0", "CSDK_SIM_END=stop", kOffered})
    {
    }
    ProgramHome home;
    zutest::KitEnvironment kit;
};

// What the program did with one settings file: how the pass ended and the
// messages it logged at INFO, WARN and ERR.
struct ProgramRun {
    PassEnd end{PassEnd::kEndRun, nullptr};
    std::map<std::string, std::vector<std::string>> lines;

    // How many messages of the level hold the text.
    size_t count(const char* level, const std::string& text) const
    {
        size_t n = 0;
        const auto at = lines.find(level);
        if (at != lines.end())
            for (const std::string& line : at->second)
                n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool logged(const char* level, const std::string& text) const { return count(level, text) != 0; }
    // The WARN and ERR messages.
    std::vector<std::string> flagged() const
    {
        std::vector<std::string> out;
        for (const char* level : {"WARN", "ERR"}) {
            const auto at = lines.find(level);
            if (at != lines.end())
                out.insert(out.end(), at->second.begin(), at->second.end());
        }
        return out;
    }
};

// One pass of the program in this process, as its main runs it, with a kit
// session of its own, logging into logger.
ProgramRun runProgram(const AnalyticsProgramEntry& program, zutest::MemoryLogger& logger, int session)
{
    // The logger's thread only writes finished lines; nothing else runs here.
    setenv("CSDK_SIM_SESSION", ("agreement#" + std::to_string(session)).c_str(), 1);
    const char* const argv[] = {program.name};
    const CommandLineArgs args(1, argv);
    const zutl::String logPath = programLogPath(program.name);
    uint32_t port = 0;
    Coordinator::clearRequests();
    ProgramRun run;
    run.end = runProgramPass(program.name, program.newPass, args, logPath, logger, port);
    for (std::string line : logger.take()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // The level padded to four characters and a blank, then the message.
        if (line.size() > 5)
            run.lines[line.substr(0, line.find(' '))].push_back(line.substr(5));
    }
    return run;
}

// Whether the built applyConfig, in the home's html folder, stores the
// form. The platform file names no program, so nothing is signalled: the
// answer is "false" either way, and the file tells.
bool storedByApplyConfig(const ProgramHome& home, const cgi::Fields& form)
{
    const std::string old = "<Settings>\n  <old>1</old>\n</Settings>\n";
    EXPECT_TRUE(home.writeHtmlFile("pid.cgi", "1234 NoSuchProgram\n"));
    EXPECT_TRUE(home.writeHtmlFile("settings_xml.txt", old));
    std::string query;
    for (const auto& kv : form)
        query += (query.empty() ? "" : "&") + std::string(kv.first) + "=" + cgitest::encodeComponent(kv.second);
    // Its kit offers what the program's does.
    const cgitest::Answer a =
        cgitest::runCgi(home, ZU_APPLY_CONFIG, {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, kOffered});
    EXPECT_EQ(0, a.status);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
    std::string text;
    EXPECT_TRUE(home.readHtmlFile("settings_xml.txt", text));
    EXPECT_TRUE(text == old || text == cgi::settingsText(form)) << text;
    return text != old;
}

// The same in a home of the program's own.
bool storedByApplyConfig(const std::string& program, const cgi::Fields& form)
{
    ProgramHome home(program);
    return storedByApplyConfig(home, form);
}

// The rows that also go through the built applyConfig.
struct EndToEnd {
    const char* program;
    const char* key;
    const char* value;
};
const EndToEnd kEndToEnd[] = {
    {"MotionWarden", "sensitivity", "101"}, {"MotionWarden", "sensitivity", "100"},
    {"MotionWarden", "zones", "abc"},       {"AreaBreach", "light_sensitivity", "-1"},
    {"Tripbeam", "line_direction", "3"},    {"Tripbeam", "line_direction", "2"},
    {"AssetRemoved", "zones", kMissing},    {"Contraflow", "video_resolution", "cif"},
};

const EndToEnd* endToEnd(const std::string& program, const std::string& key, const char* value)
{
    for (const EndToEnd& e : kEndToEnd) {
        const bool sameValue = value == e.value || (value && e.value && std::string(value) == e.value);
        if (program == e.program && key == e.key && sameValue)
            return &e;
    }
    return nullptr;
}

// AssetRemoved's zones are judged at the size the program will run at, from
// the sizes the camera offers; the camera is asked once, and only when a
// zone needs it. When it cannot be asked, or offers nothing, the form's own
// size is taken.
TEST(AssetRemovedJudge, MeasuresZonesAtTheSizeTheProgramRunsAt)
{
    const std::string narrow =  // 32 pixels wide at 1280, 8 at 320, 4 at 160
        "<polygon><point><x>0.5</x><y>0.2</y></point><point><x>0.525</x><y>0.2</y></point>"
        "<point><x>0.525</x><y>0.8</y></point><point><x>0.5</x><y>0.8</y></point></polygon>";
    const std::string shipped = shippedForm("AssetRemoved").find("zones")->second;
    const std::set<zuvl::Resolution> kit = {{320, 240}, {160, 120}, {640, 480}, {176, 144}};
    const std::set<zuvl::Resolution> large = {{160, 120}, {1280, 720}};
    const std::set<zuvl::Resolution> none;
    struct Case {
        const char* resolution;
        std::string zones;
        const std::set<zuvl::Resolution>* offered;  // null: the camera cannot be asked
        bool refused;
    };
    const Case cases[] = {
        {"1280x720", narrow, &kit, true},
        {"1280x720", narrow, &large, false},
        {"1280x720", narrow + narrow, &large, false},
        {"160x120", narrow, &large, true},
        {"1x1", shipped, &kit, false},
        {"4097x1", shipped, &kit, false},
        {"0x0", narrow, &kit, true},
        {"0x0", shipped, &kit, false},
        {"1280x720", narrow, nullptr, false},
        {"1x1", shipped, nullptr, true},
        {"0x0", narrow, nullptr, false},
        {"1x1", shipped, &none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resolution) + (c.offered ? "" : ", the camera cannot be asked") + " " + c.zones);
        SettingsMap settings;
        for (const auto& kv : shippedForm("AssetRemoved"))
            settings[kv.first] = kv.second;
        settings["video_resolution"] = c.resolution;
        settings["zones"] = c.zones;
        int asked = 0;
        const OfferedSizes offered = [&](std::set<zuvl::Resolution>& sizes) {
            ++asked;
            if (c.offered != nullptr)
                sizes = *c.offered;
            return c.offered != nullptr;
        };
        const char* refusal = analyticsProgramRefusal("AssetRemoved", settings, "/nonexistent", nullptr, offered);
        EXPECT_STREQ(c.refused ? AssetRemovedSpy::kRegionWithoutArea : nullptr, refusal);
        EXPECT_EQ(1, asked);
    }

    // Not asked where no zone is measured.
    int asked = 0;
    const OfferedSizes counted = [&](std::set<zuvl::Resolution>&) {
        ++asked;
        return false;
    };
    for (const AnalyticsProgramEntry& program : kAnalyticsPrograms) {
        SettingsMap settings;
        for (const auto& kv : shippedForm(program.name))
            settings[kv.first] = kv.second;
        if (std::string(program.name) == "AssetRemoved")
            settings["zones"] = "";
        analyticsProgramRefusal(program.name, settings, "/nonexistent", nullptr, counted);
    }
    EXPECT_EQ(0, asked);
}

class StartAgreement : public ::testing::TestWithParam<TableStart> {};

TEST_P(StartAgreement, TheJudgeStoresExactlyTheFormsTheProgramRunsFrom)
{
    const AnalyticsProgramEntry& program = GetParam().program;
    cgi::Fields shipped = shippedForm(program.name);
    if (GetParam().key != nullptr) {
        shipped.erase(GetParam().key);
        shipped.insert(zutl::String(GetParam().key), zutl::String(GetParam().value));
    }
    ASSERT_FALSE(shipped.empty());
    const FirstFrameHome first(program.name);
    const ProgramHome& home = first.home;
    ASSERT_TRUE(home.ok());
    zutest::MemoryLogger logger;
    int rows = 0, stored = 0;
    std::set<const EndToEnd*> throughApplyConfig;
    for (const auto& field : shipped) {
        const std::string key = field.first;
        for (const char* value : valuesOf(key)) {
            SCOPED_TRACE(key + "=" + shown(value));
            cgi::Fields form = shipped;
            form.erase(key);
            if (value != kMissing)
                form.insert(key, value);

            std::string why;
            const bool judged = cgi::acceptSettingsForm(form, program.name, kCamera, &why);
            // The judge's reason, as the program would log it.
            const char* refusal = nullptr;
            SettingsMap read;
            if (!judged && readSettingsText(cgi::settingsText(form), read)) {
                refusal = analyticsProgramRefusal(program.name, read, home.home(), nullptr, kCamera);
                EXPECT_NE(nullptr, refusal) << why;
            }

            // The program reads the file applyConfig would write (by hand,
            // where applyConfig refuses it).
            ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", cgi::settingsText(form)));
            const ProgramRun run = runProgram(program, logger, ++rows);
            // Ran: the parameters were applied on the first frame and the
            // pass ended at the end of the clip.
            const bool ran = run.end.kind == PassEnd::kEndRun && run.logged("INFO", "Initializing: sensitivity = ");
            const size_t ignored = run.count("WARN", kIgnoredZones);
            const std::vector<std::string> flagged = run.flagged();
            EXPECT_EQ(ran && flagged.empty(), judged) << why << (flagged.empty() ? "" : " / " + flagged.front());
            EXPECT_GE(1u, ignored) << "one warning of an ignored value";
            stored += judged ? 1 : 0;

            // A refused form's reason is what stops the program, or its
            // warning.
            if (refusal != nullptr && run.end.kind == PassEnd::kFatal) {
                EXPECT_STREQ(run.end.fatal, refusal);
            } else if (refusal != nullptr && run.end.kind == PassEnd::kRefused) {
                EXPECT_TRUE(run.logged("ERR", std::string("Unable to set parameters:  ") + refusal)) << refusal;
            } else if (refusal != nullptr) {
                EXPECT_TRUE(run.logged("WARN", refusal) || run.logged("ERR", refusal)) << refusal;
            }

            if (const EndToEnd* e = endToEnd(program.name, key, value)) {
                throughApplyConfig.insert(e);
                EXPECT_EQ(judged, storedByApplyConfig(program.name, form));
            }
        }
    }
    // Rows of both outcomes ran, and every row meant for applyConfig.
    EXPECT_LT(0, stored);
    EXPECT_LT(stored, rows);
    for (const EndToEnd& e : kEndToEnd) {
        if (std::string(e.program) == program.name) {
            EXPECT_EQ(1u, throughApplyConfig.count(&e)) << e.key << "=" << shown(e.value);
        }
    }
    std::cout << "[          ] " << rows << " rows, " << stored << " stored\n";
}

// What a file of html/ whose name holds "bin" is to MotionWarden, which
// loads each as a classifier model when its settings hold classification.
enum class BinFile { kNoModel, kBroken, kModel };

bool writeBinFile(const ProgramHome& home, const std::string& name, BinFile kind)
{
    if (kind == BinFile::kNoModel)
        return home.writeHtmlFile(name, "<html><body>The cabinet</body></html>\n");
    const std::string path = home.html() + "/" + name;
    const ClassificationModel model(zutl::String("SVM"), zutl::String("person"),
                                    zutest::constantModel(zutl::String("personLocal"), 1, 0.9), true);
    std::string bytes;
    if (!model.toFile(path.c_str()) || !zutest::readTextFile(path, bytes))
        return false;
    // Cut short inside the model's record.
    return kind == BinFile::kModel || zutest::writeTextFile(path, bytes.substr(0, bytes.size() / 2));
}

// Rows the table of keys cannot hold: the program's shipped form beside a
// file of html/ whose name holds "bin", with classification and without;
// and zones or line text that is no geometry, which only some programs read.
// The judge is asked as applyConfig asks it, in the program's html folder.
TEST_P(StartAgreement, TheJudgeLoadsTheModelsAndLeavesKeysTheProgramNeverReads)
{
    // These rows hang on no key of the start's form: one start a program.
    if (GetParam().key != nullptr)
        GTEST_SKIP() << "the program's own start runs these rows";
    const AnalyticsProgramEntry& program = GetParam().program;
    const cgi::Fields shipped = shippedForm(program.name);
    ASSERT_FALSE(shipped.empty());
    const FirstFrameHome first(program.name);
    const ProgramHome& home = first.home;
    ASSERT_TRUE(home.ok());
    zutest::MemoryLogger logger;
    int session = 1000;

    // Whether the program runs from the form (with no WARN or ERR line)
    // exactly when the judge stores it; a model that stops it is the
    // one the judge names.
    auto agree = [&](const cgi::Fields& form) {
        SettingsMap read;
        EXPECT_TRUE(readSettingsText(cgi::settingsText(form), read));
        ProgramJudgement judgement;
        const char* refusal = analyticsProgramRefusal(program.name, read, home.home(), &judgement, kCamera);
        const zutl::String& model = judgement.refusedModel;
        const bool stored = storedByApplyConfig(home, form);
        EXPECT_EQ(refusal == nullptr, stored) << (refusal ? refusal : "");

        EXPECT_TRUE(home.writeHtmlFile("settings_xml.txt", cgi::settingsText(form)));
        const ProgramRun run = runProgram(program, logger, ++session);
        const bool ran = run.end.kind == PassEnd::kEndRun && run.logged("INFO", "Initializing: sensitivity = ");
        EXPECT_EQ(ran && run.flagged().empty(), stored);
        if (!model.empty()) {
            EXPECT_STREQ("Unable to set classification parameters", refusal);
            EXPECT_TRUE(run.logged("ERR", "Unable to load classification model:  " + model)) << model;
            EXPECT_TRUE(run.logged("ERR", std::string("Unable to set parameters:  ") + refusal));
        }
        return stored;
    };

    struct FileRow {
        const char* name;
        BinFile kind;
        bool stopsMotionWarden;  // with classification
    };
    const FileRow files[] = {
        {"cabinet.html", BinFile::kNoModel, true},
        {"person.bin", BinFile::kBroken, true},
        {"person.bin", BinFile::kModel, false},
    };
    const bool loadsModels = std::string(program.name) == "MotionWarden";
    for (const FileRow& f : files) {
        ASSERT_TRUE(writeBinFile(home, f.name, f.kind)) << f.name;
        for (const bool classification : {true, false}) {
            SCOPED_TRACE(std::string(f.name) + (f.kind == BinFile::kBroken ? " (cut short)" : "") +
                         (classification ? " with classification" : " without classification"));
            cgi::Fields form = shipped;
            form.erase("classification");
            if (classification)
                form.insert(std::string("classification"), "1");
            const bool stored = agree(form);
            EXPECT_EQ(!(loadsModels && classification && f.stopsMotionWarden), stored);
        }
        ASSERT_EQ(0, std::remove((home.html() + "/" + f.name).c_str()));
    }

    // A size the camera does not offer, with a zone 32 pixels wide there but
    // 8 at the 320x240 the program runs at: AssetRemoved measures its zones'
    // area, and warns.
    {
        SCOPED_TRACE("video_resolution=1280x720 with a narrow zone");
        cgi::Fields form = shipped;
        form.erase("video_resolution");
        form.insert(std::string("video_resolution"), "1280x720");
        form.erase("zones");
        form.insert(std::string("zones"),
                    "<polygon><point><x>0.5</x><y>0.2</y></point><point><x>0.525</x><y>0.2</y></point>"
                    "<point><x>0.525</x><y>0.8</y></point><point><x>0.5</x><y>0.8</y></point></polygon>");
        EXPECT_EQ(std::string(program.name) != "AssetRemoved", agree(form));
    }

    // Text that is no geometry in a key: refused by the programs that read
    // the key, stored by the others.
    struct KeyRow {
        const char* key;
        std::set<std::string> readers;
    };
    const KeyRow keys[] = {
        {"zones", {"MotionWarden", "AssetRemoved", "AreaBreach"}},
        {"line", {"Tripbeam"}},
    };
    for (const KeyRow& k : keys) {
        SCOPED_TRACE(std::string(k.key) + "=abc");
        cgi::Fields form = shipped;
        form.erase(k.key);
        form.insert(std::string(k.key), "abc");
        EXPECT_EQ(k.readers.count(program.name) == 0, agree(form));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, StartAgreement, ::testing::ValuesIn(tableStarts()),
                         [](const ::testing::TestParamInfo<TableStart>& info) {
                             return std::string(info.param.shown);
                         });

}  // namespace
