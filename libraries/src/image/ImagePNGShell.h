// zuil::ImagePNG: the container for PNG data. These programs link no PNG
// codec, so the class is a shell: every constructor gives an empty
// container, assignment leaves the target as it was, the binary form is
// empty (getBinLength and toBin answer 0) and reading one throws, the file
// operations answer false, and the codec entry points answer false or do
// nothing. Type id 707, type name "zuil_ImagePNG".
#pragma once

#include <cstdint>
#include <string>

#include "zu_image.h"
#include "zuil_ImageBase.h"
#include "zusl_Map.h"
#include "zutl_Buffer.h"
#include "zutl_String.h"

namespace zuil {

class ImagePNG : public BasicImage {
public:
    ImagePNG();
    ImagePNG(const unsigned char* bytes, uint32_t size);
    ImagePNG(const ImagePNG& other);
    ImagePNG& operator=(const ImagePNG& other);
    ~ImagePNG() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    bool toFile(const char* path) const override;
    bool fromFile(const char* path) override;
    bool resize(uint32_t width, uint32_t height) override;
    void clear() override;

    // ---- codec entry points (no codec) ----
    bool init(const unsigned char* bytes, uint32_t size);
    bool toFlatImage(zu_image& target, uint32_t channels);
    bool fromFlatImage(const zu_image& source, const zusl::StringMap<zutl::String>& text);
    static void writeDataToBuf(void* context, unsigned char* bytes, size_t size);
    static void flushBuffer(void* context);
    static void readDataFromBuf(void* context, unsigned char* bytes, size_t size);

private:
    zutl::Buffer mBuffer;
    zusl::StringMap<zutl::String> mText;
};

}  // namespace zuil
