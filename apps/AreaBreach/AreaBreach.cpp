// AreaBreach: raises an alarm for every tracked object that comes from outside the
// configured zones into them.
#include "AnalyticsProgram.h"
#include "AreaBreachPass.h"

int main(int argc, char** argv) { return runAnalyticsProgram("AreaBreach", &AreaBreachPass::create, argc, argv); }
