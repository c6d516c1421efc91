// The start-up and reload loop that the five analytics programs share. A
// program's main is one call:
//
//     int main(int argc, char** argv)
//     {
//         return runAnalyticsProgram("Tripbeam", &TripbeamPass::create, argc, argv);
//     }
//
// and the program's own part is a ProgramPass subclass: its geometry keys,
// its rule or rules, its processing parameters and its echo lines. Every
// other step is done here, in this order:
//
//   whole run: ignore SIGPIPE; install the Coordinator's signal handler; read
//   the command line; start the file logger on "/var/log/<name>.log"
//   (1 MiB); then passes until one does not ask for a reload.
//   one pass:
//     0. a SIGTERM or SIGINT seen before ends the run (status 0); the stop and
//        configuration events are cleared;
//     1. Coordinator::loadXML    fatal "Unable to load settings, stopping."
//     2. a new ProgramPass; its readGeometry (fatal: the text it answers)
//     3. the alarm payload and the kit's settings record for the program
//     4. the switch -port P (or /port P), when given, becomes the port
//     5. video_resolution (readRequestedResolution, SettingsStart.h)
//                                fatal "Unable to parse resolution, exiting ..."
//     6. Coordinator, initialize fatal "Unable to initialize coordinator,
//        exiting ..." (a reload requested meanwhile starts the next pass)
//     7. the pass's configure (fatal: the text it answers; the kit is stopped
//        first), then the grace period it chose goes to the Coordinator
//     8. Coordinator::process: 1 starts the next pass; 0 ends the run with
//        status 0; 2 (refused parameters) ends it with status 1.
//
// A fatal error is logged at ERR, the logger gets up to 1500 ms to write it
// out, and the process ends at once with status 1 (_exit: no destructor
// races the threads still running).
//
// Everything runs on the main thread; the objects of a pass live for that
// pass only.
#pragma once

#include <cstdint>
#include <memory>

#include "SettingsFile.h"
#include "SettingsStart.h"
#include "SimpleTracker.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

// What a program's own code reads and fills in one pass.
struct PassContext {
    PassContext(zutl::Logger* logger, SettingsMap& settings, const zutl::String& home);

    // An INFO line when a logger is set (outside text only as arguments).
    void info(const char* format, ...) __attribute__((__format__(__printf__, 2, 3)));

    zutl::Logger* logger;           // the program's; null in tests that need no lines
    SettingsMap& settings;          // this pass's settings
    zutl::String home;              // CS_APP_HOME as the pass read it
    SimpleTracker::Params params;   // the defaults until configure fills them
    zutl::ElapsedTime gracePeriod;  // 0 until configure sets it
};

// A program's own part of one pass; a new one is made for every pass, so
// what it keeps lives for that pass.
class ProgramPass {
public:
    virtual ~ProgramPass();

    // Before the camera starts: the program's geometry keys (zones, line).
    // Answers null, or the text of the fatal error.
    virtual const char* readGeometry(SettingsMap& settings);

    // After the camera started: builds the rule or rules, sets the grace
    // period and the processing parameters in the context and writes the
    // program's echo lines. Answers null, or the text of the fatal error.
    virtual const char* configure(PassContext& pass) = 0;
};

typedef std::unique_ptr<ProgramPass> (*NewProgramPass)();

// The payload sent to the kit with every alarm, for the program's name.
zutl::String alarmPayload(const char* name);

// Fills the kit's settings record for an analytics program: the name, the
// maker "Corvane", mode 2 (YUV 4:2:0), the video and event flags and the log
// path (which must outlive the kit's use of it). The callbacks are set by
// Coordinator::initialize.
void fillKitSettings(const char* name, const char* logPath);

// "/var/log/" + name + ".log".
zutl::String programLogPath(const char* name);

// Runs the program: answers the exit status (0 after a stop, 1 after
// refused parameters); a fatal start-up error ends the process with 1.
int runAnalyticsProgram(const char* name, NewProgramPass newPass, int argc, const char* const* argv);
