// The property every binary reader is held to by the fuzz targets: an
// accepted input writes back exactly getBinLength() bytes, and that written
// form reads back to a value that writes the same bytes again. A refusal
// (a zutl::Exception) is sound; other exceptions escape to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zutl_Exception.h"

namespace zufuzz {

inline uint32_t clampLength(size_t size) { return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size); }

// Writes value (a record that has just accepted some input) and checks the
// written form as above; null when it holds.
// exact: the re-read value must write the same bytes again. Records that
// carry tracked objects are checked without it: an object's form holds the
// span of its whole track but, for a static object or a track sent node by
// node, only the newest node, so reading such a form back gives a shorter
// span by design.
template <class T>
const char* checkWrittenForm(const T& value, bool exact = true)
{
    const uint32_t measured = value.getBinLength();
    const uint32_t kGuard = 16;
    std::vector<uint8_t> out(static_cast<size_t>(measured) + kGuard, 0xA5);
    const uint32_t written = value.toBin(out.data());
    if (written != measured)
        return "toBin wrote other than getBinLength";
    for (uint32_t i = 0; i < kGuard; ++i) {
        if (out[measured + i] != 0xA5)
            return "toBin wrote past getBinLength";
    }

    T again;
    uint32_t reread = 0;
    try {
        reread = again.fromBin(out.data(), written);
    } catch (const zutl::Exception&) {
        return "a written form was refused when read back";
    }
    if (reread != written)
        return "a written form read back with another length";
    if (!exact)
        return nullptr;
    std::vector<uint8_t> second(static_cast<size_t>(again.getBinLength()) + kGuard, 0xA5);
    const uint32_t written2 = again.toBin(second.data());
    if (written2 != written || memcmp(second.data(), out.data(), written) != 0)
        return "a written form does not read back to itself";
    return nullptr;
}

// Reads T from the input; when it was accepted, checks its written form.
template <class T, bool exact = true>
const char* readRecord(const uint8_t* data, size_t size)
{
    const uint32_t length = clampLength(size);
    T value;
    uint32_t used = 0;
    try {
        used = value.fromBin(data, length);
    } catch (const zutl::Exception&) {
        return nullptr;  // refused
    }
    if (used > length)
        return "fromBin answered more bytes than it was given";
    if (used == 0)
        return nullptr;  // refused without an exception (memory, element type)
    return checkWrittenForm(value, exact);
}

}  // namespace zufuzz
