/*
 * Collects one box per label and the links between touching labels, then merges each group of
 * linked labels into one output vertex. The label arrays (boxes, list heads, degrees and two work
 * arrays) grow together by doubling in zu_add_vertex. The edge pool grows on its own in addEntry
 * and is indexed by entry, so label growth leaves it untouched. zu_link_labels stores every link
 * in both labels' lists, which the duplicate check relies on.
 */
#include "zu_label_graph.h"

#include <cstdio>
#include <cstring>

#include "zu_alloc.h"

namespace {

// The per-label arrays other than the boxes, allocated and grown together.
struct LabelArrays {
    uint32_t* first = nullptr;
    uint32_t* degree = nullptr;
    uint32_t* flags = nullptr;
    uint32_t* stack = nullptr;

    // Allocates all four arrays or none: on any failure the whole set is released and every
    // pointer is null again.
    bool allocate(uint32_t capacity)
    {
        first = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        degree = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        flags = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        stack = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        if (first != nullptr && degree != nullptr && flags != nullptr && stack != nullptr)
            return true;
        release();
        return false;
    }
    void release()
    {
        zu_dealloc(first);
        zu_dealloc(degree);
        zu_dealloc(flags);
        zu_dealloc(stack);
        *this = LabelArrays{};
    }
};

void adopt(zu_label_graph* graph, const LabelArrays& arrays)
{
    graph->first = arrays.first;
    graph->degree = arrays.degree;
    graph->flags = arrays.flags;
    graph->stack = arrays.stack;
}

LabelArrays held(const zu_label_graph* graph)
{
    LabelArrays arrays;
    arrays.first = graph->first;
    arrays.degree = graph->degree;
    arrays.flags = graph->flags;
    arrays.stack = graph->stack;
    return arrays;
}

bool hasArrays(const zu_label_graph* graph)
{
    return graph != nullptr && graph->vertices != nullptr && graph->capacity != 0 && graph->first != nullptr;
}

// Adds the one-way entry a -> b to the pool, growing it when full.
bool addEntry(zu_label_graph* graph, uint32_t a, uint32_t b)
{
    // The pool starts at twice the label capacity and doubles when full; the guard keeps the
    // doubled size within 32 bits.
    if (graph->edge_count == graph->edge_capacity) {
        if (graph->edge_capacity > UINT32_MAX / 2 - 1)
            return false;
        const uint32_t capacity = graph->edge_capacity == 0 ? 2 * graph->capacity : 2 * graph->edge_capacity;
        uint32_t* to = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        uint32_t* next = static_cast<uint32_t*>(zu_alloc(capacity, sizeof(uint32_t)));
        if (to == nullptr || next == nullptr) {
            zu_dealloc(to);
            zu_dealloc(next);
            return false;
        }
        if (graph->edge_count != 0) {
            std::memcpy(to, graph->edge_to, graph->edge_count * sizeof(uint32_t));
            std::memcpy(next, graph->edge_next, graph->edge_count * sizeof(uint32_t));
        }
        zu_dealloc(graph->edge_to);
        zu_dealloc(graph->edge_next);
        graph->edge_to = to;
        graph->edge_next = next;
        graph->edge_capacity = capacity;
    }
    // Entries are prepended and stored 1-based in first and edge_next, so 0 ends a list. Adding
    // a->b and then a->c to an empty pool gives first[a] = 2, edge_next[1] = 1 (entry 0) and
    // edge_next[0] = 0.
    const uint32_t entry = graph->edge_count++;
    graph->edge_to[entry] = b;
    graph->edge_next[entry] = graph->first[a];
    graph->first[a] = entry + 1;
    ++graph->degree[a];
    return true;
}

// Answers whether b is in a's list. Every link is stored in both directions, so searching
// whichever list is shorter gives the same answer.
bool linked(const zu_label_graph* graph, uint32_t a, uint32_t b)
{
    // Walk the shorter of the two lists.
    if (graph->degree[b] < graph->degree[a]) {
        const uint32_t t = a;
        a = b;
        b = t;
    }
    for (uint32_t e = graph->first[a]; e != 0; e = graph->edge_next[e - 1]) {
        if (graph->edge_to[e - 1] == b)
            return true;
    }
    return false;
}

}  // namespace

int zu_init_graph(zu_label_graph* graph, uint32_t capacity)
{
    if (graph == nullptr || capacity == 0)
        return 0;
    // The record is replaced outright without freeing what it held, so a graph in use must go
    // through zu_free_graph first.
    zu_vertex* vertices = static_cast<zu_vertex*>(zu_alloc(capacity, sizeof(zu_vertex)));
    if (vertices == nullptr) {
        std::printf("zu_init_graph(...) - Unable to allocate memory for new vertices.\n");
        return 0;
    }
    LabelArrays arrays;
    if (!arrays.allocate(capacity)) {
        zu_dealloc(vertices);
        std::printf("zu_init_graph(...) - Unable to allocate memory for new edges.\n");
        return 0;
    }
    *graph = zu_label_graph{};
    graph->vertices = vertices;
    graph->capacity = capacity;
    graph->count = 0;
    adopt(graph, arrays);
    return 1;
}

int32_t zu_add_vertex(zu_label_graph* graph, const zu_vertex* box)
{
    if (!hasArrays(graph) || box == nullptr)
        return -1;
    // Growing as soon as count + 1 reaches capacity keeps at least one record past the last label,
    // and zu_clear_graph also zeroes that record. With capacity 4, the fourth label first doubles
    // it to 8.
    if (graph->count + 1 >= graph->capacity) {
        if (graph->capacity > (UINT32_MAX >> 2)) {
            std::printf("zu_add_vertex(...) - Unable to allocate memory for new vertices.\n");
            return -1;
        }
        const uint32_t capacity = graph->capacity * 2;
        zu_vertex* vertices = static_cast<zu_vertex*>(zu_alloc(capacity, sizeof(zu_vertex)));
        if (vertices == nullptr) {
            std::printf("zu_add_vertex(...) - Unable to allocate memory for new vertices.\n");
            return -1;
        }
        LabelArrays arrays;
        if (!arrays.allocate(capacity)) {
            zu_dealloc(vertices);
            std::printf("zu_add_vertex(...) - Unable to allocate memory for new edges.\n");
            return -1;
        }
        // Boxes and lists are carried over for the whole old capacity. flags and stack are not,
        // because each search writes them before reading them.
        const size_t used = graph->capacity;
        std::memcpy(vertices, graph->vertices, used * sizeof(zu_vertex));
        std::memcpy(arrays.first, graph->first, used * sizeof(uint32_t));
        std::memcpy(arrays.degree, graph->degree, used * sizeof(uint32_t));
        zu_dealloc(graph->vertices);
        // The old arrays are freed only after every new one exists and is filled, so a failed
        // growth leaves the graph as it was.
        LabelArrays old = held(graph);
        old.release();
        graph->vertices = vertices;
        adopt(graph, arrays);
        graph->capacity = capacity;
    }
    const uint32_t index = graph->count++;
    zu_vertex* v = &graph->vertices[index];
    *v = zu_vertex{};
    v->x = box->x;
    v->y = box->y;
    v->width = box->width;
    v->height = box->height;
    graph->first[index] = 0;
    graph->degree[index] = 0;
    return static_cast<int32_t>(index);
}

int zu_link_labels(zu_label_graph* graph, uint32_t a, uint32_t b)
{
    if (!hasArrays(graph) || a >= graph->count || b >= graph->count)
        return 0;
    // A self link or a repeat answers 1 without adding anything, which keeps degree a count of
    // distinct neighbours.
    if (a == b || linked(graph, a, b))
        return 1;
    if (!addEntry(graph, a, b))
        return 0;
    if (!addEntry(graph, b, a)) {
        // Undo the half link so the lists stay symmetric.
        --graph->edge_count;
        // The a->b entry was the last one added and was prepended, so its next field holds a's
        // previous head.
        graph->first[a] = graph->edge_next[graph->edge_count];
        --graph->degree[a];
        return 0;
    }
    return 1;
}

void zu_clear_graph(zu_label_graph* graph)
{
    if (!hasArrays(graph))
        return;
    // Zeroes the boxes up to the spare record after the last label, capped at capacity; the edge
    // pool keeps its memory.
    const size_t cleared = graph->count + 1u <= graph->capacity ? graph->count + 1u : graph->capacity;
    std::memset(graph->vertices, 0, cleared * sizeof(zu_vertex));
    std::memset(graph->first, 0, graph->count * sizeof(uint32_t));
    std::memset(graph->degree, 0, graph->count * sizeof(uint32_t));
    graph->edge_count = 0;
    graph->count = 0;
}

void zu_get_reachable(zu_label_graph* graph, uint32_t label, uint32_t* visited)
{
    if (!hasArrays(graph) || visited == nullptr || label >= graph->count)
        return;
    // Each label is pushed once, when it is marked, so the stack never holds
    // more than count entries.
    uint32_t* stack = graph->stack;
    uint32_t top = 0;
    stack[top++] = label;
    while (top != 0) {
        const uint32_t a = stack[--top];
        for (uint32_t e = graph->first[a]; e != 0; e = graph->edge_next[e - 1]) {
            const uint32_t b = graph->edge_to[e - 1];
            if (!visited[b]) {
                visited[b] = 1;
                stack[top++] = b;
            }
        }
    }
}

void zu_free_graph(zu_label_graph* graph)
{
    if (graph == nullptr)
        return;
    zu_dealloc(graph->vertices);
    LabelArrays old = held(graph);
    old.release();
    zu_dealloc(graph->edge_to);
    zu_dealloc(graph->edge_next);
    *graph = zu_label_graph{};
}

int zu_resolve_graph(zu_label_graph* graph, zu_vertex** list, uint32_t* count)
{
    if (list == nullptr || count == nullptr)
        return 0;
    *list = nullptr;
    *count = 0;
    // A zero record has no arrays and no labels, so it resolves to an empty list with success; a
    // null graph fails.
    if (!hasArrays(graph))
        return graph != nullptr && graph->count == 0 ? 1 : 0;
    const uint32_t labels = graph->count;
    uint32_t* done = graph->flags;
    std::memset(done, 0, labels * sizeof(uint32_t));
    zu_vertex** tail = list;
    for (uint32_t i = 0; i < labels; ++i) {
        if (done[i])
            continue;
        // The first label met of a group is its lowest; one search from it marks
        // the whole group done, so every group is searched once and no flag
        // needs clearing in between. Growing by boxes is order-free, so the
        // result equals a search per label in ascending order.
        done[i] = 1;
        // The group's box is grown in place in its lowest label's vertex, so that label's stored
        // box becomes the group box.
        zu_vertex* box = &graph->vertices[i];
        uint32_t* stack = graph->stack;
        uint32_t top = 0;
        stack[top++] = i;
        while (top != 0) {
            const uint32_t a = stack[--top];
            for (uint32_t e = graph->first[a]; e != 0; e = graph->edge_next[e - 1]) {
                const uint32_t b = graph->edge_to[e - 1];
                if (done[b])
                    continue;
                done[b] = 1;
                stack[top++] = b;
                const zu_vertex* other = &graph->vertices[b];
                // Both corners are added because extents are inclusive. A box at x 10 with width 5
                // (10..15), grown by a label at x 20 with width 4, has width 10 after the first
                // call and width 14 (10..24) after the second.
                zu_grow_box(box, other->x, other->y);
                zu_grow_box(box, other->x + other->width, other->y + other->height);
            }
        }
        zu_vertex* blob = zu_alloc_vertex();
        if (blob == nullptr) {
            std::printf("zu_resolve_graph(...) - Unable to allocate memory for new vertex.\n");
            return 0;
        }
        blob->x = box->x;
        blob->y = box->y;
        blob->width = box->width;
        blob->height = box->height;
        blob->confidence = 1.0f;
        blob->next = nullptr;
        *tail = blob;
        // tail always points at the last next field, so records are appended in order of each
        // group's lowest label without walking the list.
        tail = &blob->next;
        ++*count;
    }
    return 1;
}
