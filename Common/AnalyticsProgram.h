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
//     2. a new ProgramPass; its readGeometry (fatal: the text it answers),
//        then video_resolution (readPassSettings, ProgramPass.h)
//                                fatal "Unable to parse resolution, exiting ..."
//     3. the alarm payload and the kit's settings record for the program
//        (fillProgramKitSettings, KitStart.h)
//     4. the switch -port P (or /port P), when given, becomes the port
//     5. Coordinator, initialize fatal "Unable to initialize coordinator,
//        exiting ..." (a reload requested meanwhile starts the next pass)
//     6. the pass's configure (fatal: the text it answers), then the grace
//        period it chose goes to the Coordinator
//     7. Coordinator::process: 1 starts the next pass; 0 ends the run with
//        status 0; 2 (refused parameters) ends it with status 1.
//
// A fatal error in steps 5 and 6 first stops the camera kit and the client
// service (its port closed, its thread ended), so that the fatal line is the
// program's last. It is logged at ERR and the logger gets up to 1500 ms to
// write it out while the pass's objects still live; then the process ends at
// once with status 1 (_exit: no destructor races the threads still running).
// Parameters refused on the first frame (7) stop both in the same way
// (Coordinator::stopBeforeFatal) before process logs and writes out their
// line; the pass's objects then go without another line.
//
// Steps 2, 6 and the pipeline's check in 7 need no camera: the web page's
// settings program runs them too (passRefusal, ProgramPass.h).
//
// Everything runs on the main thread; the objects of a pass live for that
// pass only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommandLineArgs.h"
#include "ProgramPass.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

// The payload sent to the kit with every alarm, for the program's name.
zutl::String alarmPayload(const char* name);

// "/var/log/" + name + ".log".
zutl::String programLogPath(const char* name);

// How one pass ended.
struct PassEnd {
    enum Kind {
        kNextPass,  // a reload: the next pass reads the settings again
        kEndRun,    // a stop: the run ends with status 0
        kRefused,   // the pipeline refused the parameters on the first frame (logged): status 1
        kFatal,     // a fatal start-up error, logged and written out
    };
    Kind kind;
    // kFatal: the error's text. It outlives the pass that answered it, so it
    // is a literal (never the text of an object of the pass).
    const char* fatal;
};

// One pass (steps 1 to 7 above) with the program's logger; port is the
// run's, which the switch -port changes. A fatal error is logged and written
// out before the pass's objects go, and ends the pass with the camera and
// the client service stopped, so that tests run passes in process; runAnalyticsProgram then
// ends the process.
PassEnd runProgramPass(const char* name, NewProgramPass newPass, const CommandLineArgs& args,
                       const zutl::String& logPath, zutl::Logger& logger, uint32_t& port);

// Runs the program: answers the exit status (0 after a stop, 1 after
// refused parameters); a fatal start-up error ends the process with 1.
int runAnalyticsProgram(const char* name, NewProgramPass newPass, int argc, const char* const* argv);
