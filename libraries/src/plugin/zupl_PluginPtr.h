// zupl::PluginPtr<T>: the shared pointer of plug-in objects. It shares one
// count with every pointer made from it, also with the pointers to the
// object's other interfaces that supports<U> hands out, and ends the object
// with the plug-in's own release() when the last of them goes; then it closes
// the shared library the object came from, when it holds one (nothing in this
// system loads plug-in libraries, so the handle stays null). Thread rules are
// those of zutl::SmartPtr.
#pragma once

#include <dlfcn.h>

#include "zupl_Plugin.h"
#include "zutl_Exception.h"
#include "zutl_SmartPtr.h"

namespace zupl {

template <class T>
class PluginPtr : public zutl::SmartPtr<T> {
public:
    PluginPtr() : mLibrary(nullptr) {}
    // Takes ownership of a heap plug-in object.
    explicit PluginPtr(T* object) : zutl::SmartPtr<T>(object), mLibrary(nullptr) {}
    PluginPtr(const PluginPtr& rhs) : zutl::SmartPtr<T>(rhs), mLibrary(rhs.mPtr ? rhs.mLibrary : nullptr) {}

    PluginPtr& operator=(const PluginPtr& rhs)
    {
        void* library = rhs.mLibrary;  // read before our share (maybe rhs's) is dropped
        zutl::SmartPtr<T>::operator=(rhs);
        mLibrary = this->mPtr ? library : nullptr;
        return *this;
    }

    ~PluginPtr() override { removeReference(); }

    // Drops this pointer's share; the last share releases the object, then
    // closes its library.
    void removeReference() override
    {
        if (!this->mPtr)
            return;
        T* object = this->mPtr;
        int32_t* count = this->mCount;
        void* library = mLibrary;
        this->mPtr = nullptr;
        this->mCount = nullptr;
        mLibrary = nullptr;
        if (__atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST) != 0)
            return;
        delete count;
        object->release();
        if (library)
            dlclose(library);
    }

    // Asks the held object for interface iid. On success target shares this
    // pointer's count and library and holds the object's view as U; answers
    // true. Otherwise answers false and leaves target as it was. The new share
    // is taken before target's old one is dropped, so target may be this very
    // pointer (or the last holder of the object).
    template <class U>
    bool supports(const char* iid, PluginPtr<U>* target)
    {
        if (!this->mPtr)
            ZU_THROW_HERE("PluginPtr", "supports() - pointer is NULL!");
        Plugin* view = nullptr;
        if (!this->mPtr->supports(iid, &view) || !view || !target)
            return false;
        U* typed = dynamic_cast<U*>(view);
        if (!typed)
            return false;
        int32_t* count = this->mCount;
        void* library = mLibrary;
        __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST);
        target->removeReference();
        target->mPtr = typed;
        target->mCount = count;
        target->mLibrary = library;
        return true;
    }

private:
    template <class>
    friend class PluginPtr;

    void* mLibrary;
};

}  // namespace zupl
