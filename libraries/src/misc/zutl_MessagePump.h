// zutl::MessagePump<Q>: a worker thread that owns a lock-guarded queue Q (a
// zutl::SmartQueueImpl) and hands the queued values to the virtual pump() on
// its own thread. Producers on any thread push() and return at once; each
// push wakes the pump thread (worker request 0), and pump() also runs once
// per idle time-out. The queue starts with capacity 0 until the user
// reserves it; values pushed while the thread does not run stay queued.
//
// pump() follows one pattern: peek() the oldest value, stop at the empty
// value, do the work, stop (leaving the value queued) when it failed, else
// pop(value) and go on. Between peek and pop the lock is released, so a
// producer may overwrite the head meanwhile; the pop then removes nothing.
//
// The user stops the pump thread in its own destructor, before its members
// go; this destructor stops it too, before the queue goes.
//
// zutl::CircularMessagePump<T>: the pump over a queue of shared pointers,
// reserved at construction.
#pragma once

#include "zust_Timeout.h"
#include "zust_WorkerThreadEx.h"
#include "zutl_SmartQueueImpl.h"

namespace zutl {

namespace pump_detail {

// The lock time-out of every queue operation.
const unsigned int QUEUE_LOCK_MS = 15000;

// Whether two queued values are the same entry: shared pointers by the
// object they share, other values by their own equality.
template <class T>
bool isSameEntry(const ConstSmartPtr<T>& a, const ConstSmartPtr<T>& b)
{
    return a.get() == b.get();
}
template <class T>
bool isSameEntry(const T& a, const T& b)
{
    return a == b;
}

// Whether a value is the empty value of its type (no entry).
template <class T>
bool isEmptyEntry(const ConstSmartPtr<T>& value)
{
    return value.isNull();
}
template <class T>
bool isEmptyEntry(const T& value)
{
    return value.isEmpty();
}

}  // namespace pump_detail

template <class Q>
class MessagePump : public zust::WorkerThread {
public:
    typedef typename Q::value_type T;

    // The idle time-out in ms of the pump thread; the thread is not started.
    explicit MessagePump(unsigned int idleTimeoutMs) : zust::WorkerThread(zust::durationOf(idleTimeoutMs)) {}

    ~MessagePump() override
    {
        // Without a flush: pump() belongs to a class that is already gone.
        zust::WorkerThreadEx<2>::stop(zutl::ElapsedTime(static_cast<int64_t>(15000)));
    }

    // Queues a value (dropping the oldest when full) and wakes the pump
    // thread. False when the queue lock was not had in time (value dropped).
    bool push(const T& value)
    {
        bool queued = false;
        if (mQueue.getMutex().lockExclusive(pump_detail::QUEUE_LOCK_MS)) {
            try {
                mQueue.getQueue().push(value);
            } catch (...) {
                mQueue.getMutex().unlock();
                throw;
            }
            mQueue.getMutex().unlock();
            queued = true;
        }
        setEvent(0);
        return queued;
    }

    // The work done on the pump thread.
    virtual void pump() = 0;

    // The oldest value, not removed; the empty value when there is none.
    virtual T peek()
    {
        T value = T();
        if (!mQueue.getMutex().lockExclusive(pump_detail::QUEUE_LOCK_MS)) {
            return value;
        }
        if (!mQueue.nextValue(value, 0)) {
            value = T();
        }
        mQueue.getMutex().unlock();
        return value;
    }

    // Removes the oldest value if it is the given one. False when the lock
    // was not had or there is no entry; true when the head was removed or is
    // no longer the given value.
    virtual bool pop(const T& value)
    {
        if (!mQueue.getMutex().lockExclusive(pump_detail::QUEUE_LOCK_MS)) {
            return false;
        }
        T head = T();
        bool result = false;
        if (mQueue.nextValue(head, 0) && !mQueue.getQueue().isEmpty() && !pump_detail::isEmptyEntry(head)) {
            if (pump_detail::isSameEntry(head, value)) {
                mQueue.getQueue().pop();
            }
            result = true;
        }
        mQueue.getMutex().unlock();
        return result;
    }

    // Removes and answers the oldest value; the empty value when there is none.
    virtual T pop()
    {
        T value = T();
        if (!mQueue.getMutex().lockExclusive(pump_detail::QUEUE_LOCK_MS)) {
            return value;
        }
        if (mQueue.nextValue(value, 0) && !mQueue.getQueue().isEmpty()) {
            mQueue.getQueue().pop();
        } else {
            value = T();
        }
        mQueue.getMutex().unlock();
        return value;
    }

    // Makes the pump thread run pump() now and waits within ms until it has
    // returned. True at once when the thread is stopped or stopping.
    bool pumpNow(unsigned int ms)
    {
        if (!isRunning() || isStopRequested()) {
            return true;
        }
        return setEvent(0, ms, nullptr);
    }

protected:
    void onNewEvent() override { pump(); }
    void onTimeOut() override { pump(); }

    Q mQueue;
};

template <class T>
class CircularMessagePump : public MessagePump<ConstSmartCircularQ<T>> {
public:
    // A queue of capacity entries; the pump thread wakes at least every
    // idleTimeoutMs.
    explicit CircularMessagePump(unsigned int capacity, unsigned int idleTimeoutMs = 60000)
        : MessagePump<ConstSmartCircularQ<T>>(idleTimeoutMs)
    {
        this->mQueue.getQueue().reserve(capacity);
    }
};

}  // namespace zutl
