#include "AnalyticsProgram.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "CommandLineArgs.h"
#include "Coordinator.h"
#include "KitStart.h"
#include "zutl_FileLogger.h"
#include "zuvl_Resolution.h"

namespace {

const int kLogSizeLimit = 1048576;
const unsigned int kFatalFlushMs = 1500;

// Logs the fatal text at ERR and gives the logger up to 1500 ms to write it
// out, while the caller's pass objects still live.
PassEnd fatal(zutl::Logger& logger, const char* text)
{
    logger.log(zutl::LOG_ERR, zutl::String(text));
    logger.pumpNow(kFatalFlushMs);
    fflush(stdout);
    return PassEnd{PassEnd::kFatal, text};
}

// A fatal error once the Coordinator exists. The camera and the client
// service stop first: the service's thread would otherwise still be starting
// while the line is written out, its port accepting and its "Listening" line
// following the fatal one.
PassEnd fatalStarted(Coordinator& coordinator, zutl::Logger& logger, const char* text)
{
    coordinator.stopBeforeFatal();
    return fatal(logger, text);
}

PassEnd ended(PassEnd::Kind kind) { return PassEnd{kind, nullptr}; }

}  // namespace

PassEnd runProgramPass(const char* name, NewProgramPass newPass, const CommandLineArgs& args,
                       const zutl::String& logPath, zutl::Logger& logger, uint32_t& port)
{
    SettingsMap settings;
    if (!Coordinator::loadXML(&logger, settings))
        return fatal(logger, "Unable to load settings, stopping.");
    std::unique_ptr<ProgramPass> pass = newPass();
    PassContext context(&logger, settings, zutl::String::fromEnvVarible("CS_APP_HOME"));
    zuvl::Resolution requested;
    if (const char* error = readPassSettings(*pass, context, requested))
        return fatal(logger, error);

    const zutl::String payload = alarmPayload(name);
    fillProgramKitSettings(name, logPath.c_str());

    auto portSwitch = args.mSwitches.find("port");
    if (portSwitch != args.mSwitches.end())
        port = static_cast<uint32_t>(portSwitch->second.toInt());

    Coordinator coordinator(port, &logger, payload);
    if (!coordinator.initialize(requested)) {
        if (coordinator.reloadRequested())
            return ended(PassEnd::kNextPass);
        return fatalStarted(coordinator, logger, "Unable to initialize coordinator, exiting ...");
    }

    if (const char* error = pass->configure(context))
        return fatalStarted(coordinator, logger, error);
    coordinator.setEventGracePeriod(context.gracePeriod);

    switch (coordinator.process(context.params)) {
    case Coordinator::kReload:
        return ended(PassEnd::kNextPass);
    case Coordinator::kStop:
        return ended(PassEnd::kEndRun);
    default:
        // Refused parameters: the program cannot run as configured, which
        // must not look like a clean stop.
        return ended(PassEnd::kRefused);
    }
}

zutl::String alarmPayload(const char* name)
{
    const zutl::String pad = "      ";
    return pad + "<CameraAppEventPayload>\n" + pad + "<vendorName>Corvane</vendorName>\n" + pad + "<eventName>" + name +
           "</eventName>\n" + pad + "<eventState>1</eventState>\n" + pad + "<severity>info</severity>\n" + pad +
           "<description>Corvane " + name + " App</description>\n" + pad + "</CameraAppEventPayload>" + pad;
}

zutl::String programLogPath(const char* name) { return zutl::String("/var/log/") + name + ".log"; }

int runAnalyticsProgram(const char* name, NewProgramPass newPass, int argc, const char* const* argv)
{
    // A client that goes away must not end the program.
    signal(SIGPIPE, SIG_IGN);
    // Before anything else: until then SIGUSR1 (sent by the web page's
    // settings program) would end a program that is starting.
    Coordinator::installSignalHandler();

    const CommandLineArgs args(argc, argv);
    const zutl::String logPath = programLogPath(name);
    zutl::FileLogger logger(logPath, kLogSizeLimit);
    if (!logger.isRunning())
        logger.start();

    uint32_t port = 0;
    int status = 0;
    for (;;) {
        // A stop is never cleared away: one that came at any time ends the
        // run here.
        if (Coordinator::terminateRequested())
            break;
        Coordinator::clearRequests();
        const PassEnd end = runProgramPass(name, newPass, args, logPath, logger, port);
        // Its line is written out already.
        if (end.kind == PassEnd::kFatal)
            _exit(1);
        if (end.kind == PassEnd::kNextPass)
            continue;
        status = end.kind == PassEnd::kRefused ? 1 : 0;
        break;
    }
    return status;
}
