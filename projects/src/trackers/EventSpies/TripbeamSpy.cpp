/*
 * A tripwire rule that owns a Tripbeam<float> geometry. It raises an event for each moving object
 * that has crossed the line, fits the maximum size, has moved at least the minimum distance and is
 * old enough. internalSpy keeps one TrippedObj per object id: it moves records from
 * mTrippedObjects into mNext by node extraction and swaps the maps at the end, so an object not
 * carried over loses its record. A new segment goes through setLineSegment, which clears the
 * records and ignores a degenerate segment. onFrameResize rederives the pixel segment when the
 * frame size changes.
 */
#include "TripbeamSpy.h"

#include "FrameNames.h"
#include "zusl_TypeIds.h"
#include "zutl_Integer.h"

TripbeamSpy::TripbeamSpy() : FrameEventSpy("", ""), mStartPosition(-1) {}

TripbeamSpy::TripbeamSpy(const char* name, const char* description, const zuml::LineSegment2D<float>& segment,
                         short minDistance)
    : FrameEventSpy(name, description), mStartPosition(-1)
{
    // A degenerate segment leaves the default geometry.
    if (!isDegenerate(segment)) {
        mSegment = segment;
        derivePixelSegment();
        mDirectionSign = 0;
    }
    // Widened through int32 first, so a negative short such as -1 becomes 4294967295.
    mMinDistance = static_cast<uint32_t>(static_cast<int32_t>(minDistance));
}

// The geometry starts at its defaults, and copySettings then takes the other rule's settings. Its
// records are not copied.
TripbeamSpy::TripbeamSpy(const TripbeamSpy& other) : FrameEventSpy(other), Tripbeam<float>(), mStartPosition(-1)
{
    copySettings(other);
}

TripbeamSpy& TripbeamSpy::operator=(const TripbeamSpy& other)
{
    copySettings(other);
    return *this;
}

TripbeamSpy::~TripbeamSpy() {}

void TripbeamSpy::copySettings(const TripbeamSpy& other)
{
    FrameEventSpy::operator=(other);
    setLineSegment(other.mSegment);
    // Any nonzero cross-line value is stored as 1.
    mCrossLine = other.mCrossLine.getValue() != 0 ? 1 : 0;
    mDirection = other.mDirection;
    // Cleared so that checkObject recomputes the sign for this rule's pixel segment.
    mDirectionSign = 0;
    reset();
}

uint32_t TripbeamSpy::getTypeId() const { return zusl::TypeIds::TripbeamSpy; }

std::string TripbeamSpy::getTypeName() const { return "TripbeamSpy"; }

std::string TripbeamSpy::toXML() const { return toXML("TripbeamSpy"); }

std::string TripbeamSpy::toXML(const char* tag) const
{
    return ruleElement(tag, mSegment.a.toXML("first") + mSegment.b.toXML("second") + mCrossLine.toXML("cross-line") +
                                zutl::Integer(mDirection).toXML("direction"));
}

bool TripbeamSpy::fromXML(const char* xml)
{
    // Starts defined: a document without end points gives a degenerate
    // segment, which leaves the line as it was.
    zuml::Point2D<float> first(0.0f, 0.0f);
    zuml::Point2D<float> second(0.0f, 0.0f);
    const bool read = readRuleXML(
        xml,
        [this] {
            reset();
            mMinAge = zutl::ElapsedTime(1000);
        },
        [&](const zutl::String& name, zuxml::DomIterator& child) {
            if (name == "first") {
                first.fromXML(child.toXML().c_str());
            } else if (name == "second") {
                second.fromXML(child.toXML().c_str());
            } else if (name == "min-distance") {
                // The text is read as an integer, and a negative value wraps to a large unsigned
                // one.
                mMinDistance = static_cast<uint32_t>(child.getValue().toInt());
            } else if (name == "min-age") {
                mMinAge.fromXML(child.toXML().c_str());
            } else if (name == "cross-line") {
                mCrossLine.fromXML(child.toXML().c_str());
            } else if (name == "direction") {
                zutl::Integer direction;
                direction.fromXML(child.toXML().c_str());
                // A direction outside 0..2 fails the whole read.
                return readDirection(direction);
            }
            return true;
        });
    // The segment is set only after a successful read, which also clears the records.
    if (read)
        setLineSegment(zuml::LineSegment2D<float>(first, second));
    return read;
}

EventSpy* TripbeamSpy::clone() const { return new TripbeamSpy(*this); }

void TripbeamSpy::reset()
{
    FrameEventSpy::reset();
    mTrippedObjects.clear();
    // -1 marks the start position as unset until the next processed frame.
    mStartPosition = zutl::ElapsedTime(-1);
}

zutl::String TripbeamSpy::getFriendlyName() const { return "Tripbeam"; }

bool TripbeamSpy::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream,
                              [&] { stream << mSegment.a << mSegment.b << mCrossLine << zutl::Integer(mDirection); });
}

bool TripbeamSpy::unserialize(zusl::MemIOStream& stream)
{
    // Each frame checks the size limits, the minimum distance and the
    // minimum age of the frame-rule block: a rule that lost them is refused.
    return unserializeAfterBase(stream, AfterBase::ReadOn, [&] {
        zuml::Point2D<float> first;
        zuml::Point2D<float> second;
        stream >> first >> second;
        setLineSegment(zuml::LineSegment2D<float>(first, second));
        // reset follows the segment, clearing the start position too.
        reset();
        stream >> mCrossLine;
        zutl::Integer direction;
        stream >> direction;
        // A direction outside 0..2 refuses the rule, while the sign is cleared either way.
        return readDirection(direction);
    });
}

bool TripbeamSpy::readDirection(const zutl::Integer& direction)
{
    mDirectionSign = 0;
    const int32_t value = direction.getValue();
    if (value < 0 || value > 2)
        return false;
    mDirection = value;
    return true;
}

int TripbeamSpy::getFilterMask() const { return 15; }

void TripbeamSpy::setLineSegment(const zuml::LineSegment2D<float>& segment)
{
    // Records are cleared even when the segment is then ignored as degenerate.
    mTrippedObjects.clear();
    if (isDegenerate(segment))
        return;
    mSegment = segment;
    derivePixelSegment();
    mDirectionSign = 0;
}

void TripbeamSpy::onFrameResize(unsigned int width, unsigned int height)
{
    // A zero side is ignored, and the pixel segment is rederived only when a side actually
    // changes.
    if (width != 0 && height != 0 && (pixelSide(width) != mWidth || pixelSide(height) != mHeight)) {
        mWidth = pixelSide(width);
        mHeight = pixelSide(height);
        derivePixelSegment();
    }
    // The base is told of every resize, including ignored ones.
    FrameEventSpy::onFrameResize(width, height);
}

void TripbeamSpy::internalSpy(const ProcessFrame& frame)
{
    if (isDegenerate(mPixelSegment))
        return;
    // Taken from the first frame processed with a usable line.
    if (mStartPosition.mMilliseconds < 0)
        mStartPosition = frame.getPosition();
    if (frame.mResolution.getWidth() <= 0 || frame.mResolution.getHeight() <= 0)
        return;

    // Records move node by node into the next map, so a frame allocates only
    // for objects met for the first time.
    mNext.clear();
    zuml::BoundingBox<int> newest;
    for (const auto& entry : frame.getObjects()) {
        const Object& object = entry.second;
        if (!object.newest(newest))
            continue;
        // Static objects and states below InLimbo are not carried into mNext, so they lose their
        // records.
        if (object.mClassName == ObjectClass::Static || object.mState < Object::InLimbo)
            continue;
        auto held = mTrippedObjects.find(object.mId);
        if (held == mTrippedObjects.end()) {
            TrippedObj record;
            // An object first seen before the rule started begins at its newest box, so movement
            // before the start never counts. For example, first seen at 2000 ms with the start at
            // 5000 ms.
            record.box = object.mFirstSeen.toElapsedTime() < mStartPosition ? newest : object.mFirstBox;
            mNext.emplace(object.mId, record);
            // An object's first frame only creates its record, with no check.
            continue;
        }
        TrippedObj& record = mNext.insert(mTrippedObjects.extract(held)).position->second;
        // In limbo the record is kept but not checked or updated.
        if (object.mState == Object::InLimbo)
            continue;
        // checkObject runs first, so the record is updated even when a later condition fails.
        if (checkObject(object, record) && withinMaxSize(newest) &&
            static_cast<uint32_t>(record.maxDistance) >= mMinDistance && object.age() >= mMinAge)
            addEventObject(object.mId, frame, -1.0f, nullptr, nullptr);
    }
    // After the swap, records of objects absent from this frame are gone.
    mTrippedObjects.swap(mNext);
    mNext.clear();
}
