// MotionWarden: raises an alarm for every object that starts moving in the
// configured zones (or outside them, when they are exclusion zones).
#include "AnalyticsProgram.h"
#include "MotionWardenPass.h"

int main(int argc, char** argv) { return runAnalyticsProgram("MotionWarden", &MotionWardenPass::create, argc, argv); }
