/*
 * Serves connected camera clients from a service thread and pushes frames, parameters and
 * heartbeats to them. addStream greets each new connection and keeps one Listener record per
 * stream in mListeners, sorted by stream identity. process wakes every mPollInterval to read
 * commands and pings, send heartbeats on a countdown, close retired streams step by step and
 * report throttled log counts. updateFrameListeners encodes one record per distinct selection and
 * shares it among clients whose selections match. Streams leaving the list go through retireStream
 * to mRetired; the service thread moves them to mClosing and closes them there, and the destructor
 * does so once the thread has stopped.
 */
#include "CameraInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <set>

#include "Heartbeat.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_TypeIds.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"

namespace {

// Result code set when handleCommand declines a command, together with the message "Unsupported
// command.".
const int32_t kUnsupported = -4;
// Mask of the pendingFlags bits that a client skipped by its rate carries into its next frame;
// bits outside it are dropped.
const uint32_t kCarriedFlags = 0xFF00;
// Wait given to stop() when the stream servers are stopped.
const int64_t kThreadStopMs = 15000;

typedef std::vector<zutl::SmartPtr<zusl::IOStream>> StreamList;

// Whether reading the stream's next record cannot block: a whole record has
// arrived or the stream has failed (its next read then answers at once).
bool recordReady(const zusl::IOStream& stream)
{
    // A failed network stream, or one whose socket is closed, also counts as ready, so
    // readFromStream goes on to read it and can drop it.
    const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(&stream);
    if (net != nullptr)
        return net->hasFailed() || net->getSocket() < 0 || net->hasWholeRecord();
    // Other streams are ready whenever they hold any data.
    return !stream.isEmpty();
}

// Whether a whole record has arrived (not a failure).
bool wholeRecordWaiting(const zusl::IOStream& stream)
{
    // Unlike recordReady, a failed network stream does not count here, so giveWay and heardMs
    // treat only arrived records as a sign of life.
    const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(&stream);
    if (net != nullptr)
        return net->hasWholeRecord();
    return !stream.isEmpty();
}

// Exposes a zusl::Set as a std::set so that sets can be compared by content with std::set's ==.
const std::set<zutl::String>& names(const zusl::Set<zutl::String>& set) { return set; }

}  // namespace

// A new client starts inactive at 30 fps with a 33 ms period and is due at once (nextDue 0); it
// counts as heard at creation, so giveWay does not pick it straight away.
CameraInterface::Listener::Listener(const zutl::SmartPtr<zusl::IOStream>& s)
    : stream(s),
      nextDue(0),
      period(33),
      fps(30),
      tracks(false),
      active(false),
      sendParams(false),
      pendingFlags(0),
      heardMs(zutl::LogicClock::milliseconds()),
      recordBytes(0)
{
}

void CameraInterface::Listener::setRate(uint16_t framesPerSecond)
{
    fps = framesPerSecond;
    // Zero fps gives a 1 ms period and anything above 1000 fps gives 0; otherwise the division is
    // integer, so 30 fps gives 33 ms and 7 fps gives 142 ms.
    if (framesPerSecond == 0)
        period = zutl::ElapsedTime(1);
    else if (framesPerSecond > 1000)
        period = zutl::ElapsedTime(0);
    else
        period = zutl::ElapsedTime(1000 / framesPerSecond);
    // Resetting nextDue to 0 makes the next frame due at once under the new rate.
    nextDue = zutl::ElapsedTime(0);
}

// Each ThrottledLog gets the prefix it writes in front of its count of suppressed lines.
CameraInterface::CameraInterface(zutl::Logger* logger, uint32_t pollIntervalMs)
    : mHeartbeatCountdown(0u),
      mVideoLoss(true, false),
      mPollInterval(pollIntervalMs),
      mClosingCount(0),
      mErrorLog(zutl::LOG_ERR, "Client connection errors left out of the log: "),
      mGiveWayLog(zutl::LOG_WARN, "Clients that gave way, left out of the log: "),
      mRefusalLog(zutl::LOG_WARN, "Connections refused, left out of the log: "),
      mStallLog(zutl::LOG_WARN, "Clients that took no bytes, left out of the log: "),
      mConnectionErrors(0),
      mCycles(0),
      mFrameLockMisses(0)
{
    mLogger = logger;
}

CameraInterface::~CameraInterface()
{
    // stopStreamServers also calls stop on the service thread, before the lists are emptied.
    stopStreamServers();
    clearStreamServers();
    // Streams from the listener list, mRetired and mClosing are gathered and shut down together by
    // closeStreams.
    StreamList streams;
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        if (list) {
            for (const Listener& listener : *list)
                streams.push_back(listener.stream);
            list->clear();
        }
    }
    {
        std::lock_guard<std::mutex> guard(mRetiredLock);
        streams.insert(streams.end(), mRetired.begin(), mRetired.end());
        mRetired.clear();
    }
    // The service thread has ended: its closing streams are this thread's.
    streams.insert(streams.end(), mClosing.begin(), mClosing.end());
    mClosing.clear();
    closeStreams(streams);
}

// ------------------------------------------------------------ stream servers

int32_t CameraInterface::addStreamServer(zusl::StreamServer* server, bool start)
{
    // On success a SmartPtr in the list owns the server; when the lock cannot be had the server is
    // deleted here, so a caller never keeps a non-null pointer it passed in.
    if (server == nullptr)
        return -1;
    zust::VaultSafePointer<ServerList> servers = mStreamServers.getWritePtr(LOCK_MS);
    if (!servers) {
        delete server;
        return -1;
    }
    server->setStreamListener(this);
    if (start)
        server->listen();
    servers->push_back(zutl::SmartPtr<zusl::StreamServer>(server));
    // The new server's index, usable with deleteStreamServer until an earlier entry is erased and
    // the indices shift.
    return static_cast<int32_t>(servers->size()) - 1;
}

bool CameraInterface::deleteStreamServer(int32_t index)
{
    if (index < 0)
        return false;
    zust::VaultSafePointer<ServerList> servers = mStreamServers.getWritePtr(LOCK_MS);
    if (!servers || static_cast<size_t>(index) >= servers->size())
        return false;
    // Erasing moves every later server's index down by one.
    servers->erase(servers->begin() + index);
    return true;
}

bool CameraInterface::clearStreamServers()
{
    zust::VaultSafePointer<ServerList> servers = mStreamServers.getWritePtr(LOCK_MS);
    if (!servers)
        return false;
    servers->clear();
    return true;
}

bool CameraInterface::startStreamServers()
{
    zust::VaultSafePointer<ServerList> servers = mStreamServers.getWritePtr(LOCK_MS);
    if (!servers)
        return false;
    for (zutl::SmartPtr<zusl::StreamServer>& server : *servers)
        server->listen();
    // The service thread starts only after every server listens; the answer is start()'s.
    return start();
}

bool CameraInterface::stopStreamServers()
{
    zust::VaultSafePointer<ServerList> servers = mStreamServers.getWritePtr(LOCK_MS);
    if (!servers)
        return false;
    for (zutl::SmartPtr<zusl::StreamServer>& server : *servers)
        server->stopListening();
    // Servers stop listening before the thread is stopped, so no new connection arrives while
    // process is ending.
    const bool stopped = stop(zutl::ElapsedTime(kThreadStopMs));
    // Stopping or reloading: no later line would carry these counts.
    flushLeftOutErrors();
    return stopped;
}

// ------------------------------------------------------------ client records

bool CameraInterface::addStream(zutl::SmartPtr<zusl::IOStream>& stream)
{
    if (stream.isNull())
        return false;
    // The listener lock is held across the greeting, so the list cannot change between the
    // greeting and the insert.
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
    if (!list)
        return false;
    // A connection that cannot take its greeting is not listed; the server
    // then drops its share.
    try {
        *stream << Heartbeat(zutl::TimeStamp::systemTime());
        stream->flush();
    } catch (const std::exception& e) {
        logConnectionError(zutl::String::fromFormat("Greeting client: %s", e.what()));
        return false;
    } catch (...) {
        logConnectionError("Unknown error while greeting client");
        return false;
    }
    list->push_back(Listener(stream));
    // Ascending stream identity; a stream listed before keeps its record.
    std::stable_sort(list->begin(), list->end(),
                     [](const Listener& a, const Listener& b) { return a.stream.get() < b.stream.get(); });
    // After the stable sort, unique keeps the first of equal streams, which is the older record;
    // adding a listed stream again changes nothing yet still answers true.
    list->erase(std::unique(list->begin(), list->end(),
                            [](const Listener& a, const Listener& b) { return a.stream.get() == b.stream.get(); }),
                list->end());
    return true;
}

zutl::SmartPtr<zusl::IOStream> CameraInterface::giveWay(const std::function<bool(const zusl::IOStream&)>& holdsSlot)
{
    zutl::SmartPtr<zusl::IOStream> leaving;
    uint64_t quietMs = 0;
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        if (!list)
            return leaving;
        const uint64_t now = zutl::LogicClock::milliseconds();
        auto chosen = list->end();
        // Only inactive clients that holdsSlot accepts are candidates; active clients are never
        // chosen.
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->active || !holdsSlot(*it->stream))
                continue;
            // A record that has arrived but awaits its cycle counts as heard.
            if (wholeRecordWaiting(*it->stream))
                continue;
            // A heardMs later than now counts as no quiet time at all.
            const uint64_t quiet = now > it->heardMs ? now - it->heardMs : 0;
            // Only a strictly longer quiet replaces the choice, so ties keep the earlier record;
            // of two clients quiet past the threshold for 90 s and 120 s, the 120 s one is chosen.
            if (quiet >= GIVE_WAY_QUIET_MS && (chosen == list->end() || quiet > quietMs)) {
                chosen = it;
                quietMs = quiet;
            }
        }
        if (chosen == list->end())
            return leaving;
        leaving = chosen->stream;
        list->erase(chosen);
    }
    // Retired after the lock is released, and the stream is also handed back to the caller.
    retireStream(leaving);
    // quietMs / 1000 drops the remainder, so 125900 ms logs as 125 s.
    mGiveWayLog.log(*this,
                    zutl::String::fromFormat("Client quiet for %u s gave way to a new connection (all slots held)",
                                             static_cast<unsigned int>(quietMs / 1000)));
    return leaving;
}

void CameraInterface::onListening(unsigned short port)
{
    log(zutl::LOG_INFO, zutl::String::fromFormat("Listening on port %u", static_cast<unsigned int>(port)));
}

void CameraInterface::onListenFailed(unsigned short port, int error)
{
    const unsigned int number = port;
    // A busy port is logged without its error text, since only a retry follows.
    if (error == EADDRINUSE) {
        log(zutl::LOG_WARN, zutl::String::fromFormat("Port %u is busy: trying again", number));
        return;
    }
    char buffer[128];
    // GNU strerror_r may return a static string instead of filling buffer, so reason, not buffer,
    // is what gets logged.
    const char* reason = strerror_r(error, buffer, sizeof(buffer));  // the GNU form: thread-safe
    log(zutl::LOG_WARN, zutl::String::fromFormat("Cannot listen on port %u (%s): trying again", number, reason));
}

void CameraInterface::onRefused(uint32_t slots)
{
    mRefusalLog.log(*this,
                    zutl::String::fromFormat("Connection refused: all %u client slots are held and none gives way",
                                             static_cast<unsigned int>(slots)));
}

bool CameraInterface::clearListeners()
{
    StreamList streams;
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        if (!list)
            return false;
        // Streams are copied out so the records can be cleared under the lock and their last
        // references dropped after it.
        for (const Listener& listener : *list)
            streams.push_back(listener.stream);
        list->clear();
    }
    streams.clear();  // closed here, outside the lock
    return true;
}

size_t CameraInterface::getListenerCount()
{
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
    // Answers 0 both for an empty list and when the lock times out.
    return list ? list->size() : 0;
}

// Only queues the stream; it is closed later on the service thread in releaseRetired.
void CameraInterface::retireStream(const zutl::SmartPtr<zusl::IOStream>& stream)
{
    std::lock_guard<std::mutex> guard(mRetiredLock);
    mRetired.push_back(stream);
}

void CameraInterface::releaseRetired()
{
    {
        std::lock_guard<std::mutex> guard(mRetiredLock);
        // Retired streams move under mRetiredLock, but mClosing is touched only by this thread and
        // by the destructor after it, so the close loop runs without a lock.
        mClosing.insert(mClosing.end(), mRetired.begin(), mRetired.end());
        mRetired.clear();
    }
    for (auto it = mClosing.begin(); it != mClosing.end();) {
        zusl::NetIOStream* net = dynamic_cast<zusl::NetIOStream*>(it->get());
        // A network stream whose closeStep answers false stays for the next cycle; other streams
        // are dropped at once.
        if (net != nullptr && !net->closeStep()) {
            ++it;
            continue;
        }
        it = mClosing.erase(it);  // closed: releasing it does not wait
    }
    // Stored atomically so that other threads can read how many streams are still closing.
    mClosingCount.store(mClosing.size());
}

void CameraInterface::logConnectionError(const zutl::String& text)
{
    // Counted once its line is out, so that whoever sees the count sees the
    // line (or its place in the left-out count) too.
    mErrorLog.log(*this, text);
    mConnectionErrors.fetch_add(1);
}

void CameraInterface::reportLeftOutErrors()
{
    for (ThrottledLog* log : throttledLogs())
        log->reportLeftOut(*this);
}

void CameraInterface::flushLeftOutErrors()
{
    for (ThrottledLog* log : throttledLogs())
        log->flush(*this);
}

bool CameraInterface::cutWhenStalled(const zusl::IOStream& stream)
{
    const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(&stream);
    // Streams that are not network streams never count as stalled.
    const uint64_t stalled = net != nullptr ? net->stalledMs() : 0;
    // Below STALLED_CLIENT_MS the client stays; at or above it, a throttled line is logged and the
    // caller drops the client.
    if (stalled < STALLED_CLIENT_MS)
        return false;
    mStallLog.log(*this, zutl::String::fromFormat("Client took no bytes for %u s while records waited: disconnected",
                                                  static_cast<unsigned int>(stalled / 1000)));
    return true;
}

// The window is CONNECTION_ERROR_LOG_MS; nothing has been logged or left out yet.
CameraInterface::ThrottledLog::ThrottledLog(zutl::LogType type, const char* leftOutText)
    : mType(type), mLeftOutText(leftOutText), mWindow(CONNECTION_ERROR_LOG_MS), mLogged(false), mLeftOut(0)
{
}

void CameraInterface::ThrottledLog::log(LogInterface& out, const zutl::String& text)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Inside the window after a logged line, further lines are only counted: three errors in one
    // window log the first and count 2.
    if (mLogged && !mWindow.isExpired()) {
        ++mLeftOut;
        return;
    }
    // The pending count goes out before the new line, so counts appear in the order the lines were
    // suppressed.
    logLeftOut(out);
    out.log(mType, text);
    mLogged = true;
    mWindow.restart();
}

void CameraInterface::ThrottledLog::reportLeftOut(LogInterface& out)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Called each cycle: once the window has expired, the count is written and mLogged cleared, so
    // the next line logs at once.
    if (mLogged && mWindow.isExpired()) {
        logLeftOut(out);
        mLogged = false;
    }
}

void CameraInterface::ThrottledLog::flush(LogInterface& out)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Writes any count whatever the window, leaving mLogged and the window untouched.
    logLeftOut(out);
}

void CameraInterface::ThrottledLog::logLeftOut(LogInterface& out)
{
    if (mLeftOut == 0)
        return;
    // The prefix is followed directly by the count, as in "...left out of the log: 2".
    out.log(mType, zutl::String::fromFormat("%s%u", mLeftOutText, static_cast<unsigned int>(mLeftOut)));
    mLeftOut = 0;
}

void CameraInterface::closeStreams(StreamList& streams)
{
    for (zutl::SmartPtr<zusl::IOStream>& stream : streams) {
        zusl::NetIOStream* net = dynamic_cast<zusl::NetIOStream*>(stream.get());
        // Only network streams are shut down explicitly; all of them are released when the list is
        // cleared.
        if (net != nullptr)
            net->shutdown();
    }
    streams.clear();
}

// ------------------------------------------------------------ service thread

void CameraInterface::process()
{
    for (;;) {
        // A true answer from wait ends the thread; otherwise a cycle runs after each wait of up to
        // mPollInterval.
        if (mStopRequest.wait(mPollInterval))
            return;
        readListeners();
        // A countdown period of NEVER turns heartbeats off; after each send the period becomes
        // HEARTBEAT_MS, or VIDEO_LOSS_HEARTBEAT_MS while video loss is signalled.
        if (mHeartbeatCountdown.getPeriod() != zutl::Countdown::NEVER && mHeartbeatCountdown.isExpired()) {
            sendHeartbeats();
            mHeartbeatCountdown.restart(mVideoLoss.wait(0) ? VIDEO_LOSS_HEARTBEAT_MS : HEARTBEAT_MS);
        }
        // Streams retired by this cycle's reads or sends start closing in the same cycle.
        releaseRetired();
        reportLeftOutErrors();
        mCycles.fetch_add(1);
    }
}

void CameraInterface::readListeners()
{
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
    if (!list || list->empty())
        return;
    zusl::Set<zutl::String> wanted;
    const uint64_t now = zutl::LogicClock::milliseconds();
    for (auto it = list->begin(); it != list->end();) {
        // Stalled clients are dropped before any read is tried.
        if (cutWhenStalled(*it->stream)) {
            retireStream(it->stream);
            it = list->erase(it);
            continue;
        }
        bool keep = false;
        try {
            // heardMs is set from whole records only, before reading, so a failed stream is never
            // counted as heard.
            if (wholeRecordWaiting(*it->stream))
                it->heardMs = now;
            // A false answer drops the client; an exception leaves keep false and drops it too.
            keep = readFromStream(*it->stream);
        } catch (const std::exception& e) {
            logConnectionError(zutl::String::fromFormat("Reading from client: %s", e.what()));
        } catch (...) {
            logConnectionError("Unknown error while reading from client");
        }
        if (!keep) {
            retireStream(it->stream);
            it = list->erase(it);
            continue;
        }
        // Only active clients add their image types; the union feeds getRequestedImages.
        if (it->active)
            wanted.insert(it->imageTypes.begin(), it->imageTypes.end());
        ++it;
    }
    // Assigned on every cycle that starts with a non-empty list, even when the union is empty.
    mRequestedImages.assign(wanted, LOCK_MS);
}

bool CameraInterface::readFromStream(zusl::IOStream& stream)
{
    try {
        // Answers true without reading while no whole record is there, so the thread never blocks
        // on a partial record.
        if (!recordReady(stream))
            return true;
        // End of file drops the client, while an empty stream keeps it.
        if (stream.isEOF())
            return false;
        if (stream.isEmpty())
            return true;
        switch (stream.getNextType()) {
        case zusl::TypeIds::Command: {
            zusl::Command command;
            stream >> command;
            zusl::Result result;
            // One Result is written for each command read; an unhandled one gets code kUnsupported
            // (-4) and its message.
            const bool handled = handleCommand(command, &stream, result);
            result.setCommand(command);
            if (!handled) {
                result.mMessage = "Unsupported command.";
                result.mCode = zutl::Integer(kUnsupported);
            }
            stream << result;
            return true;
        }
        case zusl::TypeIds::Ping: {
            zusl::Ping ping;
            stream >> ping;
            // A ping is answered with a heartbeat carrying the system time.
            stream << Heartbeat(zutl::TimeStamp::systemTime());
            return true;
        }
        case zusl::TypeIds::EndOfFile:
            return false;
        default:
            // Records of any other type are skipped, and the client is kept.
            stream.skip();
            return true;
        }
    } catch (const std::exception& e) {
        logConnectionError(zutl::String::fromFormat("Reading from stream: %s", e.what()));
    } catch (...) {
        logConnectionError("Unknown error while reading from stream");
    }
    // Reaching here from any exception drops the client.
    return false;
}

void CameraInterface::sendHeartbeats()
{
    Heartbeat heartbeat(zutl::TimeStamp::systemTime());
    // Every heartbeat carries video-loss; video-position and video-finished are added only when
    // mVideoPosition.copy succeeds with a 0 ms wait.
    heartbeat.setAttribute("video-loss", mVideoLoss.wait(0) ? "true" : "false");
    VideoPosition position;
    if (mVideoPosition.copy(position, 0)) {
        heartbeat.setAttribute("video-position", position.position.toHumanString(false));
        heartbeat.setAttribute("video-finished", position.finished ? "true" : "false");
    }
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
    if (!list)
        return;
    // A client that cannot take the heartbeat is retired and removed, and the rest still get
    // theirs.
    for (auto it = list->begin(); it != list->end();) {
        try {
            *it->stream << heartbeat;
            it->stream->flush();
            ++it;
        } catch (...) {
            logConnectionError("Unknown error while sending heartbeats to client");
            retireStream(it->stream);
            it = list->erase(it);
        }
    }
}

// ------------------------------------------------------------ frame side

bool CameraInterface::FrameSelection::operator==(const FrameSelection& other) const
{
    // Image types compare by content, so two clients holding separate but equal sets share one
    // selection.
    return flags == other.flags && objects == other.objects && names(*images) == names(*other.images);
}

void CameraInterface::FrameSelection::applyTo(Frame& frame) const
{
    // Equal selections are common: skip the copy (and its nodes).
    if (names(frame.mImageNames) != names(*images))
        frame.mImageNames = *images;
    frame.mFlags = flags;
    frame.mSendObjects = objects;
}

void CameraInterface::updateFrameListeners(Frame& frame)
{
    // With FRAME_LOCK_MS, a missed lock skips this frame for every client and is counted in
    // mFrameLockMisses.
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(FRAME_LOCK_MS);
    if (!list) {
        mFrameLockMisses.fetch_add(1);
        return;
    }
    // However the push ends, the shared records live on in the queues
    // alone, and the pool keeps no more than the clients' queues allow.
    struct PushEnd {
        CameraInterface& self;
        uint64_t budget;
        // Runs on every return and on exceptions; the budget stays 0 when the push returns early
        // with no clients.
        ~PushEnd()
        {
            self.mEncodedFrames.clear();
            self.mFailedPushes.clear();
            self.mRecordPool.trim(budget);
        }
    } pushEnd{*this, 0};
    if (list->empty())
        return;
    const int64_t now = static_cast<int64_t>(zutl::LogicClock::milliseconds());
    const uint32_t ownFlags = frame.mFlags;
    const Listener* lastDue = nullptr;
    for (Listener& listener : *list) {
        if (!listener.active)
            continue;
        // A client that is not yet due skips the frame but keeps its flags in pendingFlags for its
        // next due frame.
        if (listener.nextDue.mMilliseconds > now) {
            listener.pendingFlags |= ownFlags;
            continue;
        }
        lastDue = &listener;
        try {
            // Only the kCarriedFlags part of the pending bits joins the frame's own flags.
            const FrameSelection selection{&listener.imageTypes, ownFlags | (listener.pendingFlags & kCarriedFlags),
                                           listener.tracks};
            listener.pendingFlags = 0;
            // Size of the record sent to this client, 0 for a stream that is not a network stream;
            // it feeds the pool budget below.
            listener.recordBytes = pushFrame(frame, selection, *listener.stream);
        } catch (const zusl::RecordPool::NoBuffer& e) {
            // A failed client is only noted here: its record is erased after the loop, once no
            // selection points into it.
            mFailedPushes.push_back(listener.stream.get());
            logConnectionError(zutl::String::fromFormat(
                "Sending frame to client: a frame record of %u bytes could not be mapped", unsigned(e.length())));
        } catch (const std::exception& e) {
            mFailedPushes.push_back(listener.stream.get());
            logConnectionError(zutl::String::fromFormat("Sending frame to client: %s", e.what()));
        } catch (...) {
            mFailedPushes.push_back(listener.stream.get());
            logConnectionError("Unknown error while sending frame to client");
        }
        const int64_t due = listener.nextDue.mMilliseconds;
        const int64_t period = listener.period.mMilliseconds;
        // The schedule moves on one period from the last due time to hold the rate, and restarts
        // from now when the client fell more than a period behind or a time is 0. With period 33
        // and due 1000, now 1010 gives 1033 and now 1100 gives 1133.
        if (now == 0 || due == 0 || now > due + period)
            listener.nextDue = zutl::ElapsedTime(now + period);
        else
            listener.nextDue = zutl::ElapsedTime(due + period);
    }
    // What the active clients' queues may keep alive: the queue's cap (or a
    // larger record kept alone) and the record being sent (the last one, or
    // an older, larger one still on its way); and one record more, the next
    // push's new one, queued before the one it replaces goes. In record
    // bytes: the pool adds its buffers' room to that.
    uint64_t largest = 0;
    uint64_t held = 0;
    for (const Listener& listener : *list) {
        const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(listener.stream.get());
        if (!listener.active || net == nullptr)
            continue;
        const uint64_t record = listener.recordBytes;
        // Per active network client: its queue cap or its record, whichever is larger, plus its
        // record or the bytes being sent, whichever is larger. Cap 1 MB, record 200 KB and sending
        // 300 KB add 1.3 MB.
        held +=
            std::max<uint64_t>(net->limits().maxQueuedBytes, record) + std::max<uint64_t>(record, net->sendingBytes());
        largest = std::max(largest, record);
    }
    // One more of the largest record covers the next push's new record.
    held += largest;
    pushEnd.budget = held;
    // The frame keeps its own flags (the carried bits were each client's
    // alone) and the last due client's selection.
    if (lastDue != nullptr)
        FrameSelection{&lastDue->imageTypes, ownFlags, lastDue->tracks}.applyTo(frame);
    // Removed only now: the push's selections point into the records.
    for (auto it = list->begin(); it != list->end() && !mFailedPushes.empty();) {
        // Linear search over the streams that failed in this push.
        if (std::find(mFailedPushes.begin(), mFailedPushes.end(), it->stream.get()) == mFailedPushes.end()) {
            ++it;
            continue;
        }
        retireStream(it->stream);
        it = list->erase(it);
    }
}

uint32_t CameraInterface::pushFrame(Frame& frame, const FrameSelection& selection, zusl::IOStream& stream)
{
    zusl::NetIOStream* net = dynamic_cast<zusl::NetIOStream*>(&stream);
    if (net == nullptr) {
        selection.applyTo(frame);
        stream << frame;
        return 0;
    }
    // checkWritable comes before any encoding or write for this stream.
    net->checkWritable();
    // One encoding per selection: clients with equal selections would get
    // byte-identical records, so they share one.
    for (const EncodedFrame& encoded : mEncodedFrames) {
        // Two clients with the same image types, flags and tracks get one record; a third with
        // other flags causes a second encoding.
        if (encoded.selection == selection) {
            net->write(encoded.record);
            return encoded.record->length;
        }
    }
    selection.applyTo(frame);
    // The selection is applied to the frame before encoding, so the frame holds the last selection
    // applied.
    mEncodedFrames.push_back(EncodedFrame{selection, mRecordPool.encode(frame)});
    net->write(mEncodedFrames.back().record);
    return mEncodedFrames.back().record->length;
}

bool CameraInterface::getRequestedImages(zusl::Set<zutl::String>& images, zuvl::Resolution& resolution)
{
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(FRAME_LOCK_MS);
    if (!list) {
        mFrameLockMisses.fetch_add(1);
        return false;
    }
    if (list->empty())
        return false;
    // Starts at -1 x -1 so any active client's resolution wins through getMax; with no active
    // client it stays -1 x -1.
    resolution = zuvl::Resolution(-1, -1);
    for (const Listener& listener : *list) {
        if (listener.active)
            resolution = resolution.getMax(listener.resolution);
    }
    const zust::Mutex& mutex = mRequestedImages.getMutex();
    // The requested-images mutex is taken with LOCK_MS while the listener lock is already held.
    if (!mutex.lockExclusive(LOCK_MS))
        return false;
    // Copies only when the names differ, sparing the copy's nodes.
    if (names(images) != names(mRequestedImages.getValue()))
        images = mRequestedImages.getValue();
    mutex.unlock();
    return true;
}

void CameraInterface::updateParamsListeners(const CameraParams& params)
{
    zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(FRAME_LOCK_MS);
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end();) {
        // Only clients with sendParams set get the parameters, and a failed write retires the
        // client.
        if (!it->sendParams) {
            ++it;
            continue;
        }
        try {
            *it->stream << params;
            ++it;
            continue;
        } catch (const std::exception& e) {
            logConnectionError(zutl::String::fromFormat("Sending parameters to client: %s", e.what()));
        } catch (...) {
            logConnectionError("Unknown error while sending parameters to client");
        }
        retireStream(it->stream);
        it = list->erase(it);
    }
}

void CameraInterface::setVideoLoss(bool lost)
{
    // sendHeartbeats and process read this state through wait(0).
    if (lost)
        mVideoLoss.signal();
    else
        mVideoLoss.reset();
}

void CameraInterface::setVideoPosition(const zutl::ElapsedTime& position, bool finished)
{
    VideoPosition value;
    value.position = position;
    value.finished = finished;
    // Stored with LOCK_MS; the next heartbeat reports it.
    mVideoPosition.assign(value, LOCK_MS);
}
