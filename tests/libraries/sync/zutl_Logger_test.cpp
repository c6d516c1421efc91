/*
 * Tests check the Logger's line format, its queue and its thread, and the FileLogger's writing to
 * standard output and to a file kept under a size limit. MemoryLogger keeps each formatted line in
 * a vector under a mutex, so a test can compare the lines once pumpNow, stop or the destructor has
 * written out the queue. Its onTimer, which the tests reach through setEvent, can block the logger
 * thread on an event so that lines pile up. FileLoggerTest gives each test a fresh temporary
 * folder and removes it afterwards. The FIFO tests run the logger through logThreeLines on a
 * thread under a deadline, so a logger stuck opening its path fails the test instead of hanging
 * it.
 */
#include "zutl_FileLogger.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zu_bounded_call.h"
#include "zu_program_home.h"
#include "zu_test_support.h"
#include "zust_sync_test_util.h"
#include "zutl_LogicClock.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

namespace {

// The time limit handed to stop() throughout this file; it is far above what a stop takes, so only
// a stuck logger thread runs into it.
const zutl::ElapsedTime FIFTEEN_SECONDS(static_cast<int64_t>(15000));

// The wall clock reading of a local date and time with milliseconds.
int64_t localWallMs(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // Zeroing the struct leaves every field not set below at zero, so mktime reads nothing left
    // over from the stack.
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative tm_isdst lets mktime decide whether daylight saving applies on that date, so the
    // result is the local time as written in either season.
    fields.tm_isdst = -1;
    // mktime answers whole seconds; for 14:03:07 and ms 45 the answer is those seconds times 1000,
    // plus 45.
    return static_cast<int64_t>(mktime(&fields)) * 1000 + ms;
}

std::string readText(const std::string& path)
{
    // Read in binary so the bytes come back exactly as written; if the file cannot be opened
    // nothing is streamed and the answer is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    // getline drops each line feed, and a trailing line feed makes no extra empty line: "a\nb\n"
    // gives {"a", "b"}, and empty text gives no lines.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Each search resumes after the whole match, so matches never overlap: "aaaa" holds "aa"
    // twice, not three times.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The WARN line, without its time, that says a log path is not written.
std::string notRegularNotice(const std::string& path)
{
    // The leading space and the closing line feed make the text match only after a time stamp and
    // only as a whole line of the captured output.
    return " WARN Log file " + path + " is not a regular file: logging to standard output only.\n";
}

// Generous for a logger to start, write a few lines and stop, under the
// emulator and the sanitizers too; a logger blocked on its file never ends.
const int kPromptMs = 10000;

// Starts a logger on path with the limit, logs "first", "second" and
// "third", writing out the queue after each and then calling after() with the
// line's index, and stops it; all on a thread under the deadline, after which
// the path and alsoRelease are released as FIFOs. Answers standard output.
std::string logThreeLines(
    const std::string& path, int sizeLimit, const std::function<void(int)>& after = [](int) {},
    std::vector<std::string> alsoRelease = {})
{
    // alsoRelease is taken by value, so adding the path here leaves the caller's vector unchanged.
    alsoRelease.push_back(path);
    // Capturing begins before the logger exists, so its notices and its lines all end up in the
    // answer.
    testing::internal::CaptureStdout();
    zutest::endsWithin(kPromptMs, alsoRelease, [&] {
        // The logger is built, started and stopped inside the bounded call, so a logger that
        // blocks at any of these steps is caught by the deadline; an ASSERT failing here leaves
        // only the lambda.
        zutl::FileLogger logger(path, sizeLimit);
        ASSERT_TRUE(logger.start());
        const char* const lines[] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(logger.log(zutl::LOG_INFO, zutl::String(lines[i])));
            // Writing out the queue after each line means each line has reached the path before
            // after(i) runs, so a test can change the path between two lines and know which lines
            // saw which file.
            EXPECT_TRUE(logger.pumpNow(5000)) << lines[i];
            EXPECT_TRUE(logger.isRunning()) << lines[i];
            after(i);
        }
        EXPECT_TRUE(logger.stop(FIFTEEN_SECONDS));
    });
    return testing::internal::GetCapturedStdout();
}

// The three lines, in order.
void expectThreeLines(const std::string& out)
{
    // find answers npos, the largest size_t, for a missing line, so the single condition below
    // fails if any line is missing or out of order: a missing first makes first < second false, a
    // missing second makes second < third false.
    const size_t first = out.find(" INFO first\n");
    const size_t second = out.find(" INFO second\n");
    const size_t third = out.find(" INFO third\n");
    EXPECT_TRUE(first < second && second < third && third != std::string::npos) << out;
}

// A logger without time text that keeps its lines; its timer request can
// hold the logger thread busy.
class MemoryLogger : public zutl::Logger {
public:
    MemoryLogger() : zutl::Logger(""), mHold(true, true) {}
    // Stopping here, before the members of this class are destroyed, keeps the logger thread from
    // calling output() on a destroyed mutex or vector once the base destructor runs.
    ~MemoryLogger() override { stop(FIFTEEN_SECONDS); }

    // Called on the logger thread while tests read lines() from their own thread, so both take
    // mLock.
    bool output(const zutl::LogType&, const zutl::String& line) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLines.push_back(line);
        return true;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Answers a copy, so the caller reads it without holding the lock.
        return mLines;
    }

    // Public so a test can reset the event, release it with signal() and poll mHeld.
    zust::Event mHold;
    std::atomic<bool> mHeld{false};

protected:
    void onTimer() override
    {
        // mHeld is set before the wait, so a test that sees it true knows the thread has reached
        // onTimer and, once mHold is reset, stays there until mHold is signalled.
        mHeld = true;
        mHold.wait(zust::WAIT_INFINITE);
    }

private:
    std::mutex mLock;
    std::vector<std::string> mLines;
};

// A printf-style call that hands its arguments on as a va_list, as the
// classes' own log calls do.
bool logThrough(zutl::Logger* logger, const zutl::String& prefix, const char* format, ...)
    __attribute__((__format__(__printf__, 3, 4)));
bool logThrough(zutl::Logger* logger, const zutl::String& prefix, const char* format, ...)
{
    // The va_list is opened and closed around the single logFormatted call; the answer is whether
    // the line was queued, which the tests expect to be false when the logger pointer is null.
    va_list args;
    va_start(args, format);
    const bool queued = zutl::logFormatted(logger, zutl::LOG_STAT, prefix, format, args);
    va_end(args);
    return queued;
}

class FileLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh folder per test keeps files from one test out of another; TearDown removes it
        // with everything in it.
        mDir = zutest::makeTempDir();
        mPath = mDir + "/test.log";
    }
    void TearDown() override { zutest::removeTree(mDir); }

    std::string mDir;
    std::string mPath;
};

}  // namespace

TEST(Logger, LevelTextIsPaddedToFourCharacters)
{
    struct Case {
        int level;
        const char* name;
        const char* line;
    };
    // Names are padded to four characters and followed by one space, so "ERR" takes two spaces; 7
    // and -3 lie outside the known levels and get an empty name padded to five spaces.
    const Case cases[] = {
        {-2, "CRIT", "CRIT text\n"}, {-1, "ERR", "ERR  text\n"}, {0, "WARN", "WARN text\n"}, {1, "STAT", "STAT text\n"},
        {2, "INFO", "INFO text\n"},  {7, "", "     text\n"},     {-3, "", "     text\n"},
    };
    MemoryLogger logger;
    for (const Case& c : cases) {
        zutl::LogType level = static_cast<zutl::LogType>(c.level);
        EXPECT_EQ(c.name, zutl::Logger::getLogTypeStr(level));
        // format() is called without starting the logger: it only builds the text.
        EXPECT_EQ(c.line, logger.format(level, "text\n")) << "level " << c.level;
    }
}

TEST(Logger, LineFeedIsAddedOnlyWhenMissing)
{
    MemoryLogger logger;
    ASSERT_TRUE(logger.start());
    EXPECT_TRUE(logger.log(zutl::LOG_INFO, zutl::String("one")));
    EXPECT_TRUE(logger.log(zutl::LOG_INFO, zutl::String("two\n")));
    // An empty message still gets its level and a line feed: "WARN \n".
    EXPECT_TRUE(logger.log(zutl::LOG_WARN, zutl::String("")));
    // In the printf form "%%" becomes a single "%", giving "50% of frames".
    EXPECT_TRUE(logger.log(zutl::LOG_STAT, "%d%% of %s", 50, "frames"));
    // Outside text is never a format.
    EXPECT_TRUE(logger.log(zutl::LOG_ERR, zutl::String("100%s %n done")));
    // Nothing is read before the queue is written out, so all five lines are in lines() by the
    // next check.
    EXPECT_TRUE(logger.pumpNow(5000));
    std::vector<std::string> expected = {"INFO one\n", "INFO two\n", "WARN \n", "STAT 50% of frames\n",
                                         "ERR  100%s %n done\n"};
    EXPECT_EQ(expected, logger.lines());
}

TEST(Logger, FormattedMessageFollowsThePrefixAndANullLoggerTakesNothing)
{
    MemoryLogger logger;
    ASSERT_TRUE(logger.start());
    struct Case {
        bool withLogger;
        const char* prefix;
        const char* line;  // null: none
    };
    const Case cases[] = {
        {true, "", "STAT 50% of frames\n"},
        {true, "Stage: ", "STAT Stage: 50% of frames\n"},
        // The prefix is outside text, never a format.
        {true, "100%s %n: ", "STAT 100%s %n: 50% of frames\n"},
        {false, "Stage: ", nullptr},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // With a null logger logThrough answers false, and that case adds no expected line, so the
        // logger must have received exactly the three others.
        EXPECT_EQ(c.withLogger, logThrough(c.withLogger ? &logger : nullptr, c.prefix, "%d%% of %s", 50, "frames"))
            << c.prefix;
        if (c.line != nullptr)
            expected.push_back(c.line);
    }
    EXPECT_TRUE(logger.pumpNow(5000));
    EXPECT_EQ(expected, logger.lines());
}

TEST(Logger, StoppedLoggerWritesToStandardErrorAndAnswersFalse)
{
    MemoryLogger logger;
    testing::internal::CaptureStderr();
    // Before start the line goes to standard error and the call answers false; after stop it does
    // the same.
    EXPECT_FALSE(logger.log(zutl::LOG_ERR, zutl::String("not running")));
    ASSERT_TRUE(logger.start());
    ASSERT_TRUE(logger.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(logger.log(zutl::LOG_INFO, "after %s", "stop"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("ERR  not running\nINFO after stop\n", err);
    // Neither line reached output(): standard error took both.
    EXPECT_TRUE(logger.lines().empty());
}

// Each line keeps at most 1023 characters: "INFO " (5), then the message, then "\n".
TEST(Logger, LongLinesAreCutToFit)
{
    struct Case {
        size_t messageLength;
        std::string expected;
    };
    // "INFO " + message + "\n": a 1017-character message makes 1023 characters.
    const Case cases[] = {
        {1017, "INFO " + std::string(1017, 'x') + "\n"},
        {1018, "INFO " + std::string(1014, 'x') + "...\n"},
        {1500, "INFO " + std::string(1014, 'x') + "...\n"},
    };
    MemoryLogger logger;
    ASSERT_TRUE(logger.start());
    for (const Case& c : cases) {
        ASSERT_TRUE(logger.log(zutl::LOG_INFO, zutl::String(std::string(c.messageLength, 'x'))));
    }
    ASSERT_TRUE(logger.pumpNow(5000));
    std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(3u, lines.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(1023u, lines[i].size());
        EXPECT_EQ(cases[i].expected, lines[i]) << "message length " << cases[i].messageLength;
    }
}

TEST(Logger, HeldThreadWritesOnlyTheNewestHundredOfHundredFiftyLines)
{
    MemoryLogger logger;
    // Resetting the event makes the wait in onTimer block until the test signals it.
    logger.mHold.reset();
    ASSERT_TRUE(logger.start());
    // setEvent(1) makes the logger thread run onTimer, which holds the thread.
    ASSERT_TRUE(logger.setEvent(1));
    // Waiting until the thread is held ensures that none of the 150 lines below is written before
    // the hold.
    ASSERT_TRUE(eventually([&] { return logger.mHeld.load(); }));
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(logger.log(zutl::LOG_INFO, "line %d", i));
    }
    logger.mHold.signal();
    ASSERT_TRUE(logger.pumpNow(15000));
    std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(100u, lines.size());
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ("INFO line " + std::to_string(i + 50) + "\n", lines[i]);
    }
}

TEST(Logger, StopWritesOutTheQueueFirst)
{
    MemoryLogger logger;
    logger.mHold.reset();
    ASSERT_TRUE(logger.start());
    ASSERT_TRUE(logger.setEvent(1));
    ASSERT_TRUE(eventually([&] { return logger.mHeld.load(); }));
    for (int i = 0; i < 5; ++i) {
        logger.log(zutl::LOG_INFO, "line %d", i);
    }
    // The hold ends 20 ms into stop(), so stop must wait for the thread to come free and then
    // still write all five queued lines.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        logger.mHold.signal();
    });
    EXPECT_TRUE(logger.stop(FIFTEEN_SECONDS));
    releaser.join();
    EXPECT_EQ(5u, logger.lines().size());
}

TEST(Logger, PumpNowOnAStoppedLoggerAnswersTrueAtOnce)
{
    MemoryLogger logger;
    Stopwatch watch;
    // A stopped logger has no thread to wait for; the check only shows that the call returns well
    // within the loose bound.
    EXPECT_TRUE(logger.pumpNow(1500));
    EXPECT_LT(watch.elapsedMs(), SLOW_LIMIT_MS);
}

TEST(Logger, LinesFromThreeThreadsAllArriveInEachThreadsOrder)
{
    MemoryLogger logger;
    ASSERT_TRUE(logger.start());
    // 30 lines from each of 3 threads: all 90 must arrive, and each thread's lines in its own
    // order, whatever the interleaving.
    auto body = [&](int thread) {
        for (int i = 0; i < 30; ++i) {
            EXPECT_TRUE(logger.log(zutl::LOG_INFO, "t%d %d", thread, i));
        }
    };
    std::thread a(body, 0);
    std::thread b(body, 1);
    std::thread c(body, 2);
    a.join();
    b.join();
    c.join();
    ASSERT_TRUE(logger.stop(FIFTEEN_SECONDS));
    std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(90u, lines.size());
    int next[3] = {0, 0, 0};
    for (const std::string& line : lines) {
        // In "INFO t2 7\n" the characters are I,N,F,O,space,t, so index 6 holds the thread digit.
        int thread = line[6] - '0';
        ASSERT_TRUE(thread >= 0 && thread < 3) << line;
        EXPECT_EQ("INFO t" + std::to_string(thread) + " " + std::to_string(next[thread]) + "\n", line);
        ++next[thread];
    }
}

TEST_F(FileLoggerTest, WritesTheExactLineToStandardOutputAndTheFile)
{
    // While this clock exists the time text reads 14:03:07.045 12-13-26, hour:minute:second.ms
    // then month-day-year, as the expected lines show.
    zutl::ManualLogicClock clock(0, localWallMs(2026, 12, 13, 14, 3, 7, 45));
    zutl::FileLogger logger(mPath, 1048576);
    ASSERT_TRUE(logger.start());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(logger.log(zutl::LOG_INFO, zutl::String("Camera started")));
    EXPECT_TRUE(logger.log(zutl::LOG_ERR, zutl::String("Camera failed")));
    EXPECT_TRUE(logger.pumpNow(5000));
    std::string out = testing::internal::GetCapturedStdout();
    const char* expected =
        "14:03:07.045 12-13-26 INFO Camera started\n"
        "14:03:07.045 12-13-26 ERR  Camera failed\n";
    EXPECT_EQ(expected, out);
    // The file holds exactly the same text as standard output.
    EXPECT_EQ(expected, readText(mPath));
}

TEST_F(FileLoggerTest, FileAtItsLimitIsEmptiedAndTheLineBecomesItsOnlyLine)
{
    {
        std::ofstream file(mPath, std::ios::binary);
        // 2000 bytes, twice the limit of 1000, are already in the file before the logger opens it.
        file << std::string(1999, 'o') << "\n";
    }
    zutl::FileLogger logger(mPath, 1000);
    ASSERT_TRUE(logger.start());
    testing::internal::CaptureStdout();
    logger.log(zutl::LOG_WARN, zutl::String("fresh start"));
    ASSERT_TRUE(logger.pumpNow(5000));
    testing::internal::GetCapturedStdout();
    std::vector<std::string> lines = splitLines(readText(mPath));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(" WARN fresh start")) << lines[0];
}

TEST_F(FileLoggerTest, WrapsAtItsSizeLimitAndOtherwiseAppends)
{
    // Each line is 22 + 5 + 7 = 34 bytes: lines 0 to 2 are appended (the
    // file holds 0, 34 and 68 bytes before them), line 3 finds 102 bytes and
    // starts the file again, lines 4 and 5 are appended after it.
    zutl::ManualLogicClock clock(0, localWallMs(2026, 1, 2, 3, 4, 5, 6));
    // A 100-byte limit with 34-byte lines, traced in the comment above.
    zutl::FileLogger logger(mPath, 100);
    ASSERT_TRUE(logger.start());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 6; ++i) {
        logger.log(zutl::LOG_INFO, "line %d", i);
    }
    ASSERT_TRUE(logger.pumpNow(5000));
    std::vector<std::string> out = splitLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(6u, out.size());
    std::vector<std::string> lines = splitLines(readText(mPath));
    std::vector<std::string> expected = {"03:04:05.006 01-02-26 INFO line 3", "03:04:05.006 01-02-26 INFO line 4",
                                         "03:04:05.006 01-02-26 INFO line 5"};
    EXPECT_EQ(expected, lines);
}

TEST_F(FileLoggerTest, MissingFileIsCreatedByTheFirstLine)
{
    // Confirms that the file does not exist yet, so the line below really creates it.
    ASSERT_NE(0, access(mPath.c_str(), F_OK));
    zutl::FileLogger logger(mPath, 1000);
    ASSERT_TRUE(logger.start());
    testing::internal::CaptureStdout();
    logger.log(zutl::LOG_INFO, zutl::String("first"));
    // stop(), not pumpNow, writes out the queued line here.
    ASSERT_TRUE(logger.stop(FIFTEEN_SECONDS));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, splitLines(readText(mPath)).size());
}

TEST_F(FileLoggerTest, UnwritableFileStillWritesStandardOutput)
{
    // The folder does not exist, so the file cannot be opened; start still succeeds and standard
    // output still gets the line.
    zutl::FileLogger logger(mDir + "/missing-folder/test.log", 1000);
    ASSERT_TRUE(logger.start());
    testing::internal::CaptureStdout();
    logger.log(zutl::LOG_INFO, zutl::String("still shown"));
    ASSERT_TRUE(logger.pumpNow(5000));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("INFO still shown\n")) << out;
}

TEST_F(FileLoggerTest, CopyIsANewStoppedLoggerOnTheSameFile)
{
    zutl::FileLogger original(mPath, 1000);
    ASSERT_TRUE(original.start());
    // The copy does not share the original's running state: it starts stopped even though the
    // original runs.
    zutl::FileLogger copy(original);
    EXPECT_FALSE(copy.isRunning());
    // Standard error is captured only to keep the refused line out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(copy.log(zutl::LOG_INFO, zutl::String("not started")));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(copy.start());
    testing::internal::CaptureStdout();
    copy.log(zutl::LOG_INFO, zutl::String("from the copy"));
    ASSERT_TRUE(copy.stop(FIFTEEN_SECONDS));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, readText(mPath).find("from the copy"));

    zutl::FileLogger assigned;
    // Assignment behaves like the copy: assigned starts stopped and must be started before it
    // writes the file.
    assigned = original;
    ASSERT_TRUE(assigned.start());
    testing::internal::CaptureStdout();
    assigned.log(zutl::LOG_INFO, zutl::String("from the assigned"));
    ASSERT_TRUE(assigned.stop(FIFTEEN_SECONDS));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, readText(mPath).find("from the assigned"));
}

TEST_F(FileLoggerTest, DestructorWritesOutTheQueue)
{
    // Capture begins before the block, so what the destructor writes to standard output is
    // captured too.
    testing::internal::CaptureStdout();
    {
        zutl::FileLogger logger(mPath, 1000);
        ASSERT_TRUE(logger.start());
        for (int i = 0; i < 10; ++i) {
            logger.log(zutl::LOG_INFO, "line %d", i);
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(10u, splitLines(readText(mPath)).size());
}

// An unread FIFO as the log file used to hold the logger thread in its open
// for ever, and with it every later line and the stop.
TEST_F(FileLoggerTest, FifoWithoutAReaderHoldsUpNeitherTheLinesNorTheStop)
{
    // The FIFO has no reader at any time in this test.
    ASSERT_EQ(0, mkfifo(mPath.c_str(), 0600));
    // A limit of 0 finds the file at its limit before every line: the open
    // that starts the file again.
    for (int sizeLimit : {1048576, 0}) {
        const std::string out = logThreeLines(mPath, sizeLimit);
        expectThreeLines(out);
        // One notice across all three lines, and it comes after the first line is shown, as the
        // next check requires.
        EXPECT_EQ(1u, occurrences(out, notRegularNotice(mPath))) << "limit " << sizeLimit << ":\n" << out;
        EXPECT_LT(out.find(" INFO first\n"), out.find(notRegularNotice(mPath))) << out;
        struct stat info;
        // lstat looks at the path itself: it is still a FIFO, not replaced by a regular file.
        ASSERT_EQ(0, lstat(mPath.c_str(), &info));
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

// Whatever the path names, if not a regular file, gets no line and is left as
// it was; standard output gets every line and one notice.
TEST_F(FileLoggerTest, WhatIsNotARegularFileGetsNoLineAndOneNotice)
{
    // Each makes the path in its folder and answers an end held open on what
    // it made, or -1.
    typedef std::function<int(const std::string& dir, const std::string& path)> Make;
    const auto fifoWithReader = [](const std::string& fifo) {
        EXPECT_EQ(0, mkfifo(fifo.c_str(), 0600));
        // Opened for reading without blocking, so the open returns at once although no writer
        // exists, and the reader then stays open for the logger to find.
        return open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    const Make folder = [](const std::string&, const std::string& path) {
        EXPECT_EQ(0, mkdir(path.c_str(), 0700));
        // A folder has nothing to hold open, so it answers -1.
        return -1;
    };
    const Make fifo = [&](const std::string&, const std::string& path) { return fifoWithReader(path); };
    const Make fifoLink = [&](const std::string& dir, const std::string& path) {
        // The link target is relative, so it names the FIFO made next to the link in the same
        // folder.
        EXPECT_EQ(0, symlink("fifo", path.c_str()));
        return fifoWithReader(dir + "/fifo");
    };
    const Make deviceLink = [](const std::string&, const std::string& path) {
        EXPECT_EQ(0, symlink("/dev/null", path.c_str()));
        return -1;
    };
    const Make socketFile = [](const std::string&, const std::string& path) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        // At most sun_path's size minus one bytes are copied into the zeroed address, so the path
        // stays zero-terminated.
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // bind creates the socket file at the path.
        EXPECT_EQ(0, bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        return fd;
    };
    struct Case {
        const char* what;
        const char* name;
        int sizeLimit;
        Make make;
    };
    const Case cases[] = {
        // Outside text is never a format.
        {"a folder, named with printf codes", "100%s%n.log", 1048576, folder},
        {"a FIFO that a reader holds open", "read.log", 1048576, fifo},
        {"a FIFO that a reader holds open, at the limit", "read.log", 0, fifo},
        {"a link to a FIFO that a reader holds open", "linked.log", 1048576, fifoLink},
        {"a link to a device", "null.log", 0, deviceLink},
        {"a socket", "socket.log", 1048576, socketFile},
    };
    for (const Case& c : cases) {
        const std::string dir = mDir + "/case";
        // Each case gets its own folder, removed at the end of the loop, so the next mkdir finds
        // no leftover.
        ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
        const std::string path = dir + "/" + c.name;
        const int held = c.make(dir, path);
        struct stat before;
        // lstat does not follow links, so for the link cases the link itself is compared before
        // and after.
        ASSERT_EQ(0, lstat(path.c_str(), &before)) << c.what;

        const std::string out = logThreeLines(path, c.sizeLimit);
        expectThreeLines(out);
        EXPECT_EQ(1u, occurrences(out, notRegularNotice(path))) << c.what << ":\n" << out;
        struct stat after;
        ASSERT_EQ(0, lstat(path.c_str(), &after)) << c.what;
        EXPECT_EQ(before.st_mode & S_IFMT, after.st_mode & S_IFMT) << c.what;
        if (S_ISDIR(after.st_mode)) {
            // A folder given as the log path must not gain a file inside it.
            EXPECT_TRUE(std::filesystem::is_empty(path)) << c.what;
        }
        if (held >= 0) {
            // Nothing reached the other end.
            char byte;
            // read answers 0 or -1 when no byte is there; 0 >= the result means nothing arrived
            // through the held end.
            EXPECT_GE(0, read(held, &byte, 1)) << c.what;
            close(held);
        }
        zutest::removeTree(dir);
    }
}

// Every line opens the path afresh: a file that gives way to a FIFO, and the
// FIFO to nothing, is written, left alone, then made again.
TEST_F(FileLoggerTest, LogFileReplacedByAFifoIsLeftAloneUntilItIsAFileAgain)
{
    // The FIFO is moved here after the second line; it is also released after the deadline so a
    // logger waiting on it can finish.
    const std::string aside = mDir + "/aside";
    const std::string out = logThreeLines(mPath, 1048576,
                                          [&](int line) {
                                              // After the first line the file holds it; then the
                                              // file is replaced by a FIFO, so the second line
                                              // meets the FIFO and gives the notice.
                                              if (line == 0) {
                                                  EXPECT_EQ(1u, splitLines(readText(mPath)).size());
                                                  EXPECT_EQ(0, unlink(mPath.c_str()));
                                                  EXPECT_EQ(0, mkfifo(mPath.c_str(), 0600));
                                              } else if (line == 1) {
                                                  // Still to be found, for a logger that waits on it.
                                                  EXPECT_EQ(0, rename(mPath.c_str(), aside.c_str()));
                                              }
                                          },
                                          {aside});
    expectThreeLines(out);
    EXPECT_EQ(1u, occurrences(out, notRegularNotice(mPath))) << out;
    const std::vector<std::string> lines = splitLines(readText(mPath));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(" INFO third")) << lines[0];
}
