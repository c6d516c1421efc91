/*
 * Sends and receives records over one socket. A write encodes the object into a StreamData record
 * and queues it on the pump's bounded queue. The pump thread sends the head record with
 * nonblocking sends and removes it only after it has gone out. Reads pull bytes into mAssembler
 * without blocking and hand out whole records. mSocketLock guards every use of the descriptor and
 * mReadLock serialises readers. fail() stops both directions. close() says goodbye with an
 * EndOfFile, drains the peer and waits for our bytes to be acknowledged, then shuts down, joins
 * the pump and closes the descriptor.
 */
#include "zusl_NetIOStream.h"

#include <errno.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "zu_cstring.h"
#include "zusl_ByteOrder.h"
#include "zusl_EndOfFile.h"
#include "zusl_TypeIds.h"
#include "zust_Wait.h"
#include "zutl_Countdown.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"
#include "zutl_String.h"

namespace zusl {

const char* const NetIOStream::WRITE_ENCODE_FAILED = "zusl::NetIOStream::write() - obj.toBin() failed";

namespace {

const char* const kWriteInvalid = "zusl::NetIOStream::write() - Trying to write to an invalid socket.";
const char* const kStreamInvalid = "zusl::NetIOStream::streamToStream( ) - invalid socket";
const char* const kNextTypeFailed = "zusl::NetIOStream::getNextType( ) - failed";
const char* const kEmptyFailed = "zusl::NetIOStream::isEmpty( ) - failed";
const char* const kReadInvalid = "zusl::NetIOStream::readObject( ) - invalid socket";
const char* const kReadEOF = "zusl::NetIOStream::readObject( ) - trying to read EOF";
const char* const kReadType = "zusl::NetIOStream::readObject( ) - couldn't read type";
const char* const kReadFailed = "zusl::NetIOStream::readObject( ) - failed";
const char* const kReadSet = "zusl::NetIOStream::read() - Unable to set the serializable object's data";
const char* const kReadMismatch =
    "zusl::NetIOStream::read() - The read object id does not match the Serializable's object id:  %d != %d";

// A send, receive, shutdown or descriptor close that cannot take the socket lock within this time
// gives up.
const unsigned int kSocketLockMs = 5000;
const unsigned int kPumpIdleMs = 60000;
// The least time given to the pump to end at close: after the shutdown its
// send returns at once, so this is only a margin for a loaded machine.
const unsigned int kPumpStopMinMs = 1000;

// Holds a mutex level for a scope (the mutex must have been taken).
class Held {
public:
    explicit Held(const zust::Mutex& mutex) : mMutex(mutex) {}
    ~Held() { mMutex.unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    const zust::Mutex& mMutex;
};

int pollOne(int socket, short events, unsigned int ms)
{
    struct pollfd p;
    p.fd = socket;
    p.events = events;
    p.revents = 0;
    // A time above the int range, such as 0x80000000, would turn negative; it becomes -1, which
    // poll takes as no limit.
    const int timeout = ms > 0x7FFFFFFFu ? -1 : static_cast<int>(ms);
    return ::poll(&p, 1, timeout);
}

// The bytes the kernel holds for the peer: queued on the socket and not yet
// acknowledged, so not yet in the peer's receive buffer. 0 for a connection
// that is over (reset: nothing of it goes out any more) and when it cannot
// be told.
uint32_t heldForPeer(int socket)
{
    struct pollfd p;
    p.fd = socket;
    p.events = 0;
    p.revents = 0;
    // With no events asked, a zero-timeout poll still reports POLLERR and POLLHUP, which mark a
    // connection that is over.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0)
        return 0;
    int bytes = 0;
    // SIOCOUTQ gives the bytes in the socket's send queue that the peer has not acknowledged.
    if (::ioctl(socket, SIOCOUTQ, &bytes) != 0 || bytes < 0)
        return 0;
    return static_cast<uint32_t>(bytes);
}

// The sum of the lengths of all live StreamData records in the process. setLength() and the
// destructor keep it current.
std::atomic<uint64_t> gHeldBytes(0);
// One hook for every stream in the process. blockingWrite calls it after each send that made
// progress.
std::atomic<NetIOStream::SendHook> gSendHook(nullptr);

}  // namespace

StreamData::StreamData() : length(0) {}

StreamData::~StreamData() { gHeldBytes.fetch_sub(length); }

uint64_t StreamData::heldBytes() { return gHeldBytes.load(); }

// Subtracting the old length before adding the new one keeps gHeldBytes equal to the sum over live
// records.
void StreamData::setLength(uint32_t n)
{
    gHeldBytes.fetch_sub(length);
    length = n;
    gHeldBytes.fetch_add(length);
}

bool StreamData::fromObj(const Serializable& object)
{
    // The length stays 0 until encoding succeeds, so a failed record counts for no bytes.
    setLength(0);
    const uint32_t payload = object.getBinLength();
    // Example: a payload of 0xFFFFFFF8 plus the 8 header bytes would wrap to 0, so it is refused.
    if (payload > 0xFFFFFFFFu - RECORD_HEADER_LENGTH)
        return false;
    buffer = Buffer::heap(payload + RECORD_HEADER_LENGTH);
    return encodeInto(object, payload);
}

bool StreamData::refill(const Serializable& object, uint32_t payload)
{
    setLength(0);
    // Reuses the existing buffer, which must already hold header and payload; it never allocates.
    if (payload > 0xFFFFFFFFu - RECORD_HEADER_LENGTH || buffer.size() < payload + RECORD_HEADER_LENGTH)
        return false;
    return encodeInto(object, payload);
}

bool StreamData::encodeInto(const Serializable& object, uint32_t payload)
{
    unsigned char* out = buffer.get();
    // A mapped buffer's bytes past the record are out of bounds for toBin
    // (under AddressSanitizer; a heap block is tracked as it is).
    buffer.limitTo(payload + RECORD_HEADER_LENGTH);
    // The header is a u16 type, a u16 that is always 0, and a u32 payload length.
    putU16(out, static_cast<uint16_t>(object.getTypeId()));
    putU16(out + 2, 0);
    putU32(out + 4, payload);
    try {
        // A toBin() that answers another length or raises leaves the length at 0, and the caller
        // sees false.
        if (object.toBin(out + RECORD_HEADER_LENGTH) != payload)
            return false;
    } catch (...) {
        return false;
    }
    setLength(payload + RECORD_HEADER_LENGTH);
    return true;
}

void StreamData::fromBytes(const unsigned char* data, uint32_t n)
{
    setLength(0);
    buffer = Buffer::heap(n);
    // With n of 0 nothing is copied, so data may then be null.
    if (n > 0)
        std::memcpy(buffer.get(), data, n);
    setLength(n);
}

NetIOStream::NetIOStream(int socket, unsigned int capacity, const Limits& limits)
    : zutl::CircularMessagePump<StreamData>(capacity, kPumpIdleMs),
      mLimits(limits),
      mSocket(socket),
      mSocketLock(false),
      mReadLock(false),
      mEOFSent(true, false),
      mError(true, false),
      mFailed(false),
      mBadDescriptor(false),
      mAssembler(limits.maxPayload),
      mRecordStart(0),
      mQueuedBytes(0),
      mSendingBytes(0),
      mPartlySent(false),
      mProgressMs(zutl::LogicClock::milliseconds()),
      mQueuedCount(0),
      mCounted(false),
      mShutDown(false),
      mClosing(false)
{
    // Before each send the pump polls these objects without waiting. Once EndOfFile has gone out
    // or the stream failed, no further record is sent.
    mPumpStopObjects.push_back(&mEOFSent);
    mPumpStopObjects.push_back(&mError);
    zutl::CircularMessagePump<StreamData>::start();
}

NetIOStream::~NetIOStream()
{
    try {
        close();
    } catch (...) {
    }
    // The pump must end before this object's members go.
    if (!zust::WorkerThreadEx<2>::stop(zutl::ElapsedTime(static_cast<int64_t>(15000))))
        return;  // the pump may still use the socket: leave it open
    closeSocket();
    countClosed();
}

bool NetIOStream::start() { return zutl::CircularMessagePump<StreamData>::start(); }

bool NetIOStream::stop(unsigned int ms)
{
    return zust::WorkerThreadEx<2>::stop(zutl::ElapsedTime(static_cast<int64_t>(ms)));
}

void NetIOStream::fail() const
{
    // The flag is stored before the signal, so a thread woken by mError already sees mFailed.
    mFailed.store(true);
    mError.signal();
}

// ---------------------------------------------------------------- output

void NetIOStream::flush() {}

uint32_t NetIOStream::write(const Serializable& object)
{
    // Raises before encoding when the descriptor is closed or the stream has failed.
    checkWritable();
    return queueRecord(encode(object));
}

void NetIOStream::checkWritable() const
{
    if (mSocket.load() < 0 || mFailed.load())
        throw zutl::Exception(kWriteInvalid);
}

zutl::ConstSmartPtr<StreamData> NetIOStream::encode(const Serializable& object)
{
    StreamData* data = new StreamData();
    zutl::ConstSmartPtr<StreamData> record(data);
    // The smart pointer already owns the record, so the throw frees it.
    if (!data->fromObj(object))
        throw zutl::Exception(NetIOStream::WRITE_ENCODE_FAILED);
    return record;
}

uint32_t NetIOStream::write(const zutl::ConstSmartPtr<StreamData>& record)
{
    // A null record queues nothing and answers 0.
    if (record.isNull())
        return 0;
    return queueRecord(record);
}

uint32_t NetIOStream::queueRecord(const zutl::ConstSmartPtr<StreamData>& record)
{
    const uint32_t length = record->length;
    zutl::ConstSmartCircularQ<StreamData>& queue = this->mQueue;
    // If the queue lock is not taken in time, the record is left out, yet the pump is still woken
    // and the length answered.
    if (queue.getMutex().lockExclusive(zutl::pump_detail::QUEUE_LOCK_MS)) {
        Held held(queue.getMutex());
        zutl::CircularQueue<zutl::ConstSmartPtr<StreamData>>& q = queue.getQueue();
        const uint32_t capacity = q.getCapacity();
        // With a capacity of 0 the record is dropped, but its length is still answered.
        if (capacity == 0)
            return length;
        // Nothing waited (not even a record being sent): a stall can only
        // begin now. Records dropped below do not restart it.
        if (mQueuedCount == 0)
            mProgressMs.store(zutl::LogicClock::milliseconds());
        // Oldest first, by count and by bytes; a record alone is kept.
        zutl::ConstSmartPtr<StreamData> oldest;
        // Example: maxQueuedBytes 1000 with two queued records of 450 and a new one of 300. 900 +
        // 300 exceeds the limit, so the oldest is dropped; 450 + 300 fits, so the loop stops. The
        // head may be the record the pump is sending, which the pump checks for.
        while (mQueuedCount > 0 && (mQueuedCount >= capacity ||
                                    static_cast<uint64_t>(mQueuedBytes.load()) + length > mLimits.maxQueuedBytes)) {
            if (!q.front(oldest))
                break;
            q.popAndRelease();
            --mQueuedCount;
            mQueuedBytes.fetch_sub(oldest->length);
        }
        q.push(record);
        ++mQueuedCount;
        mQueuedBytes.fetch_add(length);
    }
    setEvent(0);
    return length;
}

OStream& NetIOStream::operator<<(const Serializable& object)
{
    write(object);
    return *this;
}

OStream& NetIOStream::operator<<(IStream& source)
{
    if (mSocket.load() < 0 || mFailed.load())
        throw zutl::Exception(kStreamInvalid);
    unsigned char* data = nullptr;
    uint32_t length = 0;
    // The array getNextObject() fills is owned here and deleted on both paths. When it answers
    // false, nothing is queued.
    if (getNextObject(source, data, length)) {
        StreamData* record = new StreamData();
        zutl::ConstSmartPtr<StreamData> shared(record);
        try {
            record->fromBytes(data, length);
        } catch (...) {
            delete[] data;
            throw;
        }
        delete[] data;
        queueRecord(shared);
    }
    return *this;
}

void NetIOStream::pump()
{
    for (;;) {
        // The record stays at the head while it is sent, so it still counts in mQueuedCount and
        // mQueuedBytes and keeps a stall measurable.
        zutl::ConstSmartPtr<StreamData> record = peek();
        if (record.isNull() || mSocket.load() < 0 || isStopRequested())
            return;
        unsigned int position = 0;
        if (zust::Wait(mPumpStopObjects, 0, position))
            return;
        // mSendingBytes is the length of the record in flight, or 0 between sends.
        mSendingBytes.store(record->length);
        const bool sent = blockingWrite(record->buffer.get(), record->length);
        mSendingBytes.store(0);
        if (!sent) {
            // fail() makes writers raise from now on and holds the pump's stop objects, so the
            // pump sends nothing more.
            fail();
            return;
        }
        const uint16_t type = getU16(record->buffer.get());
        zutl::ConstSmartCircularQ<StreamData>& queue = this->mQueue;
        if (queue.getMutex().lockExclusive(zutl::pump_detail::QUEUE_LOCK_MS)) {
            Held held(queue.getMutex());
            zutl::ConstSmartPtr<StreamData> head;
            // A writer may have dropped it meanwhile (queue bounds).
            if (queue.getQueue().front(head) && head.get() == record.get()) {
                queue.getQueue().popAndRelease();
                --mQueuedCount;
                mQueuedBytes.fetch_sub(record->length);
            }
        }
        // Signalled only after the EndOfFile has left the queue, which is what sendEOF() and
        // close() wait for.
        if (type == TypeIds::EndOfFile)
            mEOFSent.signal();
    }
}

bool NetIOStream::blockingWrite(const unsigned char* data, uint32_t length)
{
    uint32_t sent = 0;
    // The countdown restarts on each send that made progress, so sendDeadlineMs bounds a time
    // without progress, not the whole record.
    zutl::MonotonicCountdown idle(mLimits.sendDeadlineMs);
    while (sent < length) {
        if (isStopRequested())
            return false;
        const int socket = mSocket.load();
        if (socket < 0 || !mSocketLock.lock(kSocketLockMs))
            return false;
        ssize_t n;
        int error;
        {
            Held held(mSocketLock);
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. MSG_DONTWAIT keeps the socket
            // lock from being held across a blocked send; the waiting is done by poll outside the
            // lock.
            n = ::send(socket, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            error = errno;
            // Told under the lock, so that shutdown() sees each send whole.
            if (n > 0)
                mPartlySent = sent + static_cast<uint32_t>(n) < length;
        }
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            idle.restart();
            mProgressMs.store(zutl::LogicClock::milliseconds());
            const SendHook hook = gSendHook.load();
            if (hook != nullptr)
                hook(*this, sent, length);
            continue;
        }
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            if (idle.isExpired())
                return false;
            const uint32_t left = idle.remaining();
            // Waits at most pollPeriodMs so stop requests and a closed descriptor are noticed.
            // Example: 250 ms left with a period of 100 waits 100.
            pollOne(socket, POLLOUT, left < mLimits.pollPeriodMs ? left : mLimits.pollPeriodMs);
            continue;
        }
        // A send of 0 bytes or any other error ends the record as failed.
        return false;
    }
    return true;
}

bool NetIOStream::sendEOF()
{
    // Reset first so an earlier signal does not count; true only when our EndOfFile went out
    // before an error and within closeBoundMs.
    mEOFSent.reset();
    try {
        *this << EndOfFile();
    } catch (...) {
        return false;
    }
    std::vector<zust::WaitObject*> objects{&mEOFSent, &mError};
    unsigned int position = 0;
    return zust::Wait(objects, mLimits.closeBoundMs, position) && position == 0;
}

void NetIOStream::queueEndOfFile()
{
    mEOFSent.reset();
    *this << EndOfFile();
}

// Discards whole records until the peer's EndOfFile, which stays for readers. Answers true once
// that EndOfFile is there or the stream has failed, and false while a record is still incomplete
// within its deadline.
bool NetIOStream::drainArrived() const
{
    for (;;) {
        receiveAvailable();
        if (mFailed.load())
            return true;
        if (!mAssembler.isWhole())
            break;
        if (mAssembler.type() == TypeIds::EndOfFile)
            return true;
        mAssembler.next();
    }
    checkReadDeadline();
    return mFailed.load();
}

bool NetIOStream::conversationOver() const
{
    if (!drainArrived())
        return false;
    // After the peer's EndOfFile, the conversation is over only when the kernel holds none of our
    // bytes for the peer.
    return mFailed.load() || heldForPeer(mSocket.load()) == 0;
}

void NetIOStream::shutdown()
{
    if (!mSocketLock.lock(kSocketLockMs))
        return;
    Held held(mSocketLock);
    const int socket = mSocket.load();
    // The exchange lets only the first call shut the socket down.
    if (socket < 0 || mShutDown.exchange(true))
        return;
    // Looked at under the socket lock, so that no send adds bytes between
    // the look and the shutdown. A graceful close would leave held bytes to
    // an orphan socket for as long as the peer keeps its window shut, and
    // would tell a peer that took every byte sent that a record cut short
    // was the whole conversation.
    if (mPartlySent || heldForPeer(socket) > 0) {
        struct linger reset;
        reset.l_onoff = 1;
        reset.l_linger = 0;
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        // Reset now rather than at the close: a shutdown's end-of-stream
        // would reach a peer that reads before the reset and look orderly.
        // Disconnecting (AF_UNSPEC) sends the reset and fails the pump's
        // next send and the reader's next receive.
        struct sockaddr none;
        std::memset(&none, 0, sizeof(none));
        none.sa_family = AF_UNSPEC;
        ::connect(socket, &none, sizeof(none));
    }
    ::shutdown(socket, SHUT_RDWR);
}

bool NetIOStream::finishClose(uint32_t pumpStopMs)
{
    // Shut down first, so that the pump's send returns; join it; only then
    // close the descriptor, which no other thread uses any more.
    shutdown();
    // Even with an expired bound, the pump is given kPumpStopMinMs; closeStep() passes 0 and so
    // gives it 1000 ms.
    if (!stop(pumpStopMs > kPumpStopMinMs ? pumpStopMs : kPumpStopMinMs))
        return false;  // the pump still runs: the descriptor stays open
    closeSocket();
    mEOFSent.reset();
    countClosed();
    return true;
}

uint32_t NetIOStream::close()
{
    // A second close does nothing and answers 0.
    if (mSocket.load() < 0)
        return 0;
    zutl::MonotonicCountdown bound(mLimits.closeBoundMs);
    // A reader blocked in getNextType() holds this lock. Without it, close skips the goodbye, and
    // the shutdown in finishClose() fails that reader's receive.
    const bool reading = mReadLock.lock(bound.remaining());
    if (reading) {
        Held held(mReadLock);
        try {
            if (!mFailed.load() && !mError.wait(0)) {
                queueEndOfFile();
                std::vector<zust::WaitObject*> objects{&mEOFSent, &mError};
                unsigned int position = 0;
                const bool sent = zust::Wait(objects, bound.remaining(), position) && position == 0;
                // Drain what the peer still sends, up to its EndOfFile; then
                // wait for it to take our last bytes, which no event tells.
                while (sent && !bound.isExpired() && !conversationOver()) {
                    const uint32_t left = bound.remaining();
                    const uint32_t ms = left < mLimits.pollPeriodMs ? left : mLimits.pollPeriodMs;
                    // A whole record at this point is the peer's EndOfFile, so reading cannot
                    // help; this only waits, ending early on failure, for the peer to acknowledge
                    // our bytes.
                    if (mAssembler.isWhole())
                        mError.wait(ms);
                    else
                        pollOne(mSocket.load(), POLLIN, ms);
                }
            }
        } catch (...) {
        }
    }
    // Reached on every path, including a timed-out wait and a raised exception.
    finishClose(bound.remaining());
    return 0;
}

bool NetIOStream::closeStep()
{
    if (mSocket.load() < 0)
        return true;
    // The first call starts the bound and queues the EndOfFile once; later calls only check
    // progress.
    if (!mClosing) {
        mClosing = true;
        mCloseBound.restart(mLimits.closeBoundMs);
        try {
            if (!mFailed.load() && !mError.wait(0))
                queueEndOfFile();
        } catch (...) {
        }
    }
    if (!mCloseBound.isExpired()) {
        // Never blocks: while a reader holds the lock, this answers false and the caller tries
        // again later.
        if (!mReadLock.lock(0))
            return false;
        Held held(mReadLock);
        bool done = mFailed.load() || mError.wait(0);
        // Drains the peer only after our EndOfFile has gone out.
        if (!done && mEOFSent.wait(0)) {
            try {
                done = conversationOver();
            } catch (...) {
                done = true;
            }
        }
        if (!done)
            return false;
    }
    finishClose(0);
    return true;
}

void NetIOStream::closeSocket()
{
    if (!mSocketLock.lock(kSocketLockMs))
        return;
    Held held(mSocketLock);
    // The exchange lets only one caller close the descriptor and makes every later load see -1.
    const int socket = mSocket.exchange(-1);
    if (socket >= 0)
        ::close(socket);
}

uint64_t NetIOStream::stalledMs() const
{
    if (mQueuedBytes.load() == 0)
        return 0;
    const uint64_t since = mProgressMs.load();
    const uint64_t now = zutl::LogicClock::milliseconds();
    // When the clock reads no later than the last progress, the stall is 0.
    return now > since ? now - since : 0;
}

void NetIOStream::setCloseCounter(const std::shared_ptr<std::atomic<uint32_t>>& counter) { mCloseCounter = counter; }

bool NetIOStream::isCountedIn(const std::shared_ptr<std::atomic<uint32_t>>& counter) const
{
    // True only for the same counter and while this stream has not yet been counted off.
    return counter && mCloseCounter == counter && !mCounted.load();
}

void NetIOStream::countClosed()
{
    // The exchange lowers the counter once, even when both close and the destructor get here.
    if (mCloseCounter && !mCounted.exchange(true))
        mCloseCounter->fetch_sub(1);
}

// ----------------------------------------------------------------- input

void NetIOStream::receiveAvailable() const
{
    while (!mFailed.load() && mAssembler.wanted() > 0) {
        const int socket = mSocket.load();
        if (socket < 0 || !mSocketLock.lock(kSocketLockMs))
            return;
        // Taken before the receive, so mRecordStart marks the first bytes of a record and starts
        // its readDeadlineMs.
        const bool started = mAssembler.hasStarted();
        ssize_t n;
        int error;
        {
            Held held(mSocketLock);
            n = ::recv(socket, mAssembler.writePosition(), mAssembler.wanted(), MSG_DONTWAIT);
            error = errno;
        }
        if (n > 0) {
            if (!started)
                mRecordStart = zu_tickcount();
            mAssembler.commit(static_cast<uint32_t>(n));
            // The assembler was built with limits.maxPayload; a record above it fails the stream.
            if (mAssembler.isTooLarge())
                fail();
            continue;
        }
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            return;
        // 0: the peer closed; any other error: reset or worse. The error
        // number is taken at once: a bad descriptor reads as the end.
        mBadDescriptor.store(n < 0 && error == EBADF);
        fail();
    }
}

void NetIOStream::checkReadDeadline() const
{
    // The difference is taken modulo 2^32, so a wrapped tick still works: a start of 0xFFFFFF00
    // and now 0x00000100 give 512.
    if (mAssembler.hasStarted() && !mAssembler.isWhole() &&
        static_cast<uint32_t>(zu_tickcount() - mRecordStart) >= mLimits.readDeadlineMs)
        fail();
}

void NetIOStream::waitReadable() const
{
    const int socket = mSocket.load();
    if (socket < 0)
        return;
    uint32_t ms = mLimits.pollPeriodMs;
    // Never waits past the record's deadline. Example: deadline 3000 ms with 2950 spent leaves 50,
    // less than the poll period.
    if (mAssembler.hasStarted()) {
        const uint32_t spent = zu_tickcount() - mRecordStart;
        const uint32_t left = spent < mLimits.readDeadlineMs ? mLimits.readDeadlineMs - spent : 0;
        if (left < ms)
            ms = left;
    }
    pollOne(socket, POLLIN, ms);
}

uint16_t NetIOStream::getNextType() const
{
    // The read lock is held for the whole loop, so other readers and close() wait for it.
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        throw zutl::Exception(kNextTypeFailed);
    Held held(mReadLock);
    for (;;) {
        // A closed descriptor reads as the end of the conversation.
        if (mSocket.load() < 0)
            return static_cast<uint16_t>(TypeIds::EndOfFile);
        receiveAvailable();
        if (mAssembler.isWhole())
            return mAssembler.type();
        // A descriptor closed under the reader (EBADF) reads as the end instead of an error.
        if (mFailed.load() && mBadDescriptor.load())
            return static_cast<uint16_t>(TypeIds::EndOfFile);
        if (mFailed.load())
            throw zutl::Exception(kNextTypeFailed);
        // A header that has arrived gives the type before the payload is whole.
        if (mAssembler.hasType())
            return mAssembler.type();
        checkReadDeadline();
        if (mFailed.load())
            throw zutl::Exception(kNextTypeFailed);
        waitReadable();
    }
}

bool NetIOStream::isEmpty() const
{
    // Unlike getNextType(), a closed descriptor raises here.
    if (mSocket.load() < 0 || !mReadLock.lock(kSocketLockMs))
        throw zutl::Exception(kEmptyFailed);
    Held held(mReadLock);
    receiveAvailable();
    checkReadDeadline();
    if (mFailed.load())
        return false;
    return !mAssembler.hasStarted();
}

bool NetIOStream::hasWholeRecord() const
{
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        return false;
    Held held(mReadLock);
    receiveAvailable();
    checkReadDeadline();
    return mAssembler.isWhole();
}

uint32_t NetIOStream::receiveCapacity() const
{
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        return 0;
    Held held(mReadLock);
    return mAssembler.capacity();
}

void NetIOStream::readObject() const
{
    if (mSocket.load() < 0)
        throw zutl::Exception(kReadInvalid);
    // The EndOfFile record is not consumed, so each later read raises again.
    if (getNextType() == TypeIds::EndOfFile) {
        if (mSocket.load() < 0)
            throw zutl::Exception(kReadInvalid);
        throw zutl::Exception(kReadEOF);
    }
    for (;;) {
        receiveAvailable();
        if (mAssembler.isWhole())
            return;
        if (!mFailed.load())
            checkReadDeadline();
        // kReadType when not even the header arrived, kReadFailed once it had.
        if (mFailed.load())
            throw zutl::Exception(mAssembler.hasHeader() ? kReadFailed : kReadType);
        waitReadable();
    }
}

uint32_t NetIOStream::read(Serializable& object)
{
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        throw zutl::Exception(kReadFailed);
    Held held(mReadLock);
    readObject();
    const uint32_t length = mAssembler.recordLength();
    const uint16_t type = mAssembler.type();
    if (type != object.getTypeId()) {
        // The mismatched record is dropped before raising, so the stream moves past it.
        mAssembler.next();
        throw zutl::Exception(
            zutl::String::fromFormat(kReadMismatch, static_cast<int>(type), static_cast<int>(object.getTypeId())));
    }
    try {
        object.fromBin(mAssembler.payload(), mAssembler.payloadLength());
    } catch (...) {
        // A record that the object cannot take is dropped as well; the object's own exception
        // becomes kReadSet.
        mAssembler.next();
        throw zutl::Exception(kReadSet);
    }
    mAssembler.next();
    return length;
}

uint32_t NetIOStream::skip()
{
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        throw zutl::Exception(kReadFailed);
    Held held(mReadLock);
    readObject();
    const uint32_t length = mAssembler.recordLength();
    mAssembler.next();
    return length;
}

IStream& NetIOStream::operator>>(Serializable& object)
{
    read(object);
    return *this;
}

bool NetIOStream::readNextObject(unsigned char*& data, uint32_t& length)
{
    if (!mReadLock.lock(zust::WAIT_INFINITE))
        throw zutl::Exception(kReadFailed);
    Held held(mReadLock);
    // Waits until bytes of a record arrive, then hands out a new[] array that the caller owns.
    while (isEmpty())
        waitReadable();
    readObject();
    const uint32_t payload = mAssembler.payloadLength();
    unsigned char* out = new unsigned char[mAssembler.recordLength()];
    putU16(out, mAssembler.type());
    // The header is rebuilt from the assembler, with the second u16 always 0.
    putU16(out + 2, 0);
    putU32(out + 4, payload);
    if (payload > 0)
        std::memcpy(out + RECORD_HEADER_LENGTH, mAssembler.payload(), payload);
    data = out;
    length = mAssembler.recordLength();
    mAssembler.next();
    return true;
}

// ---------------------------------------------------------------- socket

bool NetIOStream::poll(int socket, bool read, int& error)
{
    error = 0;
    // A zero timeout only tells whether the socket is ready now; false with error 0 means not
    // ready.
    const int n = pollOne(socket, read ? POLLIN : POLLOUT, 0);
    if (n < 0) {
        error = errno;
        return false;
    }
    return n > 0;
}

int NetIOStream::getLastError() { return errno; }

void NetIOStream::setSendHook(SendHook hook) { gSendHook.store(hook); }

void zu_close_socket(int socket) { ::close(socket); }

}  // namespace zusl
