// Label graph of the connected-components pass: the box of every label and
// which labels touch, and the merge that turns groups of touching labels into
// one blob each.
//
// Links are kept as per-label adjacency lists in one edge pool, so memory
// grows with the number of labels and links, not with its square. Every array
// (boxes, lists, the merge's work arrays) belongs to the graph and is kept
// between frames: a steady scene allocates only the output records. All
// arrays come from zu_alloc. Start from a zero record; zu_free_graph releases
// the arrays (the record itself belongs to its holder).
#pragma once

#include <cstdint>

#include "zu_image.h"

struct zu_label_graph {
    zu_vertex* vertices;  // box of each label (inclusive extents), capacity records
    uint32_t capacity;    // labels the arrays hold; the graph keeps count below it
    uint32_t count;       // labels in use
    // Adjacency: first[label] is 1 + the index of its first pool entry (0 = none).
    uint32_t* first;
    uint32_t* degree;     // distinct neighbours of each label
    uint32_t* flags;      // merge work array: label done
    uint32_t* stack;      // search work array
    uint32_t* edge_to;    // pool: neighbour label of each entry
    uint32_t* edge_next;  // pool: 1 + next entry of the same label (0 = end)
    uint32_t edge_capacity;
    uint32_t edge_count;
};

// Allocates zeroed arrays for capacity labels, count 0; 0 for a null graph
// or capacity 0, or after printing "zu_init_graph(...) - Unable to allocate
// memory for new vertices." or "... for new edges.".
int zu_init_graph(zu_label_graph* graph, uint32_t capacity);
// Appends a label with the box's x, y, width and height and answers its
// index; doubles the capacity first when count + 1 would reach it. -1 when
// the graph has no arrays, or after printing "zu_add_vertex(...) - Unable to
// allocate memory for new vertices." or "... for new edges." (graph
// unchanged).
int32_t zu_add_vertex(zu_label_graph* graph, const zu_vertex* box);
// Records that labels a and b touch (both ways, once). 0 when a label is out
// of range or the edge pool cannot grow; a == b is ignored.
int zu_link_labels(zu_label_graph* graph, uint32_t a, uint32_t b);
// Forgets every label and link; count becomes 0. Null is ignored.
void zu_clear_graph(zu_label_graph* graph);
// Marks in visited (one flag per label) every label that is not yet marked
// and is reachable from label through links whose labels are not yet marked;
// the start label is marked only when it is reachable from itself through a
// neighbour. A label at or beyond count marks nothing. Iterative.
void zu_get_reachable(zu_label_graph* graph, uint32_t label, uint32_t* visited);
// Releases the arrays; count and capacity become 0. Null is ignored.
void zu_free_graph(zu_label_graph* graph);
// One zu_vertex (confidence 1.0) per group of touching labels, with the
// group's bounding box in inclusive extents, in the order of each group's
// lowest label, appended to a new list; count receives the number. 0 after
// printing "zu_resolve_graph(...) - Unable to allocate memory for new
// vertex." (the records made so far stay in the list).
int zu_resolve_graph(zu_label_graph* graph, zu_vertex** list, uint32_t* count);

// Grows a box in inclusive extents (x .. x + width) to include (x, y).
inline void zu_grow_box(zu_vertex* box, int32_t x, int32_t y)
{
    if (x < box->x) {
        box->width += box->x - x;
        box->x = x;
    } else if (x >= box->x + box->width) {
        box->width = x - box->x;
    }
    if (y < box->y) {
        box->height += box->y - y;
        box->y = y;
    } else if (y >= box->y + box->height) {
        box->height = y - box->y;
    }
}
