/*
 * Fills and moves the per-object feature record. Construction sets fixed starting values, toBin
 * and fromBin move all 65 words in one fixed order, and getFeatureVal maps feature ids onto the
 * member arrays. setFeatures crops the object's grown and clipped box out of the grey and mask
 * images, sets the object id and age, then hands the crops to generateFeatures. generateFeatures
 * computes Sobel gradients over the grey crop and passes them with the mask to
 * getRegionOrientHist, which fills the histogram slots from the masked pixels. Every other slot
 * keeps what construction or fromBin set.
 */
#include "ObjectFeatures.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zu_geometry.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace {

// The class text given with the exceptions the XML operations raise.
const char* const kClassText = "zusl::ObjectFeatureIOStream";

// The crops of one call; freed however the call ends.
struct CropPair {
    // Both images start zeroed and the destructor frees them, so each return from setFeatures
    // after the pair exists releases the crops.
    zu_image grey{};
    zu_image mask{};
    ~CropPair()
    {
        zu_free_image(&grey);
        zu_free_image(&mask);
    }
};

}  // namespace

// Ids 4 and 8, the three tail ids and id 58 start at -1, the count starts at 61, and everything
// else starts at 0.
ObjectFeatures::ObjectFeatures()
    : mScalar{0, 0, 0, -1, 0, 0, 0, -1},
      mReserved1(0),
      mAge(0),
      mHistogram{},
      mReserved2(0),
      mObjectId(0),
      mFeatureCount(kFeatureCount),
      mTail{-1, -1, -1},
      mLast(-1)
{
}

ObjectFeatures::~ObjectFeatures() {}

uint32_t ObjectFeatures::getTypeId() const { return zusl::TypeIds::ObjectFeatures; }

std::string ObjectFeatures::getTypeName() const { return "objectFeatures"; }

std::string ObjectFeatures::toXML() const { return toXML("objectFeatures"); }

std::string ObjectFeatures::toXML(const char*) const { ZU_THROW_HERE(kClassText, "toXML() - not implemented"); }

bool ObjectFeatures::fromXML(const char*) { ZU_THROW_HERE(kClassText, "fromXML() - not implemented"); }

uint32_t ObjectFeatures::getBinLength() const { return kBinLength; }

// Each value goes out as four bytes, 65 values in all, so pos ends at kBinLength, 260.
uint32_t ObjectFeatures::toBin(unsigned char* out) const
{
    uint32_t pos = 0;
    auto put = [&](int32_t v) {
        zusl::putI32(out + pos, v);
        pos += 4;
    };
    for (int32_t v : mScalar)
        put(v);
    put(mReserved1);
    put(mAge);
    for (int32_t v : mHistogram)
        put(v);
    put(mReserved2);
    put(mObjectId);
    put(mFeatureCount);
    for (int32_t v : mTail)
        put(v);
    put(mLast);
    return pos;
}

uint32_t ObjectFeatures::fromBin(const unsigned char* data, uint32_t length)
{
    // The length is checked once for all 260 bytes, so none of the reads below can run short, and
    // a short form changes nothing.
    if (data == nullptr || length < kBinLength)
        throw zutl::Exception(zusl::kFromBinFailed);
    uint32_t pos = 0;
    auto get = [&](int32_t& v) {
        v = zusl::getI32(data + pos);
        pos += 4;
    };
    for (int32_t& v : mScalar)
        get(v);
    get(mReserved1);
    get(mAge);
    for (int32_t& v : mHistogram)
        get(v);
    get(mReserved2);
    get(mObjectId);
    get(mFeatureCount);
    for (int32_t& v : mTail)
        get(v);
    get(mLast);
    return pos;
}

int32_t ObjectFeatures::getFeatureVal(int32_t id) const
{
    if (id < 1 || id > kFeatureCount)
        return -1;
    // Worked mapping: id 10 gives mHistogram[0], id 57 gives mHistogram[47], id 58 gives mLast, id
    // 59 gives mTail[0] and id 61 gives mTail[2].
    if (id <= 8)
        return mScalar[id - 1];
    if (id == 9)
        return mAge;
    if (id <= 57)
        return mHistogram[id - 10];
    if (id == 58)
        return mLast;
    return mTail[id - 59];
}

bool ObjectFeatures::setFeatures(const zuil::FlatImage<1>& grey, const zuil::FlatImage<1>& mask, const Object& object,
                                 const zutl::ElapsedTime&, bool borderAllowed, ObjectInfo&)
{
    // Widths and heights in 64 bits: a hostile box near the int limits must
    // not wrap while it is grown and clipped.
    const int64_t W = mask.getWidth();
    const int64_t H = mask.getHeight();
    zuml::BoundingBox<int> box;
    if (!object.newest(box))
        return false;
    // The newest box grows by 3 pixels on every side, hence the 6 added to width and height.
    int64_t x = static_cast<int64_t>(box.x) - 3;
    int64_t y = static_cast<int64_t>(box.y) - 3;
    int64_t w = static_cast<int64_t>(box.width) + 6;
    int64_t h = static_cast<int64_t>(box.height) + 6;
    // With limit 100, pos -5 and size 20 become pos 0 and size 15, and pos 90 with size 20 becomes
    // size 10. A box wholly outside the image ends with size 0, which the 8-pixel test rejects.
    auto clip = [](int64_t& pos, int64_t& size, int64_t limit) {
        if (pos < 0) {
            size += pos;
            pos = 0;
        } else if (pos > limit) {
            pos = limit;
        }
        if (pos + size >= limit)
            size = limit - pos;
        else if (size < 0)
            size = 0;
    };
    clip(x, w, W);
    clip(y, h, H);
    // Clipping can leave a box touching the edge, with x or y at 0 or reaching W or H; such boxes
    // are skipped unless borderAllowed.
    if (!borderAllowed && (x < 1 || y < 1 || x + w >= W || y + h >= H))
        return false;
    if (w < 8 || h < 8)
        return false;
    // An object made of merged blobs is skipped before any image memory is taken.
    if (object.getMergeListSize() != 0)
        return false;

    CropPair crops;
    if (!zu_ensure_image(&crops.grey, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1) ||
        !zu_ensure_image(&crops.mask, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1))
        return false;
    // A grey image smaller than the mask cannot give the box: skip the object.
    if (!zu_crop_image(&grey.mImage, static_cast<uint32_t>(x), static_cast<uint32_t>(y), &crops.grey) ||
        !zu_crop_image(&mask.mImage, static_cast<uint32_t>(x), static_cast<uint32_t>(y), &crops.mask))
        return false;

    mObjectId = static_cast<int32_t>(object.mId);
    // The age in milliseconds is kept in whole steps of 30, so 95 ms gives 3.
    mAge = static_cast<int32_t>(static_cast<uint32_t>(object.age().mMilliseconds) / 30u);
    return generateFeatures(crops.grey, crops.mask);
}

bool ObjectFeatures::generateFeatures(const zu_image& grey, const zu_image& mask)
{
    // The block is zeroed first, so no return below leaves histogram values from an earlier
    // object.
    std::memset(mHistogram, 0, sizeof(mHistogram));
    if (grey.width != mask.width || grey.height != mask.height || grey.width == 0 || grey.height == 0)
        return false;
    if (grey.channels != 1 || mask.channels != 1 || grey.data == nullptr || mask.data == nullptr)
        return true;
    std::vector<zu_magnitude> gradients;
    try {
        // One gradient per grey pixel; an allocation failure ends the call with the block zeroed.
        gradients.assign(static_cast<size_t>(grey.width) * grey.height, zu_magnitude{0, 0});
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (!zu_sobel_image(&grey, gradients.data()))
        return true;
    const zuml::BoundingBox<int> whole(0, 0, static_cast<int>(grey.width), static_cast<int>(grey.height));
    // The whole crop is one region whose histogram starts at slot 0, that is, at id 10.
    getRegionOrientHist(whole, 0, mask, gradients.data());
    return true;
}

void ObjectFeatures::getRegionOrientHist(const zuml::BoundingBox<int>& region, int32_t firstSlot, const zu_image& mask,
                                         const zu_magnitude* gradients)
{
    // A firstSlot of at most 36 keeps the 12 slots written below inside the 48-slot block.
    if (gradients == nullptr || mask.data == nullptr || mask.channels != 1 || firstSlot < 0 ||
        firstSlot > kHistogramSlots - 12 || region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0 ||
        static_cast<int64_t>(region.x) + region.width > mask.width ||
        static_cast<int64_t>(region.y) + region.height > mask.height)
        return;
    int32_t* const slots = mHistogram + firstSlot;
    const uint32_t stride = mask.width;
    for (int r = 0; r < region.height; ++r) {
        const uint8_t* __restrict maskRow =
            mask.data + static_cast<size_t>(region.y + r) * stride + static_cast<uint32_t>(region.x);
        // The gradient row uses the mask's stride but no region offset, because gradients starts
        // at the region's first pixel.
        const zu_magnitude* __restrict gradRow = gradients + static_cast<size_t>(r) * stride;
        for (int c = 0; c < region.width; ++c) {
            if (maskRow[c] == 0)
                continue;
            const uint32_t gx = static_cast<uint32_t>(std::abs(gradRow[c].x));
            const uint32_t gy = static_cast<uint32_t>(std::abs(gradRow[c].y));
            // A weak pixel counts only in the first slot and adds no orientation.
            if (gx + gy <= static_cast<uint32_t>(kWeakGradient)) {
                ++slots[0];
                continue;
            }
            // The first-quadrant angle is turned from radians into degrees, 0 to 90.
            const float a = zu_fast_atan_quad1(gx, gy) * 57.29578f;
            // Worked case: a = 37 gives q = 4, d = 2 and rw = 2, so slot 5, centred on 35, gains 8
            // and slot 6, centred on 45, gains 2. At a = 90, q = 9, and slots 10 and 11 gain 5
            // each.
            const int32_t q = static_cast<int32_t>(a + 5.0f) / 10;
            const float d = a - static_cast<float>(10 * q - 5);
            const int32_t rw = static_cast<int32_t>(std::round(d));
            slots[1 + q] += 10 - rw;
            slots[2 + q] += rw;
        }
    }
}
