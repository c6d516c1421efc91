// CommandLineArgs: a program's command-line switches by name.
//
// An argument that begins with "-" or "/" is a switch named by the rest of it;
// the next argument is its value unless it also begins with "-" or "/" (then,
// or when the switch is last, the value is empty). Other arguments are
// skipped, and so is an empty argument where a switch could stand; an empty
// argument right after a switch is that switch's (empty) value. A later
// occurrence of a name replaces an earlier one. Nothing is ever reported.
// Callers test mSwitches directly to tell a switch given without a value from
// an absent one. No locking.
#pragma once

#include <vector>

#include "zusl_Map.h"
#include "zutl_String.h"

class CommandLineArgs {
public:
    // From the entry function's arguments: argv[0] is the program name, the
    // rest are read by init. A count of 0 (or a null vector) reads nothing.
    CommandLineArgs(int argc, const char* const* argv);
    virtual ~CommandLineArgs();

    // Adds the switches found in args to the table, without clearing it.
    void init(const std::vector<zutl::String>& args);

    // A copy of the switch's value; empty when absent or given without one.
    zutl::String value(const zutl::String& name) const;

    // Switch name to value, names compared exactly.
    zusl::StringMap<zutl::String> mSwitches;
    // The first entry of the argument vector, unchanged.
    zutl::String mProgramName;
};
