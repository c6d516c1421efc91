// A program's own part of one pass of the start-up and reload loop
// (AnalyticsProgram.h), and what it reads and fills: the ProgramPass that
// each analytics program derives, the PassContext it works in, and the steps
// of a pass that need no camera. The web page's settings program runs the
// same steps to judge a form: passRefusal answers what the program would
// stop on, or warn about and then run without, before and at its first
// frame.
//
// Everything runs on the caller's thread; the objects of a pass live for
// that pass only.
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <set>

#include "PipelineParams.h"
#include "SettingsFile.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

// The sizes the camera offers (each positive, each once), filled into the
// set; false when the camera cannot be asked. The web page's settings
// program asks the camera kit through it; the judge itself links no kit.
typedef std::function<bool(std::set<zuvl::Resolution>& sizes)> OfferedSizes;

// What a program's own code reads and fills in one pass.
struct PassContext {
    PassContext(zutl::Logger* logger, SettingsMap& settings, const zutl::String& home);

    // An INFO line when a logger is set (outside text only as arguments).
    void info(const char* format, ...) __attribute__((__format__(__printf__, 2, 3)));
    // A value the program runs on but flags as unusable at start-up (zones
    // text without a polygon, read as no zones; a line of two equal points):
    // it says so in one WARN line (when a logger is set). The web page's
    // settings program refuses it.
    void warnIgnoredValue(const char* warning);
    // A value that a stage of the program flags in its own WARN or ERR line
    // once frames come (text is what that line says, after the stage's name):
    // nothing is logged here, and the web page's settings program refuses
    // it. The pass decides it with the function the stage calls.
    void noteValueFlaggedLater(const char* text);

    zutl::Logger* logger;           // the program's; null in tests that need no lines
    SettingsMap& settings;          // this pass's settings
    zutl::String home;              // CS_APP_HOME as the pass read it
    PipelineParams params;          // the defaults until configure fills them
    zutl::ElapsedTime gracePeriod;  // 0 until configure sets it
    // The size the program will run at, for a check of the frame's pixels:
    // chooseResolution (SettingsStart.h) from the sizes offeredSizes gives
    // and the requested size. When the camera is not asked (no
    // offeredSizes), cannot be asked or offers nothing, the requested size,
    // the one the camera is asked for. False when that is not positive
    // either (the camera then chooses a size the pass cannot know). The
    // camera is asked once per pass, when first needed.
    bool frameSize(zuvl::Resolution& size);
    // What frameSize answered last (0x0 before it was asked), and the
    // camera's sizes it chose from (empty when the camera was not asked,
    // could not be asked or offers none): for the words of a refusal.
    const zuvl::Resolution& answeredFrameSize() const { return mFrameSize; }
    const std::set<zuvl::Resolution>& offered() const { return mOffered; }

    // video_resolution once readPassSettings read it (none before).
    zuvl::Resolution requested;
    // Null: the camera is not asked (the program's own pass, which needs no
    // answer from frameSize).
    OfferedSizes offeredSizes;
    // The first text of warnIgnoredValue or noteValueFlaggedLater, or null.
    const char* ignoredValue;
    zutl::String refusedModel;  // passRefusal: the classifier model file refused, when one was

private:
    bool mAsked;                          // offeredSizes was called
    std::set<zuvl::Resolution> mOffered;  // its answer; empty when it failed
    zuvl::Resolution mFrameSize;          // frameSize's last answer
};

// A program's own part of one pass; a new one is made for every pass, so
// what it keeps lives for that pass.
class ProgramPass {
public:
    virtual ~ProgramPass();

    // Before the camera starts: the program's geometry keys (zones, line).
    // Answers null, or the text of the fatal error (a literal: the answer
    // outlives the pass).
    virtual const char* readGeometry(PassContext& pass);

    // After the camera started: builds the rule or rules, sets the grace
    // period and the processing parameters in the context and writes the
    // program's echo lines. Answers null, or the text of the fatal error (a
    // literal, as above).
    virtual const char* configure(PassContext& pass) = 0;
};

typedef std::unique_ptr<ProgramPass> (*NewProgramPass)();

// The steps of a pass before the camera starts: the program's geometry, then
// video_resolution into requested (and the context's). Null, or the text of
// the fatal error ("Unable to parse resolution, exiting ..." for the
// resolution).
const char* readPassSettings(ProgramPass& pass, PassContext& context, zuvl::Resolution& requested);

// readPassSettings' fatal text for a video_resolution that reads as no size.
constexpr const char* kResolutionUnreadable = "Unable to parse resolution, exiting ...";

// A pass without the camera: readPassSettings, configure, then the
// pipeline's check of the parameters (checkPipelineParams, which loads the
// classifier models). Null when the program would run on these settings
// without a line of warnIgnoredValue or noteValueFlaggedLater; else the text
// of what stops it (as its ERR line carries it; for a model file that does
// not load, also its path in refusedModel), or else the first such line's
// text.
const char* passRefusal(ProgramPass& pass, PassContext& context);
