/*
 * Unit tests of ProcessFrame cover several areas: untracked vertex lists that are spliced, added,
 * classified, masked and cleared by name; images stored by name with a bit mask of content types,
 * including four-channel BGRY records and GPU handles; buffer swaps; compression and upscaling;
 * and serialisation. The helpers build C vertex lists with zu_alloc and read back their x values,
 * and GreyRecord owns a zu_image for one test's lifetime. The second half replays the same
 * sequence of stores into a frame reused through clear() and into a new frame, then compares
 * everything a user can see of both.
 */
#include "ProcessFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_image.h"
#include "zu_record_test_util.h"
#include "zu_scene_test_util.h"
#include "zuil_FlatImage.h"

namespace {

// A C list of n blobs whose x values are first, first + 1, ...
zu_vertex* makeList(int n, int first)
{
    // Building from the tail and prepending each node leaves the head holding x = first; for
    // example, n 3 and first 0 give the list 0, 1, 2.
    zu_vertex* head = nullptr;
    for (int i = n - 1; i >= 0; --i) {
        // Nodes come from zu_alloc, so zu_alloc_live counts them in the destruction test and
        // zu_free_vertices can release what stays with the caller.
        zu_vertex* v = static_cast<zu_vertex*>(zu_alloc(1, sizeof(zu_vertex)));
        v->x = first + i;
        v->width = 1;
        v->height = 1;
        v->next = head;
        head = v;
    }
    return head;
}

// Flattens a list to its x values in link order; an empty or null list gives an empty vector, so
// taken and left lists compare the same way.
std::vector<int> xs(const zu_vertex* head)
{
    std::vector<int> out;
    for (; head; head = head->next)
        out.push_back(head->x);
    return out;
}

// A grey zu_image record owned by the test.
struct GreyRecord {
    zu_image img{};
    // The destructor frees whatever img holds at that time, which after a swap may be a buffer
    // handed back by the frame, or nothing.
    GreyRecord(uint32_t w, uint32_t h, int fill) { zu_resize_image(&img, w, h, 1, fill); }
    ~GreyRecord() { zu_free_image(&img); }
};

// A distinct non-null handle value that the tests only pass to setGPUImage and compare with
// getGPUImage's result.
zugpu_image* fakeHandle() { return reinterpret_cast<zugpu_image*>(static_cast<uintptr_t>(0x1000)); }

TEST(ProcessFrameTest, SpliceMovesTheFirstRecordsWithoutCopying)
{
    // Each case gives the splice count n, the x values expected to move into the frame, and those
    // expected to stay on the caller's list.
    struct Case {
        uint32_t n;
        std::vector<int> taken;
        std::vector<int> left;
    };
    // A count of 0 takes nothing and 2 takes a prefix, while 3, 7 and the 32-bit maximum all take
    // the whole list, so a count above the list length takes every record.
    const Case cases[] = {
        {0, {}, {0, 1, 2}}, {2, {0, 1}, {2}}, {3, {0, 1, 2}, {}}, {7, {0, 1, 2}, {}}, {0xFFFFFFFFu, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        ProcessFrame frame;
        zu_vertex* head = makeList(3, 0);
        zu_vertex* first = head;
        // spliceUntracked advances the caller's head past the moved records; the rest stays with
        // the caller and is freed at the end of the iteration.
        frame.spliceUntracked(&head, "Moving", c.n);
        // Starting from 99 shows that getUntracked overwrites count, even with 0 when nothing was
        // taken.
        uint32_t count = 99;
        zu_vertex* list = frame.getUntracked("Moving", count);
        EXPECT_EQ(c.taken, xs(list)) << c.n;
        EXPECT_EQ(c.taken.size(), count) << c.n;
        if (!c.taken.empty()) {
            // Pointer equality proves the nodes were relinked into the frame, not copied.
            EXPECT_EQ(first, list);  // the same records, relinked
        }
        EXPECT_EQ(c.left, xs(head)) << c.n;
        zu_free_vertices(&head);
    }
    ProcessFrame frame;
    // A null head pointer and a pointer to an empty list are both no-ops that create no name.
    frame.spliceUntracked(nullptr, "Moving", 3);
    zu_vertex* empty = nullptr;
    frame.spliceUntracked(&empty, "Moving", 3);
    EXPECT_TRUE(frame.nameUntracked().empty());
}

TEST(ProcessFrameTest, SecondSpliceGoesInFrontAndCountsAdd)
{
    ProcessFrame frame;
    zu_vertex* a = makeList(2, 0);
    zu_vertex* b = makeList(3, 10);
    frame.spliceUntracked(&a, "Moving", 0xFFFFFFFFu);
    // Classifying between the two splices checks that a later splice keeps the class.
    frame.classifyUntracked("Moving", "car");
    frame.spliceUntracked(&b, "Moving", 0xFFFFFFFFu);
    uint32_t count = 0;
    // The second list goes in front of the first (10, 11, 12, then 0, 1), and the counts add: 3 +
    // 2 = 5.
    EXPECT_EQ(std::vector<int>({10, 11, 12, 0, 1}), xs(frame.getUntracked("Moving", count)));
    EXPECT_EQ(5u, count);
    EXPECT_EQ("car", frame.getUntrackedClass("Moving"));
    // Taking every record leaves both caller heads null.
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(nullptr, b);
}

TEST(ProcessFrameTest, TakenClassesLeaveTheUntakenNames)
{
    ProcessFrame frame;
    zu_vertex* a = makeList(1, 0);
    frame.spliceUntracked(&a, "Moving", 1);
    // Each addUntracked record also goes in front: the later box, with x 5 and confidence 0.25,
    // heads the list, and the earlier box with height 4 follows it.
    frame.addUntracked(zutest::box(1, 2, 3, 4), "Static", 0.5f);
    frame.addUntracked(zutest::box(5, 6, 7, 8), "Static", 0.25f);
    uint32_t count = 0;
    const zu_vertex* s = frame.getUntracked("Static", count);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(5, s->x);
    EXPECT_EQ(0.25f, s->confidence);
    EXPECT_EQ(4, s->next->height);
    EXPECT_EQ(zusl::Set<zutl::String>({"Moving", "Static"}), frame.nameUntracked());

    // Masking an absent name is tolerated. Masking hides Moving from nameUntracked even after a
    // later splice, yet its count still grows to 1 + 2 = 3.
    frame.maskAsTracked("Moving");
    frame.maskAsTracked("Absent");
    zu_vertex* more = makeList(2, 20);
    frame.spliceUntracked(&more, "Moving", 2);
    EXPECT_EQ(zusl::Set<zutl::String>({"Static"}), frame.nameUntracked());
    frame.getUntracked("Moving", count);
    EXPECT_EQ(3u, count);

    // A class named by a classifier alone is untaken like every other entry.
    frame.classifyUntracked("Labelled", "person");
    EXPECT_EQ(zusl::Set<zutl::String>({"Labelled", "Static"}), frame.nameUntracked());
    // A name created only by a classifier has no records: the list is null and the count 0.
    EXPECT_EQ(nullptr, frame.getUntracked("Labelled", count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ("person", frame.getUntrackedClass("Labelled"));

    // clearUntracked drops both the records and the class, and it tolerates a name that was never
    // added.
    frame.clearUntracked("Static");
    frame.clearUntracked("Absent");
    EXPECT_EQ(nullptr, frame.getUntracked("Static", count));
    EXPECT_EQ("", frame.getUntrackedClass("Static"));
    EXPECT_EQ(0u, count);
}

TEST(ProcessFrameTest, OnlySetNamesCanBeFetched)
{
    ProcessFrame frame;
    // raisedText returns the thrown message, which must name the method and the image.
    const std::string neverSet = zutest::raisedText([&] { frame.getMultiImage("Native Image"); });
    EXPECT_NE(std::string::npos, neverSet.find("ProcessFrame::getMultiImage() - image type is not set: Native Image"))
        << neverSet;

    GreyRecord grey(4, 3, 9);
    frame.setImage("Native Image", grey.img, 2);
    EXPECT_EQ(4u, frame.getMultiImage("Native Image").getWidth());
    frame.unsetImage("Native Image");
    const ProcessFrame& constFrame = frame;
    // After unsetImage, both the const and non-const lookups throw, and isImageSet with an empty
    // mask reports false.
    EXPECT_THROW(constFrame.getMultiImage("Native Image"), zutl::Exception);
    EXPECT_THROW(frame.getMultiImage("Native Image"), zutl::Exception);
    EXPECT_FALSE(frame.isImageSet("Native Image", 0));
    frame.setImage("Native Image", grey.img, 2);
    EXPECT_EQ(3u, constFrame.getMultiImage("Native Image").getHeight());

    // addType only extends names that are already set; adding bit 1 to the image stored with bit 2
    // makes mask 3 pass.
    const std::string notSet = zutest::raisedText([&] { frame.addType("Other", 1); });
    EXPECT_NE(std::string::npos, notSet.find("ProcessFrame::addType() - that image type is not set")) << notSet;
    frame.addType("Native Image", 1);
    EXPECT_TRUE(frame.isImageSet("Native Image", 3));
}

TEST(ProcessFrameTest, ImageSetNeedsEveryBit)
{
    ProcessFrame frame;
    GreyRecord grey(2, 2, 1);
    frame.setImage("Grey", grey.img, 2);
    frame.setGPUImage("GpuOnly", fakeHandle());
    struct Case {
        const char* name;
        uint32_t types;
        bool expected;
    };
    // isImageSet needs every bit of types to be present, and mask 0 only needs the name to be set.
    // Grey matches 2 and 0 but not 3; the GPU-only name matches 0x10000 but not 2; the grey name
    // lacks 0x10000.
    const Case cases[] = {
        {"Grey", 2, true},          {"Grey", 3, false},    {"Grey", 0, true},    {"Missing", 0, false},
        {"GpuOnly", 0x10000, true}, {"GpuOnly", 2, false}, {"GpuOnly", 0, true}, {"Grey", 0x10000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, frame.isImageSet(c.name, c.types)) << c.name << " " << c.types;
    // A GPU-only name has no MultiImage to fetch, and getGPUImage gives null for a name with no
    // handle.
    EXPECT_THROW(frame.getMultiImage("GpuOnly"), zutl::Exception);
    EXPECT_EQ(fakeHandle(), frame.getGPUImage("GpuOnly"));
    EXPECT_EQ(nullptr, frame.getGPUImage("Grey"));
    // Storing a null handle clears the name's 0x10000 bit.
    frame.setGPUImage("GpuOnly", nullptr);
    EXPECT_FALSE(frame.isImageSet("GpuOnly", 0x10000));
}

TEST(ProcessFrameTest, SwapImageHandsBackTheOldBufferAndEmptyUnsets)
{
    ProcessFrame frame;
    GreyRecord first(2, 2, 1);
    uint8_t* firstPixels = first.img.data;
    // The swap exchanges buffers: the frame takes the caller's pixels without copying and hands
    // back what it held, which on the first swap is nothing.
    frame.swapImage("Activity Image", first.img, 2);
    EXPECT_EQ(nullptr, first.img.data);  // the frame had no buffer yet
    EXPECT_EQ(firstPixels, frame.getMultiImage("Activity Image").getFlatGray().mImage.data);

    GreyRecord second(2, 2, 5);
    uint8_t* secondPixels = second.img.data;
    frame.swapImage("Activity Image", second.img, 2);
    // The second swap hands back the first buffer.
    EXPECT_EQ(firstPixels, second.img.data);
    EXPECT_TRUE(frame.isImageSet("Activity Image", 2));

    zu_image empty{};
    empty.channels = 1;  // a grey record without pixels
    // Swapping in a record without pixels unsets the name and returns the second buffer, which the
    // caller then frees.
    frame.swapImage("Activity Image", empty, 2);
    EXPECT_EQ(secondPixels, empty.data);
    EXPECT_FALSE(frame.isImageSet("Activity Image", 0));
    zu_free_image(&empty);
}

TEST(ProcessFrameTest, NameBecomesValidOnlyAfterTheImageWasStored)
{
    ProcessFrame frame;
    GreyRecord grey(2, 2, 1);
    EXPECT_THROW(frame.setImage("Bad", grey.img, 8), zutl::Exception);    // no content bit
    EXPECT_THROW(frame.setBGRY("Colour", grey.img), zutl::Exception);     // not four channels
    EXPECT_THROW(frame.swapImage("Swap", grey.img, 1), zutl::Exception);  // grey into colour
    zuil::FlatImage<1> flat;
    flat.resize(2, 2, 3);
    // The FlatImage overload also refuses mask 8.
    EXPECT_THROW(frame.setImage("Flat", flat, 8), zutl::Exception);
    // No refused store leaves its name set, even under the empty mask.
    for (const char* name : {"Bad", "Colour", "Swap", "Flat"})
        EXPECT_FALSE(frame.isImageSet(name, 0)) << name;
    EXPECT_NE(nullptr, grey.img.data);  // the caller's buffer was not taken
}

TEST(ProcessFrameTest, BgryStoresColourAndLuma)
{
    ProcessFrame frame;
    zu_image bgry{};
    zu_init_image(&bgry, 2, 1, 4);
    // With two four-byte pixels, the test expects the fourth byte of each (40 and 80) to form the
    // grey plane, and the store to set mask 3.
    const uint8_t pixels[8] = {1, 2, 3, 40, 5, 6, 7, 80};
    std::copy(pixels, pixels + 8, bgry.data);
    frame.setBGRY("Native Image", bgry);
    // The caller's record is freed before the reads, so the frame must hold its own copy.
    zu_free_image(&bgry);
    EXPECT_TRUE(frame.isImageSet("Native Image", 3));
    const zu_image& luma = frame.getMultiImage("Native Image").getFlatGray().mImage;
    EXPECT_EQ(40, luma.data[0]);
    EXPECT_EQ(80, luma.data[1]);
}

TEST(ProcessFrameTest, ClearEmptiesEverythingButTheFrameSize)
{
    ProcessFrame frame;
    frame.mResolution = zuvl::Resolution(320, 240);
    GreyRecord grey(2, 2, 1);
    frame.setImage("Native Image", grey.img, 2);
    frame.setGPUImage("Gpu", fakeHandle());
    frame.setAttribute("native-resolution", "320x240");
    frame.mImageNames.insert("Native Image");
    zu_vertex* list = makeList(2, 0);
    frame.spliceUntracked(&list, "Moving", 2);
    std::map<uint32_t, Event> events;
    events[1] = Event();
    frame.setEvents(events);
    // clear() drops images, GPU handles, attributes and untracked lists, but it keeps mResolution
    // and the single mImageNames entry.
    frame.clear();
    EXPECT_FALSE(frame.isImageSet("Native Image", 0));
    EXPECT_FALSE(frame.isImageSet("Gpu", 0x10000));
    EXPECT_EQ("", frame.getAttribute("native-resolution"));
    EXPECT_TRUE(frame.nameUntracked().empty());
    EXPECT_EQ(320, frame.mResolution.getWidth());
    EXPECT_EQ(1u, frame.mImageNames.size());
    // Another frame's images are gone too: a fresh set re-creates the image.
    frame.setImage("Native Image", grey.img, 2);
    EXPECT_TRUE(frame.isImageSet("Native Image", 2));
}

TEST(ProcessFrameTest, FrameWithUntrackedListsFreesThemOnDestruction)
{
    // zu_alloc_live counts live zu_alloc blocks: four list nodes plus one box give five, and all
    // five must be gone once the frame is destroyed.
    const uint64_t before = zu_alloc_live();
    {
        ProcessFrame frame;
        zu_vertex* list = makeList(4, 0);
        frame.spliceUntracked(&list, "Moving", 0xFFFFFFFFu);
        EXPECT_EQ(nullptr, list);
        frame.addUntracked(zutest::box(0, 0, 1, 1), "Static", 1.0f);
        uint32_t moving = 0, still = 0;
        EXPECT_NE(nullptr, frame.getUntracked("Moving", moving));
        EXPECT_NE(nullptr, frame.getUntracked("Static", still));
        EXPECT_EQ(4u, moving);
        EXPECT_EQ(1u, still);
        EXPECT_EQ(before + 5, zu_alloc_live());
    }
    EXPECT_EQ(before, zu_alloc_live()) << "the frame's destruction released all five records";
}

TEST(ProcessFrameTest, CompressAndUpscaleOnlyValidNames)
{
    ProcessFrame frame;
    GreyRecord grey(2, 3, 4);
    frame.setImage("A", grey.img, 2);
    frame.setImage("B", grey.img, 2);
    frame.unsetImage("B");
    // compressImages returns true and acts only on names that are set: A gains bit 4 beside bit 2,
    // while the unset B and the absent C are skipped.
    EXPECT_TRUE(frame.compressImages({"A", "B", "C"}, zuvl::Resolution(1, 1)));
    EXPECT_TRUE(frame.isImageSet("A", 4 | 2));
    frame.setImage("B", grey.img, 2);  // B was not compressed while invalid
    EXPECT_FALSE(frame.isImageSet("B", 4));

    // Upscaling takes B from 2 by 3 to 4 by 6, leaves A at width 2, and ignores the absent C.
    frame.upscaleImages({"B", "C"});
    EXPECT_EQ(4u, frame.getMultiImage("B").getWidth());
    EXPECT_EQ(6u, frame.getMultiImage("B").getFlatGray().mImage.height);
    EXPECT_EQ(2u, frame.getMultiImage("A").getWidth());
}

TEST(ProcessFrameTest, SetEventsCopiesAndSerialisesAsAPlainFrame)
{
    ProcessFrame frame;
    std::map<uint32_t, Event> events;
    events[3] = Event();
    frame.setEvents(events);
    frame.clearEvents();
    // Both getTimePosition().first and getTimeStamp report the stamp's seconds.
    frame.setTimePosition(zutest::stamp(9), zutl::ElapsedTime(1));
    EXPECT_EQ(9, frame.getTimePosition().first.getSeconds());
    EXPECT_EQ(9, frame.getTimeStamp().getSeconds());
    zu_vertex* list = makeList(1, 0);
    frame.spliceUntracked(&list, "Moving", 1);
    Frame plain;
    plain.setTimePosition(zutest::stamp(9), zutl::ElapsedTime(1));
    // The bytes equal those of a plain Frame with the same time, so neither the cleared events nor
    // the untracked list appear in the binary form.
    EXPECT_EQ(zutest::binaryOf(plain), zutest::binaryOf(frame));
    EXPECT_EQ(3u, frame.getTypeId());
}

}  // namespace

// ---- a frame reused through clear() behaves as a new frame ----

// One store into a frame: a grey or colour record, a camera frame or a swap.
struct Store {
    // Kind selects the call that apply makes; Empty stores a one-channel record without pixels,
    // which unsets the name.
    enum Kind { Grey, Colour, Bgry, Swap, Empty } kind;
    const char* name;
    uint32_t types;
    uint32_t width;
    uint32_t height;
    int fill;
};

void apply(ProcessFrame& frame, const Store& s)
{
    zu_image img{};
    // Grey and Swap stores use one channel; Colour and Bgry use four.
    const uint32_t channels = s.kind == Store::Grey || s.kind == Store::Swap ? 1 : 4;
    if (s.kind != Store::Empty) {
        zu_init_image(&img, s.width, s.height, channels);
        // Bytes follow fill + 7 * i truncated to a byte, so each store's pixels differ; for
        // example, fill 1 gives 1, 8, 15.
        for (uint32_t i = 0; i < img.size; ++i)
            img.data[i] = static_cast<uint8_t>(s.fill + 7 * i);
    } else {
        img.channels = 1;
    }
    switch (s.kind) {
    case Store::Bgry:
        frame.setBGRY(s.name, img);
        break;
    case Store::Swap:
        frame.swapImage(s.name, img, s.types);
        break;
    default:
        frame.setImage(s.name, img, s.types);
    }
    // For a swap, this frees whatever buffer the frame handed back.
    zu_free_image(&img);
}

// Everything a user of the frame can see of its images.
std::vector<uint8_t> visible(ProcessFrame& frame, const std::vector<const char*>& names)
{
    // mImageNames is reset to the same list on both frames before serialising, so only real
    // differences show in the bytes.
    frame.mImageNames.clear();
    for (const char* name : names)
        frame.mImageNames.insert(name);
    std::vector<uint8_t> out = zutest::binaryOf(frame);
    for (const char* name : names) {
        // Each name contributes its answers for six masks, then its colour pixels, and its grey
        // pixels when bit 2 is set and the image is not empty.
        for (uint32_t types : {0u, 1u, 2u, 3u, 4u, 8u})
            out.push_back(frame.isImageSet(name, types) ? 1 : 0);
        // Unset names add only their mask answers, since getMultiImage throws for them.
        if (!frame.isImageSet(name, 0))
            continue;
        const zuil::MultiImage& image = frame.getMultiImage(name);
        const zu_image& colour = image.getFlatColor().mImage;
        out.insert(out.end(), colour.data, colour.data + colour.size);
        if (frame.isImageSet(name, 2) && !image.empty()) {
            const zu_image& grey = image.getFlatGray().mImage;
            out.insert(out.end(), grey.data, grey.data + grey.size);
        }
    }
    return out;
}

TEST(ProcessFrameTest, ClearedFrameStoresExactlyAsANewFrame)
{
    const std::vector<const char*> names = {"Native Image", "Processed Image", "Other"};
    // Consecutive cases change size, layout, channels and content bits, so the reused frame meets
    // each change right after a clear; the empty case checks a clear with no stores.
    const std::vector<std::vector<Store>> frames = {
        {{Store::Grey, "Native Image", 2, 4, 3, 1}, {Store::Grey, "Processed Image", 2, 4, 3, 9}},
        {{Store::Grey, "Native Image", 2, 4, 3, 2}},    // same layout and size
        {{Store::Grey, "Native Image", 2, 5, 3, 3}},    // other size
        {{Store::Grey, "Native Image", 3, 5, 3, 4}},    // grey and colour
        {{Store::Colour, "Native Image", 2, 5, 3, 5}},  // colour record, grey bit
        {{Store::Colour, "Native Image", 1, 5, 3, 6}},  // colour only
        {{Store::Bgry, "Native Image", 3, 2, 2, 7}, {Store::Swap, "Processed Image", 2, 2, 2, 8}},
        {{Store::Bgry, "Native Image", 3, 2, 2, 9}, {Store::Swap, "Processed Image", 2, 2, 2, 10}},
        {{Store::Grey, "Native Image", 2 | 4, 2, 2, 11}},  // with the JPEG bit
        {{Store::Grey, "Native Image", 2 | 4, 2, 2, 12}},
        {{Store::Empty, "Native Image", 2, 0, 0, 0}, {Store::Grey, "Other", 2, 1, 1, 13}},
        {},
        {{Store::Grey, "Native Image", 2, 4, 3, 14}, {Store::Grey, "Processed Image", 2, 4, 3, 15}},
    };
    ProcessFrame reused;
    for (size_t i = 0; i < frames.size(); ++i) {
        reused.clear();
        ProcessFrame fresh;
        for (const Store& s : frames[i]) {
            apply(reused, s);
            apply(fresh, s);
        }
        // Any state that survives clear() and alters storage or output shows up as a byte
        // difference.
        EXPECT_EQ(visible(fresh, names), visible(reused, names)) << "frame " << i;
    }
}

TEST(ProcessFrameTest, ClearedFrameCopiesIntoTheKeptBuffer)
{
    ProcessFrame frame;
    GreyRecord grey(320, 240, 1);
    frame.setImage("Native Image", grey.img, 2);
    const uint8_t* pixels = frame.getMultiImage("Native Image").getFlatGray().mImage.data;
    for (int i = 0; i < 3; ++i) {
        frame.clear();
        EXPECT_FALSE(frame.isImageSet("Native Image", 0));
        // Equal zu_alloc_count values and the same pixel address show that a store after clear()
        // copies into the kept buffer without allocating.
        const uint64_t before = zu_alloc_count();
        frame.setImage("Native Image", grey.img, 2);
        EXPECT_EQ(before, zu_alloc_count());
        EXPECT_EQ(pixels, frame.getMultiImage("Native Image").getFlatGray().mImage.data);
    }
    // A swap after clear still hands back no buffer, as on a new frame.
    frame.clear();
    GreyRecord other(320, 240, 2);
    frame.swapImage("Native Image", other.img, 2);
    // After clear(), a swap still returns no buffer, as it would on a new frame.
    EXPECT_EQ(nullptr, other.img.data);
}
