// zutl::ConstSmartArray / zutl::SmartArray: reference-counted shared
// ownership of one heap array (allocated with new[]) and its element count.
// Holders of one array share a separately allocated 32-bit count word,
// changed only atomically; a single holder object is not synchronised.
// The last holder deletes the count word and the array.
//
// ConstSmartArray gives read access; SmartArray adds write access. As with
// a shared pointer, the holder's constness does not carry over to the
// elements it shares (get() on a SmartArray is a writable pointer).
#pragma once

#include <cstdint>

#include "zutl_Exception.h"

namespace zutl {

template <class T>
class ConstSmartArray {
public:
    ConstSmartArray() : mData(nullptr), mSize(0), mCount(nullptr) {}

    // n elements, contents not initialised.
    explicit ConstSmartArray(uint32_t n) : mData(nullptr), mSize(0), mCount(nullptr)
    {
        T* data = new T[n];
        try {
            mCount = new int32_t(1);
        } catch (...) {
            delete[] data;
            throw;
        }
        mData = data;
        mSize = n;
    }

    ConstSmartArray(const ConstSmartArray& rhs) : mData(nullptr), mSize(0), mCount(nullptr)
    {
        T* data = rhs.mData;
        uint32_t size = rhs.mSize;
        int32_t* count = rhs.mCount;
        if (!data)
            return;
        if (__atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST) < 2)
            ZU_THROW_HERE("zutl::SmartArray", "copy constructor - rhs deleted as it was being copied");
        mData = data;
        mSize = size;
        mCount = count;
    }

    // Takes the source's share before dropping the target's, so that
    // self-assignment and a source living inside the dropped array are safe.
    ConstSmartArray& operator=(const ConstSmartArray& rhs)
    {
        T* data = rhs.mData;
        uint32_t size = rhs.mSize;
        int32_t* count = rhs.mCount;
        bool lost = false;
        if (data)
            lost = __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST) < 2;
        removeReference();
        if (lost)
            throw Exception("ConstSmartPtr operator= - rhs deleted as it was being copied");
        if (data) {
            mData = data;
            mSize = size;
            mCount = count;
        }
        return *this;
    }

    virtual ~ConstSmartArray() { release(); }

    // The address of the first element.
    virtual const T* operator*() const
    {
        if (!mData)
            ZU_THROW_HERE("zutl::SmartArray", "operator*() - pointer is NULL!");
        return mData;
    }

    virtual const T& operator[](unsigned int i) const { return mData[checkedIndex(i)]; }

    // Drops this holder's reference; the holder is empty afterwards.
    virtual void removeReference() { release(); }

    const T* get() const { return mData; }
    bool isNull() const { return mData == nullptr; }
    explicit operator bool() const { return mData != nullptr; }
    uint32_t size() const { return mSize; }

protected:
    uint32_t checkedIndex(unsigned int i) const
    {
        if (!mData)
            ZU_THROW_HERE("zutl::SmartArray", "operator[]() - pointer is NULL!");
        if (i >= mSize)
            ZU_THROW_HERE("zutl::SmartArray", "operator[]() - index out of range!");
        return i;
    }

    T* mData;
    uint32_t mSize;
    int32_t* mCount;

private:
    void release()
    {
        if (!mData)
            return;
        T* data = mData;
        int32_t* count = mCount;
        mData = nullptr;
        mCount = nullptr;
        mSize = 0;
        if (__atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST) == 0) {
            delete count;
            delete[] data;
        }
    }
};

template <class T>
class SmartArray : public ConstSmartArray<T> {
public:
    SmartArray() = default;
    explicit SmartArray(uint32_t n) : ConstSmartArray<T>(n) {}
    SmartArray(const SmartArray& rhs) = default;
    SmartArray& operator=(const SmartArray& rhs)
    {
        ConstSmartArray<T>::operator=(rhs);
        return *this;
    }
    ~SmartArray() override = default;

    using ConstSmartArray<T>::operator*;
    using ConstSmartArray<T>::operator[];

    T* operator*()
    {
        if (!this->mData)
            ZU_THROW_HERE("zutl::SmartArray", "operator*() - pointer is NULL!");
        return this->mData;
    }

    T& operator[](unsigned int i) { return this->mData[this->checkedIndex(i)]; }

    // Writable pointer to the first element (null for an empty holder).
    T* get() const { return this->mData; }
};

}  // namespace zutl
