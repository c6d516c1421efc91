// Names zuFuzzScene as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzScene
#include "fuzz_main.inc"
