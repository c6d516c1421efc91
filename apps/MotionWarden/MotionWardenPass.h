// MotionWarden's own part of a start-up pass: the zones (the rule's when
// zone_type is "inclusion" in any case, else exclusion zones of the
// pipeline), one Activity rule of type NewObject, the processing parameters
// (mode 4), the classifier models (every file of html/ whose name contains
// "bin", when the settings hold the key classification) and the echo lines.
#pragma once

#include <memory>

#include "Activity.h"
#include "ProgramPass.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

class MotionWardenPass : public ProgramPass {
public:
    static std::unique_ptr<ProgramPass> create();

    // The key zones: "Unable to error parsing zone xml, stopping." when it
    // is not a zones fragment; a WARN for text without any polygon.
    const char* readGeometry(PassContext& pass) override;
    const char* configure(PassContext& pass) override;

    // The rule as configure built it.
    const Activity& rule() const { return mRule; }

private:
    zusl::List<zuml::Polygon2D<float>> mZones;
    Activity mRule;
};
