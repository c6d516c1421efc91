// The five analytics programs by name, each with its own part of the
// start-up, and the judge that the web page's settings program asks before
// it stores a form: what the named program would make of the settings from
// reading them to its first frame, decided by the program's own steps
// (passRefusal, ProgramPass.h) without the camera kit (the caller may hand
// in the sizes the camera offers), loading the classifier models of home's
// html folder as the program does. Plain functions; any thread, one map per
// call.
#pragma once

#include <set>

#include "ProgramPass.h"
#include "SettingsFile.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

struct AnalyticsProgramEntry {
    const char* name;
    NewProgramPass newPass;
};

// MotionWarden, Contraflow, AssetRemoved, Tripbeam and AreaBreach.
extern const AnalyticsProgramEntry kAnalyticsPrograms[5];

// The program's pass maker by its exact name; null for any other name.
NewProgramPass analyticsProgramPass(const zutl::String& name);

// What the judge found on its way, for the words of a refusal.
struct ProgramJudgement {
    // The classifier model file that stops the program (its path), when one
    // does.
    zutl::String refusedModel;
    // video_resolution as it read (0x0 when it did not).
    zuvl::Resolution requested;
    // The size a check of the frame's pixels was made at (PassContext::
    // frameSize); not positive when none was made at a size.
    zuvl::Resolution frameSize;
    // The sizes the camera offers, when it was asked and answered.
    std::set<zuvl::Resolution> offered;
};

// Null when the named program would start from the settings and run its
// first frame without a WARN or ERR line about one of its values (at
// start-up, or from a stage once frames come: noteValueFlaggedLater); else
// the text of what stops it, or of that line. home stands for CS_APP_HOME. A name that is
// none of the five is held to what every program needs: a video_resolution
// that reads. judgement (when given) receives what the judge found on its
// way. A check of the frame's pixels (AssetRemoved's zones) takes the size
// the program will run at from the sizes that offeredSizes answers, when
// given and the camera answers; else the requested size
// (PassContext::frameSize). The caller's map is not changed.
const char* analyticsProgramRefusal(const zutl::String& name, const SettingsMap& settings, const zutl::String& home,
                                    ProgramJudgement* judgement = nullptr,
                                    const OfferedSizes& offeredSizes = OfferedSizes());
