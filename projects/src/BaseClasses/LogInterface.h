// LogInterface: the small base of the classes that log through a
// zutl::Logger they are handed (the coordinator, the pipeline, the client
// service). It holds the logger pointer, which it does not own; null until
// set, and log() does nothing while it is null.
//
// It is only ever a base: the destructor is protected and not virtual, so
// no one can delete an object through this type and the object stays free of
// a second destructor slot. setLogger and log are virtual so that a derived
// class can pass the logger on to its parts.
//
// The pointer is a plain member: set it before other threads log through
// the object (or from the thread that logs).
#pragma once

#include "zutl_Logger.h"
#include "zutl_String.h"

class LogInterface {
public:
    // Stores the logger (null: log nothing).
    virtual void setLogger(zutl::Logger* logger);
    // Hands the line to the logger when one is set.
    virtual void log(zutl::LogType level, const zutl::String& text);

protected:
    ~LogInterface() = default;

    zutl::Logger* mLogger = nullptr;
};
