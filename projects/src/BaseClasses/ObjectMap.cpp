/*
 * Adds id lookup, swapping, syncing with another map, duplicate removal and entry recycling to the
 * integer-keyed map of objects. Keys come from ids through keyOf, which casts the u32 to i32, so
 * ids above 2147483647 become negative keys and sort first. recycle parks entries in mKept and
 * insertCopy draws on them, so a map refilled each frame reuses its nodes.
 */
#include "ObjectMap.h"

#include <algorithm>
#include <set>

namespace {

zutl::Integer keyOf(uint32_t id) { return zutl::Integer(static_cast<int32_t>(id)); }

bool sameBox(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Area of the intersection of two boxes, in 64 bits (no overflow on wide boxes).
int64_t overlapArea(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    // E.g. boxes (0,0,10,10) and (5,5,10,10) give left 5, right 10, top 5, bottom 10: area 25;
    // boxes that only touch give 0.
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(a.x) + a.width, static_cast<int64_t>(b.x) + b.width);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t bottom =
        std::min<int64_t>(static_cast<int64_t>(a.y) + a.height, static_cast<int64_t>(b.y) + b.height);
    if (left < right && top < bottom)
        return (right - left) * (bottom - top);
    return 0;
}

}  // namespace

ObjectMap::ObjectMap() {}

ObjectMap::ObjectMap(const ObjectMap& other) : zusl::IntMap<Object>(other) {}

ObjectMap& ObjectMap::operator=(const ObjectMap& other)
{
    if (this != &other)
        zusl::IntMap<Object>::operator=(other);
    return *this;
}

ObjectMap::~ObjectMap() {}

const Object* ObjectMap::findObject(uint32_t id) const
{
    const const_iterator it = find(keyOf(id));
    return it == end() ? nullptr : &it->second;
}

Object* ObjectMap::findObject(uint32_t id)
{
    const iterator it = find(keyOf(id));
    return it == end() ? nullptr : &it->second;
}

bool ObjectMap::swapObjects(uint32_t a, uint32_t b)
{
    Object* objectA = findObject(a);
    Object* objectB = findObject(b);
    if (!objectA || !objectB)
        return false;
    // A is copied before being overwritten, and each side then gets its own id back, so keys and
    // ids still agree.
    Object copy(*objectA);
    copy.mId = b;
    *objectA = *objectB;
    objectA->mId = a;
    *objectB = copy;
    return true;
}

void ObjectMap::update(const ObjectMap& source, const zutl::ElapsedTime& window)
{
    if (&source == this)
        return;
    for (iterator it = begin(); it != end();) {
        const const_iterator from = source.find(it->first);
        if (from == source.end()) {
            // erase answers the next iterator, so the loop advances only on the branch that keeps
            // the entry.
            it = erase(it);
        } else {
            it->second.update(from->second);
            ++it;
        }
    }
    for (const auto& entry : source) {
        if (find(entry.first) != end())
            continue;
        // New objects start from a blank of the source's class with our window rather than from a
        // copy; update then fills them, with the whole track only under the full-track flag.
        Object added(entry.second.mClassName, window);
        added.update(entry.second);
        insert(keyOf(added.mId), added);
    }
}

void ObjectMap::removeDuplicates(float threshold)
{
    // Losers are only marked during the scan and erased afterwards, so neither loop meets an
    // erased entry; a marked object is skipped as both a and b.
    std::set<int32_t> marked;
    for (const auto& a : *this) {
        if (marked.count(a.first))
            continue;
        zuml::BoundingBox<int> boxA;
        zutl::TimeStamp timeA;
        if (!a.second.newest(boxA) || !a.second.newestTime(timeA))
            continue;
        for (const auto& b : *this) {
            if (b.first == a.first || marked.count(b.first))
                continue;
            zuml::BoundingBox<int> boxB;
            zutl::TimeStamp timeB;
            if (!b.second.newest(boxB) || !b.second.newestTime(timeB) || timeB != timeA)
                continue;
            // The larger id goes, whichever side is a; e.g. 7 and 3 with equal boxes mark 7.
            const int32_t larger = std::max(a.first.getValue(), b.first.getValue());
            if (sameBox(boxA, boxB)) {
                marked.insert(larger);
            } else if (threshold != 0.0f) {
                // A box without area overlaps nothing (its ratio would be 0 / 0).
                const float area = static_cast<float>(static_cast<int64_t>(boxA.width) * boxA.height);
                if (!(area > 0.0f))
                    continue;
                // The ratio is against a's area only: a 10x10 box inside a 20x20 box gives 1 from
                // the small box's side but 0.25 from the large box's, and both sides are tried.
                const float ratio = static_cast<float>(overlapArea(boxA, boxB)) / area;
                if (threshold < ratio)
                    marked.insert(larger);
            }
        }
    }
    for (const int32_t key : marked)
        erase(zutl::Integer(key));
}

void ObjectMap::recycle()
{
    while (!empty()) {
        // Nodes move without copying objects; a kept entry of the same key is dropped first,
        // because inserting the node would otherwise be refused.
        auto node = extract(begin());
        const auto kept = mKept.find(node.key());
        if (kept != mKept.end())
            mKept.erase(kept);
        mKept.insert(std::move(node));
    }
}

Object& ObjectMap::insertCopy(uint32_t id, const Object& object)
{
    const zutl::Integer key = keyOf(id);
    const iterator present = find(key);
    if (present != end())
        return present->second;
    // With nothing kept this is a plain insert of a copy.
    if (mKept.empty())
        return insert(key, object).first->second;
    // The same id's entry most likely holds a track of the same length, so
    // assigning into it reuses every node.
    auto kept = mKept.find(key);
    // Any kept entry serves when that id has none; its key is rewritten before the node goes back
    // into the map.
    if (kept == mKept.end())
        kept = mKept.begin();
    auto node = mKept.extract(kept);
    node.key() = key;
    node.mapped() = object;
    return insert(std::move(node)).position->second;
}
