// zuil::ImageBase: the root of the image classes, a serialisable picture
// that tells its width and height and can be resized, emptied and compared
// by size with any other image of the family. zuil::BasicImage adds plain
// width and height fields for the classes that keep their pixels in another
// form (multi-representation images, compressed containers, pixel images).
//
// Type ids of the family (the conversions dispatch on them): MultiImage 22,
// ImageJPEG 702, Image<PixelRGB> 703, Image<PixelYUV> 704, Image<PixelGray>
// 705, FlatImage<N> 706 for every N, ImagePNG 707.
//
// Images are values used by one thread at a time.
#pragma once

#include <cstdint>

#include "zusl_Serializable.h"

namespace zuil {

class ImageBase : public zusl::Serializable {
public:
    ~ImageBase() override;

    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual bool resize(uint32_t width, uint32_t height) = 0;
    virtual bool empty() const = 0;
    virtual void clear() = 0;
    // True when both images have the same width and height.
    virtual bool checkResolution(const ImageBase& other) const;
};

class BasicImage : public ImageBase {
public:
    BasicImage();
    BasicImage(uint32_t width, uint32_t height);
    BasicImage(const BasicImage& other);
    BasicImage& operator=(const BasicImage& other);
    ~BasicImage() override;

    uint32_t getWidth() const override;
    uint32_t getHeight() const override;
    // True when the width or the height is 0.
    bool empty() const override;
    // Width and height 0.
    void clear() override;

protected:
    uint32_t mWidth;
    uint32_t mHeight;
};

}  // namespace zuil
