#include "zu_conncomp.h"

#include <cstdio>
#include <cstring>

#include "zu_alloc.h"

namespace {

bool maskUsable(const zu_image* mask)
{
    return mask != nullptr && mask->data != nullptr && mask->width != 0 && mask->height != 0 && mask->channels == 1 &&
           static_cast<uint64_t>(mask->size) == static_cast<uint64_t>(mask->width) * mask->height;
}

bool kernelUsable(const zu_kernel* kernel)
{
    return kernel != nullptr && kernel->cells != nullptr && kernel->width == 2 * kernel->half_width + 1 &&
           kernel->height == 2 * kernel->half_height + 1;
}

bool zeroWord(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word == 0;
}

}  // namespace

int zu_conncomp_init(uint32_t capacity, zu_conncomp* state)
{
    if (state == nullptr)
        return 0;
    *state = zu_conncomp{};
    zu_label_graph* graph = static_cast<zu_label_graph*>(zu_alloc(1, sizeof(zu_label_graph)));
    if (graph == nullptr) {
        std::printf("zu_conncomp_init(...) - Unable to allocate memory for g_pGraph.\n");
        return 0;
    }
    // Without its arrays the graph could add no label and every frame would
    // "succeed" with no blobs: refuse instead.
    if (!zu_init_graph(graph, capacity)) {
        zu_dealloc(graph);
        return 0;
    }
    state->graph = graph;
    return 1;
}

void zu_conncomp_deinit(zu_conncomp* state)
{
    if (state == nullptr)
        return;
    if (state->graph != nullptr) {
        zu_free_graph(state->graph);
        zu_dealloc(state->graph);
    }
    zu_dealloc(state->labels);
    *state = zu_conncomp{};
    // The blob records waiting for reuse go with the labelling state.
    zu_release_vertex_pool();
}

int zu_label_image(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel)
{
    if (!maskUsable(mask) || state == nullptr || state->graph == nullptr || !kernelUsable(kernel))
        return 0;
    const uint32_t width = mask->width;
    const uint32_t height = mask->height;
    const uint32_t kw = kernel->width;
    const uint32_t hw = kernel->half_width;
    const uint32_t hh = kernel->half_height;
    // Padded so that every window lies inside: W + kw - 1 columns, H + hh rows.
    const uint64_t stride64 = static_cast<uint64_t>(width) + kw - 1;
    const uint64_t cells64 = stride64 * (static_cast<uint64_t>(height) + hh);
    if (cells64 > UINT32_MAX / 2) {
        std::printf("zu_label_image(...) - Unable to allocate memory for g_pLabelImg.\n");
        return 0;
    }
    const size_t stride = static_cast<size_t>(stride64);
    const uint32_t cells = static_cast<uint32_t>(cells64);
    if (state->labels == nullptr || state->label_cells != cells) {
        zu_dealloc(state->labels);
        state->label_cells = 0;
        state->labels = static_cast<int16_t*>(zu_alloc(cells, sizeof(int16_t)));
        if (state->labels == nullptr) {
            std::printf("zu_label_image(...) - Unable to allocate memory for g_pLabelImg.\n");
            return 0;
        }
        state->label_cells = cells;
        state->dirty_begin = 0;
        state->dirty_end = cells;
    }
    int16_t* labels = state->labels;
    // Every cell -1: only the span the last call wrote can hold anything else.
    if (state->dirty_end > cells || state->dirty_begin > cells) {
        // A span that does not fit this buffer: reset all of it.
        state->dirty_begin = 0;
        state->dirty_end = cells;
    }
    if (state->dirty_begin < state->dirty_end)
        std::memset(labels + state->dirty_begin, 0xFF,
                    static_cast<size_t>(state->dirty_end - state->dirty_begin) * sizeof(int16_t));
    state->dirty_begin = cells;
    state->dirty_end = 0;

    zu_label_graph* graph = state->graph;
    const int16_t* kernelCells = kernel->cells;
    const bool skipZeros = value >= 1;  // a zero byte is then never foreground
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* maskRow = mask->data + static_cast<size_t>(y) * width;
        // Window row r of pixel x starts at cell (y + r) * stride + x.
        int16_t* windowTop = labels + static_cast<size_t>(y) * stride;
        int16_t* ownRow = labels + (static_cast<size_t>(y) + hh) * stride + hw;
        for (uint32_t x = 0; x < width; ++x) {
            // Most of a mask is background: step over eight zero bytes at a time.
            if (skipZeros) {
                while (x + 8 <= width && zeroWord(maskRow + x))
                    x += 8;
                if (x >= width)
                    break;
            }
            if (maskRow[x] < value)
                continue;
            int32_t candidate = -1;
            int32_t label = -1;
            for (uint32_t r = 0; r <= hh && label < 0; ++r) {
                const int16_t* window = windowTop + r * stride + x;
                const int16_t* kernelRow = kernelCells + static_cast<size_t>(r) * kw;
                for (uint32_t c = 0; c < kw; ++c) {
                    const int32_t other = window[c];
                    if (kernelRow[c] != 0 || other < 0)
                        continue;
                    if (candidate < 0) {
                        candidate = other;
                    } else if (other != candidate) {
                        // Only this one pair is linked for this pixel; it takes the later label.
                        if (!zu_link_labels(graph, static_cast<uint32_t>(other), static_cast<uint32_t>(candidate)))
                            return 0;
                        label = other;
                        break;
                    }
                }
            }
            if (label < 0)
                label = candidate;
            if (label < 0) {
                if (graph->count >= ZU_MAX_LABELS)
                    return 0;
                const zu_vertex box{static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0, 0.0f, nullptr};
                const int32_t added = zu_add_vertex(graph, &box);
                if (added < 0)
                    continue;  // out of memory: the pixel stays unlabelled
                ownRow[x] = static_cast<int16_t>(added);
            } else {
                ownRow[x] = static_cast<int16_t>(label);
                zu_grow_box(&graph->vertices[label], static_cast<int32_t>(x), static_cast<int32_t>(y));
            }
            // Cells are written in rising order: the first one opens the span.
            const uint32_t cell = static_cast<uint32_t>(ownRow + x - labels);
            if (state->dirty_begin > cell)
                state->dirty_begin = cell;
            state->dirty_end = cell + 1;
        }
    }
    return 1;
}

int zu_conncomp_process(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel,
                        zu_vertex** list, uint32_t* count)
{
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (mask == nullptr || mask->width == 0 || mask->height == 0 || mask->data == nullptr)
        return 0;
    if (state == nullptr || state->graph == nullptr || list == nullptr || count == nullptr)
        return 0;
    zu_clear_graph(state->graph);
    if (!zu_label_image(mask, value, state, kernel)) {
        std::printf("zu_conncomp_process(...) - Unable to label image.\n");
        return 0;
    }
    if (!zu_resolve_graph(state->graph, list, count)) {
        std::printf("zu_conncomp_process(...) - Unable to resolve graph.\n");
        return 0;
    }
    return 1;
}
