/*
 * Implements the tracker command family. Each factory builds a checked command of one sub-type,
 * and Remove Object also appends the object id as its only argument, which getObjectID reads back
 * from a received command. Sub-type names come from TrackerCmdStrings through nameFromTable.
 */
#include "TrackerCmd.h"

#include "ScoparaAddress.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

const char* const TrackerCmd::TrackerCmdStrings[4] = {"Query Debug Images", "Remove Object", "Lock Tracking",
                                                      "Unlock Tracking"};

TrackerCmd::TrackerCmd(const zutl::url& address, unsigned int subType) : ScoparaCmd(TYPE, subType, address)
{
    ScoparaAddress parsed;
    // ScoparaCmd has already checked the scheme; this parse also needs a camera name or a GUID, so
    // a URL naming only machine and site throws.
    if (!parsed.fromURL(address) || !parsed.isValid())
        ZU_THROW_HERE("TrackerCmd", "Invalid URL:  Camera and Machine field must be defined.");
}

TrackerCmd::TrackerCmd(const zusl::Command& command) : ScoparaCmd(command) {}

TrackerCmd::~TrackerCmd() {}

TrackerCmd TrackerCmd::queryImages(const zutl::url& address) { return TrackerCmd(address, QUERY_DEBUG_IMAGES); }

TrackerCmd TrackerCmd::removeObject(const zutl::url& address, unsigned int objectId)
{
    TrackerCmd command(address, REMOVE_OBJECT);
    *command.mArgs << zutl::Integer(static_cast<int32_t>(objectId));
    return command;
}

TrackerCmd TrackerCmd::lock(const zutl::url& address) { return TrackerCmd(address, LOCK_TRACKING); }

TrackerCmd TrackerCmd::unlock(const zutl::url& address) { return TrackerCmd(address, UNLOCK_TRACKING); }

unsigned int TrackerCmd::getObjectID() const
{
    zutl::Integer id;
    // peek leaves the argument in the stream, so repeated calls give the same id.
    mArgs->peek(id);
    return static_cast<unsigned int>(id.getValue());
}

zutl::String TrackerCmd::getCommandName() const { return "TrackerCmd"; }

zutl::String TrackerCmd::getCommandSubName(uint32_t subType) const
{
    return nameFromTable(TrackerCmdStrings, 4, subType);
}
