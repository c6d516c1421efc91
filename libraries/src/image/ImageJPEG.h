// zuil::ImageJPEG: a picture carried as compressed JPEG bytes with its width
// and height. The container is complete (copying, binary form, writing and
// loading byte files), but these programs link no JPEG codec: the codec
// entry points (init, toFlatImage, fromFlatImage, fromPixelImage,
// toPixelImage; in ImageJPEGShell.cpp) answer false. So a container is only
// ever filled by copying another one.
//
// Ownership: bytes handed to init with owned true must come from new[]; the
// container then frees them, also when init refuses them. Bytes adopted
// with owned false stay the caller's and must outlive the container.
// Copies always own their bytes. The data pointer is null exactly when the
// byte count is 0.
//
// Binary form (little-endian, packed): u32 byte count n, then the n bytes.
// No XML form. Type id 702, type name "zuil_ImageJPEG".
// A value: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuil_Image.h"
#include "zuil_ImageBase.h"

namespace zuil {

class ImageJPEG : public BasicImage {
public:
    ImageJPEG();
    // Adopts the caller's bytes without copying (not owned) through init.
    ImageJPEG(unsigned char* bytes, uint32_t size);
    // Hands a copy of the bytes to init.
    ImageJPEG(const unsigned char* bytes, uint32_t size);
    ImageJPEG(const ImageJPEG& other);
    ImageJPEG& operator=(const ImageJPEG& other);
    ~ImageJPEG() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Clears the container, then reads the form: n = 0 answers 4; a length
    // below 4 + n throws "zusl::Serializable::fromBin() - Failed!"; otherwise
    // a copy of the bytes goes to init and the answer is getBinLength() when
    // it accepts them, 0 when it refuses.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Answers false; nothing changes.
    bool resize(uint32_t width, uint32_t height) override;
    // Frees owned bytes; width, height and byte count 0. The decoded pixels
    // are kept.
    void clear() override;

    // Writes the compressed bytes to path (replacing the file); false only
    // when the file cannot be opened.
    virtual bool write(const char* path) const;

    const unsigned char* getData() const { return mData; }
    uint32_t getDataSize() const { return mDataSize; }

    // A copy of the bytes to init (after clearing); init's answer.
    bool fromData(const unsigned char* bytes, uint32_t size);
    // Reads the whole file into a new buffer for init (the container is not
    // cleared first); false when the file cannot be opened or read.
    bool load(const char* path);

    // ---- codec entry points (no codec: each answers false) ----
    // Would store the bytes and take the picture's size from them. Refused
    // bytes that were handed with ownership are freed.
    bool init(unsigned char* bytes, uint32_t size, bool owned);
    bool toFlatImage(zu_image& target, uint32_t channels) const;
    bool fromFlatImage(const zu_image& source);
    bool fromPixelImage(const Image<PixelRGB>& source);
    bool fromPixelImage(const Image<PixelGray>& source);
    bool toPixelImage(Image<PixelRGB>& target) const;
    bool toPixelImage(Image<PixelGray>& target) const;

protected:
    // Open to derived containers (a codec-equipped build fills them in init).
    FlatImage<3> mDecoded;
    uint32_t mDataSize;
    unsigned char* mData;
    bool mOwned;

private:
    void copyFrom(const ImageJPEG& other);
};

}  // namespace zuil
