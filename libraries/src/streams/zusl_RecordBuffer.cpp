/*
 * Owns the bytes of one record, taken either with new[] or as a private anonymous mapping and
 * freed the same way. Mapped buffers are rounded to whole pages and can be resized in place with
 * mremap. Atomic counters keep process-wide totals of mapped bytes and mappings. The map and remap
 * calls go through a replaceable pair of function pointers. Under AddressSanitizer, mapped memory
 * is unpoisoned before it is remapped or unmapped, and limitTo poisons the tail past a record.
 */
#include "zusl_RecordBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZU_RECORD_BUFFER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZU_RECORD_BUFFER_ASAN 1
#endif
#ifdef ZU_RECORD_BUFFER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zusl {

namespace {

// gMappedBytes grows on map and on growth and shrinks on shrink and unmap, so it is the live
// total. gMappings only grows, by one per map; remaps are not counted.
std::atomic<uint64_t> gMappedBytes(0);
std::atomic<uint64_t> gMappings(0);

void* systemMap(size_t size)
{
    return ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

void* systemRemap(void* data, size_t size, size_t newSize) { return ::mremap(data, size, newSize, MREMAP_MAYMOVE); }

const RecordBuffer::Mapper kSystemMapper = {systemMap, systemRemap};
// Atomic, so a pointer stored by setMapper is read whole by mapped and resize on other threads.
std::atomic<const RecordBuffer::Mapper*> gMapper(&kSystemMapper);

uint64_t pageSize()
{
    static const uint64_t page = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        // Falls back to 4096 when sysconf reports no page size.
        return n > 0 ? static_cast<uint64_t>(n) : 4096u;
    }();
    return page;
}

void unpoison(const unsigned char* data, uint32_t n)
{
#ifdef ZU_RECORD_BUFFER_ASAN
    ASAN_UNPOISON_MEMORY_REGION(data, n);
#else
    (void)data;
    (void)n;
#endif
}

}  // namespace

RecordBuffer::RecordBuffer(RecordBuffer&& other) noexcept
    : mData(other.mData), mSize(other.mSize), mMapped(other.mMapped)
{
    other.mData = nullptr;
    other.mSize = 0;
    other.mMapped = false;
}

RecordBuffer& RecordBuffer::operator=(RecordBuffer&& other) noexcept
{
    if (this != &other) {
        // The buffer held now is freed before the other's is taken; the self-check keeps a
        // self-move from freeing the bytes it would then keep.
        reset();
        mData = other.mData;
        mSize = other.mSize;
        mMapped = other.mMapped;
        other.mData = nullptr;
        other.mSize = 0;
        other.mMapped = false;
    }
    return *this;
}

RecordBuffer::~RecordBuffer() { reset(); }

RecordBuffer RecordBuffer::heap(uint32_t n)
{
    RecordBuffer buffer;
    buffer.mData = new unsigned char[n];
    buffer.mSize = n;
    return buffer;
}

uint32_t RecordBuffer::mappedSize(uint32_t n)
{
    const uint64_t page = pageSize();
    // Computed in 64 bits so large n cannot wrap. With a 4096-byte page, n = 5000 gives (5000 +
    // 4095) / 4096 * 4096 = 8192, and n = 0 is treated as 1, giving 4096. A result above 32 bits
    // throws.
    const uint64_t size = (static_cast<uint64_t>(n == 0 ? 1 : n) + page - 1) / page * page;
    if (size > 0xFFFFFFFFu)
        throw std::bad_alloc();
    return static_cast<uint32_t>(size);
}

RecordBuffer RecordBuffer::mapped(uint32_t n)
{
    const uint32_t size = mappedSize(n);
    void* data = gMapper.load()->map(size);
    // Failure is MAP_FAILED, not null; the counters change only after success.
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    RecordBuffer buffer;
    buffer.mData = static_cast<unsigned char*>(data);
    buffer.mSize = size;
    buffer.mMapped = true;
    gMappedBytes.fetch_add(size);
    gMappings.fetch_add(1);
    return buffer;
}

void RecordBuffer::resize(uint32_t n)
{
    const uint32_t size = mappedSize(n);
    // Heap and null buffers are never resized, and a size that rounds to the current one needs no
    // call.
    if (!mMapped || size == mSize)
        return;
    // The shadow left behind (the tail given back, or the old place when the
    // pages move) must be clean for later mappings there.
    unpoison(mData, mSize);
    void* data = gMapper.load()->remap(mData, mSize, size);
    // On failure the fields are untouched, so the buffer still owns its old pages.
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    // Only the difference is added or subtracted, so mappedBytes keeps matching the live mappings.
    if (size > mSize)
        gMappedBytes.fetch_add(size - mSize);
    else
        gMappedBytes.fetch_sub(mSize - size);
    mData = static_cast<unsigned char*>(data);
    mSize = size;
    // The whole new range starts addressable until limitTo narrows it.
    unpoison(mData, mSize);
}

void RecordBuffer::reset()
{
    if (mData == nullptr)
        return;
    if (mMapped) {
        // The shadow of a later mapping at this address must start clean.
        unpoison(mData, mSize);
        ::munmap(mData, mSize);
        // The mapping count is not decremented; it counts maps made so far.
        gMappedBytes.fetch_sub(mSize);
    } else {
        delete[] mData;
    }
    // Left null, so a later reset or the destructor does nothing.
    mData = nullptr;
    mSize = 0;
    mMapped = false;
}

void RecordBuffer::limitTo(uint32_t n) const
{
#ifdef ZU_RECORD_BUFFER_ASAN
    if (mData == nullptr || !mMapped)
        return;  // a heap block is tracked as it is
    // Clamping keeps mSize - n from wrapping below zero.
    if (n > mSize)
        n = mSize;
    ASAN_UNPOISON_MEMORY_REGION(mData, n);
    ASAN_POISON_MEMORY_REGION(mData + n, mSize - n);
#else
    (void)n;
#endif
}

uint64_t RecordBuffer::mappedBytes() { return gMappedBytes.load(); }

uint64_t RecordBuffer::mappings() { return gMappings.load(); }

const RecordBuffer::Mapper& RecordBuffer::systemMapper() { return kSystemMapper; }

// Passing nullptr restores the system mapper.
void RecordBuffer::setMapper(const Mapper* mapper) { gMapper.store(mapper != nullptr ? mapper : &kSystemMapper); }

}  // namespace zusl
