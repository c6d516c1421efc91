// Event: the record of one alarm (type id 1001, "Event"): what happened
// (type word, subtitle), the rule that raised it (origin, a "scopara" URL
// text), the tracked objects that took part (ids kept per origin URL as
// decimal texts joined with ","; "0" keeps an origin known without objects),
// when it began and was last seen, review status, priority, confidence, a
// unique id, evidence frames and free attributes ("description",
// "spy-type" among them). A value: copies own their frames and maps; one
// thread at a time (the rules keep shared events in vaults).
//
// Origins given as URLs without a scheme are refused (false, no change) by
// setOrigin, addComponentOrigin, getObjectIDs, addObject, addObjects and
// setObjects. Keys of the objects map are always the URLs' text forms.
//
// Binary form (little-endian, packed): origin string, start time stamp
// (9 bytes, LOCAL calendar time), i64 start position, stop time stamp,
// i64 stop position, last-update time stamp, type string, subtitle string,
// objects (i32 count, key and id text strings in key order), u32 status,
// u16 priority, u32 uid, u16 confidence, the frames as a List<Frame> (type
// 5003), attributes (i32 count, name and value strings). fromBin reads only
// within the length given and raises "zusl::Serializable::fromBin() -
// Failed!" (or a part's own exception) on a short or broken form, leaving
// the event unchanged.
//
// XML form: <tag><type/><subtitle/><priority/><uid/><start/><length/>
// <origin/><objects origin="key">ids</objects>...<status/><confidence/>
// <attributes/></tag>; fromXML answers false with the null XML iterator.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "Frame.h"
#include "Object.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zusl_Serializable.h"
#include "zusl_Set.h"
#include "zutl_Attributes.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"
#include "zutl_Url.h"

class Event : public zusl::Serializable, public zutl::Attributes {
public:
    enum Status : uint32_t { New = 0, Reviewed = 1, Flagged = 2, Deleted = 3 };
    typedef std::pair<zutl::TimeStamp, zutl::ElapsedTime> TimePosition;

    // Frames kept while they are added one by one (addFrame without keepAll).
    static const size_t kMaxFrames = 5;

    // Type "alarm", status New, zero times, no objects, frames or attributes.
    Event();
    // The given times, type, priority and confidence (stored unchecked); last
    // update now.
    Event(const TimePosition& start, const TimePosition& stop, const zutl::String& type, unsigned short priority,
          unsigned short confidence);
    Event(const Event& other);
    Event& operator=(const Event& other);
    ~Event() override;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Simple accessors.
    // False, and no change, above 100.
    bool setConfidence(unsigned short confidence);
    // Stores the stop and sets the last update to now.
    void setStop(const TimePosition& stop);
    // True drops every kept frame and marks the event Reviewed; false marks
    // it New and keeps the frames.
    void setReviewed(bool reviewed);
    void setDescription(const zutl::String& description);
    zutl::String getDescription() const;
    void setSpyType(const zutl::String& spyType);
    zutl::String getSpyType() const;
    // Sets (an empty value removes) the attribute on every kept frame.
    void setFrameAttributes(const zutl::String& name, const zutl::String& value);

    // "New", "Reviewed", "Flagged", "Deleted"; "" for another value.
    static zutl::String stringFromStatus(Status status);
    // Reads "new", "reviewed", "flagged", "deleted" in any case; false, and
    // the status untouched, for another word.
    static bool statusFromString(const char* text, Status& status);
    // 0 "", 1 "critical", 2 "major", 3 "minor", 4 "warning", 5 "info".
    static zusl::IntMap<zutl::String> getDefaultPriorityMap();
    static zusl::IntMap<zutl::String> mPriorityStringMap;
    // The text of the priority; "" for a key not in the map.
    zutl::String priorityToString(short priority) const;
    // The first key whose text equals the argument exactly; -1 for none.
    short stringToPriority(const zutl::String& text) const;

    // Origins and object ids.
    // Stores the origin's text; with rekey, every kept frame gets the new
    // origin and the ids kept under the old origin move to the new one.
    bool setOrigin(const zutl::url& origin, bool rekey);
    // Makes the origin known (ids "0") unless it is.
    bool addComponentOrigin(const zutl::url& origin);
    // Empties out, then adds every object key, every kept frame's origin and,
    // with includeOwnOrigin, the event's own origin.
    void getComponentOrigins(zusl::Set<zutl::String>& out, bool includeOwnOrigin) const;
    // The stored id text of the origin, or "".
    zutl::String objectsString(const zutl::url& origin) const;
    // Adds the origin's ids (without the placeholder 0) to ids; false when
    // the origin is not known.
    bool getObjectIDs(const zutl::url& origin, zusl::Set<zutl::Integer>& ids) const;
    // Adds the id under the origin; true exactly when it was listed already.
    bool addObject(const unsigned int& id, const zutl::url& origin);
    // Adds the ids under the origin.
    bool addObjects(const zusl::Set<zutl::Integer>& ids, const zutl::url& origin);
    // Replaces the origin's ids by the given ones (a leading placeholder 0 is
    // dropped when other ids follow).
    bool setObjects(const zusl::Set<zutl::Integer>& ids, const zutl::url& origin);
    bool setObjects(const std::list<unsigned int>& ids, const zutl::url& origin);
    // The ids kept under every origin that names the given camera; false when
    // the camera address is not valid or no origin names it.
    bool getCameraObjects(const zutl::url& camera, zusl::Set<zutl::Integer>& ids) const;

    // Frames and merging.
    // Appends a copy of the frame without its images, tagged with the origin,
    // carrying its objects with their whole tracks. Without keepAll the list
    // is first cut to four frames when five or more are held, and the event
    // becomes New.
    void addFrame(const Frame& frame, const zutl::url& origin, bool keepAll);
    // Adds the id under the origin and, when it was not listed and no equal
    // frame is kept, the frame too (answer true).
    bool addObject(unsigned int id, const Frame& frame, const zutl::url& origin);
    // Appends the frames of the events that are not kept yet (by origin and
    // time), takes over their object ids and sorts the frames by time.
    void mergeFrames(const zusl::List<Event>& events);
    // Takes stop, objects, status, priority, confidence, type and attributes
    // (and, with withFrames, appends the frames) from an event of the same
    // uid; raises "Events do not match." for another uid.
    void updateData(const Event& other, bool withFrames);
    // The objects of the kept frames listed under each frame's origin that
    // carry a "GUID" attribute, keyed by that attribute.
    void getAlarmingObjects(zusl::StringMap<Object>& out) const;

    // Names derived from the origin.
    zutl::String getSpyName() const;
    zutl::String getDisplayName() const;
    // The "video-uri" attributes of the kept frames by pretty camera name;
    // sanitized drops every query parameter whose key begins with "zu-".
    void getVideoURIs(zusl::StringMap<zutl::String>& out, bool sanitized) const;

    zutl::String mSubtitle;
    zutl::String mOrigin;
    zutl::String mType;
    zusl::StringMap<zutl::String> mObjects;
    Status mStatus;
    TimePosition mStart;
    TimePosition mStop;
    zutl::TimeStamp mLastUpdate;
    zusl::List<Frame> mFrames;
    uint16_t mPriority;
    uint32_t mUid;
    uint16_t mConfidence;
};
