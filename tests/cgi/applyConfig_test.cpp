// applyConfig run as the web server runs it: in the analytics program's html
// folder, with only the CGI variables, the body on standard input. A host
// helper (/bin/sleep named like the program) stands for the running
// analytics program.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "cgi_test_util.h"
#include "zutl_ReplaceFile.h"

namespace {

using cgitest::Answer;
using zutest::ChildProgram;
using zutest::ProgramHome;

const std::string kOldFile = "<Settings>\n  <sensitivity>50</sensitivity>\n</Settings>\n";
// A form that every program can start from (no program here reads zones or a
// line), and the file it gives.
const std::string kForm = "a=1&video_resolution=320x240";
const std::string kWritten = "<Settings>\n  <a>1</a>\n  <video_resolution>320x240</video_resolution>\n</Settings>\n";
const char* const kReferrer = "HTTP_REFERER=http://cam/setup.html?tab=2&success=false";

const std::string kRefused = "form refused, the old settings kept: ";
// What to send for zones or line markup that reads back otherwise.
const std::string kOwnElements =
    ": send zones and line values made only of the elements the programs read there, each one closed (polygon, "
    "point, x and y; first, second, x and y)";
const std::string kNoField =
    "the request holds no field: the settings file would hold no settings; send every key of the program";
const std::string kNotASize =
    ": not a size: send a width, a lower-case x and a height (320x240), or a name such as cif (the program would "
    "log: Unable to parse resolution, exiting ...)";
const std::string kNotTold = "the settings were stored, but no program was told to reload them: ";

// A false answer's one line on standard error (the web server's error log):
// the program, what became of the form, then words that say what to change.
void expectFalseLine(const Answer& a, const std::string& program, const std::string& outcome, const std::string& words)
{
    const std::string head = "applyConfig: " + program + ": success=false: " + outcome;
    EXPECT_EQ(0, a.err.compare(0, head.size(), head)) << a.err;
    EXPECT_NE(std::string::npos, a.err.find(words)) << a.err;
    EXPECT_EQ(a.err.size() - 1, a.err.find('\n')) << "one line: " << a.err;
    for (const char c : a.err)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "a raw control byte or a byte above 126: " << a.err;
}

class ApplyConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.ok());
        ASSERT_TRUE(mHome.writeHtmlFile("pid.cgi", "1234 " + name() + "\n"));
    }
    const std::string& name() const { return mName; }

    Answer run(const std::vector<std::string>& env, const std::string& body = std::string(),
               const std::string& workDir = std::string(), const std::vector<std::string>& prefix = {})
    {
        return cgitest::runCgi(mHome, ZU_APPLY_CONFIG, env, body, {}, workDir, prefix);
    }
    // A process named like the program, which SIGUSR1 ends. It outlives any
    // test on a loaded machine (a test's many runs can take a minute); the
    // test's end kills it.
    void startProgram()
    {
        zutest::SpawnOptions o;
        o.native = true;
        o.argv0 = name();
        ASSERT_TRUE(mProgram.start("/bin/sleep", {"3600"}, o));
        ASSERT_TRUE(zutest::waitUntilNamed(mProgram.pid(), name(), cgitest::kWaitMs));
    }
    bool programAlive()
    {
        int status = 0;
        return waitpid(mProgram.pid(), &status, WNOHANG) == 0;
    }
    std::string settings() const
    {
        std::string text;
        return mHome.readHtmlFile("settings_xml.txt", text) ? text : "(none)";
    }

    std::string mName = cgitest::uniqueName();
    // Set before the home is made, which one test hands to another user.
    const cgitest::ScopedUmask mUmask{077};
    ProgramHome mHome{mName};
    ChildProgram mProgram;
};

TEST_F(ApplyConfigTest, StoresTheFormSignalsTheProgramAndRedirects)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const Answer a = run({"REQUEST_METHOD=GET", "QUERY_STRING=b=2&a=1&a=3&video_resolution=320x240", kReferrer});
    EXPECT_EQ(0, a.status);
    EXPECT_EQ("Location: http://cam/setup.html?tab=2&success=restarted\r\n\r\n", a.out);
    EXPECT_EQ("", a.err) << "only a false answer writes a line";
    EXPECT_EQ("<Settings>\n  <a>1</a>\n  <b>2</b>\n  <video_resolution>320x240</video_resolution>\n</Settings>\n",
              settings());
    EXPECT_EQ(128 + SIGUSR1, mProgram.wait(cgitest::kWaitMs));
}

TEST_F(ApplyConfigTest, RequestFormsAndReferrers)
{
    const std::string zones = "<polygon><point><x>0.1</x><y>0.2</y></point></polygon>";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string body;
        std::string location;
        std::string file;
    };
    const Case cases[] = {
        {"GET without referrer", {"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm}, "", "?success=stopped", kWritten},
        {"POST form",
         {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded", "CONTENT_LENGTH=32", kReferrer},
         "b=2&a=1&video_resolution=320x240",
         "http://cam/setup.html?tab=2&success=stopped",
         "<Settings>\n  <a>1</a>\n  <b>2</b>\n  <video_resolution>320x240</video_resolution>\n</Settings>\n"},
        {"POST body beyond its length",
         {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded", "CONTENT_LENGTH=24"},
         "video_resolution=320x240&b=2",
         "?success=stopped",
         "<Settings>\n  <video_resolution>320x240</video_resolution>\n</Settings>\n"},
        {"zones and a plus sign",
         {"REQUEST_METHOD=GET",
          "QUERY_STRING=zones=%3Cpolygon%3E%3Cpoint%3E%3Cx%3E0.1%3C/x%3E%3Cy%3E0.2%3C/y%3E%3C/point%3E%3C/polygon%3E"
          "&Zone_Type=inclusion&note=a+b&video_resolution=cif"},
         "",
         "?success=stopped",
         "<Settings>\n  <note>a+b</note>\n  <video_resolution>cif</video_resolution>\n  "
         "<zone_type>inclusion</zone_type>\n"
         "  <zones>" +
             zones + "</zones>\n</Settings>\n"},
        // The page's parameters as it sent them; no byte of the referrer
        // ends the header line.
        {"referrer with escapes, a bare name and CR LF",
         {"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm,
          "HTTP_REFERER=http://cam/p.html?y=a+b%0D%0Ac&flag&x=%3D&success=false&q=%23t\r\nSet-Cookie: a=1"},
         "",
         "http://cam/p.html?y=a+b%0D%0Ac&flag&x=%3D&success=stopped&q=%23t%0D%0ASet-Cookie:%20a=1",
         kWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = run(c.env, c.body);
        EXPECT_EQ(0, a.status);
        EXPECT_EQ("Location: " + c.location + "\r\n\r\n", a.out);
        EXPECT_EQ(c.file, settings());
        EXPECT_EQ("", a.err);
    }
}

TEST_F(ApplyConfigTest, UnknownRequestTypeTouchesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(mHome.writeHtmlFile("settings_xml.txt", kOldFile));
    const std::vector<std::string> cases[] = {
        {"REQUEST_METHOD=PUT", "QUERY_STRING=a=1"},
        {"REQUEST_METHOD=get", "QUERY_STRING=a=1"},
        {"REQUEST_METHOD=HEAD"},
        {},
        {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded; charset=UTF-8", "CONTENT_LENGTH=3"},
        {"REQUEST_METHOD=POST", "CONTENT_TYPE=multipart/form-data", "CONTENT_LENGTH=3"},
        {"REQUEST_METHOD=POST", "CONTENT_LENGTH=3"},
    };
    for (const std::vector<std::string>& env : cases) {
        SCOPED_TRACE(env.empty() ? "(no method)" : env[0] + (env.size() > 1 ? " " + env[1] : ""));
        const Answer a = run(env, "a=1");
        EXPECT_EQ(1, a.status);
        EXPECT_EQ("Content-Type: text/plain\r\n\r\nUnknown request type.\n", a.out);
        EXPECT_EQ(kOldFile, settings());
    }
    EXPECT_TRUE(programAlive());
}

// Each refusal keeps the old file, signals nothing, and writes one line to
// standard error saying what to change: it ends with what to send (and, for
// the program's own refusal, the program's words).
TEST_F(ApplyConfigTest, RefusedFormsKeepTheOldFileSignalNothingAndSayWhy)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(mHome.writeHtmlFile("settings_xml.txt", kOldFile));
    std::string fields65;
    for (int i = 0; i < 64; ++i)
        fields65 += "k" + std::to_string(i) + "=1&";
    std::string points65;
    for (int i = 0; i < 65; ++i)
        points65 += "%3Cpoint%3E%3Cx%3E0.5%3C/x%3E%3Cy%3E0.5%3C/y%3E%3C/point%3E";
    const std::string line =
        "%3Cfirst%3E%3Cx%3E0%3C/x%3E%3Cy%3E0%3C/y%3E%3C/first%3E"
        "%3Csecond%3E%3Cx%3E1%3C/x%3E%3Cy%3E1%3C/y%3E%3C/second%3E";
    const std::string post = "CONTENT_TYPE=application/x-www-form-urlencoded";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string body;
        std::string words;  // the end of the line on standard error
    };
    // Each form but for its fault is one every program can start from.
    const std::string res = "&video_resolution=320x240";
    const std::string body = "video_resolution=320x240";
    const std::string zero =
        "a holds a zero byte (%00, or an escape such as %GG): send no %00, and a \"%\" itself as %25";
    const Case cases[] = {
        {"< in a plain value",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=x%3Cy" + res},
         "",
         "a \"x<y\" holds a \"<\": only zones and line take markup; send the value without \"<\""},
        {"zones hidden in line",
         {"REQUEST_METHOD=GET",
          "QUERY_STRING=line=" + line + "%3Czones%3E%3C/zones%3E&zones=%3Cpolygon%3E%3C/polygon%3E" + res},
         "",
         "the settings file would read back other than the form: the value of zones would read differently" +
             kOwnElements},
        {"zones that do not parse",
         {"REQUEST_METHOD=GET", "QUERY_STRING=zones=%3Cpolygon%3E" + res},
         "",
         "the settings file would read back other than the form: zones holds markup the programs' reader cannot "
         "follow (an element left open, a closing tag that names no open element, or a \"<\" without a \">\")" +
             kOwnElements},
        {"a zone of 65 points",
         {"REQUEST_METHOD=GET", "QUERY_STRING=zones=%3Cpolygon%3E" + points65 + "%3C/polygon%3E" + res},
         "",
         "zones holds a polygon of more than 64 points, the most the programs' reader takes: draw every zone with at "
         "most 64 points"},
        {"a zones text of 15 KB",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=15361"},
         "zones=" + std::string(15 * 1024 - 30, 'z') + "&video_resolution=320x240",
         "zones holds a text of more than 255 bytes, the most the programs' reader takes in one element: send at most "
         "255 bytes of text in each element"},
        {"%00", {"REQUEST_METHOD=GET", "QUERY_STRING=a=%00" + res}, "", zero},
        {"%GG", {"REQUEST_METHOD=GET", "QUERY_STRING=a=%GG" + res}, "", zero},
        {"256-byte value",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=" + std::string(256, 'v') + res},
         "",
         "a holds 256 bytes, more than 255: send at most 255"},
        {"300-byte note",
         {"REQUEST_METHOD=GET", "QUERY_STRING=note=" + std::string(300, 'v') + res},
         "",
         "note holds 300 bytes, more than 255: send at most 255"},
        {"65 fields",
         {"REQUEST_METHOD=GET", "QUERY_STRING=" + fields65 + res},
         "",
         "the form has 65 fields, more than 64: send only the keys of the program"},
        {"key with a blank",
         {"REQUEST_METHOD=GET", "QUERY_STRING=min%20age=1" + res},
         "",
         "the field name \"min age\" holds a byte other than ASCII letters, digits, \"_\", \"-\", \".\" and \":\": "
         "send "
         "only the keys of the program"},
        {"key with a line feed",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a%0D%0Ab=1" + res},
         "",
         "the field name \"a\\x0D\\x0Ab\" holds a byte other than ASCII letters, digits, \"_\", \"-\", \".\" and "
         "\":\": "
         "send only the keys of the program"},
        {"61-byte key",
         {"REQUEST_METHOD=GET", "QUERY_STRING=" + std::string(61, 'k') + "=1" + res},
         "",
         "is longer than 60 bytes: send only the keys of the program"},
        {"empty key",
         {"REQUEST_METHOD=GET", "QUERY_STRING==1" + res},
         "",
         "a field has an empty name (a piece such as =1): send a name before every \"=\""},
        {"query beyond 64 KiB",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=" + std::string(65535, 'v') + res},
         "",
         "the query is longer than 65536 bytes (64 KiB): send a shorter form"},
        {"negative length",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=-3"},
         body,
         "CONTENT_LENGTH \"-3\" is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB"},
        {"huge length",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=4294967299"},
         body,
         "CONTENT_LENGTH \"4294967299\" is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB"},
        {"short body",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=40"},
         body,
         "the body ended after 24 of the 40 bytes of its CONTENT_LENGTH: send the whole body, or the body's own "
         "length"},
        // A request without any field would replace the settings with none.
        {"GET without query", {"REQUEST_METHOD=GET"}, "", kNoField},
        {"empty query", {"REQUEST_METHOD=GET", "QUERY_STRING="}, "", kNoField},
        {"query of only separators", {"REQUEST_METHOD=GET", "QUERY_STRING=&&"}, "", kNoField},
        {"POST without length",
         {"REQUEST_METHOD=POST", post},
         body,
         "a POST without CONTENT_LENGTH: the web server must pass the body's length"},
        {"length not a number",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=many"},
         body,
         "CONTENT_LENGTH \"many\" is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB"},
        {"length with a line feed",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=x\ny"},
         body,
         "CONTENT_LENGTH \"x\\x0Ay\" is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB"},
        {"empty length",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH="},
         body,
         "CONTENT_LENGTH \"\" is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB"},
        {"length 0", {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=0"}, body, kNoField},
        // Forms the program could not start from: it would reload, stop, and
        // stay down at every later start.
        {"a bare field", {"REQUEST_METHOD=GET", "QUERY_STRING=a"}, "", "video_resolution (not sent)" + kNotASize},
        {"alarm_interval alone",
         {"REQUEST_METHOD=POST", post, "CONTENT_LENGTH=17"},
         "alarm_interval=13",
         "video_resolution (not sent)" + kNotASize},
        {"resolution abc",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=1&video_resolution=abc"},
         "",
         "video_resolution \"abc\"" + kNotASize},
        {"resolution 640X480 and a line feed",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=1&video_resolution=640X480%0A"},
         "",
         "video_resolution \"640X480\\x0A\"" + kNotASize},
        {"empty resolution",
         {"REQUEST_METHOD=GET", "QUERY_STRING=a=1&video_resolution="},
         "",
         "video_resolution \"\"" + kNotASize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.env;
        env.push_back("HTTP_REFERER=http://cam/s.html");
        const Answer a = run(env, c.body);
        EXPECT_EQ(0, a.status);
        EXPECT_EQ("Location: http://cam/s.html?success=false\r\n\r\n", a.out);
        EXPECT_EQ(kOldFile, settings());
        expectFalseLine(a, name(), kRefused, c.words);
        EXPECT_EQ(c.words + "\n", a.err.substr(a.err.size() - std::min(a.err.size(), c.words.size() + 1)));
    }
    EXPECT_TRUE(programAlive());
}

// The analytics programs' own refusals, each in the home of its program: the
// line names the key and the value sent (or the file) and what to change.
// Every text of a program's refusal that applyConfig puts in words has a row,
// so that a text changed in the program cannot leave its words behind.
TEST(ApplyConfigRefusalTest, TheLineNamesTheValueOrFileToChange)
{
    const std::string two = cgitest::encodeComponent(
        "<polygon><point><x>0.1</x><y>0.1</y></point><point><x>0.9</x><y>0.9</y></point></polygon>");
    // 0.5 to 0.546875 wide: 15 pixels at 320.
    const std::string narrow = cgitest::encodeComponent(
        "<polygon><point><x>0.5</x><y>0.1</y></point><point><x>0.546875</x><y>0.1</y></point>"
        "<point><x>0.546875</x><y>0.9</y></point><point><x>0.5</x><y>0.9</y></point></polygon>");
    const std::string dot =
        cgitest::encodeComponent("<first><x>0.5</x><y>0.5</y></first><second><x>0.5</x><y>0.5</y></second>");
    const std::string line =
        cgitest::encodeComponent("<first><x>0.2</x><y>0.1</y></first><second><x>0.8</x><y>0.85</y></second>");
    struct Case {
        const char* program;
        std::string query;
        std::string words;
    };
    const Case cases[] = {
        {"MotionWarden", "video_resolution=320x240&classification=1",
         "the file \"cabinet.html\" in the html folder is no classifier model"},
        {"MotionWarden", "video_resolution=320x240&zone_type=inclusion&zones=" + two, "zones \"<polygon>"},
        {"MotionWarden", "video_resolution=320x240&zone_type=inclusion&zones=" + two,
         "a zone of fewer than three points, which contains no object"},
        {"MotionWarden", "video_resolution=320x240&zones=" + two, "an exclusion zone of fewer than three points"},
        {"MotionWarden", "video_resolution=320x240&sensitivity=101",
         "sensitivity \"101\": not from 0 to 100: send a whole number from 0 to 100 (the program would log: Invalid "
         "Sensitivity)"},
        {"MotionWarden", "video_resolution=320x240&zones=%3Cpoint%3E%3C/point%3E",
         "zones \"<point></point>\": not zones the program reads"},
        {"MotionWarden", "video_resolution=320x240&light_sensitivity=-1",
         "light_sensitivity \"-1\": not from 0 to 100: send a whole number from 0 to 100 (the program would log: "
         "Invalid Scene Detection Sensitivity)"},
        {"AreaBreach", "video_resolution=320x240&zones=abc", "zones \"abc\": text but no polygon"},
        {"AssetRemoved", "video_resolution=320x240", "zones (not sent): no zone"},
        {"AssetRemoved", "video_resolution=320x240&zones=" + narrow,
         "a zone that gives no area (fewer than three points, narrower or lower than 16 pixels, or outside the "
         "frame) at 320x240, the video_resolution the program runs at"},
        {"Tripbeam", "video_resolution=320x240&line=" + dot, "line \"<first>"},
        {"Tripbeam", "video_resolution=320x240&line=" + dot, "two equal points, which no object can cross"},
        {"Tripbeam", "video_resolution=320x240&line=" + line + "&line_direction=3",
         "line_direction \"3\": not 0, 1 or 2: send 0, 1 or 2 (the program would log: Unable to load event detector "
         "parameters)"},
        {"Tripbeam", "video_resolution=320x240", "line (not sent): not a line"},
        {"Contraflow", "video_resolution=320x240&min_age=-1&min_age_unit=seconds",
         "min_age \"-1\": with min_age_unit, a time window below 0 ms: send a min_age that makes 1 ms or more (the "
         "program would log: No time window is set: directions are not evaluated.)"},
        // The word at fault is named, not the number.
        {"Contraflow", "video_resolution=320x240&min_age=2", "min_age_unit (not sent): not a unit word"},
        {"Contraflow", "video_resolution=320x240&min_age=2&min_age_unit=secs",
         "min_age_unit \"secs\": not a unit word"},
        {"Contraflow", "video_resolution=320x240&min_age=0&min_age_unit=Seconds",
         "min_age \"0\": with min_age_unit, a time window of 0 ms, counted in whole milliseconds: send a min_age that "
         "makes 1 ms or more (the program would log: Time window (min_age) is 0 ms: no movement can raise an "
         "alarm.)"},
        // 0.1 ms, which the program counts as 0 ms.
        {"Contraflow", "video_resolution=320x240&min_age=0.0001&min_age_unit=seconds",
         "min_age \"0.0001\": with min_age_unit, a time window of 0 ms, counted in whole milliseconds: send a min_age "
         "that makes 1 ms or more (the program would log: Time window (min_age) is 0 ms: no movement can raise an "
         "alarm.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.query);
        ProgramHome home(c.program);
        ASSERT_TRUE(home.ok());
        // No pid.cgi: a form stored by mistake signals no process of the name.
        ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", kOldFile));
        ASSERT_TRUE(home.writeHtmlFile("cabinet.html", "<html><body>The cabinet</body></html>\n"));
        const Answer a = cgitest::runCgi(home, ZU_APPLY_CONFIG, {"REQUEST_METHOD=GET", "QUERY_STRING=" + c.query});
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        std::string file;
        EXPECT_TRUE(home.readHtmlFile("settings_xml.txt", file));
        EXPECT_EQ(kOldFile, file);
        expectFalseLine(a, c.program, kRefused, c.words);
    }
}

// A model file in the html folder that the web server's user cannot read
// may well be a model: the line says it cannot be read, not that it is no
// model. Run by root, applyConfig runs as another user, whom the file's
// mode keeps out as it keeps out any user but root.
TEST(ApplyConfigRefusalTest, AModelFileTheWebServerCannotReadIsSaidSo)
{
    const cgitest::ScopedUmask mask{077};
    ProgramHome home("MotionWarden");
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", kOldFile));
    ASSERT_TRUE(home.writeHtmlFile("person.bin", "a model this user may not read\n"));
    ASSERT_EQ(0, chmod((home.html() + "/person.bin").c_str(), 0));
    std::string program = ZU_APPLY_CONFIG;
    std::vector<std::string> env = {"REQUEST_METHOD=GET", "QUERY_STRING=video_resolution=320x240&classification=1"};
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        const std::string bin = cgitest::shareWithOtherUser(
            home, {{ZU_APPLY_CONFIG, "applyConfig"},
                   {ZU_SDK_LIBRARY, std::filesystem::path(ZU_SDK_LIBRARY).filename().string()}});
        ASSERT_FALSE(HasFailure()) << "the home and its bin folder shared with the other user";
        program = bin + "/applyConfig";
        env.push_back("LD_LIBRARY_PATH=" + bin);
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const Answer a = cgitest::runCgi(home, program, env, "", {}, "", prefix);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
    std::string file;
    EXPECT_TRUE(home.readHtmlFile("settings_xml.txt", file));
    EXPECT_EQ(kOldFile, file);
    expectFalseLine(a, "MotionWarden", kRefused,
                    "the file \"person.bin\" in the html folder cannot be read by the web server's user");
}

// A model name in the html folder that leads to no file, or to none that can
// be opened, is said to be so, whoever runs applyConfig (root too): a link
// that points nowhere is missing, not unreadable.
TEST(ApplyConfigRefusalTest, AModelFileThatCannotBeOpenedIsSaidWhy)
{
    const std::string loaded =
        "with classification in the form, every file there whose name holds \"bin\" is loaded as a classifier "
        "model; ";
    struct Case {
        const char* name;
        const char* target;  // of the link x.bin
        std::string words;
    };
    const Case cases[] = {
        {"a link that points nowhere", "nowhere.dat",
         "the file \"x.bin\" in the html folder does not exist (a link that points nowhere?), so it cannot be "
         "judged: " +
             loaded + "put the model there or remove the name, or leave classification out"},
        {"a link to itself", "x.bin",
         "the file \"x.bin\" in the html folder cannot be opened (Too many levels of symbolic links), so it cannot be "
         "judged: " +
             loaded + "rename or remove it, or leave classification out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHome home("MotionWarden");
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", kOldFile));
        ASSERT_EQ(0, symlink(c.target, (home.html() + "/x.bin").c_str()));
        const Answer a = cgitest::runCgi(
            home, ZU_APPLY_CONFIG, {"REQUEST_METHOD=GET", "QUERY_STRING=video_resolution=320x240&classification=1"});
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        std::string file;
        EXPECT_TRUE(home.readHtmlFile("settings_xml.txt", file));
        EXPECT_EQ(kOldFile, file);
        expectFalseLine(a, "MotionWarden", kRefused,
                        c.words + " (the program would log: Unable to set classification parameters)\n");
    }
}

TEST_F(ApplyConfigTest, FalseWhenTheProgramCannotBeIdentified)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::vector<std::string> get = {"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm};
    const std::string& written = kWritten;

    ASSERT_TRUE(mHome.writeHtmlFile("pid.cgi", ""));
    Answer a = run(get);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out) << "empty pid.cgi";
    EXPECT_EQ(written, settings());  // the file is written all the same
    expectFalseLine(a, name(), kNotTold, "pid.cgi in the html folder is missing, empty or no regular file");

    ASSERT_EQ(0, unlink((mHome.html() + "/pid.cgi").c_str()));
    a = run(get);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out) << "no pid.cgi";
    expectFalseLine(a, name(), kNotTold, "pid.cgi in the html folder is missing");

    ASSERT_TRUE(mHome.writeHtmlFile("pid.cgi", "1234 SomeOtherProgram\n"));
    a = run(get);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out) << "pid.cgi without the name";
    expectFalseLine(a, name(), kNotTold, "pid.cgi in the html folder does not name the program");

    // A folder not named html.
    const std::string web = mHome.home() + "/web";
    ASSERT_EQ(0, mkdir(web.c_str(), 0755));
    ASSERT_TRUE(zutest::writeTextFile(web + "/pid.cgi", name()));
    a = run(get, "", web);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out) << "folder web";
    expectFalseLine(a, "no program", kNotTold, "the working folder \"" + web + "\" is not <Program>/html");
    EXPECT_TRUE(programAlive());
}

// pid.cgi is read only when it is a regular file: a FIFO that no one
// writes used to hold the request up for ever.
TEST_F(ApplyConfigTest, APidFileThatIsNoRegularFileIdentifiesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string pidFile = mHome.html() + "/pid.cgi";
    struct Case {
        const char* what;
        int (*make)(const char* path);
    };
    const Case cases[] = {
        {"FIFO", [](const char* path) { return mkfifo(path, 0644); }},
        {"folder", [](const char* path) { return mkdir(path, 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zutest::removeTree(pidFile);
        ASSERT_EQ(0, c.make(pidFile.c_str()));
        const Answer a = run({"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm});
        EXPECT_EQ(0, a.status);
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        EXPECT_EQ(kWritten, settings());  // written all the same
        expectFalseLine(a, name(), kNotTold, "pid.cgi in the html folder is missing, empty or no regular file");
    }
    EXPECT_TRUE(programAlive());
}

// A settings file that cannot be written (here a folder in its place, which
// no rename replaces, whoever runs the test) is said so, and nothing is
// signalled.
TEST_F(ApplyConfigTest, AFileThatCannotBeWrittenIsSaidSo)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_EQ(0, mkdir((mHome.html() + "/settings_xml.txt").c_str(), 0755));
    const Answer a = run({"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm});
    EXPECT_EQ(0, a.status);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
    expectFalseLine(a, name(), "cannot write settings_xml.txt in the html folder, the old settings kept", "");
    EXPECT_TRUE(programAlive());
}

// A run killed in mid-write leaves its temporary file behind; the next run
// removes it, and only what is its own.
TEST_F(ApplyConfigTest, NoTemporaryFileOutlivesTheNextRun)
{
    ASSERT_TRUE(mHome.writeHtmlFile("settings_xml.txt", kOldFile));
    // The analytics program's own temporary files share the folder.
    ASSERT_TRUE(mHome.writeHtmlFile(std::string(zutl::kTemporaryPrefix) + "Ab12Cd", "{}"));
    auto entries = [this] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(mHome.html()))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = entries();

    // The file size limit ends the run (SIGXFSZ) once its temporary file
    // holds 1 KiB of the 2 KiB form; no core file is left either.
    std::string query;
    for (int i = 0; i < 10; ++i)
        query += (i ? "&k" : "k") + std::to_string(i) + "=" + std::string(200, 'v');
    query += "&video_resolution=320x240";
    struct rlimit size, core;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &size));
    ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &core));
    struct rlimit small = size, noCore = core;
    small.rlim_cur = 1024;
    noCore.rlim_cur = 0;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &noCore));
    const Answer killed = run({"REQUEST_METHOD=GET", "QUERY_STRING=" + query});
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &size));
    ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &core));
    ASSERT_NE(0, killed.status) << killed.out;
    EXPECT_EQ(kOldFile, settings());
    const std::set<std::string> left = entries();
    ASSERT_EQ(before.size() + 1, left.size()) << "the killed run left no temporary file";

    const Answer a = run({"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm});
    EXPECT_EQ(0, a.status);
    EXPECT_EQ(kWritten, settings());
    EXPECT_EQ(before, entries());
}

// Many runs at once, each storing a whole valid form of its own: every run
// answers as its outcome is (the file is written and the program, which is
// not running, identified: "stopped"), the file ends as one whole form, and
// no run leaves a temporary file. A run's start-up clean-up used to take
// another run's temporary file for a dead writer's. The runs' answers go to
// files, not to a reading thread each: under qemu-arm, a process that starts
// a program while other threads of its own run now and again leaves the
// child hung before its exec.
TEST_F(ApplyConfigTest, ConcurrentRunsEachStoreAWholeFormAndAnswerTruly)
{
    const int runs = 50;
    const int rounds = 3;
    std::map<std::string, int> answers;
    int wholeFinalFiles = 0;
    int temporariesLeft = 0;
    const std::string answersFolder = zutest::makeTempDir();
    ASSERT_FALSE(answersFolder.empty());
    for (int round = 0; round < rounds; ++round) {
        std::set<std::string> texts;
        std::vector<std::pair<int, std::string>> children;  // pid, its answer's file
        for (int i = 0; i < runs; ++i) {
            const std::string note = std::to_string(round) + "_" + std::to_string(i) +
                                     std::string(static_cast<size_t>(i) * 4, static_cast<char>('a' + round));
            const std::string sensitivity = std::to_string(i);
            texts.insert(ProgramHome::settingsText(
                {{"note", note}, {"sensitivity", sensitivity}, {"video_resolution", "320x240"}}));
            zutest::SpawnOptions o;
            o.env = {"REQUEST_METHOD=GET",
                     "QUERY_STRING=video_resolution=320x240&sensitivity=" + sensitivity + "&note=" + note};
            o.exactEnv = true;
            o.stdinFile = "/dev/null";
            o.workDir = mHome.html();
            o.stdoutFile = answersFolder + "/" + std::to_string(i);
            const int pid = zutest::spawnProgram(ZU_APPLY_CONFIG, {}, o);
            ASSERT_GT(pid, 0);
            children.emplace_back(pid, o.stdoutFile);
        }
        for (const auto& [pid, file] : children) {
            const int status = zutest::waitProgram(pid, cgitest::kWaitMs);
            std::string answer;
            zutest::readTextFile(file, answer);
            const size_t end = answer.find("\r\n");
            answer = answer.substr(0, end) + (end == std::string::npos ? "" : " (CR LF...)");
            ++answers[std::to_string(status) + " " + answer];
        }
        wholeFinalFiles += texts.count(settings()) ? 1 : 0;
        for (const auto& e : std::filesystem::directory_iterator(mHome.html()))
            temporariesLeft += e.path().filename().string().rfind(".applyConfig_tmp_", 0) == 0 ? 1 : 0;
    }
    zutest::removeTree(answersFolder);
    const std::map<std::string, int> expected = {{"0 Location: ?success=stopped (CR LF...)", runs * rounds}};
    EXPECT_EQ(expected, answers);
    EXPECT_EQ(rounds, wholeFinalFiles) << "rounds that ended with one whole form";
    EXPECT_EQ(0, temporariesLeft);
}

TEST_F(ApplyConfigTest, FalseInAFolderLessThanThreeDeep)
{
    const std::string shallow = "/tmp/html";
    if (mkdir(shallow.c_str(), 0755) != 0)
        GTEST_SKIP() << shallow << " exists already (another run?)";
    ASSERT_TRUE(zutest::writeTextFile(shallow + "/pid.cgi", "tmp"));
    const Answer a = run({"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm}, "", shallow);
    std::string text;
    const bool written = zutest::readTextFile(shallow + "/settings_xml.txt", text);
    zutest::removeTree(shallow);
    EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
    EXPECT_TRUE(written);
    expectFalseLine(a, "no program", kNotTold, "the working folder \"/tmp/html\" is not <Program>/html");
}

TEST_F(ApplyConfigTest, RunningWhenTheSignalCannotBeSent)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run applyConfig as another user";
    ASSERT_NO_FATAL_FAILURE(startProgram());  // owned by root
    // The other user reaches the html folder, may write in it and reads
    // pid.cgi there; it runs a copy of the program and of the kit library it
    // loads from a folder it reaches.
    const std::string bin = cgitest::shareWithOtherUser(
        mHome, {{ZU_APPLY_CONFIG, "applyConfig"},
                {ZU_SDK_LIBRARY, std::filesystem::path(ZU_SDK_LIBRARY).filename().string()}});
    ASSERT_EQ(0, chmod((mHome.html() + "/pid.cgi").c_str(), 0644));
    ASSERT_FALSE(HasFailure()) << "the home and its bin folder shared with the other user";
    const std::string program = bin + "/applyConfig";
    const Answer a =
        cgitest::runCgi(mHome, program, {"REQUEST_METHOD=GET", "QUERY_STRING=" + kForm, "LD_LIBRARY_PATH=" + bin}, "",
                        {}, "", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(0, a.status) << a.err;
    EXPECT_EQ("Location: ?success=running\r\n\r\n", a.out);
    EXPECT_EQ(kWritten, settings());
    EXPECT_TRUE(programAlive());
}

// AssetRemoved's zones are measured at the size the program will run at: the
// form's video_resolution when the camera offers it, else the camera's
// smallest size. The camera is asked as a web program asks it (listFrameSizes'
// settings of the kit), never as an analytics program: one may be running.
// When the camera cannot be asked, or offers nothing, at the form's size, and
// a line on standard error says so. The platform file names no program, so
// nothing is signalled: the file tells what was stored.
TEST(ApplyConfigAssetRemoved, ZonesAreJudgedAtTheSizeTheProgramRunsAt)
{
    ProgramHome home("AssetRemoved");
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(home.writeHtmlFile("pid.cgi", "1234 NoSuchProgram\n"));
    const auto zone = [](const char* left, const char* right, const char* top, const char* bottom) {
        return cgitest::encodeComponent(std::string("<polygon><point><x>") + left + "</x><y>" + top +
                                        "</y></point><point><x>" + right + "</x><y>" + top + "</y></point><point><x>" +
                                        right + "</x><y>" + bottom + "</y></point><point><x>" + left + "</x><y>" +
                                        bottom + "</y></point></polygon>");
    };
    // 32 pixels wide at 1280, 8 at 320, 4 at 160; 77 at 1280, 9.6 at 160;
    // the shipped zone.
    const std::string narrow = zone("0.5", "0.525", "0.2", "0.8");
    const std::string tenth = zone("0.5", "0.56", "0.2", "0.8");
    const std::string shipped = zone("0.375", "0.625", "0.375", "0.625");
    // 10 pixels wide at 10000.
    const std::string hair = zone("0.5", "0.501", "0.2", "0.8");
    const std::string noKit = "CSDK_SIM_INIT_ERROR=-1:no camera";
    const auto manySizes = [](std::string list, int n) {
        for (int i = 0; i < n; ++i)
            list += (i ? "," : "") + std::to_string(10000 + i) + "x10000";
        return list;
    };
    // The kit's reason is kept whole where the line has room: a long one
    // that names the file at its end.
    const std::string longReason = "cannot open " + std::string(700, 'd') + "/nonexistent.y4m";
    const std::string notAskedLong =
        "applyConfig: AssetRemoved: the camera kit could not be asked which sizes it offers (csdk_init answered -2: "
        "\"" +
        longReason + "\"): the zones are judged at the form's video_resolution\n";
    // Longer than the line can hold: cut to fit, the words after it kept.
    const std::string tooLongReason(2000, 'r');
    const std::string notAskedTooLong =
        "applyConfig: AssetRemoved: the camera kit could not be asked which sizes it offers (csdk_init answered -2: "
        "\"" +
        std::string(857, 'r') + "\"...): the zones are judged at the form's video_resolution\n";
    const std::string notAskedNoSize =
        "applyConfig: AssetRemoved: the camera kit could not be asked which sizes it offers (csdk_init answered -1: "
        "\"no camera\"): video_resolution \"0x0\" names no size, so each zone is judged by its points alone (three or "
        "more)\n";
    const std::string notAsked =
        "applyConfig: AssetRemoved: the camera kit could not be asked which sizes it offers (csdk_init answered -1: "
        "\"no camera\"): the zones are judged at the form's video_resolution\n";
    const std::string noSize =
        "applyConfig: AssetRemoved: the camera kit offers no size: the zones are judged at the form's "
        "video_resolution\n";
    // The kit's sizes by default, as the refusal names them.
    const std::string why = " (fewer than three points, narrower or lower than 16 pixels, or outside the frame)";
    const std::string smallest = why +
                                 " at 160x120, the camera's narrowest size (the first by width, then height), which "
                                 "the program runs at since the camera does not offer video_resolution 1280x720 (it "
                                 "offers 160x120, 176x144, 320x240, 640x480)";
    const std::string drawAt160 =
        ": draw every zone at least 16 by 16 pixels at 160x120 inside the frame, or send a "
        "video_resolution the camera offers (";
    const std::string formsSize = why +
                                  " at 1x1, the form's video_resolution (the sizes the camera offers could not be "
                                  "had): no zone can at 1x1; send a video_resolution of at least 16 by 16 pixels (";
    struct Case {
        const char* name;
        const char* resolution;
        std::string zones;
        std::vector<std::string> kit;
        bool stored;
        std::string note;   // the line on standard error before any refusal
        std::string words;  // in the refusal's line: where the zone was judged and what to change
    };
    const Case cases[] = {
        {"not offered: runs at 160x120", "1280x720", narrow, {}, false, "", smallest + drawAt160},
        {"not offered, 9.6 pixels wide at 160x120", "1280x720", tenth, {}, false, "", smallest + drawAt160},
        {"offered", "1280x720", narrow, {"CSDK_SIM_RESOLUTIONS=160x120,1280x720"}, true, "", ""},
        {"offered, smallest first",
         "160x120",
         narrow,
         {"CSDK_SIM_RESOLUTIONS=1280x720,160x120"},
         false,
         "",
         why + " at 160x120, the video_resolution the program runs at: draw every zone at least 16 by 16 pixels at "
               "160x120 inside the frame ("},
        {"1x1: runs at 160x120", "1x1", shipped, {}, true, "", ""},
        {"4097x1: runs at 160x120", "4097x1", shipped, {}, true, "", ""},
        {"0x0: runs at 160x120",
         "0x0",
         narrow,
         {},
         false,
         "",
         why +
             " at 160x120, the camera's narrowest size (the first by width, then height), which the program runs at "
             "for video_resolution 0x0 (the camera offers 160x120, 176x144, 320x240, 640x480)" +
             drawAt160},
        // No zone gives an area at 3x3: only another video_resolution does.
        {"not offered: runs at 3x3",
         "1280x720",
         shipped,
         {"CSDK_SIM_RESOLUTIONS=320x240,3x3"},
         false,
         "",
         why + " at 3x3, the camera's narrowest size (the first by width, then height), which the program runs at "
               "since the camera does not offer video_resolution 1280x720 (it offers 3x3, 320x240): no zone can at "
               "3x3; send a video_resolution the camera offers of at least 16 by 16 pixels (320x240) ("},
        // The narrowest, not the smallest: 100x1000 before 176x144.
        {"not offered: runs at the narrowest",
         "1280x720",
         narrow,
         {"CSDK_SIM_RESOLUTIONS=176x144,100x1000"},
         false,
         "",
         why + " at 100x1000, the camera's narrowest size (the first by width, then height), which the program runs "
               "at since the camera does not offer video_resolution 1280x720 (it offers 100x1000, 176x144): draw "
               "every zone at least 16 by 16 pixels at 100x1000 inside the frame, or send a video_resolution the "
               "camera offers ("},
        // Many sizes: the lists name the first and count the rest, and the
        // words after them stay in the line.
        {"81 sizes offered",
         "1280x720",
         hair,
         {"CSDK_SIM_RESOLUTIONS=" + manySizes("", 81)},
         false,
         "",
         why + " at 10000x10000, the camera's narrowest size (the first by width, then height), which the program "
               "runs at since the camera does not offer video_resolution 1280x720 (it offers 10000x10000, "
               "10001x10000, 10002x10000, 10003x10000, 10004x10000 and 76 more): draw every zone at "
               "least 16 by 16 pixels at 10000x10000 inside the frame, or send a video_resolution the camera offers ("},
        {"120 sizes offered, the narrowest too small",
         "1280x720",
         hair,
         {"CSDK_SIM_RESOLUTIONS=" + manySizes("3x3,", 119)},
         false,
         "",
         why + " at 3x3, the camera's narrowest size (the first by width, then height), which the program runs at "
               "since the camera does not offer video_resolution 1280x720 (it offers 3x3, 10000x10000, 10001x10000, "
               "10002x10000, 10003x10000, 10004x10000 and 114 more): no zone can at 3x3; send a video_resolution the "
               "camera offers of at least 16 by 16 pixels (10000x10000, 10001x10000, 10002x10000, 10003x10000, "
               "10004x10000 and 114 more) ("},
        {"the camera does not start: the form's size", "1280x720", narrow, {noKit}, true, notAsked, ""},
        {"the camera does not start: 1x1", "1x1", shipped, {noKit}, false, notAsked, formsSize},
        {"the camera does not start: 0x0", "0x0", narrow, {noKit}, true, notAskedNoSize, ""},
        {"the camera does not start: a long reason",
         "1280x720",
         narrow,
         {"CSDK_SIM_INIT_ERROR=-2:" + longReason},
         true,
         notAskedLong,
         ""},
        {"the camera does not start: a reason longer than the line",
         "1280x720",
         narrow,
         {"CSDK_SIM_INIT_ERROR=-2:" + tooLongReason},
         true,
         notAskedTooLong,
         ""},
        {"the camera offers nothing: the form's size",
         "1x1",
         shipped,
         {"CSDK_SIM_RESOLUTIONS="},
         false,
         noSize,
         formsSize},
    };
    const std::string old = "<Settings>\n  <old>1</old>\n</Settings>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", old));
        std::vector<std::string> env = {"REQUEST_METHOD=GET",
                                        std::string("QUERY_STRING=alarm_interval=5&alarm_interval_unit=seconds"
                                                    "&removal_time=5&removal_time_unit=seconds&sensitivity=50"
                                                    "&video_resolution=") +
                                            c.resolution + "&zones=" + c.zones};
        env.insert(env.end(), c.kit.begin(), c.kit.end());
        env.push_back("CSDK_SIM_TRACE=" + home.tracePath());
        const Answer a = cgitest::runCgi(home, ZU_APPLY_CONFIG, env);
        EXPECT_EQ(0, a.status) << a.err;
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        std::string text;
        ASSERT_TRUE(home.readHtmlFile("settings_xml.txt", text));
        EXPECT_EQ(c.stored, text != old) << text;
        EXPECT_EQ(c.note, a.err.substr(0, c.note.size()));
        // Then the one line of the false answer.
        const std::string rest = a.err.substr(std::min(c.note.size(), a.err.size()));
        EXPECT_EQ(0u, rest.find(std::string("applyConfig: AssetRemoved: success=false: ") +
                                (c.stored ? "the settings were stored" : "form refused")))
            << a.err;
        EXPECT_EQ(rest.size() - 1, rest.find('\n')) << a.err;
        EXPECT_LE(rest.size(), 1024u);
        EXPECT_LE(c.note.size(), 1024u);
        if (!c.stored)
            EXPECT_NE(std::string::npos, rest.find(": a zone that gives no area" + c.words)) << rest;
    }
    // Every kit that started was stopped again; each start was a web
    // program's.
    const size_t started = std::count_if(std::begin(cases), std::end(cases), [](const Case& c) {
        return std::none_of(c.kit.begin(), c.kit.end(),
                            [](const std::string& v) { return v.rfind("CSDK_SIM_INIT_ERROR=", 0) == 0; });
    });
    EXPECT_EQ(started, home.traceLinesStarting("csdk_init -> 0").size());
    EXPECT_EQ(started, home.traceLinesStarting("csdk_deinit").size());
    const std::vector<std::string> starts = home.traceLinesStarting("csdk_init app=");
    EXPECT_EQ(std::size(cases), starts.size());
    for (const std::string& line : starts)
        EXPECT_EQ(0u, line.find("csdk_init app=\"Resolution\" vendor=\"Corvane, Inc.\" mode=1 enabled=1 flags=0x00 "
                                "log=(null) errlog=(null) use_callbacks=0 "))
            << line;
}

}  // namespace
