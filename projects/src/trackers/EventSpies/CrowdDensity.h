// CrowdDensity: the frame rule that reports crowding. It watches fixed crowd
// regions (normalised or in pixels) through a mask of the frame's size, 255
// inside any region and 0 elsewhere, rebuilt at every change of the frame
// size. A mask pixel is busy when either grey image "Processed Image" or
// "Stationary Object Processed" is brighter than 200 there; the regions are
// crowded while the busy share of the mask's pixels exceeds the maximum
// density. An episode begins at the first crowded frame; its one frame-level
// event is raised once the regions have stayed crowded for the wait time and
// extended on every later crowded frame; the episode ends at the first
// uncrowded frame at least the wait time after the last crowded one. No
// object, zone, class or size test applies.
//
// A frame is evaluated as nothing (no change of state) when the mask is
// empty (not sized yet, or a 0 side), when it carries neither grey image, or
// when a grey image it carries is not of the mask's size. A region of fewer
// than three points covers no pixel.
//
// Binary form: the bases' records, then the maximum density (Double), the
// wait time (ElapsedTime) and the regions (List<Polygon2D<float>>); reading
// it does not rebuild the mask, the next sizing does. XML: <tag><EventSpy>..
// </EventSpy><max-density/><wait-time/><crowd-regions><region>..</region>
// </crowd-regions></tag>.
//
// Owns the mask. One thread at a time; the members have no lock.
#pragma once

#include <cstdint>
#include <string>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zuil_FlatImage.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"

class CrowdDensity : public FrameEventSpy {
public:
    // Density 0.35, wait time 10 s, no regions.
    CrowdDensity();
    // maxDensity is taken as given (setMaxDensity checks its range).
    CrowdDensity(const char* name, const char* description, float maxDensity, const zutl::ElapsedTime& waitTime);
    // The settings; the mask rebuilt for the source's mask size; no episode.
    CrowdDensity(const CrowdDensity& other);
    CrowdDensity& operator=(const CrowdDensity& other);
    ~CrowdDensity() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // A null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then no episode (no event id).
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    // The own records are read even after a frame-rule block that did not
    // read whole; the answer is false then.
    bool unserialize(zusl::MemIOStream& stream) override;
    // The two grey images.
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    // The bases' sizing, then the mask for the size (kept for a 0 side).
    void onFrameResize(unsigned int width, unsigned int height) override;

    // False, and no change, for a density outside 0..1 (or not a number).
    bool setMaxDensity(float maxDensity);

    // Counts the mask's non-zero bytes (total) and those of them where a
    // present image (null: absent) is above 200 (busy); n bytes each.
    static void countBusy(const uint8_t* mask, const uint8_t* processed, const uint8_t* stationary, uint32_t n,
                          uint32_t& total, uint32_t& busy);

    const zuil::FlatImage<1>& getCrowdMask() const { return mCrowdMask; }
    const zutl::ElapsedTime& getAboveSince() const { return mAboveSince; }
    const zutl::ElapsedTime& getLastAbove() const { return mLastAbove; }
    uint32_t getEventId() const { return mEventId; }

    zutl::Double mMaxDensity;
    zutl::ElapsedTime mWaitTime;
    ZoneList mCrowdRegions;

private:
    // Fills the mask with 255 where a region (in pixels) contains the pixel.
    void paintRegion(const zuml::Polygon2D<int>& region);

    zuil::FlatImage<1> mCrowdMask;
    zutl::ElapsedTime mAboveSince;
    zutl::ElapsedTime mLastAbove;
    uint32_t mEventId;
};
