/*
 * Implements the base of the camera command families. The checking constructor lets zusl::Command
 * take the URL's text first, then refuses it unless the scheme is scopara or dvc. The name getters
 * parse mURL afresh as a ScoparaAddress on each call. Families turn a sub-type into text by
 * passing their own name table to nameFromTable.
 */
#include "ScoparaCmd.h"

#include "ScoparaAddress.h"
#include "zutl_Exception.h"

ScoparaCmd::ScoparaCmd(unsigned int family, unsigned int subType, const zutl::url& address)
    : zusl::Command(zutl::String(address), family, subType)
{
    if (!validate(address))
        ZU_THROW_HERE("ScoparaCmd", "Unable to validate URL.");
}

ScoparaCmd::ScoparaCmd(const zusl::Command& command) : zusl::Command() { zusl::Command::operator=(command); }

ScoparaCmd& ScoparaCmd::operator=(const zusl::Command& command)
{
    zusl::Command::operator=(command);
    return *this;
}

ScoparaCmd::~ScoparaCmd() {}

bool ScoparaCmd::validate(const zutl::url& address)
{
    if (address.scheme.empty())
        return false;
    return address.scheme.iCompare("scopara") == 0 || address.scheme.iCompare("dvc") == 0;
}

zutl::String ScoparaCmd::getCommandString() const { return getCommandSubName(getCommandSubType()); }

zutl::String ScoparaCmd::getComandName() const { return "ScoparaCmd"; }

zutl::String ScoparaCmd::getSpyName(bool pretty) const
{
    ScoparaAddress address;
    // When fromURL reports failure the empty text is returned, never whatever was read before the
    // failure.
    if (!address.fromURL(zutl::url(mURL)))
        return zutl::String();
    return address.getSpyName(pretty);
}

zutl::String ScoparaCmd::getCameraName(bool pretty) const
{
    ScoparaAddress address;
    if (!address.fromURL(zutl::url(mURL)))
        return zutl::String();
    return address.getCameraName(pretty);
}

zutl::String ScoparaCmd::getMachineName() const
{
    ScoparaAddress address;
    if (!address.fromURL(zutl::url(mURL)))
        return zutl::String();
    return address.machineName;
}

zutl::String ScoparaCmd::nameFromTable(const char* const* table, uint32_t count, uint32_t subType) const
{
    // Sub-types count from 0: with count 4, sub-types 0 to 3 index the table and 4 goes to the
    // base.
    if (subType < count)
        return table[subType];
    return zusl::Command::getCommandSubName(subType);
}
