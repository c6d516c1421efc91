/*
 * Keeps the timing samples. addSample appends a sample and caps the list at maxSamples. The
 * statistics read the list and answer -1.0 with fewer than three samples. reportSteps trims each
 * named tracker before it prints that tracker's figures.
 */
#include "zutl_StatTracker.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "zu_cstring.h"
#include "zuml_Median.h"

namespace zutl {

StatTracker::StatTracker() : maxSamples(1000), startTick(0) {}

StatTracker::~StatTracker() {}

void StatTracker::popFront(uint32_t count)
{
    for (uint32_t i = 0; i < count && !samples.empty(); ++i)
        samples.pop_front();
}

double StatTracker::mean() const
{
    if (samples.size() < 3)
        return -1.0;
    double sum = 0.0;
    for (double s : samples)
        sum += s;
    return sum / static_cast<double>(samples.size());
}

double StatTracker::median() const
{
    if (samples.size() < 3)
        return -1.0;
    std::vector<double> values(samples.begin(), samples.end());
    return zuml::median(values);
}

double StatTracker::stddev() const
{
    if (samples.size() < 3)
        return -1.0;
    const double m = mean();
    double sum = 0.0;
    for (double s : samples)
        sum += (s - m) * (s - m);
    // Samples 2, 4 and 6 give a mean of 4 and squares of 4, 0 and 4; sqrt(8/3) is about 1.633.
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

void StatTracker::start() { startTick = zu_tickcount(); }

// The span is taken modulo 2^32, so a counter that wraps between start and stop still gives it:
// 4294967290 to 5 gives 11.
void StatTracker::stop() { addSample(static_cast<double>(static_cast<uint32_t>(zu_tickcount() - startTick))); }

void StatTracker::addSample(double milliseconds)
{
    // With maxSamples 0, the empty guard sends a sample to push_back and then pop_front, so the
    // list stays empty.
    if (!samples.empty() && samples.size() >= maxSamples) {
        // The oldest would be dropped: its node takes the new sample, so a
        // record that has filled up allocates nothing per sample.
        samples.splice(samples.end(), samples, samples.begin());
        samples.back() = milliseconds;
        return;
    }
    samples.push_back(milliseconds);
    if (samples.size() > maxSamples)
        samples.pop_front();
}

void reportSteps(std::map<String, StatTracker>& steps, const std::function<void(const String&)>& line)
{
    for (auto& entry : steps) {
        StatTracker& tracker = entry.second;
        // Every report drops ten more samples for good; a step left with fewer than three prints
        // -1.
        tracker.popFront(10);
        std::ostringstream text;
        text << entry.first << " -- mean: " << tracker.mean() << ", median: " << tracker.median()
             << ", samples: " << tracker.samples.size();
        line(String(text.str()));
    }
}

}  // namespace zutl
