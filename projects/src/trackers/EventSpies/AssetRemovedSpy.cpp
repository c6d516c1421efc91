/*
 * Adapts the AssetRemoved detector to the frame-rule framework. It stores and restores the
 * detector's settings as XML and binary records, sizes the detector when frames resize, and turns
 * each frame's Removed and Restored answers into events. internalSpy gates each frame by the
 * hold-off countdown and by tracked objects covering the mask before it passes the Native image's
 * grey and colour layers to the detector. Settings changes and copies end in reset, so the
 * detector learns from scratch.
 */
#include "AssetRemovedSpy.h"

#include <cfloat>

#include "FrameNames.h"
#include "zusl_TypeIds.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"

namespace {

// Limited to the range of a float; NaN gives the lowest.
float toFloatRange(double v)
{
    // Written negated so that NaN lands here. The result goes to setSensitivity, which keeps the
    // old value for anything outside 0..1; for example, 1e40 becomes FLT_MAX and is refused.
    if (!(v >= -static_cast<double>(FLT_MAX)))
        return -FLT_MAX;
    if (v > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    return static_cast<float>(v);
}

}  // namespace

AssetRemovedSpy::AssetRemovedSpy()
    : FrameEventSpy("", ""), mReplaceAlarm(0), mEventId(0), mHoldOff(0u), mEmptyGridReported(false)
{
}

AssetRemovedSpy::AssetRemovedSpy(const AssetRemovedSpy& other) : AssetRemovedSpy() { *this = other; }

AssetRemovedSpy& AssetRemovedSpy::operator=(const AssetRemovedSpy& other)
{
    FrameEventSpy::operator=(other);
    // The event chain and learned state are not copied; the hold-off countdown and the empty-grid
    // report flag keep this object's own values.
    mEventId = 0;
    mDetector = other.mDetector;
    mReplaceAlarm = other.mReplaceAlarm;
    reset();
    return *this;
}

AssetRemovedSpy::~AssetRemovedSpy() {}

uint32_t AssetRemovedSpy::getTypeId() const { return zusl::TypeIds::AssetRemovedSpy; }

std::string AssetRemovedSpy::getTypeName() const { return "AssetRemovedSpy"; }

std::string AssetRemovedSpy::toXML() const { return toXML("AssetRemovedSpy"); }

std::string AssetRemovedSpy::toXML(const char* tag) const
{
    std::string own = zutl::Double(mDetector.mSensitivity).toXML("sensitivity");
    own += mDetector.mRegion.toXML("region", "vertex");
    // The removal time is not written to XML; it travels only in the binary form.
    if (mReplaceAlarm.getValue() != 0)
        own += "<replace-alarm/>";
    return ruleElement(tag, own);
}

bool AssetRemovedSpy::fromXML(const char* xml)
{
    const bool read = readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        if (name == "sensitivity") {
            zutl::Double sensitivity;
            sensitivity.fromXML(child.toXML().c_str());
            mDetector.setSensitivity(toFloatRange(sensitivity.getValue()));
        } else if (name == "region") {
            zuml::Polygon2D<float> region;
            region.fromXML(child.toXML().c_str());
            mDetector.mRegion = region;
            // A new region invalidates everything learned, and the freed mask image makes the next
            // frame rebuild the grid.
            mDetector.reset();
        } else if (name == "replace-alarm") {
            // Only the element's presence is read; its absence does not clear an earlier value.
            mReplaceAlarm = 1;
        }
    });
    if (read)
        reset();
    return read;
}

EventSpy* AssetRemovedSpy::clone() const { return new AssetRemovedSpy(*this); }

void AssetRemovedSpy::reset()
{
    FrameEventSpy::reset();
    mDetector.reset();
}

zutl::String AssetRemovedSpy::getFriendlyName() const { return "Asset Removed"; }

bool AssetRemovedSpy::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] {
        // The record order must match unserialize.
        stream << zutl::Double(mDetector.mSensitivity) << mDetector.mRegion << mReplaceAlarm << mDetector.mRemovalTime;
    });
}

bool AssetRemovedSpy::unserialize(zusl::MemIOStream& stream)
{
    // The frame-rule settings (zones, classes, size, distance and age) play
    // no part in this rule's decisions, so a broken frame-rule block does not
    // refuse it: its own records alone decide.
    return unserializeAfterBase(stream, AfterBase::Ignore, [&] {
        zutl::Double sensitivity;
        zuml::Polygon2D<float> region;
        stream >> sensitivity;
        mDetector.setSensitivity(toFloatRange(sensitivity.getValue()));
        stream >> region >> mReplaceAlarm;
        // Forms written before the removal time travelled end here.
        if (!stream.isEmpty() && stream.getNextType() == zusl::TypeIds::ElapsedTime)
            stream >> mDetector.mRemovalTime;
        // The region is applied only after all of its records are read.
        mDetector.mRegion = region;
        mDetector.reset();
        reset();
    });
}

void AssetRemovedSpy::getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const
{
    // 3 covers both layers that internalSpy tests with types & 3: value 2 is the grey layer, and
    // value 1 alongside it adds the colour layer.
    types[FrameImage::Native] = zutl::Integer(3);
}

int AssetRemovedSpy::getFilterMask() const { return 0; }

void AssetRemovedSpy::onFrameResize(unsigned int width, unsigned int height)
{
    mDetector.resize(width, height);
    // The warning needs a logger and is issued at most once per object; reset does not clear
    // mEmptyGridReported.
    if (width == 0 || height == 0 || mEmptyGridReported || !mLogger ||
        AssetRemoved::givesArea(mDetector.mRegion, width, height))
        return;
    log(zutl::LOG_WARN, kRegionWithoutArea);
    mEmptyGridReported = true;
}

bool AssetRemovedSpy::hasOverlap(const ObjectMap& objects) const
{
    zuml::BoundingBox<int> newest;
    for (const auto& entry : objects) {
        const Object& object = entry.second;
        // Objects at or below InLimbo, of class Static, or without a newest box are ignored; any
        // overlap with mask value 1 suspends the frame.
        if (object.mState <= Object::InLimbo || object.mClassName == ObjectClass::Static || !object.newest(newest))
            continue;
        if (mDetector.mMask.getOverlap(newest, 1) > 0.0)
            return true;
    }
    return false;
}

void AssetRemovedSpy::internalSpy(const ProcessFrame& frame)
{
    if (!mDetector.mRegion.isValid())
        return;
    if ((frame.mFlags & kHoldOffFlags) != 0) {
        // A flagged frame restarts the 2 s hold-off only when the previous one has run out, and
        // never when the countdown period is NEVER; flagged frames themselves are never processed.
        if (mHoldOff.getPeriod() != zutl::Countdown::NEVER && mHoldOff.isExpired())
            mHoldOff.restart(kHoldOffMs);
        return;
    }
    if (!mHoldOff.isExpired())
        return;
    if (hasOverlap(frame.getObjects()))
        return;

    const zuil::MultiImage& image = frame.getMultiImage(FrameImage::Native);
    const uint32_t types = image.getTypes();
    // Cut to 32 bits to match the detector's modulo arithmetic.
    const zutl::ElapsedTime time(static_cast<uint32_t>(frame.getPosition().mMilliseconds));
    float confidence = 0.0f;
    int result;
    if ((types & 3u) == 3u)
        result = mDetector.process(time, image.getFlatGray().mImage, image.getFlatColor().mImage, confidence);
    else if ((types & 2u) != 0)
        result = mDetector.process(time, image.getFlatGray().mImage, confidence);
    else
        return;

    if (result == AssetRemoved::Removed) {
        // Passing the current id keeps extending one event for as long as the removal lasts.
        mEventId = addEventFrame(mEventId, frame, confidence, nullptr, nullptr);
    } else if (result == AssetRemoved::Restored) {
        if (mReplaceAlarm.getValue() != 0)
            addEventFrame(0, frame, confidence, "Replaced", nullptr);
        // Clearing the id means the next removal passes 0 again, as on the first removal.
        mEventId = 0;
    }
}
