// Speed: the frame rule that times tracked objects between two tripwires a
// known distance apart and raises an event for an object faster than the
// speed limit; the event's description gives the measured speed ("85 mph",
// "72 km/h"). The two lines are tripwire rules of their own, named
// "Tripbeam 1" and "Tripbeam 2", with every setting but their segments at the
// tripwire's defaults (cross-line 1, any direction, minimum age 1000 ms). The
// rule listens to them: the start of a line's event for an object is the
// moment the object crossed that line.
//
// Per object the rule keeps the two crossing moments (a candidate) until the
// object leaves the frame; once both are known and closer together than the
// time the limit allows for the distance, every frame raises or extends the
// object's one event. A speed limit of 0 switches the rule off.
//
// Units: English (0): feet and mph; any other value: metres and km/h.
//
// Binary form: the bases' records, then unit, distance and speed limit
// (Integer) and the end points of the first and the second segment
// (Point2D<float>). XML: <tag><EventSpy>..</EventSpy><speed-limit/>
// <distance/><unit>english|metric</unit><first-segment><first/><second/>
// </first-segment><second-segment>..</second-segment></tag>.
//
// The lines report to the rule from the first frame on (every sizing resets
// the rule, which makes it their listener). One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "TripbeamSpy.h"
#include "zuml_Line2d.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"

class Speed : public FrameEventSpy, public EventSpy::Listener {
public:
    // Every value other than English counts as metric.
    enum Unit : int32_t { English = 0, Metric = 1 };

    // The crossing moments (frame positions) of one object; 0: not crossed.
    struct Candidate {
        zutl::ElapsedTime firstTime;
        zutl::ElapsedTime secondTime;
    };

    static constexpr const char* kFirstLineName = "Tripbeam 1";
    static constexpr const char* kSecondLineName = "Tripbeam 2";

    // Limit 55, English, distance 0, no lines; the limit time stays 0.
    Speed();
    // distance in feet or metres, speedLimit in mph or km/h.
    Speed(const char* name, const char* description, const zuml::LineSegment2D<float>& first,
          const zuml::LineSegment2D<float>& second, unsigned short speedLimit, Unit unit, unsigned short distance);
    // Settings only; no candidates, sized on the next frame.
    Speed(const Speed& other);
    // Settings; the candidates of this rule stay until its next sizing.
    Speed& operator=(const Speed& other);
    ~Speed() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // A null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, the candidates dropped, both lines reset and made to
    // report to this rule.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    // A line's event: records when its objects crossed that line.
    void onEvent(const Event& event) override;

    // The time the distance takes at the speed limit (0 for limit 0).
    void updateTimeParam();
    // Reads a segment element's "first" and "second" into segment; false,
    // and no change, for a document without children.
    static bool parseSegment(zuml::LineSegment2D<float>& segment, const zutl::String& xml);

    const zutl::ElapsedTime& getLimitTime() const { return mLimitTime; }
    const TripbeamSpy& getFirstLine() const { return mFirstLine; }
    const TripbeamSpy& getSecondLine() const { return mSecondLine; }
    const std::map<uint32_t, Candidate>& getCandidates() const { return mCandidates; }

    Unit mUnit;
    zutl::Integer mDistance;
    zutl::Integer mSpeedLimit;
    // The lines' segments are set through setLineSegment.
    TripbeamSpy mFirstLine;
    TripbeamSpy mSecondLine;

private:
    // Feet per mile or metres per kilometre.
    double unitsPerLength() const;

    zutl::ElapsedTime mLimitTime;
    std::map<uint32_t, Candidate> mCandidates;
};
