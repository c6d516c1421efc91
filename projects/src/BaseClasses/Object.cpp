/*
 * Implements the tracked object: its binary form and the track operations the tracker calls each
 * frame. getBinLength and toBin both use serializeTrack, so the measured length follows what is
 * written. fromBin reads every part into locals and assigns the members only after the last part
 * has been read. insert sets the first-seen time and first box, and both mergeTrack and update add
 * their nodes through it. setHistogram stores the histogram and derives the "Color Palette"
 * attribute from it.
 */
#include "Object.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "FrameNames.h"
#include "zuml_Utility.h"
#include "zusl_BinReader.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace {

// Offset of the track stream in the form, shared by getBinLength, toBin and fromBin.
const uint32_t kFixedIdAndFlag = 5;  // u32 id, u8 full-track flag

// Saturates the double at plus or minus FLT_MAX before narrowing, so a huge confidence becomes
// FLT_MAX rather than infinity.
float clampToFloat(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

// Each field is scaled and rounded on its own, so width and height are not derived from scaled
// corners; e.g. x 3 and width 5 at factor 0.5 give x 2 (1.5) and width 3 (2.5).
void scaleBox(zuml::BoundingBox<int>& box, double factor)
{
    box.x = zuml::roundToInt32(box.x * factor);
    box.y = zuml::roundToInt32(box.y * factor);
    box.width = zuml::roundToInt32(box.width * factor);
    box.height = zuml::roundToInt32(box.height * factor);
}

// Matches the zero box that the empty-track placeholder carries.
bool isZeroBox(const zuml::BoundingBox<int>& box)
{
    return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
}

// The move along one axis from the span at (from, fromSize) to the span at
// (to, toSize), between the centres.
float axisShift(int to, int toSize, int from, int fromSize)
{
    // Near the left or top border the box is cut there: compare the far edges.
    const bool cut = to < 3 || from < 3;
    // E.g. to 100 width 40 and from 90 width 20: centres 120 and 100, shift 20. With to 2 the far
    // edges 42 and 110 are compared instead, giving -68. The 64-bit sums keep large coordinates
    // from overflowing int.
    const int64_t a = static_cast<int64_t>(to) + (cut ? toSize : toSize / 2);
    const int64_t c = static_cast<int64_t>(from) + (cut ? fromSize : fromSize / 2);
    return static_cast<float>(a - c);
}

}  // namespace

// The velocity starts at zero, which setAverageVel reads as no sample yet; the state starts as
// NotValid.
Object::Object(const zutl::String& className, const zutl::ElapsedTime& window)
    : mId(0), mTrack(window), mClassName(className), mAvgVelX(0.0f), mAvgVelY(0.0f), mFullTrack(false), mState(NotValid)
{
}

Object::Object(const Object& other) = default;

Object& Object::operator=(const Object& other) = default;

Object::~Object() {}

uint32_t Object::getTypeId() const { return zusl::TypeIds::Object; }

std::string Object::getTypeName() const { return "Object"; }

std::string Object::toXML() const { return toXML("Object"); }

std::string Object::toXML(const char*) const { throw zutl::Exception("Object::toXML( ) - not implemented"); }

bool Object::fromXML(const char*) { throw zutl::Exception("Object::fromXML( ) - not implemented"); }

void Object::serializeTrack(zusl::MemIOStream& stream) const
{
    // An empty track writes a zero span and one placeholder node of unset time, zero box and no
    // ids; fromBin drops exactly that node.
    if (mTrack.empty()) {
        stream << zutl::ElapsedTime(0);
        stream << zutl::TimeStamp() << zuml::BoundingBox<int>() << zusl::List<zutl::Integer>();
        return;
    }
    // A reader with the full-track flag widens its window to at least this span.
    stream << (mTrack.newestTime() - mTrack.oldestTime());
    // Static objects send only their newest node, even with the flag set; the flag byte is still
    // written as set, so the reader replaces its track with that single node.
    if (mFullTrack && mClassName != ObjectClass::Static) {
        for (const Track::Entry& entry : mTrack)
            stream << entry.first << entry.second.box << entry.second.mergedIds;
        return;
    }
    const Node& newest = mTrack.newest();
    stream << mTrack.newestTime() << newest.box << newest.mergedIds;
}

uint32_t Object::getBinLength() const
{
    zusl::MemIOStream track;
    serializeTrack(track);
    // Measures the track by serializing it into a scratch stream; the 8 are the two f32 velocities
    // and the 4 the i32 state.
    return kFixedIdAndFlag + track.getBinLength() + mFirstSeen.getBinLength() + mClassName.getBinLength() +
           mEstimatedPosition.getBinLength() + mFirstBox.getBinLength() + 8 + mClassLabels.getBinLength() +
           mClassConfidences.getBinLength() + 4 + mClassRegions.getBinLength() + attributeMap.getBinLength() +
           mHistogram.getBinLength();
}

uint32_t Object::toBin(unsigned char* out) const
{
    // The caller sizes out from getBinLength(); the order of parts here must match getBinLength
    // and fromBin exactly.
    zusl::putU32(out, mId);
    out[4] = mFullTrack ? 1 : 0;
    uint32_t pos = kFixedIdAndFlag;
    zusl::MemIOStream track;
    serializeTrack(track);
    // The track goes in as one framed stream record, which fromBin reads back with a single
    // readPart.
    pos += track.toBin(out + pos);
    pos += mFirstSeen.toBin(out + pos);
    pos += mClassName.toBin(out + pos);
    pos += mEstimatedPosition.toBin(out + pos);
    pos += mFirstBox.toBin(out + pos);
    zusl::putF32(out + pos, mAvgVelX);
    zusl::putF32(out + pos + 4, mAvgVelY);
    pos += 8;
    pos += mClassLabels.toBin(out + pos);
    pos += mClassConfidences.toBin(out + pos);
    zusl::putI32(out + pos, mState);
    pos += 4;
    pos += mClassRegions.toBin(out + pos);
    pos += attributeMap.toBin(out + pos);
    pos += mHistogram.toBin(out + pos);
    return pos;
}

uint32_t Object::fromBin(const unsigned char* data, uint32_t length)
{
    // Both checks raise before any byte is read.
    zusl::needBytes(length, 0, kFixedIdAndFlag);
    if (!data)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t id = zusl::getU32(data);
    const bool fullTrack = data[4] != 0;
    uint32_t pos = kFixedIdAndFlag;

    // The track: merged into a copy of ours, or replaced with the flag.
    zusl::MemIOStream stream;
    // readPart answers the bytes the track record took, so pos is past the track before its nodes
    // are decoded.
    pos += zusl::readPart(stream, data, length, pos);
    // Working on a copy leaves mTrack untouched when a later part fails to read.
    Track track(mTrack);
    zutl::ElapsedTime span;
    stream >> span;
    // With the flag the copy is emptied and its window widened to the span; e.g. a 20 s span
    // against the 15 s default sets a 20 s window, while a 10 s span keeps 15 s.
    if (fullTrack) {
        track.clear();
        if (span > track.getTimeWindow())
            track.setTimeWindow(span);
    }
    while (!stream.isEmpty()) {
        zutl::TimeStamp time;
        Node node;
        stream >> time >> node.box >> node.mergedIds;
        // An empty track is written as one placeholder node; it is no node.
        if (!isTimeSet(time) && isZeroBox(node.box) && node.mergedIds.empty())
            continue;
        track.insert(node, time);
    }

    zutl::TimeStamp firstSeen;
    zutl::String className;
    zuml::BoundingBox<int> estimated, firstBox;
    zusl::Set<zutl::String> labels;
    zusl::StringMap<zutl::Double> confidences;
    zusl::StringMap<zuml::BoundingBox<int>> regions;
    zusl::StringMap<zutl::String> attributes;
    zuml::ColorHistogram histogram;
    // needBytes guards the raw f32 and i32 reads that have no readPart of their own.
    pos += zusl::readPart(firstSeen, data, length, pos);
    pos += zusl::readPart(className, data, length, pos);
    pos += zusl::readPart(estimated, data, length, pos);
    pos += zusl::readPart(firstBox, data, length, pos);
    zusl::needBytes(length, pos, 8);
    const float velX = zusl::getF32(data + pos);
    const float velY = zusl::getF32(data + pos + 4);
    pos += 8;
    pos += zusl::readPart(labels, data, length, pos);
    pos += zusl::readPart(confidences, data, length, pos);
    zusl::needBytes(length, pos, 4);
    const int32_t state = zusl::getI32(data + pos);
    pos += 4;
    pos += zusl::readPart(regions, data, length, pos);
    pos += zusl::readPart(attributes, data, length, pos);
    pos += zusl::readPart(histogram, data, length, pos);

    // Only now, with every part read, are the members replaced; strings and containers are
    // swapped, so the old contents leave with the locals.
    mId = id;
    mFullTrack = fullTrack;
    mTrack = track;
    mFirstSeen = firstSeen;
    mClassName.swap(className);
    mEstimatedPosition = estimated;
    mFirstBox = firstBox;
    mAvgVelX = velX;
    mAvgVelY = velY;
    mClassLabels.swap(labels);
    mClassConfidences.swap(confidences);
    mState = state;
    mClassRegions.swap(regions);
    attributeMap.swap(attributes);
    mHistogram = histogram;
    // Answers the bytes consumed; any bytes after pos within length stay unread.
    return pos;
}

bool Object::isTimeSet(const zutl::TimeStamp& time)
{
    // E.g. 0 s 0 ms and -1 s count as unset; 0 s 5 ms and 12 s count as set.
    return time.getSeconds() >= 0 && !(time.getSeconds() == 0 && time.getMilliseconds() == 0);
}

size_t Object::insert(const zuml::BoundingBox<int>& box, const zusl::List<zutl::Integer>& mergedIds,
                      const zutl::TimeStamp& time)
{
    // Only an unset first-seen time is filled, so later nodes, even older ones, leave it;
    // mergeTrack moves it back explicitly.
    if (!isTimeSet(mFirstSeen))
        mFirstSeen = time;
    // A first box without positive area is replaced by each new box until one has it.
    if (mFirstBox.width < 1 || mFirstBox.height < 1)
        mFirstBox = box;
    Node node;
    node.box = box;
    node.mergedIds = mergedIds;
    mTrack.insert(node, time);
    return mTrack.size();
}

void Object::mergeTrack(const Object& other)
{
    // Merging with itself would insert into the track being iterated, so self is skipped.
    if (&other == this)
        return;
    // Nodes go through insert oldest first, so an unset first-seen time or empty first box here is
    // filled from the other's oldest node before the comparison below.
    for (const Track::Entry& entry : other.mTrack)
        insert(entry.second.box, entry.second.mergedIds, entry.first);
    // The earlier sighting wins, and its first box travels with it so the two stay a pair.
    if (other.mFirstSeen < mFirstSeen) {
        mFirstSeen = other.mFirstSeen;
        mFirstBox = other.mFirstBox;
    }
    // Colour counts add up, so the merged histogram covers both objects.
    mHistogram += other.mHistogram;
}

void Object::update(const Object& other)
{
    if (&other == this)
        return;
    mFullTrack = other.mFullTrack;
    // With the flag the whole track is copied. Otherwise only the source's newest node is
    // appended, and only when its time differs from our newest, so a repeated update in the same
    // frame adds nothing.
    if (mFullTrack) {
        mTrack = other.mTrack;
    } else {
        Node node;
        zutl::TimeStamp otherTime;
        other.newest(node, otherTime);
        zutl::TimeStamp ownTime;
        newestTime(ownTime);
        if (otherTime != ownTime)
            insert(node.box, node.mergedIds, otherTime);
    }
    // These copies run after insert, so the source's first-seen time and first box win over
    // whatever insert set.
    mEstimatedPosition = other.mEstimatedPosition;
    mFirstSeen = other.mFirstSeen;
    mFirstBox = other.mFirstBox;
    mAvgVelX = other.mAvgVelX;
    mAvgVelY = other.mAvgVelY;
    mId = other.mId;
    mClassLabels = other.mClassLabels;
    mClassConfidences = other.mClassConfidences;
    mClassName = other.mClassName;
    mState = other.mState;
    mClassRegions = other.mClassRegions;
    attributeMap = other.attributeMap;
}

void Object::scale(double factor)
{
    // Only the track, estimated position and first box are scaled; class regions and velocities
    // keep their values.
    for (Track::Entry& entry : mTrack)
        scaleBox(entry.second.box, factor);
    scaleBox(mEstimatedPosition, factor);
    scaleBox(mFirstBox, factor);
}

void Object::clearTail()
{
    // An empty or single-node track is left as it is.
    while (mTrack.size() > 1)
        mTrack.popOldest();
}

bool Object::updateNewest(const zuml::BoundingBox<int>& box)
{
    if (mTrack.empty())
        return false;
    mTrack.newest().box = box;
    return true;
}

bool Object::newest(zuml::BoundingBox<int>& box) const
{
    if (mTrack.empty())
        return false;
    box = mTrack.newest().box;
    return true;
}

bool Object::newest(Node& node, zutl::TimeStamp& time) const
{
    if (mTrack.empty())
        return false;
    node = mTrack.newest();
    time = mTrack.newestTime();
    return true;
}

bool Object::newestTime(zutl::TimeStamp& time) const
{
    if (mTrack.empty())
        return false;
    time = mTrack.newestTime();
    return true;
}

bool Object::newestPosition(zutl::ElapsedTime& position) const
{
    if (mTrack.empty())
        return false;
    position = mTrack.newestTime().toElapsedTime();
    return true;
}

bool Object::oldestPosition(zutl::ElapsedTime& position) const
{
    if (mTrack.empty())
        return false;
    position = mTrack.oldestTime().toElapsedTime();
    return true;
}

zutl::ElapsedTime Object::age() const
{
    if (mTrack.empty())
        return zutl::ElapsedTime(0);
    // Measured from mFirstSeen, not from the oldest node, so age keeps growing after clearTail
    // drops old nodes.
    return mTrack.newestTime() - mFirstSeen;
}

int Object::getMergeListSize() const
{
    if (mTrack.empty())
        return 0;
    return static_cast<int>(mTrack.newest().mergedIds.size());
}

bool Object::setEstimatedPosition(const zuml::BoundingBox<int>& box)
{
    mEstimatedPosition = box;
    return true;
}

bool Object::setAverageVel(const zuml::BoundingBox<int>& b)
{
    if (mTrack.empty())
        return false;
    // The reference is the newest track box, so call this before inserting box; afterwards the
    // shift would be zero.
    const zuml::BoundingBox<int>& n = mTrack.newest().box;
    const float dx = axisShift(b.x, b.width, n.x, n.width);
    const float dy = axisShift(b.y, b.height, n.y, n.height);
    // Exact zero on both axes counts as no sample: the first shift is taken whole, later ones at
    // one tenth; e.g. 10 then 20 give 10, then 0.9*10+0.1*20 = 11.
    if (mAvgVelX == 0.0f && mAvgVelY == 0.0f) {
        mAvgVelX = dx;
        mAvgVelY = dy;
    } else {
        mAvgVelX = 0.9f * mAvgVelX + 0.1f * dx;
        mAvgVelY = 0.9f * mAvgVelY + 0.1f * dy;
    }
    return false;
}

bool Object::setHistogram(const zuml::ColorHistogram& histogram)
{
    mHistogram = histogram;
    // Ordered by count, then index; read backwards: fullest first, and the
    // higher index first among equal counts.
    std::multimap<uint32_t, uint32_t> bins;
    mHistogram.getBinValues(bins);
    zutl::String palette;
    int taken = 0;
    // At most five cells are written; with fewer bins the palette is shorter, and the attribute is
    // written even when there are none.
    for (auto it = bins.rbegin(); it != bins.rend() && taken < 5; ++it, ++taken) {
        uint32_t packed = 0;
        mHistogram.binToColor(it->second, packed);
        if (taken > 0)
            palette += "|";
        palette +=
            zutl::String::fromFormat("#%02x%02x%02x", packed & 0xFFu, (packed >> 8) & 0xFFu, (packed >> 16) & 0xFFu);
    }
    setAttribute("Color Palette", palette);
    return true;
}

float Object::compareHistogram(const Object& other) const
{
    // Identical histograms have distance 0 and score 1.
    return 1.0f - static_cast<float>(mHistogram.distanceTo(other.mHistogram, zuml::Histogram::DistMethod(0)));
}

float Object::getClassConfidence(const zutl::String& names) const
{
    // E.g. "Car,person" with confidences car 0.8 and person 0.5 gives 0.4; the unknown name in
    // "car,bike" is skipped, giving 0.8. Only lower-case confidence keys can ever match.
    const std::vector<zutl::String> pieces = names.tokenize(",");
    if (pieces.empty())
        return -1.0f;
    float product = 1.0f;
    bool found = false;
    for (const zutl::String& piece : pieces) {
        const auto it = mClassConfidences.find(piece.toLower());
        if (it == mClassConfidences.end())
            continue;
        product *= clampToFloat(it->second.getValue());
        found = true;
    }
    return found ? product : -1.0f;
}

void Object::setClassRegion(const zutl::String& className, const zuml::BoundingBox<int>& box)
{
    if (box.width > 0 && box.height > 0)
        mClassRegions[className] = box;
    else
        mClassRegions.erase(className);
}

zuml::BoundingBox<int> Object::getClassRegion(const zutl::String& className) const
{
    const auto it = mClassRegions.find(className);
    if (it != mClassRegions.end())
        return it->second;
    // A labelled class on an empty track also gets the zero box.
    if (mClassLabels.count(className) && !mTrack.empty())
        return mTrack.newest().box;
    return zuml::BoundingBox<int>();
}

void Object::clearClassRegions() { mClassRegions.clear(); }
