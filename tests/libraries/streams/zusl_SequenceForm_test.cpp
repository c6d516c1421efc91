/*
 * Runs each check on both List and Set through a typed suite, so the sequence form they share must
 * behave the same in both. Reading the form of another element type takes no bytes and empties the
 * container. An element that cannot be written makes the length, toBin, serialize and stream
 * writes all fail.
 */
#include "zusl_SequenceForm.h"

#include <gtest/gtest.h>

#include <vector>

#include "zusl_List.h"
#include "zusl_MemIOStream.h"
#include "zusl_Set.h"
#include "zusl_TestRecords.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

using zutest::binaryOf;
using zutest::kFromBinFailedText;
using zutest::raisedText;
using zutest::readFrom;

// The two containers that write and read the sequence form: what this file
// pins holds for both alike.
struct ListKind {
    template <class T>
    using Of = zusl::List<T>;
};
struct SetKind {
    template <class T>
    using Of = zusl::Set<T>;
};

template <class Kind>
class SequenceFormTest : public ::testing::Test {
};

typedef ::testing::Types<ListKind, SetKind> Kinds;
TYPED_TEST_SUITE(SequenceFormTest, Kinds);

TYPED_TEST(SequenceFormTest, FormOfAnotherElementTypeAnswersZeroWithTheContainerEmpty)
{
    typename TypeParam::template Of<zutl::String> strings;
    strings.insert(strings.end(), zutl::String("x"));
    typename TypeParam::template Of<zutl::Integer> ints;
    ints.insert(ints.end(), zutl::Integer(1));
    // The String form is refused on its element type, and readFrom answers 0 bytes taken, yet the
    // earlier element 1 is gone as well.
    EXPECT_EQ(0u, readFrom(ints, binaryOf(strings)));
    EXPECT_TRUE(ints.empty());
}

TYPED_TEST(SequenceFormTest, AnElementThatCannotBeWrittenFailsTheContainer)
{
    typename TypeParam::template Of<zutest::Unwritable> container;
    // The empty form is still 28 bytes: the 4-byte length plus the 12-byte element-type and count
    // records. A length of 0 is the failure answer.
    EXPECT_EQ(28u, container.getBinLength());
    container.insert(container.end(), zutest::Unwritable());
    EXPECT_EQ(0u, container.getBinLength());
    std::vector<uint8_t> out(64, 0xEE);
    EXPECT_EQ(kFromBinFailedText, raisedText([&] { container.toBin(out.data()); }));
    // toBin raises before writing any byte, so the 0xEE fill is untouched.
    EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), out);
    zusl::MemIOStream stream;
    EXPECT_FALSE(container.serialize(stream));
    EXPECT_EQ(2u, stream.count());  // the two Integer records stay
    zusl::MemIOStream records;
    EXPECT_THROW(records.write(container), zutl::Exception);
    // The throwing write queues nothing.
    EXPECT_TRUE(records.isEmpty());
}

}  // namespace
