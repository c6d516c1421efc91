// zutl::DimArray<T, N>: an N-dimensional array of T in one flat block that it
// owns. The first index runs fastest: element (i0, i1) of a two-dimensional
// array lies at flat index i1 * size0 + i0. Every element starts at the zero
// value of T. Element access refuses indices out of range with
// zutl::Exception. Copies are deep. No locking: one thread per array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "zutl_Exception.h"

namespace zutl {

template <class T, unsigned int N>
class ConstArrayRegionItr;

template <class T, unsigned int N>
class DimArray {
    static_assert(N >= 1, "a DimArray has at least one dimension");

public:
    // One size per dimension; a size of 0 gives an array without a block.
    explicit DimArray(const std::vector<uint32_t>& sizes) : mCount(0), mData(nullptr)
    {
        if (sizes.size() != N)
            ZU_THROW_HERE("zutl::DimArray", "DimArray(...) - dimension mismatch");
        // The product is formed in 64 bits: a count that does not fit the
        // 32-bit count (or the address space) is refused, never wrapped.
        uint64_t count = 1;
        for (unsigned int d = 0; d < N; ++d) {
            mSizes[d] = sizes[d];
            count *= sizes[d];
            if (count > UINT32_MAX || count > SIZE_MAX / sizeof(T))
                ZU_THROW_HERE("zutl::DimArray", "DimArray(...) - array too large");
        }
        mCount = static_cast<uint32_t>(count);
        if (mCount > 0)
            mData = new T[mCount]();
    }

    DimArray(const DimArray& rhs) : mCount(rhs.mCount), mData(nullptr)
    {
        for (unsigned int d = 0; d < N; ++d)
            mSizes[d] = rhs.mSizes[d];
        if (mCount > 0) {
            mData = new T[mCount];
            for (uint32_t i = 0; i < mCount; ++i)
                mData[i] = rhs.mData[i];
        }
    }

    DimArray& operator=(const DimArray& rhs)
    {
        if (this != &rhs) {
            DimArray copy(rhs);
            swap(copy);
        }
        return *this;
    }

    virtual ~DimArray() { delete[] mData; }

    void swap(DimArray& other)
    {
        std::swap(mCount, other.mCount);
        std::swap(mData, other.mData);
        for (unsigned int d = 0; d < N; ++d)
            std::swap(mSizes[d], other.mSizes[d]);
    }

    // The size along dimension dim.
    uint32_t size(uint32_t dim) const
    {
        if (dim >= N)
            ZU_THROW_HERE("zutl::DimArray", "size(...) - dimention out of range");
        return mSizes[dim];
    }

    // The number of elements (the product of the sizes).
    uint32_t count() const { return mCount; }

    // The element at N indices, first index first.
    template <class... Rest>
    T& at(uint32_t first, Rest... rest)
    {
        return mData[getFlattenIndex(first, rest...)];
    }

    template <class... Rest>
    const T& at(uint32_t first, Rest... rest) const
    {
        return mData[getFlattenIndex(first, rest...)];
    }

    // The flat index of N indices, checked in order: an array without a
    // block, the first index, then each further index.
    template <class... Rest>
    uint32_t getFlattenIndex(uint32_t first, Rest... rest) const
    {
        static_assert(sizeof...(Rest) + 1 == N, "one index per dimension");
        static_assert((std::is_integral<Rest>::value && ...), "indices are integers");
        if (!mData || mCount == 0)
            ZU_THROW_HERE("zutl::DimArray", "getFlattenIndex(...) - array is null");
        if (first >= mSizes[0])
            ZU_THROW_HERE("zutl::DimArray", "getFlattenIndex(...) - index out of range");
        const uint32_t others[N] = {first, static_cast<uint32_t>(rest)...};
        uint32_t index = 0;
        for (unsigned int d = N; d-- > 1;) {
            if (others[d] >= mSizes[d])
                ZU_THROW_HERE("zutl::DimArray", "at(...) - index out of range");
            index = index * mSizes[d] + others[d];
        }
        return index * mSizes[0] + first;
    }

    // The same flat index from a vector of N indices.
    uint32_t getFlattenIndex(const std::vector<uint32_t>& indices) const
    {
        if (indices.size() != N)
            ZU_THROW_HERE("zutl::DimArray", "getFlattenIndex(...) - dimention mismatch");
        if (!mData || mCount == 0)
            ZU_THROW_HERE("zutl::DimArray", "getFlattenIndex(...) - array is null");
        uint32_t index = 0;
        for (unsigned int d = N; d-- > 0;) {
            if (indices[d] >= mSizes[d])
                ZU_THROW_HERE("zutl::DimArray", "at(...) - index out of range");
            index = index * mSizes[d] + indices[d];
        }
        return index;
    }

private:
    template <class, unsigned int>
    friend class ConstArrayRegionItr;

    // The element at a flat index below count(), for the region iterators.
    const T* elementAt(uint32_t index) const { return mData + index; }

    uint32_t mCount;
    uint32_t mSizes[N];
    T* mData;
};

}  // namespace zutl
