// Perimeter: the frame rule that raises an alarm when a tracked object that
// came from outside its perimeter regions has entered them. The regions are
// rasterised into a pixel mask at every change of the frame size (clipped to
// the frame; a region of fewer than three points covers nothing and is
// reported once, as a zone of the base is); an object intrudes when the share of its newest box on the mask
// reaches the intrusion fraction, its first box lay wholly off the mask, it
// is not of class "Static", its newest box is within the size limits, its
// centre moved at least min-distance pixels and it is at least min-age old.
// Each intruding object gets its own event (addEventObject). The zones of the
// frame-rule base play no part; the classes only choose the confidence.
//
// An object is tested on the frame after the one in which it was seen, and
// once more, from its last state, on the first frame in which it is missing.
// Of the previous frame's objects the rule keeps only what that test reads
// (per id: state, whether it is "Static", first and newest box, age), in one
// vector reused from frame to frame.
//
// Binary form: the bases' records, then the regions (List<Polygon2D<float>>)
// and the intrusion fraction as a decimal text ("%f"). XML:
// <tag><EventSpy>..</EventSpy><perimeter-regions><region>..</region>
// </perimeter-regions><intrusion/></tag>.
//
// One thread at a time; the rule's members have no lock.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zuml_BoundingBox.h"
#include "zuml_Mask2d.h"
#include "zuml_Polygon2d.h"
#include "zutl_ElapsedTime.h"

class Perimeter : public FrameEventSpy {
public:
    // No regions, intrusion 0.5.
    Perimeter();
    // minDistance in pixels, sign-extended.
    Perimeter(const char* name, const char* description, const double& intrusion, short minDistance,
              const std::list<zuml::Polygon2D<float>>& regions);
    // Settings and mask; no previous objects.
    Perimeter(const Perimeter& other);
    Perimeter& operator=(const Perimeter& other);
    ~Perimeter() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then the previous objects forgotten.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    void onFrameResize(unsigned int width, unsigned int height) override;

    // The intrusion test of one object.
    bool checkObject(const Object& object);

    const zuml::Mask2D<bool>& getMask() const { return mMask; }
    const std::vector<Seen>& getLastObjects() const { return mLastObjects; }

    ZoneList mRegions;
    double mIntrusion;

private:
    bool check(const Seen& seen);

    zuml::Mask2D<bool> mMask;
    std::vector<Seen> mLastObjects;
    std::vector<Seen> mNext;
};
