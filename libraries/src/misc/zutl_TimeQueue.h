// zutl::TimeQueue<T>: values stamped with a time, oldest first, kept for a
// sliding time window.
//
// Entries stay in non-decreasing time order (seconds, then milliseconds);
// equal times keep their insertion order. An in-order insert drops, from the
// old end, every entry more than one window older than the newest one (an
// entry exactly one window old stays); an insert older than every entry goes
// to the front and drops nothing. The window is never negative. Copies copy
// the entries and the window. Iteration runs oldest to newest over pairs of
// (time stamp, value). No locking: a queue shared between threads lives in a
// zust::Vault.
#pragma once

#include <list>
#include <utility>

#include "zutl_ElapsedTime.h"
#include "zutl_Exception.h"
#include "zutl_TimeStamp.h"

namespace zutl {

template <class T>
class TimeQueue {
public:
    typedef std::pair<TimeStamp, T> Entry;
    typedef typename std::list<Entry>::iterator iterator;
    typedef typename std::list<Entry>::const_iterator const_iterator;
    // A pair of positions: begin, end.
    typedef std::pair<const_iterator, const_iterator> range;

    // A negative window throws zutl::Exception.
    explicit TimeQueue(const ElapsedTime& window) : mWindow(window)
    {
        if (window.mMilliseconds < 0)
            ZU_THROW_HERE("zuml::TimeQueue", "TimeQueue() - time window can not be negative");
    }

    virtual ~TimeQueue() {}

    // Adds value at time.
    void insert(const T& value, const TimeStamp& time)
    {
        if (mEntries.empty()) {
            mEntries.push_back(Entry(time, value));
            return;
        }
        if (time < mEntries.front().first) {
            mEntries.push_front(Entry(time, value));  // the window is not applied here
            return;
        }
        if (!(time < mEntries.back().first) && (time - mEntries.front().first) > mWindow) {
            // The newest entry pushes the oldest out of the window: its node
            // takes the new entry, so a full queue allocates nothing. The
            // entry is made first, so a throwing copy changes nothing.
            Entry entry(time, value);
            mEntries.splice(mEntries.end(), mEntries, mEntries.begin());
            mEntries.back() = std::move(entry);
            clean(time);
            return;
        }
        // From the newest end: after the last entry whose time is not later.
        iterator pos = mEntries.end();
        while (pos != mEntries.begin()) {
            iterator prev = pos;
            --prev;
            if (!(time < prev->first))
                break;
            pos = prev;
        }
        mEntries.insert(pos, Entry(time, value));
        clean(mEntries.back().first);
    }

    // Drops, oldest first, the entries more than one window before time.
    void clean(const TimeStamp& time)
    {
        while (!mEntries.empty() && (time - mEntries.front().first) > mWindow)
            mEntries.pop_front();
    }

    // The oldest entries that clean(time) would drop; empty when the queue
    // is empty or its newest entry is later than time.
    range top(const TimeStamp& time) const
    {
        if (mEntries.empty() || time < mEntries.back().first)
            return range(mEntries.end(), mEntries.end());
        const TimeStamp cutoff = time - mWindow;
        const_iterator last = mEntries.begin();
        while (last != mEntries.end() && last->first < cutoff)
            ++last;
        return range(mEntries.begin(), last);
    }

    // Whether an entry at time would stretch the queue beyond its window.
    bool willPop(const TimeStamp& time) const
    {
        if (mEntries.empty())
            return false;
        const TimeStamp& newest = mEntries.back().first;
        const TimeStamp& oldest = mEntries.front().first;
        const TimeStamp& later = newest < time ? time : newest;
        const TimeStamp& earlier = time < oldest ? time : oldest;
        return (later - earlier) > mWindow;
    }

    // The oldest and newest values and times; an empty queue throws.
    T& oldest()
    {
        if (mEntries.empty())
            ZU_THROW_HERE("zuml::TimeQueue", "oldest() - queue is empty");
        return mEntries.front().second;
    }
    T& newest()
    {
        if (mEntries.empty())
            ZU_THROW_HERE("zuml::TimeQueue", "newest() - queue is empty");
        return mEntries.back().second;
    }
    const T& oldest() const { return const_cast<TimeQueue*>(this)->oldest(); }
    const T& newest() const { return const_cast<TimeQueue*>(this)->newest(); }
    const TimeStamp& oldestTime() const
    {
        if (mEntries.empty())
            ZU_THROW_HERE("zuml::TimeQueue", "oldestTime() - queue is empty");
        return mEntries.front().first;
    }
    const TimeStamp& newestTime() const
    {
        if (mEntries.empty())
            ZU_THROW_HERE("zuml::TimeQueue", "newestTime() - queue is empty");
        return mEntries.back().first;
    }

    size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    void clear() { mEntries.clear(); }

    // Drops the oldest entry; nothing happens on an empty queue.
    void popOldest()
    {
        if (!mEntries.empty())
            mEntries.pop_front();
    }

    // Drops one entry; answers the position after it.
    iterator erase(iterator position) { return mEntries.erase(position); }

    const ElapsedTime& getTimeWindow() const { return mWindow; }
    // Sets the window for the coming inserts; the entries stay until then.
    // A negative window throws zutl::Exception and changes nothing.
    void setTimeWindow(const ElapsedTime& window)
    {
        if (window.mMilliseconds < 0)
            ZU_THROW_HERE("zuml::TimeQueue", "setTimeWindow() - time window can not be negative");
        mWindow = window;
    }

    iterator begin() { return mEntries.begin(); }
    iterator end() { return mEntries.end(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

private:
    std::list<Entry> mEntries;
    ElapsedTime mWindow;
};

}  // namespace zutl
