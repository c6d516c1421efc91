/*
 * Stores the borrowed logger and forwards each line only while one is set.
 */
#include "LogInterface.h"

void LogInterface::setLogger(zutl::Logger* logger) { mLogger = logger; }

void LogInterface::log(zutl::LogType level, const zutl::String& text)
{
    if (mLogger != nullptr)
        mLogger->log(level, text);
}
