// The programs' client service as the loopback tests run it.
#pragma once

#include "CameraInterfaceTestUtil.h"
#include "OutputProxy.h"

namespace proxytest {

// Listens on a port the system chooses and polls every 10 ms, with the
// stream limits of the client service's own tests.
inline OutputProxy::Options fastOptions()
{
    OutputProxy::Options o;
    o.pollIntervalMs = 10;
    o.acceptPollMs = 10;
    o.server.limits = camtest::serverLimits();
    o.anyPort = true;
    return o;
}

}  // namespace proxytest
