/*
 * Base behaviour of an analytics stage: the frame entry point with its exception policy, enabling
 * and parameter handling that call the derived hooks, logging prefixed by the stage name, and
 * per-step timing kept in mStats. processFrame runs reserveFrame and then onProcessFrame. A std or
 * unknown exception there is logged and the stage reset through the helper below. zugpu::Exception
 * passes out unchanged, both from the frame and from the reset.
 */
#include "VideoProcess.h"

#include <cstdarg>

#include "zutl_Exception.h"
#include "zutl_LogicClock.h"

namespace {

// The reset after a failed frame may fail in turn; processFrame still lets
// nothing but the GPU exception out, so that failure is logged here.
void resetAfterFailure(VideoProcess& stage, const zutl::String& name)
{
    try {
        stage.resetProcess();
    } catch (const zugpu::Exception&) {
        // A GPU failure during the reset leaves processFrame as well, like one from the frame
        // itself.
        throw;
    } catch (const std::exception& e) {
        stage.log(zutl::LOG_ERR, "%s - Caught Exception while resetting process: %s", name.c_str(), e.what());
    } catch (...) {
        stage.log(zutl::LOG_ERR, "%s - Caught Unknown Exception while resetting process.", name.c_str());
    }
}

}  // namespace

// With size 0 x 0 and scale 1, the first frame of any other size or scale triggers onFrameResize.
VideoProcess::VideoProcess() : mLogger(nullptr), mEnabled(false), mWidth(0), mHeight(0), mScale(1.0) {}

VideoProcess::~VideoProcess()
{
    // A derived stage is already gone here: only the base's onEnable (which
    // does nothing) could run.
    mEnabled = false;
    if (mLogger) {
        try {
            mLogger->pumpNow(1500);
        } catch (...) {
            // A destructor never throws; the lines stay queued.
        }
    }
}

bool VideoProcess::supports(const char* iid, zupl::Plugin** out)
{
    // A null out or another interface id answers false and leaves *out untouched.
    if (!out || !zupl::isInterface(iid, kVideoProcessId))
        return false;
    *out = this;
    return true;
}

zutl::String VideoProcess::getProcessSubtype() const { return zutl::String(); }

ProcessParams VideoProcess::getDefaultParameters() const
{
    ProcessParams params;
    params.enabled = true;
    params.type = getProcessType();
    // The name equals the type, so toXML of these defaults writes no name attribute.
    params.name = params.type;
    return params;
}

bool VideoProcess::setLogger(zutl::Logger* logger)
{
    // The logger is stored before the hook runs, so onSetLogger can already log, and it stays
    // stored even when the hook refuses.
    mLogger = logger;
    return onSetLogger(logger);
}

void VideoProcess::getSupportedAttributes(zusl::Set<zutl::String>&) const {}

void VideoProcess::getAttributes(zusl::StringMap<zutl::String>&) const {}

void VideoProcess::getSupportedImageTypes(zusl::Set<zutl::String>&) const {}

void VideoProcess::getRequiredImageTypes(zusl::StringMap<zutl::Integer>&) const {}

bool VideoProcess::setProcesses(const ProcessList&) { return true; }

void VideoProcess::reserveFrame(const ProcessFrame& frame)
{
    const uint32_t width = static_cast<uint32_t>(frame.mResolution.getWidth());
    const uint32_t height = static_cast<uint32_t>(frame.mResolution.getHeight());
    const double scale = frame.getScale();
    // The comparison is exact. Example: 640x480 at scale 1 followed by 640x480 at scale 0.5 calls
    // onFrameResize(640, 480, 0.5) once, and a later identical frame returns here.
    if (width == mWidth && height == mHeight && scale == mScale)
        return;
    // The hook runs before the members change, so inside onFrameResize mWidth, mHeight and mScale
    // still hold the previous values.
    onFrameResize(width, height, scale);
    mWidth = width;
    mHeight = height;
    mScale = scale;
}

void VideoProcess::dumpStats()
{
    // Lines go through the text overload of log, so without a logger nothing is written, yet the
    // statistics are still cleared.
    zutl::reportSteps(mStats, [this](const zutl::String& line) { log(zutl::LOG_INFO, line); });
    mStats.clear();
}

bool VideoProcess::processFrame(ProcessFrame& frame)
{
    // A disabled stage reports success, so the frame goes on to the next stage.
    if (!mEnabled)
        return true;
    try {
        reserveFrame(frame);
        if (onProcessFrame(frame))
            return true;
        // The position in milliseconds is shown as hh:mm:ss.mmm, with hours wrapping at 24.
        // Example: 3723004 gives 01:02:03.004.
        const int64_t position = frame.getPosition().mMilliseconds;
        log(zutl::LOG_ERR, "Couldn't process frame at %02d:%02d:%02d.%03d.",
            static_cast<int>((position / 3600000) % 24), static_cast<int>((position / 60000) % 60),
            static_cast<int>((position / 1000) % 60), static_cast<int>(position % 1000));
        return false;
    } catch (const zugpu::Exception&) {
        // The GPU path's failure must leave the frame loop.
        throw;
    } catch (const std::exception& e) {
        log(zutl::LOG_ERR, "%s - Caught Exception (resetting process): %s", mName.c_str(), e.what());
        resetAfterFailure(*this, mName);
        return false;
    } catch (...) {
        log(zutl::LOG_ERR, "%s - Caught Unknown Exception (resetting process).", mName.c_str());
        resetAfterFailure(*this, mName);
        return false;
    }
}

bool VideoProcess::setParameters(const ProcessParams& params)
{
    if (!onSetParameters(params))
        return false;
    // Accepted parameters get a resize call with the last known size, so size-dependent state is
    // rebuilt under the new values; before any frame this is 0, 0, 1.
    onFrameResize(mWidth, mHeight, mScale);
    // Refused parameters change neither name nor enabled state; accepted ones always replace the
    // name.
    mName = params.name;
    if (params.enabled != mEnabled) {
        // onEnable runs before mEnabled is updated, so the hook still sees the previous flag
        // there.
        onEnable(params.enabled);
        mEnabled = params.enabled;
    }
    return true;
}

void VideoProcess::enable(bool enabled)
{
    if (enabled == mEnabled)
        return;
    onEnable(enabled);
    mEnabled = enabled;
}

bool VideoProcess::log(zutl::LogType level, const zutl::String& text)
{
    if (!mLogger)
        return false;
    return mLogger->log(level, mName + ": " + text);
}

bool VideoProcess::log(zutl::LogType level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool queued = zutl::logFormatted(mLogger, level, mName + ": ", format, args);
    va_end(args);
    return queued;
}

void VideoProcess::captureStats(const char* step)
{
    if (!step)
        return;
    // mStats[step] creates the step's tracker on first use, and a second capture before its
    // release moves the start tick.
    mStats[step].startTick = zutl::LogicClock::tickcount();
}

void VideoProcess::releaseStats(const char* step)
{
    if (!step)
        return;
    zutl::StatTracker& tracker = mStats[step];
    // The elapsed ticks become one sample of the step.
    const uint32_t elapsed = zutl::LogicClock::tickcount() - tracker.startTick;
    tracker.addSample(static_cast<double>(elapsed));
}

void VideoProcess::onFrameResize(unsigned int, unsigned int, double) {}

bool VideoProcess::onSetLogger(zutl::Logger*) { return true; }

void VideoProcess::onEnable(bool) {}

bool VideoProcess::onSetParameters(const ProcessParams&) { return true; }
