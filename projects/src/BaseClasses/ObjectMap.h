// ObjectMap: the tracked objects of a scene by id, a zusl::IntMap<Object>
// (type id 20004, "ObjectIntMap"; binary form i32 count, then per entry in
// ascending id the i32 key and the object's form; no XML form). Every
// entry's key equals its object's id. Reading fills each entry from a blank
// object (class "Moving", 15 s window); a repeated key keeps the first.
// A value; one thread at a time (the tracker guards its map with a vault).
//
// A map refilled every frame (a frame's objects, a copy of the tracker's)
// can keep its entries instead of freeing them: recycle() empties it and
// keeps them out of sight, and insertCopy assigns a copy into a kept entry,
// so the nodes of objects and tracks are reused rather than built anew.
// Kept entries are never read, copied or written as the map's.
#pragma once

#include <cstdint>
#include <map>

#include "Object.h"
#include "zusl_Map.h"
#include "zutl_ElapsedTime.h"

class ObjectMap : public zusl::IntMap<Object> {
public:
    ObjectMap();
    ObjectMap(const ObjectMap& other);
    ObjectMap& operator=(const ObjectMap& other);
    ~ObjectMap() override;

    // The object of that id, or null.
    const Object* findObject(uint32_t id) const;
    Object* findObject(uint32_t id);
    // Exchanges everything but the ids of the two objects; false, and no
    // change, when either id is missing.
    bool swapObjects(uint32_t a, uint32_t b);
    // Keeps this map in step with source: objects missing there are erased,
    // present ones updated (Object::update), new ones added as blank objects
    // of the source's class with the given window, then updated.
    void update(const ObjectMap& source, const zutl::ElapsedTime& window);
    // Removes, of every pair of objects whose newest nodes carry the same
    // time, the one with the larger id when their boxes are equal or (with a
    // threshold other than 0) their overlap exceeds threshold times the
    // first box's area.
    void removeDuplicates(float threshold);

    // Empties the map, keeping its entries for insertCopy.
    void recycle();
    // As insert: adds a copy of the object under the id unless the id is
    // present (the present object stays); the copy goes into a kept entry
    // when there is one (the one of that id first). Answers the entry.
    Object& insertCopy(uint32_t id, const Object& object);

private:
    std::map<zutl::Integer, Object> mKept;
};
