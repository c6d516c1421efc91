/*
 * Maintains a per-pixel background model of learned value distributions, one per pixel in grey
 * mode and three per pixel in colour modes 1 and 2, and scores frames against it into per-pixel
 * foreground bytes and a count. Init sets defaults and calls resize, which allocates and resets
 * the distributions. Update learns from each frame, remaking the model when the frame size
 * changes; when edge learning is on, it also learns edge directions into buffers made on first
 * use. The compare functions dispatch on colour_mode and need an initialised model of the frame's
 * size. Is_background and check_region test edges against the learned directions, and the shared
 * state is the model plus g_AvgTable and g_clock.
 */
#include "zu_background.h"

#include <cstdlib>
#include <ctime>

#include "zu_alloc.h"
#include "zu_background_kernels.h"

// Entry i holds i / 3, so the sum of three 0..255 scores maps to their mean; for example, 765 maps
// to 255.
uint16_t g_AvgTable[ZU_AVG_TABLE_SIZE];

namespace {

// Tick source for edge timestamps; zu_background_set_clock can replace it.
uint32_t (*g_clock)(void) = gettickcount;

bool buildAvgTable()
{
    for (int i = 0; i < ZU_AVG_TABLE_SIZE; ++i)
        g_AvgTable[i] = static_cast<uint16_t>(i / 3);
    return true;
}

void buildTables()
{
    zu_distribution_init();
    // The static local builds the average table only once per process, while zu_distribution_init
    // runs on every init.
    static const bool built = buildAvgTable();
    (void)built;
}

// The one release routine: every buffer that is set goes, whatever the
// colour mode says, so a mode change between init and deinit cannot leak.
void release(zu_background* bg)
{
    zu_dealloc(bg->edge_avgs);
    zu_dealloc(bg->dist_a);
    zu_dealloc(bg->dist_b);
    zu_dealloc(bg->dist_c);
    zu_dealloc(bg->edge_times);
    bg->edge_avgs = nullptr;
    bg->dist_a = nullptr;
    bg->dist_b = nullptr;
    bg->dist_c = nullptr;
    bg->edge_times = nullptr;
    bg->initialised = 0;
    bg->width = 0;
    bg->height = 0;
}

// Modes 0, 1 and 2 select the grey, compareBgr and compareLab paths.
bool validMode(int32_t mode) { return mode >= 0 && mode <= 2; }

uint32_t pixelCount(const zu_background* bg)
{
    // The product fits in 32 bits because resize refuses more than UINT32_MAX / 4 pixels.
    return bg->width * bg->height;  // bounded at resize
}

bool imageHas(const zu_image* img, uint32_t width, uint32_t height, uint32_t channels)
{
    return img != nullptr && img->data != nullptr && img->width == width && img->height == height &&
           img->channels == channels &&
           static_cast<uint64_t>(img->size) == static_cast<uint64_t>(width) * height * channels;
}

bool validFrame(const zu_image* img, uint32_t channels)
{
    return img != nullptr && img->data != nullptr && img->channels == channels && img->width != 0 && img->height != 0 &&
           static_cast<uint64_t>(img->size) == static_cast<uint64_t>(img->width) * img->height * channels;
}

// A byte count of width * height, channel count free (the output and the
// mask are "width x height bytes").
bool hasPixels(const zu_image* img, uint32_t width, uint32_t height)
{
    return img != nullptr && img->data != nullptr && img->width == width && img->height == height &&
           static_cast<uint64_t>(img->size) == static_cast<uint64_t>(width) * height;
}

// Checks shared by every comparison: a frame of the model's size and layout,
// an output and an optional mask of width x height bytes, a count.
bool compareArgsOk(const zu_background* bg, const zu_image* frame, const zu_image* mask, const zu_image* output,
                   const uint32_t* count, int32_t mode)
{
    if (bg == nullptr || !bg->initialised || count == nullptr || bg->colour_mode != mode)
        return false;
    // Mode 0 frames have one byte per pixel; the colour modes have four, of which bytes 0 to 2 are
    // used.
    const uint32_t channels = mode == 0 ? 1 : 4;
    if (!imageHas(frame, bg->width, bg->height, channels))
        return false;
    if (!hasPixels(output, bg->width, bg->height))
        return false;
    if (mask != nullptr && !hasPixels(mask, bg->width, bg->height))
        return false;
    return true;
}

// The grey path is handed whole to zu_compare_grey, with no foreground buffer and level 0.
void compareGrey(const zu_background* bg, const uint8_t* frame, const uint8_t* mask, uint8_t* out, uint32_t* count)
{
    *count = zu_compare_grey(bg->dist_a, frame, mask, out, nullptr, 0, pixelCount(bg));
}

void compareBgr(const zu_background* bg, const uint8_t* frame, const uint8_t* mask, uint8_t* out, uint32_t* count)
{
    const uint32_t n = pixelCount(bg);
    const zu_distribution* a = bg->dist_a;
    const zu_distribution* b = bg->dist_b;
    const zu_distribution* c = bg->dist_c;
    uint32_t counted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* px = frame + 4 * static_cast<size_t>(i);
        const uint32_t s0 = zu_distribution_score(&a[i], px[0]);
        const uint32_t s1 = zu_distribution_score(&b[i], px[1]);
        const uint32_t s2 = zu_distribution_score(&c[i], px[2]);
        // For example, scores 255, 255 and 200 sum to 710, the table gives 236 and the output is
        // 19; all three at 255 give 0 and no count.
        const bool fg = (s0 & s1 & s2) != 255u && (mask == nullptr || mask[i] != 0);
        // When not all three fit, the mean score is below 255: the output is >= 1.
        const uint8_t o = static_cast<uint8_t>(255u - g_AvgTable[s0 + s1 + s2]);
        out[i] = fg ? o : 0;
        counted += fg;
    }
    *count = counted;
}

void compareLab(zu_background* bg, const uint8_t* frame, const uint8_t* mask, uint8_t* out, uint32_t* count)
{
    const uint32_t n = pixelCount(bg);
    zu_distribution* a = bg->dist_a;
    zu_distribution* b = bg->dist_b;
    zu_distribution* c = bg->dist_c;

    // First pass: lightness scores, and how much of the frame departs strongly.
    uint32_t sum = 0;
    uint32_t departed = 0;
    uint32_t strong = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Masked pixels output 0 and are left out of the statistics, yet share divides by all n
        // pixels, masked ones included.
        if (mask != nullptr && mask[i] == 0) {
            out[i] = 0;
            continue;
        }
        const uint32_t sL = zu_distribution_score(&a[i], frame[4 * static_cast<size_t>(i)]);
        out[i] = static_cast<uint8_t>(sL);
        if (sL < 255u) {
            sum += 255u - sL;
            ++departed;
            strong += (255u - sL) >= 64u;
        }
    }
    const float share = static_cast<float>(strong) / static_cast<float>(n);
    const float mean = departed == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(departed);

    // Scene state: the more of the scene departs, the more the chroma decides.
    int32_t state = 0;
    uint32_t chromaDeviation = 5;
    float chromaWeight = 0.8f;
    float lightWeight = 0.2f;
    // For example, share 0.6 with mean 200 gives state 2, and share 0.3 with mean 120 gives state
    // 1.
    if ((share >= 0.7f && mean >= 153.0f) || (share >= 0.5f && mean >= 191.0f)) {
        state = 2;
        chromaDeviation = 20;
        chromaWeight = 0.9f;
        lightWeight = 0.1f;
    } else if (share >= 0.2f && mean >= 114.0f) {
        state = 1;
        chromaDeviation = 10;
    }

    uint32_t counted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0)
            continue;  // already 0
        const uint8_t* px = frame + 4 * static_cast<size_t>(i);
        // In state 0, pixels whose lightness mean lies outside 115..236 use 10; every other pixel
        // uses chromaDeviation. Both chroma minimums are rewritten on every frame, replacing what
        // set_weight put there.
        const uint32_t deviation = (state != 0 || (a[i].mean >= 115 && a[i].mean <= 236)) ? chromaDeviation : 10u;
        zu_distribution_set_min_stdev(&b[i], deviation);
        zu_distribution_set_min_stdev(&c[i], deviation);
        const uint32_t sC = zu_distribution_score(&c[i], px[2]);
        const uint32_t sB = zu_distribution_score(&b[i], px[1]);
        const uint32_t sL = out[i];

        const int32_t light = px[0];
        const float ratio = static_cast<float>(light) / static_cast<float>(a[i].mean > 1 ? a[i].mean : 1);
        const int32_t d2 = static_cast<int32_t>(px[2]) - c[i].mean;
        const int32_t d1 = static_cast<int32_t>(px[1]) - b[i].mean;
        const float chromaShift = static_cast<float>(d2 * d2 + d1 * d1);
        const int32_t off1 = std::abs(static_cast<int32_t>(px[1]) - 127);
        const int32_t off2 = std::abs(static_cast<int32_t>(px[2]) - 127);
        // For example, ratio 0.8 gives a limit of about 19.25, so chroma offsets of 3 and 3, a
        // shift of 18, pass; the pixel must also be brighter than 135 and off-neutral by at least
        // 11 in one chroma byte.
        const bool shadow = light > 135 && static_cast<float>(light) < 231.98f && ratio > 0.35f && ratio < 0.99f &&
                            chromaShift < 73.916664f - 68.333336f * ratio && (off1 >= 11 || off2 >= 11);
        if (shadow) {
            // Shadow pixels output 0 and are not counted.
            out[i] = 0;
            continue;
        }
        if ((sC & sL & sB) < 255u) {
            const uint32_t chroma = sB < sC ? sB : sC;
            // For example, in state 0 a chroma score of 100 and sL of 200 give fit 120 and output
            // 135.
            const float fit = static_cast<float>(chroma) * chromaWeight + static_cast<float>(sL) * lightWeight;
            const uint8_t o = static_cast<uint8_t>(255.0f - fit);
            out[i] = o;
            // Count what shows, so the count matches the non-zero output.
            counted += o != 0;
        } else {
            out[i] = 0;
        }
    }
    *count = counted;
}

bool similarDirection(uint32_t direction, float average)
{
    const int32_t d = static_cast<int32_t>(direction) - static_cast<int32_t>(average);
    const int32_t magnitude = d < 0 ? -d : d;
    // The unsigned wrap makes this true when the difference is under 30 or over 330; for example,
    // 350 and 5 differ by 345, which is true, while 40 and 10 differ by 30, which is false.
    return static_cast<uint32_t>(magnitude - 30) > 300u;
}

// Population mean and variance of one byte of the pixels of a box.
void boxStats(const zu_image* colour, const zu_bbox* box, uint32_t channel, float* mean, float* variance)
{
    // The caller must pass a non-empty box inside the image; the mean comes first, then the
    // squared deviations in a second pass.
    const uint64_t count = static_cast<uint64_t>(box->width) * box->height;
    double sum = 0.0;
    for (uint32_t r = 0; r < box->height; ++r) {
        const uint8_t* row = colour->data + (static_cast<size_t>(box->y + r) * colour->width + box->x) * 4;
        for (uint32_t col = 0; col < box->width; ++col)
            sum += row[4 * static_cast<size_t>(col) + channel];
    }
    const double m = sum / static_cast<double>(count);
    double squares = 0.0;
    for (uint32_t r = 0; r < box->height; ++r) {
        const uint8_t* row = colour->data + (static_cast<size_t>(box->y + r) * colour->width + box->x) * 4;
        for (uint32_t col = 0; col < box->width; ++col) {
            const double d = row[4 * static_cast<size_t>(col) + channel] - m;
            squares += d * d;
        }
    }
    *mean = static_cast<float>(m);
    *variance = static_cast<float>(squares / static_cast<double>(count));
}

bool boxInside(const zu_bbox* box, uint32_t width, uint32_t height)
{
    // Subtraction instead of addition keeps the test from overflowing; for example, at width 100 a
    // box at x 90 may be 10 wide but not 11.
    return box->x <= width && box->width <= width - box->x && box->y <= height && box->height <= height - box->y;
}

bool weightInRange(float weight) { return weight >= 0.0f && weight <= 1.0f; }

// Makes the edge buffers when they are missing: zeroed, with the weight the
// per-pixel averages would carry had they been made at resize (the stored
// weight when it is in range; a model whose stored weight left the range
// after resize got its buffers at that moment, see set_weight).
bool ensureEdges(zu_background* bg)
{
    if (bg->edge_avgs != nullptr)
        return true;
    const uint32_t n = pixelCount(bg);
    bg->edge_avgs = static_cast<zu_running_avg*>(zu_alloc(n, sizeof(zu_running_avg)));
    bg->edge_times = static_cast<uint32_t*>(zu_alloc(n, sizeof(uint32_t)));
    if (bg->edge_avgs == nullptr || bg->edge_times == nullptr) {
        zu_dealloc(bg->edge_avgs);
        zu_dealloc(bg->edge_times);
        bg->edge_avgs = nullptr;
        bg->edge_times = nullptr;
        return false;
    }
    // With an out-of-range stored weight, the fresh averages keep whatever weight zu_alloc left
    // them.
    if (weightInRange(bg->weight)) {
        for (uint32_t i = 0; i < n; ++i)
            zu_running_avg_set_weight(&bg->edge_avgs[i], bg->weight);
    }
    return true;
}

// A pixel's learned edge direction; 0 (none) while the buffers are missing.
float edgeValue(const zu_background* bg, size_t i) { return bg->edge_avgs != nullptr ? bg->edge_avgs[i].value : 0.0f; }

// Learns the direction of strong edges from the grey frame; shared by update
// and update_edges. The frame has the model's size.
int learnEdges(zu_background* bg, const zu_image* grey, const uint8_t* mask)
{
    if (!ensureEdges(bg))
        return 0;
    const uint32_t n = pixelCount(bg);
    zu_magnitude* gradients = static_cast<zu_magnitude*>(zu_alloc(n, sizeof(zu_magnitude)));
    if (gradients == nullptr)
        return 0;
    if (!zu_sobel_image(grey, gradients)) {
        zu_dealloc(gradients);
        return 0;
    }
    const uint32_t now = g_clock();
    for (uint32_t i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0)
            continue;
        const int32_t gx = gradients[i].x;
        const int32_t gy = gradients[i].y;
        zu_running_avg* avg = &bg->edge_avgs[i];
        // Only strong gradients, with |gx| + |gy| above 200, teach a direction; a value of 0 means
        // none yet, so the first one is stored directly.
        if (std::abs(gx) + std::abs(gy) > 200) {
            const float direction = static_cast<float>(zu_unwrap(gx, gy));
            if (avg->value == 0.0f)
                avg->value = direction;
            else
                zu_running_avg_sample(avg, direction);
            bg->edge_times[i] = now;
        } else if (now - bg->edge_times[i] > 2000u) {  // wraps with the tick
            avg->value = 0.0f;
        }
    }
    zu_dealloc(gradients);
    return 1;
}

}  // namespace

uint32_t gettickcount(void)
{
    timespec ts{};
    // A failed clock read gives tick 0.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    // Milliseconds are truncated to 32 bits, so the tick wraps.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void zu_background_set_clock(uint32_t (*clock)(void)) { g_clock = clock != nullptr ? clock : gettickcount; }

int zu_background_init(zu_background* bg, uint32_t width, uint32_t height, int32_t colourMode)
{
    if (bg == nullptr || !validMode(colourMode))
        return 0;
    // Releasing first lets a model be initialised again without leaking; the weight returns to 0.1
    // and edge learning is switched off.
    release(bg);
    buildTables();
    bg->weight = 0.1f;
    bg->edge_learning = 0;
    bg->colour_mode = colourMode;
    return zu_background_resize(bg, width, height);
}

int zu_background_resize(zu_background* bg, uint32_t width, uint32_t height)
{
    if (bg == nullptr)
        return 0;
    // Every resize discards the learned model, and a failed resize leaves it released and
    // uninitialised.
    release(bg);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // The pixel count must fit the 32-bit indices of the loops.
    if (pixels == 0 || pixels > UINT32_MAX / 4)
        return 0;
    const size_t n = static_cast<size_t>(pixels);
    bg->dist_a = static_cast<zu_distribution*>(zu_alloc(n, sizeof(zu_distribution)));
    bool ok = bg->dist_a != nullptr;
    // The colour modes need three distributions per pixel; grey needs one.
    if (ok && bg->colour_mode > 0) {
        bg->dist_b = static_cast<zu_distribution*>(zu_alloc(n, sizeof(zu_distribution)));
        bg->dist_c = static_cast<zu_distribution*>(zu_alloc(n, sizeof(zu_distribution)));
        ok = bg->dist_b != nullptr && bg->dist_c != nullptr;
    }
    // The edge buffers (about 1.5 MB at 320x240) come with the first use of
    // edge learning, which the camera programs never switch on.
    if (!ok) {
        release(bg);
        return 0;
    }
    bg->width = width;
    bg->height = height;
    for (size_t i = 0; i < n; ++i) {
        zu_distribution_reset(&bg->dist_a[i]);
        if (bg->dist_b != nullptr) {
            zu_distribution_reset(&bg->dist_b[i]);
            zu_distribution_reset(&bg->dist_c[i]);
        }
    }
    bg->initialised = 1;
    // Reapplying the stored weight sets the distribution weights and minimum deviations after the
    // resets.
    zu_background_set_weight(bg, bg->weight);
    return 1;
}

void zu_background_deinit(zu_background* bg)
{
    if (bg != nullptr)
        release(bg);
}

int zu_background_set_weight(zu_background* bg, float weight)
{
    if (bg == nullptr)
        return 0;
    // An uninitialised model only records the weight.
    const uint32_t n = bg->initialised ? pixelCount(bg) : 0;
    // Chroma distributions get a minimum deviation of 5 in mode 2 and 15 in mode 1; lightness
    // always gets 15.
    const uint32_t chromaDeviation = bg->colour_mode == 2 ? 5 : 15;
    const bool inRange = weightInRange(weight);
    // Missing edge buffers stand for averages carrying the stored weight; a
    // weight out of range must leave them as they are, so they are made now.
    if (n != 0 && !inRange && weightInRange(bg->weight))
        ensureEdges(bg);
    for (uint32_t i = 0; i < n; ++i) {
        if (inRange) {
            if (bg->edge_avgs != nullptr)
                zu_running_avg_set_weight(&bg->edge_avgs[i], weight);
            zu_distribution_set_weight(&bg->dist_a[i], weight);
        }
        zu_distribution_set_min_stdev(&bg->dist_a[i], 15);
        if (bg->dist_b != nullptr) {
            if (inRange) {
                zu_distribution_set_weight(&bg->dist_b[i], weight);
                zu_distribution_set_weight(&bg->dist_c[i], weight);
            }
            zu_distribution_set_min_stdev(&bg->dist_b[i], chromaDeviation);
            zu_distribution_set_min_stdev(&bg->dist_c[i], chromaDeviation);
        }
    }
    // An out-of-range weight is still stored, so buffers made later by ensureEdges will not carry
    // it.
    bg->weight = weight;
    return 1;
}

int zu_background_compare(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t ignored,
                          zu_image* output, uint32_t* count)
{
    if (bg == nullptr)
        return 0;
    switch (bg->colour_mode) {
    case 0:
        if (!compareArgsOk(bg, frame, mask, output, count, 0))
            return 0;
        compareGrey(bg, frame->data, mask != nullptr ? mask->data : nullptr, output->data, count);
        return 1;
    case 1:
        // Mode 1 goes through the public BGR entry, which does its own checks.
        return zu_background_compare_bgr(bg, frame, mask, ignored, output, count);
    case 2:
        if (!compareArgsOk(bg, frame, mask, output, count, 2))
            return 0;
        compareLab(bg, frame->data, mask != nullptr ? mask->data : nullptr, output->data, count);
        return 1;
    default:
        return 0;
    }
}

int zu_background_compare_threshold(zu_background* bg, const zu_image* frame, const zu_image* mask,
                                    const uint8_t* table, zu_image* output, zu_image* foreground, uint32_t* count)
{
    // The foreground and output must be distinct single-channel buffers.
    if (bg == nullptr || table == nullptr || !hasPixels(foreground, bg->width, bg->height) ||
        foreground->channels != 1 || output == nullptr || output->channels != 1 || foreground->data == output->data)
        return 0;
    const int32_t level = zu_threshold_level(table);
    // In colour modes, or when the table yields a negative level, a full comparison is followed by
    // table thresholding; otherwise the grey comparison and threshold run in one zu_compare_grey
    // pass.
    if (bg->colour_mode != 0 || level < 0) {
        if (!zu_background_compare(bg, frame, mask, 0, output, count))
            return 0;
        return zu_threshold_gray(table, 256, output, foreground);
    }
    if (!compareArgsOk(bg, frame, mask, output, count, 0))
        return 0;
    *count = zu_compare_grey(bg->dist_a, frame->data, mask != nullptr ? mask->data : nullptr, output->data,
                             foreground->data, static_cast<uint32_t>(level), pixelCount(bg));
    return 1;
}

int zu_background_compare_bgr(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t, zu_image* output,
                              uint32_t* count)
{
    if (!compareArgsOk(bg, frame, mask, output, count, 1))
        return 0;
    compareBgr(bg, frame->data, mask != nullptr ? mask->data : nullptr, output->data, count);
    return 1;
}

void zu_background_compare_lab(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t,
                               zu_image* output, uint32_t* count)
{
    // Failure is silent, because this entry returns nothing.
    if (!compareArgsOk(bg, frame, mask, output, count, 2))
        return;
    compareLab(bg, frame->data, mask != nullptr ? mask->data : nullptr, output->data, count);
}

int zu_background_update(zu_background* bg, const zu_image* grey, const zu_image* colour, const uint8_t* mask)
{
    // A mask is required for every update.
    if (bg == nullptr || mask == nullptr || !validMode(bg->colour_mode))
        return 0;
    if (bg->edge_learning != 0 && !validFrame(grey, 1))
        return 0;
    if (bg->colour_mode > 0) {
        if (!validFrame(colour, 4))
            return 0;
        // In colour modes the grey frame is optional, but when given it must match the colour
        // frame's size.
        if (grey != nullptr && (grey->width != colour->width || grey->height != colour->height))
            return 0;
    } else if (!validFrame(grey, 1)) {
        return 0;
    }
    const zu_image* sizer = grey != nullptr ? grey : colour;
    const uint32_t width = sizer->width;
    const uint32_t height = sizer->height;
    // Frames smaller than 4 x 4 are refused.
    if (width <= 3 || height <= 3)
        return 0;
    // A change of frame size remakes the model, and all learning is lost.
    if (!bg->initialised || width != bg->width || height != bg->height) {
        if (!zu_background_resize(bg, width, height))
            return 0;
    }
    // Edges are learned before the distributions; when that fails, the distributions learn nothing
    // from this frame.
    if (bg->edge_learning != 0 && !learnEdges(bg, grey, mask))
        return 0;

    const uint32_t n = pixelCount(bg);
    if (bg->colour_mode == 0) {
        zu_learn_channel(bg->dist_a, grey->data, 1, 0, mask, n);
    } else {
        // Bytes 2, 1 and 0 feed dist_c, dist_b and dist_a, in that order.
        zu_learn_channel(bg->dist_c, colour->data, 4, 2, mask, n);
        zu_learn_channel(bg->dist_b, colour->data, 4, 1, mask, n);
        zu_learn_channel(bg->dist_a, colour->data, 4, 0, mask, n);
    }
    return 1;
}

void zu_background_reset_region(zu_background* bg, const zu_bbox* box)
{
    // The region check also rejects a null model before initialised is read.
    if (!zu_background_valid_region(bg, box) || !bg->initialised)
        return;
    for (uint32_t r = 0; r < box->height; ++r) {
        const size_t start = static_cast<size_t>(box->y + r) * bg->width + box->x;
        for (uint32_t col = 0; col < box->width; ++col) {
            bg->dist_a[start + col].unlearned = 255;
            if (bg->colour_mode != 0 && bg->dist_b != nullptr) {
                bg->dist_b[start + col].unlearned = 255;
                bg->dist_c[start + col].unlearned = 255;
            }
        }
    }
}

int zu_background_valid_region(const zu_background* bg, const zu_bbox* box)
{
    if (bg == nullptr || box == nullptr)
        return 0;
    return boxInside(box, bg->width, bg->height) ? 1 : 0;
}

int zu_background_update_edges(zu_background* bg, const zu_image* grey, const uint8_t* mask)
{
    if (bg == nullptr || !bg->initialised || !imageHas(grey, bg->width, bg->height, 1))
        return 0;
    return learnEdges(bg, grey, mask);
}

int zu_background_check_region(const zu_background* bg, uint32_t angle, int32_t x, int32_t y, int32_t radius)
{
    if (bg == nullptr || !bg->initialised)
        return 0;
    const int64_t left = static_cast<int64_t>(x) - radius;
    const int64_t top = static_cast<int64_t>(y) - radius;
    const int64_t right = static_cast<int64_t>(x) + radius;
    const int64_t bottom = static_cast<int64_t>(y) + radius;
    const int64_t c0 = left < 0 ? 0 : left;
    const int64_t r0 = top < 0 ? 0 : top;
    const int64_t c1 = right < bg->width ? right : bg->width;
    // The window is half-open: x 10 with radius 2 scans columns 8 to 11. Missing edge buffers read
    // as 0, so the answer is then always 0.
    const int64_t r1 = bottom < bg->height ? bottom : bg->height;
    for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
            const float avg = edgeValue(bg, static_cast<size_t>(r) * bg->width + static_cast<size_t>(c));
            if (avg != 0.0f && similarDirection(angle, avg))
                return 1;
        }
    }
    return 0;
}

int zu_background_check_varmean(const zu_image* colour, const zu_bbox* box, int32_t mode)
{
    if (box == nullptr || !validFrame(colour, 4) || box->width == 0 || box->height == 0 ||
        !boxInside(box, colour->width, colour->height))
        return 0;
    float mean0, mean1, mean2, var0, var1, var2;
    boxStats(colour, box, 0, &mean0, &var0);
    boxStats(colour, box, 1, &mean1, &var1);
    boxStats(colour, box, 2, &mean2, &var2);
    // A box of low variance that is bright enough counts as background outright; mode 2 has
    // stricter chroma limits and a lower lightness floor.
    if (mode == 2)
        return (var2 < 100.0f && var1 < 100.0f && mean0 > 30.747f && var0 < 625.0f) ? 1 : 0;
    return (var2 < 625.0f && var1 < 625.0f && (mean0 > 50.0f || mean1 > 50.0f || mean2 > 50.0f) && var0 < 625.0f) ? 1
                                                                                                                  : 0;
}

int zu_background_is_background(const zu_background* bg, const zu_image* colour, const zu_image* grey,
                                const zu_image* mask, const zu_bbox* box, int32_t radius, int32_t mode, float* result)
{
    if (box == nullptr || bg == nullptr || result == nullptr || !validFrame(colour, 4) || !validFrame(grey, 1))
        return 0;
    if (zu_background_check_varmean(colour, box, mode)) {
        *result = 1.0f;
        return 1;
    }
    // Twice the radius must be smaller than the box's width and height.
    if (radius < 0 || 2 * static_cast<int64_t>(radius) >= box->width ||
        2 * static_cast<int64_t>(radius) >= box->height || !boxInside(box, grey->width, grey->height) ||
        !bg->initialised)
        return 0;

    zu_image crop{};
    if (!zu_init_image(&crop, box->width, box->height, 1))
        return 0;
    zu_magnitude* gradients =
        static_cast<zu_magnitude*>(zu_alloc(static_cast<size_t>(box->width) * box->height, sizeof(zu_magnitude)));
    if (gradients == nullptr || !zu_crop_image(grey, box->x, box->y, &crop) || !zu_sobel_image(&crop, gradients)) {
        zu_dealloc(gradients);
        zu_free_image(&crop);
        return 0;
    }
    // An even radius becomes odd; for example, 4 becomes 5, half is 2 and the window runs from X-2
    // to X+1.
    if (radius % 2 == 0)
        ++radius;

    uint32_t strong = 0;
    uint32_t matches = 0;
    const int64_t half = radius / 2;
    for (uint32_t r = 0; r < box->height; ++r) {
        for (uint32_t c = 0; c < box->width; ++c) {
            const zu_magnitude g = gradients[static_cast<size_t>(r) * box->width + c];
            if (std::abs(g.x) + std::abs(g.y) <= 200)
                continue;
            const uint32_t direction = zu_unwrap(g.x, g.y);
            const uint64_t X = static_cast<uint64_t>(box->x) + c;
            const uint64_t Y = static_cast<uint64_t>(box->y) + r;
            // At radius 1 the mask is ignored and only the pixel itself is compared, without the
            // non-zero test that the window case uses.
            if (radius == 1) {
                ++strong;
                if (X < bg->width && Y < bg->height &&
                    similarDirection(direction, edgeValue(bg, static_cast<size_t>(Y) * bg->width + X)))
                    ++matches;
                continue;
            }
            if (mask != nullptr) {
                if (mask->data == nullptr || mask->channels != 1 || X >= mask->width || Y >= mask->height ||
                    mask->data[static_cast<size_t>(Y) * mask->width + X] == 0)
                    continue;
            }
            ++strong;
            const int64_t c0 = static_cast<int64_t>(X) - half < 0 ? 0 : static_cast<int64_t>(X) - half;
            const int64_t r0 = static_cast<int64_t>(Y) - half < 0 ? 0 : static_cast<int64_t>(Y) - half;
            const int64_t c1 = static_cast<int64_t>(X) + half < bg->width ? static_cast<int64_t>(X) + half : bg->width;
            const int64_t r1 =
                static_cast<int64_t>(Y) + half < bg->height ? static_cast<int64_t>(Y) + half : bg->height;
            bool found = false;
            for (int64_t wr = r0; wr < r1 && !found; ++wr) {
                for (int64_t wc = c0; wc < c1; ++wc) {
                    const float avg = edgeValue(bg, static_cast<size_t>(wr) * bg->width + static_cast<size_t>(wc));
                    if (avg != 0.0f && similarDirection(direction, avg)) {
                        found = true;
                        break;
                    }
                }
            }
            matches += found;
        }
    }
    zu_dealloc(gradients);
    zu_free_image(&crop);
    *result = strong < 10 ? 1.0f : static_cast<float>(matches) / static_cast<float>(strong);
    return 1;
}

int zu_background_compare_shadows(const zu_background* bg, const zu_image* colour, const zu_image* mask,
                                  zu_image* output)
{
    // Only colour mode 1 is handled.
    if (bg == nullptr || !bg->initialised || bg->colour_mode != 1 || !imageHas(colour, bg->width, bg->height, 4) ||
        !hasPixels(output, bg->width, bg->height) || (mask != nullptr && !hasPixels(mask, bg->width, bg->height)))
        return 0;
    const uint32_t n = pixelCount(bg);
    for (uint32_t i = 0; i < n; ++i) {
        // Pixels start at 255 and stay there when masked or when they fail the darkening test.
        output->data[i] = 255;
        if (mask != nullptr && mask->data[i] == 0)
            continue;
        const uint8_t* px = colour->data + 4 * static_cast<size_t>(i);
        const int32_t meanA = bg->dist_a[i].mean;
        const int32_t meanB = bg->dist_b[i].mean;
        const int32_t meanC = bg->dist_c[i].mean;
        // Every channel must be above 16 and darker than its learned mean, so every ratio lies
        // below 1 and no mean is 0.
        if (px[0] <= 16 || px[1] <= 16 || px[2] <= 16 || px[2] >= meanC || px[1] >= meanB || px[0] >= meanA)
            continue;
        const float r2 = static_cast<float>(px[2]) / static_cast<float>(meanC);
        const float r1 = static_cast<float>(px[1]) / static_cast<float>(meanB);
        const float r0 = static_cast<float>(px[0]) / static_cast<float>(meanA);
        // For example, ratios 0.5, 0.52 and 0.5 give a tolerance of about 0.0507 and d21 = d10 =
        // 0.02, so the output is about 154.
        const float tolerance = (r1 + r0 + r2) / 3.0f * 0.1f;
        const float d21 = r2 > r1 ? r2 - r1 : r1 - r2;
        const float d10 = r1 > r0 ? r1 - r0 : r0 - r1;
        if (d21 >= d10 && d21 < tolerance)
            output->data[i] = static_cast<uint8_t>((1.0f - d21 / tolerance) * 255.0f);
        else if (d10 < tolerance)
            output->data[i] = static_cast<uint8_t>((1.0f - d10 / tolerance) * 255.0f);
    }
    return 1;
}

int zu_background_rgb_to_gray(const zu_image* colour, zu_image* grey)
{
    if (!validFrame(colour, 4) || !imageHas(grey, colour->width, colour->height, 1))
        return 0;
    const uint32_t n = colour->width * colour->height;
    const uint8_t* src = colour->data;
    uint8_t* dst = grey->data;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = src + 4 * static_cast<size_t>(i);
        // Bytes 0, 1 and 2 weigh 11, 59 and 30 per hundred; for example, (100, 200, 50) gives 144.
        dst[i] = static_cast<uint8_t>((11u * p[0] + 59u * p[1] + 30u * p[2]) / 100u);
    }
    return 1;
}

int zu_background_varmean(const uint8_t* bytes, uint32_t count, float* variance, float* mean)
{
    if (bytes == nullptr || count == 0 || variance == nullptr || mean == nullptr)
        return 0;
    // Both the sum and the squared deviations accumulate in float.
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += bytes[i];
    const float m = sum / static_cast<float>(count);
    float squares = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float d = static_cast<float>(bytes[i]) - m;
        squares += d * d;
    }
    *mean = m;
    *variance = squares / static_cast<float>(count);
    return 1;
}

float zu_background_square(float x) { return x * x; }
