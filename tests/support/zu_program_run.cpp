/*
 * Helpers that launch an analytics program as a child process in a ProgramHome, then judge the run
 * from its standard output and from the files the kit leaves in the home. startProgram merges the
 * home's environment with the kit settings, and messages splits the output into the log messages
 * of one level; alarmNumbers, expectCleanStop and the echo checks build on it.
 * expectNumberedAlarms ties the alarm lines to the kit's payload files and event_time.json, and
 * firstAlarmFrame reads the kit's trace. Each run helper calls expectCleanStop before reading the
 * output, so the process has ended before anything is checked.
 */
#include "zu_program_run.h"

#include "zu_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>

#include <cstdlib>
#include <iostream>

namespace zutest {

bool startProgram(ChildProgram& child, const std::string& path, const ProgramHome& home,
                  const std::vector<std::string>& kitEnv, const std::vector<std::string>& args)
{
    SpawnOptions options;
    options.env = home.environment(kitEnv);
    return child.start(path, args, options);
}

std::vector<std::string> messages(const std::string& output, const std::string& level)
{
    // The logger pads the level to four characters ("ERR  ").
    std::string tag = level;
    if (tag.size() < 4)
        tag.resize(4, ' ');
    // "ERR" becomes " ERR  ", with a space before and after, so the level must stand as its own
    // word; a level longer than four characters is not cut.
    tag = " " + tag + " ";
    std::vector<std::string> out;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        const size_t at = line.find(tag);
        if (at != std::string::npos)
            out.push_back(line.substr(at + tag.size()));
        start = end + 1;
    }
    return out;
}

size_t count(const std::string& all, const std::string& text)
{
    size_t n = 0;
    // The search restarts after the end of each match, so overlapping occurrences count once: "aa"
    // occurs twice in "aaaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

std::vector<int> alarmNumbers(const std::string& output)
{
    std::vector<int> numbers;
    for (const std::string& m : messages(output))
        if (m.compare(0, 14, "Sending Event ") == 0)
            numbers.push_back(std::atoi(m.c_str() + 14));
    return numbers;
}

void expectCleanStop(ChildProgram& child)
{
    EXPECT_EQ(0, child.wait(kProgramWaitMs)) << child.output() << child.errors();
    const std::vector<std::string> m = messages(child.output());
    const std::vector<std::string> tail = {"Freeing vframe ...", "Unloading SDK ...", "SDK Unloaded", "Exiting ..."};
    auto at = m.begin();
    for (const std::string& t : tail) {
        // The search resumes where the previous message was found, so the tail must appear in this
        // order; once one is missing, at is end and every later one fails too.
        at = std::find(at, m.end(), t);
        EXPECT_NE(m.end(), at) << "missing or out of order: " << t;
    }
}

void expectNumberedAlarms(const std::string& output, const ProgramHome& home)
{
    const std::vector<int> alarms = alarmNumbers(output);
    for (size_t i = 0; i < alarms.size(); ++i)
        EXPECT_EQ(static_cast<int>(i + 1), alarms[i]);
    EXPECT_EQ(alarms.size(), home.eventFiles().size());
    std::string json;
    if (alarms.empty()) {
        EXPECT_FALSE(home.readEventTime(json));
        return;
    }
    ASSERT_TRUE(home.readEventTime(json));
    // The last field must be event_id equal to the alarm count; three alarms need
    // "\"event_id\":3}\n".
    EXPECT_NE(std::string::npos, json.find("\"event_id\":" + std::to_string(alarms.size()) + "}\n")) << json;
}

double loggedFps(const std::string& output)
{
    const size_t at = output.find("Fps = ");
    // Only the first "Fps = " counts, and 6 skips that text.
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + 6);
}

int firstAlarmFrame(const ProgramHome& home)
{
    int index = -1;
    for (const std::string& line : home.traceLines()) {
        if (line.compare(0, 20, "csdk_refresh_vframe ") == 0 && line.find("index=") != std::string::npos)
            index = std::atoi(line.c_str() + line.find("index=") + 6);
        if (line.compare(0, 15, "csdk_event_send") == 0)
            return index;
    }
    return -1;
}

std::string zoneRectangle(double x0, double y0, double x1, double y1)
{
    auto point = [](double x, double y) {
        // std::to_string writes six decimals, so 0.25 becomes "0.250000".
        return "<point><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y></point>";
    };
    return "<polygon>" + point(x0, y0) + point(x1, y0) + point(x1, y1) + point(x0, y1) + "</polygon>";
}

std::string crossingScene(int x0, int x1)
{
    // Only the start and end columns vary; row 120 and the other scene fields are fixed.
    return "CSDK_SIM_SCENE=size=320x240;fps=10;length=5;noise=3;seed=1;object=40x24," + std::to_string(x0) + ",120," +
           std::to_string(x1) + ",120,100,0.5,0";
}

bool writeShippedDefaults(const ProgramHome& home, const std::string& program)
{
    std::string text;
    // The && stops early, so nothing is written when the repository file cannot be read.
    return readTextFile(sourceFile("apps/" + program + "/default_settings_xml.txt"), text) &&
           home.writeHtmlFile("default_settings_xml.txt", text);
}

void expectRunFromShippedDefaults(const std::string& path, const std::string& program,
                                  const std::vector<std::string>& kitEnv, const std::vector<std::string>& echo)
{
    ProgramHome home(program);
    ASSERT_TRUE(writeShippedDefaults(home, program));
    ChildProgram child;
    std::vector<std::string> env = kitEnv;
    env.push_back("CSDK_SIM_EVERY_FRAME=1");
    ASSERT_TRUE(startProgram(child, path, home, env));
    // The trailing space keeps "Sending Event 10" from matching. The result is checked only after
    // the stop, so the program is always signalled and reaped first.
    const bool alarmed = child.waitForOutput("Sending Event 1 ", kProgramWaitMs);
    child.signal(SIGTERM);
    expectCleanStop(child);
    const std::string out = child.output();
    EXPECT_TRUE(alarmed) << out;
    EXPECT_TRUE(messages(out, "ERR").empty()) << out;
    const std::vector<std::string> m = messages(out);
    // The echo search starts at the fallback line, so every echo line must come after it.
    auto at = std::find(m.begin(), m.end(), "No custom settings, loading default xml.");
    EXPECT_NE(m.end(), at) << out;
    for (const std::string& e : echo) {
        at = std::find(at, m.end(), e);
        EXPECT_NE(m.end(), at) << "missing or out of order: " << e << "\n" << out;
    }
    expectNumberedAlarms(out, home);
}

std::string runToTheSceneEnd(const std::string& path, const ProgramHome& home, const std::vector<std::string>& kitEnv)
{
    ChildProgram child;
    std::vector<std::string> env = kitEnv;
    env.push_back("CSDK_SIM_EVERY_FRAME=1");
    EXPECT_TRUE(startProgram(child, path, home, env));
    // No signal is sent here: the program must end by itself when the scene runs out, and the
    // trace must show exactly one SIGTERM raised at the end of the stream.
    expectCleanStop(child);
    EXPECT_EQ(1u, home.traceLinesStarting("end of stream: SIGTERM raised").size());
    expectNumberedAlarms(child.output(), home);
    return child.output();
}

ClipRun runOnTheClip(const std::string& path, const ProgramHome& home, const std::string& clip,
                     const std::string& label)
{
    ClipRun run;
    ChildProgram child;
    EXPECT_TRUE(startProgram(child, path, home, {"CSDK_SIM_SOURCE=" + clip, "CSDK_SIM_EVERY_FRAME=1"}));
    // The wait is 120 s, longer than kProgramWaitMs, since the rate line only comes after 10 s of
    // frames.
    const bool rated = child.waitForOutput("Fps = ", 120000);
    child.signal(SIGTERM);
    expectCleanStop(child);
    run.output = child.output();
    EXPECT_TRUE(rated) << run.output;
    run.fps = loggedFps(run.output);
    run.alarms = alarmNumbers(run.output).size();
    run.firstFrame = firstAlarmFrame(home);
    // The threshold is a fixed 5 frames per second; a run with no rate line has fps -1 and is not
    // judged.
    run.judged = run.fps >= 5.0;
    std::cout << "[ figures  ] " << label << ": " << run.fps << " frames per second, " << run.alarms
              << " alarms, first on frame " << run.firstFrame << std::endl;
    expectNumberedAlarms(run.output, home);
    return run;
}

void expectAlarmInTheFirstFiveSeconds(const ClipRun& run)
{
    EXPECT_GE(run.alarms, 1u);
    // A firstFrame of -1, meaning no send was traced, fails here even when alarms were logged.
    EXPECT_GE(run.firstFrame, 0);
    EXPECT_LT(run.firstFrame, 50);
}

}  // namespace zutest
