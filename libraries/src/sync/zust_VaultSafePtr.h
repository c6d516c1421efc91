// zust::Vault<T>: one value of type T shared between threads, reached only
// through safe pointers: any number of read pointers (ConstVaultSafePointer)
// at a time, or the write pointers of one thread (VaultSafePointer). A
// pointer keeps its access until it and every copy of it are destroyed or set
// to null; a request that cannot be served within its time-out (ms; 0 one
// try, 0xFFFFFFFF no limit) gives a null pointer or false. ConstVault<T> is
// the read-only face of a vault.
//
// A writer keeps the vault's recursive mutex while it waits for readers to
// leave, so waiting writers are not starved. The thread that holds write
// pointers may take more (the mutex is taken one level deeper) and read
// pointers; while one of its read pointers lives its own further write
// requests time out. A write hold belongs to its thread: write pointers are
// released in the thread that took them; read pointers in any thread.
//
// The value and its mutex may also be used directly (getValue, getMutex)
// while the caller holds the mutex through lockExclusive.
//
// Destroying a vault with pointers alive or its mutex held by another thread
// is a fault of the holder: the destructor reports it on standard error
// (destructors never throw) and then leaves the mutex and the reader event
// allocated instead of destroying a locked mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

#include "zu_cstring.h"
#include "zust_Event.h"
#include "zust_Mutex.h"
#include "zust_Timeout.h"
#include "zutl_Exception.h"

namespace zust {

template <class T>
class ConstVault;
template <class T>
class Vault;
template <class T>
class VaultSafePointer;

namespace vault_detail {

extern const char* const SAFE_PTR_PATH;
// Writes one destructor report line, naming the value type, to standard error.
void reportUnreleased(const char* vaultKind, const std::type_info& type, int32_t count) noexcept;
// Keeps the mutex and event of a vault that is destroyed while still in use
// alive for the rest of the process.
void abandon(const Mutex& mutex, const Event& event) noexcept;

// Gives one mutex level back when it goes, also when a copy of T throws.
class LevelGuard {
public:
    explicit LevelGuard(const Mutex& mutex) : mMutex(mutex) {}
    ~LevelGuard() { mMutex.unlock(); }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

private:
    const Mutex& mMutex;
};

}  // namespace vault_detail

// A read pointer; counts as one reader of its vault while it is not null.
template <class T>
class ConstVaultSafePointer {
public:
    ConstVaultSafePointer() : mVault(nullptr) {}
    ConstVaultSafePointer(const ConstVaultSafePointer& other) : mVault(nullptr) { init(other.mVault); }
    ConstVaultSafePointer& operator=(const ConstVaultSafePointer& other)
    {
        if (this != &other) {
            const Vault<T>* vault = other.mVault;
            setNULL();
            init(vault);
        }
        return *this;
    }
    virtual ~ConstVaultSafePointer() { releaseRead(); }

    // Releases the read access; the pointer is null afterwards.
    virtual void setNULL() { releaseRead(); }
    // Attaches a null pointer to a vault as one more reader.
    virtual void init(const Vault<T>* vault)
    {
        if (vault) {
            vault->mReaderCount.fetch_add(1);
        }
        mVault = vault;
    }

    bool isNull() const { return mVault == nullptr; }
    explicit operator bool() const { return mVault != nullptr; }

    const T& operator*() const
    {
        if (!mVault) {
            ZU_THROW_LOCATED(vault_detail::SAFE_PTR_PATH, 301, "ConstVaultSafePtr",
                             "operator*() - Trying to dereference a NULL.");
        }
        return mVault->mValue;
    }
    const T* operator->() const
    {
        if (!mVault) {
            ZU_THROW_LOCATED(vault_detail::SAFE_PTR_PATH, 315, "ConstVaultSafePtr",
                             "operator->() - Trying to dereference a NULL.");
        }
        return &mVault->mValue;
    }

protected:
    const Vault<T>* mVault;

private:
    void releaseRead()
    {
        if (mVault) {
            // No lock: a writer waiting for readers re-tests the count after
            // every signal, and a stored signal costs it one test at most.
            mVault->mReaderCount.fetch_sub(1);
            mVault->mReaderEvent.signal();
            mVault = nullptr;
        }
    }
};

// A write pointer; while any write pointer lives, its thread holds the mutex.
template <class T>
class VaultSafePointer : public ConstVaultSafePointer<T> {
public:
    VaultSafePointer() {}
    VaultSafePointer(const VaultSafePointer& other) : ConstVaultSafePointer<T>()
    {
        init(const_cast<Vault<T>*>(other.mVault));
    }
    VaultSafePointer& operator=(const VaultSafePointer& other)
    {
        if (this != &other) {
            Vault<T>* vault = const_cast<Vault<T>*>(other.mVault);
            setNULL();
            init(vault);
        }
        return *this;
    }
    ~VaultSafePointer() override { releaseWrite(); }

    void setNULL() override { releaseWrite(); }
    using ConstVaultSafePointer<T>::init;
    // Attaches a null pointer to a vault as one more copy of its write hold;
    // it shares the hold and takes no lock.
    virtual void init(Vault<T>* vault)
    {
        if (vault) {
            vault->mWriterCount.fetch_add(1);
        }
        this->mVault = vault;
    }

    T& operator*() const
    {
        if (!this->mVault) {
            ZU_THROW_LOCATED(vault_detail::SAFE_PTR_PATH, 454, "VaultSafePtr",
                             "operator*() - Trying to dereference a NULL.");
        }
        return const_cast<Vault<T>*>(this->mVault)->mValue;
    }
    T* operator->() const
    {
        if (!this->mVault) {
            ZU_THROW_LOCATED(vault_detail::SAFE_PTR_PATH, 466, "VaultSafePtr",
                             "operator->() - Trying to dereference a NULL.");
        }
        return &const_cast<Vault<T>*>(this->mVault)->mValue;
    }

private:
    void releaseWrite()
    {
        if (!this->mVault) {
            return;
        }
        Vault<T>* vault = const_cast<Vault<T>*>(this->mVault);
        this->mVault = nullptr;
        if (vault->mWriterCount.fetch_sub(1) == 1) {
            int32_t depth = vault->mWriteDepth;
            vault->mWriteDepth = 0;
            for (int32_t i = 0; i < depth; ++i) {
                vault->mMutex.unlock();
            }
        }
    }
};

template <class T>
class ConstVault {
public:
    virtual ~ConstVault()
    {
        const bool held = mMutex.lock(0);
        const int32_t readers = mReaderCount.load();
        if (!held || readers > 0) {
            vault_detail::reportUnreleased("ConstVault", typeid(T), readers);
            mInUse = true;
        }
        if (held) {
            mMutex.unlock();
        }
        if (mInUse) {
            vault_detail::abandon(mMutex, mReaderEvent);
        }
    }

    // True when another thread holds the mutex or any pointer is alive.
    virtual bool isLocked() const = 0;
    virtual ConstVaultSafePointer<T> getReadPtr(unsigned int ms) const = 0;
    // Copies the value under the mutex; does not wait for readers.
    virtual bool copy(T& out, unsigned int ms) const = 0;

    // The mutex that guards the value, for direct use with lockExclusive.
    const Mutex& getMutex() const { return mMutex; }
    // The value itself; only while holding getMutex().
    const T& getValue() const { return mValue; }

    ConstVault(const ConstVault&) = delete;
    ConstVault& operator=(const ConstVault&) = delete;

protected:
    explicit ConstVault(const T& value)
        : mValue(value), mReaderEvent(false, false), mMutex(false), mReaderCount(0), mInUse(false)
    {
    }

    T mValue;
    Event mReaderEvent;  // automatic reset; signalled by every reader release
    Mutex mMutex;        // recursive
    mutable std::atomic<int32_t> mReaderCount;
    bool mInUse;  // set by the destructor checks: keep the mutex and event

    friend class ConstVaultSafePointer<T>;
    friend class VaultSafePointer<T>;
};

template <class T>
class Vault : public ConstVault<T> {
public:
    explicit Vault(const T& value = T()) : ConstVault<T>(value), mWriteDepth(0), mWriterCount(0) {}

    ~Vault() override
    {
        const bool held = this->mMutex.lock(0);
        const int32_t writers = mWriterCount.load();
        if (!held || writers > 0) {
            vault_detail::reportUnreleased("Vault", typeid(T), writers);
            this->mInUse = true;
        }
        if (held) {
            this->mMutex.unlock();
        }
    }

    bool isLocked() const override
    {
        if (!this->mMutex.lock(0)) {
            return true;
        }
        const bool locked = this->mReaderCount.load() >= 1 || mWriterCount.load() > 0;
        this->mMutex.unlock();
        return locked;
    }

    ConstVaultSafePointer<T> getReadPtr(unsigned int ms) const override
    {
        ConstVaultSafePointer<T> pointer;
        if (!this->mMutex.lockExclusive(ms)) {
            return pointer;
        }
        pointer.init(this);
        this->mMutex.unlock();
        return pointer;
    }

    bool copy(T& out, unsigned int ms) const override
    {
        if (!this->mMutex.lockExclusive(ms)) {
            return false;
        }
        vault_detail::LevelGuard guard(this->mMutex);
        out = this->mValue;
        return true;
    }

    virtual VaultSafePointer<T> getWritePtr(unsigned int ms)
    {
        VaultSafePointer<T> pointer;
        if (!acquireForWriting(ms)) {
            return pointer;
        }
        ++mWriteDepth;
        pointer.init(this);
        return pointer;
    }

    // Replaces the value under the same conditions as getWritePtr.
    virtual bool assign(const T& value, unsigned int ms)
    {
        if (!acquireForWriting(ms)) {
            return false;
        }
        vault_detail::LevelGuard guard(this->mMutex);
        this->mValue = value;
        return true;
    }

    // As assign, copying the previous value into old first.
    virtual bool exchange(const T& value, T& old, unsigned int ms)
    {
        if (!acquireForWriting(ms)) {
            return false;
        }
        vault_detail::LevelGuard guard(this->mMutex);
        old = this->mValue;
        this->mValue = value;
        return true;
    }

    // Swaps the vault's value with the caller's variable.
    virtual bool exchange(T& value, unsigned int ms)
    {
        T old(value);
        if (!exchange(value, old, ms)) {
            return false;
        }
        value = old;
        return true;
    }

    using ConstVault<T>::getValue;
    // The value itself, writable; only while holding getMutex().
    T& getValue() { return this->mValue; }

private:
    // Takes the mutex and waits for the readers to leave, within one budget.
    // On failure the level taken here is given back.
    bool acquireForWriting(unsigned int ms)
    {
        const uint32_t start = zu_tickcount();
        if (!this->mMutex.lockExclusive(remainingOf(start, ms))) {
            return false;
        }
        while (this->mReaderCount.load() >= 1) {
            // A wake-up is only a hint: the count decides.
            if (!this->mReaderEvent.waitExclusive(remainingOf(start, ms))) {
                break;
            }
        }
        if (this->mReaderCount.load() >= 1) {
            this->mMutex.unlock();
            return false;
        }
        return true;
    }

    int32_t mWriteDepth;  // touched only by the thread that holds the mutex
    std::atomic<int32_t> mWriterCount;

    friend class ConstVaultSafePointer<T>;
    friend class VaultSafePointer<T>;
};

}  // namespace zust
