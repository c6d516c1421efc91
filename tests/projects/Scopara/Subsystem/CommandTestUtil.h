// Helpers of the command-family tests: a suffix test and a command as the
// receiving side reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zusl_Command.h"

namespace cmdtest {

inline bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A received command: written by one side and read by the other.
inline zusl::Command received(const zusl::Command& sent)
{
    std::vector<uint8_t> b(sent.getBinLength());
    sent.toBin(b.data());
    zusl::Command c;
    c.fromBin(b.data(), static_cast<uint32_t>(b.size()));
    return c;
}

}  // namespace cmdtest
