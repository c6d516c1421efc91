// Raw TCP peers for the client-protocol tests: sockets on loopback driven
// byte by byte, so a test can play a peer that breaks the protocol (a huge
// header, a trickle, silence, no reading, a close or reset mid-record).
// Every send uses MSG_NOSIGNAL; every wait is bounded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace zutest {

// A socket connected to 127.0.0.1:port; -1 on failure. A receive buffer
// size above 0 is set before connecting (it then bounds the window).
int connectLoopback(uint16_t port, int receiveBuffer = 0);
// A socket listening on port on all interfaces (0: a port the system
// chooses), as another program that holds the port would; -1 on failure.
// With reuse it may take a port that connections still use, never one that
// a socket listens on.
int holdPort(uint16_t port, bool reuse = false);
// The local port of a socket; 0 on failure.
uint16_t localPort(int socket);
// Two connected TCP sockets over loopback; false on failure.
bool tcpPair(int& a, int& b);
// Sends all bytes (MSG_NOSIGNAL); false on failure.
bool sendAll(int socket, const void* data, size_t length);
// A record header: u16 type, u16 0, u32 payload length, little-endian.
std::vector<uint8_t> recordHeader(uint16_t type, uint32_t length);
// Receives up to length bytes, waiting at most ms for the first of them:
// the count received, 0 at the end of the stream, -1 on error or time-out.
long recvWithin(int socket, void* data, size_t length, int ms);
// Receives exactly length bytes within ms in all; false otherwise.
bool recvExactly(int socket, void* data, size_t length, int ms);
// Closes with SO_LINGER 0, so the peer sees a reset.
void resetClose(int socket);
// What the kernel holds to send on the IPv4 TCP socket from localPort to
// remotePort, in any state (an orphan closed by its program included), as
// /proc/net/tcp shows it: its bytes not yet acknowledged; -1 when there is
// no such socket (or the table cannot be read).
long kernelSendQueue(uint16_t localPort, uint16_t remotePort);
// Reads until the peer's end or error, at most ms in all; answers 0 for an
// orderly end, the error number for an error (ECONNRESET for a reset), -1
// on time-out. bytes receives the count read; last up to its last 8 bytes.
int readToEnd(int socket, size_t& bytes, std::vector<uint8_t>& last, int ms);
// After readToEnd found an orderly end: whether a reset followed it, which
// no read tells (a read after the end answers 0 all the same). Ends this
// side too and waits, at most ms, until the connection is over: 0 when it
// ended in order both ways, the error the kernel kept otherwise (EPIPE for
// a reset that came after the peer's end, ECONNRESET after this side's),
// -1 on time-out.
int errorAfterEnd(int socket, int ms);

// Sends bytes one at a time, one every periodMs, on its own thread, until
// all are sent or it is stopped (the destructor stops it).
class Trickle {
public:
    Trickle(int socket, std::vector<uint8_t> bytes, int periodMs);
    ~Trickle();
    void stop();
    size_t sent() const { return mSent.load(); }

    Trickle(const Trickle&) = delete;
    Trickle& operator=(const Trickle&) = delete;

private:
    std::atomic<bool> mStop;
    std::atomic<size_t> mSent;
    std::thread mThread;
};

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs();

}  // namespace zutest
