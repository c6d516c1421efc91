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
            mShared->free.push_back(std::move(buffer));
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
    std::vector<RecordBuffer> dropped;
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
            dropped.push_back(std::move(shared.free[n]));  // unmoved when it throws
            shared.bytes -= dropped.back().size();
            ++n;
        }
    } catch (...) {
        // No room to carry them out of the lock: the rest stays free.
    }
    shared.free.erase(shared.free.begin(), shared.free.begin() + static_cast<std::ptrdiff_t>(n));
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
    {
        std::lock_guard<std::mutex> guard(mShared->lock);
        std::vector<RecordBuffer>& free = mShared->free;
        auto best = free.end();
        for (auto it = free.begin(); it != free.end(); ++it) {
            const uint32_t size = it->size();
            if (size < length || size - length > length / 32 + page())
                continue;
            if (best == free.end() || size < best->size())
                best = it;
        }
        if (best != free.end()) {
            record->buffer = std::move(*best);
            free.erase(best);
            ++mShared->records;
        } else {
            dropWhile(*mShared, room, mShared->records + 1, dropped);
        }
    }
    if (record->buffer.isNull()) {
        dropped.clear();
        RecordBuffer buffer = mBuffers == Buffers::Mapped ? RecordBuffer::mapped(room) : RecordBuffer::heap(room);
        std::lock_guard<std::mutex> guard(mShared->lock);
        mShared->bytes += buffer.size();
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

void RecordPool::setBuffers(Buffers buffers) { mBuffers = buffers; }

}  // namespace zusl
