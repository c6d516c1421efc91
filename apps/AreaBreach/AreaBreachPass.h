// AreaBreach's own part of a start-up pass: the zones (key zones; none is no
// error), one Perimeter rule over all of them that raises an alarm for an
// object first seen outside them that enters them by the intrusion share,
// the processing parameters (mode 4) and the echo lines.
#pragma once

#include <memory>

#include "ProgramPass.h"
#include "Perimeter.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

class AreaBreachPass : public ProgramPass {
public:
    static std::unique_ptr<ProgramPass> create();

    // The key zones: "Unable to error parsing zone xml, stopping." when it
    // is not a zones fragment; a WARN for text without any polygon.
    const char* readGeometry(PassContext& pass) override;
    const char* configure(PassContext& pass) override;

    // The rule as configure built it.
    const Perimeter& rule() const { return mRule; }

private:
    zusl::List<zuml::Polygon2D<float>> mZones;
    Perimeter mRule;
};
