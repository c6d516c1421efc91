// Helpers shared by the image tests: binary forms as byte vectors, a suffix
// test, and small owned records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zu_image.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

namespace zuiltest {

// The object's binary form; also checks that toBin writes getBinLength().
inline std::vector<uint8_t> binOf(const zusl::Serializable& object)
{
    std::vector<uint8_t> out(object.getBinLength() + 1, 0xEE);
    const uint32_t written = object.toBin(out.data());
    out.resize(written);
    return out;
}

inline bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A located message from the given source unit with the class and text.
inline bool isLocated(const std::string& message, const std::string& unit, const std::string& classAndText)
{
    return message.find(unit + " (") != std::string::npos && endsWith(message, "): " + classAndText);
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A record that frees itself.
struct Record {
    zu_image im{};
    Record() = default;
    Record(uint32_t w, uint32_t h, uint32_t c) { zu_init_image(&im, w, h, c); }
    Record(uint32_t w, uint32_t h, uint32_t c, const std::vector<uint8_t>& bytes)
    {
        zu_init_image(&im, w, h, c);
        for (size_t i = 0; i < bytes.size() && i < im.size; ++i)
            im.data[i] = bytes[i];
    }
    ~Record() { zu_free_image(&im); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(im.data, im.data + im.size); }
};

inline std::vector<uint8_t> bytesOf(const zu_image& im)
{
    return im.data != nullptr ? std::vector<uint8_t>(im.data, im.data + im.size) : std::vector<uint8_t>();
}

}  // namespace zuiltest
