// AssetRemoved's own part of a start-up pass: the zones (key zones), one
// AssetRemovedSpy rule per zone whose detector watches the zone (all with
// the same sensitivity and removal time), the processing parameters (frame
// differencing only, a fixed minimum object size of 11 by 11 pixels, scene
// sensitivity 0.5) and the echo lines. No zone is fatal.
#pragma once

#include <memory>

#include "ProgramPass.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

class AssetRemovedPass : public ProgramPass {
public:
    static std::unique_ptr<ProgramPass> create();

    // The fatal text without a zone, which the web page's settings program
    // words too.
    static constexpr const char* kNoZones = "No asset removed zones defined, stopping.";

    // The key zones: kZonesUnreadable when it is not a zones fragment; a
    // WARN for text without any polygon.
    const char* readGeometry(PassContext& pass) override;
    // kNoZones when there is no zone.
    const char* configure(PassContext& pass) override;

private:
    zusl::List<zuml::Polygon2D<float>> mZones;
};
