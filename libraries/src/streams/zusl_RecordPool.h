// zusl::RecordPool: the buffers of one writer's encoded outgoing records
// (StreamData), kept and reused. A record from encode() is an ordinary
// shared record: streams queue it, send it and drop it on their own
// threads. When its last holder lets it go, its buffer comes back to the
// pool instead of the system, and the next record of about its size is
// encoded into it. So a writer whose records keep their size makes no
// system call for record buffers once the pool holds enough, and the bytes
// kept for records are those of the records alive plus the free buffers,
// which trim() bounds.
//
// The buffers are mapped straight from the system (RecordBuffer::mapped)
// and unmapped when the pool frees them: a freed buffer leaves the
// resident size at once, whatever sizes the records take next, so the
// process's memory follows the pool's bytes (heap buffers, as the pool had
// before, stay for comparisons: Buffers::Heap).
//
// Sizes, in pages of P = max(4 KiB, the system's page) bytes: a new buffer
// has room for the record and 1/64 more, rounded up to whole pages, so that
// records whose size varies a little (object lists) share buffers; a free
// buffer takes a record at most 1/32 of it and one page smaller. So a
// buffer is never larger than its record's length L (or its last record's)
// by more than L/32 + P, and the pool holding records of B bytes in all in
// n buffers needs at most allowance(B, n) = B + B/32 + n * P bytes; trim
// keeps no more (see there). Each
// record still costs its small StreamData object and its share count.
//
// One thread calls encode and trim; records may die on any thread, also
// after the pool is gone (their buffers are freed then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zusl_NetIOStream.h"
#include "zusl_RecordBuffer.h"
#include "zusl_Serializable.h"
#include "zutl_SmartPtr.h"

namespace zusl {

class RecordPool {
public:
    // Where new buffers come from.
    enum class Buffers { Mapped, Heap };

    explicit RecordPool(Buffers buffers = Buffers::Mapped);
    ~RecordPool();

    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // The object as one record, in the free buffer that fits it most
    // tightly, else in a new one; before a new buffer is taken, free
    // buffers (those returned longest ago first) are freed while the pool
    // with it would exceed the last trim's budget's allowance (with the new
    // record counted alive), so that the pool never holds free buffers
    // beyond the allowance besides its records alive. Throws zutl::Exception
    // with NetIOStream::WRITE_ENCODE_FAILED when it cannot be encoded, and
    // std::bad_alloc when the system gives no buffer.
    zutl::ConstSmartPtr<StreamData> encode(const Serializable& object);
    // Frees free buffers, those returned longest ago first, while the
    // pool's bytes exceed allowance(budget, recordCount() + 1): the budget
    // is in record bytes (the lengths of the records that may be alive at
    // once, the next one encoded included), the pool adds its buffers' room
    // (a page for each record alive and for the next one). Buffers in
    // records alive stay, and no free one for a budget of 0. So after it
    // the pool holds at most that allowance, or its records alive when
    // they need more.
    void trim(uint64_t budget);
    // The bytes of every buffer the pool owns: in records alive and free.
    uint64_t bytes() const;
    // The free buffers.
    size_t freeCount() const;
    // The buffers in records alive.
    size_t recordCount() const;
    // New buffers from now on come from there.
    void setBuffers(Buffers buffers);

    // The capacity a new buffer gets for a record of the length.
    static uint32_t roomFor(uint32_t length);
    // The pool's page P (see above).
    static uint32_t page();
    // What buffers holding records of `records` bytes in all, `buffers` of
    // them, may take: records + records / 32 + buffers * page().
    static uint64_t allowance(uint64_t records, size_t buffers);

private:
    static const uint64_t kNoBudget = ~uint64_t(0);  // before the first trim: no bound

    struct Shared {
        std::mutex lock;
        std::vector<RecordBuffer> free;  // the longest free first
        uint64_t bytes = 0;
        size_t records = 0;           // buffers in records alive
        uint64_t budget = kNoBudget;  // the last trim's
        bool open = true;
    };
    class Record;

    // Moves the longest free buffers into dropped while the pool's bytes
    // plus extra exceed allowance(budget, records + 1); under the lock.
    static void dropWhile(Shared& shared, uint64_t extra, size_t records, std::vector<RecordBuffer>& dropped);

    std::shared_ptr<Shared> mShared;
    Buffers mBuffers;
};

}  // namespace zusl
