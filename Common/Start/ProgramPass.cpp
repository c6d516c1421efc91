/*
 * Implements the pass context's logging and frame-size lookup, and the camera-free sequence of a
 * pass. passRefusal chains readPassSettings (geometry, then resolution), the program's configure
 * and checkPipelineParams, stopping at the first fatal text. Only when all of them pass does it
 * return the first recorded warning in ignoredValue, so fatal errors outrank warnings.
 */
#include "ProgramPass.h"

#include "SettingsStart.h"

PassContext::PassContext(zutl::Logger* logger_, SettingsMap& settings_, const zutl::String& home_)
    : logger(logger_), settings(settings_), home(home_), ignoredValue(nullptr), mAsked(false)
{
}

bool PassContext::frameSize(zuvl::Resolution& size)
{
    // mAsked is set before the call, so a failing offeredSizes is not retried; it leaves mOffered
    // empty and chooseResolution then works from requested alone.
    if (!mAsked && offeredSizes) {
        mAsked = true;
        if (!offeredSizes(mOffered))
            mOffered.clear();
    }
    size = chooseResolution(mOffered, requested);
    mFrameSize = size;
    return size.isPositive();
}

void PassContext::info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zutl::logFormatted(logger, zutl::LOG_INFO, zutl::String(), format, args);
    va_end(args);
}

void PassContext::warnIgnoredValue(const char* warning)
{
    // Only the first text is kept for passRefusal, but every warning is still logged.
    if (ignoredValue == nullptr)
        ignoredValue = warning;
    if (logger != nullptr)
        logger->log(zutl::LOG_WARN, zutl::String(warning));
}

void PassContext::noteValueFlaggedLater(const char* text)
{
    if (ignoredValue == nullptr)
        ignoredValue = text;
}

ProgramPass::~ProgramPass() {}

// Default for programs without geometry keys: nothing to read and no error.
const char* ProgramPass::readGeometry(PassContext&) { return nullptr; }

const char* readPassSettings(ProgramPass& pass, PassContext& context, zuvl::Resolution& requested)
{
    if (const char* error = pass.readGeometry(context))
        return error;
    if (!readRequestedResolution(context.settings, requested))
        return kResolutionUnreadable;
    // Copied into the context only on success, so frameSize never works from an unread resolution.
    context.requested = requested;
    return nullptr;
}

const char* passRefusal(ProgramPass& pass, PassContext& context)
{
    zuvl::Resolution requested;
    if (const char* error = readPassSettings(pass, context, requested))
        return error;
    if (const char* error = pass.configure(context))
        return error;
    if (const char* refused = pipelineRefusalText(checkPipelineParams(context.params, &context.refusedModel)))
        return refused;
    return context.ignoredValue;
}
