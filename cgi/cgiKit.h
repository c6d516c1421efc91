// The camera kit as the web programs use it: the sizes it offers, collected
// into an ordered set. Main thread only.
#pragma once

#include <cstdint>
#include <set>

#include "zusl_Set.h"
#include "zuvl_Resolution.h"

namespace cgi {

// A kit that never answers "no more" is cut off after this many sizes.
const int kMaxOfferedSizes = 256;

// Adds every size that csdk_next_resolution delivers (a size reported twice
// is held once) that is positive (Resolution::isPositive: one that is not can
// never be set) and that fits maxWidth x maxHeight, both compared as
// unsigned numbers; 0 means no limit.
// Call between csdk_init and csdk_deinit.
void collectResolutions(zusl::Set<zuvl::Resolution>& sizes, uint32_t maxWidth = 0, uint32_t maxHeight = 0);

// The sizes the camera offers to an analytics program, for applyConfig's
// judge of a form: starts the kit in the programs' frame mode (the sizes may
// depend on it), collects every positive size as collectResolutions does and
// stops the kit again. False, the set unchanged, when the kit does not start
// (it may be started in this process already); no callback is registered.
bool askOfferedSizes(std::set<zuvl::Resolution>& sizes);

}  // namespace cgi
