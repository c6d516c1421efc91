// Contraflow's own part of a start-up pass: one Direction rule that raises
// an alarm for an object moving in the configured direction (the angle is
// the forbidden direction, within the tolerance, judged over the time window
// that min_age gives; the rule's own minimum age keeps its default), the
// processing parameters (mode 4) and the echo lines. No geometry.
#pragma once

#include <memory>

#include "ProgramPass.h"
#include "Direction.h"

class ContraflowPass : public ProgramPass {
public:
    static std::unique_ptr<ProgramPass> create();

    // The WARN text of a time window of 0 ms, which the web page's settings
    // program words too.
    static constexpr const char* kZeroWindow = "Time window (min_age) is 0 ms: no movement can raise an alarm.";

    const char* configure(PassContext& pass) override;

    // The rule as configure built it.
    const Direction& rule() const { return mRule; }

private:
    Direction mRule;
};
