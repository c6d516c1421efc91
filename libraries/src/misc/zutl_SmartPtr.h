// zutl::ConstSmartPtr / zutl::SmartPtr: reference-counted shared ownership of
// one heap object. All holders of an object share one separately allocated
// 32-bit count word, changed only atomically, so holders of the same object
// may be copied and dropped from several threads at once. A single holder
// object is not synchronised: do not assign to or copy from the same holder
// on two threads without a lock.
//
// The last holder runs uninitializeData() (a hook for subclasses that keep
// system objects inside the held memory), then deletes the object and the
// count word. A subclass that overrides uninitializeData() must call
// removeReference() in its own destructor, while the override is in force.
//
// Wrap a raw pointer exactly once: two holders made from the same raw
// pointer would own two counts and delete the object twice.
#pragma once

#include <cstdint>

#include "zutl_Exception.h"

namespace zutl {

template <class T>
class ConstSmartPtr {
public:
    ConstSmartPtr() : mPtr(nullptr), mCount(nullptr) {}

    // Takes ownership; a null pointer gives an empty holder without a count.
    explicit ConstSmartPtr(T* object) : mPtr(nullptr), mCount(nullptr)
    {
        if (object) {
            // The holder owns the object from here on, even when the count
            // word cannot be allocated.
            try {
                mCount = new int32_t(1);
            } catch (...) {
                delete object;
                throw;
            }
            mPtr = object;
        }
    }

    ConstSmartPtr(const ConstSmartPtr& rhs) : mPtr(nullptr), mCount(nullptr)
    {
        T* object = rhs.mPtr;
        int32_t* count = rhs.mCount;
        if (!object)
            return;
        if (__atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST) < 2)
            ZU_THROW_HERE("zutl::SmartPtr<>", "copy constructor - rhs deleted as it was being copied");
        mPtr = object;
        mCount = count;
    }

    // Takes the source's share before dropping the target's, so that p = p,
    // and node = node->next where the source lives inside the dropped
    // object, are safe.
    ConstSmartPtr& operator=(const ConstSmartPtr& rhs)
    {
        T* object = rhs.mPtr;
        int32_t* count = rhs.mCount;
        bool lost = false;
        if (object)
            lost = __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST) < 2;
        removeReference();
        if (lost)
            ZU_THROW_HERE("zutl::SmartPtr<>", "operator=() - rhs deleted as it was being copied");
        mPtr = object;
        mCount = count;
        return *this;
    }

    // The template's own hook runs here: a subclass's part is already gone.
    virtual ~ConstSmartPtr() { release(); }

    // Runs once, when the last reference goes, before the object is deleted.
    virtual void uninitializeData() {}

    // Drops this holder's reference; the holder is empty afterwards.
    virtual void removeReference() { release(); }

    // The held pointer (null for an empty holder).
    const T* get() const { return mPtr; }
    bool isNull() const { return mPtr == nullptr; }
    explicit operator bool() const { return mPtr != nullptr; }

    const T* operator->() const
    {
        if (!mPtr)
            ZU_THROW_HERE("zutl::SmartPtr<>", "operator->() - pointer is NULL!");
        return mPtr;
    }

    const T& operator*() const
    {
        if (!mPtr)
            ZU_THROW_HERE("zutl::SmartPtr<>", "operator*() - pointer is NULL!");
        return *mPtr;
    }

protected:
    T* mPtr;
    int32_t* mCount;

private:
    void release()
    {
        if (!mPtr)
            return;
        T* object = mPtr;
        int32_t* count = mCount;
        if (__atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST) != 0) {
            mPtr = nullptr;
            mCount = nullptr;
            return;
        }
        uninitializeData();
        mPtr = nullptr;
        mCount = nullptr;
        delete count;
        delete object;
    }
};

template <class T>
class SmartPtr : public ConstSmartPtr<T> {
public:
    SmartPtr() = default;
    explicit SmartPtr(T* object) : ConstSmartPtr<T>(object) {}
    SmartPtr(const SmartPtr& rhs) = default;
    SmartPtr& operator=(const SmartPtr& rhs)
    {
        ConstSmartPtr<T>::operator=(rhs);
        return *this;
    }
    ~SmartPtr() override = default;

    // Non-const access to the shared object; the holder's own constness does
    // not carry over to the object it shares.
    T* get() const { return this->mPtr; }

    T* operator->() const
    {
        if (!this->mPtr)
            ZU_THROW_HERE("zutl::SmartPtr<>", "operator->() - pointer is NULL!");
        return this->mPtr;
    }

    T& operator*() const
    {
        if (!this->mPtr)
            ZU_THROW_HERE("zutl::SmartPtr<>", "operator*() - pointer is NULL!");
        return *this->mPtr;
    }
};

}  // namespace zutl
