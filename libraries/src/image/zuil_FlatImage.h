// zuil::FlatImage<N>: an image of N interleaved byte channels around one
// zu_image record (rows from the top, each row directly behind the previous
// one). Instances in use: N = 1 (grey images and masks), 3 (decoded JPEG
// pixels) and 4 (blue, green, red and a fourth byte, or L, a, b and a fourth
// byte). The image owns the record's buffer and frees it when cleared or
// destroyed. The record is public: the procedural operations and the
// conversions work on it directly.
//
// Binary form (little-endian, packed): u8 N, u32 width, u32 height, u32 byte
// count, then the pixel bytes as held. The reader takes the pixel count from
// width * height * N (the byte count is not used), refuses a form that the
// given bytes cannot hold and leaves the image unchanged when it refuses.
// No XML form. Type id 706 for every N, type name "zuil_FlatImage".
//
// A value: one thread at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "zu_image.h"
#include "zuil_ImageBase.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuil {

template <uint8_t N>
class FlatImage : public ImageBase {
public:
    static constexpr uint32_t kHeaderLength = 13;

    // An empty record of N channels.
    FlatImage() : mImage() { mImage.channels = N; }
    // A copy of the other's record (none when it has no pixels).
    FlatImage(const FlatImage& other) : ImageBase(), mImage()
    {
        mImage.channels = N;
        zu_copy_image(&other.mImage, &mImage);
    }
    // Copies the other's record, reusing this buffer when the byte counts
    // agree; a source without pixels leaves this image as it was.
    FlatImage& operator=(const FlatImage& other)
    {
        if (this != &other)
            zu_copy_image(&other.mImage, &mImage);
        return *this;
    }
    ~FlatImage() override { zu_free_image(&mImage); }

    uint32_t getWidth() const override { return mImage.width; }
    uint32_t getHeight() const override { return mImage.height; }
    bool empty() const override { return mImage.data == nullptr || mImage.width == 0 || mImage.height == 0; }
    // Frees the buffer; every record field becomes 0, the channels included.
    void clear() override
    {
        if (mImage.data != nullptr)
            zu_free_image(&mImage);
    }
    // Keeps the pixels for an unchanged size, else a zeroed buffer; false when
    // the size overflows or the allocation fails.
    bool resize(uint32_t width, uint32_t height) override { return zu_ensure_image(&mImage, width, height, N) != 0; }
    // resize, then every byte set to fill.
    virtual bool resize(uint32_t width, uint32_t height, uint8_t fill)
    {
        return zu_resize_image(&mImage, width, height, N, fill) != 0;
    }
    // Every byte set to fill at the present size.
    virtual bool setAll(uint8_t fill) { return zu_resize_image(&mImage, mImage.width, mImage.height, N, fill) != 0; }

    uint32_t getTypeId() const override { return zusl::TypeIds::FlatImage; }
    std::string getTypeName() const override { return "zuil_FlatImage"; }
    std::string toXML() const override { return toXML("zuil_FlatImage"); }
    std::string toXML(const char*) const override
    {
        throw zutl::Exception("zuil::FlatImage::toXML() - not implemented.");
    }
    bool fromXML(const char*) override { throw zutl::Exception("zuil::FlatImage::fromXML() - not implemented."); }

    uint32_t getBinLength() const override { return mImage.size + kHeaderLength; }

    uint32_t toBin(unsigned char* out) const override
    {
        out[0] = N;
        zusl::putU32(out + 1, getWidth());
        zusl::putU32(out + 5, getHeight());
        zusl::putU32(out + 9, mImage.size);
        if (mImage.size != 0)
            std::memcpy(out + kHeaderLength, mImage.data, mImage.size);
        return mImage.size + kHeaderLength;
    }

    // Throws the plain "zusl::Serializable::fromBin() - Failed!" for a form the
    // bytes cannot hold and the channel message for another N; answers 0 when
    // the pixels cannot be allocated. The image is unchanged in all three cases.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (data == nullptr || length < kHeaderLength)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (data[0] != N)
            ZU_THROW_HERE("zuil::FlatImage", "fromBin(...) - image channels do not match.");
        const uint32_t width = zusl::getU32(data + 1);
        const uint32_t height = zusl::getU32(data + 5);
        // Pixels first, against the bytes left: width * height * N itself could
        // pass 64 bits.
        const uint64_t pixels = static_cast<uint64_t>(width) * height;
        if (pixels > (length - kHeaderLength) / N)
            throw zutl::Exception(zusl::kFromBinFailed);
        const uint64_t bytes = pixels * N;
        const bool reuse = mImage.data != nullptr && mImage.size != 0 && mImage.width == width &&
                           mImage.height == height && mImage.channels == N;
        if (!reuse) {
            zu_image fresh{};
            if (!zu_init_image(&fresh, width, height, N))
                return 0;
            zu_free_image(&mImage);
            mImage = fresh;
        }
        if (bytes != 0)
            std::memcpy(mImage.data, data + kHeaderLength, static_cast<size_t>(bytes));
        return static_cast<uint32_t>(bytes) + kHeaderLength;
    }

    zu_image mImage;
};

}  // namespace zuil
