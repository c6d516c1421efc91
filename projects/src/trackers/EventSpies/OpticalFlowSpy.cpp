/*
 * Sums two per-frame histograms, read as text from frame attributes, over the current scene and
 * the current clip, and reports each span's normalised sums as events. internalSpy takes the clip
 * start from the first frame after the clip stamp is cleared. It closes the scene sums on a
 * scene-change or end-of-clip flag, adds the frame's values with addHistogram, then closes the
 * clip sums on an end-of-clip flag. Closing runs printBins and reportSpan for each histogram and
 * zeroes its sums.
 */
#include "OpticalFlowSpy.h"

#include <algorithm>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "zusl_TypeIds.h"

namespace {

const uint32_t kSceneChangeFlag = 0x100;
const uint32_t kEndOfClipFlag = 0x1;

// Names of the frame attributes, made once.
const zutl::String kMotionName("ResidualMotion");
const zutl::String kEntropyName("ResidualEntropy");

// Adds the values of a histogram text to both sums when it holds exactly as
// many non-empty pieces (between ",") as the sums have elements. Each piece
// counts as the number it begins with (0 for none). Reads the text in place.
void addHistogram(const zutl::String& text, std::vector<float>& scene, std::vector<float>& clip)
{
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    size_t pieces = 0;
    // Counting first means a text with the wrong number of pieces adds nothing rather than part of
    // itself; empty pieces are skipped, so "2,,3" counts as two.
    for (const char* p = begin; p < end;) {
        const char* comma = std::find(p, end, ',');
        if (comma != p)
            ++pieces;
        p = comma + 1;
    }
    if (pieces == 0 || pieces != scene.size())
        return;
    size_t i = 0;
    for (const char* p = begin; p < end;) {
        const char* comma = std::find(p, end, ',');
        if (comma != p) {
            // strtof stops at the comma (or the text's terminator) at the latest.
            const float value = std::strtof(p, nullptr);
            // strtof skips leading spaces, so after ", " the piece " 1.5" still adds 1.5.
            scene[i] += value;
            clip[i] += value;
            ++i;
        }
        p = comma + 1;
    }
}

}  // namespace

OpticalFlowSpy::OpticalFlowSpy() : FrameEventSpy("", "") {}

OpticalFlowSpy::OpticalFlowSpy(const OpticalFlowSpy& other) : FrameEventSpy(other) {}

OpticalFlowSpy& OpticalFlowSpy::operator=(const OpticalFlowSpy& other)
{
    // As the copy: the settings, and spans begun afresh.
    FrameEventSpy::operator=(other);
    clearSums();
    mSceneStart = TimePosition();
    mClipStart = TimePosition();
    return *this;
}

OpticalFlowSpy::~OpticalFlowSpy() {}

uint32_t OpticalFlowSpy::getTypeId() const { return zusl::TypeIds::OpticalFlowSpy; }

std::string OpticalFlowSpy::getTypeName() const { return "OpticalFlowSpy"; }

std::string OpticalFlowSpy::toXML() const { return toXML("OpticalFlowSpy"); }

std::string OpticalFlowSpy::toXML(const char* tag) const { return ruleElement(tag); }

// The rule base's reader takes "EventSpy", as for every rule without keys of
// its own.
bool OpticalFlowSpy::fromXML(const char* xml) { return EventSpy::readRuleXML(xml, ignoreChild); }

EventSpy* OpticalFlowSpy::clone() const { return new OpticalFlowSpy(*this); }

void OpticalFlowSpy::reset()
{
    FrameEventSpy::reset();
    clearSums();
    // A cleared stamp is what internalSpy reads as not begun, so the next frame becomes the clip
    // start.
    mClipStart.first = zutl::TimeStamp();
}

zutl::String OpticalFlowSpy::getFriendlyName() const { return "Optical Flow Spy"; }

bool OpticalFlowSpy::serialize(zusl::MemIOStream&) const { return true; }

bool OpticalFlowSpy::unserialize(zusl::MemIOStream&) { return true; }

int OpticalFlowSpy::getFilterMask() const { return 0; }

void OpticalFlowSpy::clearSums()
{
    std::fill(mSceneMotionBins.begin(), mSceneMotionBins.end(), 0.0f);
    std::fill(mSceneEntropyBins.begin(), mSceneEntropyBins.end(), 0.0f);
    std::fill(mClipMotionBins.begin(), mClipMotionBins.end(), 0.0f);
    std::fill(mClipEntropyBins.begin(), mClipEntropyBins.end(), 0.0f);
}

zutl::String OpticalFlowSpy::printBins(const std::vector<float>& bins)
{
    float sum = 0.0f;
    for (float bin : bins)
        sum += bin;
    // Example: bins {5, 5, 10} total 20 and print "0.25, 0.25, 0.5".
    if (sum < 10.0f)
        return zutl::String();
    std::ostringstream text;
    // The classic locale keeps "." as the decimal separator and adds no digit grouping, whatever
    // the global locale.
    text.imbue(std::locale::classic());
    for (size_t i = 0; i < bins.size(); ++i) {
        if (i != 0)
            text << ", ";
        text << static_cast<double>(bins[i] / sum);
    }
    return zutl::String(text.str());
}

void OpticalFlowSpy::reportSpan(const TimePosition& start, const char* label, const zutl::String& text,
                                const ProcessFrame& frame)
{
    if (text.empty())
        return;
    // The event is built with start as both ends and then stopped at this frame, with a fixed 100
    // and no frame passed to addEvent.
    Event event(start, start, mAlarmType, mPriority, 100);
    event.setStop(frame.getTimePosition());
    event.setDescription(zutl::String(label) + text);
    addEvent(event, nullptr, false);
}

void OpticalFlowSpy::internalSpy(const ProcessFrame& frame)
{
    const zutl::TimeStamp& clipStamp = mClipStart.first;
    // An unset stamp: both parts 0, or seconds before the epoch.
    if ((clipStamp.getSeconds() == 0 && clipStamp.getMilliseconds() == 0) || clipStamp.getSeconds() < 0)
        mClipStart = frame.getTimePosition();

    // The scene closes before this frame's values are added, so a flagged frame opens the next
    // scene. mSceneStart moves only after both scene reports have used it.
    if ((frame.mFlags & (kSceneChangeFlag | kEndOfClipFlag)) != 0) {
        reportSpan(mSceneStart, "Scene Motion Histogram: ", printBins(mSceneMotionBins), frame);
        std::fill(mSceneMotionBins.begin(), mSceneMotionBins.end(), 0.0f);
        reportSpan(mSceneStart, "Scene Entropy Histogram: ", printBins(mSceneEntropyBins), frame);
        std::fill(mSceneEntropyBins.begin(), mSceneEntropyBins.end(), 0.0f);
        mSceneStart = frame.getTimePosition();
    }

    addHistogram(frame.getAttribute(kMotionName), mSceneMotionBins, mClipMotionBins);
    addHistogram(frame.getAttribute(kEntropyName), mSceneEntropyBins, mClipEntropyBins);

    // The clip closes after the add, so an end-of-clip frame counts in the clip report. Its values
    // also stay in the fresh scene sums and carry into the next clip's first scene.
    if ((frame.mFlags & kEndOfClipFlag) != 0) {
        reportSpan(mClipStart, "Clip Motion Histogram: ", printBins(mClipMotionBins), frame);
        std::fill(mClipMotionBins.begin(), mClipMotionBins.end(), 0.0f);
        reportSpan(mClipStart, "Clip Entropy Histogram: ", printBins(mClipEntropyBins), frame);
        std::fill(mClipEntropyBins.begin(), mClipEntropyBins.end(), 0.0f);
        mClipStart.first = zutl::TimeStamp();
    }
}
