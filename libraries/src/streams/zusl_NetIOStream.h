// zusl::StreamData: one encoded outgoing record (header and payload) in a
// shared byte array, so that one encoding can be queued on several streams
// without a copy. It is never changed once queued. heldBytes() counts the
// bytes of all records alive in the process, so what queues keep alive can
// be measured.
//
// zusl::NetIOStream: the record stream (zusl_IOStream.h) over one connected
// TCP socket. Writers on any thread encode each object once, in their own
// thread, and queue the record; the stream's send pump thread sends the
// queue in order. One reader thread at a time reads incoming records.
//
// Bounds, so that a slow, silent or hostile peer costs a fixed amount of
// memory and time (values in Limits, injectable for tests):
//  - An incoming header that announces more than maxPayload fails the stream
//    before anything is allocated for it.
//  - A record whose first byte has arrived must be whole within readDeadline.
//  - Sending fails when bytes wait and none could be sent for sendDeadline
//    (never with zutl::Countdown::NEVER: then the owner judges a stall by
//    stalledMs and closes the stream itself).
//  - The send queue holds at most the constructor's record count and
//    maxQueuedBytes bytes; the oldest records are dropped first, and a
//    record alone in the queue is kept. A record is released as soon as it
//    is sent or dropped, so a stream keeps at most maxQueuedBytes (or its
//    one larger record) alive, plus the record being sent.
//  - close() ends within closeBound, its EndOfFile wait and drain included.
//  - Once the stream lets go of its connection, the kernel keeps nothing of
//    it: a close that ends while the kernel still holds bytes the peer has
//    not taken (the bound passed, the stream failed, or shutdown() came
//    first) resets the connection (at once, with SO_LINGER 0) rather than
//    leave them to an orphan socket for as long as the peer keeps its
//    window shut. So does one that ends while a record is partly sent (some
//    of its bytes handed to the kernel, not all), so that the peer never
//    takes a record cut short for the end of the conversation. A peer that
//    takes its bytes gets every one and the EndOfFile, and its close stays
//    graceful.
// Waits for the socket use poll() with a time-out of pollPeriod, so no loop
// spins and a closed or failed stream is noticed within one period.
//
// Failure (a send failure, either deadline, the cap, the peer's close or
// reset) is final: the error event is signalled, isEmpty() answers false,
// getNextType() throws "...getNextType( ) - failed", and write and both
// operator<< throw their closed-socket texts. Whole records that arrived
// before the failure are still read first, so a peer that sends its
// EndOfFile and closes ends quietly. After a normal sendEOF, writes still
// queue records that are never sent.
//
// Every send uses MSG_NOSIGNAL: a peer's reset never raises SIGPIPE here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "zusl_IOStream.h"
#include "zusl_RecordAssembler.h"
#include "zusl_RecordBuffer.h"
#include "zust_Event.h"
#include "zust_Mutex.h"
#include "zutl_Countdown.h"
#include "zutl_MessagePump.h"
#include "zutl_SmartArray.h"
#include "zutl_SmartPtr.h"

namespace zusl {

class StreamData {
public:
    typedef RecordBuffer Buffer;

    StreamData();
    // Not copied: a record is shared through its holder (ConstSmartPtr),
    // and a pool's record gives its buffer back when it dies.
    StreamData(const StreamData&) = delete;
    StreamData& operator=(const StreamData&) = delete;
    virtual ~StreamData();

    // The lengths of all records alive now, added up.
    static uint64_t heldBytes();

    // Encodes the object as one record into a new heap buffer; false
    // (length 0) when its binary form was not written whole.
    bool fromObj(const Serializable& object);
    // As fromObj, with payload the object's getBinLength() (asked once by
    // the caller), into the present buffer; false (length 0) when the
    // record does not fit it. Only for a record that no one else holds (a
    // writer's own, kept for reuse).
    bool refill(const Serializable& object, uint32_t payload);
    // A copy of length bytes that already form one record.
    void fromBytes(const unsigned char* data, uint32_t length);

    Buffer buffer;
    uint32_t length;  // 8 + payload; 0 while nothing is encoded

private:
    void setLength(uint32_t n);
    // Encodes into the buffer, which must hold payload + 8 bytes.
    bool encodeInto(const Serializable& object, uint32_t payload);
};

// The bounds of one NetIOStream (see above).
struct NetStreamLimits {
    // Largest incoming payload in bytes. Client-side streams read frames
    // with debug images (several MB at 640x480 and above): 64 MiB.
    uint32_t maxPayload = 64u << 20;
    // Bytes the send queue may hold (besides the record count).
    uint32_t maxQueuedBytes = 4u << 20;
    uint32_t readDeadlineMs = 5000;
    uint32_t sendDeadlineMs = 5000;
    uint32_t closeBoundMs = 2000;
    uint32_t pollPeriodMs = 100;
};

class NetIOStream : public IOStream, private zutl::CircularMessagePump<StreamData> {
public:
    typedef NetStreamLimits Limits;
    // What write(object) throws when the object cannot be encoded.
    static const char* const WRITE_ENCODE_FAILED;

    // The connected socket (owned from now on) and the send queue's capacity
    // in records; starts the send pump at once.
    NetIOStream(int socket, unsigned int capacity, const Limits& limits = Limits());
    ~NetIOStream() override;

    NetIOStream(const NetIOStream&) = delete;
    NetIOStream& operator=(const NetIOStream&) = delete;

    // Starts the send pump when it does not run (false when it runs).
    bool start() override;
    // Stops the send pump within ms milliseconds.
    bool stop(unsigned int ms);

    // OStream
    void flush() override;
    // Sends an EndOfFile, drains the peer's records up to its EndOfFile,
    // waits until the peer has taken every byte and closes the socket, all
    // within the close bound; answers 0.
    uint32_t close() override;
    // The same close in steps that never wait, for a thread that serves
    // other streams meanwhile: the first call queues the EndOfFile, each
    // call drains what has arrived, and the call that finds the peer's
    // EndOfFile with every byte taken, a failure or the close bound passed
    // closes the socket and answers true (as does any call after). Only the
    // pump's join waits (briefly: the socket is shut down first).
    bool closeStep();
    // Shuts the socket down both ways now (once), so that sending fails and
    // a close that follows waits on nothing; when the kernel still holds
    // bytes for the peer or a record is partly sent, resets the connection
    // instead (the peer sees the reset, never an orderly end).
    void shutdown();
    // Encodes and queues the object; answers the record's length. Throws on
    // a closed or failed stream and when the object cannot be encoded.
    uint32_t write(const Serializable& object) override;
    // Queues an encoded record (not null); answers its length. It does not
    // look at the socket: a writer that shares one encoding among streams
    // calls checkWritable first, so that each stream fails as write(object)
    // would.
    uint32_t write(const zutl::ConstSmartPtr<StreamData>& record);
    // Throws what write(object) throws on a closed or failed stream.
    void checkWritable() const;
    // The object as one record, for any number of streams; throws what
    // write(object) throws when it cannot be encoded.
    static zutl::ConstSmartPtr<StreamData> encode(const Serializable& object);
    OStream& operator<<(const Serializable& object) override;
    // Queues the source's next whole record unchanged.
    OStream& operator<<(IStream& source) override;
    // Queues an EndOfFile and waits until it was sent; false when sending
    // failed or did not happen within the close bound.
    bool sendEOF();

    // IStream
    // Waits until the type of the next record has arrived.
    uint16_t getNextType() const override;
    // True when no byte of a record has arrived (never on a failed stream).
    bool isEmpty() const override;
    uint32_t read(Serializable& object) override;
    uint32_t skip() override;
    IStream& operator>>(Serializable& object) override;
    bool readNextObject(unsigned char*& data, uint32_t& length) override;

    // Without waiting: whether a whole record (within the cap) has arrived.
    bool hasWholeRecord() const;
    // Whether the stream has failed (see above).
    bool hasFailed() const { return mFailed.load(); }

    // Tests one descriptor for readability (true) or writability without
    // waiting; true when ready. error receives errno when the test failed.
    static bool poll(int socket, bool read, int& error);
    static int getLastError();

    // Test seam: called by the send pump after each send that took bytes of
    // a record, outside the socket lock, with the record's bytes sent so far
    // and its length (null: nothing is called). Not used by production code.
    typedef void (*SendHook)(const NetIOStream& stream, uint32_t sent, uint32_t length);
    static void setSendHook(SendHook hook);
    // The descriptor (for socket options); -1 once closed.
    int getSocket() const { return mSocket.load(); }
    // Closes the socket when it is open.
    void closeSocket();

    // Counters for bounds and tests.
    uint32_t queuedBytes() const { return mQueuedBytes.load(); }
    // The length of the record the pump is sending, 0 while it sends none;
    // the record stays alive until sent, also when the queue dropped it.
    uint32_t sendingBytes() const { return mSendingBytes.load(); }
    // How long records have waited while the socket took none of their
    // bytes, in ms of zutl::LogicClock::milliseconds(): since the last send
    // that took bytes, or since a record was queued while none waited; 0
    // while none waits.
    uint64_t stalledMs() const;
    uint32_t receiveCapacity() const;
    const Limits& limits() const { return mLimits; }
    // Called once when the stream closes (a server counts open clients).
    void setCloseCounter(const std::shared_ptr<std::atomic<uint32_t>>& counter);
    // Whether the stream is still counted in that counter.
    bool isCountedIn(const std::shared_ptr<std::atomic<uint32_t>>& counter) const;
    // Leaves the count now (once), for a stream on its way out whose close
    // may still take its bound.
    void leaveCount() { countClosed(); }

protected:
    void pump() override;

private:
    // The pump's own stop stays out of reach; stop(ms) is the stream's.
    using zutl::CircularMessagePump<StreamData>::stop;

    // Takes what has arrived for the current record, without waiting.
    void receiveAvailable() const;
    // Fails the stream when its current record is past its read deadline.
    void checkReadDeadline() const;
    // Waits up to one poll period for bytes (or the deadline).
    void waitReadable() const;
    // Waits until the current record is whole; throws on failure.
    void readObject() const;
    void fail() const;
    // Sends all bytes, bounded by the send deadline; false on failure.
    bool blockingWrite(const unsigned char* data, uint32_t length);
    uint32_t queueRecord(const zutl::ConstSmartPtr<StreamData>& record);
    void queueEndOfFile();
    // Reads what has arrived and drops whole records up to the peer's
    // EndOfFile (left unread); true when that is next or the stream failed.
    // Under the read lock.
    bool drainArrived() const;
    // After the EndOfFile went out: whether the peer's EndOfFile is next and
    // the peer has taken every byte, or the stream failed. Under the read
    // lock.
    bool conversationOver() const;
    // Shuts the socket down (shutdown()), joins the pump within the time (at
    // least a second) and closes the socket; false when the pump did not end.
    bool finishClose(uint32_t pumpStopMs);
    void countClosed();

    Limits mLimits;
    std::atomic<int> mSocket;
    zust::Mutex mSocketLock;  // around each send and receive call
    zust::Mutex mReadLock;    // one reader at a time; close waits for it
    zust::Event mEOFSent;
    zust::Event mError;
    mutable std::atomic<bool> mFailed;
    mutable std::atomic<bool> mBadDescriptor;  // the failing recv answered EBADF
    mutable RecordAssembler mAssembler;
    mutable uint32_t mRecordStart;  // tick of the current record's first byte
    std::atomic<uint32_t> mQueuedBytes;
    std::atomic<uint32_t> mSendingBytes;
    bool mPartlySent;                   // some of a record's bytes sent, not all; under mSocketLock
    std::atomic<uint64_t> mProgressMs;  // see stalledMs
    uint32_t mQueuedCount;              // under the queue's lock
    std::shared_ptr<std::atomic<uint32_t>> mCloseCounter;
    std::atomic<bool> mCounted;
    std::atomic<bool> mShutDown;
    bool mClosing;                                    // closeStep() has begun
    zutl::MonotonicCountdown mCloseBound;             // closeStep()'s bound
    std::vector<zust::WaitObject*> mPumpStopObjects;  // the pump's stop test
};

// Closes a socket descriptor.
void zu_close_socket(int socket);

}  // namespace zusl
