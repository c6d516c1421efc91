// Walks over a rectangular region of a two-dimensional zutl::DimArray, row
// after row (second index ascending) and left to right within a row.
//
//   zutl::ConstArrayRegionItr<int, 2> it(&array, {x, y}, {w, h});
//   for (; !it.atEnd(); it.inc()) use(*it.getCurrPos());
//
// The region is clipped to the array at construction; an origin outside the
// array throws. Positions are kept as flat indices into the array, so no
// pointer past the array is ever formed; a region whose clipped width or
// height is 0 is at its end from the start. The iterator reads the array it
// was given, which must outlive it and keep its sizes. No locking.
#pragma once

#include <cstdint>
#include <vector>

#include "zutl_DimArray.h"
#include "zutl_Exception.h"

namespace zutl {

template <class T, unsigned int N>
class BaseArrayRegionItr {
    static_assert(N == 2, "region walks are defined for two dimensions");

public:
    BaseArrayRegionItr(const DimArray<T, N>* array, const std::vector<uint32_t>& origin,
                       const std::vector<uint32_t>& size)
        : mAtEnd(false), mRowEnd(0), mRegionEnd(0), mOriginIndex(0)
    {
        if (!array)
            ZU_THROW_HERE("zutl::ArrayRegionItr", "ArrayRegionItr(...) - array is NULL");
        if (size.size() != N)
            ZU_THROW_HERE("zutl::ArrayRegionItr", "ArrayRegionItr(...) - invalid geometry dimentions");
        if (origin.size() != N)
            ZU_THROW_HERE("zutl::ArrayRegionItr", "ArrayRegionItr(...) - invalid coordinate dimentions");
        mOriginIndex = array->getFlattenIndex(origin);  // throws for an origin outside
        for (unsigned int d = 0; d < N; ++d) {
            mArraySize[d] = array->size(d);
            const uint32_t room = mArraySize[d] - origin[d];
            mRegionSize[d] = size[d] < room ? size[d] : room;
        }
        mRowEnd = static_cast<uint64_t>(mOriginIndex) + mRegionSize[0];
        mRegionEnd = static_cast<uint64_t>(mOriginIndex) + static_cast<uint64_t>(mRegionSize[1]) * mArraySize[0];
        mAtEnd = mRegionSize[0] == 0 || mRegionSize[1] == 0;
    }

    virtual ~BaseArrayRegionItr() {}

    // Moves to the next element of the region, or sets the at-end flag.
    virtual void inc()
    {
        if (mAtEnd)
            return;
        uint64_t* pos = ptrCurrPos();
        *pos += 1;
        if (*pos < mRowEnd)
            return;
        *pos = *pos - mRegionSize[0] + mArraySize[0];
        if (*pos < mRegionEnd)
            mRowEnd = *pos + mRegionSize[0];
        else
            mAtEnd = true;
    }

    virtual const DimArray<T, N>* getArray() const = 0;
    // The address of the current flat index, through which inc moves it.
    virtual uint64_t* ptrCurrPos() = 0;
    // The current element, or null once the walk is over.
    virtual const T* getCurrPos() const = 0;

    bool atEnd() const { return mAtEnd; }
    // The region's extent along a dimension after clipping.
    uint32_t regionSize(unsigned int dim) const { return dim < N ? mRegionSize[dim] : 0; }

protected:
    uint32_t originIndex() const { return mOriginIndex; }

    bool mAtEnd;
    uint64_t mRowEnd;     // flat index just past the region's part of the current row
    uint64_t mRegionEnd;  // flat index of the region's first column one row below it
    uint32_t mRegionSize[N];
    uint32_t mArraySize[N];

private:
    uint32_t mOriginIndex;
};

template <class T, unsigned int N>
class ConstArrayRegionItr : public BaseArrayRegionItr<T, N> {
public:
    ConstArrayRegionItr(const DimArray<T, N>* array, const std::vector<uint32_t>& origin,
                        const std::vector<uint32_t>& size)
        : BaseArrayRegionItr<T, N>(array, origin, size), mArray(array), mPos(this->originIndex())
    {
    }

    const DimArray<T, N>* getArray() const override { return mArray; }
    uint64_t* ptrCurrPos() override { return &mPos; }
    const T* getCurrPos() const override
    {
        if (this->mAtEnd)
            return nullptr;
        return mArray->elementAt(static_cast<uint32_t>(mPos));
    }

private:
    const DimArray<T, N>* mArray;
    uint64_t mPos;
};

}  // namespace zutl
