// CameraInterface: the abstract base of a program's client service. It owns
// the stream servers that accept connections, keeps one Listener record per
// connected client, and runs a service thread of its own that, once per poll
// interval, reads at most one record of each client (commands go to the
// subclass's handleCommand, pings get a heartbeat), sends every client a
// heartbeat every 15 s (every second while video loss is signalled; the
// countdown reads zutl::LogicClock, so tests drive it), and recomputes the
// union of the image names the active clients want.
//
// The frame thread calls getRequestedImages and updateFrameListeners once
// per processed frame; they wait at most 500 ms for the client list, so a
// busy service thread delays a frame but never stops it. Frame due times are
// 64-bit milliseconds of LogicClock::milliseconds(), so pushes go on across
// the 49.7-day wrap of the 32-bit tick.
//
// Threads and locks: mListeners (the client list) is taken by the service
// thread (15000 ms), the servers' accept threads (addStream and giveWay,
// 15000 ms, inside the server's listener lock) and the frame thread (500
// ms); mRequestedImages always after mListeners, never before. The
// subclass's handleCommand runs on the service thread with the client list
// held (the vault lock is recursive, so it may take it again).
//
// Streams of removed clients are never closed on the frame thread or under
// the client-list lock (a close may wait for the peer): they are handed to
// the service thread, which closes them in steps that never wait (the
// EndOfFile, the drain and the close bound run across later cycles), so a
// dropped peer that keeps its socket open never holds up the pings,
// commands and heartbeats of the others. The service thread
// reads a client's record only once the stream holds a whole one (or has
// failed), so a trickling or silent peer never blocks it and stop() ends
// within one poll interval. At stop, every client socket is shut down first
// and the streams are then released within one overall close bound. A
// connection let go of while the kernel still holds bytes its peer has not
// taken (stalled, failed, ended at stop) is reset, so nothing of it stays in
// the kernel (zusl::NetIOStream).
//
// The service has no authentication, so every peer that reaches the port is
// a client, bounded by the server's client slots. No client is closed for
// being quiet: one that only listens keeps its heartbeats. A client whose
// stream takes no bytes for STALLED_CLIENT_MS while records wait for it is
// closed, with a WARN line of its own. That window is long because a reader
// with a large receive buffer keeps its TCP window shut until about a
// sixteenth of that buffer is free again: with Linux's default largest
// buffer of 6 MiB (32 MiB where raised) and 64 KiB read a second, the
// service may see no progress for 6 s (32 s) though the client reads on. The
// send queue bounds what a slow client costs meanwhile. When all slots
// are held and a connection arrives, the server asks giveWay: among the
// clients without a frame request, the one quiet longest (no whole record
// since its last one, or since it connected) gives way, provided it has
// been quiet at least GIVE_WAY_QUIET_MS; a client receiving frames never
// does; when none gives way the newcomer is refused. Per-client errors
// (resets, bad records, failed sends), clients that gave way, stalled
// clients and refused newcomers are each logged at most once per
// CONNECTION_ERROR_LOG_MS, the ones left out counted in a later line (and
// when the service stops), so no peer can wash the log away.
//
// "Listening on port P" is logged each time a server really listens (at
// start, once a busy port came free, after a restart of the service); a
// port it cannot take is logged once per spell of failures, while the
// server goes on trying.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "CameraParams.h"
#include "Frame.h"
#include "LogInterface.h"
#include "zusl_Command.h"
#include "zusl_IOStream.h"
#include "zusl_NetIOStream.h"
#include "zusl_RecordPool.h"
#include "zusl_Result.h"
#include "zusl_Set.h"
#include "zusl_StreamServer.h"
#include "zust_Event.h"
#include "zust_SimpleThread.h"
#include "zust_VaultSafePtr.h"
#include "zutl_Countdown.h"
#include "zutl_ElapsedTime.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

class CameraInterface : public zust::SimpleThread, public zusl::StreamListener, public LogInterface {
public:
    // One connected client.
    struct Listener {
        // The connect values: inactive, 30 fps (33 ms), due at once.
        explicit Listener(const zutl::SmartPtr<zusl::IOStream>& s = zutl::SmartPtr<zusl::IOStream>());

        // Sets fps and the period by the rate rule (1000 / fps ms for 1 to
        // 1000 fps, 0 above, 1 ms for 0) and makes the next frame due at once.
        void setRate(uint16_t framesPerSecond);

        zutl::SmartPtr<zusl::IOStream> stream;
        zutl::ElapsedTime nextDue;  // ms of LogicClock::milliseconds(); 0: at once
        zutl::ElapsedTime period;
        uint16_t fps;
        zusl::Set<zutl::String> imageTypes;
        bool tracks;
        bool active;
        bool sendParams;
        uint32_t pendingFlags;  // flags of frames not sent to this client
        zuvl::Resolution resolution;
        // LogicClock::milliseconds() when its last whole record was seen, or
        // when it was listed.
        uint64_t heardMs;
        // The length of the last frame record queued to it (0: none).
        uint32_t recordBytes;
    };
    typedef std::vector<Listener> ListenerList;
    typedef std::vector<zutl::SmartPtr<zusl::StreamServer>> ServerList;
    // Heartbeat periods.
    static constexpr uint32_t HEARTBEAT_MS = 15000;
    static constexpr uint32_t VIDEO_LOSS_HEARTBEAT_MS = 1000;
    // How long a client without a frame request must have been quiet before
    // it gives way to a newcomer.
    static constexpr uint32_t GIVE_WAY_QUIET_MS = 10000;
    // How long a client's stream may take no bytes while records wait for it.
    static constexpr uint32_t STALLED_CLIENT_MS = 40000;
    // At most one per-client error line, one line on clients that gave way,
    // one on refused newcomers and one on stalled clients, per this period.
    static constexpr uint32_t CONNECTION_ERROR_LOG_MS = 10000;
    // Lock budgets: the service and accept side, and the frame side.
    static constexpr unsigned int LOCK_MS = 15000;
    static constexpr unsigned int FRAME_LOCK_MS = 500;

    // The thread does not start yet.
    CameraInterface(zutl::Logger* logger, uint32_t pollIntervalMs);
    ~CameraInterface() override;

    CameraInterface(const CameraInterface&) = delete;
    CameraInterface& operator=(const CameraInterface&) = delete;

    // The service thread's body: cycles until the stop request.
    void process() override;

    // Frame push, on the frame thread: sends the frame to every active client
    // whose frame is due. The frame's image selection and objects flag are
    // left as the last due client's; its flags word is restored after each
    // send, so one client's carried-over flags never reach another. The
    // frame is encoded once per distinct selection (image names, flags word
    // with the carried bits, objects flag: all that differs between the
    // clients' records), and that one record is queued to every TCP client
    // of the selection; its buffer comes back to the service's record pool
    // when the last queue drops it, for a later frame's record. After the
    // push the pool keeps free buffers only while its bytes stay within
    // what the active TCP clients' queues may hold alive: for each, its
    // queue's byte cap (or its last record, when larger) plus the record
    // being sent (its last record, or an older, larger one still being
    // sent), and the largest of the last records once more (a push queues
    // a client's new record before its queue drops the one it replaces), in
    // record bytes: the pool adds its buffers' room
    // (zusl::RecordPool::allowance); without active clients it keeps none.
    // A client whose record gets no buffer from the system is dropped, as
    // any whose write fails, with its own log line.
    virtual void updateFrameListeners(Frame& frame);

    // Takes an accepted connection: greets it with a heartbeat and lists it
    // inactive. False (not listed) for a null stream, a lock time-out or a
    // greeting that could not be queued.
    bool addStream(zutl::SmartPtr<zusl::IOStream>& stream) override;
    // All slots held and a connection waits (a server's thread): removes the
    // client that gives way (see above) and hands its stream to the service
    // thread to close, as any removed client's; answers that stream, or null.
    zutl::SmartPtr<zusl::IOStream> giveWay(const std::function<bool(const zusl::IOStream&)>& holdsSlot) override;
    // A server's notices (its thread): the log lines on the port and on
    // refused newcomers.
    void onListening(unsigned short port) override;
    void onListenFailed(unsigned short port, int error) override;
    void onRefused(uint32_t slots) override;

    // Answers one received command into result (its identity is filled in
    // afterwards); false: not supported.
    virtual bool handleCommand(zusl::Command& command, const zusl::IOStream* stream, zusl::Result& result) = 0;

    // Takes ownership of the server; its index, or -1 (the server deleted)
    // for a null server or a lock time-out. Starts it when start is set.
    int32_t addStreamServer(zusl::StreamServer* server, bool start);
    bool deleteStreamServer(int32_t index);
    bool clearStreamServers();
    // Starts every server, then the service thread; what the thread's start
    // answered (false on a lock time-out).
    bool startStreamServers();
    // Stops every server, then the service thread (15 s), then logs the
    // counts of the lines the throttles left out so far; what the thread's
    // stop answered (false on a lock time-out).
    bool stopStreamServers();
    bool clearListeners();

    // With any client listed: images becomes the union of the active clients'
    // names (as of the last service cycle, plus names a handler added) and
    // resolution the largest they asked for (-1 by -1 when none); false
    // (outputs untouched) without clients or on a lock time-out.
    bool getRequestedImages(zusl::Set<zutl::String>& images, zuvl::Resolution& resolution);
    // Sends the record to every client whose sendParams is set.
    void updateParamsListeners(const CameraParams& params);
    void setVideoLoss(bool lost);
    void setVideoPosition(const zutl::ElapsedTime& position, bool finished);

    // Service cycles completed so far (a cycle reads at most one record of
    // each client), and the clients listed (0 on a lock time-out).
    uint32_t getCycles() const { return mCycles.load(); }
    size_t getListenerCount();
    // Frame-side calls that gave up on the client-list lock.
    uint32_t getFrameLockMisses() const { return mFrameLockMisses.load(); }
    // Per-client errors so far, logged or left out of the log.
    uint32_t getConnectionErrors() const { return mConnectionErrors.load(); }
    // Removed clients whose streams are still closing.
    size_t getClosingCount() const { return mClosingCount.load(); }
    // The bytes of the frame records' buffers the service owns: in records
    // alive and free for reuse.
    uint64_t getRecordPoolBytes() const { return mRecordPool.bytes(); }
    // The record pool's buffers in records alive.
    size_t getRecordPoolRecords() const { return mRecordPool.recordCount(); }
    // The pages the record pool has taken from the system so far.
    uint64_t getRecordPoolPagesTaken() const { return mRecordPool.pagesTaken(); }

protected:
    // Where the record pool's new buffers come from (mapped, and resized for
    // records of other sizes; mapped buffers that keep their size, or heap
    // buffers, as before, for comparisons).
    void setRecordBuffers(zusl::RecordPool::Buffers buffers) { mRecordPool.setBuffers(buffers); }
    // What of a frame's record is each client's own: the image names it
    // carries, the flags word and whether it carries the objects.
    struct FrameSelection {
        const zusl::Set<zutl::String>* images;
        uint32_t flags;
        bool objects;

        // Equal selections give byte-identical records of one frame.
        bool operator==(const FrameSelection& other) const;
        void applyTo(Frame& frame) const;
    };

    // Queues the frame, as the selection makes it, on the stream: a TCP
    // stream gets the record encoded for an equal selection in this push,
    // when there is one (else one from the record pool); any other stream
    // writes the frame itself. Answers the queued record's length (0 for
    // other streams). Throws what the stream's write throws.
    uint32_t pushFrame(Frame& frame, const FrameSelection& selection, zusl::IOStream& stream);

    // The steps of a service cycle.
    void readListeners();
    bool readFromStream(zusl::IOStream& stream);
    void sendHeartbeats();

    // Moves a removed client's stream to the retired list, which the service
    // thread empties outside the client-list lock.
    void retireStream(const zutl::SmartPtr<zusl::IOStream>& stream);
    // Takes the retired streams over and moves every closing stream one step
    // on, releasing those that are closed (service thread, no lock held).
    void releaseRetired();
    // Logs one per-client error line, unless one was logged within
    // CONNECTION_ERROR_LOG_MS: then it is only counted.
    void logConnectionError(const zutl::String& text);
    // Once that period has passed, logs how many lines were left out.
    void reportLeftOutErrors();
    // Logs how many lines were left out, whatever the period.
    void flushLeftOutErrors();
    // Whether the client's stream took no bytes for STALLED_CLIENT_MS while
    // records waited; then logs it.
    bool cutWhenStalled(const zusl::IOStream& stream);
    // Shuts down the sockets of the given streams, so that no close waits on
    // its peer (a connection whose peer has not taken its bytes is reset),
    // then releases them.
    static void closeStreams(std::vector<zutl::SmartPtr<zusl::IOStream>>& streams);

    zust::Vault<ListenerList> mListeners;
    zust::Vault<zusl::Set<zutl::String>> mRequestedImages;
    zust::Vault<ServerList> mStreamServers;
    zutl::Countdown mHeartbeatCountdown;
    zust::Event mVideoLoss;
    struct VideoPosition {
        zutl::ElapsedTime position;
        bool finished = false;
    };
    zust::Vault<VideoPosition> mVideoPosition;
    uint32_t mPollInterval;

private:
    // One kind of line logged at most once per CONNECTION_ERROR_LOG_MS; the
    // lines left out are counted, and the count is logged once the period
    // has passed (or before the next line).
    class ThrottledLog {
    public:
        // leftOutText comes before the count in the count's line.
        ThrottledLog(zutl::LogType type, const char* leftOutText);
        void log(LogInterface& out, const zutl::String& text);
        void reportLeftOut(LogInterface& out);
        void flush(LogInterface& out);

    private:
        void logLeftOut(LogInterface& out);

        std::mutex mLock;
        const zutl::LogType mType;
        const char* const mLeftOutText;
        zutl::Countdown mWindow;  // since the last line
        bool mLogged;             // the window is open
        uint32_t mLeftOut;
    };

    // The push's records by selection, and the streams whose write failed;
    // both used under the client list by the frame thread alone, and empty
    // between pushes (their capacity stays, so a push allocates none).
    struct EncodedFrame {
        FrameSelection selection;
        zutl::ConstSmartPtr<zusl::StreamData> record;
    };
    std::vector<EncodedFrame> mEncodedFrames;
    std::vector<const zusl::IOStream*> mFailedPushes;
    zusl::RecordPool mRecordPool;

    std::mutex mRetiredLock;
    std::vector<zutl::SmartPtr<zusl::IOStream>> mRetired;
    std::vector<zutl::SmartPtr<zusl::IOStream>> mClosing;  // service thread
    std::atomic<size_t> mClosingCount;
    ThrottledLog mErrorLog;
    ThrottledLog mGiveWayLog;
    ThrottledLog mRefusalLog;
    ThrottledLog mStallLog;
    // Every throttled line above, for reporting and flushing their counts.
    std::array<ThrottledLog*, 4> throttledLogs() { return {&mErrorLog, &mGiveWayLog, &mRefusalLog, &mStallLog}; }
    std::atomic<uint32_t> mConnectionErrors;
    std::atomic<uint32_t> mCycles;
    std::atomic<uint32_t> mFrameLockMisses;
};
