// zuil::MultiImage: one picture held in up to four representations at once,
// chosen by representation bits: 1 flat colour (blue, green, red, fourth
// byte), 2 flat grey, 4 JPEG, 8 flat Lab (L, a, b, fourth byte). Every
// setter fills exactly the representations whose bits are set, deriving
// them from the one it is given; setting content needs one of the bits 1,
// 2, 4. The bits are state of their own: setTypes changes them without
// touching pixels. A representation whose bit is not set may still hold old
// pixels where an operation does not free it.
//
// Binary form (little-endian, packed): u32 representation code, the first
// of 4 (JPEG), 1 (colour), 2 (grey) whose bit is set; code 4 continues with
// the JPEG container's form, codes 1 and 2 with u8 channels (4 or 1), u32
// width, u32 height and the pixel bytes. A form read back holds only the
// representation sent. The reader checks the code, the channel count and
// the length before it changes anything. No XML form. Type id 22, type
// name "MultiImage".
//
// Errors throw zutl::Exception located in this unit under "MultiImage".
// A value: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "ImageJPEG.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuil_Image.h"
#include "zuil_ImageBase.h"

namespace zuil {

class MultiImage : public BasicImage {
public:
    enum Type : uint32_t { FlatRGB = 1, FlatGray = 2, JPEG = 4, FlatLABA = 8 };

    // Empty representations with the given bits; throws without 1, 2 or 4.
    explicit MultiImage(uint32_t types = FlatRGB);
    MultiImage(const MultiImage& other);
    // Size and bits become the other's; each representation whose bit is set
    // is copied, the others are freed.
    MultiImage& operator=(const MultiImage& other);
    ~MultiImage() override;

    // ---- representation bits ----
    uint32_t getTypes() const { return mTypes; }
    // Replaces the bits (nothing converted or freed); throws without 1, 2, 4.
    void setTypes(uint32_t types);
    // Derives each added representation from one present, then adds the bits.
    void addType(uint32_t types);

    // ---- setting content ----
    // Copies a 4- or 1-channel record; a record without pixels empties the
    // image. The Lab representation is left alone.
    MultiImage& operator=(const zu_image& source);
    // Exchanges the caller's record with the matching flat representation
    // (colour for 4 channels, grey for 1) without copying pixels, then
    // derives the other representations.
    void swapData(zu_image& buffer);
    // A camera frame of blue, green, red, luma: stored as the colour
    // representation, the luma bytes as the grey one. Needs bits 1 and 2.
    void setBGRY(const zu_image& source);
    MultiImage& operator=(const ImageBase& source);
    MultiImage& operator=(const Image<PixelRGB>& source);
    MultiImage& operator=(const ImageJPEG& source);
    // Keeps this image's bits and fills each from the best the other holds.
    void setFrom(const MultiImage& other);

    // ---- reading ----
    // Throw "Flat Gray image not set." / "Flat LABA image not set." unless the
    // bit is set and the representation holds pixels.
    const FlatImage<1>& getFlatGray() const;
    const FlatImage<4>& getFlatLABA() const;
    // The colour representation as it is (check the bit first).
    const FlatImage<4>& getFlatColor() const { return mFlatColor; }
    // A copy of the current Lab representation, or one computed from colour
    // (else grey).
    bool toLabAlpha(FlatImage<4>& target) const;
    // A copy of the JPEG container when it holds a picture, else a conversion
    // from colour (else grey), which needs a codec.
    bool toJPEG(ImageJPEG& target) const;
    // The JPEG container (meant for images with the JPEG bit).
    operator const ImageJPEG&() const { return mJPEG; }
    operator ImageJPEG&() { return mJPEG; }
    // The JPEG container's address with the JPEG bit, else null. Explicit, so
    // that an image never turns into a pointer by accident (in a test or a
    // comparison).
    explicit operator const ImageJPEG*() const { return (mTypes & JPEG) != 0 ? &mJPEG : nullptr; }
    explicit operator ImageJPEG*() { return (mTypes & JPEG) != 0 ? &mJPEG : nullptr; }

    // Doubles this image's width and height fields and puts every set flat
    // representation, each pixel made a 2 x 2 block, into target's matching
    // one (target may be this image).
    void grow(MultiImage& target);

    // ---- ImageBase ----
    // Answers false; nothing changes.
    bool resize(uint32_t width, uint32_t height) override;
    // Width and height 0, every representation freed; the bits stay.
    void clear() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Refuses (throws, image unchanged) a code other than 1, 2 or 4, a
    // channel count other than 1 or 4 and a form longer than length; answers
    // the bytes used.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

private:
    void requireContentType() const;
    void deriveJPEG();
    // With the Lab bit, the Lab representation from's toLabAlpha gives;
    // without it, the Lab representation freed.
    void deriveLab(const MultiImage& from);

    uint32_t mTypes;
    FlatImage<4> mFlatColor;
    FlatImage<1> mFlatGray;
    ImageJPEG mJPEG;
    FlatImage<4> mFlatLab;
};

}  // namespace zuil
