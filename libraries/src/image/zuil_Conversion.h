// Colour and format conversions of the image classes, as free functions.
//
// Flat conversions work on zu_image records (four-channel colour is blue,
// green, red, fourth byte; three-channel records are read as blue, green,
// red, except by color2gray, which reads them as red, green, blue). They
// size the target to the source (zu_ensure_image: the buffer is kept when
// nothing changes, so steady per-frame use allocates nothing) and answer
// false only when that allocation fails. Source and target may be the same
// record.
//
// The pixel-image functions move pixels between zuil::Image<P> and records;
// flattening with a box cuts the box to the image first.
//
// convert(source, target) turns any image of the family into the target's
// class by looking at the source's type id; it answers false when the
// source's class is not what its id says or when a codec would be needed
// (none is linked), and leaves the target as it was then.
//
// Every error throws zutl::Exception located in this unit under the class
// "zuil::Conversion"; a check that throws leaves the target untouched.
#pragma once

#include <cstdint>

#include "ImageJPEG.h"
#include "ImagePNGShell.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuil_Image.h"
#include "zuil_ImageBase.h"
#include "zuml_BoundingBox.h"

namespace zuil {

// ---- between records ----

// Grey (1 channel) from 4 channels: (11 b0 + 59 b1 + 30 b2) / 100; from 3:
// (30 b0 + 59 b1 + 11 b2) / 100.
bool color2gray(const zu_image& source, zu_image& target);
// g, g, g, 255 per source pixel (the first byte of a wider pixel).
bool gray2color(const zu_image& source, zu_image& target);
// Same channel count (3 or 4); a fourth byte is copied.
bool bgr2yuv(const zu_image& source, zu_image& target);
bool bgr2hsv(const zu_image& source, zu_image& target);
bool hsv2bgr(const zu_image& source, zu_image& target);
bool bgr2lab(const zu_image& source, zu_image& target);
bool lab2bgr(const zu_image& source, zu_image& target);
// 1 channel to L, 0, 0, 255.
bool gray2lab(const zu_image& source, zu_image& target);
// The L byte of each pixel.
bool lab2gray(const zu_image& source, zu_image& target);

// ---- between pixel images and records ----

// Blue, green, red, 255.
bool flattenColor(const Image<PixelRGB>& source, zu_image& target);
bool flattenGray(const Image<PixelGray>& source, zu_image& target);
// Only the part of the box that lies inside the image.
bool flattenColor(const Image<PixelRGB>& source, const zuml::BoundingBox<int>& box, zu_image& target);
bool flattenGray(const Image<PixelGray>& source, const zuml::BoundingBox<int>& box, zu_image& target);
// From exactly 4 (1) channels.
bool inflateColor(const zu_image& source, Image<PixelRGB>& target);
bool inflateGray(const zu_image& source, Image<PixelGray>& target);
bool gray2color(const zu_image& source, Image<PixelRGB>& target);
// (30 red + 59 green + 11 blue) / 100.
bool color2gray(const Image<PixelRGB>& source, zu_image& target);
bool color2gray(const Image<PixelRGB>& source, Image<PixelGray>& target);
// From 4 channels: (30 b2 + 59 b1 + 11 b0) * 0.01 in single precision, truncated.
bool color2gray(const zu_image& source, Image<PixelGray>& target);

// ---- generic ----

bool convert(const ImageBase& source, FlatImage<4>& target);
bool convert(const ImageBase& source, FlatImage<1>& target);
bool convert(const ImageBase& source, ImageJPEG& target);
bool convert(const ImageBase& source, ImagePNG& target);
bool convert(const ImageBase& source, Image<PixelRGB>& target);
bool convert(const ImageBase& source, Image<PixelGray>& target);
// Dispatches on the target's type id (JPEG, RGB pixel image, flat image of
// 4 or 1 channels, PNG); other targets throw.
bool convert(const ImageBase& source, ImageBase& target);

}  // namespace zuil
