#include "zust_VaultSafePtr.h"

#include <cxxabi.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

namespace zust {
namespace vault_detail {

const char* const SAFE_PTR_PATH = "../../../../../libraries/src/sync/zust_VaultSafePtr";

namespace {

// Handles kept alive on purpose. The list stays reachable from this global,
// so leak checkers do not count what it holds.
struct Abandoned {
    Abandoned(const Mutex& m, const Event& e) : mutex(m), event(e), next(nullptr) {}
    Mutex mutex;
    Event event;
    Abandoned* next;
};

std::atomic<Abandoned*> gAbandoned(nullptr);

}  // namespace

void reportUnreleased(const char* vaultKind, const std::type_info& type, int32_t count) noexcept
{
    int status = -1;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const char* name = (status == 0 && demangled) ? demangled : type.name();
    fprintf(stderr, "~%s<%s> - Not all locks released (%d) before deleting vault.\n", vaultKind, name,
            static_cast<int>(count));
    fflush(stderr);
    free(demangled);
}

void abandon(const Mutex& mutex, const Event& event) noexcept
{
    Abandoned* node = nullptr;
    try {
        node = new Abandoned(mutex, event);
    } catch (...) {
        return;
    }
    node->next = gAbandoned.load();
    while (!gAbandoned.compare_exchange_weak(node->next, node)) {
    }
}

}  // namespace vault_detail
}  // namespace zust
