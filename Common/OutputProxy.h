// OutputProxy: the analytics programs' client service, a CameraInterface that
// the pipeline owns. Given a port it starts one TCP server there, which
// logs "Listening on port P" once it has the port (a busy port is said once
// and tried again every accept poll), and runs the service thread; it
// answers the few commands the programs understand: Connect Camera, Request
// Frames (which makes the caller's record active with its rate and image
// selection), Query Cameras (this machine with its one camera "Embedded")
// and Query Debug Images (the seven image names the pipeline can attach);
// everything else is refused.
//
// Port 0 means no service: nothing listens, the thread never runs and the
// pipeline finds no client. A port above 65535 is refused with an ERR line
// and the program runs on without the service.
//
// Threads: the handlers run on the service thread while it holds the client
// list (the lock is recursive); Request Frames then takes the requested
// image set, always after the client list. The frame thread reaches the
// clients only through getRequestedImages and updateFrameListeners. The
// destructor stops the servers and the thread before anything else goes.
#pragma once

#include <cstdint>

#include "CameraCmd.h"
#include "CameraInterface.h"
#include "ConnectionCmd.h"
#include "TrackerCmd.h"
#include "zusl_Command.h"
#include "zusl_IOStream.h"
#include "zusl_Result.h"
#include "zusl_Set.h"
#include "zusl_StreamServer.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

class OutputProxy : public CameraInterface {
public:
    // The service's pace and the server's limits; tests make them short.
    struct Options {
        uint32_t pollIntervalMs = 100;  // service cycle
        uint32_t acceptPollMs = 100;    // the server's accept poll
        zusl::NetStreamServer::Options server;
        // Tests only: with port 0, listen on a port the system chooses
        // (read it back with getBoundPort) instead of not listening.
        bool anyPort = false;
    };
    static const uint32_t kMaxPort = 65535;

    OutputProxy(uint32_t port, zutl::Logger* logger);
    OutputProxy(uint32_t port, zutl::Logger* logger, const Options& options);
    ~OutputProxy() override;

    // Answers the three families; false for any other type.
    bool handleCommand(zusl::Command& command, const zusl::IOStream* stream, zusl::Result& result) override;
    // Stores the logger (only when it changes, so that handing the same one
    // again while the thread logs is no write).
    void setLogger(zutl::Logger* logger) override;
    virtual void handleConnectionCmd(const ConnectionCmd& command, const zusl::IOStream* stream, zusl::Result& result);
    virtual void handleCameraCmd(const CameraCmd& command, const zusl::IOStream* stream, zusl::Result& result);
    virtual void handleTrackerCmd(const TrackerCmd& command, zusl::Result& result);

    // The names a client may ask for: "Native Image" and the six debug
    // images, in ascending order.
    static const zusl::Set<zutl::String>& imageNames();

    // The port the service listens on; 0 without service (or before the
    // socket is open).
    uint16_t getBoundPort() const;

private:
    zusl::NetStreamServer* mServer;  // owned by the interface; null without service
};
