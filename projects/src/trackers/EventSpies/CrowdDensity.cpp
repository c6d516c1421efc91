/*
 * Measures how much of a fixed set of regions is busy in each frame and keeps one frame-level
 * event going for each crowded episode. onFrameResize turns the float regions into a byte mask of
 * the frame's size through pixelShape and paintRegion. internalSpy fetches both grey images
 * through greyPixels and has countBusy count the mask pixels and the busy ones. It then compares
 * the busy share with the maximum density through densityLimit. mAboveSince, mLastAbove and
 * mEventId carry the episode from frame to frame. The mask must be sized before any frame counts,
 * because internalSpy returns at once on an empty mask.
 */
#include "CrowdDensity.h"

#include <algorithm>
#include <limits>

#include "FrameNames.h"
#include "zusl_TypeIds.h"

namespace {

// A grey value strictly above this is busy; a pixel of exactly 200 is not.
const uint8_t kBusyLevel = 200;
// The image-type value checked by isImageSet and announced for both images in
// getRequiredImageTypes.
const uint32_t kGrey = 2;

// The grey pixels of the named image: null when the frame has no grey image
// of that name; ok false when it has one of another size than the mask.
const uint8_t* greyPixels(const ProcessFrame& frame, const zutl::String& name, const zuil::FlatImage<1>& mask, bool& ok)
{
    // An absent image returns null without touching ok, so a missing image is not treated as a
    // size mismatch.
    if (!frame.isImageSet(name, kGrey))
        return nullptr;
    const zuil::FlatImage<1>& grey = frame.getMultiImage(name).getFlatGray();
    // ok is only ever set to false, never back to true, so one flag shared by both calls collects
    // a mismatch from either image.
    if (grey.getWidth() != mask.getWidth() || grey.getHeight() != mask.getHeight()) {
        ok = false;
        return nullptr;
    }
    // Points into the frame's image, so it is valid only as long as that frame is.
    return grey.mImage.data;
}

// A density as the single-precision value it is compared in; beyond the
// float range it saturates.
float densityLimit(double density)
{
    // Converting an out-of-range double to float is undefined, hence the clamp; a density of 1e40
    // gives FLT_MAX, and no share in 0..1 can exceed that.
    const double largest = std::numeric_limits<float>::max();
    if (density > largest)
        return std::numeric_limits<float>::max();
    if (density < -largest)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(density);
}

}  // namespace

CrowdDensity::CrowdDensity()
    : FrameEventSpy("", ""), mMaxDensity(0.35), mWaitTime(10000), mAboveSince(-1), mLastAbove(0), mEventId(0)
{
}

CrowdDensity::CrowdDensity(const char* name, const char* description, float maxDensity,
                           const zutl::ElapsedTime& waitTime)
    : FrameEventSpy(name, description),
      mMaxDensity(maxDensity),
      mWaitTime(waitTime),
      mAboveSince(-1),
      mLastAbove(0),
      mEventId(0)
{
}

// The members get defaults first so that operator= starts from a known state. The base is
// copy-constructed here and then assigned again inside operator=.
CrowdDensity::CrowdDensity(const CrowdDensity& other)
    : FrameEventSpy(other), mMaxDensity(0.35), mWaitTime(10000), mAboveSince(-1), mLastAbove(0), mEventId(0)
{
    *this = other;
}

CrowdDensity& CrowdDensity::operator=(const CrowdDensity& other)
{
    // Self-assignment returns untouched; the lines below would otherwise end the running episode.
    if (this == &other)
        return *this;
    FrameEventSpy::operator=(other);
    mMaxDensity = other.mMaxDensity;
    mWaitTime = other.mWaitTime;
    mCrowdRegions = other.mCrowdRegions;
    // Rebuilt from the copied regions, not copied: the source's mask may
    // predate a change of its regions.
    onFrameResize(other.mCrowdMask.getWidth(), other.mCrowdMask.getHeight());
    // mLastAbove is left as it is. It is only read while mAboveSince is set, and every crowded
    // frame that sets mAboveSince also sets mLastAbove.
    mAboveSince = zutl::ElapsedTime(-1);
    mEventId = 0;
    return *this;
}

CrowdDensity::~CrowdDensity() {}

uint32_t CrowdDensity::getTypeId() const { return zusl::TypeIds::CrowdDensitySpy; }

std::string CrowdDensity::getTypeName() const { return "CrowdDensitySpy"; }

std::string CrowdDensity::toXML() const { return toXML("CrowdDensitySpy"); }

std::string CrowdDensity::toXML(const char* tag) const
{
    // The elements are written in the order max-density, wait-time, crowd-regions, with one region
    // element and its vertex children per polygon.
    std::string own = mMaxDensity.toXML("max-density") + mWaitTime.toXML("wait-time") + "<crowd-regions>";
    for (const zuml::Polygon2D<float>& region : mCrowdRegions)
        own += region.toXML("region", "vertex");
    own += "</crowd-regions>";
    return ruleElement(tag, own);
}

bool CrowdDensity::fromXML(const char* xml)
{
    // The rule base's reader takes "EventSpy": the frame-rule keys without
    // first setting the size shares and the alarm-blobs switch back.
    return EventSpy::readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        // Each known child replaces its setting, and other names are skipped. The mask is not
        // rebuilt here, so new regions take effect at the next onFrameResize.
        if (name == "max-density")
            mMaxDensity.fromXML(child.toXML().c_str());
        else if (name == "wait-time")
            mWaitTime.fromXML(child.toXML().c_str());
        else if (name == "crowd-regions")
            mCrowdRegions.fromXML(child.toXML().c_str());
    });
}

EventSpy* CrowdDensity::clone() const { return new CrowdDensity(*this); }

void CrowdDensity::reset()
{
    FrameEventSpy::reset();
    // The settings and the mask stay; only the episode is cleared.
    mAboveSince = zutl::ElapsedTime(-1);
    mEventId = 0;
}

zutl::String CrowdDensity::getFriendlyName() const { return "Crowd Density"; }

bool CrowdDensity::serialize(zusl::MemIOStream& stream) const
{
    // The three records must stay in the order unserialize reads them.
    return serializeAfterBase(stream, [&] { stream << mMaxDensity << mWaitTime << mCrowdRegions; });
}

bool CrowdDensity::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::ReadOn,
                                [&] { stream >> mMaxDensity >> mWaitTime >> mCrowdRegions; });
}

void CrowdDensity::getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const
{
    types[FrameImage::Processed] = zutl::Integer(static_cast<int32_t>(kGrey));
    types[FrameImage::StationaryProcessed] = zutl::Integer(static_cast<int32_t>(kGrey));
}

int CrowdDensity::getFilterMask() const { return 0; }

bool CrowdDensity::setMaxDensity(float maxDensity)
{
    // Written as a negation so that NaN, for which both comparisons are false, is refused too; 0
    // and 1 themselves are accepted.
    if (!(maxDensity >= 0.0f && maxDensity <= 1.0f))
        return false;
    mMaxDensity = zutl::Double(maxDensity);
    return true;
}

void CrowdDensity::onFrameResize(unsigned int width, unsigned int height)
{
    FrameEventSpy::onFrameResize(width, height);
    // The base is sized even for a 0 side, but the mask then keeps its previous contents.
    if (width == 0 || height == 0)
        return;
    // A mask that cannot be made stays empty: frames are then evaluated as
    // nothing.
    if (!mCrowdMask.resize(width, height, 0)) {
        mCrowdMask.clear();
        return;
    }
    // Regions are painted one after another into the zeroed mask; where regions overlap, a pixel
    // is set once and not tested again.
    const int w = pixelSide(width);
    const int h = pixelSide(height);
    for (const zuml::Polygon2D<float>& region : mCrowdRegions) {
        // Such a region contains no pixel (the polygon test would refuse it).
        if (!region.isValid())
            continue;
        paintRegion(pixelShape(region, w, h));
    }
}

void CrowdDensity::paintRegion(const zuml::Polygon2D<int>& region)
{
    // The region contains no pixel outside its vertices' box, so only the
    // part of that box inside the mask is tested.
    int64_t minX = std::numeric_limits<int64_t>::max();
    int64_t minY = minX;
    int64_t maxX = std::numeric_limits<int64_t>::min();
    int64_t maxY = maxX;
    // An empty vertex list leaves each minimum above its maximum, so x0 > x1 and the loops below
    // do not run.
    for (const zuml::Point2D<int>& p : region.getVertices()) {
        minX = std::min<int64_t>(minX, p.x);
        maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxY = std::max<int64_t>(maxY, p.y);
    }
    // Held in 64 bits so that y * width cannot overflow on a large mask.
    const int64_t width = mCrowdMask.getWidth();
    const int64_t height = mCrowdMask.getHeight();
    const int64_t x0 = std::max<int64_t>(minX, 0);
    // Vertices beyond the frame are clipped to it: maxX 700 on a mask 640 wide gives x1 = 639.
    const int64_t x1 = std::min<int64_t>(maxX, width - 1);
    const int64_t y0 = std::max<int64_t>(minY, 0);
    const int64_t y1 = std::min<int64_t>(maxY, height - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        uint8_t* row = mCrowdMask.mImage.data + y * width;
        for (int64_t x = x0; x <= x1; ++x) {
            // A pixel that is already set skips the costlier contains test.
            if (row[x] == 0 && region.contains(static_cast<int>(x), static_cast<int>(y)))
                row[x] = 255;
        }
    }
}

// At least one of processed and stationary must be non-null; internalSpy returns before the call
// otherwise. The loops are branch-free: in is 0 or 1 and is ANDed with the busy test. Mask 255
// with p 201 and s 0 adds 1 to both t and b, while mask 0 with p 255 adds nothing.
void CrowdDensity::countBusy(const uint8_t* mask, const uint8_t* processed, const uint8_t* stationary, uint32_t n,
                             uint32_t& total, uint32_t& busy)
{
    const uint8_t* __restrict m = mask;
    uint32_t t = 0;
    uint32_t b = 0;
    // With both images present, a pixel is busy when either image is above the level.
    if (processed && stationary) {
        const uint8_t* __restrict p = processed;
        const uint8_t* __restrict s = stationary;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t in = m[i] != 0;
            t += in;
            b += in & static_cast<uint32_t>((p[i] > kBusyLevel) | (s[i] > kBusyLevel));
        }
    } else {
        const uint8_t* __restrict p = processed ? processed : stationary;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t in = m[i] != 0;
            t += in;
            b += in & static_cast<uint32_t>(p[i] > kBusyLevel);
        }
    }
    // The outputs are written once, after counting, and replace whatever the caller passed in.
    total = t;
    busy = b;
}

void CrowdDensity::internalSpy(const ProcessFrame& frame)
{
    if (mCrowdMask.empty())
        return;
    bool sameSize = true;
    // Both calls share the one flag, so a mismatch in either image skips the frame.
    const uint8_t* processed = greyPixels(frame, FrameImage::Processed, mCrowdMask, sameSize);
    const uint8_t* stationary = greyPixels(frame, FrameImage::StationaryProcessed, mCrowdMask, sameSize);
    // An image of another size cannot be read against the mask.
    if (!sameSize || (!processed && !stationary))
        return;

    uint32_t total = 0;
    uint32_t busy = 0;
    // Both images passed greyPixels' width and height check, so the mask's byte count n covers
    // each of them as well.
    countBusy(mCrowdMask.mImage.data, processed, stationary, mCrowdMask.mImage.size, total, busy);
    // Counted as integers, compared as single-precision shares.
    const bool crowded =
        total > 0 && static_cast<float>(busy) / static_cast<float>(total) > densityLimit(mMaxDensity.getValue());

    const zutl::ElapsedTime position = frame.getPosition();
    if (crowded) {
        // A negative mAboveSince means no episode; the first crowded frame starts one.
        if (mAboveSince.mMilliseconds < 0)
            mAboveSince = position;
        mLastAbove = position;
        // With a 10000 ms wait and an episode starting at 5000, every crowded frame from 15000 on
        // adds to the event. Passing mEventId back in extends the same event rather than opening
        // another.
        if (position.mMilliseconds - mAboveSince.mMilliseconds >= mWaitTime.mMilliseconds)
            mEventId = addEventFrame(mEventId, frame, 1.0f, nullptr, nullptr);
        return;
    }
    // Uncrowded frames within the wait time keep the episode and its event id. With the last
    // crowded frame at 20000, the episode ends at the first uncrowded frame at 30000 or later.
    if (mAboveSince.mMilliseconds >= 0 &&
        position.mMilliseconds - mLastAbove.mMilliseconds >= mWaitTime.mMilliseconds) {
        mEventId = 0;
        mAboveSince = zutl::ElapsedTime(-1);
    }
}
