// What an analytics program's start-up makes of its settings in one pass of
// the reload loop, once the camera runs: the alarm grace period for the
// Coordinator, the pipeline parameters (whose spies hold the program's
// rules) and the lines it logs about them, in order. Each program fills one
// from its own keys; main hands it on and logs the lines. A plain record;
// main thread.
#pragma once

#include <utility>
#include <vector>

#include "SimpleTracker.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

struct ProgramSetup {
    zutl::ElapsedTime gracePeriod;
    SimpleTracker::Params params;
    std::vector<std::pair<zutl::LogType, zutl::String>> lines;

    // An echo line: the label padded to 25 characters, ": ", the value.
    void echo(const char* label, const zutl::String& value);
    void warn(const zutl::String& text);
    // Every line, in order; nothing without a logger.
    void logLines(zutl::Logger* logger) const;
};
