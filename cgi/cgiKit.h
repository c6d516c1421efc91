// The camera kit as the snapshot and size-list programs use it: the sizes it
// offers, collected into an ordered set. Call between csdk_init and
// csdk_deinit, on the main thread.
#pragma once

#include <cstdint>

#include "zusl_Set.h"
#include "zuvl_Resolution.h"

namespace cgi {

// A kit that never answers "no more" is cut off after this many sizes.
const int kMaxOfferedSizes = 256;

// Adds every size that csdk_next_resolution delivers (a size reported twice
// is held once) that is positive (Resolution::isPositive: one that is not can
// never be set) and that fits maxWidth x maxHeight, both compared as
// unsigned numbers; 0 means no limit.
void collectResolutions(zusl::Set<zuvl::Resolution>& sizes, uint32_t maxWidth = 0, uint32_t maxHeight = 0);

}  // namespace cgi
