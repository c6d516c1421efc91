/*
 * Serves the client commands. The constructor checks the port and hands one NetStreamServer to the
 * interface before starting the service thread. handleCommand picks a family handler from the low
 * 16 bits of the command type, and each handler fills the Result's code and, on most failures, a
 * message. Request Frames finds the caller's listener record by its stream while holding the
 * client list, then widens the shared requested image set under a second lock.
 */
#include "OutputProxy.h"

#include "CameraMap.h"
#include "FrameNames.h"
#include "FrameRequest.h"
#include "zust_VaultSafePtr.h"
#include "zutl_Platform.h"

namespace {

// Codes written into Result::mCode: handleCommand logs every negative code and kWarning, and no
// other code.
const int32_t kSuccess = 0;
const int32_t kWarning = 1;
const int32_t kFailure = -1;
const int32_t kTimeout = -2;
const int32_t kUnsupported = -4;
// Enabled (0x02) and online (0x10), for the machine and its camera.
const uint32_t kRunning = CameraMap::STATUS_ENABLED | CameraMap::STATUS_ONLINE;
const char* const kCamera = "Embedded";

// Gives the timeout code and message; used both for a null caller stream and for a client list
// that could not be locked within LOCK_MS.
void lockFailed(zusl::Result& result)
{
    result.mCode = zutl::Integer(kTimeout);
    result.mMessage = "Unable to obtain lock on listeners.";
}

}  // namespace

// With the default Options, port 0 means no server and no thread.
OutputProxy::OutputProxy(uint32_t port, zutl::Logger* logger) : OutputProxy(port, logger, Options()) {}

OutputProxy::OutputProxy(uint32_t port, zutl::Logger* logger, const Options& options)
    : CameraInterface(logger, options.pollIntervalMs), mServer(nullptr)
{
    // Port 0 passes this check, so the next test decides it; mServer stays null here, so
    // getBoundPort answers 0.
    if (port > kMaxPort) {
        // Cutting it to 16 bits would open a port nobody asked for.
        log(zutl::LOG_ERR, zutl::String::fromFormat("Port %u is out of range (1 to 65535): no client service", port));
        return;
    }
    // Returning before startStreamServers is what keeps the service thread from ever running.
    if (port == 0 && !options.anyPort)
        return;
    mServer = new zusl::NetStreamServer(static_cast<unsigned short>(port), 0xFFFFFFFFu, 50, options.acceptPollMs,
                                        options.server);
    // startStreamServers still runs when adding failed, only with no server of this object's.
    if (addStreamServer(mServer, false) < 0)
        mServer = nullptr;  // deleted there
    startStreamServers();
}

OutputProxy::~OutputProxy()
{
    // The thread calls this object's handlers: it must end while they exist.
    stopStreamServers();
}

// Skipping an identical pointer means re-handing the same logger writes nothing the service thread
// could race with.
void OutputProxy::setLogger(zutl::Logger* logger)
{
    if (logger != mLogger)
        LogInterface::setLogger(logger);
}

uint16_t OutputProxy::getBoundPort() const { return mServer != nullptr ? mServer->getBoundPort() : 0; }

const zusl::Set<zutl::String>& OutputProxy::imageNames()
{
    // A function-local static, built once on the first call (C++11 makes that initialisation
    // thread-safe), shared by Request Frames and Query Debug Images.
    static const zusl::Set<zutl::String> names = {
        FrameImage::Activity, FrameImage::Background, FrameImage::ExclusionMask, FrameImage::Foreground,
        FrameImage::Native,   FrameImage::Peripheral, FrameImage::Processed};
    return names;
}

bool OutputProxy::handleCommand(zusl::Command& command, const zusl::IOStream* stream, zusl::Result& result)
{
    // Only the low 16 bits choose the family: a type of 0x00020005 has family 0x0005, and the
    // upper bits are left to the handlers.
    const uint32_t family = static_cast<uint32_t>(command.mCommandType.getValue()) & 0xFFFFu;
    switch (family) {
    case ConnectionCmd::TYPE:
        handleConnectionCmd(ConnectionCmd(command), stream, result);
        break;
    case TrackerCmd::TYPE:
        handleTrackerCmd(TrackerCmd(command), result);
        break;
    case CameraCmd::TYPE:
        handleCameraCmd(CameraCmd(command), stream, result);
        break;
    default:
        // An unknown family leaves result untouched and logs nothing.
        return false;
    }
    // Success (0) and positive codes other than kWarning stay silent.
    const int32_t code = result.mCode.getValue();
    if (code < 0 || code == kWarning)
        log(zutl::LOG_INFO, result.mMessage);
    return true;
}

void OutputProxy::handleConnectionCmd(const ConnectionCmd& command, const zusl::IOStream* stream, zusl::Result& result)
{
    const uint32_t subType = command.getCommandSubType();
    // Connect Camera changes no state and always succeeds.
    if (subType == ConnectionCmd::CONNECT_CAMERA) {
        result.mCode = zutl::Integer(kSuccess);
        return;
    }
    if (subType != ConnectionCmd::REQUEST_FRAMES) {
        result.mCode = zutl::Integer(kUnsupported);
        result.mMessage = "Unsupported ConnectionCmd sub-type";
        return;
    }
    log(zutl::LOG_INFO, "Requesting frames ... ");
    const FrameRequest request = command.getFrameRequest();
    // Only the images the pipeline can make: any other name would cost a
    // look-up on every frame and bring nothing.
    zusl::Set<zutl::String> images;
    // Unknown names are dropped without an error, and repeated names collapse in the set.
    for (const zutl::String& name : request.mImageTypes) {
        if (imageNames().count(name) != 0)
            images.insert(name);
    }

    if (stream == nullptr) {
        lockFailed(result);
        return;
    }
    // A null pointer here means the write lock was not obtained within LOCK_MS.
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
    if (!list) {
        lockFailed(result);
        return;
    }
    Listener* caller = nullptr;
    // The caller is matched by stream pointer identity, not by address or name.
    for (Listener& listener : *list) {
        if (listener.stream.get() == stream) {
            caller = &listener;
            break;
        }
    }
    if (caller == nullptr) {
        result.mCode = zutl::Integer(kFailure);
        result.mMessage = "Unable to find listener.";
        return;
    }
    caller->active = true;
    // Any non-zero track value turns tracks on.
    caller->tracks = request.mTracks.getValue() != 0;
    caller->imageTypes = images;
    // The rate is cut to 16 bits: 70000 becomes 4464.
    caller->setRate(static_cast<uint16_t>(request.mFps.getValue()));
    // Still under the client list: the same order as the frame side.
    zust::VaultSafePointer<zusl::Set<zutl::String>> requested = mRequestedImages.getWritePtr(LOCK_MS);
    // If this lock fails, the listener keeps its new settings and the command still answers
    // success.
    if (requested)
        requested->insert(images.begin(), images.end());
    result.mCode = zutl::Integer(kSuccess);
}

void OutputProxy::handleCameraCmd(const CameraCmd& command, const zusl::IOStream*, zusl::Result& result)
{
    // Failure is set first, so any other sub-type returns it with no message.
    result.mCode = zutl::Integer(kFailure);
    if (command.getCommandSubType() != CameraCmd::QUERY_CAMERAS)
        return;
    // The map is built afresh on each query, the machine and its one camera both marked enabled
    // and online.
    CameraMap cameras;
    const zutl::String machine = zutl::getMachineName();
    cameras.addMachine(machine.c_str(), kRunning);
    cameras.addCamera(machine.c_str(), kCamera, kRunning);
    result.setObject(cameras);
    result.mCode = zutl::Integer(kSuccess);
}

void OutputProxy::handleTrackerCmd(const TrackerCmd& command, zusl::Result& result)
{
    // Another sub-type gets the failure code with no message and no object.
    if (command.getCommandSubType() != TrackerCmd::QUERY_DEBUG_IMAGES) {
        result.mCode = zutl::Integer(kFailure);
        return;
    }
    result.setObject(imageNames());
    result.mCode = zutl::Integer(kSuccess);
}
