// Connected components and the label graph.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_conncomp.h"
#include "zu_core_test_util.h"

using zucoretest::Image;

namespace {

// A blob as the list gives it: width and height are inclusive extents, so a single pixel is 0 x 0.
struct Blob {
    int32_t x, y, w, h;
    bool operator==(const Blob& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& os, const Blob& b)
{
    return os << "{" << b.x << "," << b.y << "," << b.w << "," << b.h << "}";
}

// Copies the linked list in list order, so comparisons also check the order of the blobs.
std::vector<Blob> toBlobs(zu_vertex* list)
{
    std::vector<Blob> out;
    for (zu_vertex* v = list; v != nullptr; v = v->next)
        out.push_back({v->x, v->y, v->width, v->height});
    return out;
}

// A state and kernel as the pipeline uses them.
class Components : public ::testing::Test {
protected:
    // Each test starts with a 5 x 5 kernel of type 0.
    void SetUp() override { useKernel(5, 5, 0); }
    void TearDown() override
    {
        zu_free_vertices(&list);
        zu_free_kernel(&kernel);
        zu_conncomp_deinit(&state);
    }
    // Frees the previous kernel before making a new one; the state is made only on the first call,
    // so a later kernel change keeps the same state and its label buffers.
    void useKernel(uint32_t w, uint32_t h, uint32_t type)
    {
        zu_free_kernel(&kernel);
        ASSERT_EQ(1, zu_init_kernel(&kernel, w, h, type));
        if (state.graph == nullptr) {
            ASSERT_EQ(1, zu_conncomp_init(64, &state));
        }
    }
    // Frees the previous list first, seeds the count with a value no test expects, labels pixels
    // of 255 and upward, and checks that the count matches the list length.
    std::vector<Blob> run(const Image& mask, int expectedAnswer = 1)
    {
        zu_free_vertices(&list);
        count = 999;
        EXPECT_EQ(expectedAnswer, zu_conncomp_process(&mask.img, 255, &state, &kernel, &list, &count));
        std::vector<Blob> blobs = toBlobs(list);
        EXPECT_EQ(blobs.size(), count);
        return blobs;
    }

    zu_conncomp state{};
    zu_kernel kernel{};
    zu_vertex* list = nullptr;
    uint32_t count = 0;
};

TEST_F(Components, EmptyMaskGivesNoBlobs)
{
    Image mask(40, 30, 1);
    EXPECT_TRUE(run(mask).empty());
    // No blob means no list at all and a count of zero, not an empty record.
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count);
}

TEST_F(Components, BoxesUseInclusiveExtents)
{
    struct Case {
        const char* name;
        std::vector<std::array<uint32_t, 4>> rects;
        std::vector<Blob> expected;
    };
    const Case cases[] = {
        {"single pixel", {{7, 3, 1, 1}}, {{7, 3, 0, 0}}},
        {"filled rectangle", {{10, 20, 20, 20}}, {{10, 20, 19, 19}}},
        {"gap of one joins", {{10, 10, 1, 1}, {12, 10, 1, 1}}, {{10, 10, 2, 0}}},
        {"gap of two splits", {{10, 10, 1, 1}, {13, 10, 1, 1}}, {{10, 10, 0, 0}, {13, 10, 0, 0}}},
        {"rows two apart join", {{10, 10, 1, 1}, {10, 12, 1, 1}}, {{10, 10, 0, 2}}},
        {"rows three apart split", {{10, 10, 1, 1}, {10, 13, 1, 1}}, {{10, 10, 0, 0}, {10, 13, 0, 0}}},
        {"U shape", {{5, 5, 2, 10}, {15, 5, 2, 10}, {5, 14, 12, 2}}, {{5, 5, 11, 10}}},
        {"upper blob listed first", {{20, 2, 4, 4}, {2, 10, 4, 4}}, {{20, 2, 3, 3}, {2, 10, 3, 3}}},
    };
    for (const Case& c : cases) {
        Image mask(40, 45, 1);
        for (const auto& r : c.rects)
            mask.rect(r[0], r[1], r[2], r[3], 255);
        EXPECT_EQ(c.expected, run(mask)) << c.name;
        for (zu_vertex* v = list; v != nullptr; v = v->next) {
            EXPECT_EQ(1.0f, v->confidence);
        }
    }
}

TEST_F(Components, ValueSelectsForeground)
{
    Image mask(10, 10, 1);
    mask.rect(1, 1, 1, 1, 254);
    mask.rect(6, 6, 1, 1, 255);
    EXPECT_EQ((std::vector<Blob>{{6, 6, 0, 0}}), run(mask));
    zu_free_vertices(&list);
    // Any pixel at or above the value is foreground, so a value of 1 also takes the 254 pixel and
    // gives two blobs.
    ASSERT_EQ(1, zu_conncomp_process(&mask.img, 1, &state, &kernel, &list, &count));
    EXPECT_EQ(2u, count);
}

TEST_F(Components, LargeKernelBridgesGapsOfFour)
{
    useKernel(11, 11, 0);
    Image mask(40, 20, 1);
    mask.rect(5, 5, 1, 1, 255);
    mask.rect(10, 5, 1, 1, 255);  // four background pixels between
    mask.rect(16, 5, 1, 1, 255);  // five
    // The 11 x 11 kernel joins pixels up to five columns apart (columns 5 and 10); six apart (10
    // and 16) stay separate.
    EXPECT_EQ((std::vector<Blob>{{5, 5, 5, 0}, {16, 5, 0, 0}}), run(mask));
}

TEST_F(Components, MaskWithoutPixelsFailsSilently)
{
    zu_image empty{};
    // Failure on a mask without pixels prints nothing, which the captured stdout confirms.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, zu_conncomp_process(&empty, 255, &state, &kernel, &list, &count));
    EXPECT_EQ(0, zu_conncomp_process(nullptr, 255, &state, &kernel, &list, &count));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// Labels are 16-bit: a mask needing more than 32767 fails the frame instead
// of wrapping a label.
TEST_F(Components, TooManyLabelsFailTheFrame)
{
    // A 1 x 1 kernel never looks at a neighbour, so each foreground pixel gets a new label.
    useKernel(1, 1, 0);  // every pixel its own label
    // 256 * 128 = 32768 pixels, one more label than a signed 16-bit label can hold.
    Image mask(256, 128, 1, 255);
    testing::internal::CaptureStdout();
    run(mask, 0);
    EXPECT_EQ("zu_conncomp_process(...) - Unable to label image.\n", testing::internal::GetCapturedStdout());
    // One pixel fewer leaves 32767 labels, the largest that fits.
    mask.img.data[0] = 0;  // 32767 labels fit
    const std::vector<Blob> blobs = run(mask);
    EXPECT_EQ(32767u, blobs.size());
    // The last pixel in raster order, (255, 127), is the last blob.
    EXPECT_EQ((Blob{255, 127, 0, 0}), blobs.back());
}

TEST_F(Components, LabelBufferFailureIsReportedAndRetried)
{
    Image mask(20, 20, 1);
    mask.rect(3, 3, 2, 2, 255);
    testing::internal::CaptureStdout();
    // Fails the next allocation only; the label buffer is the first thing this fresh state
    // allocates.
    zu_alloc_fail_next(1);
    run(mask, 0);
    zu_alloc_fail_next(0);
    EXPECT_EQ(
        "zu_label_image(...) - Unable to allocate memory for g_pLabelImg.\n"
        "zu_conncomp_process(...) - Unable to label image.\n",
        testing::internal::GetCapturedStdout());
    // After the failure the state is usable, and the next call allocates the buffer and labels
    // normally.
    EXPECT_EQ((std::vector<Blob>{{3, 3, 1, 1}}), run(mask));
}

TEST_F(Components, OutputRecordFailureKeepsRecordsMade)
{
    Image mask(20, 20, 1);
    mask.rect(1, 1, 1, 1, 255);
    mask.rect(10, 10, 1, 1, 255);
    // This first run makes the label buffer and graph, so in the next call the first allocation is
    // an output record.
    run(mask);  // warm: label buffer and graph exist
    testing::internal::CaptureStdout();
    zu_free_vertices(&list);
    zu_alloc_fail_next(1);
    EXPECT_EQ(0, zu_conncomp_process(&mask.img, 255, &state, &kernel, &list, &count));
    zu_alloc_fail_next(0);
    EXPECT_EQ(
        "zu_resolve_graph(...) - Unable to allocate memory for new vertex.\n"
        "zu_conncomp_process(...) - Unable to resolve graph.\n",
        testing::internal::GetCapturedStdout());
    // The failed record leaves no list and a count of zero.
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count);
}

TEST_F(Components, SteadyMaskAllocatesOnlyOutputRecords)
{
    Image mask(64, 48, 1);
    mask.rect(3, 3, 10, 10, 255);
    mask.rect(30, 20, 12, 6, 255);
    mask.rect(50, 40, 3, 3, 255);
    run(mask);
    const uint64_t before = zu_alloc_count();
    for (int i = 0; i < 5; ++i)
        run(mask);
    // After the first run, each call allocates exactly one record per blob: 5 runs of 3 blobs add
    // 15.
    EXPECT_EQ(before + 5 * 3, zu_alloc_count());
}

// ---- the label graph ----

class Graph : public ::testing::Test {
protected:
    // The graph starts with room for two labels, so adding more forces it to grow.
    void SetUp() override { ASSERT_EQ(1, zu_init_graph(&graph, 2)); }
    void TearDown() override { zu_free_graph(&graph); }
    void add(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Vertex i gets the box at (i, 2i), so a moved or lost box shows after growth.
            const zu_vertex box{i, i * 2, 1, 1, 0.0f, nullptr};
            // zu_add_vertex answers the new label, which is the count before the add.
            const int32_t expected = static_cast<int32_t>(graph.count);
            ASSERT_EQ(expected, zu_add_vertex(&graph, &box));
        }
    }
    // Takes the visited array by value, so each call starts from the marks passed in and the
    // caller's vector is untouched.
    std::vector<uint32_t> reach(uint32_t label, std::vector<uint32_t> visited)
    {
        zu_get_reachable(&graph, label, visited.data());
        return visited;
    }
    zu_label_graph graph{};
};

TEST_F(Graph, AddVertexGrowsKeepingBoxesAndLinks)
{
    add(2);
    ASSERT_EQ(1, zu_link_labels(&graph, 0, 1));
    // Adding five more to two makes 7, which doubles the capacity 2 to 4 to 8.
    add(5);  // capacity 2 -> 4 -> 8
    EXPECT_EQ(7u, graph.count);
    EXPECT_EQ(8u, graph.capacity);
    EXPECT_EQ(1, graph.vertices[1].x);
    EXPECT_EQ(8, graph.vertices[6].y);
    // From 0 the walk reaches 1 and back to 0, so both are marked; labels without links stay 0.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 0, 0, 0, 0, 0}), reach(0, std::vector<uint32_t>(7, 0)));
}

TEST_F(Graph, ReachableFollowsLinksAndSkipsMarkedLabels)
{
    add(6);
    zu_link_labels(&graph, 0, 1);
    zu_link_labels(&graph, 1, 2);
    zu_link_labels(&graph, 2, 1);  // once only
    zu_link_labels(&graph, 4, 4);  // a label never links to itself
    zu_link_labels(&graph, 3, 5);
    EXPECT_EQ(0, zu_link_labels(&graph, 0, 6));
    // Label 1 links to 0 and 2; the repeated link from 2 did not add a third entry.
    EXPECT_EQ(2u, graph.degree[1]);
    const std::vector<uint32_t> none(6, 0);
    // From 2 the walk reaches 1, then 0, and through 1 also comes back to 2, so 2 is marked too.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 0, 0, 0}), reach(2, none));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 1, 0, 1}), reach(5, none));
    // A label is marked only when reached through a link, so a label with no links marks nothing.
    EXPECT_EQ(none, reach(4, none));  // no neighbour: not even itself
    EXPECT_EQ(none, reach(6, none));  // beyond count
    // A marked label blocks the search as in a depth-first walk.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 0, 0, 0}), reach(0, {0, 1, 0, 0, 0, 0}));
}

TEST_F(Graph, ClearForgetsLabelsAndLinks)
{
    add(3);
    zu_link_labels(&graph, 0, 2);
    zu_clear_graph(&graph);
    EXPECT_EQ(0u, graph.count);
    // Clearing also zeroes the stored boxes, not just the count.
    EXPECT_EQ(0, graph.vertices[0].x);
    add(3);
    EXPECT_EQ(std::vector<uint32_t>(3, 0), reach(0, std::vector<uint32_t>(3, 0)));
    zu_vertex* list = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(1, zu_resolve_graph(&graph, &list, &count));
    // With the old link gone, three separate labels resolve to three blobs.
    EXPECT_EQ(3u, count);
    zu_free_vertices(&list);
}

TEST_F(Graph, AddVertexWithoutArraysAnswersMinusOne)
{
    zu_label_graph empty{};
    const zu_vertex box{};
    EXPECT_EQ(-1, zu_add_vertex(&empty, &box));
    EXPECT_EQ(-1, zu_add_vertex(nullptr, &box));
    // A graph cannot be made with a capacity of zero.
    EXPECT_EQ(0, zu_init_graph(&empty, 0));
    add(1);
    testing::internal::CaptureStdout();
    zu_alloc_fail_next(1);
    // With one label and capacity 2 the add would fit, so the test first adds one more; it is the
    // growth from 2 to 4 whose allocation fails.
    EXPECT_EQ(-1, zu_add_vertex(&graph, &box));  // needs to grow 2 -> 4
    zu_alloc_fail_next(0);
    EXPECT_EQ("zu_add_vertex(...) - Unable to allocate memory for new vertices.\n",
              testing::internal::GetCapturedStdout());
    // The failed growth leaves the count and capacity as they were.
    EXPECT_EQ(1u, graph.count);
    EXPECT_EQ(2u, graph.capacity);
}

// ---- the same labelling with a label-squared matrix, as first designed ----

// Labels, links and the merge exactly as a matrix-based graph does them;
// the adjacency lists must give identical blobs and reachable sets.
struct MatrixLabelling {
    // One box per label, in label order, and a labels-by-labels matrix of links, 1 where two
    // labels touch.
    std::vector<Blob> boxes;
    std::vector<std::vector<uint8_t>> edges;

    // Grows an inclusive box to cover (x, y): the far edge sits at x + w, so w becomes x - b.x
    // when x lies past it.
    static void grow(Blob& b, int32_t x, int32_t y)
    {
        if (x < b.x) {
            b.w += b.x - x;
            b.x = x;
        } else if (x >= b.x + b.w) {
            b.w = x - b.x;
        }
        if (y < b.y) {
            b.h += b.y - y;
            b.y = y;
        } else if (y >= b.y + b.h) {
            b.h = y - b.y;
        }
    }

    // Raster scan of the mask; pixels below value are background.
    void label(const Image& mask, uint8_t value, const zu_kernel& k)
    {
        const int W = mask.img.width, H = mask.img.height;
        const int kw = k.width, hw = k.half_width, hh = k.half_height;
        // The label buffer is padded by kw - 1 columns and hh rows, so the window of any pixel
        // stays inside it; -1 marks no label.
        const int stride = W + kw - 1;
        std::vector<int> labels(static_cast<size_t>(stride) * (H + hh), -1);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (mask.at(x, y) < value)
                    continue;
                int t = -1, chosen = -1;
                // Scans the kernel rows 0 to hh, which over the padded buffer are the window rows
                // above the pixel down to its own row.
                for (int r = 0; r <= hh && chosen < 0; ++r)
                    for (int c = 0; c < kw; ++c) {
                        const int o = labels[(y + r) * stride + x + c];
                        // Kernel cells that are non-zero are left out of the window, as are
                        // positions with no label.
                        if (k.cells[r * kw + c] != 0 || o < 0)
                            continue;
                        // The first label found is taken; the first different label found is
                        // linked to it and chosen instead, ending the scan, so each pixel records
                        // at most one link.
                        if (t < 0) {
                            t = o;
                        } else if (o != t) {
                            edges[o][t] = edges[t][o] = 1;
                            chosen = o;
                            break;
                        }
                    }
                if (chosen < 0)
                    chosen = t;
                // No labelled neighbour in the window: a new label with a 0 x 0 box at the pixel,
                // and a new row and column in the matrix.
                if (chosen < 0) {
                    chosen = static_cast<int>(boxes.size());
                    boxes.push_back({x, y, 0, 0});
                    for (auto& row : edges)
                        row.push_back(0);
                    edges.push_back(std::vector<uint8_t>(boxes.size(), 0));
                } else {
                    grow(boxes[chosen], x, y);
                }
                // Stores the label at the pixel's own place in the padded buffer, hh rows down and
                // hw columns across.
                labels[(y + hh) * stride + x + hw] = chosen;
            }
        }
    }

    // Depth-first walk over a matrix row; the start is marked only if some path leads back to it,
    // as with zu_get_reachable.
    void reachable(size_t label, std::vector<uint32_t>& visited) const
    {
        for (size_t b = 0; b < boxes.size(); ++b)
            if (edges[label][b] && !visited[b]) {
                visited[b] = 1;
                reachable(b, visited);
            }
    }

    // Each label not yet merged is grown over every label reachable from it and emitted; labels
    // are numbered in raster order, so blobs come out in order of first pixel.
    std::vector<Blob> resolve()
    {
        std::vector<Blob> out;
        std::vector<uint32_t> done(boxes.size(), 0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (done[i])
                continue;
            std::vector<uint32_t> visited(boxes.size(), 0);
            reachable(i, visited);
            for (size_t k = 0; k < boxes.size(); ++k)
                if (visited[k]) {
                    done[k] = 1;
                    // A box is grown by its top-left and bottom-right corners, because its extents
                    // are inclusive.
                    grow(boxes[i], boxes[k].x, boxes[k].y);
                    grow(boxes[i], boxes[k].x + boxes[k].w, boxes[k].y + boxes[k].h);
                }
            out.push_back(boxes[i]);
        }
        return out;
    }
};

TEST_F(Components, AdjacencyListsGiveTheMatrixResults)
{
    struct KernelCase {
        uint32_t w, h, type;
    };
    const KernelCase kernels[] = {{5, 5, 0}, {11, 11, 0}, {5, 5, 1}, {11, 7, 1}, {3, 3, 0}};
    // A fixed seed keeps the random masks the same on every run.
    std::mt19937 rng(20240607);
    for (const KernelCase& kc : kernels) {
        useKernel(kc.w, kc.h, kc.type);
        for (int density : {3, 10, 30, 60}) {
            for (int round = 0; round < 4; ++round) {
                Image mask(61, 47, 1);
                std::uniform_int_distribution<int> pct(0, 99);
                for (uint32_t i = 0; i < mask.img.size; ++i)
                    mask.img.data[i] = pct(rng) < density ? 255 : 0;
                MatrixLabelling reference;
                reference.label(mask, 255, kernel);

                // Labelling adds to the graph, so it is cleared first to match the fresh
                // reference.
                zu_clear_graph(state.graph);
                ASSERT_EQ(1, zu_label_image(&mask.img, 255, &state, &kernel));
                // Both must make the same labels, then reach the same labels from each label, then
                // resolve to the same blobs.
                ASSERT_EQ(reference.boxes.size(), state.graph->count);
                for (size_t l = 0; l < reference.boxes.size(); ++l) {
                    std::vector<uint32_t> want(reference.boxes.size(), 0), got(reference.boxes.size(), 0);
                    reference.reachable(l, want);
                    zu_get_reachable(state.graph, static_cast<uint32_t>(l), got.data());
                    ASSERT_EQ(want, got) << "label " << l;
                }
                EXPECT_EQ(reference.resolve(), run(mask))
                    << "kernel " << kc.w << "x" << kc.h << " type " << kc.type << " density " << density;
            }
        }
    }
}

}  // namespace

namespace {

// Sparse masks of several grey levels, with long empty runs and widths that
// are not multiples of eight, at every foreground value: the labelling that
// steps over empty words must give the reference's blobs.
TEST_F(Components, SparseMasksOfEveryLevelGiveTheReferenceBlobs)
{
    struct Case {
        uint32_t width, height;
        int density;  // percent of pixels set, in short horizontal runs
    };
    const Case cases[] = {{61, 47, 2}, {64, 40, 5}, {13, 30, 8}, {200, 20, 1}, {9, 9, 40}};
    const uint8_t levels[] = {1, 100, 255};
    std::mt19937 rng(77);
    for (const Case& c : cases) {
        // A value of 0 makes every pixel foreground, since no byte is below 0.
        for (uint32_t value : {0u, 1u, 100u, 255u}) {
            for (int round = 0; round < 3; ++round) {
                Image mask(c.width, c.height, 1);
                std::uniform_int_distribution<int> pct(0, 99);
                // This local distribution hides the fixture's run, which is why the call below
                // goes to zu_conncomp_process directly.
                std::uniform_int_distribution<int> run(1, 6);
                std::uniform_int_distribution<int> level(0, 2);
                for (uint32_t i = 0; i < mask.img.size; ++i) {
                    if (pct(rng) >= c.density)
                        continue;
                    // A run is clamped at the end of the image; runs may cross a row end, as in a
                    // flat image buffer.
                    const uint32_t end = std::min<uint32_t>(mask.img.size, i + static_cast<uint32_t>(run(rng)));
                    const uint8_t v = levels[level(rng)];
                    for (; i < end; ++i)
                        mask.img.data[i] = v;
                }
                MatrixLabelling reference;
                reference.label(mask, static_cast<uint8_t>(value), kernel);
                zu_free_vertices(&list);
                ASSERT_EQ(1, zu_conncomp_process(&mask.img, value, &state, &kernel, &list, &count));
                EXPECT_EQ(reference.resolve(), toBlobs(list))
                    << c.width << "x" << c.height << " density " << c.density << " value " << value;
            }
        }
    }
}

}  // namespace

namespace {

// The label image is reset only where the previous call wrote: after every
// call of a sequence (dense, sparse, empty, another kernel, a band at the end)
// it must equal what a fresh state leaves for the same mask.
TEST_F(Components, LabelImageMatchesAFreshStateAfterEveryCall)
{
    std::mt19937 rng(5);
    // Fills only rows top to bottom - 1, so a step can leave most of the mask empty.
    auto randomMask = [&](Image& mask, int density, uint32_t top, uint32_t bottom) {
        std::uniform_int_distribution<int> pct(0, 99);
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = 0; x < mask.img.width; ++x)
                *mask.px(x, y) = pct(rng) < density ? 255 : 0;
    };
    struct Step {
        int density;
        uint32_t top, bottom, kernelWidth;
    };
    // The steps go dense, a two-row sparse band, empty, lower third, top three rows with the 11
    // kernel, and so on, ending with the last two rows only, so each call writes a different part
    // of the label image.
    const Step steps[] = {{60, 0, 29, 5}, {5, 10, 12, 5},  {0, 0, 29, 5},  {30, 20, 29, 5},
                          {50, 0, 3, 11}, {10, 0, 29, 11}, {0, 0, 29, 11}, {80, 27, 29, 5}};
    for (const Step& s : steps) {
        // Changing the kernel changes the padding and so the size of the label image.
        if (kernel.width != s.kernelWidth)
            useKernel(s.kernelWidth, s.kernelWidth, 0);
        Image mask(37, 29, 1);
        randomMask(mask, s.density, s.top, s.bottom);
        run(mask);

        zu_conncomp fresh{};
        ASSERT_EQ(1, zu_conncomp_init(64, &fresh));
        zu_vertex* freshList = nullptr;
        uint32_t freshCount = 0;
        ASSERT_EQ(1, zu_conncomp_process(&mask.img, 255, &fresh, &kernel, &freshList, &freshCount));
        EXPECT_EQ(toBlobs(freshList), toBlobs(list));
        // The label image of the reused state must have the same size and the same contents as the
        // fresh state's, cell for cell.
        ASSERT_EQ(fresh.label_cells, state.label_cells);
        EXPECT_TRUE(std::equal(fresh.labels, fresh.labels + fresh.label_cells, state.labels))
            << "density " << s.density << " rows " << s.top << ".." << s.bottom;
        zu_free_vertices(&freshList);
        zu_conncomp_deinit(&fresh);
    }
}

}  // namespace

namespace {

// Everything a labelling pass leaves behind: answer, label boxes, the links
// in the order they were recorded, and the label image.
struct LabellingResult {
    int answer = 0;
    std::vector<Blob> boxes;
    // The links as adjacency lists: per label its first link and degree, per link its target and
    // the next link of the same label.
    std::vector<uint32_t> first, degree, edgeTo, edgeNext;
    std::vector<int16_t> labels;
    // The range of the label image written by the pass, which the next call resets.
    uint32_t dirtyBegin = 0, dirtyEnd = 0;

    bool operator==(const LabellingResult& o) const
    {
        return answer == o.answer && boxes == o.boxes && first == o.first && degree == o.degree && edgeTo == o.edgeTo &&
               edgeNext == o.edgeNext && labels == o.labels && dirtyBegin == o.dirtyBegin && dirtyEnd == o.dirtyEnd;
    }
};

// Clears the graph, runs one labelling pass and copies everything it left, so two passes can be
// compared field by field.
LabellingResult labelWith(int (*pass)(const zu_image*, uint32_t, zu_conncomp*, const zu_kernel*), zu_conncomp* state,
                          const Image& mask, uint32_t value, const zu_kernel& kernel)
{
    zu_clear_graph(state->graph);
    LabellingResult r;
    r.answer = pass(&mask.img, value, state, &kernel);
    const zu_label_graph* g = state->graph;
    for (uint32_t l = 0; l < g->count; ++l)
        r.boxes.push_back({g->vertices[l].x, g->vertices[l].y, g->vertices[l].width, g->vertices[l].height});
    r.first.assign(g->first, g->first + g->count);
    r.degree.assign(g->degree, g->degree + g->count);
    r.edgeTo.assign(g->edge_to, g->edge_to + g->edge_count);
    r.edgeNext.assign(g->edge_next, g->edge_next + g->edge_count);
    r.labels.assign(state->labels, state->labels + state->label_cells);
    r.dirtyBegin = state->dirty_begin;
    r.dirtyEnd = state->dirty_end;
    return r;
}

// Blobs of several sizes over speckle, some touching: long runs whose rows
// above change label, as a cleaned foreground mask has them.
void fillBlobs(Image& mask, std::mt19937& rng, int blobs, int speckle, uint8_t level)
{
    std::uniform_int_distribution<uint32_t> px(0, mask.img.width - 1), py(0, mask.img.height - 1);
    std::uniform_int_distribution<uint32_t> size(1, 12);
    std::uniform_int_distribution<int> pct(0, 99);
    for (int b = 0; b < blobs; ++b) {
        const uint32_t x = px(rng), y = py(rng);
        // Clamps each rectangle to the image, so blobs at the right or bottom edge are cut short.
        const uint32_t w = std::min(size(rng), mask.img.width - x), h = std::min(size(rng), mask.img.height - y);
        mask.rect(x, y, w, h, level);
    }
    // Speckle is set afterwards, so it can fall inside or next to a blob and join it.
    for (uint32_t i = 0; i < mask.img.size; ++i)
        if (pct(rng) < speckle)
            mask.img.data[i] = level;
}

// Carrying a label along a run of pixels must give exactly what scanning the
// whole window of every pixel gives: the same labels and boxes, the same
// links recorded in the same order, the same label image. Square kernels
// (which carry), ellipses (which do not), one column wide (whose window holds
// no pixel on its left); masks of speckle and of blobs, widths off the word
// size, every value including 0; one state per form across all masks, so the
// reset of what the last mask wrote is held to the same too.
TEST(ComponentsReading, CarryingLabelsAlongRunsGivesTheFullScan)
{
    struct KernelCase {
        uint32_t w, h, type;
    };
    const KernelCase kernels[] = {{1, 1, 0},   {3, 3, 0},  {5, 5, 0},  {5, 5, 1},   {7, 3, 0}, {3, 9, 0}, {9, 9, 1},
                                  {11, 11, 0}, {11, 7, 1}, {15, 5, 0}, {17, 17, 1}, {1, 7, 0}, {7, 1, 0}};
    struct MaskCase {
        uint32_t width, height;
        int blobs, speckle;
    };
    const MaskCase masks[] = {{61, 47, 12, 2}, {64, 40, 30, 0}, {13, 30, 3, 20},
                              {130, 9, 8, 5},  {1, 20, 2, 30},  {37, 29, 0, 60}};
    std::mt19937 rng(1811);
    for (const KernelCase& kc : kernels) {
        zu_kernel kernel{};
        ASSERT_EQ(1, zu_init_kernel(&kernel, kc.w, kc.h, kc.type));
        // One state per pass, kept across every mask of the kernel, so each pass also resets what
        // its previous mask wrote.
        zu_conncomp words{}, cells{};
        ASSERT_EQ(1, zu_conncomp_init(8, &words));
        ASSERT_EQ(1, zu_conncomp_init(8, &cells));
        for (const MaskCase& mc : masks) {
            for (uint32_t value : {255u, 1u, 0u}) {
                for (int round = 0; round < 3; ++round) {
                    Image mask(mc.width, mc.height, 1);
                    // The third round draws at level 100, so a value of 255 sees no foreground
                    // while 1 and 0 still do.
                    fillBlobs(mask, rng, mc.blobs, mc.speckle, round == 2 ? 100 : 255);
                    const LabellingResult want = labelWith(zu_label_image_plain, &cells, mask, value, kernel);
                    const LabellingResult got = labelWith(zu_label_image, &words, mask, value, kernel);
                    // The pass that scans every window must succeed on every mask here, so a
                    // failure of both passes cannot count as agreement.
                    ASSERT_EQ(1, want.answer);
                    ASSERT_TRUE(want == got)
                        << "kernel " << kc.w << "x" << kc.h << " type " << kc.type << ", mask " << mc.width << "x"
                        << mc.height << " blobs " << mc.blobs << " value " << value << " round " << round << ": "
                        << want.boxes.size() << " vs " << got.boxes.size() << " labels, " << want.edgeTo.size()
                        << " vs " << got.edgeTo.size() << " link entries";
                }
            }
        }
        zu_conncomp_deinit(&words);
        zu_conncomp_deinit(&cells);
        zu_free_kernel(&kernel);
    }
}

}  // namespace
