/*
 * Implements the frame-rule base. It stores the rule's settings in XML and in binary form, and
 * drives each frame through the rule. It also converts the zones to pixels and raises events per
 * object. spy calls reserveFrameSize, which reaches onFrameResize only when a side changes. A
 * resize resets the cache and mObjectEvents, rebuilds mPixelZones from mZones, and recomputes the
 * pixel size limits from the size shares. The subclass's internalSpy then runs its object tests
 * and calls addEventObject, which maps each object id to its event in mObjectEvents.
 * onEventCleaned removes entries whose event the cache dropped. Zones and size shares changed
 * after sizing take effect only at the next size change.
 */
#include "FrameEventSpy.h"

#include <cmath>
#include <limits>
#include <vector>

#include "FrameNames.h"
#include "zusl_TypeIds.h"
#include "zutl_Double.h"

namespace {

// A shape with no vertices counts as normalised, because the loop never runs.
bool allNormalized(const std::vector<zuml::Point2D<float>>& points)
{
    for (const zuml::Point2D<float>& point : points) {
        if (!point.isNormalized())
            return false;
    }
    return true;
}

// Normalised points are scaled by the frame sides; other points keep their pixel value, rounded
// per coordinate.
zuml::Point2D<int> pixelPoint(const zuml::Point2D<float>& point, bool normalized, int width, int height)
{
    if (normalized)
        return point.denormalize<int>(width, height);
    return zuml::Point2D<int>(zuml::roundCoordinate<int>(point.x), zuml::roundCoordinate<int>(point.y));
}

}  // namespace

// Size shares of 1.0 mean the whole frame. The frame size starts at 0, so the first frame with
// positive sides triggers onFrameResize.
FrameEventSpy::FrameEventSpy(const char* name, const char* description)
    : EventSpy(name, description),
      mMaxWidth(1.0f),
      mMaxHeight(1.0f),
      mMinDistance(0),
      mMinAge(1000),
      mAlarmBlobs(false),
      mMaxPixelWidth(0),
      mMaxPixelHeight(0),
      mFrameWidth(0),
      mFrameHeight(0),
      mBadZoneReported(false)
{
}

// Copies only the settings. The cache entries, object-to-event map, pixel zones, pixel limits and
// mBadZoneReported are not taken from other. Zeroing the frame size makes the next spy call
// resize, which rebuilds the pixel data from the new mZones.
FrameEventSpy& FrameEventSpy::operator=(const FrameEventSpy& other)
{
    EventSpy::operator=(other);
    mZones = other.mZones;
    mClasses = other.mClasses;
    mMaxWidth = other.mMaxWidth;
    mMaxHeight = other.mMaxHeight;
    mMinAge = other.mMinAge;
    mMinDistance = other.mMinDistance;
    mAlarmBlobs = other.mAlarmBlobs;
    // Sized again (pixel zones and limits) on the next frame.
    mFrameWidth = 0;
    mFrameHeight = 0;
    return *this;
}

FrameEventSpy::~FrameEventSpy() {}

uint32_t FrameEventSpy::getTypeId() const { return zusl::TypeIds::FrameEventSpy; }

std::string FrameEventSpy::getTypeName() const { return "FrameEventSpy"; }

std::string FrameEventSpy::toXML() const { return toXML("FrameEventSpy"); }

bool FrameEventSpy::fromXML(const char* xml)
{
    // A document the base refuses changes nothing, these three included.
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml ? xml : ""));
    if (root.atEnd() || !root.hasChildren())
        return false;
    // onParseXML sets only the keys present in the document, so these three are reset here. A
    // document without <alarm-blobs> then means false rather than the previous value.
    mAlarmBlobs = false;
    mMaxHeight = 1.0f;
    mMaxWidth = 1.0f;
    return EventSpy::fromXML(xml);
}

void FrameEventSpy::reset()
{
    // If the lock times out, neither the cache nor mObjectEvents is cleared, so the two stay
    // consistent with each other.
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return;
    cache->clear();
    mObjectEvents.clear();
}

bool FrameEventSpy::serialize(zusl::MemIOStream& stream) const
{
    return streamed([&] {
        // The field order and wrapper types must match unserialize exactly. The floats are widened
        // to Double, and alarm-blobs is written as 0 or 1.
        stream << mZones << mClasses << zutl::Double(mMaxWidth) << zutl::Double(mMaxHeight) << mMinAge
               << zutl::Integer(static_cast<int32_t>(mMinDistance)) << zutl::Integer(mAlarmBlobs ? 1 : 0);
    });
}

bool FrameEventSpy::unserialize(zusl::MemIOStream& stream)
{
    return streamed([&] {
        zutl::Double maxWidth;
        zutl::Double maxHeight;
        zutl::Integer minDistance;
        zutl::Integer alarmBlobs;
        // The wrapped values are read into locals and converted back. Any non-zero alarm-blobs
        // value reads as true.
        stream >> mZones >> mClasses >> maxWidth;
        mMaxWidth = static_cast<float>(maxWidth.getValue());
        stream >> maxHeight;
        mMaxHeight = static_cast<float>(maxHeight.getValue());
        stream >> mMinAge >> minDistance;
        mMinDistance = static_cast<uint32_t>(minDistance.getValue());
        stream >> alarmBlobs;
        mAlarmBlobs = alarmBlobs.getValue() != 0;
    });
}

// alarm-blobs is written only when true, since fromXML resets it to false before parsing.
void FrameEventSpy::onCreateXML(zutl::String& xml) const
{
    xml += "<zones>";
    for (const zuml::Polygon2D<float>& zone : mZones)
        xml += zone.toXML("zone", "vertex");
    xml += "</zones><classes>";
    for (const zutl::String& name : mClasses)
        xml += name.toXML("class");
    xml += "</classes>";
    xml += "<max-width>" + zuml::detail::formatNumber(static_cast<double>(mMaxWidth)) + "</max-width>";
    xml += "<max-height>" + zuml::detail::formatNumber(static_cast<double>(mMaxHeight)) + "</max-height>";
    xml += mMinAge.toXML("min-age");
    xml += "<min-distance>" + std::to_string(mMinDistance) + "</min-distance>";
    if (mAlarmBlobs)
        xml += "<alarm-blobs>true</alarm-blobs>";
}

void FrameEventSpy::onParseXML(zuxml::DomIterator& child)
{
    // Called once per child element; unknown names are ignored. The zones and classes lists are
    // replaced whole. Entries with another tag, or that fail to parse, are skipped without notice.
    const zutl::String name = child.getName();
    if (name == "zones") {
        mZones.clear();
        for (zuxml::DomIterator zone = child.childrenBegin(); !zone.atEnd(); zone.nextSibling()) {
            zuml::Polygon2D<float> polygon;
            if (zone.getName() == "zone" && polygon.fromXML(zone.toXML().c_str()))
                mZones.push_back(polygon);
        }
    } else if (name == "classes") {
        mClasses.clear();
        for (zuxml::DomIterator entry = child.childrenBegin(); !entry.atEnd(); entry.nextSibling()) {
            zutl::String className;
            if (entry.getName() == "class" && className.fromXML(entry.toXML().c_str()))
                mClasses.push_back(className);
        }
    } else if (name == "max-width") {
        zuml::detail::parseNumber(child.getValue(), mMaxWidth);
    } else if (name == "max-height") {
        zuml::detail::parseNumber(child.getValue(), mMaxHeight);
    } else if (name == "min-distance") {
        mMinDistance = child.getValue().toUnsignedInt();
    } else if (name == "min-age") {
        mMinAge.fromXML(child.toXML().c_str());
    } else if (name == "alarm-blobs") {
        mAlarmBlobs = child.getValue().toBool();
    }
}

void FrameEventSpy::onEventCleaned(uint32_t id)
{
    // In merge mode several objects share one event id, so the whole map is scanned instead of
    // doing one lookup.
    for (auto it = mObjectEvents.begin(); it != mObjectEvents.end();) {
        if (it->second == id)
            it = mObjectEvents.erase(it);
        else
            ++it;
    }
}

void FrameEventSpy::spy(const ProcessFrame& frame)
{
    const int32_t width = frame.mResolution.getWidth();
    const int32_t height = frame.mResolution.getHeight();
    // Negative sides become 0, which onFrameResize treats as "no pixel zones".
    reserveFrameSize(width > 0 ? static_cast<unsigned int>(width) : 0u,
                     height > 0 ? static_cast<unsigned int>(height) : 0u);
    internalSpy(frame);
    clean(zutl::TimeStamp::systemTime());
}

void FrameEventSpy::getRequiredImageTypes(zusl::StringMap<zutl::Integer>&) const {}

void FrameEventSpy::reserveFrameSize(unsigned int width, unsigned int height)
{
    // For example, 640x480 followed by 640x480 does nothing, while a following 1280x720 resets the
    // rule and rebuilds its pixel data. The stored size changes only after onFrameResize has run.
    if (width == mFrameWidth && height == mFrameHeight)
        return;
    onFrameResize(width, height);
    mFrameWidth = width;
    mFrameHeight = height;
}

void FrameEventSpy::onFrameResize(unsigned int width, unsigned int height)
{
    // Clears the pixel zones even for a 0 side, so inZones then admits every point. The pixel
    // limits keep their old values in that case.
    reset();
    mPixelZones.clear();
    if (width == 0 || height == 0)
        return;
    const int w = pixelSide(width);
    const int h = pixelSide(height);
    for (const zuml::Polygon2D<float>& zone : mZones)
        mPixelZones.push_back(pixelShape(zone, w, h));
    reportZonesWithoutObjects(mZones);
    // For example, width 640 with mMaxWidth 0.5 gives a limit of 320, and height 480 with
    // mMaxHeight 1.0 gives 480.
    mMaxPixelWidth = zuml::roundCoordinate<int32_t>(static_cast<double>(width) * static_cast<double>(mMaxWidth));
    mMaxPixelHeight = zuml::roundCoordinate<int32_t>(static_cast<double>(height) * static_cast<double>(mMaxHeight));
}

int FrameEventSpy::pixelSide(unsigned int side)
{
    // For example, a side of 3000000000 gives 2147483647.
    return side > static_cast<unsigned int>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(side);
}

// Signed, unlike the mask image's toPixels: zones meet signed object boxes and may reach off the frame.
zuml::Polygon2D<int> FrameEventSpy::pixelShape(const zuml::Polygon2D<float>& shape, int width, int height)
{
    // The decision covers the whole shape, not each vertex. With (0.5,0.5) and (1.5,0), the 1.5
    // makes every vertex pixels, giving (1,1) and (2,0).
    const bool normalized = allNormalized(shape.getVertices());
    zuml::Polygon2D<int> pixels;
    for (const zuml::Point2D<float>& point : shape.getVertices())
        pixels.addVertex(pixelPoint(point, normalized, width, height));
    return pixels;
}

zuml::LineSegment2D<int> FrameEventSpy::pixelShape(const zuml::LineSegment2D<float>& segment, int width, int height)
{
    // Both ends must be normalised for the segment to be scaled; otherwise both are taken as
    // pixels.
    const bool normalized = segment.a.isNormalized() && segment.b.isNormalized();
    return zuml::LineSegment2D<int>(pixelPoint(segment.a, normalized, width, height),
                                    pixelPoint(segment.b, normalized, width, height));
}

zuml::Point2D<int> FrameEventSpy::centreOf(const zuml::BoundingBox<int>& box)
{
    // In 64 bits: a box at the edge of the int range must not overflow.
    const int64_t x = static_cast<int64_t>(box.x) + box.width / 2;
    const int64_t y = static_cast<int64_t>(box.y) + box.height / 2;
    // Saturates at the int range instead of wrapping.
    const auto clamp = [](int64_t v) {
        return static_cast<int>(v > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                                : v < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                      : v);
    };
    return zuml::Point2D<int>(clamp(x), clamp(y));
}

bool FrameEventSpy::inZones(const zuml::Point2D<int>& point)
{
    // The list is empty before the first sizing and after a 0 side, so every object passes then.
    if (mPixelZones.empty())
        return true;
    for (const zuml::Polygon2D<int>& zone : mPixelZones) {
        // Such a zone contains no point; it stays listed, as an empty list
        // would admit every object.
        if (zone.isValid() && zone.contains(point.x, point.y))
            return true;
    }
    return false;
}

bool FrameEventSpy::holdsZoneWithoutObjects(const ZoneList& zones)
{
    for (const zuml::Polygon2D<float>& zone : zones)
        if (!zone.isValid())
            return true;
    return false;
}

void FrameEventSpy::reportZonesWithoutObjects(const ZoneList& zones)
{
    // Reported at most once per rule, since neither reset nor operator= clears the flag. With no
    // logger the flag stays false, so a later resize with a logger can still report.
    if (mBadZoneReported || !mLogger || !holdsZoneWithoutObjects(zones))
        return;
    log(zutl::LOG_ERR, kZoneWithoutObjects);
    mBadZoneReported = true;
}

FrameEventSpy::Seen FrameEventSpy::seenOf(const Object& object)
{
    // A copy of the object's values, so a rule can still judge the object after it has left the
    // frame.
    Seen seen;
    seen.id = object.mId;
    seen.state = object.mState;
    seen.isStatic = object.mClassName == ObjectClass::Static;
    seen.hasNewest = object.newest(seen.newestBox);
    seen.firstBox = object.mFirstBox;
    seen.age = object.age();
    return seen;
}

double FrameEventSpy::distanceBetween(const zuml::Point2D<int>& a, const zuml::Point2D<int>& b)
{
    // The differences are taken in double, so INT_MAX minus INT_MIN does not overflow.
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

uint32_t FrameEventSpy::travelledDistance(const zuml::BoundingBox<int>& first, const zuml::BoundingBox<int>& newest)
{
    // For example, boxes (0,0,10,10) and (30,40,10,10) have centres (5,5) and (35,45), giving dx
    // 30, dy 40 and a distance of 50.
    return zuml::roundCoordinate<uint32_t>(distanceBetween(centreOf(newest), centreOf(first)));
}

zutl::SmartPtr<Frame> FrameEventSpy::sharedFrameCopy(zutl::SmartPtr<Frame>& last, const Frame& frame)
{
    // Reusing last lets consecutive events of the same frame share one copy; a different frame
    // replaces what last holds.
    if (last.get() == nullptr || !(*last == frame))
        last = zutl::SmartPtr<Frame>(new Frame(frame));
    return last;
}

bool FrameEventSpy::withinMaxSize(const zuml::BoundingBox<int>& box) const
{
    // Limits are inclusive: a limit of 320 admits a width of 320.
    return box.height <= mMaxPixelHeight && box.width <= mMaxPixelWidth;
}

uint32_t FrameEventSpy::addEventObject(uint32_t objectId, const Frame& frame, float share, const char* subtitle,
                                       const char* description)
{
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return 0;
    // -1 asks for the object's best confidence over mClasses. For example, classes person and car
    // at 0.4 and 0.7 give 0.7. The result is 0 when the object has none of them, and 1.0 when the
    // object is not found or no classes are set.
    if (share == -1.0f) {
        const Object* object = frame.getObjects().findObject(objectId);
        if (!object || mClasses.empty()) {
            share = 1.0f;
        } else {
            share = 0.0f;
            for (const zutl::String& classes : mClasses) {
                const float confidence = object->getClassConfidence(classes);
                if (confidence > share)
                    share = confidence;
            }
        }
    }
    unsigned short percent = 0;
    // When no percent is produced, a new event is created with 0.
    const bool hasPercent = confidencePercent(share, percent);

    Event* held = nullptr;
    // In merge mode every object goes into the cache's first event. Otherwise the object's own
    // earlier event is used, and a mapped event that the cache no longer holds yields a fresh
    // event.
    if (mMergeEvents) {
        held = cache->getFirstEvent();
        if (held)
            held->addObject(objectId, frame, defaultOrigin());
    } else {
        const auto entry = mObjectEvents.find(objectId);
        if (entry != mObjectEvents.end())
            held = cache->getEvent(entry->second);
    }

    uint32_t id = 0;
    if (held) {
        extendEvent(*held, frame, hasPercent, percent);
        id = held->mUid;
    } else {
        const Event::TimePosition at = frame.getTimePosition();
        Event event(at, at, mAlarmType, mPriority, hasPercent ? percent : 0);
        event.addObject(static_cast<const unsigned int&>(objectId), defaultOrigin());
        if (subtitle)
            event.mSubtitle = subtitle;
        if (description)
            event.setDescription(description);
        id = addEvent(event, &frame, false);
    }
    // Recorded in both modes, so the next frame extends the same event and onEventCleaned can drop
    // the entry.
    mObjectEvents[objectId] = id;
    return id;
}
