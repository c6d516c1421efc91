// AssetRemovedSpy: the frame rule that raises an alarm when the object in its
// asset region is taken away, and, with mReplaceAlarm, an event "Replaced"
// when the region looks as before again. It feeds its removed-object
// detector (mDetector) the grey and colour layers of the frame's
// "Native Image" at the frame's position, skips frames in which a tracked
// object (not "Static", state above InLimbo) covers the region, and holds the
// detector off for 2 s after a frame flagged 0x4 or 0x200. Its events are
// frame-level events (addEventFrame); a removal extends one event until the
// region is restored. The zones, classes, size, distance and age settings of
// the bases are carried but not used.
//
// Binary form: the bases' records, then the sensitivity (Double), the region
// (Polygon2D<float>), mReplaceAlarm (Integer) and the removal time
// (ElapsedTime). The removal time is read when the next record is an
// ElapsedTime, so forms without it still read (keeping the rule's own), and
// readers that stop before it skip it. A frame-rule block that does not
// read whole leaves the rule accepted, since it uses none of those settings.
// XML: <tag><EventSpy>..</EventSpy>
// <sensitivity/><region>..</region>[<replace-alarm/>]</tag>.
//
// A region that gives no grid at the frame's size (AssetRemoved::givesArea)
// is reported once (WARN) when the rule is sized. One thread at a time.
#pragma once

#include <cstdint>

#include "AssetRemoved.h"
#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zutl_Countdown.h"
#include "zutl_Integer.h"

class AssetRemovedSpy : public FrameEventSpy {
public:
    static constexpr uint32_t kHoldOffFlags = 0x4 | 0x200;
    static constexpr uint32_t kHoldOffMs = 2000;

    AssetRemovedSpy();
    // Settings (the detector's included); its own hold-off timer; learns anew.
    AssetRemovedSpy(const AssetRemovedSpy& other);
    AssetRemovedSpy& operator=(const AssetRemovedSpy& other);
    ~AssetRemovedSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then the detector's.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    // "Native Image" with flat colour and grey.
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    // The detector's resize, and the report of a region without a grid: the
    // WARN line kRegionWithoutArea, once (AssetRemoved::givesArea), which the
    // web page's settings program refuses too.
    void onFrameResize(unsigned int width, unsigned int height) override;
    static constexpr const char* kRegionWithoutArea =
        "Invalid asset region: the region gives no area to compare, no removal is detected.";

    // A tracked object covers part of the region.
    bool hasOverlap(const ObjectMap& objects) const;

    uint32_t getEventId() const { return mEventId; }
    const zutl::Countdown& getHoldOff() const { return mHoldOff; }

    AssetRemoved mDetector;
    zutl::Integer mReplaceAlarm;

private:
    uint32_t mEventId;
    zutl::Countdown mHoldOff;
    bool mEmptyGridReported;
};
