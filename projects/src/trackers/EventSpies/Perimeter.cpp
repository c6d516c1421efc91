/*
 * Raises a per-object alarm when an object that started off the perimeter regions has moved onto
 * them. onFrameResize rasterises mRegions into mMask, which check reads. internalSpy tests the
 * objects saved from the previous frame against their current state, or against their saved state
 * when they are missing, and then saves this frame's objects. fromXML and unserialize call reset
 * after reading, so objects saved under old settings are not tested against new ones.
 */
#include "Perimeter.h"

#include "RuleNumbers.h"
#include "zusl_TypeIds.h"

Perimeter::Perimeter() : FrameEventSpy("", ""), mIntrusion(0.5), mMask(false) {}

Perimeter::Perimeter(const char* name, const char* description, const double& intrusion, short minDistance,
                     const std::list<zuml::Polygon2D<float>>& regions)
    : FrameEventSpy(name, description), mIntrusion(intrusion), mMask(false)
{
    mRegions.assign(regions.begin(), regions.end());
    // Sign-extended through int32_t, so -1 becomes 4294967295, not 65535.
    mMinDistance = static_cast<uint32_t>(static_cast<int32_t>(minDistance));
}

Perimeter::Perimeter(const Perimeter& other)
    : FrameEventSpy(other), mRegions(other.mRegions), mIntrusion(other.mIntrusion), mMask(other.mMask)
{
}

Perimeter& Perimeter::operator=(const Perimeter& other)
{
    FrameEventSpy::operator=(other);
    mRegions = other.mRegions;
    mMask = other.mMask;
    mIntrusion = other.mIntrusion;
    // Unlike the settings, previous objects are not copied but dropped, so the next frame tests
    // none.
    mLastObjects.clear();
    return *this;
}

Perimeter::~Perimeter() {}

uint32_t Perimeter::getTypeId() const { return zusl::TypeIds::PerimeterSpy; }

std::string Perimeter::getTypeName() const { return "PerimeterSpy"; }

std::string Perimeter::toXML() const { return toXML("PerimeterSpy"); }

std::string Perimeter::toXML(const char* tag) const
{
    std::string own = "<perimeter-regions>";
    for (const zuml::Polygon2D<float>& region : mRegions)
        own += region.toXML("region", "vertex");
    own += "</perimeter-regions>";
    own += "<intrusion>" + zuml::detail::formatNumber(mIntrusion) + "</intrusion>";
    return ruleElement(tag, own);
}

bool Perimeter::fromXML(const char* xml)
{
    const bool read = readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        if (name == "perimeter-regions" || name == "zuml_PolygonList")
            mRegions.fromXML(child.toXML().c_str());
        else if (name == "intrusion")
            mIntrusion = rulenumbers::decimalValue(child.getValue());
        else if (name == "min-distance")
            mMinDistance = static_cast<uint32_t>(child.getValue().toInt());
    });
    // Only a successful read forgets the previous objects.
    if (read)
        reset();
    return read;
}

EventSpy* Perimeter::clone() const { return new Perimeter(*this); }

void Perimeter::reset()
{
    FrameEventSpy::reset();
    mLastObjects.clear();
}

zutl::String Perimeter::getFriendlyName() const { return "Perimeter Intrusion"; }

bool Perimeter::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] { stream << mRegions << rulenumbers::decimalText(mIntrusion); });
}

bool Perimeter::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::Stop, [&] {
        zutl::String intrusion;
        stream >> mRegions >> intrusion;
        mIntrusion = rulenumbers::decimalValue(intrusion);
        reset();
    });
}

int Perimeter::getFilterMask() const { return 15; }

void Perimeter::onFrameResize(unsigned int width, unsigned int height)
{
    FrameEventSpy::onFrameResize(width, height);
    mMask.clear();
    // A zero side leaves the mask empty and reports no zones.
    if (width == 0 || height == 0)
        return;
    const int w = pixelSide(width);
    const int h = pixelSide(height);
    // Painted inside the frame only: a region with far-away vertices costs
    // no more than the frame.
    const zuml::BoundingBox<int> frameBox(0, 0, w, h);
    // Regions are painted with true, the value getOverlap counts in check.
    for (const zuml::Polygon2D<float>& region : mRegions)
        mMask.addPolygon(pixelShape(region, w, h), true, frameBox);
    reportZonesWithoutObjects(mRegions);
}

bool Perimeter::checkObject(const Object& object) { return check(seenOf(object)); }

bool Perimeter::check(const Seen& seen)
{
    // Any failing test ends the check. With intrusion 0.5, a newest box 40% on the mask fails; one
    // 60% on it gets past the overlap tests only if its first box had no pixel on the mask.
    if (!seen.hasNewest || seen.isStatic)
        return false;
    if (!withinMaxSize(seen.newestBox))
        return false;
    if (mMask.getOverlap(seen.newestBox, true) < mIntrusion)
        return false;
    if (mMask.getOverlap(seen.firstBox, true) != 0.0)
        return false;
    if (travelledDistance(seen.firstBox, seen.newestBox) < mMinDistance)
        return false;
    return seen.age >= mMinAge;
}

void Perimeter::internalSpy(const ProcessFrame& frame)
{
    const ObjectMap& objects = frame.getObjects();
    for (const Seen& last : mLastObjects) {
        const Object* now = objects.findObject(last.id);
        // A present object is judged on its current boxes, and only in a state after InLimbo; a
        // missing one is judged on what was saved last frame.
        const bool intrudes = now ? now->mState > Object::InLimbo && checkObject(*now) : check(last);
        if (intrudes)
            addEventObject(last.id, frame, -1.0f, nullptr, nullptr);
    }
    // Two vectors take turns, so a frame allocates only when it holds more
    // objects than any before.
    mNext.clear();
    // mNext holds only this frame's objects, so a missing object drops out after its one test.
    for (const auto& entry : objects)
        mNext.push_back(seenOf(entry.second));
    mLastObjects.swap(mNext);
}
