// Contraflow: raises an alarm for every tracked object that moves in the configured
// (forbidden) direction.
#include "AnalyticsProgram.h"
#include "ContraflowPass.h"

int main(int argc, char** argv) { return runAnalyticsProgram("Contraflow", &ContraflowPass::create, argc, argv); }
