/*
 * Formats log lines in the caller's thread and queues them as fixed-size entries. The pump thread
 * peeks each entry, hands it to output(), and pops it only after output() succeeds, so a failed
 * line is tried again on the next pass. While the thread is absent or stopping, log() writes to
 * standard error instead.
 */
#include "zutl_Logger.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zu_cstring.h"
#include "zutl_TimeStamp.h"

namespace zutl {

namespace {

const unsigned int LOGGER_IDLE_MS = 60000;
const unsigned int LOGGER_CAPACITY = 100;
// A cut line keeps this many characters, then "...\n".
const size_t CUT_KEEP = LogMsgPtr::TEXT_SIZE - 5;

}  // namespace

LogMsgPtr::LogMsgPtr() : mLevel(LOG_ERR) { mText[0] = '\0'; }

LogMsgPtr::LogMsgPtr(LogType level, const std::string& text) : mLevel(level)
{
    // Example: a 1024-character text keeps its first 1019 characters, then "...\n" and the NUL,
    // which fills the 1024-byte field exactly; shorter texts are copied whole.
    if (text.size() < TEXT_SIZE) {
        copyText(text.c_str());
        return;
    }
    memcpy(mText, text.data(), CUT_KEEP);
    memcpy(mText + CUT_KEEP, "...\n", 5);
}

LogMsgPtr::LogMsgPtr(const LogMsgPtr& other) : mLevel(other.mLevel) { copyText(other.mText); }

LogMsgPtr& LogMsgPtr::operator=(const LogMsgPtr& other)
{
    if (this != &other) {
        mLevel = other.mLevel;
        copyText(other.mText);
    }
    return *this;
}

LogMsgPtr::~LogMsgPtr() {}

void LogMsgPtr::copyText(const char* text)
{
    // The length is capped at 1023, so the terminating NUL always lands inside the field.
    size_t length = strnlen(text, TEXT_SIZE - 1);
    memcpy(mText, text, length);
    mText[length] = '\0';
}

bool LogMsgPtr::operator==(const LogMsgPtr& other) const
{
    return mLevel == other.mLevel && strcmp(mText, other.mText) == 0;
}

bool LogMsgQueue::nextValue(LogMsgPtr& out, unsigned int ms) const
{
    if (!mMutex.lockExclusive(ms)) {
        return false;
    }
    // An empty queue gives the empty entry, which pump() takes as the end of its pass.
    if (!mQueue.front(out)) {
        out = LogMsgPtr();
    }
    mMutex.unlock();
    return true;
}

Logger::Logger(const String& timeFormat) : LogMessagePump(LOGGER_IDLE_MS), mTimeFormat(timeFormat)
{
    // The pump's queue starts with capacity 0; this reserve gives it its 100 entries.
    mQueue.getQueue().reserve(LOGGER_CAPACITY);
}

Logger::~Logger() {}

String Logger::getLogTypeStr(const LogType& level)
{
    switch (level) {
    case LOG_CRIT:
        return "CRIT";
    case LOG_ERR:
        return "ERR";
    case LOG_WARN:
        return "WARN";
    case LOG_STAT:
        return "STAT";
    case LOG_INFO:
        return "INFO";
    }
    return "";
}

String Logger::format(const LogType& level, const String& message)
{
    String line;
    if (!mTimeFormat.empty()) {
        line += TimeStamp::systemTime().toString(mTimeFormat);
        line += " ";
    }
    line += getLogTypeStr(level).padEnd(4, ' ');
    line += " ";
    line += message;
    return line;
}

bool Logger::log(LogType level, const String& message)
{
    // Nothing would drain the queue now, so the line goes to standard error at once and the caller
    // learns that it was not queued.
    if (isStopRequested() || !isRunning()) {
        String line = format(level, message);
        if (line.empty() || line.back() != '\n') {
            line += "\n";
        }
        fputs(line.c_str(), stderr);
        fflush(stderr);
        return false;
    }
    String text = message;
    if (text.empty() || text.back() != '\n') {
        text += "\n";
    }
    push(LogMsgPtr(level, format(level, text)));
    return true;
}

bool Logger::log(LogType level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool queued = logFormatted(this, level, String(), format, args);
    va_end(args);
    return queued;
}

bool logFormatted(Logger* logger, LogType level, const String& prefix, const char* format, va_list args)
{
    // The check comes before formatting, so the arguments are never read for a null logger.
    if (logger == nullptr)
        return false;
    const String message = String::fromVAList(format, args);
    if (prefix.empty())
        return logger->log(level, message);
    return logger->log(level, prefix + message);
}

bool Logger::stop(const ElapsedTime& timeout)
{
    const uint32_t start = zu_tickcount();
    const unsigned int total = zust::timeoutOf(timeout);
    // The flush request goes only to a running thread that is not already stopping; the flush and
    // the final stop both take their waits from the same start tick and total.
    if (isRunning() && !isStopRequested()) {
        setEvent(0, zust::remainingOf(start, total), nullptr);
    }
    return LogMessagePump::stop(zust::durationOf(zust::remainingOf(start, total)));
}

void Logger::pump()
{
    for (;;) {
        LogMsgPtr entry = peek();
        if (entry.isEmpty()) {
            return;
        }
        if (!output(entry.getLevel(), String(entry.getText()))) {
            return;
        }
        // A false pop (lock not had, or no entry) ends the pass instead of looping on the same
        // head.
        if (!pop(entry)) {
            return;
        }
    }
}

}  // namespace zutl
