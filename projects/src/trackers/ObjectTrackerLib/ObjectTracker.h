// ObjectTracker: the analytics stage that turns the untracked detections of
// each frame into tracked objects with stable ids. It is a VideoProcess and
// answers the Tracker interface.
//
// Underneath, one procedural object list (zu_object_list) per detection
// class runs the multi-object tracker; "Moving" and "Static" (the static
// variant) always exist, other classes get a list when their detections
// first show up. The C objects are mirrored as Object records in the living
// map; each frame adds one track node per object and sets its state
// (Object::State): Nascent, Tracked, Lost (coasting), NotValid (purged in
// that frame), Removed on request (kept by later updates), InLimbo when
// parked for resurrection, Resurrected under an older id for one frame. Ids start
// at 1, grow across all classes and are never reused (reset keeps the
// counter). Optional analyses: colour and uniformity features of every
// object, false static objects judged by an AdaptiveBackground sibling, and
// resurrection of lost objects from the limbo.
//
// Ownership: the stage owns its C lists, the living objects and the limbo;
// getObjects hands out copies. The living objects and the limbo live in
// vaults; every lock on them waits at most 15000 ms, always living before
// limbo. Everything else belongs to the processing thread.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "AdaptiveBackground.h"
#include "ObjectMap.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "ProcessParams.h"
#include "Tracker.h"
#include "VideoProcess.h"
#include "zu_geometry.h"
#include "zu_object_list.h"
#include "zu_running_avg.h"
#include "zuil_FlatImage.h"
#include "zuil_MultiImage.h"
#include "zuml_BoundingBox.h"
#include "zuml_ColorHistogram.h"
#include "zuml_RunningAvg.h"
#include "zupl_PluginPtr.h"
#include "zusl_Map.h"
#include "zust_VaultSafePtr.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"
#include "zutl_TimeQueue.h"

class ObjectTracker : public Tracker, public VideoProcess {
public:
    // Colour histograms (upper half, lower half, right half, left half,
    // whole box; empty when only the uniformity analysis met the object) and
    // the smoothed spread of grey levels of one object.
    struct AdvancedFeatures {
        AdvancedFeatures() : uniformity(0.15f, 0.85f) {}
        std::vector<zuml::ColorHistogram> histograms;
        zuml::RunningAvg<float> uniformity;
    };

    typedef zust::VaultSafePointer<ObjectMap> LivingPtr;
    typedef zust::VaultSafePointer<zutl::TimeQueue<Object>> LimboPtr;

    ObjectTracker();
    ~ObjectTracker() override;
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    // Tracker and plug-in: answers the Tracker and the VideoProcess
    // identifiers in any letter case.
    bool supports(const char* iid, zupl::Plugin** out) override;
    void release() override;
    bool lock(bool locked) override;
    bool removeObject(uint32_t id) override;
    bool getObjects(ObjectMap& out) const override;
    uint32_t getNextID() const override;
    void setNextID(uint32_t id) override;

    // VideoProcess
    zutl::String getProcessType() const override;
    ProcessParams getDefaultParameters() const override;
    // Keeps the first sibling that answers the AdaptiveBackground interface;
    // true.
    bool setProcesses(const ProcessList& processes) override;
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override;
    void resetProcess() override;

    // Drops every object (living and parked) and restarts the C lists; the
    // id counter, the parameters and the occlusion edges stay.
    void reset();

    // One call of the C tracker on one list for one frame; answers whether
    // the tracker completed a full step.
    bool process(zu_object_list& list, const zuil::MultiImage& source, const zuil::FlatImage<1>* mask,
                 zu_vertex* detections, uint32_t count, const zutl::ElapsedTime& position);

    // Resurrection (off until parameters with a positive window arrive).
    void allowResurrection(bool allow);
    void setResurrectionWindow(const zutl::ElapsedTime& window);

    // Colour and uniformity features of one object on its newest box (the box
    // is clipped to the images).
    void getAdvancedColors(const zuil::FlatImage<4>& colour, const zuil::FlatImage<1>& mask,
                           const zuml::BoundingBox<int>& box, Object& object);
    void fillColors(const zuml::ColorHistogram& histogram, const zutl::String& name, Object& object) const;
    void getAdvancedObjectFeatures(const zuil::FlatImage<1>& grey, const zuml::BoundingBox<int>& box, Object& object);

    // True when an object of the class in state Tracked or above overlaps the box.
    static bool checkOverlap(const zuml::BoundingBox<int>& box, const ObjectMap& objects,
                             const zutl::String& className);

protected:
    bool onProcessFrame(ProcessFrame& frame) override;
    bool onSetParameters(const ProcessParams& params) override;
    void onFrameResize(unsigned int width, unsigned int height, double scale) override;

    void updateObjects(LivingPtr living, const ProcessFrame& frame);
    void cleanObjects(LivingPtr living, const zutl::ElapsedTime& position);
    // times[key] = time, in a spare entry when the key is new.
    void setValidTime(zusl::IntMap<zutl::ElapsedTime>& times, const zutl::Integer& key, const zutl::ElapsedTime& time);
    ObjectMap::iterator purgeObject(uint32_t id, LivingPtr living, LimboPtr limbo);
    void resurrectObjects(LivingPtr living, const zutl::ElapsedTime& position);
    bool resurrectObject(uint32_t newId, const Object& parked, ObjectMap& living);
    bool removeFalseObjects(LivingPtr living, ProcessFrame& frame);

private:
    // The list of a class, initialised (static flag) when it is new.
    zu_object_list& listFor(const zutl::String& className, int32_t isStatic);
    void freeLists();

    std::map<zutl::String, zu_object_list> mLists;
    zust::Vault<ObjectMap> mLiving;
    zust::Vault<zutl::TimeQueue<Object>> mLimbo;
    zusl::IntMap<zutl::ElapsedTime> mValidTimes;
    // Entries of earlier frames' valid times, reused for the next frame's,
    // so that tracking an object costs no map entry per frame.
    typedef zusl::IntMap<zutl::ElapsedTime>::node_type ValidTimeNode;
    std::vector<ValidTimeNode> mSpareValidTimes;
    bool mLocked;
    zupl::PluginPtr<AdaptiveBackground> mBackground;
    std::map<uint32_t, AdvancedFeatures> mFeatures;
    ObjectTrackerParams mParams;
    bool mResurrection;
    uint32_t mNextId;
    std::vector<zu_segment> mOcclusions;
    std::map<uint32_t, zu_running_avg> mFalseConfidence;
    // Whether the skipped occlusion zones of the current parameters were
    // reported already.
    bool mZonesReported;
};
