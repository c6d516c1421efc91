/*
 * Three clock readers switch on one atomic flag between the real CLOCK_REALTIME and
 * CLOCK_MONOTONIC readings and values held in two atomics, which the setters and advance() move.
 */
#include "zutl_LogicClock.h"

#include <atomic>
#include <time.h>

#include "zu_cstring.h"

namespace zutl {

namespace {

std::atomic<bool> gManual(false);
std::atomic<uint64_t> gTick(0);
std::atomic<int64_t> gWall(0);

int64_t realWallMilliseconds()
{
    struct timespec now;
    // A failed clock read gives 0.
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint64_t realMilliseconds()
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    // Same arithmetic as zu_tickcount, widened, so the low words agree.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

}  // namespace

uint32_t LogicClock::tickcount()
{
    // Manual mode keeps only the low 32 bits: a held value of 2^32 + 5 reads as 5 here, while
    // milliseconds() still reads the full count.
    if (gManual.load(std::memory_order_acquire))
        return static_cast<uint32_t>(gTick.load(std::memory_order_relaxed));
    return zu_tickcount();
}

uint64_t LogicClock::milliseconds()
{
    if (gManual.load(std::memory_order_acquire))
        return gTick.load(std::memory_order_relaxed);
    return realMilliseconds();
}

int64_t LogicClock::wallMilliseconds()
{
    if (gManual.load(std::memory_order_acquire))
        return gWall.load(std::memory_order_relaxed);
    return realWallMilliseconds();
}

void LogicClock::setManual(uint32_t tick, int64_t wallMilliseconds)
{
    // The readings are stored before the flag is set with release order, so a reader that sees
    // manual mode by acquire also sees these readings.
    gTick.store(tick, std::memory_order_relaxed);
    gWall.store(wallMilliseconds, std::memory_order_relaxed);
    gManual.store(true, std::memory_order_release);
}

// Only the flag is cleared; the held readings stay, and advance() still moves them, unseen until
// manual mode returns.
void LogicClock::useRealClocks() { gManual.store(false, std::memory_order_release); }

bool LogicClock::isManual() { return gManual.load(std::memory_order_acquire); }

void LogicClock::advance(uint32_t milliseconds)
{
    gTick.fetch_add(milliseconds, std::memory_order_relaxed);
    gWall.fetch_add(milliseconds, std::memory_order_relaxed);
}

void LogicClock::setTick(uint32_t tick) { gTick.store(tick, std::memory_order_relaxed); }

void LogicClock::setMilliseconds(uint64_t milliseconds) { gTick.store(milliseconds, std::memory_order_relaxed); }

void LogicClock::setWallMilliseconds(int64_t wallMilliseconds)
{
    gWall.store(wallMilliseconds, std::memory_order_relaxed);
}

}  // namespace zutl
