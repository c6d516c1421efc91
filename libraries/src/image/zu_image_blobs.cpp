// The blob lists of zu_image.h and their process-wide record free list.
#include <mutex>

#include "zu_alloc.h"
#include "zu_image.h"

namespace {
// Blob records are made by connected components and released by whoever
// ends up holding the list (often a frame, on another call path), so their
// free list is the process's, behind a lock.
const uint32_t kVertexPoolLimit = 4096;
std::mutex g_vertexPoolLock;
zu_free_list g_vertexPool{};
}  // namespace

void zu_free_vertices(zu_vertex** head)
{
    if (head == nullptr)
        return;
    zu_vertex* v = *head;
    *head = nullptr;
    if (v == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    while (v != nullptr) {
        zu_vertex* next = v->next;
        if (g_vertexPool.count < kVertexPoolLimit)
            zu_free_list_give(&g_vertexPool, v);
        else
            zu_dealloc(v);
        v = next;
    }
}

zu_vertex* zu_alloc_vertex(void)
{
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    return static_cast<zu_vertex*>(zu_free_list_take(&g_vertexPool, sizeof(zu_vertex)));
}

void zu_release_vertex_pool(void)
{
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    zu_free_list_release(&g_vertexPool);
}

int zu_vertex_bbox(const zu_vertex* vertex, zu_bbox* box)
{
    if (vertex == nullptr || box == nullptr)
        return 0;
    if (vertex->x < 0 || vertex->y < 0 || vertex->width < 0 || vertex->height < 0)
        return 0;
    box->x = static_cast<uint32_t>(vertex->x);
    box->y = static_cast<uint32_t>(vertex->y);
    box->width = static_cast<uint32_t>(vertex->width);
    box->height = static_cast<uint32_t>(vertex->height);
    return 1;
}
