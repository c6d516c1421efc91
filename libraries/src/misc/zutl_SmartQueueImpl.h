// zutl::SmartQueueImpl<Q>: a queue Q (a zutl::CircularQueue) with the
// recursive zust::Mutex that guards it; every access to the queue is made
// while holding getMutex(). zutl::ConstSmartCircularQ<T> is the lock-guarded
// queue of shared pointers that the record streams' send pumps use.
#pragma once

#include "zust_Mutex.h"
#include "zutl_CircularQueue.h"
#include "zutl_SmartPtr.h"

namespace zutl {

template <class Q>
class SmartQueueImpl {
public:
    typedef typename Q::value_type value_type;

    SmartQueueImpl() : mMutex(false), mQueue(0) {}
    virtual ~SmartQueueImpl() {}

    // Copies the oldest entry, without removing it, into out, taking the
    // lock within ms milliseconds.
    virtual bool nextValue(value_type& out, unsigned int ms) const = 0;

    const zust::Mutex& getMutex() const { return mMutex; }
    // The queue itself; only while holding getMutex().
    Q& getQueue() { return mQueue; }
    const Q& getQueue() const { return mQueue; }

    SmartQueueImpl(const SmartQueueImpl&) = delete;
    SmartQueueImpl& operator=(const SmartQueueImpl&) = delete;

protected:
    zust::Mutex mMutex;
    Q mQueue;
};

template <class T>
class ConstSmartCircularQ : public SmartQueueImpl<CircularQueue<ConstSmartPtr<T>>> {
public:
    typedef ConstSmartPtr<T> value_type;

    // An empty queue sets out to the null pointer and answers false.
    bool nextValue(value_type& out, unsigned int ms) const override
    {
        if (!this->mMutex.lockExclusive(ms)) {
            return false;
        }
        bool found = this->mQueue.front(out);
        if (!found) {
            out = value_type();
        }
        this->mMutex.unlock();
        return found;
    }
};

}  // namespace zutl
