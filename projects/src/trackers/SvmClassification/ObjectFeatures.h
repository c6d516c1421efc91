// ObjectFeatures: the feature record of one tracked object in one frame
// (type id 27, "objectFeatures"): 61 signed 32-bit feature slots addressed by
// feature id 1..61, the object's id and the slot count. Only ids 10..21 are
// computed here: id 10 counts the masked pixels with a weak gradient, ids
// 11..21 hold an 11-bin gradient-orientation histogram of the others (bin
// centres -5, 5, ..., 95 degrees, each strong pixel adding 10 split between
// the two bins around its angle). The other slots are carried unchanged.
//
// Binary form: exactly 260 bytes, 65 little-endian i32 in this order: ids
// 1..8, a reserved word, id 9 (age / 30 ms), ids 10..57, a reserved word, the
// object id, the feature count, ids 59..61, id 58. fromBin of fewer than 260
// bytes raises "zusl::Serializable::fromBin() - Failed!" and changes nothing.
// There is no XML form: both XML operations raise.
//
// A plain value, copied member by member; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Object.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuml_BoundingBox.h"
#include "zusl_Serializable.h"
#include "zutl_ElapsedTime.h"

class ObjectInfo;

class ObjectFeatures : public zusl::Serializable {
public:
    static const int32_t kFeatureCount = 61;
    static const uint32_t kBinLength = 260;
    static const int32_t kHistogramSlots = 48;
    // Sum of absolute gradients at or below which a pixel counts as weak.
    static const int32_t kWeakGradient = 199;

    ObjectFeatures();
    ObjectFeatures(const ObjectFeatures&) = default;
    ObjectFeatures& operator=(const ObjectFeatures&) = default;
    ~ObjectFeatures() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // The slot of a feature id; -1 for any id outside 1..61, whatever count
    // a read form carried.
    int32_t getFeatureVal(int32_t id) const;

    // Fills the record from the object's newest box grown by 3 pixels and
    // clipped to the images (grey and mask of one frame and size). False,
    // the record unchanged, for an object skipped: an empty track or merged
    // blobs, a box under 8 x 8 pixels, a box at the image edge unless
    // borderAllowed, or a box the grey image cannot hold. time and info are
    // accepted for the caller's convenience and not read.
    bool setFeatures(const zuil::FlatImage<1>& grey, const zuil::FlatImage<1>& mask, const Object& object,
                     const zutl::ElapsedTime& time, bool borderAllowed, ObjectInfo& info);
    // The histogram block of the masked pixels of two one-channel images of
    // one size. False, with the block zeroed, for images of different sizes
    // or an empty grey image; true with the block zeroed when the gradients
    // cannot be computed (an image under 3 x 3 pixels, no memory).
    bool generateFeatures(const zu_image& grey, const zu_image& mask);
    // Adds the 12-slot histogram of one region to the histogram slots from
    // firstSlot on (0 addresses id 10). gradients has the mask's row length
    // and starts at the region's first pixel. A region outside the mask or
    // slots beyond the block add nothing.
    void getRegionOrientHist(const zuml::BoundingBox<int>& region, int32_t firstSlot, const zu_image& mask,
                             const zu_magnitude* gradients);

    // The slots of ids 1..8, the age slot (id 9), ids 10..57, ids 59..61 and
    // id 58; the two reserved words travel only in the binary form.
    int32_t mScalar[8];
    int32_t mReserved1;
    int32_t mAge;
    int32_t mHistogram[kHistogramSlots];
    int32_t mReserved2;
    int32_t mObjectId;
    int32_t mFeatureCount;
    int32_t mTail[3];
    int32_t mLast;
};
