/*
 * Collects the start-up lines with their levels, and logs them later in the order they were added.
 */
#include "ProgramSetup.h"

#include "StartupValues.h"

void ProgramSetup::echo(const char* label, const zutl::String& value)
{
    lines.emplace_back(zutl::LOG_INFO, echoLine(label, value));
}

void ProgramSetup::warn(const zutl::String& text)
{
    lines.emplace_back(zutl::LOG_WARN, text);
}

void ProgramSetup::logLines(zutl::Logger* logger) const
{
    // Without a logger the lines are kept, not dropped.
    if (logger == nullptr)
        return;
    for (const auto& line : lines)
        logger->log(line.first, line.second);
}
