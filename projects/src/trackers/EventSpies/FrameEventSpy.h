// FrameEventSpy: the base of every rule that watches processed frames. On top
// of EventSpy it keeps the settings frame rules share (zones, object classes,
// largest object width and height as shares of the frame, minimum distance
// and age, the alarm-blobs switch), turns the zones into pixel polygons at
// every change of the frame size (which also resets the rule), drives one
// frame through the rule (spy: size check, internalSpy, clean) and raises or
// extends the event of one tracked object (addEventObject), remembering which
// event belongs to which object.
//
// Zones are normalised (every coordinate within 0..1, scaled to the frame) or
// else taken as pixels. The object tests the rules share live here:
// inZones (the box centre inside any pixel zone; an empty list admits every
// object; a zone of fewer than three points contains nothing, and is reported
// once to the logger when the rule is first sized) and withinMaxSize. Until the rule is first sized, the
// pixel size limits are 0 and admit no object.
//
// Binary block after the rule base's records: zones (List<Polygon2D<float>>),
// classes (List<String>), max width and height (Double), min age
// (ElapsedTime), min distance and alarm-blobs (Integer).
//
// Copies keep the object-to-event entries but have an empty cache; an
// assigned rule is sized again on its next frame. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "EventSpy.h"
#include "ProcessFrame.h"
#include "zuml_BoundingBox.h"
#include "zuml_Line2d.h"
#include "zuml_Point2d.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"

class FrameEventSpy : public EventSpy {
public:
    typedef zusl::List<zuml::Polygon2D<float>> ZoneList;
    typedef zusl::List<zuml::Polygon2D<int>> PixelZoneList;

    // Most box centres a rule keeps per object: about 100 s at 10 frames a
    // second.
    static constexpr size_t kMaxCentres = 1024;

    FrameEventSpy(const char* name, const char* description);
    FrameEventSpy(const FrameEventSpy& other) = default;
    FrameEventSpy& operator=(const FrameEventSpy& other);
    ~FrameEventSpy() override = 0;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    // The base element with the tag "FrameEventSpy".
    std::string toXML() const override;
    using EventSpy::toXML;
    // Resets the alarm-blobs switch and the size shares, then reads the base's
    // keys; false, and no change, for a document without children.
    bool fromXML(const char* xml) override;
    // Empties the cache and the object-to-event entries.
    void reset() override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    void onCreateXML(zutl::String& xml) const override;
    void onParseXML(zuxml::DomIterator& child) override;
    void onEventCleaned(uint32_t id) override;

    // One frame: sizes the rule when the frame size changed, runs
    // internalSpy, then cleans the cache at the system time.
    virtual void spy(const ProcessFrame& frame);
    // Adds image names with the representation bits the rule needs; none here.
    virtual void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const;
    virtual int getFilterMask() const = 0;
    virtual void internalSpy(const ProcessFrame& frame) = 0;
    // Resets the rule and rebuilds the pixel zones and size limits (a 0 side
    // leaves no pixel zones and keeps the limits).
    virtual void onFrameResize(unsigned int width, unsigned int height);

    // Sizes the rule when the size differs from the stored one.
    void reserveFrameSize(unsigned int width, unsigned int height);
    // Raises or extends the event of one object; share -1.0 takes the
    // object's best class confidence over the rule's classes. Answers the
    // event id, 0 when the cache could not be locked.
    uint32_t addEventObject(uint32_t objectId, const Frame& frame, float share, const char* subtitle,
                            const char* description);

    // The object tests of the rules.
    // (x + width / 2, y + height / 2), halves truncated toward zero.
    static zuml::Point2D<int> centreOf(const zuml::BoundingBox<int>& box);
    bool inZones(const zuml::Point2D<int>& point);
    // True when one of the zones has fewer than three points and so contains
    // no object (Polygon2D::isValid): the rule's ERR line kZoneWithoutObjects,
    // which the web page's settings program refuses too.
    static bool holdsZoneWithoutObjects(const ZoneList& zones);
    static constexpr const char* kZoneWithoutObjects = "A zone of fewer than three points contains no object.";
    bool withinMaxSize(const zuml::BoundingBox<int>& box) const;
    // What the object tests read of one object, kept where a rule judges an
    // object after it has gone.
    struct Seen {
        uint32_t id;
        int32_t state;
        bool isStatic;
        bool hasNewest;
        zuml::BoundingBox<int> firstBox;
        zuml::BoundingBox<int> newestBox;
        zutl::ElapsedTime age;
    };
    static Seen seenOf(const Object& object);
    // Euclidean, in double precision.
    static double distanceBetween(const zuml::Point2D<int>& a, const zuml::Point2D<int>& b);
    // Whole pixels (rounded half away from zero, saturating) between the
    // centres of the first and the newest box.
    static uint32_t travelledDistance(const zuml::BoundingBox<int>& first, const zuml::BoundingBox<int>& newest);

    // Configured geometry in pixels of a width x height frame (sides above
    // 0, as pixelSide gives them). A shape whose every coordinate lies within
    // 0..1 is normalised and scaled to the frame; any other shape is taken as
    // pixels, each coordinate rounded half away from zero (NaN gives 0).
    static zuml::Polygon2D<int> pixelShape(const zuml::Polygon2D<float>& shape, int width, int height);
    static zuml::LineSegment2D<int> pixelShape(const zuml::LineSegment2D<float>& segment, int width, int height);
    // A frame side as an int; sides beyond the int range give its largest.
    static int pixelSide(unsigned int side);

    // A shared copy of the frame: last when it already holds this frame
    // (the same time and origin), else a new copy that last holds from now.
    static zutl::SmartPtr<Frame> sharedFrameCopy(zutl::SmartPtr<Frame>& last, const Frame& frame);

    const PixelZoneList& getPixelZones() const { return mPixelZones; }
    int32_t getMaxPixelWidth() const { return mMaxPixelWidth; }
    int32_t getMaxPixelHeight() const { return mMaxPixelHeight; }
    uint32_t getFrameWidth() const { return mFrameWidth; }
    uint32_t getFrameHeight() const { return mFrameHeight; }
    const std::map<uint32_t, uint32_t>& getObjectEvents() const { return mObjectEvents; }

    ZoneList mZones;
    float mMaxWidth;
    float mMaxHeight;
    zusl::List<zutl::String> mClasses;
    uint32_t mMinDistance;
    zutl::ElapsedTime mMinAge;
    bool mAlarmBlobs;

protected:
    // The ERR line of holdsZoneWithoutObjects, once per rule.
    void reportZonesWithoutObjects(const ZoneList& zones);

    // How a rule's own binary block follows a frame-rule block that did not
    // read whole.
    enum class AfterBase {
        Stop,    // nothing more is read; the rule is refused
        ReadOn,  // the own block is read too; the rule is refused
        Ignore,  // the own block is read and alone decides
    };

    // A rule's fromXML: the walk of EventSpy::walkRuleXML with the frame-rule
    // base's reader for the child "EventSpy"; begin() runs before the
    // children, once the document is known to have any.
    template <typename ReadOwn>
    bool readRuleXML(const char* xml, ReadOwn readOwn)
    {
        return readRuleXML(
            xml, [] {}, readOwn);
    }
    template <typename Begin, typename ReadOwn>
    bool readRuleXML(const char* xml, Begin begin, ReadOwn readOwn)
    {
        return walkRuleXML(
            xml, [this](const char* base) { return FrameEventSpy::fromXML(base); }, begin, readOwn);
    }
    // A rule's serialize: the frame-rule block, then write(); false when
    // either failed.
    template <typename Write>
    bool serializeAfterBase(zusl::MemIOStream& stream, Write write) const
    {
        return FrameEventSpy::serialize(stream) && streamed(write);
    }
    // A rule's unserialize: the frame-rule block, then read() as after says.
    template <typename Read>
    bool unserializeAfterBase(zusl::MemIOStream& stream, AfterBase after, Read read)
    {
        const bool base = FrameEventSpy::unserialize(stream);
        if (!base && after == AfterBase::Stop)
            return false;
        return streamed(read) && (base || after == AfterBase::Ignore);
    }

    std::map<uint32_t, uint32_t> mObjectEvents;
    PixelZoneList mPixelZones;
    int32_t mMaxPixelWidth;
    int32_t mMaxPixelHeight;
    uint32_t mFrameWidth;
    uint32_t mFrameHeight;
    // A zone of fewer than three points was reported to the logger.
    bool mBadZoneReported;
};
