// zutl::FpsCalculator: frames per second over the last few seconds. Each
// update records one frame at its time; frames more than one window older
// than the newest are dropped. No locking: one thread (the frame pipeline).
#pragma once

#include <cstdint>

#include "zutl_TimeQueue.h"

namespace zutl {

class FpsCalculator {
public:
    // The window in whole seconds; no frames recorded.
    explicit FpsCalculator(uint32_t windowSeconds);
    virtual ~FpsCalculator();

    // Records one frame at time.
    void update(const TimeStamp& time);

    // Recorded frames divided by the span from the oldest to the newest in
    // seconds (both ends counted: 11 frames over 10 s give 1.1); 0.0 when
    // the span is 0, -1.0 without frames.
    double calcFps() const;

    // Forgets every recorded frame; the window stays.
    void reset();

    // 0 is refused (false, nothing changes); otherwise forgets the frames,
    // takes the new window and answers true.
    bool setTimeWindow(uint32_t seconds);

private:
    TimeQueue<bool> mFrames;
};

}  // namespace zutl
