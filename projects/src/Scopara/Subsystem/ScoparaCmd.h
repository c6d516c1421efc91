// ScoparaCmd: base of the command families that the distributed system
// sends to a camera program, each addressed by a URL of the scheme
// "scopara" (a site, machine, camera or rule) or "dvc" (a video device). It
// is a zusl::Command with the same binary form; it adds the URL check of its
// checking constructor, the family's name for the command, and the names
// read out of the command's URL (parsed again at every call).
//
// A received command is rebuilt as a family object with the constructor
// from a zusl::Command, which takes every field (sharing the argument
// stream) without checking the URL. A value; one thread at a time.
#pragma once

#include <cstdint>

#include "zusl_Command.h"
#include "zutl_String.h"
#include "zutl_Url.h"

class ScoparaCmd : public zusl::Command {
public:
    // Throws "Unable to validate URL." when validate() refuses the URL.
    ScoparaCmd(unsigned int family, unsigned int subType, const zutl::url& address);
    // Every field of the received command; no check.
    explicit ScoparaCmd(const zusl::Command& command);
    ScoparaCmd& operator=(const zusl::Command& command);
    ~ScoparaCmd() override;

    // The scheme is "scopara" or "dvc" in any letter case.
    static bool validate(const zutl::url& address);

    // The sub-type's name alone.
    zutl::String getCommandString() const override;
    virtual zutl::String getComandName() const;
    // Names from the URL as a scopara address; empty when it is none.
    virtual zutl::String getSpyName(bool pretty) const;
    virtual zutl::String getCameraName(bool pretty) const;
    virtual zutl::String getMachineName() const;

protected:
    // The name of subType in a family's table of count names, or the
    // base's "Undefined(%d)" beyond it.
    zutl::String nameFromTable(const char* const* table, uint32_t count, uint32_t subType) const;
};
