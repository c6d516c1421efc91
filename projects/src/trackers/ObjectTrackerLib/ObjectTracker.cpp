/*
 * Tracks detections frame by frame through a C tracking core, keeping one object list per class,
 * and mirrors the core's objects into a map of Object records reached through timed read and write
 * pointers. For each frame, onProcessFrame runs every class list through process with its
 * foreground mask. Then, holding write access to the living map, it updates the records, runs
 * removeFalseObjects and resurrectObjects when they are enabled, and cleans out stale or invalid
 * objects. Finally it copies living and limbo objects into the frame. When resurrection is on,
 * purged objects that are old enough are parked in limbo. The id counter and occlusion segments
 * are shared by all classes, and mValidTimes carries each object's last confident time from frame
 * to frame.
 */
#include "ObjectTracker.h"

#include <algorithm>
#include <cfloat>

#include "FrameNames.h"
#include "zu_tracker.h"
#include "zuml_Utility.h"
#include "zutl_Exception.h"
#include "zutl_Logger.h"
#include "zutl_TimeStamp.h"

namespace {

// The wait passed to every vault pointer request in this file; callers check for a null pointer
// and give up when none is granted.
const unsigned int kLockTimeout = 15000;
// The bit of the frame's flags that makes onProcessFrame reset all tracking before the frame is
// tracked.
const uint32_t kResetFlag = 0x100;
// Image-type bits for the colour and grey planes of a multi-image; getRequiredImageTypes asks for
// the same values.
const uint32_t kColourBit = 1;
const uint32_t kGreyBit = 2;

// An unsigned coordinate divided by the frame's scale, rounded half away from
// zero and saturated to the signed 32-bit range.
int32_t unscale(uint32_t value, double scale) { return zuml::roundToInt32(static_cast<double>(value) / scale); }

}  // namespace

ObjectTracker::ObjectTracker()
    : mLiving(ObjectMap()),
      mLimbo(zutl::TimeQueue<Object>(zutl::ElapsedTime(15000))),
      mLocked(false),
      mResurrection(false),
      mNextId(1),
      mZonesReported(false)
{
    setParameters(ProcessParams(ObjectTrackerParams()));
    // The two default lists: moving objects in a dynamic list (0) and static ones in a static list
    // (1); reset rebuilds the same pair.
    listFor(ObjectClass::Moving, 0);
    listFor(ObjectClass::Static, 1);
}

ObjectTracker::~ObjectTracker() { freeLists(); }

// static_cast picks the matching base subobject, since the two interfaces are different bases of
// this object; any other identifier answers false.
bool ObjectTracker::supports(const char* iid, zupl::Plugin** out)
{
    if (out == nullptr)
        return false;
    if (zupl::isInterface(iid, Tracker::kInterfaceId)) {
        *out = static_cast<Tracker*>(this);
        return true;
    }
    if (zupl::isInterface(iid, VideoProcess::kVideoProcessId)) {
        *out = static_cast<VideoProcess*>(this);
        return true;
    }
    return false;
}

void ObjectTracker::release() { delete this; }

// While locked, process passes FLT_MAX instead of 0.5 as the core's new-object threshold.
bool ObjectTracker::lock(bool locked)
{
    mLocked = locked;
    return true;
}

// This only marks the object: it stays in the map and in the core list, and updateObjects keeps
// the Removed state rather than the core's state.
bool ObjectTracker::removeObject(uint32_t id)
{
    LivingPtr living = mLiving.getWritePtr(kLockTimeout);
    if (living.isNull())
        return false;
    Object* object = living->findObject(id);
    if (object == nullptr)
        return false;
    object->mState = Object::Removed;
    return true;
}

bool ObjectTracker::getObjects(ObjectMap& out) const
{
    zust::ConstVaultSafePointer<ObjectMap> living = mLiving.getReadPtr(kLockTimeout);
    if (living.isNull())
        return false;
    zust::ConstVaultSafePointer<zutl::TimeQueue<Object>> limbo = mLimbo.getReadPtr(kLockTimeout);
    if (limbo.isNull())
        return false;
    // An id out already holds keeps its object; entries out kept from an
    // earlier frame take the copies, so their nodes are reused.
    for (const auto& entry : *living)
        out.insertCopy(static_cast<uint32_t>(entry.first.mValue), entry.second);
    // Read access to the living map is given up once its copies are made; limbo is copied after,
    // so an id found in both maps keeps its living copy.
    living.setNULL();
    for (const auto& parked : *limbo)
        out.insertCopy(parked.second.mId, parked.second);
    return true;
}

uint32_t ObjectTracker::getNextID() const { return mNextId; }

void ObjectTracker::setNextID(uint32_t id) { mNextId = id; }

zutl::String ObjectTracker::getProcessType() const { return zutl::String("ObjectTracker"); }

ProcessParams ObjectTracker::getDefaultParameters() const { return ProcessParams(ObjectTrackerParams()); }

bool ObjectTracker::setProcesses(const ProcessList& processes)
{
    for (const zupl::PluginPtr<VideoProcess>& process : processes) {
        if (process.isNull())
            continue;
        zupl::PluginPtr<VideoProcess> sibling(process);
        zupl::PluginPtr<AdaptiveBackground> background;
        // The first sibling that offers the background interface is kept; when none does, a
        // background found earlier stays, and the answer is true either way.
        if (sibling.supports(AdaptiveBackground::kInterfaceId, &background)) {
            mBackground = background;
            break;
        }
    }
    return true;
}

void ObjectTracker::getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const
{
    // The values are the colour (1) and grey (2) bits: the scaled source, and the grey planes of
    // the two masks.
    types[FrameImage::NativeScaled] = zutl::Integer(1);
    types[FrameImage::Processed] = zutl::Integer(2);
    types[FrameImage::StationaryProcessed] = zutl::Integer(2);
}

void ObjectTracker::resetProcess() { reset(); }

// mNextId is left alone, so ids keep rising across resets; the default moving and static lists are
// rebuilt so that the mask rules in onProcessFrame still find them.
void ObjectTracker::reset()
{
    {
        LivingPtr living = mLiving.getWritePtr(kLockTimeout);
        if (!living.isNull())
            living->clear();
    }
    {
        LimboPtr limbo = mLimbo.getWritePtr(kLockTimeout);
        if (!limbo.isNull())
            limbo->clear();
    }
    freeLists();
    listFor(ObjectClass::Moving, 0);
    listFor(ObjectClass::Static, 1);
    mFeatures.clear();
}

// An existing list is returned as it is, whatever isStatic asks for; only a new list is zeroed and
// initialised.
zu_object_list& ObjectTracker::listFor(const zutl::String& className, int32_t isStatic)
{
    auto found = mLists.find(className);
    if (found != mLists.end())
        return found->second;
    zu_object_list& list = mLists[className];
    list = zu_object_list{};
    zu_object_list_init(&list, isStatic);
    return list;
}

void ObjectTracker::freeLists()
{
    for (auto& entry : mLists)
        zu_object_list_free(&entry.second);
    mLists.clear();
}

bool ObjectTracker::process(zu_object_list& list, const zuil::MultiImage& source, const zuil::FlatImage<1>* mask,
                            zu_vertex* detections, uint32_t count, const zutl::ElapsedTime& position)
{
    // The id counter is shared: it is written into each list before the core runs and read back
    // after, so ids stay unique across all class lists.
    list.next_id = mNextId;
    zu_tracker_frame in{};
    // Uses the colour image when the source has a colour plane, else the grey one.
    in.image = (source.getTypes() & kColourBit) != 0 ? &source.getFlatColor().mImage : &source.getFlatGray().mImage;
    in.mask = mask != nullptr ? &mask->mImage : nullptr;
    in.detections = detections;
    in.detection_count = count;
    in.new_object_threshold = mLocked ? FLT_MAX : 0.5f;
    // The position in milliseconds is cut to 32 bits for the core.
    in.time = static_cast<uint32_t>(position.mMilliseconds);
    in.lost_time_limit = static_cast<uint32_t>(mParams.deferTime.mMilliseconds);
    in.segments = mOcclusions.empty() ? nullptr : mOcclusions.data();
    in.segment_count = static_cast<uint32_t>(mOcclusions.size());
    in.min_track_length = static_cast<uint8_t>(mParams.minTrackLength.mValue);
    in.always_update_histograms = mParams.alwaysUpdateHistograms.mValue != 0 ? 1 : 0;
    in.max_merges = static_cast<uint8_t>(mParams.maxTrackMerges.mValue);
    // Static lists go through the static entry point; onProcessFrame ignores the answer.
    const int done = list.is_static ? zu_tracker_static_process(&in, &list) : zu_tracker_process(&in, &list);
    mNextId = list.next_id;
    return done != 0;
}

bool ObjectTracker::onProcessFrame(ProcessFrame& frame)
{
    const double scale = frame.getScale();
    // Scale 1 uses the native image and any other scale uses the scaled one, whose boxes
    // updateObjects divides back by the scale.
    const zuil::MultiImage& source = frame.getMultiImage(scale == 1.0 ? FrameImage::Native : FrameImage::NativeScaled);
    // The reset comes before tracking, so this frame starts from empty lists and maps.
    if ((frame.mFlags & kResetFlag) != 0)
        reset();
    const zutl::ElapsedTime position = frame.getPosition();

    for (auto& entry : mLists) {
        const zuil::FlatImage<1>* mask = nullptr;
        // Only the two default classes get a mask, and only when the grey plane of their processed
        // image is set.
        if (entry.first == ObjectClass::Moving && frame.isImageSet(FrameImage::Processed, kGreyBit))
            mask = &frame.getMultiImage(FrameImage::Processed).getFlatGray();
        else if (entry.first == ObjectClass::Static && frame.isImageSet(FrameImage::StationaryProcessed, kGreyBit))
            mask = &frame.getMultiImage(FrameImage::StationaryProcessed).getFlatGray();
        uint32_t count = 0;
        zu_vertex* detections = frame.getUntracked(entry.first, count);
        process(entry.second, source, mask, detections, count, position);
        // Marking each class as tracked keeps nameUntracked from returning it again below.
        frame.maskAsTracked(entry.first);
    }
    // Classes seen for the first time: no mask rule exists for them, so they
    // are tracked without a foreground mask.
    const zusl::Set<zutl::String> others = frame.nameUntracked();
    for (const zutl::String& className : others) {
        zu_object_list& list = listFor(className, 0);
        uint32_t count = 0;
        zu_vertex* detections = frame.getUntracked(className, count);
        process(list, source, nullptr, detections, count, position);
        frame.maskAsTracked(className);
    }

    {
        // updateObjects sets the NotValid states that cleanObjects acts on last, after
        // false-object removal and resurrection; the block also ends write access before
        // getObjects asks for read access.
        LivingPtr living = mLiving.getWritePtr(kLockTimeout);
        // Without write access, the frame's object map is left unfilled and false is returned.
        if (living.isNull())
            return false;
        updateObjects(living, frame);
        if (mParams.removeFalseObjects.mValue != 0)
            removeFalseObjects(living, frame);
        if (mResurrection)
            resurrectObjects(living, position);
        cleanObjects(living, position);
    }
    return getObjects(frame.getObjects());
}

void ObjectTracker::updateObjects(LivingPtr living, const ProcessFrame& frame)
{
    const double scale = frame.getScale();
    const zutl::ElapsedTime position = frame.getPosition();
    const zutl::TimeStamp stamp = zutl::TimeStamp::fromElapsedTime(position);
    zusl::IntMap<zutl::ElapsedTime> validTimes;
    // The colour features read the foreground too; without it they are
    // left out rather than failing the frame.
    const bool colours = mParams.advancedHistograms.mValue != 0 && frame.isImageSet(FrameImage::Native, kColourBit) &&
                         frame.isImageSet(FrameImage::Processed, kGreyBit);
    const bool features = mParams.advancedObjectFeatures.mValue != 0;
    const zutl::String trueText("true");
    const zutl::String falseText("false");

    for (auto& entry : mLists) {
        const zutl::String label = frame.getUntrackedClass(entry.first);
        for (zu_object* c = entry.second.live; c != nullptr; c = c->next) {
            // lost_since outranks the nascent flag, so a lost nascent object is Lost.
            const int32_t state = c->lost_since != 0                    ? Object::Lost
                                  : (c->flags & ZU_OBJECT_NASCENT) != 0 ? Object::Nascent
                                                                        : Object::Tracked;
            const zutl::Integer key(static_cast<int32_t>(c->id));
            auto found = living->find(key);
            if (found == living->end()) {
                // On the first sighting of a core id, a blank object of this list's class is made.
                Object blank(entry.first, zutl::ElapsedTime(15000));
                blank.mId = c->id;
                blank.mState = state;
                found = living->emplace(key, blank).first;
            }
            Object& object = found->second;
            // A Removed mark from removeObject survives the core's state, though the validity
            // check below can still set NotValid.
            if (object.mState != Object::Removed)
                object.mState = state;

            // Objects that share this detection (same box) with this one.
            zusl::List<zutl::Integer> merged;
            // Collects the other merged objects with exactly the same box, ascending by id and
            // excluding this one; the list stays empty when this object is not merged.
            if (c->merged != 0) {
                std::vector<int32_t> ids;
                for (const zu_object* o = entry.second.live; o != nullptr; o = o->next) {
                    if (o != c && o->merged != 0 && o->box.x == c->box.x && o->box.y == c->box.y &&
                        o->box.width == c->box.width && o->box.height == c->box.height)
                        ids.push_back(static_cast<int32_t>(o->id));
                }
                std::sort(ids.begin(), ids.end());
                for (int32_t id : ids)
                    merged.push_back(zutl::Integer(id));
            }

            zuml::BoundingBox<int> box;
            // At scale 0.5 a core x of 100 becomes 200; at scale 2 an x of 3 becomes 1.5, which
            // rounds to 2.
            if (scale == 1.0) {
                box = zuml::BoundingBox<int>(static_cast<int>(c->box.x), static_cast<int>(c->box.y),
                                             static_cast<int>(c->box.width), static_cast<int>(c->box.height));
            } else {
                box = zuml::BoundingBox<int>(unscale(c->box.x, scale), unscale(c->box.y, scale),
                                             unscale(c->box.width, scale), unscale(c->box.height, scale));
            }
            object.insert(box, merged, stamp);
            zuml::BoundingBox<int> newest;
            object.newest(newest);

            if (colours)
                getAdvancedColors(frame.getMultiImage(FrameImage::Native).getFlatColor(),
                                  frame.getMultiImage(FrameImage::Processed).getFlatGray(), newest, object);
            if (features)
                getAdvancedObjectFeatures(frame.getMultiImage(FrameImage::Native).getFlatGray(), newest, object);

            object.setAttribute(ObjectAttribute::NearEdge,
                                (c->flags & ZU_OBJECT_NEAR_EDGE) != 0 ? trueText : falseText);
            object.setAttribute("Near Occlusion", (c->flags & ZU_OBJECT_NEAR_OCCLUSION) != 0 ? trueText : falseText);
            object.setAttribute("Average Width", zutl::String::fromFloat(c->mean_width.value, 6));
            object.setAttribute("Average Height", zutl::String::fromFloat(c->mean_height.value, 6));
            // Labels are stored lower-cased, and an empty label adds nothing.
            if (!label.empty())
                object.mClassLabels.insert(label.toLower());

            // At a confidence of 0.5 or more, this frame's time is recorded. Below that, with
            // invalidWindow 2000 and a last valid time of 10000, position 11500 carries 10000
            // forward while 12500 makes the object NotValid; an id that was never valid is
            // NotValid at once.
            if (c->confidence >= 0.5f) {
                setValidTime(validTimes, key, position);
            } else {
                auto valid = mValidTimes.find(key);
                if (valid == mValidTimes.end() || valid->second + mParams.invalidWindow < position)
                    object.mState = Object::NotValid;
                else
                    setValidTime(validTimes, key, valid->second);
            }
        }
    }
    // validTimes holds only the ids seen in this frame, so ids gone from the core lose their time
    // here.
    mValidTimes.swap(validTimes);  // the old map is dropped anyway: no copy
    // Its entries wait for the next frame's times.
    while (!validTimes.empty())
        mSpareValidTimes.push_back(validTimes.extract(validTimes.begin()));
}

// An existing entry is overwritten; otherwise a spare node is reused before any new entry is
// allocated.
void ObjectTracker::setValidTime(zusl::IntMap<zutl::ElapsedTime>& times, const zutl::Integer& key,
                                 const zutl::ElapsedTime& time)
{
    const auto found = times.find(key);
    if (found != times.end()) {
        found->second = time;
        return;
    }
    if (mSpareValidTimes.empty()) {
        times.emplace(key, time);
        return;
    }
    ValidTimeNode node = std::move(mSpareValidTimes.back());
    mSpareValidTimes.pop_back();
    node.key() = key;
    node.mapped() = time;
    times.insert(std::move(node));
}

void ObjectTracker::cleanObjects(LivingPtr living, const zutl::ElapsedTime& position)
{
    // Without limbo write access, nothing is purged this frame.
    LimboPtr limbo = mLimbo.getWritePtr(kLockTimeout);
    if (limbo.isNull())
        return;
    const zutl::TimeStamp stamp = zutl::TimeStamp::fromElapsedTime(position);
    ObjectMap::iterator it = living->begin();
    while (it != living->end()) {
        zutl::TimeStamp newest;
        // Stale means the object has no box time at all, or its newest time is earlier than this
        // frame's stamp.
        const bool stale = !it->second.newestTime(newest) || newest < stamp;
        // purgeObject returns the iterator after the erased entry, or end when the id is not
        // found, which stops the walk.
        if (it->second.mState == Object::NotValid || stale)
            it = purgeObject(it->second.mId, living, limbo);
        else
            ++it;
    }
}

ObjectMap::iterator ObjectTracker::purgeObject(uint32_t id, LivingPtr living, LimboPtr limbo)
{
    if (living.isNull())
        ZU_THROW_HERE("ObjectTracker", "purgeObject - No pointer to living objects.");
    ObjectMap::iterator found = living->find(zutl::Integer(static_cast<int32_t>(id)));
    if (found == living->end())
        return living->end();
    Object& object = found->second;
    zutl::TimeStamp newest;
    // The object is parked in limbo, keyed by its newest time, only when resurrection is on, its
    // newest time is known and its age is at least 2500 ms; younger objects are simply dropped.
    if (mResurrection && object.newestTime(newest) && object.age().mMilliseconds >= 2500) {
        if (limbo.isNull())
            ZU_THROW_HERE("ObjectTracker", "purgeObject - No pointer to limbo objects.");
        object.mState = Object::InLimbo;
        limbo->insert(object, newest);
    }
    // The object's entry in its class's core list and its features are dropped with it, so the
    // core forgets the id as well.
    auto list = mLists.find(object.mClassName);
    if (list != mLists.end())
        zu_object_list_remove(&list->second, id);
    mFeatures.erase(id);
    return living->erase(found);
}

bool ObjectTracker::onSetParameters(const ProcessParams& params)
{
    ObjectTrackerParams read;
    bool binaryRefused = false;
    // load may refuse the binary form and fall back to the XML form; a failed load keeps the
    // previous parameters.
    const bool loaded = ObjectTrackerParams::load(params, read, &binaryRefused);
    if (binaryRefused)
        log(zutl::LOG_ERR, "Binary parameters refused; reading the XML form, which may leave defaults in force.");
    if (!loaded)
        return false;
    mParams = read;
    // Cleared so the next resize may report skipped zones again for these parameters.
    mZonesReported = false;
    setResurrectionWindow(mParams.resurrectionWindow);
    // A window of 0 or less turns resurrection off.
    allowResurrection(mParams.resurrectionWindow.mMilliseconds > 0);
    return true;
}

void ObjectTracker::onFrameResize(unsigned int width, unsigned int height, double scale)
{
    uint32_t skipped = 0;
    // The occlusion segments are rebuilt from the zones for each size and scale; process hands
    // them to the core.
    ObjectTrackerParams::generateOcclusions(width, height, scale, mParams.occlusionZones, mOcclusions, &skipped);
    // Skipped zones are logged once per parameter set.
    if (skipped != 0 && !mZonesReported) {
        log(zutl::LOG_ERR, "Skipped %u %s", skipped, ObjectTrackerParams::kSkippedZones);
        mZonesReported = true;
    }
}
