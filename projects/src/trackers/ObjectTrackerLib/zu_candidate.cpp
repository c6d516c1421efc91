/*
 * Sorts candidates by ascending score in place with a max-heap. Heapify sifts down each parent
 * from count/2 to 0. Heapsort then repeatedly swaps the top to the end and sifts the shrunk heap;
 * end is an inclusive last index.
 */
#include "zu_candidate.h"

void zu_candidate_siftdown(zu_candidate* candidates, uint32_t start, uint32_t end)
{
    if (candidates == nullptr)
        return;
    uint64_t parent = start;
    for (;;) {
        // The index is 64-bit so that 2 * parent + 1 cannot wrap for any 32-bit end.
        uint64_t child = 2 * parent + 1;
        if (child > end)
            return;
        if (child + 1 <= end && candidates[child].score < candidates[child + 1].score)
            ++child;
        if (!(candidates[parent].score < candidates[child].score))
            return;
        const zu_candidate t = candidates[parent];
        candidates[parent] = candidates[child];
        candidates[child] = t;
        parent = child;
    }
}

void zu_candidate_heapify(zu_candidate* candidates, uint32_t count)
{
    if (candidates == nullptr || count < 2)
        return;
    for (uint32_t start = count / 2; start-- > 0;)
        zu_candidate_siftdown(candidates, start, count - 1);
}

void zu_candidate_heapsort(zu_candidate* candidates, uint32_t count)
{
    if (candidates == nullptr || count < 2)
        return;
    zu_candidate_heapify(candidates, count);
    for (uint32_t end = count - 1; end >= 1; --end) {
        const zu_candidate t = candidates[0];
        candidates[0] = candidates[end];
        candidates[end] = t;
        // A single element left needs no sift.
        if (end > 1)
            zu_candidate_siftdown(candidates, 0, end - 1);
        else
            break;
    }
}
