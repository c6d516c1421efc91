/*
 * Implements Frame, a record of one video frame that writes and reads a length-checked binary form
 * and can be reused from frame to frame without reallocating. getBinLength, toBin and fromBin walk
 * the same sequence: time stamp, position, flags, attributes, objects flag, objects, image names,
 * then the count and the images whose names are in mImageNames. A change to one of the three must
 * be matched in the others. clear and clearImages move attribute and image map nodes into
 * mSpareAttributes and mSpareImages, and setAttribute and imageToFill hand those nodes back for
 * names seen again. Static helpers build XML metadata text from a frame's objects, their bounding
 * boxes and their class labels.
 */
#include "Frame.h"

#include <cfloat>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FrameNames.h"
#include "zusl_BinReader.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace {

// Attribute name read by getOrigin and written by setOrigin; operator== and operator< compare
// frames by its value.
const char* const kOrigin = "frame-origin";
// A name too long to be held without a heap block: made once, as it is set
// on every frame.
const zutl::String& fpsName()
{
    static const zutl::String name("processing-frame-rate");
    return name;
}

// The default stream form of a double: six significant digits, as "%g".
std::string numberText(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of text (blanks, sign, digits, fraction,
// exponent), 0 when there is none. Unlike strtod alone it never reads
// hexadecimal, "inf" or "nan": "0x10" gives 0.
double leadingDecimal(const char* text)
{
    // Skips the same blanks as isspace in the C locale: space and '\t' through '\r'.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* const start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* const mantissa = p;
    while (isDigit(*p))
        ++p;
    if (*p == '.') {
        ++p;
        while (isDigit(*p))
            ++p;
    }
    // No digits in the mantissa means no number: "abc", "-" and "-." all give 0, while "5." is
    // accepted.
    if (p == mantissa || (p == mantissa + 1 && *mantissa == '.'))
        return 0.0;
    // The exponent is taken only when digits follow it. "1e" reads as 1, and "2e+5" reads as
    // 200000.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (isDigit(*q)) {
            while (isDigit(*q))
                ++q;
            p = q;
        }
    }
    // strtod sees only the checked span. "0x10" stops at 'x', so the span is "0" and the result is
    // 0.
    return strtod(std::string(start, p).c_str(), nullptr);
}

float doubledToFloat(float value)
{
    // The value is doubled in double so that it cannot overflow a float, then clamped to ±FLT_MAX.
    // For example, 0.25 gives 0.5.
    const double doubled = 2.0 * static_cast<double>(value);
    if (doubled > FLT_MAX)
        return FLT_MAX;
    if (doubled < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(doubled);
}

// Builds one <Object> element from the bounding box that newest fills, followed by the class text.
zutl::String objectMetadata(const Object& object, int width, int height)
{
    zuml::BoundingBox<int> box;
    object.newest(box);
    zutl::String boxText;
    Frame::createBBoxMetadata(box, width, height, boxText);
    return zutl::String::fromFormat("<Object ObjectId=\"%u\">", object.mId) + "<Appearance> <Shape>" + boxText +
           "</Shape> " + Frame::createClassXML(object) + "</Appearance> </Object> ";
}

}  // namespace

// A new frame has no flags, does not send objects, has a default time stamp with position 0, and
// has scale 1.
Frame::Frame() : mFlags(0), mSendObjects(false), mTimePosition(zutl::TimeStamp(), zutl::ElapsedTime(0)), mScale(1.0) {}

// Copies every member except the spare maps, so a copy starts with no kept buffers or entries.
Frame::Frame(const Frame& other)
    : zusl::Serializable(),
      zutl::Attributes(other),
      mFlags(other.mFlags),
      mImageNames(other.mImageNames),
      mSendObjects(other.mSendObjects),
      mTimePosition(other.mTimePosition),
      mObjects(other.mObjects),
      mImages(other.mImages),
      mScale(other.mScale)
{
}

Frame& Frame::operator=(const Frame& other)
{
    if (this == &other)
        return *this;
    // Together with the image copy below, this copies the same members as the copy constructor.
    // This frame keeps its own spare maps.
    copyAllButImages(other);
    mImages = other.mImages;
    return *this;
}

void Frame::copyAllButImages(const Frame& other)
{
    zutl::Attributes::operator=(other);
    mFlags = other.mFlags;
    mImageNames = other.mImageNames;
    mSendObjects = other.mSendObjects;
    mTimePosition = other.mTimePosition;
    mObjects = other.mObjects;
    mScale = other.mScale;
}

Frame::~Frame() {}

void Frame::setFrom(const Frame& other)
{
    if (this == &other)
        return;
    mFlags = other.mFlags;
    mScale = other.mScale;
    mTimePosition = other.mTimePosition;
    zutl::Attributes::operator=(other);
    // Goes through the virtual getObjects, so a derived class decides which objects are copied.
    mObjects = other.getObjects();
    mImages = other.mImages;
}

uint32_t Frame::getTypeId() const { return zusl::TypeIds::Frame; }

std::string Frame::getTypeName() const { return "Frame"; }

std::string Frame::toXML() const { return toXML("Frame"); }

std::string Frame::toXML(const char*) const { ZU_THROW_HERE("Frame", "toXML() - not implemented"); }

bool Frame::fromXML(const char*) { ZU_THROW_HERE("Frame", "fromXML() - not implemented"); }

uint32_t Frame::getBinLength() const
{
    // 4 bytes for the flags word, 1 for the objects flag.
    uint32_t length =
        mTimePosition.first.getBinLength() + mTimePosition.second.getBinLength() + 4 + attributeMap.getBinLength() + 1;
    if (mSendObjects)
        length += mObjects.getBinLength();
    // 4 bytes for the image count. Only names that have a stored image add their bytes, which
    // matches the names toBin skips.
    length += mImageNames.getBinLength() + 4;
    for (const zutl::String& name : mImageNames) {
        const auto it = mImages.find(name);
        if (it != mImages.end())
            length += name.getBinLength() + it->second.getBinLength();
    }
    return length;
}

uint32_t Frame::toBin(unsigned char* out) const
{
    uint32_t pos = mTimePosition.first.toBin(out);
    pos += mTimePosition.second.toBin(out + pos);
    zusl::putU32(out + pos, mFlags);
    pos += 4;
    pos += attributeMap.toBin(out + pos);
    out[pos++] = mSendObjects ? 1 : 0;
    if (mSendObjects)
        pos += mObjects.toBin(out + pos);
    pos += mImageNames.toBin(out + pos);
    // The count's place is reserved and filled after the loop, because names without an image are
    // skipped. With names {A, B} and only A stored, the count is 1.
    const uint32_t countAt = pos;
    pos += 4;
    uint32_t count = 0;
    for (const zutl::String& name : mImageNames) {
        const auto it = mImages.find(name);
        if (it == mImages.end())
            continue;
        pos += name.toBin(out + pos);
        pos += it->second.toBin(out + pos);
        ++count;
    }
    zusl::putU32(out + countAt, count);
    return pos;
}

uint32_t Frame::fromBin(const unsigned char* data, uint32_t length)
{
    // Every part goes into a fresh value first: a broken form changes nothing.
    zutl::TimeStamp stamp;
    zutl::ElapsedTime position;
    uint32_t pos = zusl::readPart(stamp, data, length, 0);
    pos += zusl::readPart(position, data, length, pos);
    // needBytes checks that 4 bytes remain for the flags word before they are read.
    zusl::needBytes(length, pos, 4);
    const uint32_t flags = zusl::getU32(data + pos);
    pos += 4;
    zusl::StringMap<zutl::String> attributes;
    pos += zusl::readPart(attributes, data, length, pos);
    zusl::needBytes(length, pos, 1);
    // Any nonzero byte means the objects follow.
    const bool sendObjects = data[pos++] != 0;
    ObjectMap objects;
    if (sendObjects)
        pos += zusl::readPart(objects, data, length, pos);
    zusl::Set<zutl::String> names;
    pos += zusl::readPart(names, data, length, pos);
    zusl::needBytes(length, pos, 4);
    const uint32_t count = zusl::getU32(data + pos);
    pos += 4;
    zusl::StringMap<zuil::MultiImage> images;
    // Each image takes at least a name and a code: the count cannot outrun
    // the bytes.
    for (uint32_t i = 0; i < count; ++i) {
        zutl::String name;
        pos += zusl::readPart(name, data, length, pos);
        // Read in place: no copy of the pixels.
        zuil::MultiImage& image = images.insert(name, zuil::MultiImage(zuil::MultiImage::FlatRGB)).first->second;
        pos += zusl::readPart(image, data, length, pos);
    }

    // The frame is changed only after every part has been read.
    mTimePosition = TimePosition(stamp, position);
    mFlags = flags;
    attributeMap.swap(attributes);
    mSendObjects = sendObjects;
    // When the form carries no objects, the frame's current objects stay as they were.
    if (sendObjects)
        mObjects.swap(objects);
    mImageNames.swap(names);
    mImages.swap(images);
    return pos;
}

void Frame::clear()
{
    // mImageNames and mSendObjects are not reset here.
    mTimePosition = TimePosition(zutl::TimeStamp(), zutl::ElapsedTime(0));
    mObjects.recycle();  // the next frame's objects reuse the entries
    clearImages();
    mScale = 1.0;
    mFlags = 0;
    // Moving the nodes keeps their strings allocated. If a name is already kept, std::map refuses
    // the insert, and the new node is freed when the returned handle is discarded.
    while (!attributeMap.empty())
        mSpareAttributes.insert(attributeMap.extract(attributeMap.begin()));
}

void Frame::setAttribute(const zutl::String& name, const zutl::String& value)
{
    // A kept entry is used only for a non-empty value whose name is not set now. Every other case
    // goes to the base class.
    if (!value.empty() && attributeMap.find(name) == attributeMap.end()) {
        auto kept = mSpareAttributes.extract(name);
        if (!kept.empty()) {
            // Assigning into the kept string can reuse its existing capacity.
            kept.mapped() = value;
            attributeMap.insert(std::move(kept));
            return;
        }
    }
    zutl::Attributes::setAttribute(name, value);
}

const ObjectMap& Frame::getObjects() const { return mObjects; }

ObjectMap& Frame::getObjects() { return mObjects; }

Frame::TimePosition Frame::getTimePosition() const { return mTimePosition; }

zutl::TimeStamp Frame::getTimeStamp() const { return mTimePosition.first; }

zutl::ElapsedTime Frame::getPosition() const { return mTimePosition.second; }

void Frame::setImage(const zutl::String& name, const zuil::ImageBase& image, uint32_t types)
{
    auto it = mImages.find(name);
    if (it == mImages.end())
        it = mImages.insert(name, zuil::MultiImage(zuil::MultiImage::FlatRGB)).first;
    // The representation bits are set before the assignment, so they apply to the image that is
    // assigned.
    it->second.setTypes(types);
    it->second = image;
}

void Frame::clearImages()
{
    // Moving the map nodes keeps the images whole: no buffer is freed or
    // allocated. A kept image of a name stored again since is replaced.
    while (!mImages.empty()) {
        auto node = mImages.extract(mImages.begin());
        const auto kept = mSpareImages.find(node.key());
        if (kept != mSpareImages.end())
            mSpareImages.erase(kept);
        mSpareImages.insert(std::move(node));
    }
}

zuil::MultiImage& Frame::imageToFill(const zutl::String& name, uint32_t types)
{
    auto it = mImages.find(name);
    if (it != mImages.end())
        return it->second;
    const auto kept = mSpareImages.find(name);
    if (kept == mSpareImages.end())
        return mImages.insert(name, zuil::MultiImage(zuil::MultiImage::FlatRGB)).first->second;
    auto node = mSpareImages.extract(kept);
    // A kept image is reused only if its bits equal types and include neither of these. For
    // example, kept FlatRGB asked for FlatRGB keeps its buffers, while any request that includes
    // JPEG empties it.
    const uint32_t derived = zuil::MultiImage::JPEG | zuil::MultiImage::FlatLABA;
    if (node.mapped().getTypes() != types || (types & derived) != 0) {
        // As new: every representation freed, bit 1 (assigning a new image
        // would keep the pixels of representations the new one lacks).
        node.mapped().clear();
        node.mapped().setTypes(zuil::MultiImage::FlatRGB);
    }
    // Putting the node back into mImages keeps the image's buffers; position is the iterator to
    // the inserted entry.
    return mImages.insert(std::move(node)).position->second;
}

bool Frame::isImageSet(const zutl::String& name, uint32_t types) const
{
    const auto it = mImages.find(name);
    // Any overlap of bits is enough. An image holding FlatRGB, asked about FlatRGB|JPEG, answers
    // true.
    return it != mImages.end() && !it->second.empty() && (it->second.getTypes() & types) != 0;
}

void Frame::setScale(double scale)
{
    // The test is on the current scale, not the new one. Once 0 or less is stored, later calls
    // change nothing until clear sets the scale back to 1.
    if (mScale.getValue() > 0.0)
        mScale = scale;
}

double Frame::getScale() const { return mScale.getValue(); }

void Frame::setTimePosition(const zutl::TimeStamp& stamp, const zutl::ElapsedTime& position)
{
    mTimePosition = TimePosition(stamp, position);
}

void Frame::setObjects(const ObjectMap& objects) { mObjects = objects; }

const Object* Frame::getObject(uint32_t id) const { return mObjects.findObject(id); }

bool Frame::getObject(uint32_t id, Object& out) const
{
    const Object* object = mObjects.findObject(id);
    if (!object)
        return false;
    out = *object;
    return true;
}

// The id becomes a signed 32-bit key, so ids above INT32_MAX become negative keys. The result is
// true when an entry was erased.
bool Frame::removeObject(uint32_t id) { return mObjects.erase(zutl::Integer(static_cast<int32_t>(id))) != 0; }

const zuil::MultiImage& Frame::getMultiImage(const zutl::String& name) const
{
    const auto it = mImages.find(name);
    if (it == mImages.end())
        ZU_THROW_HERE("Frame", "getImage() - image type not set");
    return it->second;
}

void Frame::clearImage(const zutl::String& name)
{
    const auto it = mImages.find(name);
    if (it != mImages.end())
        it->second.clear();
}

zutl::String Frame::getOrigin() const { return getAttribute(kOrigin); }

bool Frame::setOrigin(const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    setAttribute(kOrigin, zutl::String(origin));
    return true;
}

double Frame::getProcessFps() const
{
    // Uses the name fpsName builds once rather than a new string on each call.
    const zutl::String& text = getAttribute(fpsName());
    if (text.empty())
        return -1.0;
    // "29.970000" gives 29.97. Text with no leading number, such as "abc", gives 0, not -1.
    return leadingDecimal(text.c_str());
}

void Frame::setProcessFps(const double& fps)
{
    // Clamped so that the float conversion is defined. For example, 1e300 is stored as FLT_MAX.
    double value = fps;
    if (value > FLT_MAX)
        value = FLT_MAX;
    else if (value < -FLT_MAX)
        value = -FLT_MAX;
    setAttribute(fpsName(), zutl::String::fromFloat(static_cast<float>(value), 6));
}

bool Frame::getNativeResolution(zuvl::Resolution& out) const
{
    const auto it = attributeMap.find(FrameAttribute::NativeResolution);
    if (it == attributeMap.end())
        return false;
    // Answers true whatever fromString makes of the text.
    out.fromString(it->second);
    return true;
}

bool Frame::operator==(const Frame& other) const
{
    // Objects, images, flags and other attributes play no part in equality.
    return mTimePosition.first == other.mTimePosition.first && getOrigin() == other.getOrigin();
}

bool Frame::operator<(const Frame& other) const
{
    if (mTimePosition.first != other.mTimePosition.first)
        return mTimePosition.first < other.mTimePosition.first;
    // Ties on the time stamp are ordered by the origin text.
    return getOrigin() < other.getOrigin();
}

const zutl::String& Frame::createEmptyMetadata()
{
    // Built once on first use; C++ makes this static initialisation run once even with concurrent
    // callers.
    static const zutl::String empty = [] {
        zutl::String text;
        createFrameMetadata(zutl::TimeStamp(), ObjectMap(), 0, 0, text);
        return text;
    }();
    return empty;
}

bool Frame::createFrameMetadata(const zutl::TimeStamp& stamp, const ObjectMap& objects, int width, int height,
                                zutl::String& out)
{
    // Seconds are followed by the milliseconds padded to three digits. 12 seconds and 5 ms give
    // "12005".
    zutl::String text =
        zutl::String::fromFormat("<Frame UtcTimeMsec=\"%d%03u\"><Data>", static_cast<int>(stamp.getSeconds()),
                                 static_cast<unsigned>(stamp.getMilliseconds()));
    for (const auto& entry : objects)
        text += objectMetadata(entry.second, width, height);
    text += "</Data></Frame>";
    // The result reaches out only after the text is complete; the answer is true in every case.
    out.swap(text);
    return true;
}

void Frame::createBBoxMetadata(const zuml::BoundingBox<int>& box, int width, int height, zutl::String& out)
{
    // The pixel form is used when either dimension is below 1. The sums are done in 64 bits so
    // that large boxes cannot overflow int.
    if (width < 1 || height < 1) {
        // Pixel form.
        const int64_t left = box.x;
        const int64_t top = box.y;
        const int64_t right = left + box.width;
        const int64_t bottom = top + box.height;
        // Integer halving rounds toward zero: x 10 with width 5 gives a centre x of 12.
        const int64_t cx = left + box.width / 2;
        const int64_t cy = top + box.height / 2;
        out = zutl::String::fromFormat(
            "<BoundingBox left=\"%lld\" top=\"%lld\" right=\"%lld\" bottom=\"%lld\"/> "
            "<CenterOfGravity x=\"%lld\" y=\"%lld\"/>",
            static_cast<long long>(left), static_cast<long long>(top), static_cast<long long>(right),
            static_cast<long long>(bottom), static_cast<long long>(cx), static_cast<long long>(cy));
        return;
    }
    // Normalised to the frame, spanning -1 to 1 on both axes.
    const zuml::BoundingBox<float> n = box.normalize<float>(width, height);
    // Doubling and subtracting 1 moves a 0-to-1 fraction onto -1 to 1. If n.x is 0.25, x is -0.5.
    const float x = doubledToFloat(n.x) - 1.0f;
    const float y = doubledToFloat(n.y) - 1.0f;
    const float w = doubledToFloat(n.width);
    const float h = doubledToFloat(n.height);
    const float right = x + w;
    const float bottom = y + h;
    const float cx = x + 0.5f * w;
    const float cy = y + 0.5f * h;
    out = "<BoundingBox left=\"" + numberText(x) + "\" top=\"" + numberText(y) + "\" right=\"" + numberText(right) +
          "\" bottom=\"" + numberText(bottom) + "\"/> <CenterOfGravity x=\"" + numberText(cx) + "\" y=\"" +
          numberText(cy) + "\"/>";
}

zutl::String Frame::createClassXML(const Object& object)
{
    // An object with no class labels adds no <Class> element at all.
    if (object.mClassLabels.empty())
        return zutl::String();
    static const char* const kKnownTypes[] = {"Animal", "Face", "Human", "Vehicle"};
    zutl::String text = "<Class>";
    zutl::String extension;
    for (const zutl::String& label : object.mClassLabels) {
        zutl::String type = "Other";
        for (const char* known : kKnownTypes) {
            // The match ignores case, and the output uses the known spelling: "face" is written as
            // "Face".
            if (label.iCompare(known) == 0) {
                type = known;
                break;
            }
        }
        const std::string likelihood = numberText(object.getClassConfidence(label));
        // An unknown label is written both as an "Other" candidate and, with its own text, inside
        // <Extension>.
        if (type == "Other")
            extension +=
                "<OtherTypes><Type>" + label + "</Type><Likelihood>" + likelihood + "</Likelihood></OtherTypes>";
        text +=
            "<ClassCandidate> <Type>" + type + "</Type> <Likelihood>" + likelihood + "</Likelihood> </ClassCandidate> ";
    }
    if (!extension.empty())
        text += "<Extension>" + extension + "</Extension>";
    text += "</Class>";
    return text;
}
