// zutl::CircularQueue<T>: a fixed-capacity ring buffer that never refuses a
// value: pushing onto a full queue drops its oldest entry. A queue for
// capacity n holds at most n entries (one of its n + 1 slots always stays
// free); capacity 0 keeps nothing. Removing an entry only moves the read
// position: the slot keeps its value until a later push overwrites it;
// popAndRelease() also resets the slot, for queues of shared values whose
// users must not keep removed ones alive.
// Storage is allocated at construction and by reserve() only.
//
// Not synchronised: zutl::SmartQueueImpl puts a lock around it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace zutl {

template <class T>
class CircularQueue {
public:
    typedef T value_type;

    explicit CircularQueue(const unsigned int& capacity) : mSlots(slotCount(capacity)), mRead(0), mWrite(0) {}
    virtual ~CircularQueue() {}

    bool isEmpty() const { return mRead == mWrite; }
    unsigned int getCapacity() const { return static_cast<unsigned int>(mSlots.size() - 1); }

    // Queues a copy of value; a full queue drops its oldest entry.
    void push(const T& value)
    {
        mSlots[mWrite] = value;
        mWrite = next(mWrite);
        if (mWrite == mRead) {
            mRead = next(mRead);
        }
    }

    // Copies the oldest entry into out; false when the queue is empty.
    bool front(T& out) const
    {
        if (isEmpty()) {
            return false;
        }
        out = mSlots[mRead];
        return true;
    }

    // Removes the oldest entry, if any.
    void pop()
    {
        if (!isEmpty()) {
            mRead = next(mRead);
        }
    }

    // Removes the oldest entry, if any, and gives its slot a default T, so
    // the queue keeps nothing alive that it no longer holds.
    void popAndRelease()
    {
        if (!isEmpty()) {
            mSlots[mRead] = T();
            mRead = next(mRead);
        }
    }

    // Changes the capacity, keeping the newest entries (at most n) in order.
    void reserve(const unsigned int& capacity)
    {
        CircularQueue<T> resized(capacity);
        for (std::size_t i = mRead; i != mWrite; i = next(i)) {
            resized.push(mSlots[i]);
        }
        mSlots.swap(resized.mSlots);
        mRead = resized.mRead;
        mWrite = resized.mWrite;
    }

private:
    static std::size_t slotCount(unsigned int capacity)
    {
        // capacity + 1 must not wrap on a 32-bit size_t.
        if (static_cast<unsigned long long>(capacity) + 1u > std::vector<T>().max_size()) {
            throw std::length_error("zutl::CircularQueue - capacity too large");
        }
        return static_cast<std::size_t>(capacity) + 1u;
    }

    std::size_t next(std::size_t position) const { return position + 1 == mSlots.size() ? 0 : position + 1; }

    std::vector<T> mSlots;  // capacity + 1 slots, each a T from the start
    std::size_t mRead;      // the oldest entry
    std::size_t mWrite;     // where the next value goes
};

}  // namespace zutl
