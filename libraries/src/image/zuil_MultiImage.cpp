/*
 * Keeps one picture in several representations at once, chosen by the bits in mTypes; each setter
 * writes what it is given into every representation whose bit is set, converting between forms
 * with the conversion helpers. Content work starts with requireContentType, which throws unless
 * the colour, grey or JPEG bit is set. Flat forms are written first; JPEG is then re-encoded from
 * them by deriveJPEG, with colour preferred over grey, and Lab is rebuilt by deriveLab. The binary
 * form carries a single representation, JPEG first, and reading it back leaves only that one bit
 * set.
 */
#include "zuil_MultiImage.h"

#include <cstring>

#include "zuil_Conversion.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuil {

namespace {

// Location name given to every exception thrown through MULTI_THROW.
const char* const kClass = "MultiImage";
const char* const kTypeNotSet = "JPEG, Flat Gray or Flat RGB type not set";
// The bits that can supply content; the Lab bit on its own does not count.
const uint32_t kContentTypes = MultiImage::FlatRGB | MultiImage::FlatGray | MultiImage::JPEG;
// Flat header size: 4-byte code, 1 channel byte, 4-byte width, 4-byte height.
const uint32_t kFlatHeader = 13;

#define MULTI_THROW(text) ZU_THROW_HERE(kClass, (text))

// A representation the bits hold is copied; one they do not hold is freed.
template <class Form>
void copyIfHeld(uint32_t types, uint32_t bit, const Form& from, Form& to)
{
    // The test uses the destination's bits, which operator= has just set to the source's.
    if ((types & bit) != 0)
        to = from;
    else
        to.clear();
}

}  // namespace

// mTypes starts at 0, so a constructor given no content bit throws from setTypes before the image
// is ever used.
MultiImage::MultiImage(uint32_t types) : mTypes(0) { setTypes(types); }

// Starts from empty representations and bits 0, then copies through operator=.
MultiImage::MultiImage(const MultiImage& other) : BasicImage(), mTypes(0) { *this = other; }

MultiImage& MultiImage::operator=(const MultiImage& other)
{
    if (this == &other)
        return *this;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mTypes = other.mTypes;
    // Because the bits are already the other's, a representation the other holds without its bit
    // is freed here rather than copied.
    copyIfHeld(mTypes, FlatRGB, other.mFlatColor, mFlatColor);
    copyIfHeld(mTypes, FlatGray, other.mFlatGray, mFlatGray);
    copyIfHeld(mTypes, FlatLABA, other.mFlatLab, mFlatLab);
    copyIfHeld(mTypes, JPEG, other.mJPEG, mJPEG);
    return *this;
}

MultiImage::~MultiImage() = default;

void MultiImage::requireContentType() const
{
    if ((mTypes & kContentTypes) == 0)
        MULTI_THROW(kTypeNotSet);
}

// ---- representation bits ----

void MultiImage::setTypes(uint32_t types)
{
    if ((types & kContentTypes) == 0)
        MULTI_THROW(kTypeNotSet);
    mTypes = types;
}

// The source is colour when the colour bit is set; otherwise it is flat grey whenever the JPEG or
// grey bit is set, even if only JPEG is present.
void MultiImage::addType(uint32_t types)
{
    const FlatImage<4>* colour = nullptr;
    const FlatImage<1>* grey = nullptr;
    if ((mTypes & FlatRGB) != 0)
        colour = &mFlatColor;
    else if ((mTypes & (JPEG | FlatGray)) != 0)
        grey = &mFlatGray;
    else
        MULTI_THROW(kTypeNotSet);
    // Only newly added bits are derived. For example, with mTypes 1 and types 6, added is 6, so
    // grey and JPEG are both produced from colour.
    const uint32_t added = types & ~mTypes;
    if (colour != nullptr && (added & FlatGray) != 0)
        color2gray(colour->mImage, mFlatGray.mImage);
    if (grey != nullptr && (added & FlatRGB) != 0)
        gray2color(grey->mImage, mFlatColor.mImage);
    if ((added & JPEG) != 0) {
        if (colour != nullptr)
            convert(*colour, mJPEG);
        else
            convert(*grey, mJPEG);
    }
    // The Lab bit is not yet in mTypes here, so toLabAlpha skips its copy branch and computes Lab
    // from colour, or else from grey.
    if ((added & FlatLABA) != 0)
        toLabAlpha(mFlatLab);
    // Bits are merged last, after every added representation has been filled.
    mTypes |= types;
}

// ---- setting content ----

void MultiImage::deriveJPEG()
{
    // Without the JPEG bit the container is left as it is; with JPEG as the only bit nothing is
    // encoded.
    if ((mTypes & JPEG) == 0)
        return;
    if ((mTypes & FlatRGB) != 0)
        convert(mFlatColor, mJPEG);
    else if ((mTypes & FlatGray) != 0)
        convert(mFlatGray, mJPEG);
}

// from is this image for the setters below, and the other image for setFrom.
void MultiImage::deriveLab(const MultiImage& from)
{
    if ((mTypes & FlatLABA) != 0)
        from.toLabAlpha(mFlatLab);
    else
        mFlatLab.clear();
}

MultiImage& MultiImage::operator=(const zu_image& source)
{
    requireContentType();
    // A record without pixels empties every representation; the bits stay.
    if (source.data == nullptr) {
        clear();
        return *this;
    }
    if (source.channels != 4 && source.channels != 1)
        MULTI_THROW("operator=(zu_image) - only works on RGB and grey images");
    mWidth = source.width;
    mHeight = source.height;
    // Four channels go straight into colour and are converted to grey; one channel goes the other
    // way round. Lab is not touched.
    if (source.channels == 4) {
        if ((mTypes & FlatRGB) != 0)
            zu_copy_image(&source, &mFlatColor.mImage);
        if ((mTypes & FlatGray) != 0)
            color2gray(source, mFlatGray.mImage);
    } else {
        if ((mTypes & FlatGray) != 0)
            zu_copy_image(&source, &mFlatGray.mImage);
        if ((mTypes & FlatRGB) != 0)
            gray2color(source, mFlatColor.mImage);
    }
    // JPEG comes last so that it encodes the pixels just written.
    deriveJPEG();
    return *this;
}

void MultiImage::swapData(zu_image& buffer)
{
    // Every check runs before any field changes, so a refused buffer leaves the image as it was.
    if (buffer.channels != 4 && buffer.channels != 1)
        MULTI_THROW("swapData(zu_image) - only works on RGB or grey images");
    const bool colour = buffer.channels == 4;
    if (colour && (mTypes & FlatRGB) == 0)
        MULTI_THROW("swapData(zu_image) - a color image can only be swapped for another color image");
    if (!colour && (mTypes & FlatGray) == 0)
        MULTI_THROW("swapData(zu_image) - a gray image can only be swapped for another gray image");
    mWidth = buffer.width;
    mHeight = buffer.height;
    zu_image& mine = colour ? mFlatColor.mImage : mFlatGray.mImage;
    // The records are exchanged, and the caller's record now describes the buffer this image held.
    const zu_image previous = mine;
    mine = buffer;
    buffer = previous;
    // An empty record swapped in empties every representation through clear.
    if (mine.data == nullptr) {
        clear();
        return;
    }
    // The other flat form is derived from the pixels just swapped in.
    if (colour && (mTypes & FlatGray) != 0)
        color2gray(mFlatColor.mImage, mFlatGray.mImage);
    if (!colour && (mTypes & FlatRGB) != 0)
        gray2color(mFlatGray.mImage, mFlatColor.mImage);
    deriveJPEG();
}

void MultiImage::setBGRY(const zu_image& source)
{
    // The channel count is checked before the null test, so even an empty record must claim four
    // channels.
    if (source.channels != 4)
        MULTI_THROW("fromBGRY(zu_image) - only works on BGRYimages");
    if ((mTypes & FlatRGB) == 0 || (mTypes & FlatGray) == 0)
        MULTI_THROW("swapBGRY requires at least flatgray and flatbgra images.");
    mWidth = source.width;
    mHeight = source.height;
    if (source.data == nullptr) {
        clear();
        return;
    }
    zu_copy_image(&source, &mFlatColor.mImage);
    zu_image& grey = mFlatGray.mImage;
    // Grey is sized to width x height with one channel; if that fails, grey keeps its old pixels
    // and colour and JPEG are still written.
    if (zu_ensure_image(&grey, source.width, source.height, 1)) {
        // The pixel count is formed in 64 bits before it is narrowed to size_t.
        const size_t n = static_cast<size_t>(static_cast<uint64_t>(source.width) * source.height);
        const uint8_t* in = source.data;
        uint8_t* out = grey.data;
        // Each grey byte is the fourth byte of its pixel; for pixel 2 that is source byte 11.
        for (size_t i = 0; i < n; ++i)
            out[i] = in[4 * i + 3];
    }
    // JPEG is encoded from colour alone, and Lab is left untouched.
    if ((mTypes & JPEG) != 0)
        convert(mFlatColor, mJPEG);
}

MultiImage& MultiImage::operator=(const ImageBase& source)
{
    requireContentType();
    if (&source == this)
        return *this;
    // Each set representation is converted directly from the source, in the order colour, JPEG,
    // grey; Lab is then rebuilt from this image's own flat forms.
    mWidth = source.getWidth();
    mHeight = source.getHeight();
    if ((mTypes & FlatRGB) != 0)
        convert(source, mFlatColor);
    if ((mTypes & JPEG) != 0)
        convert(source, mJPEG);
    if ((mTypes & FlatGray) != 0)
        convert(source, mFlatGray);
    deriveLab(*this);
    return *this;
}

MultiImage& MultiImage::operator=(const Image<PixelRGB>& source)
{
    requireContentType();
    mWidth = source.getWidth();
    mHeight = source.getHeight();
    // JPEG is converted from the Image<PixelRGB> itself, not from the flattened colour.
    if ((mTypes & JPEG) != 0)
        convert(source, mJPEG);
    if ((mTypes & FlatRGB) != 0)
        flattenColor(source, mFlatColor.mImage);
    if ((mTypes & FlatGray) != 0)
        color2gray(source, mFlatGray.mImage);
    deriveLab(*this);
    return *this;
}

MultiImage& MultiImage::operator=(const ImageJPEG& source)
{
    requireContentType();
    // A source that is this image's own container is left alone, which keeps the assignment below
    // from copying onto itself.
    if (&source == &mJPEG)
        return *this;
    mWidth = source.getWidth();
    mHeight = source.getHeight();
    if ((mTypes & JPEG) != 0)
        mJPEG = source;
    if ((mTypes & FlatRGB) != 0) {
        convert(source, mFlatColor);
        // Grey is derived from the decoded colour instead of decoding the JPEG a second time.
        if ((mTypes & FlatGray) != 0)
            color2gray(mFlatColor.mImage, mFlatGray.mImage);
    } else if ((mTypes & FlatGray) != 0) {
        convert(source, mFlatGray);
    }
    deriveLab(*this);
    return *this;
}

void MultiImage::setFrom(const MultiImage& other)
{
    requireContentType();
    if (&other == this)
        return;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    // Colour is filled from the other's colour, else its JPEG, else its grey, by the first of its
    // bits that is set.
    if ((mTypes & FlatRGB) != 0) {
        if ((other.mTypes & FlatRGB) != 0)
            zu_copy_image(&other.mFlatColor.mImage, &mFlatColor.mImage);
        else if ((other.mTypes & JPEG) != 0)
            convert(other.mJPEG, mFlatColor);
        else
            gray2color(other.mFlatGray.mImage, mFlatColor.mImage);
    } else {
        mFlatColor.clear();
    }
    // Grey is filled from the other's grey, else its colour, else its JPEG.
    if ((mTypes & FlatGray) != 0) {
        if ((other.mTypes & FlatGray) != 0)
            zu_copy_image(&other.mFlatGray.mImage, &mFlatGray.mImage);
        else if ((other.mTypes & FlatRGB) != 0)
            color2gray(other.mFlatColor.mImage, mFlatGray.mImage);
        else
            convert(other.mJPEG, mFlatGray);
    } else {
        mFlatGray.clear();
    }
    deriveLab(other);
    // The other's toJPEG copies its container or encodes one from its flat forms.
    if ((mTypes & JPEG) != 0)
        other.toJPEG(mJPEG);
    else
        mJPEG.clear();
}

// ---- reading ----

const FlatImage<1>& MultiImage::getFlatGray() const
{
    // The bit alone is not enough: a set bit whose representation holds no bytes also throws.
    if ((mTypes & FlatGray) == 0 || mFlatGray.mImage.data == nullptr || mFlatGray.mImage.size == 0)
        MULTI_THROW("Flat Gray image not set.");
    return mFlatGray;
}

const FlatImage<4>& MultiImage::getFlatLABA() const
{
    if ((mTypes & FlatLABA) == 0 || mFlatLab.mImage.data == nullptr || mFlatLab.mImage.size == 0)
        MULTI_THROW("Flat LABA image not set.");
    return mFlatLab;
}

bool MultiImage::toLabAlpha(FlatImage<4>& target) const
{
    requireContentType();
    const zu_image& lab = mFlatLab.mImage;
    // A held Lab image is copied unless the target shares its buffer, as it does when addType
    // passes mFlatLab; that case is recomputed from colour or grey.
    if ((mTypes & FlatLABA) != 0 && lab.data != nullptr && lab.width != 0 && lab.height != 0 &&
        lab.data != target.mImage.data) {
        zu_copy_image(&lab, &target.mImage);
        return true;
    }
    if ((mTypes & FlatRGB) != 0)
        bgr2lab(mFlatColor.mImage, target.mImage);
    else
        gray2lab(mFlatGray.mImage, target.mImage);
    // Answers true on every path that does not throw.
    return true;
}

bool MultiImage::toJPEG(ImageJPEG& target) const
{
    requireContentType();
    // Copying is skipped when the target shares the container's data, and the target is encoded
    // from the flat forms instead.
    if ((mTypes & JPEG) != 0 && mJPEG.getWidth() != 0 && mJPEG.getHeight() != 0 &&
        mJPEG.getData() != target.getData()) {
        target = mJPEG;
        return true;
    }
    if ((mTypes & FlatRGB) != 0)
        return convert(mFlatColor, target);
    return convert(mFlatGray, target);
}

void MultiImage::grow(MultiImage& target)
{
    requireContentType();
    // Only this image's size fields are doubled; target's width and height are not set here.
    mWidth *= 2;
    mHeight *= 2;
    const uint32_t types = mTypes;
    // Each enlarged copy is built aside and then takes the target's place, so
    // that target may be this image.
    auto growInto = [](const zu_image& from, zu_image& to) {
        // When growing fails, the target keeps its old record.
        zu_image grown{};
        if (zu_grow_image(&from, &grown)) {
            zu_free_image(&to);
            to = grown;
        }
    };
    if ((types & FlatRGB) != 0)
        growInto(mFlatColor.mImage, target.mFlatColor.mImage);
    if ((types & FlatGray) != 0)
        growInto(mFlatGray.mImage, target.mFlatGray.mImage);
    if ((types & FlatLABA) != 0)
        growInto(mFlatLab.mImage, target.mFlatLab.mImage);
    // JPEG is re-encoded from the target's grown flat form.
    if ((types & JPEG) != 0) {
        if ((types & FlatRGB) != 0)
            convert(target.mFlatColor, target.mJPEG);
        else
            convert(target.mFlatGray, target.mJPEG);
    }
}

// ---- ImageBase ----

bool MultiImage::resize(uint32_t, uint32_t) { return false; }

void MultiImage::clear()
{
    // The bits are kept, so setters can be used again without setTypes.
    BasicImage::clear();
    mFlatColor.clear();
    mFlatGray.clear();
    mFlatLab.clear();
    mJPEG.clear();
}

uint32_t MultiImage::getTypeId() const { return zusl::TypeIds::MultiImage; }

std::string MultiImage::getTypeName() const { return "MultiImage"; }

std::string MultiImage::toXML() const { return toXML("MultiImage"); }

std::string MultiImage::toXML(const char*) const { MULTI_THROW("toXML() - not implemented."); }

bool MultiImage::fromXML(const char*) { MULTI_THROW("fromXML() - not implemented."); }

// For example, a 640 x 480 grey image without the JPEG bit needs 307200 + 13 = 307213 bytes.
uint32_t MultiImage::getBinLength() const
{
    requireContentType();
    if ((mTypes & JPEG) != 0)
        return mJPEG.getBinLength() + 4;
    if ((mTypes & FlatRGB) != 0)
        return mFlatColor.mImage.size + kFlatHeader;
    return mFlatGray.mImage.size + kFlatHeader;
}

// out must hold getBinLength() bytes, and the same choice of representation is made there.
uint32_t MultiImage::toBin(unsigned char* out) const
{
    requireContentType();
    if ((mTypes & JPEG) != 0) {
        zusl::putU32(out, JPEG);
        return mJPEG.toBin(out + 4) + 4;
    }
    const bool colour = (mTypes & FlatRGB) != 0;
    const zu_image& img = colour ? mFlatColor.mImage : mFlatGray.mImage;
    zusl::putU32(out, colour ? FlatRGB : FlatGray);
    out[4] = colour ? 4 : 1;
    zusl::putU32(out + 5, img.width);
    zusl::putU32(out + 9, img.height);
    // With no pixel bytes, only the 13-byte header is written.
    if (img.size != 0)
        std::memcpy(out + kFlatHeader, img.data, img.size);
    return img.size + kFlatHeader;
}

uint32_t MultiImage::fromBin(const unsigned char* data, uint32_t length)
{
    // At least the 4-byte code must be present before anything is read.
    if (data == nullptr || length < 4)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t code = zusl::getU32(data);
    if (code != FlatRGB && code != FlatGray && code != JPEG)
        MULTI_THROW(kTypeNotSet);
    if (code == JPEG) {
        // The container's own length check, made here so that nothing changes
        // when the form is short.
        if (length < 8 || zusl::getU32(data + 4) > length - 8)
            throw zutl::Exception(zusl::kFromBinFailed);
        mTypes = code;
        const uint32_t used = mJPEG.fromBin(data + 4, length - 4);
        mWidth = mJPEG.getWidth();
        mHeight = mJPEG.getHeight();
        return used + 4;
    }
    if (length < kFlatHeader)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t channels = data[4];
    if (channels != 4 && channels != 1)
        MULTI_THROW("operator=(zu_image) - only works on RGB and grey images");
    const uint32_t width = zusl::getU32(data + 5);
    const uint32_t height = zusl::getU32(data + 9);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Dividing the remaining length avoids overflow. For example, length 25 with 4 channels leaves
    // room for 3 pixels, so a 2 x 2 form is refused.
    if (pixels > (length - kFlatHeader) / channels)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint64_t bytes = pixels * channels;
    // The bits become the code alone, so the assignment below fills exactly that representation.
    mTypes = code;
    mWidth = width;
    mHeight = height;
    // A view over the caller's bytes, handed to operator=(zu_image); zero bytes give a null view,
    // which clears the image.
    zu_image view{};
    // Read only; a form without pixel bytes empties the image.
    view.data = bytes != 0 ? const_cast<uint8_t*>(data + kFlatHeader) : nullptr;
    view.width = width;
    view.height = height;
    view.channels = channels;
    view.size = static_cast<uint32_t>(bytes);
    *this = view;
    // Bytes consumed: the header plus the pixel bytes.
    return static_cast<uint32_t>(bytes) + kFlatHeader;
}

}  // namespace zuil
