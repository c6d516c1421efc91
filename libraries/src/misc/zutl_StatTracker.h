// zutl::StatTracker: a bounded list of timing samples of one processing step,
// in milliseconds, with mean, median and standard deviation. The timing
// clients work on the fields: start() (or startTick = zu_tickcount()) when
// the step begins, stop() when it ends, which appends the elapsed
// milliseconds and keeps at most maxSamples samples. No locking: one thread.
// reportSteps writes the summary lines of a set of named steps.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>

#include "zutl_String.h"

namespace zutl {

class StatTracker {
public:
    StatTracker();
    virtual ~StatTracker();

    // Drops up to count oldest samples.
    void popFront(uint32_t count);

    // -1.0 with fewer than 3 samples; otherwise the arithmetic mean.
    double mean() const;
    // -1.0 with fewer than 3 samples; otherwise zuml::median of the samples.
    double median() const;
    // -1.0 with fewer than 3 samples; otherwise the population deviation.
    double stddev() const;

    // startTick = the current zu_tickcount.
    void start();
    // Appends the unsigned 32-bit ticks since startTick as a sample.
    void stop();
    // Appends a sample; the oldest is dropped when that makes more than maxSamples.
    void addSample(double milliseconds);

    uint32_t maxSamples;
    uint32_t startTick;
    std::list<double> samples;
};

// For every step, in name order: drops its 10 oldest samples, then hands
// line the text "<name> -- mean: <mean>, median: <median>, samples: <count>"
// (numbers in the default stream form, six significant digits).
void reportSteps(std::map<String, StatTracker>& steps, const std::function<void(const String&)>& line);

}  // namespace zutl
