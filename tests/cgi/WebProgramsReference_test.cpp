// The web programs' reference (docs/web-programs.md) held against the
// programs: every row of its answer tables and its worked examples is run
// through the built program, as the web server runs it, and compared. A row
// whose words the test does not know fails, so the tables cannot drift from
// the programs nor grow rows that nothing checks.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "cgi_test_util.h"
#include "zu_markdown.h"

namespace {

using cgitest::Answer;
using zutest::ChildProgram;
using zutest::ProgramHome;

typedef zutest::MarkdownRow Row;
using zutest::codeSpans;
using zutest::markdownCells;

// A file no form of the reference stores.
const std::string kOldFile = "<Settings>\n  <old_file>1</old_file>\n</Settings>\n";
const std::string kPlainText = "Content-Type: text/plain\r\n\r\n";
// Runs a program as the user nobody.
const std::vector<std::string> kNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

std::string reference()
{
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/web-programs.md"), text));
    return text;
}

// The lines from the heading line to the next heading of its level or above.
std::vector<std::string> section(const std::string& doc, const std::string& heading)
{
    const size_t level = heading.find(' ');
    std::vector<std::string> lines;
    std::istringstream in(doc);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside && line.compare(0, 1, "#") == 0 && line.find(' ') <= level)
            break;
        if (line == heading)
            inside = true;
        if (inside)
            lines.push_back(line);
    }
    EXPECT_FALSE(lines.empty()) << "no section " << heading;
    return lines;
}

// The rows below the separator of the section's table whose header is header.
std::vector<Row> table(const std::vector<std::string>& lines, const Row& header)
{
    std::vector<Row> rows;
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, 1, "|") != 0 || markdownCells(lines[i]) != header)
            continue;
        found = true;
        for (size_t j = i + 2; j < lines.size() && lines[j].compare(0, 1, "|") == 0; ++j) {
            rows.push_back(markdownCells(lines[j]));
            EXPECT_EQ(header.size(), rows.back().size()) << lines[j];
        }
        break;
    }
    EXPECT_TRUE(found) << "no table " << testing::PrintToString(header);
    EXPECT_FALSE(rows.empty());
    return rows;
}

// A cell that is one code span, its text; "(none)" is a variable not set.
struct Value {
    bool set = false;
    std::string text;
};

Value value(const std::string& cell)
{
    Value v;
    if (cell == "(none)")
        return v;
    v.set = true;
    if (cell == "(empty)")
        return v;
    const std::vector<std::string> spans = codeSpans(cell);
    EXPECT_TRUE(spans.size() == 1 && cell == "`" + spans[0] + "`") << "not one code span: " << cell;
    if (!spans.empty())
        v.text = spans[0];
    return v;
}

// The text of the indented block that follows the paragraph that begins
// with marker; the paragraph's text in *paragraph.
std::string blockAfter(const std::vector<std::string>& lines, const std::string& marker, std::string* paragraph)
{
    size_t i = 0;
    while (i < lines.size() && lines[i].compare(0, marker.size(), marker) != 0)
        ++i;
    EXPECT_LT(i, lines.size()) << "no paragraph begins with " << marker;
    for (; i < lines.size() && !lines[i].empty(); ++i)
        *paragraph += lines[i] + " ";
    for (; i < lines.size() && lines[i].empty(); ++i) {
    }
    std::string block;
    for (; i < lines.size() && lines[i].compare(0, 4, "    ") == 0; ++i)
        block += lines[i].substr(4) + "\n";
    return block;
}

std::string settingsFile(const ProgramHome& home)
{
    std::string text;
    return home.readHtmlFile("settings_xml.txt", text) ? text : "(none)";
}

// An answer as a failure shows it: a JPEG where text was due is cut short.
std::string clipped(const std::string& out) { return out.size() > 200 ? out.substr(0, 200) + "..." : out; }

// What applyConfig answers and leaves for a request of the reference's
// outcome words, in a folder whose pid.cgi is missing (so that nothing is
// signalled: a stored form answers false).
void expectOutcome(const std::string& outcome, const Answer& a, const ProgramHome& home)
{
    if (outcome == "stored") {
        EXPECT_EQ(0, a.status);
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        EXPECT_NE(kOldFile, settingsFile(home));
        EXPECT_EQ(0u, settingsFile(home).find("<Settings>\n"));
    } else if (outcome == "refused") {
        EXPECT_EQ(0, a.status);
        EXPECT_EQ("Location: ?success=false\r\n\r\n", a.out);
        EXPECT_EQ(kOldFile, settingsFile(home));
    } else if (outcome == "unknown request") {
        EXPECT_EQ(1, a.status);
        EXPECT_EQ(kPlainText + "Unknown request type.\n", a.out);
        EXPECT_EQ(kOldFile, settingsFile(home));
    } else {
        ADD_FAILURE() << "unknown outcome " << outcome;
    }
}

TEST(WebProgramsReference, ApplyConfigReadsRequestsAsTheTableSays)
{
    const std::vector<Row> rows = table(section(reference(), "### The request"),
                                        {"method", "content type", "length", "query or body", "outcome", "why"});
    for (const Row& row : rows) {
        if (row.size() != 6)
            continue;
        SCOPED_TRACE(row[0] + " " + row[1] + " " + row[2] + " " + row[3]);
        const Value method = value(row[0]);
        const Value type = value(row[1]);
        const Value text = value(row[3]);
        const bool get = method.set && method.text == "GET";
        std::vector<std::string> env;
        if (method.set)
            env.push_back("REQUEST_METHOD=" + method.text);
        if (type.set)
            env.push_back("CONTENT_TYPE=" + type.text);
        if (row[2] == "(exact)")
            env.push_back("CONTENT_LENGTH=" + std::to_string(text.text.size()));
        else if (value(row[2]).set)
            env.push_back("CONTENT_LENGTH=" + value(row[2]).text);
        if (get && text.set)
            env.push_back("QUERY_STRING=" + text.text);

        ProgramHome home("MotionWarden");
        ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", kOldFile));
        const Answer a = cgitest::runCgi(home, ZU_APPLY_CONFIG, env, get ? std::string() : text.text);
        expectOutcome(row[4], a, home);
    }
}

TEST(WebProgramsReference, ApplyConfigStoresOrRefusesFormsAsTheTableSays)
{
    const std::vector<std::string> lines = section(reference(), "### Which forms are stored");
    // The stand-ins: "- `{NAME}`: `value`".
    std::map<std::string, std::string> standIns;
    for (const std::string& line : lines) {
        const std::vector<std::string> spans = codeSpans(line);
        if (line.compare(0, 3, "- `") == 0 && spans.size() >= 2 && spans[0].compare(0, 1, "{") == 0)
            standIns[spans[0]] = cgitest::encodeComponent(spans[1]);
    }
    EXPECT_EQ(6u, standIns.size()) << "the {ZONE}, {LINE}, {POINT}, {TWO}, {FAR} and {DOT} values";

    for (const Row& row : table(lines, {"program", "query", "outcome", "why"})) {
        if (row.size() != 4)
            continue;
        SCOPED_TRACE(row[0] + " " + row[1]);
        std::string query = value(row[1]).text;
        for (const auto& s : standIns)
            for (size_t at = query.find(s.first); at != std::string::npos; at = query.find(s.first))
                query.replace(at, s.first.size(), s.second);
        EXPECT_EQ(std::string::npos, query.find('{')) << "a stand-in that is not defined";

        ProgramHome home(value(row[0]).text);
        ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", kOldFile));
        const Answer a = cgitest::runCgi(home, ZU_APPLY_CONFIG, {"REQUEST_METHOD=GET", "QUERY_STRING=" + query});
        expectOutcome(row[2], a, home);
    }
}

TEST(WebProgramsReference, ApplyConfigStoresTheExampleAsShown)
{
    std::string marker;
    const std::string file = blockAfter(section(reference(), "### What is stored"), "The query `", &marker);
    const std::vector<std::string> spans = codeSpans(marker);
    ASSERT_FALSE(spans.empty()) << marker;
    ProgramHome home("MotionWarden");
    const Answer a = cgitest::runCgi(home, ZU_APPLY_CONFIG, {"REQUEST_METHOD=GET", "QUERY_STRING=" + spans[0]});
    EXPECT_EQ(0, a.status);
    EXPECT_EQ(file, settingsFile(home));
}

// The status word, with a program of a name of this test's own: host
// processes named like it stand for the analytics program.
class ApplyConfigAnswer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mHome.ok()); }

    // A process named like the program, of this user or (as root) another.
    void startProgram(ChildProgram& child, bool otherUser)
    {
        zutest::SpawnOptions o;
        o.native = true;
        std::string path = "/bin/sleep";
        if (otherUser) {
            path = bin() + "/" + mName;
            o.prefix = kNobody;
        } else {
            o.argv0 = mName;
        }
        ASSERT_TRUE(child.start(path, {"60"}, o));
        ASSERT_TRUE(zutest::waitUntilNamed(child.pid(), otherUser ? path : mName, cgitest::kWaitMs));
    }

    // A folder that another user reaches, holding copies of applyConfig, the
    // kit library it loads and /bin/sleep named like the program: the build
    // folder may lie where that user cannot go.
    const std::string& bin()
    {
        if (mBin.empty())
            mBin = cgitest::shareWithOtherUser(
                mHome, {{ZU_APPLY_CONFIG, "applyConfig"},
                        {ZU_SDK_LIBRARY, std::filesystem::path(ZU_SDK_LIBRARY).filename().string()},
                        {"/bin/sleep", mName}});
        return mBin;
    }

    const std::string mName = cgitest::uniqueName();
    // Set before the home is made, which the rows run by another user share.
    const cgitest::ScopedUmask mUmask{077};
    ProgramHome mHome{mName};
    std::string mBin;
};

TEST_F(ApplyConfigAnswer, TheWordIsTheTableSays)
{
    const std::vector<Row> rows =
        table(section(reference(), "### The answer"),
              {"form", "working folder", "`pid.cgi`", "processes of the program's name", "`success=`", "signal"});
    const std::string written = "<Settings>\n  <video_resolution>320x240</video_resolution>\n</Settings>\n";
    int row = 0;
    for (const Row& r : rows) {
        if (r.size() != 6)
            continue;
        SCOPED_TRACE(testing::PrintToString(r));
        const std::string& form = r[0];
        const std::string& folder = r[1];
        const std::string& pid = r[2];
        const std::string& processes = r[3];
        const std::string signal = r[5].substr(0, r[5].find(';'));
        ASSERT_TRUE(form == "stored" || form == "refused" || form == "cannot be written") << form;
        const bool unwritable = form == "cannot be written";

        // "any" is the case most likely to signal: the program's folder,
        // pid.cgi naming it, and a process it may signal.
        std::string workDir = mHome.html();
        if (folder == "not `<Program>/html`") {
            workDir = mHome.home() + "/web" + std::to_string(++row);
            ASSERT_TRUE(cgitest::makeSharedFolder(workDir, 0777));
        } else if (unwritable) {
            ASSERT_EQ("`<Program>/html`, which the web server's user cannot write", folder);
        } else {
            ASSERT_TRUE(folder == "`<Program>/html`" || folder == "any") << folder;
        }
        const std::string pidFile = workDir + "/pid.cgi";
        unlink(pidFile.c_str());
        if (pid == "holds the name" || pid == "any") {
            ASSERT_TRUE(cgitest::writeSharedFile(pidFile, "1234 " + mName + "\n"));
        } else if (pid == "empty") {
            ASSERT_TRUE(cgitest::writeSharedFile(pidFile, ""));
        } else if (pid == "without the name") {
            ASSERT_TRUE(cgitest::writeSharedFile(pidFile, "1234 SomeOtherProgram\n"));
        } else {
            ASSERT_EQ("missing", pid);
        }
        ASSERT_TRUE(zutest::writeTextFile(workDir + "/settings_xml.txt", kOldFile));

        const bool otherUser = processes == "one it may not signal";
        if (otherUser && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] needs root to run applyConfig as another user: " << processes << "\n";
            continue;
        }
        // A folder without write permission stops every user but root; as
        // root, applyConfig runs as the user nobody (bin() opens the folder
        // to that user, so it comes before the folder's mode is kept).
        if (unwritable && geteuid() == 0)
            bin();
        struct stat folderMode;
        ASSERT_EQ(0, stat(workDir.c_str(), &folderMode));
        if (unwritable) {
            ASSERT_EQ(0, chmod(workDir.c_str(), 0555));
            if (geteuid() != 0 && access(workDir.c_str(), W_OK) == 0) {
                ASSERT_EQ(0, chmod(workDir.c_str(), folderMode.st_mode & 07777));
                std::cout << "[ SKIPPED  ] a folder without write permission is writable here\n";
                continue;
            }
        }
        const bool asOtherUser = otherUser || (unwritable && geteuid() == 0);
        ChildProgram own, second;
        if (processes == "any" || processes == "each one it may signal") {
            ASSERT_NO_FATAL_FAILURE(startProgram(own, false));
            if (processes != "any") {
                ASSERT_NO_FATAL_FAILURE(startProgram(second, false));
            }
        } else if (otherUser) {
            // applyConfig runs as the other user: the root-owned process is
            // the one it may not signal, the other user's its own.
            ASSERT_NO_FATAL_FAILURE(startProgram(own, false));
            ASSERT_NO_FATAL_FAILURE(startProgram(second, true));
        } else {
            ASSERT_EQ("none", processes);
        }

        std::vector<std::string> env = {"REQUEST_METHOD=GET",
                                        form == "refused" ? "QUERY_STRING=" : "QUERY_STRING=video_resolution=320x240"};
        Answer a;
        if (asOtherUser) {
            env.push_back("LD_LIBRARY_PATH=" + bin());
            a = cgitest::runCgi(mHome, bin() + "/applyConfig", env, "", {}, workDir, kNobody);
        } else {
            a = cgitest::runCgi(mHome, ZU_APPLY_CONFIG, env, "", {}, workDir);
        }
        ASSERT_EQ(0, chmod(workDir.c_str(), folderMode.st_mode & 07777));
        EXPECT_EQ(0, a.status) << a.err;
        EXPECT_EQ("Location: ?success=" + value(r[4]).text + "\r\n\r\n", a.out);
        std::string file;
        EXPECT_TRUE(zutest::readTextFile(workDir + "/settings_xml.txt", file));
        EXPECT_EQ(form == "stored" ? written : kOldFile, file);
        for (const auto& e : std::filesystem::directory_iterator(workDir))
            EXPECT_NE(0u, e.path().filename().string().rfind(".applyConfig_tmp_", 0)) << "a temporary file left";

        // A SIGUSR1 sent by applyConfig is pending before the SIGTERM below,
        // and of a lower number, so it is the one that ends the process.
        const int byReload = 128 + SIGUSR1, byTest = 128 + SIGTERM;
        if (signal == "none") {
            for (ChildProgram* p : {&own, &second})
                if (p->running()) {
                    p->signal(SIGTERM);
                    EXPECT_EQ(byTest, p->wait(cgitest::kWaitMs));
                }
        } else if (signal == "SIGUSR1 to each") {
            EXPECT_EQ(byReload, own.wait(cgitest::kWaitMs));
            EXPECT_EQ(byReload, second.wait(cgitest::kWaitMs));
        } else if (signal == "SIGUSR1 to the others") {
            own.signal(SIGTERM);
            EXPECT_EQ(byTest, own.wait(cgitest::kWaitMs));
            EXPECT_EQ(byReload, second.wait(cgitest::kWaitMs));
        } else {
            ADD_FAILURE() << "unknown signal " << r[5];
        }
    }
}

TEST_F(ApplyConfigAnswer, RedirectsToTheReferrerAsShown)
{
    std::string marker;
    const std::string location =
        blockAfter(section(reference(), "### The answer"), "For example, from the page", &marker);
    const std::vector<std::string> spans = codeSpans(marker);
    ASSERT_FALSE(spans.empty()) << marker;
    ASSERT_TRUE(mHome.writeHtmlFile("pid.cgi", mName));
    ChildProgram program;
    ASSERT_NO_FATAL_FAILURE(startProgram(program, false));
    const Answer a =
        cgitest::runCgi(mHome, ZU_APPLY_CONFIG,
                        {"REQUEST_METHOD=GET", "QUERY_STRING=video_resolution=320x240", "HTTP_REFERER=" + spans[0]});
    EXPECT_EQ(0, a.status);
    // The block's lines end in a line feed; the answer's header in CR LF and
    // an empty line.
    ASSERT_FALSE(location.empty());
    EXPECT_EQ(location.substr(0, location.size() - 1) + "\r\n\r\n", a.out);
    EXPECT_EQ(128 + SIGUSR1, program.wait(cgitest::kWaitMs));
}

// The trace line of the size takePicture set.
std::vector<std::string> sizesSet(const ProgramHome& home) { return home.traceLinesStarting("csdk_set_resolution "); }

TEST(WebProgramsReference, TakePictureAsksTheSizesTheTableSays)
{
    const std::vector<std::string> lines = section(reference(), "## takePicture");
    std::string offered;
    for (const std::string& line : lines)
        if (line.find("With a camera that offers `") == 0)
            offered = codeSpans(line).at(0);
    ASSERT_FALSE(offered.empty()) << "the offered sizes";

    for (const Row& row : table(lines, {"query", "size asked of the camera", "why"})) {
        if (row.size() != 3)
            continue;
        SCOPED_TRACE(row[0]);
        const Value query = value(row[0]);
        ProgramHome home(cgitest::uniqueName());
        std::vector<std::string> env = cgitest::kitEnv(home, {"CSDK_SIM_RESOLUTIONS=" + offered});
        if (query.set)
            env.push_back("QUERY_STRING=" + query.text);
        const Answer a = cgitest::runCgi(home, ZU_TAKE_PICTURE, env);
        EXPECT_EQ(0, a.status);
        const std::string body = a.out.substr(std::min(a.out.size(), a.out.find("\r\n\r\n") + 4));
        EXPECT_EQ("Content-Length: " + std::to_string(body.size()) + "\r\nContent-Type: image/jpeg\r\n\r\n" + body,
                  a.out);
        EXPECT_EQ(0u, body.find("\xFF\xD8")) << "a JPEG";
        const std::vector<std::string> set = sizesSet(home);
        ASSERT_EQ(1u, set.size());
        EXPECT_EQ(0u, set[0].find("csdk_set_resolution " + value(row[1]).text + " ->")) << set[0];
    }
}

// The kit variables that make each situation the tables name.
std::vector<std::string> kitSituation(const std::string& when)
{
    const std::map<std::string, std::vector<std::string>> situations = {
        {"the camera kit does not start", {"CSDK_SIM_INIT_ERROR=-3:no camera"}},
        {"no size is asked and the camera offers none", {"CSDK_SIM_RESOLUTIONS="}},
        {"no size is asked and the camera offers only sizes not above 0 (`0x0`)", {"CSDK_SIM_RESOLUTIONS=0x0"}},
        {"the camera gives no frame", {"CSDK_SIM_VFRAME_NULL=0"}},
    };
    const auto it = situations.find(when);
    EXPECT_TRUE(it != situations.end()) << "unknown situation " << when;
    return it == situations.end() ? std::vector<std::string>() : it->second;
}

TEST(WebProgramsReference, TakePictureAnswersTheErrorsTheTableSays)
{
    for (const Row& row : table(section(reference(), "## takePicture"), {"when", "message"})) {
        if (row.size() != 2)
            continue;
        SCOPED_TRACE(row[0]);
        ProgramHome home(cgitest::uniqueName());
        const Answer a = cgitest::runCgi(home, ZU_TAKE_PICTURE, cgitest::kitEnv(home, kitSituation(row[0])));
        EXPECT_EQ(1, a.status);
        EXPECT_EQ(kPlainText + value(row[1]).text + "\n", clipped(a.out));
    }
}

TEST(WebProgramsReference, ListFrameSizesAnswersTheBodiesTheTableSays)
{
    const std::vector<std::string> lines = section(reference(), "## listFrameSizes");
    for (const Row& row : table(lines, {"camera offers", "body"})) {
        if (row.size() != 2)
            continue;
        SCOPED_TRACE(row[0]);
        ProgramHome home(cgitest::uniqueName());
        const Answer a = cgitest::runCgi(home, ZU_LIST_FRAME_SIZES,
                                         cgitest::kitEnv(home, {"CSDK_SIM_RESOLUTIONS=" + value(row[0]).text}));
        EXPECT_EQ(0, a.status);
        EXPECT_EQ(kPlainText + value(row[1]).text, a.out);
    }
    for (const Row& row : table(lines, {"when", "answer"})) {
        if (row.size() != 2)
            continue;
        SCOPED_TRACE(row[0]);
        ASSERT_EQ("nothing at all, exit status 1", row[1]);
        ProgramHome home(cgitest::uniqueName());
        const Answer a = cgitest::runCgi(home, ZU_LIST_FRAME_SIZES, cgitest::kitEnv(home, kitSituation(row[0])));
        EXPECT_EQ(1, a.status);
        EXPECT_EQ("", clipped(a.out));
    }
}

}  // namespace
