/*
 * Maps program names to their pass makers and judges settings for a named program without a
 * camera. analyticsProgramRefusal picks the program's pass, or one with only the shared steps for
 * an unknown name. It runs passRefusal on a private copy of the settings with no logger and copies
 * what the context learned into the optional judgement.
 */
#include "AnalyticsPrograms.h"

#include <memory>

#include "AreaBreachPass.h"
#include "AssetRemovedPass.h"
#include "ContraflowPass.h"
#include "MotionWardenPass.h"
#include "TripbeamPass.h"

namespace {

// The steps every program shares, with no keys of its own.
class SharedStepsPass : public ProgramPass {
public:
    // No geometry and no configure work, so only the resolution read and the check of the default
    // parameters remain.
    const char* configure(PassContext&) override { return nullptr; }
};

}  // namespace

const AnalyticsProgramEntry kAnalyticsPrograms[5] = {
    {"MotionWarden", &MotionWardenPass::create}, {"Contraflow", &ContraflowPass::create},
    {"AssetRemoved", &AssetRemovedPass::create}, {"Tripbeam", &TripbeamPass::create},
    {"AreaBreach", &AreaBreachPass::create},
};

NewProgramPass analyticsProgramPass(const zutl::String& name)
{
    for (const AnalyticsProgramEntry& program : kAnalyticsPrograms)
        if (name == program.name)
            return program.newPass;
    return nullptr;
}

const char* analyticsProgramRefusal(const zutl::String& name, const SettingsMap& settings, const zutl::String& home,
                                    ProgramJudgement* judgement, const OfferedSizes& offeredSizes)
{
    const NewProgramPass newPass = analyticsProgramPass(name);
    // An unknown name falls back on SharedStepsPass instead of failing.
    const std::unique_ptr<ProgramPass> pass = newPass ? newPass() : std::unique_ptr<ProgramPass>(new SharedStepsPass());
    // A lookup adds a missing key: the pass reads a copy.
    SettingsMap copy = settings;
    // A null logger keeps info and warnIgnoredValue silent, while warnings still reach
    // ignoredValue.
    PassContext context(nullptr, copy, home);
    context.offeredSizes = offeredSizes;
    const char* refused = passRefusal(*pass, context);
    // Filled whether or not a refusal was found, so a caller can word a refusal from the sizes
    // seen.
    if (judgement != nullptr) {
        judgement->refusedModel = context.refusedModel;
        judgement->requested = context.requested;
        judgement->frameSize = context.answeredFrameSize();
        judgement->offered = context.offered();
    }
    return refused;
}
