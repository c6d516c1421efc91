/*
 * Holds BasicImage's width and height, which Image<P> sets and reads, and ImageBase's size
 * comparison.
 */
#include "zuil_ImageBase.h"

namespace zuil {

ImageBase::~ImageBase() = default;

// Width and height are compared separately, so 0x5 and 5x0 differ even though both are empty.
bool ImageBase::checkResolution(const ImageBase& other) const
{
    return getWidth() == other.getWidth() && getHeight() == other.getHeight();
}

BasicImage::BasicImage() : mWidth(0), mHeight(0) {}

BasicImage::BasicImage(uint32_t width, uint32_t height) : mWidth(width), mHeight(height) {}

BasicImage::BasicImage(const BasicImage& other) : ImageBase(), mWidth(other.mWidth), mHeight(other.mHeight) {}

// Copies only the size; Image<P> copies its own pixels.
BasicImage& BasicImage::operator=(const BasicImage& other)
{
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    return *this;
}

BasicImage::~BasicImage() = default;

uint32_t BasicImage::getWidth() const { return mWidth; }

uint32_t BasicImage::getHeight() const { return mHeight; }

bool BasicImage::empty() const { return mWidth == 0 || mHeight == 0; }

// Resets only the size; Image<P>::clear calls this and then frees its pixels.
void BasicImage::clear()
{
    mWidth = 0;
    mHeight = 0;
}

}  // namespace zuil
