// zusl::RecordBuffer: the bytes of one encoded record (StreamData), owned
// by one holder at a time (moved, never copied). Either from the heap
// (new[]), as a record encoded on its own gets, or mapped straight from the
// system (mmap), as the record pool's buffers are: a mapped buffer goes
// back to the system (munmap) the moment it is freed, so its pages leave
// the resident size at once, whatever size the next buffer has, and the
// heap never holds them (glibc keeps freed heap pages, and serves large
// blocks from its heap once one mapped block was freed).
//
// A mapped buffer's size is a whole number of pages, and it can be resized
// in place (mremap): it keeps the pages it has, takes only the difference
// from the system when it grows and gives its tail back when it shrinks, so
// a buffer freed by one record serves a record of another size without
// faulting its pages in again. Memory mapped here is not tracked by
// AddressSanitizer as heap blocks are: under it, the bytes past what a
// record uses are poisoned while the record is written (see StreamData), so
// that an overrun still shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zusl {

class RecordBuffer {
public:
    RecordBuffer() = default;
    RecordBuffer(RecordBuffer&& other) noexcept;
    RecordBuffer& operator=(RecordBuffer&& other) noexcept;
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    ~RecordBuffer();

    // n bytes from the heap; throws std::bad_alloc.
    static RecordBuffer heap(uint32_t n);
    // n bytes rounded up to whole pages, mapped from the system; throws
    // std::bad_alloc when the system gives none.
    static RecordBuffer mapped(uint32_t n);
    // The size mapped(n) gets.
    static uint32_t mappedSize(uint32_t n);
    // A mapped buffer resized to mappedSize(n), possibly at another address;
    // its first bytes stay as they were. Throws std::bad_alloc when the
    // system gives no room to grow (the buffer unchanged then). Only for a
    // buffer no one reads meanwhile; a heap buffer stays as it is.
    void resize(uint32_t n);

    unsigned char* get() const { return mData; }
    uint32_t size() const { return mSize; }
    bool isNull() const { return mData == nullptr; }
    bool isMapped() const { return mMapped; }
    // Frees the bytes (back to the system when mapped); null afterwards.
    void reset();
    // Under AddressSanitizer: makes the first n bytes addressable and the
    // rest not (nothing otherwise).
    void limitTo(uint32_t n) const;

    // The bytes of every mapped buffer alive in the process now.
    static uint64_t mappedBytes();
    // The buffers mapped in the process so far (each one system call).
    static uint64_t mappings();

    // The system calls that map and resize buffers (unmapping is always the
    // system's), replaceable so that a test can make the system refuse a
    // mapping. Each answers MAP_FAILED when it gives none.
    struct Mapper {
        void* (*map)(size_t size);
        void* (*remap)(void* data, size_t size, size_t newSize);
    };
    // The system's own: mmap and mremap (which may move the buffer).
    static const Mapper& systemMapper();
    // From now on (nullptr: the system's); the mapper must outlive its use.
    static void setMapper(const Mapper* mapper);

private:
    unsigned char* mData = nullptr;
    uint32_t mSize = 0;
    bool mMapped = false;
};

}  // namespace zusl
