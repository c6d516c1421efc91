// zuil::PixelImage and zuil::Image<P>: images held as an array of pixel
// objects in row order (P = PixelRGB, PixelYUV or PixelGray; type ids 703,
// 704 and 705). A new or resized image holds zero pixels.
//
// Binary form (little-endian, packed): u32 width, u32 height, then per pixel
// in row order red, green, blue (PixelRGB), Y, U, V (PixelYUV) or the grey
// level (PixelGray). The reader refuses a form that the given bytes cannot
// hold, with the image unchanged. No XML form.
//
// A value: one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "zuil_ImageBase.h"
#include "zuil_Pixel.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuil {

class PixelImage : public BasicImage {
public:
    PixelImage();
    PixelImage(const PixelImage& other);
    PixelImage& operator=(const PixelImage& other);
    ~PixelImage() override;
};

namespace detail {

// Type id, name and byte layout of each pixel class in the pixel images.
template <class P>
struct PixelTraits;

template <>
struct PixelTraits<PixelRGB> {
    static constexpr uint32_t kTypeId = zusl::TypeIds::ImageRGB;
    static constexpr uint32_t kBytes = 3;
    static const char* name() { return "zuil_ImageRGB"; }
    static void put(const PixelRGB& p, unsigned char* out)
    {
        out[0] = p.red;
        out[1] = p.green;
        out[2] = p.blue;
    }
    static void get(PixelRGB& p, const unsigned char* in)
    {
        p.red = in[0];
        p.green = in[1];
        p.blue = in[2];
    }
};

template <>
struct PixelTraits<PixelYUV> {
    static constexpr uint32_t kTypeId = zusl::TypeIds::ImageYUV;
    static constexpr uint32_t kBytes = 3;
    static const char* name() { return "zuil_ImageYUV"; }
    static void put(const PixelYUV& p, unsigned char* out)
    {
        out[0] = p.y;
        out[1] = p.u;
        out[2] = p.v;
    }
    static void get(PixelYUV& p, const unsigned char* in)
    {
        p.y = in[0];
        p.u = in[1];
        p.v = in[2];
    }
};

template <>
struct PixelTraits<PixelGray> {
    static constexpr uint32_t kTypeId = zusl::TypeIds::ImageGrey;
    static constexpr uint32_t kBytes = 1;
    static const char* name() { return "zuil_ImageGray"; }
    static void put(const PixelGray& p, unsigned char* out) { out[0] = p.value; }
    static void get(PixelGray& p, const unsigned char* in) { p.value = in[0]; }
};

}  // namespace detail

template <class P>
class Image : public PixelImage {
public:
    typedef detail::PixelTraits<P> Traits;
    static constexpr uint32_t kHeaderLength = 8;

    Image() {}
    Image(uint32_t width, uint32_t height) { resize(width, height); }
    Image(const Image& other) : PixelImage(other), mPixels(other.mPixels) {}
    // Same-class assignment: the size and every pixel.
    Image& operator=(const Image& other)
    {
        if (this != &other) {
            mPixels = other.mPixels;
            mWidth = other.mWidth;
            mHeight = other.mHeight;
        }
        return *this;
    }
    ~Image() override {}

    // width * height zero pixels (the pixels are kept when the count does
    // not change); false when the binary form of that size would not fit 32
    // bits or memory runs out, the image then unchanged.
    bool resize(uint32_t width, uint32_t height) override
    {
        const uint64_t count = static_cast<uint64_t>(width) * height;
        if (count > (UINT32_MAX - kHeaderLength) / Traits::kBytes)
            return false;
        if (count != mPixels.size()) {
            try {
                std::vector<P> fresh(static_cast<size_t>(count));
                mPixels.swap(fresh);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        mWidth = width;
        mHeight = height;
        return true;
    }
    void clear() override
    {
        BasicImage::clear();
        std::vector<P>().swap(mPixels);
    }

    uint32_t getPixelCount() const { return static_cast<uint32_t>(mPixels.size()); }
    // Pixel i in row order, and pixel (x, y); no range check.
    P& operator[](uint32_t i) { return mPixels[i]; }
    const P& operator[](uint32_t i) const { return mPixels[i]; }
    P& at(uint32_t x, uint32_t y) { return mPixels[static_cast<size_t>(y) * mWidth + x]; }
    const P& at(uint32_t x, uint32_t y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

    uint32_t getTypeId() const override { return Traits::kTypeId; }
    std::string getTypeName() const override { return Traits::name(); }
    std::string toXML() const override { return toXML(Traits::name()); }
    std::string toXML(const char*) const override { throw zutl::Exception("zuil::Image::toXML() - not implemented."); }
    bool fromXML(const char*) override { throw zutl::Exception("zuil::Image::fromXML() - not implemented."); }

    uint32_t getBinLength() const override
    {
        return kHeaderLength + static_cast<uint32_t>(mPixels.size()) * Traits::kBytes;
    }
    uint32_t toBin(unsigned char* out) const override
    {
        zusl::putU32(out, mWidth);
        zusl::putU32(out + 4, mHeight);
        unsigned char* p = out + kHeaderLength;
        for (const P& pixel : mPixels) {
            Traits::put(pixel, p);
            p += Traits::kBytes;
        }
        return getBinLength();
    }
    // Throws "zusl::Serializable::fromBin() - Failed!" for a form that the
    // bytes cannot hold; answers 0 when memory runs out.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (data == nullptr || length < kHeaderLength)
            throw zutl::Exception(zusl::kFromBinFailed);
        const uint32_t width = zusl::getU32(data);
        const uint32_t height = zusl::getU32(data + 4);
        const uint64_t pixels = static_cast<uint64_t>(width) * height;
        if (pixels > (length - kHeaderLength) / Traits::kBytes)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (!resize(width, height))
            return 0;
        const unsigned char* p = data + kHeaderLength;
        for (P& pixel : mPixels) {
            Traits::get(pixel, p);
            p += Traits::kBytes;
        }
        return getBinLength();
    }

private:
    std::vector<P> mPixels;
};

}  // namespace zuil
