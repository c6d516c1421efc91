#include "zusl_RecordPool.h"

#include <algorithm>
#include <utility>

#include "zutl_Exception.h"

namespace zusl {

namespace {

const uint32_t kHeader = 8;

}  // namespace

// A record whose buffer goes back to its pool when the last holder drops it.
class RecordPool::Record : public StreamData {
public:
    explicit Record(const std::shared_ptr<Shared>& shared) : mShared(shared) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    ~Record() override
    {
        if (buffer.isNull())
            return;
        std::lock_guard<std::mutex> guard(mShared->lock);
        if (!mShared->open)
            return;  // freed with the record
        --mShared->records;
        try {
            mShared->free.push_back(Free{std::move(buffer), false});
        } catch (...) {
            mShared->bytes -= buffer.size();  // freed with the record instead
        }
    }

private:
    std::shared_ptr<Shared> mShared;
};

RecordPool::RecordPool(Buffers buffers) : mShared(std::make_shared<Shared>()), mBuffers(buffers) {}

RecordPool::~RecordPool()
{
    std::vector<Free> dropped;
    std::lock_guard<std::mutex> guard(mShared->lock);
    mShared->open = false;
    dropped.swap(mShared->free);
}

uint32_t RecordPool::page()
{
    static const uint32_t size = std::max<uint32_t>(4096, RecordBuffer::mappedSize(1));
    return size;
}

uint32_t RecordPool::roomFor(uint32_t length)
{
    const uint64_t p = page();
    const uint64_t room = (static_cast<uint64_t>(length) + length / 64 + p - 1) / p * p;
    return room > 0xFFFFFFFFu ? length : static_cast<uint32_t>(room);
}

uint64_t RecordPool::allowance(uint64_t records, size_t buffers)
{
    return records + records / 32 + static_cast<uint64_t>(buffers) * page();
}

void RecordPool::dropWhile(Shared& shared, uint64_t extra, size_t records, std::vector<RecordBuffer>& dropped)
{
    // The records' buffers and the next record's (a free one or a new one);
    // none free for a budget of 0, and no bound before the first trim.
    if (shared.budget == kNoBudget)
        return;
    const uint64_t allowed = shared.budget == 0 ? 0 : allowance(shared.budget, records + 1);
    size_t n = 0;
    try {
        while (n < shared.free.size() && shared.bytes + extra > allowed) {
            dropped.push_back(std::move(shared.free[n].buffer));  // unmoved when it throws
            shared.bytes -= dropped.back().size();
            ++n;
        }
    } catch (...) {
        // No room to carry them out of the lock: the rest stays free.
    }
    shared.free.erase(shared.free.begin(), shared.free.begin() + static_cast<std::ptrdiff_t>(n));
}

bool RecordPool::fits(uint32_t size, uint32_t length)
{
    return size >= length && size - length <= length / 32 + page();
}

std::vector<RecordPool::Free>::iterator RecordPool::choose(uint32_t length, uint32_t room, bool& resize)
{
    std::vector<Free>& free = mShared->free;
    resize = false;
    // The tightest fit as it is, those free longest first among equals.
    auto best = free.end();
    for (auto it = free.begin(); it != free.end(); ++it) {
        if (fits(it->buffer.size(), length) && (best == free.end() || it->buffer.size() < best->buffer.size()))
            best = it;
    }
    if (best != free.end() || mBuffers != Buffers::Mapped)
        return best;
    // Else one resized, but not one that a record of a size the writer
    // will likely ask for again takes as it is: one of a size encoded in
    // this round or the last (its new record is queued before the old one
    // goes, so the one it replaces is still held), and one of a size that
    // came back lately, for as many records of it as were encoded in a
    // round and the one before (clients that switch among a few selections
    // bring it back every few frames). Taking it would make that record
    // take another in turn, and so on, each resizing a buffer.
    // Those of sizes that came back only while a new buffer fits within
    // the allowance: past it, a new one would free others, each mapped
    // anew later, and resizing costs less.
    for (Free& f : free)
        f.kept = false;
    const Shared& shared = *mShared;
    const bool grows = shared.budget == kNoBudget ||
                       (shared.budget != 0 && shared.bytes + room <= allowance(shared.budget, shared.records + 2));
    for (size_t i = 0; i < shared.seenCount; ++i) {
        const Seen& seen = shared.seen[i];
        const bool recurs = grows && seen.cameBack && shared.round - seen.back <= kRoundsKept;
        if (shared.round - seen.round > 1 && !recurs)
            continue;
        // Those already kept for a size close to it count.
        uint32_t kept = 0;
        for (const Free& f : free)
            kept += f.kept && fits(f.buffer.size(), seen.length) ? 1 : 0;
        for (; kept < (recurs ? seen.most : 1); ++kept) {
            auto keep = free.end();
            for (auto it = free.begin(); it != free.end(); ++it) {
                if (!it->kept && fits(it->buffer.size(), seen.length) &&
                    (keep == free.end() || it->buffer.size() < keep->buffer.size()))
                    keep = it;
            }
            if (keep == free.end())
                break;
            keep->kept = true;
        }
    }
    // The smallest larger one (shrunk, it takes no pages), else the largest
    // (grown, it takes the fewest).
    auto larger = free.end();
    auto largest = free.end();
    for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->kept || !it->buffer.isMapped())
            continue;
        const uint32_t size = it->buffer.size();
        if (size >= room && (larger == free.end() || size < larger->buffer.size()))
            larger = it;
        if (largest == free.end() || size > largest->buffer.size())
            largest = it;
    }
    best = larger != free.end() ? larger : largest;
    resize = best != free.end();
    return best;
}

void RecordPool::noteLength(Shared& shared, uint32_t length)
{
    // Lengths that a buffer made for one takes as it is count as one size.
    const uint64_t round = shared.round;
    size_t at = 0;
    while (at < shared.seenCount && !fits(roomFor(shared.seen[at].length), length))
        ++at;
    if (at < shared.seenCount) {
        Seen& seen = shared.seen[at];
        const uint64_t gap = round - seen.round;
        // A writer's record of the last round is still held while its new
        // one is encoded: both count.
        if (gap == 0) {
            ++seen.count;
        } else {
            if (gap > 1 && gap <= kRoundsKept) {
                seen.back = round;
                seen.cameBack = true;
            }
            if (gap > kRoundsKept)
                seen.most = 1;
            seen.last = gap == 1 ? seen.count : 0;
            seen.count = 1;
        }
        seen.most = std::max(seen.most, seen.count + seen.last);
        seen.length = length;
        seen.round = round;
        return;
    }
    // A new size: in a free entry, else in the one seen longest ago.
    if (shared.seenCount < shared.seen.size()) {
        ++shared.seenCount;
    } else {
        at = 0;
        for (size_t i = 1; i < shared.seenCount; ++i) {
            if (shared.seen[i].round < shared.seen[at].round)
                at = i;
        }
    }
    shared.seen[at] = Seen{length, 1, 0, 1, round, 0, false};
}

zutl::ConstSmartPtr<StreamData> RecordPool::encode(const Serializable& object)
{
    const uint32_t payload = object.getBinLength();
    if (payload > 0xFFFFFFFFu - kHeader)
        throw zutl::Exception(NetIOStream::WRITE_ENCODE_FAILED);
    const uint32_t length = payload + kHeader;
    Record* record = new Record(mShared);
    zutl::ConstSmartPtr<StreamData> held(record);
    std::vector<RecordBuffer> dropped;  // freed outside the lock
    const uint32_t room = roomFor(length);
    RecordBuffer resized;  // a free buffer to resize, outside the lock
    {
        std::lock_guard<std::mutex> guard(mShared->lock);
        bool resize = false;
        const auto best = choose(length, room, resize);
        noteLength(*mShared, length);
        if (best != mShared->free.end()) {
            (resize ? resized : record->buffer) = std::move(best->buffer);
            mShared->free.erase(best);
            ++mShared->records;
            if (resize && resized.size() < room)  // growing: it may push older free buffers out
                dropWhile(*mShared, room - resized.size(), mShared->records, dropped);
        } else {
            dropWhile(*mShared, room, mShared->records + 1, dropped);
        }
    }
    dropped.clear();
    if (!resized.isNull()) {
        const uint32_t before = resized.size();
        try {
            resized.resize(room);
        } catch (const std::bad_alloc&) {
            record->buffer = std::move(resized);  // back to the pool with the record
            throw NoBuffer(length);
        }
        std::lock_guard<std::mutex> guard(mShared->lock);
        mShared->bytes = mShared->bytes + resized.size() - before;
        if (resized.size() > before)
            mShared->taken += resized.size() - before;
        record->buffer = std::move(resized);
    } else if (record->buffer.isNull()) {
        RecordBuffer buffer;
        try {
            buffer = mBuffers == Buffers::Heap ? RecordBuffer::heap(room) : RecordBuffer::mapped(room);
        } catch (const std::bad_alloc&) {
            throw NoBuffer(length);
        }
        std::lock_guard<std::mutex> guard(mShared->lock);
        mShared->bytes += buffer.size();
        mShared->taken += buffer.size();
        ++mShared->records;
        record->buffer = std::move(buffer);
    }
    if (!record->refill(object, payload))
        throw zutl::Exception(NetIOStream::WRITE_ENCODE_FAILED);  // the buffer goes back
    return held;
}

void RecordPool::trim(uint64_t budget)
{
    std::vector<RecordBuffer> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> guard(mShared->lock);
    mShared->budget = budget;
    ++mShared->round;
    dropWhile(*mShared, 0, mShared->records, dropped);
}

uint64_t RecordPool::bytes() const
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    return mShared->bytes;
}

size_t RecordPool::freeCount() const
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    return mShared->free.size();
}

size_t RecordPool::recordCount() const
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    return mShared->records;
}

uint64_t RecordPool::pagesTaken() const
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    return mShared->taken / RecordBuffer::mappedSize(1);
}

void RecordPool::setBuffers(Buffers buffers) { mBuffers = buffers; }

}  // namespace zusl
