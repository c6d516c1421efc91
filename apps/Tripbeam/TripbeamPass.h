// Tripbeam's own part of a start-up pass: the line (key line), one
// TripbeamSpy rule on it that counts an object crossing the line in part
// (cross-line 0), in the direction of line_direction (0 both ways, 1 left to
// right or top to bottom, 2 the reverse; the value reaches the rule
// unchanged), the processing parameters (mode 4) and the echo lines.
#pragma once

#include <memory>

#include "ProgramPass.h"
#include "TripbeamSpy.h"
#include "zuml_Line2d.h"

class TripbeamPass : public ProgramPass {
public:
    static std::unique_ptr<ProgramPass> create();

    // The pass's texts, which the web page's settings program words too.
    static constexpr const char* kLineUnreadable = "Unable to error parsing line xml, stopping.";
    static constexpr const char* kLineOfEqualPoints = "Line (line) has two equal points: no object can cross it.";

    // The key line: kLineUnreadable when it is
    // not exactly two points (a missing or empty line included).
    const char* readGeometry(PassContext& pass) override;
    const char* configure(PassContext& pass) override;

    // The rule as configure built it.
    const TripbeamSpy& rule() const { return mRule; }

private:
    zuml::LineSegment2D<float> mLine;
    TripbeamSpy mRule;
};

// The echo of a line direction: "Both" for 0, "LRTB" for 1, "RLBT" for any
// other value.
const char* lineDirectionName(int direction);
