/*
 * Tests zutl::DimArray, an N-dimensional array stored in one flat block with the first index
 * running fastest. It also tests ConstArrayRegionItr, which walks a rectangular region of the
 * array in flat order, clipped to the array. Misuse raises exceptions whose message tails are
 * checked, and an array with a zero dimension holds no block at all.
 */
#include "zutl_ArrayRegionItr.h"
#include "zutl_DimArray.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zu_raised_text.h"

namespace {

using Array2 = zutl::DimArray<int, 2>;

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the expression and checks that the raised message ends with the tail. The message is
// produced a second time only to show it on failure, so the expression runs twice.
#define EXPECT_RAISES(expr, tail) \
    EXPECT_TRUE(endsWith(zutest::raisedText([&] { (void)(expr); }), tail)) << zutest::raisedText([&] { (void)(expr); })

TEST(DimArrayTest, FirstIndexRunsFastest)
{
    Array2 a({3, 2});
    // The flat index is x + y * width: 2 + 1 * 3 = 5, and 0 + 1 * 3 = 3.
    EXPECT_EQ(5u, a.getFlattenIndex(2, 1));
    EXPECT_EQ(3u, a.getFlattenIndex(0, 1));
    EXPECT_EQ(5u, a.getFlattenIndex(std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(3u, a.size(0));
    EXPECT_EQ(2u, a.size(1));
    EXPECT_EQ(6u, a.count());
    EXPECT_EQ(0, a.at(2, 1));
    a.at(2, 1) = 7;
    const Array2& c = a;
    EXPECT_EQ(7, c.at(2u, 1u));
}

TEST(DimArrayTest, RefusesMisuseWithItsMessages)
{
    Array2 a({3, 2});
    // The message depends on which index is bad. A bad first index raises from getFlattenIndex and
    // a bad second one from at; when both are bad, the first one is reported.
    EXPECT_RAISES(a.at(3, 0), "zutl::DimArray::getFlattenIndex(...) - index out of range");
    EXPECT_RAISES(a.at(0, 2), "zutl::DimArray::at(...) - index out of range");
    EXPECT_RAISES(a.at(3, 2), "zutl::DimArray::getFlattenIndex(...) - index out of range");
    EXPECT_RAISES(a.size(2), "zutl::DimArray::size(...) - dimention out of range");
    EXPECT_RAISES(a.getFlattenIndex(std::vector<uint32_t>{1}), "getFlattenIndex(...) - dimention mismatch");
    // The vector form checks the number of coordinates first, then reports a bad coordinate with
    // the message from at.
    EXPECT_RAISES(a.getFlattenIndex(std::vector<uint32_t>{0, 2}), "zutl::DimArray::at(...) - index out of range");
    EXPECT_RAISES(Array2({3}), "zutl::DimArray::DimArray(...) - dimension mismatch");
    // 0x10000 times 0x10000 is 2^32 cells, which the array refuses.
    EXPECT_RAISES(Array2({0x10000, 0x10000}), "zutl::DimArray::DimArray(...) - array too large");
}

TEST(DimArrayTest, EmptyArrayHasNoBlock)
{
    Array2 a({0, 4});
    EXPECT_EQ(0u, a.count());
    // With no block, even index 0,0 is refused, before its range is checked.
    EXPECT_RAISES(a.at(0, 0), "zutl::DimArray::getFlattenIndex(...) - array is null");
    EXPECT_RAISES(a.getFlattenIndex(std::vector<uint32_t>{0, 0}), "getFlattenIndex(...) - array is null");
}

TEST(DimArrayTest, CopiesAreIndependent)
{
    zutl::DimArray<bool, 2> a({2, 2});
    a.at(1, 1) = true;
    zutl::DimArray<bool, 2> b(a);
    b.at(0, 0) = true;
    EXPECT_FALSE(a.at(0, 0));
    EXPECT_TRUE(b.at(1, 1));
    a = b;
    EXPECT_TRUE(a.at(0, 0));
}

std::vector<std::pair<uint32_t, uint32_t>> walk(const Array2& a, std::vector<uint32_t> origin,
                                                std::vector<uint32_t> size)
{
    // Each cell holds its own coordinates, so the walk reports where it went.
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    zutl::ConstArrayRegionItr<int, 2> it(&a, origin, size);
    for (; !it.atEnd(); it.inc()) {
        // Each cell holds y * 100 + x, so v % 100 gives back x and v / 100 gives back y.
        const int v = *it.getCurrPos();
        seen.emplace_back(v % 100, v / 100);
    }
    EXPECT_EQ(nullptr, it.getCurrPos());
    // Calling inc at the end must not move the iterator.
    it.inc();  // stays at its end
    EXPECT_TRUE(it.atEnd());
    return seen;
}

Array2 coordinates(uint32_t w, uint32_t h)
{
    Array2 a({w, h});
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            a.at(x, y) = static_cast<int>(y * 100 + x);
    return a;
}

TEST(ArrayRegionItrTest, ClipsRegionToArray)
{
    const Array2 a = coordinates(4, 3);
    using P = std::pair<uint32_t, uint32_t>;
    const std::vector<P> expected = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
    // The 5 by 5 region starting at 1,1 is clipped by the 4 by 3 array to 3 by 2.
    EXPECT_EQ(expected, walk(a, {1, 1}, {5, 5}));
    zutl::ConstArrayRegionItr<int, 2> it(&a, {1, 1}, {5, 5});
    EXPECT_EQ(3u, it.regionSize(0));
    EXPECT_EQ(2u, it.regionSize(1));
    EXPECT_EQ(&a, it.getArray());
}

TEST(ArrayRegionItrTest, WholeArrayInFlatOrder)
{
    const Array2 a = coordinates(3, 2);
    const auto seen = walk(a, {0, 0}, {3, 2});
    ASSERT_EQ(6u, seen.size());
    // The walk visits the cells in flat-index order, one after another.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(i, a.getFlattenIndex(seen[i].first, seen[i].second));
}

TEST(ArrayRegionItrTest, RegionInLastRowAndColumnEndsInsideArray)
{
    // The region's end lies one row below the array: kept as an index, never
    // formed as a pointer (the sanitizers would object to a read there).
    const Array2 a = coordinates(4, 3);
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ((std::vector<P>{{3, 2}}), walk(a, {3, 2}, {1, 1}));
    EXPECT_EQ((std::vector<P>{{2, 1}, {3, 1}, {2, 2}, {3, 2}}), walk(a, {2, 1}, {9, 9}));
}

TEST(ArrayRegionItrTest, EmptyRegionIsAtEndAtOnce)
{
    const Array2 a = coordinates(4, 3);
    // A zero size in any dimension gives no cells.
    EXPECT_TRUE(walk(a, {1, 1}, {0, 2}).empty());
    EXPECT_TRUE(walk(a, {1, 1}, {2, 0}).empty());
}

TEST(ArrayRegionItrTest, RefusesBadGeometry)
{
    const Array2 a = coordinates(4, 3);
    using Itr = zutl::ConstArrayRegionItr<int, 2>;
    EXPECT_RAISES(Itr(nullptr, {0, 0}, {1, 1}), "zutl::ArrayRegionItr::ArrayRegionItr(...) - array is NULL");
    EXPECT_RAISES(Itr(&a, {0, 0}, {1}), "ArrayRegionItr(...) - invalid geometry dimentions");
    EXPECT_RAISES(Itr(&a, {0}, {1, 1}), "ArrayRegionItr(...) - invalid coordinate dimentions");
    // An origin of 4 lies outside an array of width 4 and is refused through the range check in
    // at.
    EXPECT_RAISES(Itr(&a, {4, 0}, {1, 1}), "zutl::DimArray::at(...) - index out of range");
    const Array2 empty({0, 0});
    // A region over an empty array is refused because the array has no block.
    EXPECT_RAISES(Itr(&empty, {0, 0}, {1, 1}), "getFlattenIndex(...) - array is null");
}

}  // namespace
