// zusl::StreamListener: takes each newly accepted connection as a shared
// record stream; a stream no holder keeps is closed when the server drops
// its own share.
//
// zusl::StreamServer: an abstract connection server with one listener, held
// in a vault so that the listener is never replaced while it takes a stream.
//
// zusl::NetStreamServer: the TCP server. Its worker thread listens on one
// port on every IPv4 interface (the protocol has no authentication: remote
// clients are the feature; the programs open it only when given a port)
// and, once per poll period, accepts at most one connection, wraps it in a
// zusl::NetIOStream (send queue of 50 records, server-side Limits) and hands
// it to the listener on the worker thread.
//
// The server caps the clients it has handed out that are still open (its
// slots). When all are held and a connection arrives, the listener is asked
// to let one of its streams give way (StreamListener::giveWay); the stream
// that gives way leaves its slot at once and closes within its close bound
// while the newcomer is handed out. When none gives way, the newcomer is
// closed at once, without greeting, EndOfFile or drain, and the listener is
// told (StreamListener::onRefused). Memory: each client's send queue keeps
// at most maxQueuedBytes (4 MiB) of records alive, plus the one record being
// sent (a single record above the bound is kept alone), its receive buffer
// at most maxPayload (64 KiB), and the kernel its socket buffers: twice
// sendBufferBytes (256 KiB), which the send queue passes by at most the one
// packet being built (64 KiB), and twice receiveBufferBytes (64 KiB); so
// the whole service keeps at most maxClients x (4 MiB + one record + 64 KiB
// + 384 KiB), with the defaults 8 x that, besides the streams still closing
// after giving way. A stream that lets go of its connection while the peer
// has not taken its bytes resets it, so nothing stays in the kernel after
// (NetIOStream). A connection dropped because no listener is set gets its
// EndOfFile within the stream's close bound, on the server's thread. An exception thrown by
// the listener's addStream, giveWay or one of its notices is caught there,
// and the accept loop goes on.
//
// Binding is retried every poll period until it succeeds. The listener is
// told each time the port is really listened on (onListening: at start, or
// once a busy port came free) and, once per spell of failures, that it is
// not (onListenFailed); the notices come on the server's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "zusl_IOStream.h"
#include "zusl_NetIOStream.h"
#include "zust_VaultSafePtr.h"
#include "zust_WorkerThreadEx.h"
#include "zutl_SmartPtr.h"

namespace zusl {

class StreamListener {
public:
    virtual ~StreamListener();
    // Takes a newly accepted connection; keep it by copying the pointer.
    virtual bool addStream(zutl::SmartPtr<IOStream>& stream) = 0;
    // Asked on a server's thread when all of its slots are held and a new
    // connection waits. The listener may let go of one stream it holds, among
    // those for which holdsSlot answers true (the ones that server counts),
    // so that the newcomer takes its slot; it answers that stream, already on
    // its way to being closed, or null when none gives way (the default).
    virtual zutl::SmartPtr<IOStream> giveWay(const std::function<bool(const IOStream&)>& holdsSlot);

    // Notices of a server's thread; none by default. The server listens on
    // port from now on.
    virtual void onListening(unsigned short port);
    // The server cannot listen on port (error: the system's error number)
    // and tries again every poll period; said once per spell of failures.
    virtual void onListenFailed(unsigned short port, int error);
    // A connection was closed unserved: all slots (this many) were held and
    // none gave way.
    virtual void onRefused(uint32_t slots);
};

class StreamServer {
public:
    StreamServer();
    virtual ~StreamServer();

    // Stores the listener within 15000 ms; false when the lock was not had.
    bool setStreamListener(StreamListener* listener);

    virtual bool listen() = 0;
    virtual void stopListening() = 0;
    virtual bool isListening() = 0;

protected:
    zust::Vault<StreamListener*> mListener;
};

// Limits of the streams a server accepts: clients send commands, pings and
// frame requests, each well below 1 KiB; 64 KiB leaves ample room for the
// largest configuration records while a hostile header costs at most that
// much memory per client. Sending has no deadline of its own: the listener
// closes a stream that takes no bytes for too long (NetIOStream::stalledMs).
NetStreamLimits serverStreamLimits();

struct NetStreamServerOptions {
    // Open clients at most. Each costs a send pump thread and up to
    // maxQueuedBytes of queued frames (plus the one being sent) on the camera; a viewer or two is
    // the usual load, 8 leaves room without letting a flood of
    // connections exhaust memory or threads.
    uint32_t maxClients = 8;
    // Records in each client's send queue.
    uint32_t queueCapacity = 50;
    // The socket buffers asked for each served connection (SO_SNDBUF and
    // SO_RCVBUF; Linux doubles each value for its bookkeeping, and a send
    // queue may pass the doubled value by the one packet being built, up to
    // 64 KiB); 0: the system's own sizing. Left alone, the kernel grows
    // the send buffer of a client that reads slowly up to its largest
    // (4 MiB by default), so 8 such clients would hold 32 MB of a small
    // camera's memory in the kernel, and the receive buffer of a client that
    // sends faster than the service reads (one record per cycle) to a
    // megabyte and more. 128 KiB to send (256 KiB held) keeps a 100 Mbit/s
    // link busy up to a round trip of 20 ms, and a client reading at full
    // speed gets every frame (measured with scripts/port_measure.sh); 32 KiB
    // to receive (64 KiB held) passes the commands and pings a client sends,
    // each well below 1 KiB, and the largest record taken in two or three
    // service cycles.
    uint32_t sendBufferBytes = 128u << 10;
    uint32_t receiveBufferBytes = 32u << 10;
    NetStreamLimits limits = serverStreamLimits();
};

class NetStreamServer : public StreamServer, private zust::WorkerThread {
public:
    typedef NetStreamServerOptions Options;

    // The port (0: any free port, see getBoundPort), two values kept
    // unused, and the poll period in ms. The socket is opened by listen().
    NetStreamServer(unsigned short port, unsigned int, unsigned int, unsigned int pollPeriodMs,
                    const Options& options = Options());
    ~NetStreamServer() override;

    // Starts the worker thread; false when it runs.
    bool listen() override;
    // Stops the worker thread within 15 s.
    void stopListening() override;
    bool isListening() override;

    // The port actually bound, 0 while no socket listens.
    unsigned short getBoundPort() const { return mBoundPort.load(); }
    // Poll ticks run so far, connections refused for the client cap, and
    // streams that gave their slot up to a newcomer.
    uint32_t getPollCycles() const { return mCycles.load(); }
    uint32_t getRefusedClients() const { return mRefused.load(); }
    uint32_t getGivenWay() const { return mGivenWay.load(); }
    // Handed-out streams that are still open.
    uint32_t getOpenClients() const { return mOpen->load(); }

private:
    void onInitialize() override;
    void onDeinitialize() override;
    void onTimeOut() override;
    void closeListeningSocket();
    // Tells the listener, unless already told in this spell of failures.
    void listenFailed(int error);
    // All slots held: whether a listener's stream gave its slot up.
    bool makeRoom();
    void handOut(int socket);
    // Calls the listener under its lock; false when none is set, the lock
    // was not had or the call threw (said on standard error after what).
    bool withListener(const char* what, const std::function<void(StreamListener&)>& call);

    unsigned short mPort;
    unsigned int mKept1;
    unsigned int mKept2;
    std::atomic<int> mSocket;
    Options mOptions;
    std::atomic<unsigned short> mBoundPort;
    std::atomic<uint32_t> mCycles;
    std::atomic<uint32_t> mRefused;
    std::atomic<uint32_t> mGivenWay;
    std::shared_ptr<std::atomic<uint32_t>> mOpen;
    bool mListenFailed;  // within a spell of failures (server's thread)
};

}  // namespace zusl
