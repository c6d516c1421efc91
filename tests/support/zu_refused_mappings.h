// While alive, the system refuses record buffers (zusl::RecordBuffer) of
// more than a size, new or grown, as it does under a limit of the address
// space; smaller ones are the system's own. Header-only: its users link the
// streams library.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>

#include "zusl_RecordBuffer.h"

namespace zutest {

class RefusedMappings {
public:
    explicit RefusedMappings(size_t above)
    {
        limit().store(above);
        zusl::RecordBuffer::setMapper(&mapper());
    }
    ~RefusedMappings() { zusl::RecordBuffer::setMapper(nullptr); }
    RefusedMappings(const RefusedMappings&) = delete;
    RefusedMappings& operator=(const RefusedMappings&) = delete;

private:
    static std::atomic<size_t>& limit()
    {
        static std::atomic<size_t> above(0);
        return above;
    }
    static void* map(size_t size)
    {
        return size > limit().load() ? MAP_FAILED : zusl::RecordBuffer::systemMapper().map(size);
    }
    static void* remap(void* data, size_t size, size_t newSize)
    {
        return newSize > limit().load() ? MAP_FAILED : zusl::RecordBuffer::systemMapper().remap(data, size, newSize);
    }
    static const zusl::RecordBuffer::Mapper& mapper()
    {
        static const zusl::RecordBuffer::Mapper refusing = {map, remap};
        return refusing;
    }
};

}  // namespace zutest
