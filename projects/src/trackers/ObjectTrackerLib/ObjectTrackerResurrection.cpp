// Resurrection of lost objects from the limbo and removal of false static
// objects, for ObjectTracker.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "FrameNames.h"
#include "ObjectTracker.h"
#include "zuml_Utility.h"
#include "zutl_Logger.h"
#include "zutl_TimeStamp.h"

namespace {

// Timeout handed to every getWritePtr on the limbo; when the pointer comes back null, each caller
// returns and leaves the limbo as it was.
const unsigned int kLockTimeout = 15000;
const int64_t kYoungest = 500;  // ms: a candidate must be at least this old
const int64_t kOldest = 5000;   // ms: and at most this old
// Weight given to each object's running average of false confidence when that average is first
// made.
const float kFalseWeight = 0.1f;
// An averaged false confidence strictly above this marks a static object NotValid.
const float kFalseLimit = 0.75f;
const int kFalseLevel = 5;

// x + width / 2, y + height / 2, halves truncated toward zero.
void centre(const zuml::BoundingBox<int>& box, int64_t& x, int64_t& y)
{
    // The int64_t cast comes before the addition so x + width / 2 cannot overflow int; for example
    // x 10 and width 5 give 12.
    x = static_cast<int64_t>(box.x) + box.width / 2;
    y = static_cast<int64_t>(box.y) + box.height / 2;
}

// For example, value 101 at scale 0.5 becomes 50.5 before zuml::roundToInt32.
int32_t scaleRound(int value, double scale) { return zuml::roundToInt32(static_cast<double>(value) * scale); }

// Clips one axis as the false-object judgement does: a negative origin
// shortens the extent, an origin past the limit moves to it, an extent that
// reaches the limit is cut there and a negative one becomes 0.
void clipAxis(int& origin, int& extent, int limit)
{
    // For example, origin -3 and extent 10 become origin 0 and extent 7.
    if (origin < 0) {
        extent += origin;
        origin = 0;
    } else if (origin > limit) {
        origin = limit;
    }
    // The 64-bit sum avoids int overflow; for example, origin 95, extent 10 and limit 100 give
    // extent 5.
    if (static_cast<int64_t>(origin) + extent >= limit)
        extent = limit - origin;
    else if (extent < 0)
        extent = 0;
}

}  // namespace

void ObjectTracker::setResurrectionWindow(const zutl::ElapsedTime& window)
{
    // A new TimeQueue replaces the old one, so every parked object is dropped; a window of zero or
    // less becomes 0.
    LimboPtr limbo = mLimbo.getWritePtr(kLockTimeout);
    if (limbo.isNull())
        return;
    *limbo = zutl::TimeQueue<Object>(window.mMilliseconds > 0 ? window : zutl::ElapsedTime(0));
}

void ObjectTracker::allowResurrection(bool allow)
{
    // The flag is set before the lock is tried, so it changes even when the limbo cannot be locked
    // and cleared.
    mResurrection = allow;
    if (allow)
        return;
    LimboPtr limbo = mLimbo.getWritePtr(kLockTimeout);
    if (!limbo.isNull())
        limbo->clear();
}

void ObjectTracker::resurrectObjects(LivingPtr living, const zutl::ElapsedTime& position)
{
    LimboPtr limbo = mLimbo.getWritePtr(kLockTimeout);
    if (limbo.isNull())
        return;
    // The limbo is cleaned against the current position before any candidate is matched.
    limbo->clean(zutl::TimeStamp::fromElapsedTime(position));

    std::map<uint32_t, Object> pending;
    for (auto& entry : *living) {
        Object& candidate = entry.second;
        // mFullTrack is cleared on every living object, including skipped ones; resurrectObject
        // sets it again on the objects it rebuilds.
        candidate.mFullTrack = false;
        const int64_t age = candidate.age().mMilliseconds;
        // Only objects aged 500 to 5000 ms inclusive look for a parked match.
        if (age < kYoungest || age > kOldest)
            continue;
        const uint32_t id = candidate.mId;
        int64_t cx = 0, cy = 0;
        centre(candidate.mFirstBox, cx, cy);

        auto best = limbo->end();
        float bestSimilarity = -1.0f;
        for (auto parked = limbo->begin(); parked != limbo->end(); ++parked) {
            const Object& old = parked->second;
            zuml::BoundingBox<int> newest;
            // A parked object qualifies only when its id is lower than the candidate's, it has a
            // newest box and its class name matches.
            if (!(old.mId < id) || !old.newest(newest) || old.mClassName != candidate.mClassName)
                continue;
            int64_t px = 0, py = 0;
            centre(newest, px, py);
            const int64_t dx = std::llabs(cx - px);
            const int64_t dy = std::llabs(cy - py);
            // The axis cases skip the square root; dx 3 and dy 4 give 5, which must be strictly
            // below resurrectionDistance.
            const double distance = dx == 0   ? static_cast<double>(dy)
                                    : dy == 0 ? static_cast<double>(dx)
                                              : std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            if (!(distance < static_cast<double>(mParams.resurrectionDistance.mValue)))
                continue;
            const float similarity = candidate.compareHistogram(old);
            // The first qualifying object is always taken while bestSimilarity is still -1; after
            // that, ties keep the earlier one.
            if (similarity > bestSimilarity || bestSimilarity == -1.0f) {
                best = parked;
                bestSimilarity = similarity;
            }
        }
        // The similarity must be strictly above resurrectionConfidence.
        if (best != limbo->end() && static_cast<double>(bestSimilarity) > mParams.resurrectionConfidence.mValue) {
            log(zutl::LOG_INFO, "Resurrecting %d for %d with %f confidence.", static_cast<int>(best->second.mId),
                static_cast<int>(id), static_cast<double>(bestSimilarity));
            // Erasing the match from the limbo stops a later candidate from taking the same parked
            // object; pending is keyed by new id, so resurrections run in ascending new-id order.
            pending.emplace(id, best->second);
            limbo->erase(best);
        }
    }
    // The limbo write lock is released here, before the living objects are rewritten.
    limbo.setNULL();
    for (const auto& resurrection : pending)
        resurrectObject(resurrection.first, resurrection.second, *living);
}

bool ObjectTracker::resurrectObject(uint32_t newId, const Object& parked, ObjectMap& living)
{
    const uint32_t oldId = parked.mId;
    // Id 0 is refused, and so is an old id that is already living.
    if (oldId == 0 || living.findObject(oldId) != nullptr)
        return false;
    const zutl::Integer newKey(static_cast<int32_t>(newId));
    auto found = living.find(newKey);
    if (found == living.end())
        return false;

    // The young object is copied, takes the parked track and old id, goes in under the old key,
    // and only then is the young key erased.
    Object object = found->second;
    object.mergeTrack(parked);
    object.mState = Object::Resurrected;
    object.mId = oldId;
    // Static objects are not given a full track.
    object.mFullTrack = object.mClassName != ObjectClass::Static;
    object.setAttribute("GUID", parked.getAttribute("GUID"));
    living.insert(ObjectMap::value_type(zutl::Integer(static_cast<int32_t>(oldId)), object));
    living.erase(found);

    // The per-id state of the young object follows it to its old id.
    auto features = mFeatures.find(newId);
    if (features != mFeatures.end()) {
        AdvancedFeatures moved = features->second;
        mFeatures.erase(features);
        mFeatures[oldId] = moved;
    }
    auto valid = mValidTimes.find(newKey);
    if (valid != mValidTimes.end()) {
        const zutl::ElapsedTime time = valid->second;
        mValidTimes.erase(valid);
        mValidTimes[zutl::Integer(static_cast<int32_t>(oldId))] = time;
    }

    // A false result from here on comes after the living map and per-id state have already been
    // moved.
    auto list = mLists.find(parked.mClassName);
    if (list == mLists.end())
        return false;
    zu_object* c = zu_object_list_find(&list->second, newId);
    if (c == nullptr)
        return false;
    c->id = oldId;
    return true;
}

bool ObjectTracker::checkOverlap(const zuml::BoundingBox<int>& box, const ObjectMap& objects,
                                 const zutl::String& className)
{
    for (const auto& entry : objects) {
        const Object& object = entry.second;
        zuml::BoundingBox<int> newest;
        // Objects of another class, objects in state InLimbo or lower, and objects without a
        // newest box never count.
        if (object.mClassName != className || object.mState <= Object::InLimbo || !object.newest(newest))
            continue;
        const int64_t left = std::max<int64_t>(box.x, newest.x);
        const int64_t right =
            std::min<int64_t>(static_cast<int64_t>(box.x) + box.width, static_cast<int64_t>(newest.x) + newest.width);
        const int64_t top = std::max<int64_t>(box.y, newest.y);
        const int64_t bottom =
            std::min<int64_t>(static_cast<int64_t>(box.y) + box.height, static_cast<int64_t>(newest.y) + newest.height);
        // Edges that only touch do not overlap; for example, (0,0,10,10) and (5,5,10,10) give left
        // 5, right 10, top 5 and bottom 10, so the answer is true.
        if (left < right && top < bottom && (bottom - top) * (right - left) != 0)
            return true;
    }
    return false;
}

bool ObjectTracker::removeFalseObjects(LivingPtr living, ProcessFrame& frame)
{
    // Needs a background model and activity image 2; otherwise nothing is judged and the answer is
    // false.
    if (mBackground.isNull() || !frame.isImageSet(FrameImage::Activity, 2))
        return false;
    const double scale = frame.getScale();
    // The native image is used at scale 1 and the scaled one otherwise; its size is the clipping
    // limit for the grown boxes.
    const zuil::MultiImage& source = frame.getMultiImage(scale == 1.0 ? FrameImage::Native : FrameImage::NativeScaled);
    const int width = static_cast<int>(source.getWidth());
    const int height = static_cast<int>(source.getHeight());
    zuil::FlatImage<1> activity;
    // The activity image is borrowed from the frame here and swapped back at the end; the two
    // swaps must stay paired.
    frame.swapImage(FrameImage::Activity, activity.mImage, 2);

    std::map<zuml::BoundingBox<int>, float> cache;
    for (auto& entry : *living) {
        Object& object = entry.second;
        zuml::BoundingBox<int> box;
        if (object.mClassName != ObjectClass::Static || !object.newest(box))
            continue;
        int x = scaleRound(box.x, scale);
        int y = scaleRound(box.y, scale);
        int w = scaleRound(box.width, scale);
        int h = scaleRound(box.height, scale);
        // The box is grown by 2 on each side; for example, (10,10,20,20) at scale 0.5 becomes
        // (5,5,10,10) and then (3,3,14,14).
        x -= 2;
        y -= 2;
        w += 4;
        h += 4;
        clipAxis(x, w, width);
        clipAxis(y, h, height);
        const zuml::BoundingBox<int> grown(x, y, w, h);
        // A static object overlapping a moving one gets no sample and no attribute in this frame.
        if (checkOverlap(grown, *living, ObjectClass::Moving))
            continue;

        auto average = mFalseConfidence.find(object.mId);
        if (average == mFalseConfidence.end()) {
            average = mFalseConfidence.emplace(object.mId, zu_running_avg{}).first;
            zu_running_avg_reset(&average->second, kFalseWeight);
        }
        // Static objects with the same grown box share one getFalseConfidence call; each still
        // samples its own average, but only the first can blank the activity image.
        auto cached = cache.find(grown);
        if (cached != cache.end()) {
            zu_running_avg_sample(&average->second, cached->second);
            if (average->second.value > kFalseLimit)
                object.mState = Object::NotValid;
        } else {
            float confidence = 0.f;
            if (mBackground->getFalseConfidence(frame, object.mClassName, grown, kFalseLevel, confidence)) {
                zu_running_avg_sample(&average->second, confidence);
                if (average->second.value > kFalseLimit) {
                    object.mState = Object::NotValid;
                    // The box is blanked only where the activity image has
                    // pixels, whatever its size.
                    const int aw = static_cast<int>(activity.getWidth());
                    const int ah = static_cast<int>(activity.getHeight());
                    for (int r = std::max(y, 0); r < y + h && r < ah; ++r)
                        for (int c = std::max(x, 0); c < x + w && c < aw; ++c)
                            activity.mImage.data[static_cast<size_t>(r) * aw + c] = 0;
                }
                // Only successful judgements are cached; after a failure the object gets no sample
                // in this frame.
                cache[grown] = confidence;
            }
        }
        object.setAttribute("False Confidence",
                            zutl::String::fromFormat("%f", static_cast<double>(average->second.value)));
    }

    // Averages of ids that are no longer living are dropped.
    for (auto it = mFalseConfidence.begin(); it != mFalseConfidence.end();) {
        if (living->findObject(it->first) == nullptr)
            it = mFalseConfidence.erase(it);
        else
            ++it;
    }
    frame.swapImage(FrameImage::Activity, activity.mImage, 2);
    return true;
}
