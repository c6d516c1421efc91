// zutl::Logger: the asynchronous logger. log() formats the line in the
// caller's thread ("<time> <level padded to 4> <message>\n") and queues it;
// the logger's own thread (a message pump, idle wake-up every 60000 ms,
// queue of 100 entries, the oldest dropped when full) hands each line to the
// virtual output() in queue order. No level is filtered.
//
// While the thread does not run, or once a stop was requested, log() writes
// the line to standard error instead and answers false. stop() writes out
// the queue before it ends the thread; pumpNow() (of the pump) makes the
// thread write out the queue at once and waits for it, for a fatal exit.
//
// A line longer than 1023 characters is stored as its first 1019 characters,
// "..." and a line feed. Messages are never used as a format: pass outside
// text to log(level, String) or as a "%s" argument.
//
// Any thread may call log(); output() runs only on the logger thread.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zutl_ElapsedTime.h"
#include "zutl_MessagePump.h"
#include "zutl_SmartQueueImpl.h"
#include "zutl_String.h"

namespace zutl {

enum LogType : int32_t {
    LOG_CRIT = -2,
    LOG_ERR = -1,
    LOG_WARN = 0,
    LOG_STAT = 1,
    LOG_INFO = 2,
};

// One queued line: a level and a NUL-terminated text of at most 1023
// characters in a fixed field, so queueing never allocates. The empty entry
// has level -1 and an empty text.
class LogMsgPtr {
public:
    static const unsigned int TEXT_SIZE = 1024;

    LogMsgPtr();
    // The text cut to fit: longer than 1023 characters becomes its first
    // 1019, "..." and a line feed.
    LogMsgPtr(LogType level, const std::string& text);
    LogMsgPtr(const LogMsgPtr& other);
    LogMsgPtr& operator=(const LogMsgPtr& other);
    virtual ~LogMsgPtr();

    LogType getLevel() const { return mLevel; }
    const char* getText() const { return mText; }
    bool isEmpty() const { return mText[0] == '\0'; }

    // Equal levels and byte-wise equal texts.
    bool operator==(const LogMsgPtr& other) const;
    bool operator!=(const LogMsgPtr& other) const { return !(*this == other); }

private:
    void copyText(const char* text);

    LogType mLevel;
    char mText[TEXT_SIZE];
};

// The logger's lock-guarded queue. nextValue gives the empty entry (and
// true) when the queue is empty.
class LogMsgQueue : public SmartQueueImpl<CircularQueue<LogMsgPtr>> {
public:
    bool nextValue(LogMsgPtr& out, unsigned int ms) const override;
};

typedef MessagePump<LogMsgQueue> LogMessagePump;

class Logger : public LogMessagePump {
public:
    // timeFormat: the TimeStamp::toString format of the line's time; empty
    // for lines without time. The thread is not started.
    explicit Logger(const String& timeFormat);
    ~Logger() override;

    // Logs one message; true when queued, false when it went to standard
    // error because the thread does not run or is stopping.
    bool log(LogType level, const String& message);
    // The message built printf-style from a fixed format.
    bool log(LogType level, const char* format, ...) __attribute__((__format__(__printf__, 3, 4)));

    // The line for a level and a message, without adding a line feed.
    virtual String format(const LogType& level, const String& message);
    // "CRIT", "ERR", "WARN", "STAT", "INFO", or "" for any other level.
    static String getLogTypeStr(const LogType& level);

    // Writes out the queue, then stops the thread, within the time-out.
    bool stop(const ElapsedTime& timeout) override;
    // Writes every queued line through output(); on the logger thread.
    void pump() override;

    // Writes one finished line; false leaves it queued for the next pass.
    virtual bool output(const LogType& level, const String& line) = 0;

protected:
    String mTimeFormat;
};

// The one body behind every printf-style log call that takes its arguments
// as "...": the message built from the fixed format and the arguments, after
// prefix (may be empty), to logger; log's answer. A null logger formats
// nothing and answers false.
bool logFormatted(Logger* logger, LogType level, const String& prefix, const char* format, va_list args)
    __attribute__((__format__(__printf__, 4, 0)));

}  // namespace zutl
