// The JPEG codec entry points of zuil::ImageJPEG. These programs are built
// without a JPEG codec, so every entry point answers false and changes
// nothing; only init has work to do: it frees bytes it was handed with
// ownership, so that a refused buffer is not lost.
#include "ImageJPEG.h"

namespace zuil {

bool ImageJPEG::init(unsigned char* bytes, uint32_t, bool owned)
{
    if (owned && bytes != mData)
        delete[] bytes;
    return false;
}

bool ImageJPEG::toFlatImage(zu_image&, uint32_t) const { return false; }

bool ImageJPEG::fromFlatImage(const zu_image&) { return false; }

bool ImageJPEG::fromPixelImage(const Image<PixelRGB>&) { return false; }

bool ImageJPEG::fromPixelImage(const Image<PixelGray>&) { return false; }

bool ImageJPEG::toPixelImage(Image<PixelRGB>&) const { return false; }

bool ImageJPEG::toPixelImage(Image<PixelGray>&) const { return false; }

}  // namespace zuil
