/*
 * Plain POSIX socket helpers for tests that play a misbehaving TCP peer over loopback. The
 * connect, listen and pair helpers create sockets that the caller owns and must close. The send
 * and receive helpers loop over partial transfers and bound each wait with poll and a steady-clock
 * deadline. readToEnd and errorAfterEnd are used in that order to tell an orderly close from a
 * reset, while kernelSendQueue reads the kernel's own count of unacknowledged bytes from
 * /proc/net/tcp. Trickle runs a background thread that shares only its stop flag and sent count
 * with the caller.
 */
#include "zu_raw_peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace zutest {

namespace {

// An IPv4 address (host in host byte order) and port.
sockaddr_in address(uint32_t host, uint16_t port)
{
    sockaddr_in a;
    // Zeroing clears sin_zero; host and port are then converted to network byte order.
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(host);
    return a;
}

}  // namespace

int connectLoopback(uint16_t port, int receiveBuffer)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // A failed setsockopt is ignored, and the connect goes ahead with the default buffer.
    if (receiveBuffer > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a = address(INADDR_LOOPBACK, port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

int holdPort(uint16_t port, bool reuse)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // With reuse false the option is set to 0 explicitly; a failing setsockopt is not checked.
    const int on = reuse ? 1 : 0;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = address(INADDR_ANY, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(s, 1) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

uint16_t localPort(int socket)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    socklen_t size = sizeof(a);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool tcpPair(int& a, int& b)
{
    a = b = -1;
    const int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l < 0)
        return false;
    // Port 0 lets the kernel choose, and getsockname then reads back the port it chose.
    sockaddr_in addr = address(INADDR_LOOPBACK, 0);
    socklen_t size = sizeof(addr);
    if (::bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(l, 1) != 0 ||
        ::getsockname(l, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        ::close(l);
        return false;
    }
    a = connectLoopback(ntohs(addr.sin_port));
    if (a >= 0)
        b = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(l);
    if (a < 0 || b < 0) {
        if (a >= 0)
            ::close(a);
        return false;
    }
    return true;
}

bool sendAll(int socket, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE in the test
        // process.
        const ssize_t n = ::send(socket, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 also counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> recordHeader(uint16_t type, uint32_t length)
{
    // Bytes 2 and 3 stay zero; type 0x0102 with length 300 gives 02 01 00 00 2C 01 00 00.
    std::vector<uint8_t> h(8, 0);
    h[0] = static_cast<uint8_t>(type);
    h[1] = static_cast<uint8_t>(type >> 8);
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return h;
}

long recvWithin(int socket, void* data, size_t length, int ms)
{
    pollfd p;
    p.fd = socket;
    p.events = POLLIN;
    p.revents = 0;
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // A time-out (0) and an error both give -1; when the stream has ended, poll reports readable
    // and recv then returns 0.
    if (r <= 0)
        return -1;
    const ssize_t n = ::recv(socket, data, length, 0);
    return n < 0 ? -1 : static_cast<long>(n);
}

bool recvExactly(int socket, void* data, size_t length, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint8_t* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        // The remaining time is recomputed on every pass, so all reads together stay within ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const long n = recvWithin(socket, p, length, static_cast<int>(left.count()));
        // The peer's end (0) fails the call as well, because fewer bytes than asked have come.
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void resetClose(int socket)
{
    linger l;
    l.l_onoff = 1;
    // Linger on with a zero time makes close drop unsent data and send a reset.
    l.l_linger = 0;
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    ::close(socket);
}

long kernelSendQueue(uint16_t localPort, uint16_t remotePort)
{
    FILE* table = std::fopen("/proc/net/tcp", "r");
    if (table == nullptr)
        return -1;
    long found = -1;
    char line[512];
    // The heading line, then one line a socket:
    // "sl local:port remote:port st tx_queue:rx_queue ...", all hex.
    bool heading = true;
    while (std::fgets(line, sizeof(line), table) != nullptr) {
        if (heading) {
            heading = false;
            continue;
        }
        unsigned local = 0, remote = 0, state = 0;
        unsigned long tx = 0, rx = 0;
        // The fields skip the slot number and both addresses, then read the two ports, the state
        // and the two queue sizes as hex; a line that does not match is skipped.
        if (std::sscanf(line, " %*u: %*8x:%4x %*8x:%4x %2x %8lx:%8lx", &local, &remote, &state, &tx, &rx) != 5)
            continue;
        // Several sockets can share a port pair, for example an orphan and a new connection, so
        // the largest send queue wins; ports are compared as plain numbers.
        if (local == localPort && remote == remotePort && static_cast<long>(tx) > found)
            found = static_cast<long>(tx);
    }
    std::fclose(table);
    return found;
}

int readToEnd(int socket, size_t& bytes, std::vector<uint8_t>& last, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Data is read in 64 KiB chunks.
    std::vector<uint8_t> chunk(64u << 10);
    bytes = 0;
    last.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p;
        p.fd = socket;
        p.events = POLLIN;
        p.revents = 0;
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        const ssize_t n = ::recv(socket, chunk.data(), chunk.size(), 0);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // The error number is returned as is, for example ECONNRESET after a reset.
            return errno;
        }
        bytes += static_cast<size_t>(n);
        last.insert(last.end(), chunk.begin(), chunk.begin() + n);
        if (last.size() > 8)
            last.erase(last.begin(), last.end() - 8);
    }
}

int errorAfterEnd(int socket, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Our end goes to the peer: an orderly peer acknowledges it and the
    // connection is over without an error; a reset peer has answered, or
    // answers it, with a reset.
    ::shutdown(socket, SHUT_WR);
    // TCP_INFO is polled about once a millisecond until the state is TCP_CLOSE; a poll with no
    // descriptors serves as the sleep.
    for (;;) {
        tcp_info info;
        socklen_t length = sizeof(info);
        std::memset(&info, 0, sizeof(info));
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
            return -1;
        if (info.tcpi_state == TCP_CLOSE)
            break;
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        ::poll(nullptr, 0, 1);
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears the pending error on the socket.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return -1;
    return error;
}

Trickle::Trickle(int socket, std::vector<uint8_t> bytes, int periodMs) : mStop(false), mSent(0)
{
    // The bytes are captured by value, so the caller's vector may go away while the thread runs.
    mThread = std::thread([this, socket, bytes, periodMs] {
        for (size_t i = 0; i < bytes.size() && !mStop.load(); ++i) {
            if (!sendAll(socket, &bytes[i], 1))
                return;
            // The count is stored after each byte, so sent() tells how many have gone so far.
            mSent.store(i + 1);
            // mStop is checked only between bytes, so stop() may wait up to one period, plus any
            // blocked send.
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        }
    });
}

Trickle::~Trickle() { stop(); }

void Trickle::stop()
{
    mStop.store(true);
    // joinable keeps the destructor's second call harmless after an explicit stop().
    if (mThread.joinable())
        mThread.join();
}

double threadCpuMs()
{
    timespec t;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds become milliseconds; 1 s and 500000 ns give 1000.5.
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace zutest
