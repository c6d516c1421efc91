// Object: one tracked object (type id 4, "Object"): its id, detection class,
// the track of boxes it followed within a time window, a colour histogram,
// class labels and confidences from classification, a tracking state and
// free attributes. A plain value: copies are full and independent; one
// thread at a time (the tracker guards its maps of objects with vaults).
//
// The tracking state (mState) takes the values of Object::State; only the
// tracker writes it, and every reader compares the names.
//
// Binary form (little-endian, packed):
//   u32 id, u8 full-track flag,
//   the track as a record stream (u32 length, framed records): an
//     ElapsedTime record (newest minus oldest node time), then per node a
//     TimeStamp, a BoundingBox<int> and a List<Integer> record (merged ids):
//     every node oldest first when the full-track flag is set and the class
//     is not "Static", otherwise the newest node only (for an empty track a
//     placeholder of the zero time, a zero box and no ids),
//   first-seen TimeStamp (9), class name String, estimated position and
//   first box (20 bytes each: u32 4, i32 x, y, width, height), f32 velocity
//   x and y, class labels Set<String>, class confidences (i32 count, String
//   name, Double value), i32 state, class regions (i32 count, String name,
//   20-byte box), attributes (i32 count, String name, String value), and the
//   colour histogram.
// Reading merges a form without the full-track flag into the track the
// reader holds (so a receiver builds the track node by node); with the flag
// the written track replaces it. The placeholder node of an empty track is
// not inserted. fromBin reads only within the length given and raises
// "zusl::Serializable::fromBin() - Failed!" on a short or broken form,
// leaving the object unchanged. There is no XML form.
#pragma once

#include <cstdint>
#include <string>

#include "FrameNames.h"
#include "zuml_BoundingBox.h"
#include "zuml_ColorHistogram.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zusl_Set.h"
#include "zutl_Attributes.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_TimeQueue.h"
#include "zutl_TimeStamp.h"

class Object : public zusl::Serializable, public zutl::Attributes {
public:
    // One track node: the box at the node's time and the ids of the other
    // objects that shared its detection (ascending; filled by the tracker).
    struct Node {
        zuml::BoundingBox<int> box;
        zusl::List<zutl::Integer> mergedIds;
    };
    typedef zutl::TimeQueue<Node> Track;

    // Values of mState; they travel as the i32 of the binary form.
    enum State : int32_t {
        NotValid = -1,    // deferred; the value of a new object
        Removed = 0,      // removed on request
        Nascent = 1,      // not yet tracked long enough
        InLimbo = 2,      // purged, kept for a possible resurrection
        Tracked = 3,      // matched and followed
        Resurrected = 4,  // given back an older identity, for one frame
        Lost = 5,         // coasting without a detection
    };

    // Containers build their blank objects as Object(): class "Moving", 15 s.
    // A negative window raises the track's exception.
    explicit Object(const zutl::String& className = ObjectClass::Moving,
                    const zutl::ElapsedTime& window = zutl::ElapsedTime(15000));
    Object(const Object& other);
    Object& operator=(const Object& other);
    ~Object() override;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // Both XML operations raise: there is no XML form.
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Appends the track records of the binary form to stream.
    void serializeTrack(zusl::MemIOStream& stream) const;

    // Track operations.
    // Adds a node; the first call sets the first-seen time, and the first box
    // with a positive width and height becomes the first box. Answers the
    // number of nodes afterwards.
    size_t insert(const zuml::BoundingBox<int>& box, const zusl::List<zutl::Integer>& mergedIds,
                  const zutl::TimeStamp& time);
    // Inserts the other's nodes; takes its first-seen time and first box when
    // they are earlier; adds its colour histogram to this one.
    void mergeTrack(const Object& other);
    // Keeps this copy in step with its source (the histogram is not copied).
    void update(const Object& other);
    // Multiplies every box of the track, the estimated position and the first
    // box by factor, rounding half away from zero and saturating.
    void scale(double factor);
    // Drops the oldest nodes until at most the newest is left.
    void clearTail();
    // Replaces the newest node's box; false on an empty track.
    bool updateNewest(const zuml::BoundingBox<int>& box);
    // The newest node's box / node and time; false on an empty track.
    bool newest(zuml::BoundingBox<int>& box) const;
    bool newest(Node& node, zutl::TimeStamp& time) const;
    bool newestTime(zutl::TimeStamp& time) const;
    // Node times as milliseconds since the epoch (the tracker's positions).
    bool newestPosition(zutl::ElapsedTime& position) const;
    bool oldestPosition(zutl::ElapsedTime& position) const;
    // Newest node time minus the first-seen time; 0 on an empty track.
    zutl::ElapsedTime age() const;
    // Merged ids of the newest node; 0 on an empty track.
    int getMergeListSize() const;

    bool setEstimatedPosition(const zuml::BoundingBox<int>& box);
    // Smooths the movement from the newest box to box into the velocity;
    // answers false in every case.
    bool setAverageVel(const zuml::BoundingBox<int>& box);
    // Copies the histogram and writes its five fullest cells as the attribute
    // "Color Palette" ("#rrggbb" texts of channels 0, 1, 2 joined by "|").
    bool setHistogram(const zuml::ColorHistogram& histogram);
    // 1 minus the L1 distance of the two colour histograms.
    float compareHistogram(const Object& other) const;
    // The product of the confidences of the comma-separated class names
    // (looked up in lower case); -1 when none is known.
    float getClassConfidence(const zutl::String& names) const;
    // A box with a positive width and height sets the class's region; any
    // other box removes it.
    void setClassRegion(const zutl::String& className, const zuml::BoundingBox<int>& box);
    // The class's region; else the newest box when the labels hold the class;
    // else a zero box.
    zuml::BoundingBox<int> getClassRegion(const zutl::String& className) const;
    void clearClassRegions();

    // A time counts as unset when its seconds are negative or both its
    // seconds and milliseconds are 0.
    static bool isTimeSet(const zutl::TimeStamp& time);

    uint32_t mId;
    Track mTrack;
    zuml::ColorHistogram mHistogram;
    zutl::String mClassName;
    zutl::TimeStamp mFirstSeen;
    zuml::BoundingBox<int> mEstimatedPosition;
    zuml::BoundingBox<int> mFirstBox;
    float mAvgVelX;
    float mAvgVelY;
    zusl::Set<zutl::String> mClassLabels;
    zusl::StringMap<zutl::Double> mClassConfidences;
    bool mFullTrack;
    int32_t mState;
    zusl::StringMap<zuml::BoundingBox<int>> mClassRegions;
};
