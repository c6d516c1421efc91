/*
 * Keeps image records in a ring of length + 1 slots. A push stores the record at write and
 * advances write; when write catches up with read, the oldest record is handed back and read moves
 * on, so at most length records stay held. The size is the wrapped distance from read to write,
 * and deinit frees whatever records remain.
 */
#include "zu_image_queue.h"

#include <cstdio>

#include "zu_alloc.h"

int zu_init_queue(zu_image_queue* queue, uint32_t length)
{
    if (queue == nullptr || length == 0 || length == UINT32_MAX)
        return 0;
    // The spare slot lets write == read mean empty; a full ring has write one slot behind read.
    zu_image** slots = static_cast<zu_image**>(zu_alloc(static_cast<size_t>(length) + 1, sizeof(zu_image*)));
    if (slots == nullptr) {
        std::printf("zu_init_queue(...) - Unable to allocate memory for pArrayBegin.\n");
        return 0;
    }
    queue->length = length;
    queue->begin = slots;
    queue->end = slots + length + 1;
    queue->write = slots;
    queue->read = slots;
    return 1;
}

zu_image** zu_next_next(const zu_image_queue* queue, zu_image** slot)
{
    if (queue == nullptr || slot == nullptr || queue->begin == nullptr)
        return slot;
    ++slot;
    return slot == queue->end ? queue->begin : slot;
}

int zu_push_queue(zu_image_queue* queue, zu_image* record, zu_image** dropped)
{
    if (queue == nullptr || queue->begin == nullptr || dropped == nullptr)
        return 0;
    *queue->write = record;
    queue->write = zu_next_next(queue, queue->write);
    // With length 2 (3 slots), pushing A, B and C wraps write to slot 0, where read is. A comes
    // out through dropped and read moves to slot 1, leaving B and C.
    if (queue->write == queue->read) {
        *dropped = *queue->read;
        *queue->read = nullptr;
        queue->read = zu_next_next(queue, queue->read);
    } else {
        *dropped = nullptr;
    }
    return 1;
}

uint32_t zu_size_queue(const zu_image_queue* queue)
{
    if (queue == nullptr || queue->begin == nullptr)
        return 0;
    const ptrdiff_t slots = queue->end - queue->begin;
    ptrdiff_t held = queue->write - queue->read;
    if (held < 0)
        held += slots;
    return static_cast<uint32_t>(held);
}

void zu_deinit_queue(zu_image_queue* queue)
{
    if (queue == nullptr)
        return;
    if (queue->begin != nullptr) {
        for (zu_image** slot = queue->begin; slot != queue->end; ++slot) {
            if (*slot != nullptr) {
                zu_free_image(*slot);
                zu_dealloc(*slot);
            }
        }
        zu_dealloc(queue->begin);
    }
    *queue = zu_image_queue{};
}
