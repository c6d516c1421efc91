/*
 * Runs the detection steps that follow the foreground mask. zu_blobs_init_detector picks the
 * labelling kernel from the minimum size, and zu_blobs_clean reshapes the mask in place.
 * zu_blobs_find then labels that mask with the same detector's connected-components state and
 * kernel, drops undersized blobs and scores the rest against the difference image.
 */
#include "zu_blobs.h"

#include "zu_conncomp.h"

namespace {

// A blob counts as moving when the differencing marked more than this many
// pixels of its box and more than this share of it.
const uint32_t kMinChanged = 9;
const float kMinChangedShare = 0.15f;

// Without a difference image every blob scores 1.0. Both tests are strict: 10 changed pixels
// covering 0.2 of the box give 1.0, while 9 changed pixels give 0.0 whatever the share.
float confidence(const zu_vertex* blob, const zu_image* difference)
{
    if (difference == nullptr)
        return 1.0f;
    zu_bbox box;
    uint32_t changed = 0;
    // This stays -1 when the box cannot be taken, so such a blob scores 0.0.
    float share = -1.0f;
    if (zu_vertex_bbox(blob, &box))
        share = zu_image_count(&box, difference, 1, &changed);
    return changed > kMinChanged && share > kMinChangedShare ? 1.0f : 0.0f;
}

}  // namespace

int zu_blobs_init_detector(uint32_t minWidth, uint32_t minHeight, zu_detection* det)
{
    // With the defaults 5 x 11 neither minimum exceeds 11, so the kernel is 5 x 5.
    const uint32_t kernel = minWidth > ZU_BLOBS_SMALL_SIZE || minHeight > ZU_BLOBS_SMALL_SIZE ? 11 : 5;
    return zu_detection_init(0.5f, kernel, kernel, 0, 4, det) && zu_set_skip_imageq_len(1, det);
}

int zu_blobs_clean(zu_image* mask, zu_image* work, int32_t mode, uint32_t minWidth, uint32_t minHeight)
{
    if (mode <= ZU_BLOBS_MODE_DIFFERENCING)
        return zu_erode_image(mask, mask, work) && zu_dilate_image(mask, mask, work);
    if (minWidth <= ZU_BLOBS_SMALL_SIZE && minHeight <= ZU_BLOBS_SMALL_SIZE)
        return zu_dilate_image(mask, mask, work) && zu_erode_image(mask, mask, work) &&
               zu_erode_image(mask, mask, work) && zu_dilate_image(mask, mask, work);
    return zu_erode_image(mask, mask, work) && zu_dilate_image(mask, mask, work) && zu_dilate_image(mask, mask, work) &&
           zu_erode_image(mask, mask, work);
}

int zu_blobs_find(const zu_image* mask, const zu_image* difference, uint32_t minWidth, uint32_t minHeight,
                  zu_detection* det, zu_vertex** blobs, uint32_t* count)
{
    if (blobs == nullptr || count == nullptr)
        return 0;
    *blobs = nullptr;
    *count = 0;
    if (det == nullptr || !zu_conncomp_process(mask, 255, &det->conncomp, &det->kernel, blobs, count)) {
        zu_free_vertices(blobs);
        *count = 0;
        return 0;
    }
    zu_vertex** link = blobs;
    while (*link != nullptr) {
        zu_vertex* blob = *link;
        if (static_cast<uint32_t>(blob->width) < minWidth || static_cast<uint32_t>(blob->height) < minHeight) {
            *link = blob->next;
            // The blob is detached first so that the free takes only this record and not the rest
            // of the list.
            blob->next = nullptr;
            zu_free_vertices(&blob);
            --*count;
            continue;
        }
        blob->confidence = confidence(blob, difference);
        link = &blob->next;
    }
    return 1;
}
