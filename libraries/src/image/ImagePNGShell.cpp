/*
 * Gives the PNG container the full image interface with nothing behind it: the constructors ignore
 * their inputs, assignment changes nothing, the binary form has length 0, and every file and codec
 * operation answers false or does nothing. Reading a binary form always throws, so any reader of
 * this type refuses its input.
 */
#include "ImagePNGShell.h"

#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuil {

ImagePNG::ImagePNG() {}

ImagePNG::ImagePNG(const unsigned char*, uint32_t) {}

ImagePNG::ImagePNG(const ImagePNG&) : BasicImage() {}

ImagePNG& ImagePNG::operator=(const ImagePNG&) { return *this; }

ImagePNG::~ImagePNG() = default;

uint32_t ImagePNG::getTypeId() const { return zusl::TypeIds::ImagePNG; }

std::string ImagePNG::getTypeName() const { return "zuil_ImagePNG"; }

std::string ImagePNG::toXML() const { return toXML("zuil_ImagePNG"); }

std::string ImagePNG::toXML(const char*) const { throw zutl::Exception("zuil::ImagePNG::toXML() - not implemented."); }

bool ImagePNG::fromXML(const char*) { throw zutl::Exception("zuil::ImagePNG::fromXML() - not implemented."); }

uint32_t ImagePNG::getBinLength() const { return 0; }

uint32_t ImagePNG::toBin(unsigned char*) const { return 0; }

// Every input throws, even an empty one, so an object of this type is never accepted from bytes.
uint32_t ImagePNG::fromBin(const unsigned char*, uint32_t) { throw zutl::Exception(zusl::kFromBinFailed); }

bool ImagePNG::toFile(const char*) const { return false; }

bool ImagePNG::fromFile(const char*) { return false; }

bool ImagePNG::resize(uint32_t, uint32_t) { return false; }

void ImagePNG::clear() {}

bool ImagePNG::init(const unsigned char*, uint32_t) { return false; }

bool ImagePNG::toFlatImage(zu_image&, uint32_t) { return false; }

bool ImagePNG::fromFlatImage(const zu_image&, const zusl::StringMap<zutl::String>&) { return false; }

// Static callbacks that take the caller's context pointer; here they neither read nor write the
// bytes.
void ImagePNG::writeDataToBuf(void*, unsigned char*, size_t) {}

void ImagePNG::flushBuffer(void*) {}

void ImagePNG::readDataFromBuf(void*, unsigned char*, size_t) {}

}  // namespace zuil
