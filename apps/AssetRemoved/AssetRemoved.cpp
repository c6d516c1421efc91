// AssetRemoved: raises an alarm when the object watched in a configured zone is taken
// away.
#include "AnalyticsProgram.h"
#include "AssetRemovedPass.h"

int main(int argc, char** argv) { return runAnalyticsProgram("AssetRemoved", &AssetRemovedPass::create, argc, argv); }
