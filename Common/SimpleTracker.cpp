#include "SimpleTracker.h"

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FrameNames.h"
#include "MovingObjectParams.h"
#include "zu_alloc.h"
#include "zu_image.h"
#include "zuil_MultiImage.h"
#include "zusl_NetIOStream.h"
#include "zutl_Exception.h"
#include "zutl_TimeStamp.h"

namespace {

const uint32_t kWarmUpMs = 5000;
const uint32_t kLightingMs = 5000;
const uint32_t kUpdatePeriodMs = 500;
const float kLearningWeight = 0.1f;
const float kLightingWeight = 0.01f;
// A name used on every frame that is too long for a short text: made once,
// so that using it costs no heap block.
const zutl::String kForegroundPixels("foreground-pixels");

// The means of a model channel, clamped to a byte.
uint8_t meanByte(const zu_distribution& d)
{
    return static_cast<uint8_t>(d.mean < 0 ? 0 : (d.mean > 255 ? 255 : d.mean));
}

bool hasPixels(const zu_image& image) { return image.data != nullptr && image.width > 0 && image.height > 0; }

}  // namespace

const char* const SimpleTracker::kStepNames[kStepCount] = {
    "zu_background_set_weight",
    "maskImage",
    "zu_process",
    "zu_background_compare",
    "zu_threshold_gray",
    "CloseImage",
    "zu_conncomp_process",
    "ObjectTracker::processFrame",
    "SvmClassification::processFrame",
    "EventDetector::processFrame",
    "updateMask",
    "zu_background_update",
};

SimpleTracker::SimpleTracker(zutl::Logger* logger, uint32_t port, bool fpsLog)
    : SimpleTracker(logger, port, fpsLog, OutputProxy::Options())
{
}

SimpleTracker::SimpleTracker(zutl::Logger* logger, uint32_t port, bool fpsLog, const OutputProxy::Options& proxy)
    : mDetector(),
      mBackground(),
      mLightingCountdown(kLightingMs),
      mLightingChange(false),
      mThresholdTable(),
      mMinWidth(11),
      mMinHeight(11),
      mLastUpdate(0),
      mMode(ZU_BLOBS_MODE_BOTH),
      mSceneThreshold(0.75f),
      mFps(10),
      mFpsLogCountdown(fpsLog ? 10000u : zutl::Countdown::NEVER),
      mProxy(port, logger, proxy),
      mStepStats(),
      mMinClassConfidence(50),
      mClassifying(false),
      mClientHeapInUse(false),
      mHeapReleases(0),
      mTrimHeap([] { malloc_trim(0); })
{
    mLogger = logger;
    zu_blobs_init_detector(static_cast<uint32_t>(mMinWidth), static_cast<uint32_t>(mMinHeight), &mDetector);
    setLogger(logger);
}

SimpleTracker::~SimpleTracker()
{
    try {
        dumpStats();
    } catch (...) {
        // The statistics are a courtesy; the pipeline must still go.
    }
    zu_detection_deinit(&mDetector);
    zu_background_deinit(&mBackground);
}

void SimpleTracker::stopClientService() { mProxy.stopStreamServers(); }

void SimpleTracker::setLogger(zutl::Logger* logger)
{
    LogInterface::setLogger(logger);
    mProxy.setLogger(logger);
    mClassification.setLogger(logger);
    mObjectTracker.setLogger(logger);
    mEventDetector.setLogger(logger);
}

bool SimpleTracker::fail(const char* message, int line)
{
    mLastError = zutl::String::fromFormat("%s: SimpleTracker (%d)", message, line);
    return false;
}

zutl::StatTracker& SimpleTracker::stats(Step step)
{
    if (mStepStats[step] == nullptr)
        mStepStats[step] = &mStats[zutl::String(kStepNames[step])];
    return *mStepStats[step];
}

bool SimpleTracker::setParameters(const Params& params)
{
    // Each check fails on a line of its own, which its text names. Every
    // refusal the check answers refuses here as it does for the web page's
    // judge: no case accepts but kNone, and no default, so that a refusal
    // added later fails the build until it is handled.
    const PipelineRefusal range = checkPipelineRanges(params);
    switch (range) {
    case PipelineRefusal::kNone:
        break;
    case PipelineRefusal::kSensitivity:
        return fail(range, __LINE__);
    case PipelineRefusal::kSceneSensitivity:
        return fail(range, __LINE__);
    case PipelineRefusal::kClassification:
    case PipelineRefusal::kTracker:
    case PipelineRefusal::kEventDetector:
        return fail(range, __LINE__);
    }

    const float threshold = MovingObjectParams::getBackgroundThreshold(params.sensitivity);
    log(zutl::LOG_INFO, zutl::String::fromFormat("Initializing: sensitivity = %.2f, minSize=%dx%d",
                                                 static_cast<double>(threshold), params.minWidth, params.minHeight));

    // The size filter compares unsigned: a negative minimum would drop
    // every blob.
    const int32_t minWidth = params.minWidth < 0 ? 0 : params.minWidth;
    const int32_t minHeight = params.minHeight < 0 ? 0 : params.minHeight;
    // The small kernel stays unless a minimum asks for the large one.
    if (minWidth > ZU_BLOBS_SMALL_SIZE || minHeight > ZU_BLOBS_SMALL_SIZE) {
        zu_detection_deinit(&mDetector);
        zu_blobs_init_detector(static_cast<uint32_t>(minWidth), static_cast<uint32_t>(minHeight), &mDetector);
    }
    mDetector.sensitivity = params.sensitivity;
    mMode = params.mode;
    mMinWidth = minWidth;
    mMinHeight = minHeight;
    // In double with a small allowance, so that 0.53 gives 53 although
    // 0.53f * 100 lies just below it.
    double confidence = params.minClassConfidence;
    confidence = confidence < 0.0 ? 0.0 : (confidence > 1.0 ? 1.0 : confidence);
    mMinClassConfidence = static_cast<uint16_t>(std::floor(confidence * 100.0 + 1e-4));

    const float s = params.sceneSensitivity;
    if (s <= 0.5f)
        mSceneThreshold = 1.0f - (s + s) * 0.25f;
    else
        mSceneThreshold = 1.0f - (s * 0.5f + 0.25f);

    if (mMode >= ZU_BLOBS_MODE_BACKGROUND) {
        zu_background_deinit(&mBackground);
        zu_background_init(&mBackground, 100, 100, 1);
        zu_background_set_weight(&mBackground, kLearningWeight);
        const double level = (1.0 - static_cast<double>(threshold)) * 255.0;
        uint32_t rounded;
        if (level < 0.0)
            rounded = 1;
        else if (level >= 255.0)
            rounded = 255;
        else
            rounded = static_cast<uint32_t>(level + 0.5);
        if (rounded <= 1)
            rounded = 1;
        zu_threshold_inittable(mThresholdTable, 256, rounded);
    }

    mExclusionZones = params.exclusionZones;
    mLightingCountdown.expire();
    mExclusionMask.resize(0, 0);

    if (params.models.empty()) {
        mClassification.enable(false);
        mClassifying = false;
    } else {
        for (const zutl::String& path : params.models)
            log(zutl::LOG_INFO, zutl::String::fromFormat("Setting model %s", path.c_str()));
        const PipelineRefusal models = applyPipelineModels(params, mClassification);
        if (models != PipelineRefusal::kNone)
            return fail(models, __LINE__);
        mClassification.enable(true);
        mClassifying = true;
        mClassification.getClassifier().mMinClassConfidence = params.minClassConfidence;
    }

    if (!mObjectTracker.setParameters(ProcessParams(pipelineTrackerParams(params))))
        return fail(PipelineRefusal::kTracker, __LINE__);
    const EventDetectorParams detector = pipelineDetectorParams(params, mClassification.getClassNames());
    if (!mEventDetector.setParameters(ProcessParams(detector)))
        return fail(PipelineRefusal::kEventDetector, __LINE__);
    return true;
}

bool SimpleTracker::process(ProcessFrame& frame, bool colour, zusl::List<Event>& events)
{
    // The input: the frame's native image in the layout asked for.
    if (!frame.isImageSet(FrameImage::Native, colour ? zuil::MultiImage::FlatRGB : zuil::MultiImage::FlatGray))
        return fail("Invalid Input Image", __LINE__);
    const zuil::MultiImage& native = frame.getMultiImage(FrameImage::Native);
    // A name can be valid while its image holds no pixels; that is no input
    // (and the grey form would raise on it).
    const zu_image* source = nullptr;
    if (colour) {
        source = &native.getFlatColor().mImage;
    } else {
        try {
            source = &native.getFlatGray().mImage;
        } catch (const zutl::Exception&) {
            source = nullptr;
        }
    }
    if (source == nullptr || !hasPixels(*source))
        return fail("Invalid Input Image", __LINE__);
    const zu_image& input = *source;
    const uint32_t width = input.width;
    const uint32_t height = input.height;

    // The lighting state at the start of the frame.
    if (!mLightingChange) {
        mLightingChange = !mLightingCountdown.isExpired();
    } else if (mLightingCountdown.isExpired()) {
        log(zutl::LOG_INFO, "Lighting change finished ... ");
        startStep(kSetWeight);
        zu_background_set_weight(&mBackground, kLearningWeight);
        stopStep(kSetWeight);
        mLightingChange = false;
    }
    frame.setAttribute("scene-change", mLightingChange ? "true" : "false");

    // Position and work images.
    const uint32_t position = static_cast<uint32_t>(frame.getPosition().mMilliseconds);
    if (!zu_ensure_image(&mMasked.mImage, width, height, 1) ||
        !zu_ensure_image(&mForeground.mImage, width, height, 1) ||
        !zu_ensure_image(&mComparison.mImage, width, height, 1) ||
        !zu_ensure_image(&mDifference.mImage, width, height, 1) ||
        !zu_ensure_image(&mUpdateMask.mImage, width, height, 1))
        return fail("Invalid Input Image", __LINE__);

    // The exclusion mask at the frame size.
    updateMask(width, height);

    // The foreground: differencing, replaced by the background comparison
    // once it runs. count is the comparison's count of changed pixels, and
    // 10 while differencing alone runs, so that detection runs.
    uint32_t count = 0;
    if (mMode == ZU_BLOBS_MODE_DIFFERENCING || mMode == ZU_BLOBS_MODE_BOTH) {
        const zu_image* differenced = &input;
        if (!mExclusionZones.empty()) {
            startStep(kMaskImage);
            if (colour) {
                mMaskedColour.resize(width, height);
                mExclusionMask.maskImage<4>(native.getFlatColor(), mMaskedColour);
                differenced = &mMaskedColour.mImage;
            } else {
                mExclusionMask.maskImage<1>(native.getFlatGray(), mMasked);
                differenced = &mMasked.mImage;
            }
            stopStep(kMaskImage);
        }
        count = 10;
        startStep(kProcess);
        const int differencedOk = zu_process(differenced, &mForeground.mImage, &mDifference.mImage, &mDetector);
        stopStep(kProcess);
        if (!differencedOk)
            return fail("Peripheral Detection Failed", __LINE__);
    }
    if (mMode == ZU_BLOBS_MODE_BACKGROUND || mMode == ZU_BLOBS_MODE_BOTH) {
        const int32_t colourMode = colour ? 1 : 0;
        if (mBackground.width != width || mBackground.height != height || mBackground.colour_mode != colourMode) {
            log(zutl::LOG_INFO, zutl::String::fromFormat("Now processing in %s mode", colour ? "color" : "grayscale"));
            zu_background_deinit(&mBackground);
            zu_background_init(&mBackground, width, height, colourMode);
            zu_background_set_weight(&mBackground, kLearningWeight);
            log(zutl::LOG_INFO, "Initialization done ...");
        }
        if (position > kWarmUpMs) {
            const zu_image* mask = mExclusionZones.empty() ? nullptr : &mExclusionMask.mImage;
            startStep(kCompare);
            const int compared = zu_background_compare(&mBackground, &input, mask, 0, &mComparison.mImage, &count);
            stopStep(kCompare);
            if (!compared)
                return fail("Background Comparision Failed", __LINE__);
            startStep(kThreshold);
            const int thresholded = zu_threshold_gray(mThresholdTable, 256, &mComparison.mImage, &mForeground.mImage);
            stopStep(kThreshold);
            if (!thresholded)
                return fail("Threshold Image Failed", __LINE__);
        }
    }

    // The share of the frame counted as foreground.
    const float share = static_cast<float>(count) / static_cast<float>(static_cast<uint64_t>(width) * height);
    frame.setAttribute(kForegroundPixels, zutl::String::fromFloat(share, 6));

    // A share above the scene threshold starts or prolongs a lighting
    // change.
    if (share > mSceneThreshold) {
        if (!mLightingChange) {
            zu_background_set_weight(&mBackground, kLightingWeight);
            log(zutl::LOG_INFO, "Max foreground pixel count exceeded ...");
        }
        mLightingCountdown.restart();
        mLightingChange = true;
    }

    // Detection, none during a lighting change.
    zu_vertex* blobs = nullptr;
    if (!mLightingChange && count > 9) {
        const uint32_t minWidth = static_cast<uint32_t>(mMinWidth);
        const uint32_t minHeight = static_cast<uint32_t>(mMinHeight);
        startStep(kClose);
        const bool cleaned = zu_blobs_clean(&mForeground.mImage, &mMasked.mImage, mMode, minWidth, minHeight) != 0;
        if (cleaned && mMode >= ZU_BLOBS_MODE_BACKGROUND)
            frame.setImage(FrameImage::Processed, mForeground.mImage, zuil::MultiImage::FlatGray);
        stopStep(kClose);
        if (!cleaned)
            return fail("Peripheral Detection Failed", __LINE__);
        // Background comparison alone leaves no differencing to judge the
        // blobs by: every blob is certain.
        const zu_image* difference = mMode == ZU_BLOBS_MODE_BACKGROUND ? nullptr : &mDifference.mImage;
        uint32_t kept = 0;
        startStep(kConncomp);
        const int found =
            zu_blobs_find(&mForeground.mImage, difference, minWidth, minHeight, &mDetector, &blobs, &kept);
        stopStep(kConncomp);
        if (!found)
            return fail("Connected Components Failed", __LINE__);
    }
    // The frame owns the detections from here.
    frame.spliceUntracked(&blobs, ObjectClass::Moving, 0xFFFFFFFFu);

    // The stages, and the events they raised.
    startStep(kTracker);
    mObjectTracker.processFrame(frame);
    stopStep(kTracker);
    if (mClassifying) {
        startStep(kClassification);
        mClassification.processFrame(frame);
        stopStep(kClassification);
    }
    startStep(kEventDetector);
    mEventDetector.processFrame(frame);
    stopStep(kEventDetector);
    mEventDetector.getEvents(events);
    filterEvents(events);

    // Background comparison alone forgets old objects that stay.
    if (mMode == ZU_BLOBS_MODE_BACKGROUND)
        pruneObjects(position);

    // The background learns outside the moving objects: on every frame
    // during a lighting change and until the first learning at 5 s, then at
    // most every 501 ms. The tracker's objects are copied only for the
    // frames that learn: nothing else reads the copy.
    if (mMode >= ZU_BLOBS_MODE_BACKGROUND &&
        (mLightingChange || mLastUpdate <= kWarmUpMs - 1 || position - mLastUpdate > kUpdatePeriodMs)) {
        mObjects.recycle();
        mObjectTracker.getObjects(mObjects);
        startStep(kUpdateMask);
        updateMask(mObjects, mUpdateMask.mImage);
        stopStep(kUpdateMask);
        startStep(kUpdate);
        const int updated = zu_background_update(&mBackground, colour ? nullptr : &input, colour ? &input : nullptr,
                                                 mUpdateMask.mImage.data);
        stopStep(kUpdate);
        if (!updated) {
            // The frame's events were taken already and must reach the
            // alarms: report the failure and end the frame as processed.
            fail("Background Update Failed", __LINE__);
            log(zutl::LOG_ERR, mLastError);
            return true;
        }
        mLastUpdate = position;
    }

    // Processing rate and client output.
    frame.setProcessFps(mFps.calcFps());
    mFps.update(zutl::TimeStamp::systemTime());
    updateProxy(frame);
    if (mFpsLogCountdown.isExpired()) {
        log(zutl::LOG_INFO, zutl::String::fromFormat("Fps = %f", mFps.calcFps()));
        mFpsLogCountdown.restart();
    }
    return true;
}

void SimpleTracker::filterEvents(zusl::List<Event>& events)
{
    if (!mClassifying)
        return;
    for (auto it = events.begin(); it != events.end();) {
        if (it->mConfidence < mMinClassConfidence)
            it = events.erase(it);
        else
            ++it;
    }
}

void SimpleTracker::updateMask(const ObjectMap& objects, zu_image& mask)
{
    mMaskBoxes.clear();
    for (const auto& entry : objects) {
        const Object& object = entry.second;
        if (object.mClassName != ObjectClass::Moving ||
            !(object.mState == Object::Nascent || object.mState >= Object::Tracked))
            continue;
        zuml::BoundingBox<int> box;
        if (!object.newest(box))
            continue;
        bool seen = false;
        for (const zuml::BoundingBox<int>& other : mMaskBoxes)
            seen = seen ||
                   (other.x == box.x && other.y == box.y && other.width == box.width && other.height == box.height);
        if (!seen)
            mMaskBoxes.push_back(box);
    }
    if (mask.data == nullptr)
        return;
    std::memset(mask.data, 255, mask.size);
    const int64_t maskWidth = mask.width;
    const int64_t maskHeight = mask.height;
    for (const zuml::BoundingBox<int>& box : mMaskBoxes) {
        // Grown by 5 on each side and clipped, in 64 bits so that no box
        // can wrap.
        int64_t x = static_cast<int64_t>(box.x) - 5;
        int64_t y = static_cast<int64_t>(box.y) - 5;
        int64_t w = static_cast<int64_t>(box.width) + 10;
        int64_t h = static_cast<int64_t>(box.height) + 10;
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (x > maskWidth)
            x = maskWidth;
        if (y > maskHeight)
            y = maskHeight;
        if (x + w > maskWidth)
            w = maskWidth - x;
        if (y + h > maskHeight)
            h = maskHeight - y;
        if (w <= 0 || h <= 0)
            continue;
        for (int64_t row = y; row < y + h; ++row)
            std::memset(mask.data + row * maskWidth + x, 0, static_cast<size_t>(w));
    }
}

void SimpleTracker::updateMask(uint32_t width, uint32_t height)
{
    if (mExclusionMask.getWidth() == width && mExclusionMask.getHeight() == height)
        return;
    mExclusionMask.setMaskPolygons(mExclusionZones);
    mExclusionMask.resize(width, height);
}

void SimpleTracker::pruneObjects(uint32_t)
{
    mObjects.recycle();
    mObjectTracker.getObjects(mObjects);
    std::vector<uint32_t> removed;
    for (const auto& entry : mObjects) {
        const Object& object = entry.second;
        // Attributes are never stored empty: an empty text means absent.
        const zutl::String& widthText = object.getAttribute("Width Confidence");
        const zutl::String& heightText = object.getAttribute("Height Confidence");
        const zutl::String& edgeText = object.getAttribute(ObjectAttribute::NearEdge);
        if (widthText.empty() || heightText.empty() || edgeText.empty())
            continue;
        const bool nearEdge = edgeText.toBool();
        const double widthConfidence = std::strtod(widthText.c_str(), nullptr);
        const double heightConfidence = std::strtod(heightText.c_str(), nullptr);
        const double stableAbove = static_cast<double>(0.95f);
        const bool stable = widthConfidence > stableAbove && heightConfidence > stableAbove;
        if (object.age().mMilliseconds <= 15000 || !(nearEdge || stable))
            continue;
        zuml::BoundingBox<int> box;
        if (object.newest(box)) {
            zu_bbox region;
            region.x = box.x;
            region.y = box.y;
            region.width = box.width;
            region.height = box.height;
            zu_background_reset_region(&mBackground, &region);
        }
        log(zutl::LOG_INFO,
            zutl::String::fromFormat("Removing object %d:  %.2f, %.2f, %s, %s", static_cast<int>(object.mId),
                                     widthConfidence, heightConfidence, stable ? "stable" : "unstable",
                                     nearEdge ? "touching edge" : "not touching edge"));
        removed.push_back(object.mId);
    }
    for (uint32_t id : removed)
        mObjectTracker.removeObject(id);
}

void SimpleTracker::reset()
{
    mObjectTracker.reset();
    zu_background_deinit(&mBackground);
    mBackground = zu_background();
    mLightingCountdown.expire();
}

void SimpleTracker::backgroundImage(ProcessFrame& frame)
{
    const uint64_t pixels = static_cast<uint64_t>(mBackground.width) * mBackground.height;
    if (mBackground.colour_mode <= 0) {
        if (mBackground.dist_a != nullptr) {
            const uint64_t n = pixels < mMasked.mImage.size ? pixels : mMasked.mImage.size;
            for (uint64_t i = 0; i < n; ++i)
                mMasked.mImage.data[i] = meanByte(mBackground.dist_a[i]);
        }
        frame.setImage(FrameImage::Background, mMasked.mImage, zuil::MultiImage::FlatGray);
        return;
    }
    zu_image picture{};
    if (mBackground.dist_a == nullptr || mBackground.dist_b == nullptr || mBackground.dist_c == nullptr ||
        !zu_init_image(&picture, mBackground.width, mBackground.height, 4))
        return;
    for (uint64_t i = 0; i < pixels; ++i) {
        uint8_t* out = picture.data + 4 * i;
        out[0] = meanByte(mBackground.dist_a[i]);
        out[1] = meanByte(mBackground.dist_b[i]);
        out[2] = meanByte(mBackground.dist_c[i]);
        out[3] = 255;
    }
    frame.setImage(FrameImage::Background, picture, zuil::MultiImage::FlatRGB);
    zu_free_image(&picture);
}

void SimpleTracker::updateProxy(Frame& base)
{
    // Without a client the set is "Native Image" alone (reset only when a
    // client's names are still in it).
    const bool clients = mProxy.getRequestedImages(mWantedImages, mWantedResolution);
    if (clients) {
        mClientHeapInUse = true;
    } else if (mWantedImages.size() != 1 || *mWantedImages.begin() != FrameImage::Native) {
        mWantedImages.clear();
        mWantedImages.insert(FrameImage::Native);
    }
    // The pipeline hands this its own ProcessFrame; a plain frame has no
    // image slots to fill.
    ProcessFrame* frame = dynamic_cast<ProcessFrame*>(&base);
    if (frame != nullptr) {
        // What a client once received stays named in the frame and keeps
        // being made.
        auto wanted = [&](const zutl::String& name) {
            return mWantedImages.count(name) != 0 || frame->mImageNames.count(name) != 0;
        };
        const uint32_t grey = zuil::MultiImage::FlatGray;
        if (wanted(FrameImage::Background))
            backgroundImage(*frame);
        if (wanted(FrameImage::Peripheral))
            frame->setImage(FrameImage::Peripheral, mDifference.mImage, grey);
        if (wanted(FrameImage::Processed) && !frame->isImageSet(FrameImage::Processed, grey))
            frame->setImage(FrameImage::Processed, mForeground.mImage, grey);
        if (wanted(FrameImage::Activity))
            frame->setImage(FrameImage::Activity, mUpdateMask.mImage, grey);
        if (wanted(FrameImage::ExclusionMask))
            frame->setImage(FrameImage::ExclusionMask, mExclusionMask.mImage, grey);
        if (wanted(FrameImage::Foreground))
            frame->setImage(FrameImage::Foreground, mComparison.mImage, grey);
    }
    mProxy.updateFrameListeners(base);
    // After the push: without clients its end frees the record pool's free
    // buffers, and only then is the heap handed back.
    if (!clients)
        releaseClientHeap();
}

void SimpleTracker::releaseClientHeap()
{
    // What the clients' frames took from glibc's heap (records' objects,
    // the images made for them) leaves pages that it keeps; once the
    // clients have gone, their last record is freed and the record pool has
    // freed its buffers, they go back to the system, once.
    if (!mClientHeapInUse || zusl::StreamData::heldBytes() != 0 || mProxy.getRecordPoolBytes() != 0)
        return;
    mTrimHeap();
    mClientHeapInUse = false;
    ++mHeapReleases;
}

void SimpleTracker::proxyImage(ProcessFrame&) {}

void SimpleTracker::dumpStats()
{
    zutl::reportSteps(mStats, [this](const zutl::String& line) { log(zutl::LOG_INFO, line); });
    mObjectTracker.dumpStats();
    mClassification.dumpStats();
    mEventDetector.dumpStats();
}
