/*
 * Converts the detector's parameters to and from a fixed binary record order and a list of XML
 * elements, and converts between sensitivities and the core's thresholds. binSerialize and
 * binUnserialize must keep the same record order. xmlSerialize writes one element per value.
 * xmlUnserialize reads any subset of those elements, after resetting a few fields so that omitted
 * optional elements mean their defaults. The file-local helpers give both XML directions the same
 * notation for numbers, sizes and noise levels, and the legacy threshold and min-bg-pct elements
 * are mapped onto the two sensitivities through the conversions.
 */
#include "MovingObjectParams.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <locale>
#include <sstream>
#include <string>

#include "zutl_Integer.h"
#include "zuxml_DomIterator.h"

namespace {

// Used as both the type and the name of every parameter set the constructor builds.
const char* const kTypeName = "MovingObjectDetector";

// The default stream notation: six significant digits, no trailing zeros.
std::string number(double value)
{
    // The classic locale keeps the decimal point a period whatever the program's global locale is,
    // so the XML reads the same everywhere; 0.123456789 is written as 0.123457.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Text that does not start with a number gives 0, and trailing text after the number is ignored.
double toDouble(const zutl::String& text) { return std::strtod(text.c_str(), nullptr); }

// Maps a level to the word of the level attribute; a level outside 0..4 gives an empty word, which
// noiseLevel reads back as 3.
const char* noiseWord(int32_t level)
{
    switch (level) {
    case 0:
        return "off";
    case 1:
        return "low";
    case 2:
        return "medium";
    case 3:
        return "high";
    case 4:
        return "auto";
    default:
        return "";
    }
}

// The inverse of noiseWord, except for these cases: no attribute or an empty one gives 3, and a
// word matching none of the four, "off" included, gives 0; low..auto give 1..4.
int32_t noiseLevel(const zuxml::DomIterator& element)
{
    if (!element.hasAttribute("level"))
        return 3;
    const zutl::String word = element.getAttribute("level");
    if (word.empty())
        return 3;
    const char* const words[] = {"low", "medium", "high", "auto"};
    for (int32_t i = 0; i < 4; ++i) {
        if (word.iCompare(words[i]) == 0)
            return i + 1;
    }
    return 0;
}

// Width and height children of an element, as decimal integers.
void readSize(const zuxml::DomIterator& element, int32_t& width, int32_t& height)
{
    // A size child missing from the element leaves its value as it was; other children are
    // ignored.
    for (zuxml::DomIterator child = element.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        if (name == "width")
            width = child.getValue().toInt();
        else if (name == "height")
            height = child.getValue().toInt();
    }
}

std::string sizeLines(int32_t width, int32_t height)
{
    return "  <width>" + std::to_string(width) + "</width>\n  <height>" + std::to_string(height) + "</height>\n";
}

}  // namespace

// The noise level starts at 4 here, but xmlUnserialize treats a missing filter-noise element as 0.
MovingObjectParams::MovingObjectParams()
    : mMotionSensitivity(0.5),
      mImageQLen(3),
      mSkippedFrames(4),
      mShadowRemoval(false),
      mKernelType(1),
      mFilterNoiseLevel(4),
      mObjectFilterWidth(11),
      mObjectFilterHeight(11),
      mGradientMultiplier(1.0),
      mKernelWidth(11),
      mKernelHeight(11),
      mCsThresh(-1.0),
      mFilterNoiseColumns(2),
      mFilterNoiseRows(2),
      mSensitivity(0.5)
{
    type = kTypeName;
    name = kTypeName;
}

MovingObjectParams::~MovingObjectParams() {}

float MovingObjectParams::getBackgroundThreshold(float sensitivity)
{
    if (sensitivity < 0.0f)
        return 0.5f;
    if (sensitivity >= 1.0f)
        return 1.0f;
    if (sensitivity >= 0.5f)
        return (sensitivity - 0.5f) * 0.2f + 0.9f;
    // For example, 0.1 gives 2 * 0.04 + 0.5 = 0.58.
    return 2.0f * (sensitivity * 0.39999998f) + 0.5f;
}

float MovingObjectParams::normalizeSensitivity(float threshold)
{
    // normalizeSensitivity(0.7) = 0.2 / 0.79999995, about 0.25, and 0.95 gives 0.75, so over 0..1
    // it undoes getBackgroundThreshold.
    if (threshold < 0.5f)
        return 0.0f;
    if (threshold >= 1.0f)
        return 1.0f;
    if (threshold >= 0.9f)
        return (threshold - 0.9f) / 0.2f + 0.5f;
    return (threshold - 0.5f) / 0.79999995f;
}

float MovingObjectParams::sensitivityFromThreshold(uint32_t threshold) const
{
    // A threshold of 36 gives 26 / -65 + 1 = 0.6.
    const float x = static_cast<float>(threshold);
    if (x >= 75.0f)
        return 0.0f;
    if (x <= 10.0f)
        return 1.0f;
    return (x - 10.0f) / -65.0f + 1.0f;
}

int32_t MovingObjectParams::setImageQLenFromFps(double fps)
{
    int32_t result;
    // Rates beyond the int32 range are handled before rounding, so the cast below only ever sees
    // values that fit.
    if (fps >= 2147483647.0) {
        result = 429496730;
    } else if (!(fps > -2147483648.0)) {
        result = 2;  // also a rate that is not a number
    } else {
        const int32_t n = static_cast<int32_t>(std::round(fps));
        // At 30 fps, 30 / 5 + 1 = 7. At 12.4 fps the rate rounds to 12, and 12 / 5 = 2 in integer
        // division, plus 1 gives 3. At 7 fps, 1 + 1 = 2, which is below 3 and so gives 2.
        const int32_t q = n / 5 + 1;
        result = q < 3 ? 2 : q;
    }
    mImageQLen = result;
    return result;
}

zusl::MemIOStream MovingObjectParams::binSerialize() const
{
    // The write order is the binary form; binUnserialize reads the same sixteen records in the
    // same order, so the two must change together.
    zusl::MemIOStream out;
    out.write(mMotionSensitivity);
    out.write(mSensitivity);
    out.write(mCsThresh);
    out.write(zutl::Integer(mImageQLen));
    out.write(zutl::Integer(mSkippedFrames));
    out.write(zutl::Integer(mObjectFilterWidth));
    out.write(zutl::Integer(mObjectFilterHeight));
    out.write(mGradientMultiplier);
    out.write(zutl::Integer(mKernelType));
    out.write(zutl::Integer(mKernelWidth));
    out.write(zutl::Integer(mKernelHeight));
    out.write(mExclusionZones);
    out.write(zutl::Integer(mShadowRemoval ? 1 : 0));
    out.write(zutl::Integer(mFilterNoiseLevel));
    out.write(zutl::Integer(mFilterNoiseColumns));
    out.write(zutl::Integer(mFilterNoiseRows));
    return out;
}

bool MovingObjectParams::binUnserialize(zusl::MemIOStream& stream)
{
    if (stream.isEmpty())
        return false;
    zusl::MemIOStream in(stream);
    zutl::Integer value;
    auto readInt = [&in, &value](int32_t& target) {
        in.read(value);
        target = value.getValue();
    };
    // A failing read throws, and the catch turns that into false.
    try {
        in.read(mMotionSensitivity);
        in.read(mSensitivity);
        in.read(mCsThresh);
        readInt(mImageQLen);
        readInt(mSkippedFrames);
        readInt(mObjectFilterWidth);
        readInt(mObjectFilterHeight);
        in.read(mGradientMultiplier);
        in.read(value);
        // Only the low 16 bits are kept, so 0x10001 gives 1.
        mKernelType = static_cast<int16_t>(static_cast<uint32_t>(value.getValue()) & 0xFFFFu);
        readInt(mKernelWidth);
        readInt(mKernelHeight);
        in.read(mExclusionZones);
        in.read(value);
        // Any non-zero value turns shadow removal on.
        mShadowRemoval = value.getValue() != 0;
        readInt(mFilterNoiseLevel);
        readInt(mFilterNoiseColumns);
        readInt(mFilterNoiseRows);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

zutl::String MovingObjectParams::xmlSerialize() const
{
    std::string out;
    out += "<motion-sensitivity>" + number(mMotionSensitivity) + "</motion-sensitivity>\n";
    out += "<sensitivity>" + number(mSensitivity) + "</sensitivity>\n";
    out += "<cs-thresh>" + number(mCsThresh) + "</cs-thresh>\n";
    out += "<image-q-len>" + std::to_string(mImageQLen) + "</image-q-len>\n";
    out += "<skipped-frames>" + std::to_string(mSkippedFrames) + "</skipped-frames>\n";
    // Any non-zero kernel type is written as Ellipse and reads back as 1.
    out += std::string("<kernel type=\"") + (mKernelType != 0 ? "Ellipse" : "Square") + "\">\n";
    out += sizeLines(mKernelWidth, mKernelHeight);
    out += "</kernel>\n";
    out += "<object-filter";
    // The attribute is left out at exactly 1.0, which is the value xmlUnserialize restores when
    // the attribute is absent.
    if (mGradientMultiplier.getValue() != 1.0)
        out += " gradient-multiplier=\"" + number(mGradientMultiplier) + "\"";
    out += ">\n";
    out += sizeLines(mObjectFilterWidth, mObjectFilterHeight);
    out += "</object-filter>\n";
    if (!mExclusionZones.empty()) {
        out += "<exclusion-zones>";
        for (const zuml::Polygon2D<float>& zone : mExclusionZones)
            out += zone.toXML("zone", "vertex");
        out += "</exclusion-zones>\n";
    }
    // Written only when on; the reader takes a bare element as on and a missing one as off.
    if (mShadowRemoval)
        out += "<shadow-removal enabled=\"true\"/>\n";
    out += std::string("<filter-noise level=\"") + noiseWord(mFilterNoiseLevel) + "\">\n";
    out += "  <columns>" + std::to_string(mFilterNoiseColumns) + "</columns>\n";
    out += "  <rows>" + std::to_string(mFilterNoiseRows) + "</rows>\n";
    out += "</filter-noise>\n";
    return zutl::String(std::move(out));
}

bool MovingObjectParams::xmlUnserialize(const zutl::String& text)
{
    // The wrapper turns the sequence of sibling elements into one document whose children are then
    // walked.
    const zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String("<TempTag>") + text + "</TempTag>");
    if (root.atEnd())
        return false;
    // Only these four fields are reset; any other value whose element is missing keeps what it
    // held before the call.
    mExclusionZones.clear();
    mGradientMultiplier = 1.0;
    mFilterNoiseLevel = 0;
    mShadowRemoval = false;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String element = child.getName();
        if (element == "motion-sensitivity") {
            mMotionSensitivity = toDouble(child.getValue());
        } else if (element == "sensitivity") {
            mSensitivity = toDouble(child.getValue());
        } else if (element == "cs-thresh") {
            mCsThresh = toDouble(child.getValue());
        } else if (element == "threshold") {
            mMotionSensitivity = sensitivityFromThreshold(static_cast<uint32_t>(child.getValue().toInt()));
        } else if (element == "min-bg-pct") {
            mSensitivity = normalizeSensitivity(static_cast<float>(toDouble(child.getValue())));
        } else if (element == "image-q-len") {
            mImageQLen = child.getValue().toInt();
        } else if (element == "skipped-frames") {
            mSkippedFrames = child.getValue().toInt();
        } else if (element == "kernel") {
            // Any type other than Ellipse, or no type at all, gives 0.
            mKernelType = child.getAttribute("type") == "Ellipse" ? 1 : 0;
            readSize(child, mKernelWidth, mKernelHeight);
        } else if (element == "object-filter") {
            readSize(child, mObjectFilterWidth, mObjectFilterHeight);
            if (child.hasAttribute("gradient-multiplier"))
                mGradientMultiplier = toDouble(child.getAttribute("gradient-multiplier"));
        } else if (element == "exclusion-zones") {
            mExclusionZones.fromXML(child.toXML().c_str());
        } else if (element == "shadow-removal") {
            mShadowRemoval = child.hasAttribute("enabled") ? child.getAttribute("enabled").toBool() : true;
        } else if (element == "filter-noise") {
            mFilterNoiseLevel = noiseLevel(child);
            for (zuxml::DomIterator cell = child.childrenBegin(); !cell.atEnd(); cell.nextSibling()) {
                const zutl::String cellName = cell.getName();
                // A count of 0 falls back to 2.
                const uint32_t count = cell.getValue().toUnsignedInt();
                if (cellName == "columns")
                    mFilterNoiseColumns = count < 1 ? 2 : static_cast<int32_t>(count);
                else if (cellName == "rows")
                    mFilterNoiseRows = count < 1 ? 2 : static_cast<int32_t>(count);
            }
        }
    }
    return true;
}
