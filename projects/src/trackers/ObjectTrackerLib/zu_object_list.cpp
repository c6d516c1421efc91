/*
 * Keeps one class's tracked objects on a singly linked live list, newest first, and recycles their
 * records in two stages. A record dropped by erase goes onto the freed list, and the next update
 * moves the freed list into the spare records, which push draws on before asking the heap.
 * zu_object_list_update applies the links the tracker has set on each object, so it runs after
 * association and before the objects of the frame are pushed. Each buffer keeps its block when it
 * shrinks.
 */
#include "zu_object_list.h"

#include <cstring>

#include "zu_alloc.h"
#include "zu_object.h"

namespace {

// Starting capacities; resize_buffers only halves a buffer whose capacity exceeds these.
const uint32_t kInitialCandidates = 100;
const uint32_t kInitialRegions = 10;

// Gives the buffer a new capacity, zeroed. The block is only replaced when
// it is too small: a buffer that shrinks keeps its block (room), so a count
// that swings between frames costs no heap request once the block has grown.
template <typename T>
bool replaceBuffer(T** buffer, uint32_t* capacity, uint32_t* room, uint64_t wanted)
{
    // Zero is refused, and so is a count that would not fit the uint32_t capacity fields; the
    // buffer is then left as it was.
    if (wanted == 0 || wanted > UINT32_MAX)
        return false;
    // Reuse path: the block already holds wanted entries, so only the first wanted entries are
    // cleared and room keeps the block's full size. Example: room 200 and wanted 50 give capacity
    // 50 and room 200.
    if (*buffer != nullptr && wanted <= *room) {
        std::memset(static_cast<void*>(*buffer), 0, static_cast<size_t>(wanted) * sizeof(T));
        *capacity = static_cast<uint32_t>(wanted);
        return true;
    }
    // The old block is released only after the new one is obtained, so a failed allocation leaves
    // the old buffer, capacity and room as they were; old contents are not carried over.
    T* fresh = static_cast<T*>(zu_alloc(static_cast<size_t>(wanted), sizeof(T)));
    if (fresh == nullptr)
        return false;
    zu_dealloc(*buffer);
    *buffer = fresh;
    *capacity = static_cast<uint32_t>(wanted);
    *room = static_cast<uint32_t>(wanted);
    return true;
}

// The next pointer is read before its record is released.
void freeChain(zu_object* head)
{
    while (head != nullptr) {
        zu_object* next = head->next;
        zu_dealloc(head);
        head = next;
    }
}

}  // namespace

int zu_object_list_init(zu_object_list* list, int32_t isStatic)
{
    if (list == nullptr)
        return 0;
    *list = zu_object_list{};
    list->next_id = 1;
    list->is_static = isStatic;
    if (!replaceBuffer(&list->candidates, &list->candidate_capacity, &list->candidate_room, kInitialCandidates) ||
        !replaceBuffer(&list->regions, &list->region_capacity, &list->region_room, kInitialRegions)) {
        // Only the candidate buffer can exist here: the region buffer is tried only after the
        // candidate one succeeds, and when its own allocation fails it stays null.
        zu_dealloc(list->candidates);
        list->candidates = nullptr;
        list->candidate_capacity = 0;
        return 0;
    }
    return 1;
}

void zu_object_list_free(zu_object_list* list)
{
    if (list == nullptr)
        return;
    freeChain(list->live);
    // Records on the freed list are released here too, since no later update will move them to the
    // spare records.
    freeChain(list->freed);
    zu_free_list_release(&list->spare);
    zu_dealloc(list->candidates);
    zu_dealloc(list->regions);
    *list = zu_object_list{};
}

int zu_object_list_resize_buffers(zu_object_list* list, uint32_t regions)
{
    if (list == nullptr)
        return 0;
    // Each replaceBuffer call comes before "&& ok", so the candidate buffer is still resized after
    // a failed region resize.
    bool ok = true;
    // Growth goes to twice the need, and a shrink to half happens only below a third, so half
    // stays above the need and the two never alternate. Example: capacity 30 and 9 regions give 9
    // < 10, so it becomes 15.
    if (list->region_capacity < regions) {
        ok = replaceBuffer(&list->regions, &list->region_capacity, &list->region_room,
                           2 * static_cast<uint64_t>(regions)) &&
             ok;
    } else if (list->region_capacity > kInitialRegions && regions < list->region_capacity / 3) {
        ok = replaceBuffer(&list->regions, &list->region_capacity, &list->region_room, list->region_capacity / 2) && ok;
    }
    // Every live object may pair with every region, so count * regions entries are needed,
    // computed in 64 bits. Example: 4 objects and 30 regions need 120, so a capacity of 100 grows
    // to 240.
    const uint64_t need = static_cast<uint64_t>(list->count) * regions;
    if (need > list->candidate_capacity) {
        ok = replaceBuffer(&list->candidates, &list->candidate_capacity, &list->candidate_room, 2 * need) && ok;
    } else if (list->candidate_capacity > kInitialCandidates && need < list->candidate_capacity / 3) {
        ok = replaceBuffer(&list->candidates, &list->candidate_capacity, &list->candidate_room,
                           list->candidate_capacity / 2) &&
             ok;
    }
    return ok ? 1 : 0;
}

zu_object* zu_object_list_push(const zu_tracker_frame* in, zu_object_list* list, zu_region* region)
{
    if (list == nullptr || region == nullptr || region->box == nullptr)
        return nullptr;
    // A record dropped earlier in this call is reused first; taking it off the freed list keeps it
    // from reaching the spare records.
    zu_object* obj = list->freed;
    if (obj != nullptr) {
        list->freed = obj->next;
    } else {
        obj = static_cast<zu_object*>(zu_free_list_take(&list->spare, sizeof(zu_object)));
    }
    const uint32_t id = list->next_id++;
    if (obj == nullptr)
        return nullptr;
    const zu_bbox box = zu_region_bbox(region->box);
    const int ok = list->is_static ? zu_object_static_init(obj, in, &box, region->histograms, region->confidence, id)
                                   : zu_object_init(obj, in, &box, region->histograms, region->confidence, id);
    // A record that fails to initialise goes back onto the freed list, to reach the spare records
    // at the next update.
    if (!ok) {
        obj->next = list->freed;
        list->freed = obj;
        return nullptr;
    }
    obj->next = list->live;
    list->live = obj;
    ++list->count;
    return obj;
}

zu_object* zu_object_list_find(const zu_object_list* list, uint32_t id)
{
    if (list == nullptr)
        return nullptr;
    for (zu_object* obj = list->live; obj != nullptr; obj = obj->next) {
        if (obj->id == id)
            return obj;
    }
    return nullptr;
}

int zu_object_list_erase(zu_object_list* list, zu_object** link)
{
    if (list == nullptr || link == nullptr || *link == nullptr)
        return 0;
    // link may be &list->live or the next field of the previous object, so rewriting *link unlinks
    // the head and inner objects alike.
    zu_object* obj = *link;
    *link = obj->next;
    --list->count;
    obj->next = list->freed;
    list->freed = obj;
    return 1;
}

int zu_object_list_remove(zu_object_list* list, uint32_t id)
{
    if (list == nullptr)
        return 0;
    for (zu_object** link = &list->live; *link != nullptr; link = &(*link)->next) {
        if ((*link)->id == id)
            return zu_object_list_erase(list, link);
    }
    return 0;
}

int zu_object_list_update(const zu_tracker_frame* in, zu_object_list* list)
{
    if (in == nullptr || list == nullptr || in->image == nullptr)
        return 0;
    // The records dropped in the last call are done with: keep them for the
    // objects of later calls instead of giving them back to the heap.
    for (zu_object* obj = list->freed; obj != nullptr;) {
        zu_object* next = obj->next;
        zu_free_list_give(&list->spare, obj);
        obj = next;
    }
    list->freed = nullptr;

    // Walks by link rather than by object so a dropped object can be unlinked in place.
    zu_object** link = &list->live;
    while (*link != nullptr) {
        zu_object* obj = *link;
        if (obj->region != nullptr) {
            if (list->is_static)
                zu_object_static_update(obj, in);
            else
                zu_object_update(obj, in);
            // A match ends any coast, so a later loss starts its timer afresh.
            obj->lost_since = 0;
            link = &obj->next;
            continue;
        }
        // A static object is dropped as soon as it goes unmatched. A moving one is dropped only
        // when it is still nascent, its coast has passed the limit, or its last box touches the
        // border or an occlusion. Example: lost_since 1000, time 1600 and limit 500 give 600 >
        // 500, so it is dropped.
        bool drop = list->is_static != 0;
        if (!drop) {
            const bool expired = obj->lost_since != 0 && in->time - obj->lost_since > in->lost_time_limit;
            drop = (obj->flags & ZU_OBJECT_NASCENT) != 0 || expired || zu_object_near_edge(&obj->box, in->image) == 1 ||
                   zu_object_near_segment(&obj->box, in->segments, in->segment_count) == 1;
        }
        if (drop) {
            zu_object_list_erase(list, link);  // *link now points at the next object
            continue;
        }
        // Coast: keep box, averages and histograms; search around the last box.
        if (obj->lost_since == 0)
            obj->lost_since = in->time;
        obj->search_box = obj->box;
        link = &obj->next;
    }
    return 1;
}
