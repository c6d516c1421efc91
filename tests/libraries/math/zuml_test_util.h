// Helpers shared by the histogram tests: the text of a thrown exception, an
// object's binary form and little-endian words for hand-made forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zusl_Serializable.h"
#include "zutl_Exception.h"

namespace zumltest {

// The message of the zutl::Exception that fn throws, or "<no throw>".
inline std::string thrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const zutl::Exception& e) {
        return e.what();
    }
    return "<no throw>";
}

// The object's binary form; also checks that toBin writes getBinLength().
inline std::vector<uint8_t> binOf(const zusl::Serializable& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace zumltest
