#include "zusl_StreamServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

#include "zutl_Countdown.h"

namespace zusl {

namespace {
const unsigned int kListenerLockMs = 15000;
const int kBacklog = 128;
const char* const kNotice = "the listener failed to take a notice";

// Asks for a socket buffer of that many bytes (0: the system's sizing).
void setBufferSize(int socket, int option, uint32_t bytes)
{
    if (bytes == 0)
        return;
    const int value = static_cast<int>(std::min<uint32_t>(bytes, INT_MAX));
    ::setsockopt(socket, SOL_SOCKET, option, &value, sizeof(value));
}
}  // namespace

StreamListener::~StreamListener() {}

zutl::SmartPtr<IOStream> StreamListener::giveWay(const std::function<bool(const IOStream&)>&)
{
    return zutl::SmartPtr<IOStream>();
}

void StreamListener::onListening(unsigned short) {}

void StreamListener::onListenFailed(unsigned short, int) {}

void StreamListener::onRefused(uint32_t) {}

StreamServer::StreamServer() : mListener(nullptr) {}

StreamServer::~StreamServer() {}

bool StreamServer::setStreamListener(StreamListener* listener) { return mListener.assign(listener, kListenerLockMs); }

NetStreamLimits serverStreamLimits()
{
    NetIOStream::Limits limits;
    limits.maxPayload = 64u << 10;
    // A reader whose receive buffer is large keeps its window shut for
    // seconds although it reads on: the listener judges a stall over a
    // longer window (stalledMs) and closes such a stream itself.
    limits.sendDeadlineMs = zutl::Countdown::NEVER;
    return limits;
}

NetStreamServer::NetStreamServer(unsigned short port, unsigned int kept1, unsigned int kept2, unsigned int pollPeriodMs,
                                 const Options& options)
    : zust::WorkerThread(zutl::ElapsedTime(static_cast<int64_t>(pollPeriodMs))),
      mPort(port),
      mKept1(kept1),
      mKept2(kept2),
      mSocket(-1),
      mOptions(options),
      mBoundPort(0),
      mCycles(0),
      mRefused(0),
      mGivenWay(0),
      mOpen(std::make_shared<std::atomic<uint32_t>>(0)),
      mListenFailed(false)
{
    (void)mKept1;
    (void)mKept2;
}

NetStreamServer::~NetStreamServer()
{
    stopListening();
    closeListeningSocket();
}

bool NetStreamServer::listen() { return zust::WorkerThread::start(); }

void NetStreamServer::stopListening() { zust::WorkerThread::stop(zutl::ElapsedTime(static_cast<int64_t>(15000))); }

bool NetStreamServer::isListening() { return isRunning(); }

void NetStreamServer::onInitialize()
{
    closeListeningSocket();
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        listenFailed(errno);
        return;
    }
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Set before listening, so that every accepted connection has them from
    // its first byte on. A failure leaves the system's sizing.
    setBufferSize(socket, SO_SNDBUF, mOptions.sendBufferBytes);
    setBufferSize(socket, SO_RCVBUF, mOptions.receiveBufferBytes);
    struct sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(mPort);
    if (::bind(socket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket, kBacklog) != 0) {
        const int error = errno;
        ::close(socket);
        listenFailed(error);
        return;
    }
    mListenFailed = false;
    socklen_t size = sizeof(address);
    const bool named = ::getsockname(socket, reinterpret_cast<struct sockaddr*>(&address), &size) == 0;
    const unsigned short port = named ? ntohs(address.sin_port) : mPort;
    // Told before the port is published: whoever reads the bound port finds
    // the listener told already.
    withListener(kNotice, [port](StreamListener& l) { l.onListening(port); });
    if (named)
        mBoundPort.store(port);
    mSocket.store(socket);
}

void NetStreamServer::listenFailed(int error)
{
    if (mListenFailed)
        return;
    mListenFailed = true;
    const unsigned short port = mPort;
    withListener(kNotice, [port, error](StreamListener& l) { l.onListenFailed(port, error); });
}

void NetStreamServer::onDeinitialize()
{
    closeListeningSocket();
    mListenFailed = false;  // a new start says it again
}

void NetStreamServer::closeListeningSocket()
{
    const int socket = mSocket.exchange(-1);
    if (socket >= 0)
        ::close(socket);
    mBoundPort.store(0);
}

void NetStreamServer::onTimeOut()
{
    mCycles.fetch_add(1);
    if (mSocket.load() < 0) {
        onInitialize();
        return;
    }
    if (isStopRequested())
        return;
    int error = 0;
    if (!NetIOStream::poll(mSocket.load(), true, error))
        return;
    const int socket = ::accept4(mSocket.load(), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    if (mOpen->load() >= mOptions.maxClients && !makeRoom()) {
        mRefused.fetch_add(1);
        ::close(socket);
        const uint32_t slots = mOptions.maxClients;
        withListener(kNotice, [slots](StreamListener& l) { l.onRefused(slots); });
        return;
    }
    handOut(socket);
}

bool NetStreamServer::makeRoom()
{
    const std::shared_ptr<std::atomic<uint32_t>> open = mOpen;
    const auto holdsSlot = [&open](const IOStream& stream) {
        const NetIOStream* net = dynamic_cast<const NetIOStream*>(&stream);
        return net != nullptr && net->isCountedIn(open);
    };
    zutl::SmartPtr<IOStream> leaving;
    if (!withListener("the listener failed to make room", [&](StreamListener& l) { leaving = l.giveWay(holdsSlot); }))
        return false;
    NetIOStream* net = dynamic_cast<NetIOStream*>(leaving.get());
    if (net == nullptr || !net->isCountedIn(open))
        return false;
    // Its close may still take the close bound; the slot is the newcomer's
    // now. (Had the listener kept no share, dropping this one closes it here.)
    net->leaveCount();
    mGivenWay.fetch_add(1);
    return true;
}

void NetStreamServer::handOut(int socket)
{
    zutl::SmartPtr<IOStream> stream;
    bool owned = false;  // once the stream owns the descriptor
    try {
        NetIOStream* net = new NetIOStream(socket, mOptions.queueCapacity, mOptions.limits);
        owned = true;
        mOpen->fetch_add(1);
        net->setCloseCounter(mOpen);
        stream = zutl::SmartPtr<IOStream>(net);
    } catch (const std::exception& e) {
        fprintf(stderr, "zusl::NetStreamServer - cannot serve a client: %s\n", e.what());
        if (!owned)
            ::close(socket);
        return;
    }
    withListener("the listener refused a client", [&](StreamListener& l) { l.addStream(stream); });
    // Dropping the server's share closes a stream that nobody kept.
}

bool NetStreamServer::withListener(const char* what, const std::function<void(StreamListener&)>& call)
{
    try {
        zust::VaultSafePointer<StreamListener*> listener = mListener.getWritePtr(kListenerLockMs);
        if (listener.isNull() || *listener == nullptr)
            return false;
        call(**listener);
        return true;
    } catch (const std::exception& e) {
        fprintf(stderr, "zusl::NetStreamServer - %s: %s\n", what, e.what());
    } catch (...) {
        fprintf(stderr, "zusl::NetStreamServer - %s.\n", what);
    }
    return false;
}

}  // namespace zusl
