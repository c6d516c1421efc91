// zuml::median, header-only. It belongs to the math library but the
// toolkit's step statistics use it, so it lives in the toolkit's folder and
// the math library's zuml_Utility.h offers it to imaging.
#pragma once

#include <algorithm>
#include <vector>

#include "zutl_Exception.h"

namespace zuml {

// The median of values, which are left sorted in ascending order. An even
// count gives the mean of the two middle values, formed in double precision
// and converted to T by truncation toward zero. An empty vector throws
// zutl::Exception.
template <typename T>
T median(std::vector<T>& values)
{
    if (values.empty()) {
        ZU_THROW_HERE("zuml::median", "Cannot take the median of an empty vector.");
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2 == 1)
        return values[n / 2];
    const double mean = (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) * 0.5;
    return static_cast<T>(mean);
}

}  // namespace zuml
