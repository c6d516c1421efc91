// The bytes of a rule holder against its golden file, and the holder that
// those bytes read back into writing the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_test_support.h"

namespace zutest {

inline void expectHolderBytes(const std::string& golden, const EventSpyFactory& holder)
{
    const std::vector<uint8_t> bytes = binaryOf(holder);
    ZU_EXPECT_GOLDEN(golden, bytes);
    EventSpyFactory back;
    EXPECT_EQ(bytes.size(), readFrom(back, bytes));
    EXPECT_EQ(bytes, binaryOf(back));
}

}  // namespace zutest
