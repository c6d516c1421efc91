// The web page's settings program refuses a form that a program could not
// start from, with settingsStopKey; the programs' own start-up must stop on
// exactly those settings, and on the same key, so that the two cannot drift.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "AreaBreachPass.h"
#include "AssetRemovedPass.h"
#include "ContraflowPass.h"
#include "MotionWardenPass.h"
#include "SettingsStart.h"
#include "TripbeamPass.h"
#include "zu_pass_test_util.h"

namespace {

// Each entry pairs the name that settingsStopKey is asked about with the factory for that
// program's start-up pass.
struct Program {
    const char* name;
    NewProgramPass create;
};

const Program kPrograms[] = {
    {"MotionWarden", &MotionWardenPass::create}, {"AreaBreach", &AreaBreachPass::create},
    {"Contraflow", &ContraflowPass::create},     {"Tripbeam", &TripbeamPass::create},
    {"AssetRemoved", &AssetRemovedPass::create},
};

// The key of a fatal start-up text.
const char* keyOf(const char* fatal)
{
    // A null text means the step did not stop; it is passed through so that EXPECT_STREQ can
    // compare null with null.
    if (fatal == nullptr)
        return nullptr;
    // Maps the geometry parsers' fatal texts to the key they concern. Any other text is returned
    // as it is, so it matches settingsStopKey only if it is already that key.
    const std::map<std::string, const char*> keys = {
        {"Unable to error parsing zone xml, stopping.", "zones"},
        {"No asset removed zones defined, stopping.", "zones"},
        {"Unable to error parsing line xml, stopping.", "line"},
    };
    const auto it = keys.find(fatal);
    return it == keys.end() ? fatal : it->second;
}

// The start-up's own steps on the settings, in its order: the program's
// geometry, the requested resolution, then its rules.
const char* startUpStopKey(const Program& program, SettingsMap settings)
{
    const std::unique_ptr<ProgramPass> pass = program.create();
    // Geometry is checked before the resolution, so when both are bad the geometry key is
    // reported. settingsStopKey must keep the same order for the comparison to hold.
    if (const char* error = pass->readGeometry(settings))
        return keyOf(error);
    zuvl::Resolution requested;
    // A resolution that is missing or unreadable stops start-up here, before any rule is
    // configured.
    if (!readRequestedResolution(settings, requested))
        return "video_resolution";
    PassContext context(nullptr, settings, "");
    return keyOf(pass->configure(context));
}

TEST(StartRefusal, TheProgramsStopOnExactlyTheSettingsTheCheckRefuses)
{
    const std::string zone =
        "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
        "<point><x>0.5</x><y>0.8</y></point></polygon>";
    const std::string line = "<first><x>0.5</x><y>0.1</y></first><second><x>0.5</x><y>0.9</y></second>";
    const char* const noKey = nullptr;
    // noKey removes video_resolution altogether, while "" keeps the key with an empty value. The
    // two are separate cases.
    const char* const resolutions[] = {"320x240", "0x0", "cif", "640 x 480", "abc", "640X480", "", noKey};
    struct Geometry {
        const char* what;
        std::map<std::string, std::string> keys;
    };
    const Geometry geometries[] = {
        {"none", {}},
        {"a zone", {{"zones", zone}}},
        {"empty zones", {{"zones", ""}}},
        {"an empty polygon", {{"zones", "<polygon></polygon>"}}},
        {"zones that do not parse", {{"zones", "<point><x>1</x><y>1</y></point>"}}},
        {"a line", {{"line", line}}},
        {"a line of one point", {{"line", "<first><x>0</x><y>0</y></first>"}}},
        {"a zone and a line", {{"zones", zone}, {"line", line}}},
    };
    // 8 resolutions × 8 geometries × 5 programs gives 320 comparisons. Each program sees every mix
    // of a good or bad resolution with zone and line settings, whether or not it uses them.
    for (const char* resolution : resolutions) {
        for (const Geometry& g : geometries) {
            std::map<std::string, std::string> changes = g.keys;
            std::vector<std::string> drop;
            if (resolution != noKey)
                changes["video_resolution"] = resolution;
            else
                drop.push_back("video_resolution");
            const SettingsMap settings = zutest::settingsMap(changes, drop);
            for (const Program& p : kPrograms) {
                SCOPED_TRACE(std::string(p.name) + ", video_resolution " +
                             (resolution != noKey ? "\"" + std::string(resolution) + "\"" : "missing") + ", " + g.what);
                // When both sides return null, the program starts and the check accepts the form.
                // Otherwise both must name the same key.
                EXPECT_STREQ(startUpStopKey(p, settings), settingsStopKey(p.name, settings));
            }
        }
    }
}

}  // namespace
