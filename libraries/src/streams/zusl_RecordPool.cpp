#include "zusl_RecordPool.h"

#include <utility>

#include "zutl_Exception.h"

namespace zusl {

namespace {

const uint32_t kPage = 4096;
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
            return;
        try {
            mShared->free.push_back(buffer);
        } catch (...) {
            mShared->bytes -= buffer.size();  // freed with the record instead
        }
    }

private:
    std::shared_ptr<Shared> mShared;
};

RecordPool::RecordPool() : mShared(std::make_shared<Shared>()) {}

RecordPool::~RecordPool()
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    mShared->open = false;
    mShared->free.clear();
}

uint32_t RecordPool::roomFor(uint32_t length)
{
    const uint64_t room = (static_cast<uint64_t>(length) + length / 64 + kPage - 1) / kPage * kPage;
    return room > 0xFFFFFFFFu ? length : static_cast<uint32_t>(room);
}

zutl::ConstSmartPtr<StreamData> RecordPool::encode(const Serializable& object)
{
    const uint32_t payload = object.getBinLength();
    if (payload > 0xFFFFFFFFu - kHeader)
        throw zutl::Exception(NetIOStream::WRITE_ENCODE_FAILED);
    const uint32_t length = payload + kHeader;
    Record* record = new Record(mShared);
    zutl::ConstSmartPtr<StreamData> held(record);
    {
        std::lock_guard<std::mutex> guard(mShared->lock);
        std::vector<StreamData::SmartBuffer>& free = mShared->free;
        auto best = free.end();
        for (auto it = free.begin(); it != free.end(); ++it) {
            const uint32_t size = it->size();
            if (size < length || size - length > length / 32 + kPage)
                continue;
            if (best == free.end() || size < best->size())
                best = it;
        }
        if (best != free.end()) {
            record->buffer = *best;
            free.erase(best);
        }
    }
    const uint32_t before = record->buffer.size();
    const bool encoded = record->refill(object, payload, roomFor(length));
    const uint32_t after = record->buffer.size();
    if (after != before) {
        std::lock_guard<std::mutex> guard(mShared->lock);
        mShared->bytes += after;
        mShared->bytes -= before;
    }
    if (!encoded)
        throw zutl::Exception(NetIOStream::WRITE_ENCODE_FAILED);  // the buffer goes back
    return held;
}

void RecordPool::trim(uint64_t budget)
{
    std::lock_guard<std::mutex> guard(mShared->lock);
    std::vector<StreamData::SmartBuffer>& free = mShared->free;
    size_t dropped = 0;
    while (dropped < free.size() && mShared->bytes > budget) {
        mShared->bytes -= free[dropped].size();
        free[dropped].removeReference();
        ++dropped;
    }
    free.erase(free.begin(), free.begin() + static_cast<std::ptrdiff_t>(dropped));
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

}  // namespace zusl
