// Running an analytics program end to end against the stand-in kit: start it
// in a ProgramHome, read its log lines from its standard output (never
// /var/log, which parallel runs share), and check what it left behind (alarm
// numbers, the kit's payload files, event_time.json, the frames the kit
// handed out).
#pragma once

#include <string>
#include <vector>

#include "zu_process.h"
#include "zu_program_home.h"

namespace zutest {

// Generous: the emulator and a loaded machine are slow.
const int kProgramWaitMs = 60000;

// Starts the program with the home's environment plus kitEnv.
bool startProgram(ChildProgram& child, const std::string& path, const ProgramHome& home,
                  const std::vector<std::string>& kitEnv, const std::vector<std::string>& args = {});

// The messages of the output's log lines of one level, time and level cut off.
std::vector<std::string> messages(const std::string& output, const std::string& level = "INFO");

// How often text occurs in all.
size_t count(const std::string& all, const std::string& text);

// The alarm numbers of the "Sending Event" lines, in order.
std::vector<int> alarmNumbers(const std::string& output);

// Waits for the end with status 0 and checks that the kit was freed and
// unloaded before "Exiting ...".
void expectCleanStop(ChildProgram& child);

// Alarms numbered 1, 2, ... with one kit payload file each, and
// event_time.json naming the last (absent without alarms).
void expectNumberedAlarms(const std::string& output, const ProgramHome& home);

// The frames per second of the pipeline's "Fps = " line (logged after 10 s
// of frames), -1 without one.
double loggedFps(const std::string& output);

// The index of the frame the kit handed out last before its first event
// send, -1 when nothing was sent.
int firstAlarmFrame(const ProgramHome& home);

// A zones fragment of one rectangle in normalised coordinates, corners in
// the order top-left, top-right, bottom-right, bottom-left.
std::string zoneRectangle(double x0, double y0, double x1, double y1);

// The kit's synthetic scene (CSDK_SIM_SCENE) of 5 s at 320x240 in which a
// textured 40x24 object moves along row 120 from column x0 to column x1 at
// 100 px/s from 0.5 s on, all before the background model takes over at 5 s.
std::string crossingScene(int x0, int x1);

// Runs the program on a synthetic scene (kitEnv holds CSDK_SIM_SCENE) until
// the scene's end stops it, and checks the clean stop after the whole scene.
// Answers the program's output.
std::string runToTheSceneEnd(const std::string& path, const ProgramHome& home, const std::vector<std::string>& kitEnv);

// Puts the defaults that come with the program (apps/<program>/
// default_settings_xml.txt of the repository) into the home's html/ under
// their own name, and nothing else. False when they cannot be copied.
bool writeShippedDefaults(const ProgramHome& home, const std::string& program);

// Runs the program from its shipped defaults alone (no settings_xml.txt) on
// the kit's scene (kitEnv; empty for the kit's default scene), paced and
// every frame in order, until its first alarm; then stops it with SIGTERM and
// checks: the fallback line, no ERR line, the echo lines in this order, the
// clean stop, at least one alarm and the alarm numbering.
void expectRunFromShippedDefaults(const std::string& path, const std::string& program,
                                  const std::vector<std::string>& kitEnv, const std::vector<std::string>& echo);

// What a run on the highway clip gave.
struct ClipRun {
    std::string output;
    double fps = -1;  // as the pipeline logged it
    size_t alarms = 0;
    int firstFrame = -1;  // of the first alarm
    bool judged = false;  // the program kept at least half the clip's rate
};

// Runs the program on the clip with every frame in order until the pipeline
// logs its rate (after 10 s), stops it with SIGTERM and checks the clean
// stop, the alarm numbering and the payload files; prints the figures under
// the label. A run below half the clip's rate is not judged.
ClipRun runOnTheClip(const std::string& path, const ProgramHome& home, const std::string& clip,
                     const std::string& label);

// At least one alarm, the first within the clip's first 5 s.
void expectAlarmInTheFirstFiveSeconds(const ClipRun& run);

}  // namespace zutest
