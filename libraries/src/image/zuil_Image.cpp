/*
 * Defines PixelImage's special members, which only forward to BasicImage, and builds Image for
 * three pixel classes.
 */
#include "zuil_Image.h"

namespace zuil {

PixelImage::PixelImage() {}

PixelImage::PixelImage(const PixelImage& other) : BasicImage(other) {}

PixelImage& PixelImage::operator=(const PixelImage& other)
{
    BasicImage::operator=(other);
    return *this;
}

PixelImage::~PixelImage() = default;

// Explicit instantiations compile every Image member for these classes here.
template class Image<PixelRGB>;
template class Image<PixelYUV>;
template class Image<PixelGray>;

}  // namespace zuil
