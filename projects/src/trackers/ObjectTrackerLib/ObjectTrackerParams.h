// ObjectTrackerParams: the parameter set of the object-tracking stage, a
// ProcessParams of type and name "ObjectTracker" with the stage's own values
// carried in the base's payload and XML text.
//
// Payload: twelve records in this order: resurrection-window (ElapsedTime),
// resurrection-distance (Integer), resurrection-confidence (Double),
// remove-false-objects, advanced-histograms (Integer flags), invalid-window,
// defer-time (ElapsedTime), occlusion-zones (polygon list), then
// advanced-object-features, always-update-histograms (flags),
// min-track-length and max-track-merges (Integer). XML text: one line per
// value (flags only when set, as empty elements), zones last.
//
// generateOcclusions turns the zones into the pixel edges that the
// procedural tracker tests objects against. A value; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "ProcessParams.h"
#include "zu_geometry.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zusl_MemIOStream.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

class ObjectTrackerParams : public ProcessParams {
public:
    typedef zusl::List<zuml::Polygon2D<float>> ZoneList;

    ObjectTrackerParams();
    ObjectTrackerParams(const ObjectTrackerParams& other);
    ObjectTrackerParams& operator=(const ObjectTrackerParams& other);
    // Takes the base fields of a plain set (its payload and XML text stay for
    // binUnserialize or xmlUnserialize to read); the values stay as they are.
    ObjectTrackerParams& operator=(const ProcessParams& other);
    ~ObjectTrackerParams() override;

    // The set the analytics pipeline gives the stage: the defaults with
    // advanced object features off, an invalid window of 15 s, histograms
    // updated on every frame, tracks of 2 frames, at most 5 merges and no
    // defer time (no occlusion zones: the pipeline adds its exclusion zones).
    static ObjectTrackerParams programDefaults();

    // Reads a set as the tracking stage takes it (fresh defaults, then the
    // set's base fields): from its payload, or when the payload is empty or
    // refused (*binaryRefused then true), from its XML text. False, loaded
    // unchanged, when neither reads.
    static bool load(const ProcessParams& params, ObjectTrackerParams& loaded, bool* binaryRefused);

    zusl::MemIOStream binSerialize() const override;
    // False for an empty stream; otherwise reads the twelve records from a
    // copy of it. A record of another type or a short one answers false and
    // the values read before it keep their new values.
    bool binUnserialize(zusl::MemIOStream& stream) override;
    zutl::String xmlSerialize() const override;
    // False when the wrapped text does not parse to a document. Otherwise the
    // zones are emptied and the four flags cleared, then every known child
    // element is read; true.
    bool xmlUnserialize(const zutl::String& text) override;

    // Appends one segment per zone edge, in pixels, to a vector it empties
    // first. A zone whose points all lie within 0..1 is normalised and scaled
    // by width x scale and height x scale; any other zone is taken in pixels
    // as it stands; points are rounded half away from zero. A zone with fewer
    // than three points has no edges: it is skipped and counted in *skipped
    // (when given). False, the vector unchanged, for a width or height of 0.
    // A non-positive scale makes the normalisation throw.
    static bool generateOcclusions(uint32_t width, uint32_t height, double scale, const ZoneList& zones,
                                   std::vector<zu_segment>& segments, uint32_t* skipped = nullptr);
    // The zones generateOcclusions skips: those of fewer than three points,
    // which enclose nothing (Polygon2D::isValid). The tracking stage reports
    // them in its ERR line "Skipped N " and kSkippedZones, which the web
    // page's settings program refuses too.
    static bool skipsZone(const zuml::Polygon2D<float>& zone);
    static bool skipsAnyZone(const ZoneList& zones);
    static constexpr const char* kSkippedZones = "occlusion zone(s) of fewer than three points.";

    zutl::ElapsedTime resurrectionWindow;
    zutl::Integer resurrectionDistance;
    zutl::Double resurrectionConfidence;
    zutl::Integer removeFalseObjects;
    zutl::Integer advancedHistograms;
    zutl::Integer advancedObjectFeatures;
    zutl::ElapsedTime invalidWindow;
    zutl::ElapsedTime deferTime;
    ZoneList occlusionZones;
    zutl::Integer alwaysUpdateHistograms;
    zutl::Integer minTrackLength;
    zutl::Integer maxTrackMerges;
};
