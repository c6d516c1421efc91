// Tripbeam: raises an alarm for every tracked object that crosses the configured
// line, in the configured direction.
#include "AnalyticsProgram.h"
#include "TripbeamPass.h"

int main(int argc, char** argv) { return runAnalyticsProgram("Tripbeam", &TripbeamPass::create, argc, argv); }
