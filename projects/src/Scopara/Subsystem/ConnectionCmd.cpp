/*
 * Builds and reads the three connection commands on top of ScoparaCmd, which carries the sub-type,
 * the target URL and the argument stream. Before constructing, connect requires a host and a dvc
 * or scopara scheme, and a scopara URL must also parse to a valid address; disconnect checks dvc
 * by its host and any other URL by the scopara parse. Only Request Frames carries an argument, a
 * FrameRequest streamed into mArgs, which getFrameRequest reads back.
 */
#include "ConnectionCmd.h"

#include "ScoparaAddress.h"
#include "zutl_Exception.h"

// Indexed by SubType, so the order must match the enum values 0 to 2.
const char* const ConnectionCmd::ConnectionCmdStrings[3] = {"Connect Camera", "Disconnect Camera", "Request Frames"};

ConnectionCmd::ConnectionCmd(const zutl::url& address, unsigned int subType) : ScoparaCmd(TYPE, subType, address) {}

ConnectionCmd::ConnectionCmd(const zusl::Command& command) : ScoparaCmd(command) {}

ConnectionCmd::~ConnectionCmd() {}

namespace {

// Valid means the URL parses as a scopara address that names a camera or carries a GUID.
bool isValidScoparaURL(const zutl::url& address)
{
    ScoparaAddress parsed;
    return parsed.fromURL(address) && parsed.isValid();
}

}  // namespace

ConnectionCmd ConnectionCmd::connect(const zutl::url& address)
{
    // The host check applies to both schemes before the scopara address check.
    if (address.host.empty() || (address.scheme != "dvc" && address.scheme != "scopara"))
        ZU_THROW_HERE("ConnectionCmd",
                      "Invalid Video URL:  Domain must be specified and scheme must be DVC or SCOPARA");
    if (address.scheme == "scopara" && !isValidScoparaURL(address))
        ZU_THROW_HERE("ConnectionCmd", "Invalid Camera URL:  Machine and Camera must be set.");
    return ConnectionCmd(address, CONNECT_CAMERA);
}

ConnectionCmd ConnectionCmd::disconnect(const zutl::url& address)
{
    // Any scheme other than dvc goes to the scopara parse, whose scheme check rejects it.
    if (address.scheme == "dvc") {
        if (address.host.empty())
            ZU_THROW_HERE("ConnectionCmd", "Invalid Video URL:  Domain cannot be empty.");
    } else if (!isValidScoparaURL(address)) {
        ZU_THROW_HERE("ConnectionCmd", "Invalid Video  URL:  Machine and Camera must be set.");
    }
    return ConnectionCmd(address, DISCONNECT_CAMERA);
}

ConnectionCmd ConnectionCmd::frameRequest(const zutl::url& address, const FrameRequest& request)
{
    // Unlike connect and disconnect, this builder checks nothing about the URL.
    ConnectionCmd command(address, REQUEST_FRAMES);
    *command.mArgs << request;
    return command;
}

FrameRequest ConnectionCmd::getFrameRequest() const
{
    // The sub-type is checked first, so the stream of any other command is never read.
    if (getCommandSubType() != REQUEST_FRAMES)
        ZU_THROW_HERE("ConnectionCmd", "getFrameRequest() - only usable on a FrameRequest Command");
    FrameRequest request;
    mArgs->peek(request);
    return request;
}

zutl::String ConnectionCmd::getMachineName() const
{
    const zutl::url address(mURL);
    // For dvc the machine is the host; for any other scheme the base class answers.
    if (address.scheme == "dvc")
        return address.host;
    return ScoparaCmd::getMachineName();
}

zutl::String ConnectionCmd::getCommandName() const { return "ConnectionCmd"; }

zutl::String ConnectionCmd::getCommandSubName(uint32_t subType) const
{
    // The count 3 must change along with the table if a sub-type is added.
    return nameFromTable(ConnectionCmdStrings, 3, subType);
}
