// zusl::RecordPool: the buffers of one writer's encoded outgoing records
// (StreamData), kept and reused. A record from encode() is an ordinary
// shared record: streams queue it, send it and drop it on their own
// threads. When its last holder lets it go, its buffer comes back to the
// pool instead of the system, and a later record is encoded into it. So a
// writer whose records keep their size makes no system call for record
// buffers once the pool holds enough, and the bytes kept for records are
// those of the records alive plus the free buffers, which trim() bounds.
//
// The buffers are mapped straight from the system (RecordBuffer::mapped)
// and unmapped when the pool frees them: a freed buffer leaves the
// resident size at once, whatever sizes the records take next, so the
// process's memory follows the pool's bytes. A free buffer that fits no
// record as it is serves one of another size resized in place
// (RecordBuffer::resize): it keeps the pages it has, takes only the
// difference from the system when it grows and gives its tail back when
// it shrinks. So records whose sizes change (clients that change what they
// ask for) fault pages in about as far as the pool's bytes grow, rather
// than a whole new buffer for each new size; pagesTaken() counts the pages
// taken. (Mapped buffers that keep their size, and heap buffers, as the
// pool had before, stay for comparisons: Buffers::MappedOneSize and
// Buffers::Heap; a record that no free buffer fits gets a new one there.)
//
// Rounds: trim() ends one (a frame push: a record for each client, then
// the trim). Free buffers that take records of a size the writer will
// likely ask for again as they are, are kept from resizing: one for a size
// encoded in this round or the last (a writer's new record is queued
// before its old one is dropped, so the one it replaces is still held);
// and for a size that came back, after a round or more without it, within
// the last kRoundsKept rounds (about a second at a camera's 10 frames a
// second), as many as it had records in two rounds in a row: clients that
// switch among a few selections bring their sizes back every few rounds.
// A record that finds no other free buffer takes a new one, so the pool
// grows, within the budget, until it holds the buffers of the sizes that
// recur, and then takes no pages for them. A size that does not come back
// so soon (selections changed every few seconds) leaves its buffers to be
// resized for others two rounds after its last record, as before. Kept
// buffers are only passed over for resizing: trim frees them as any
// other. Lengths that a buffer made for one takes as it is (records with
// object lists) count as one size.
//
// Sizes, in pages of P = max(4 KiB, the system's page) bytes: a buffer
// gets room for its record and 1/64 more, rounded up to whole pages, so
// that records whose size varies a little (object lists) share buffers; a
// free buffer takes a record at most 1/32 of it and one page smaller as it
// is, and is resized to the room of any other it takes. So a buffer is
// never larger than its record's length L (or its last record's) by more
// than L/32 + P, and the pool holding records of B bytes in all in n
// buffers needs at most allowance(B, n) = B + B/32 + n * P bytes; trim
// keeps no more (see there). Each record still costs its small StreamData
// object and its share count.
//
// One thread calls encode and trim; records may die on any thread, also
// after the pool is gone (their buffers are freed then).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "zusl_NetIOStream.h"
#include "zusl_RecordBuffer.h"
#include "zusl_Serializable.h"
#include "zutl_SmartPtr.h"

namespace zusl {

class RecordPool {
public:
    // Where new buffers come from, and whether free ones are resized.
    enum class Buffers {
        Mapped,         // mapped from the system, resized for records of other sizes
        MappedOneSize,  // mapped, each keeping its size (as before resizing)
        Heap,           // from the heap, each keeping its size (as before mapping)
    };

    // What encode throws when the system gives no buffer for the record
    // (nor resizes a free one for it): std::bad_alloc, with the record's
    // length (header and payload).
    class NoBuffer : public std::bad_alloc {
    public:
        explicit NoBuffer(uint32_t length) : mLength(length) {}
        uint32_t length() const { return mLength; }
        const char* what() const noexcept override { return "no buffer for the record"; }

    private:
        uint32_t mLength;
    };

    explicit RecordPool(Buffers buffers = Buffers::Mapped);
    ~RecordPool();

    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // The object as one record: in the free buffer that fits it most
    // tightly as it is; else (Buffers::Mapped) in a free one resized to the
    // record's room, other than those kept for the sizes encoded lately
    // (see above): the smallest of them at least that large
    // (shrunk, it takes no pages), else the largest (grown, it takes the
    // fewest); else in a new one. Before a buffer is taken new or grown,
    // free buffers (those returned longest ago first) are freed while the
    // pool with it would exceed the last trim's budget's allowance (with
    // the new record counted alive), so that the pool never holds free
    // buffers beyond the allowance besides its records alive. Throws
    // zutl::Exception with NetIOStream::WRITE_ENCODE_FAILED when it cannot
    // be encoded, and NoBuffer when the system gives no buffer or does not
    // resize one (the free buffer then stays the pool's, as it was).
    zutl::ConstSmartPtr<StreamData> encode(const Serializable& object);
    // Ends a round (see above), and frees free buffers, those returned
    // longest ago first, while the pool's bytes exceed
    // allowance(budget, recordCount() + 1): the budget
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
    // The pages (of the system's size) the pool has taken from the system
    // so far (from the heap, for heap buffers): those of each new buffer
    // and what each grown one added. The encoder's copy faults them in; a
    // buffer reused or shrunk takes none.
    uint64_t pagesTaken() const;
    // New buffers from now on come from there.
    void setBuffers(Buffers buffers);

    // How many rounds back a size that came back keeps its buffers (see
    // above).
    static constexpr uint32_t kRoundsKept = 10;

    // The capacity a new buffer gets for a record of the length.
    static uint32_t roomFor(uint32_t length);
    // The pool's page P (see above).
    static uint32_t page();
    // What buffers holding records of `records` bytes in all, `buffers` of
    // them, may take: records + records / 32 + buffers * page().
    static uint64_t allowance(uint64_t records, size_t buffers);

private:
    static const uint64_t kNoBudget = ~uint64_t(0);  // before the first trim: no bound

    // The sizes remembered, at most: those seen longest ago give way (a
    // writer with more sizes in kRoundsKept rounds may resize a buffer that
    // was wanted).
    static const size_t kLengthsKept = 64;

    struct Free {
        RecordBuffer buffer;
        bool kept;  // while a buffer to resize is chosen: wanted as it is
    };
    struct Seen {
        uint32_t length;  // the last record's of the size
        uint32_t count;   // its records in its last round
        uint32_t last;    // and in the round before that, when it was the one before
        uint32_t most;    // the most of count + last, since a pause of more than kRoundsKept
        uint64_t round;   // the last round it was encoded in
        uint64_t back;    // the last round it came back in (cameBack)
        bool cameBack;
    };
    struct Shared {
        std::mutex lock;
        std::vector<Free> free;               // the longest free first
        std::array<Seen, kLengthsKept> seen;  // the records' sizes, in no order
        size_t seenCount = 0;
        uint64_t round = 0;  // trims so far
        uint64_t bytes = 0;
        uint64_t taken = 0;           // bytes newly mapped, or added by growing
        size_t records = 0;           // buffers in records alive
        uint64_t budget = kNoBudget;  // the last trim's
        bool open = true;
    };
    class Record;

    // Moves the longest free buffers into dropped while the pool's bytes
    // plus extra exceed allowance(budget, records + 1); under the lock.
    static void dropWhile(Shared& shared, uint64_t extra, size_t records, std::vector<RecordBuffer>& dropped);
    // Whether a buffer of the size takes a record of the length as it is.
    static bool fits(uint32_t size, uint32_t length);
    // The free buffer a record of the length takes (see encode), end() for
    // a new one; resize: whether it is to be resized to room. Under the
    // lock.
    std::vector<Free>::iterator choose(uint32_t length, uint32_t room, bool& resize);
    // Notes a record's length in this round; under the lock.
    static void noteLength(Shared& shared, uint32_t length);

    std::shared_ptr<Shared> mShared;
    Buffers mBuffers;
};

}  // namespace zusl
