// zusl::RecordPool: the buffers of one writer's encoded outgoing records
// (StreamData), kept and reused. A record from encode() is an ordinary
// shared record: streams queue it, send it and drop it on their own
// threads. When its last holder lets it go, its buffer comes back to the
// pool instead of the heap, and the next record of about its size is
// encoded into it. So a writer whose records keep their size allocates no
// record buffer once the pool holds enough, the heap never sees the
// buffers come and go, and the bytes kept for records are those of the
// records alive plus the free buffers, which trim() bounds.
//
// A new buffer has room for the record and 1/64 more, rounded up to 4 KiB,
// so that records whose size varies a little (object lists) share buffers;
// a free buffer takes a record at most 1/32 of it (and 4 KiB) smaller, so a
// record's buffer is never much larger than the record, and the bytes that
// queues bound by their records' lengths bound the buffers too. Each record
// still costs its small StreamData object and its share count.
//
// One thread calls encode and trim; records may die on any thread, also
// after the pool is gone (their buffers are freed then).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zusl_NetIOStream.h"
#include "zusl_Serializable.h"
#include "zutl_SmartPtr.h"

namespace zusl {

class RecordPool {
public:
    RecordPool();
    ~RecordPool();

    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // The object as one record, in the free buffer that fits it most
    // tightly, else in a new one. Throws zutl::Exception with
    // NetIOStream::WRITE_ENCODE_FAILED when it cannot be encoded.
    zutl::ConstSmartPtr<StreamData> encode(const Serializable& object);
    // Frees free buffers, those returned longest ago first, while the
    // pool's bytes exceed the budget.
    void trim(uint64_t budget);
    // The bytes of every buffer the pool owns: in records alive and free.
    uint64_t bytes() const;
    // The free buffers.
    size_t freeCount() const;

    // The capacity a new buffer gets for a record of the length.
    static uint32_t roomFor(uint32_t length);

private:
    struct Shared {
        std::mutex lock;
        std::vector<StreamData::SmartBuffer> free;  // the longest free first
        uint64_t bytes = 0;
        bool open = true;
    };
    class Record;

    std::shared_ptr<Shared> mShared;
};

}  // namespace zusl
