// ConnectionCmd: the connection command family (type 3004): connect to a
// camera, disconnect from it, and request processed frames (its argument
// stream then holds one FrameRequest). The programs rebuild received
// commands with the constructor from a zusl::Command and read the request
// with getFrameRequest; the builders are the client side. A value.
#pragma once

#include <cstdint>

#include "FrameRequest.h"
#include "ScoparaCmd.h"

class ConnectionCmd : public ScoparaCmd {
public:
    static constexpr unsigned int TYPE = 3004;
    enum SubType { CONNECT_CAMERA = 0, DISCONNECT_CAMERA = 1, REQUEST_FRAMES = 2 };
    static const char* const ConnectionCmdStrings[3];

    // Checks the URL as ScoparaCmd does.
    ConnectionCmd(const zutl::url& address, unsigned int subType);
    // A received command; no check.
    explicit ConnectionCmd(const zusl::Command& command);
    ~ConnectionCmd() override;
    using ScoparaCmd::operator=;

    static ConnectionCmd connect(const zutl::url& address);
    static ConnectionCmd disconnect(const zutl::url& address);
    static ConnectionCmd frameRequest(const zutl::url& address, const FrameRequest& request);

    // The request of a Request Frames command, read without consuming it;
    // throws for another sub-type or a missing or mistyped argument.
    FrameRequest getFrameRequest() const;
    // A "dvc" URL's host; else the scopara machine name.
    zutl::String getMachineName() const override;

    zutl::String getCommandName() const override;
    zutl::String getCommandSubName(uint32_t subType) const override;
};
