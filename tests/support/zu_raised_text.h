// The text of the zutl::Exception that a call raises, for the tests that pin
// the messages of failures.
#pragma once

#include <string>

#include "zutl_Exception.h"

namespace zutest {

// What raisedText answers when the call raises nothing.
inline const char* const kNothingRaised = "(nothing raised)";

// Runs f and answers the what() text of the zutl::Exception it raised, or
// kNothingRaised. Any other exception passes through and fails the test.
template <class F>
std::string raisedText(F f)
{
    try {
        f();
    } catch (const zutl::Exception& e) {
        return e.what();
    }
    return kNothingRaised;
}

}  // namespace zutest
