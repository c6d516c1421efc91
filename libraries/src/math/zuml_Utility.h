// Small numeric helpers of the math library. The median lives with the
// toolkit, whose step statistics use it too; this header offers it here.
#pragma once

#include "zuml_Median.h"
