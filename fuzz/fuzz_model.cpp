// Names zuFuzzModel as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzModel
#include "fuzz_main.inc"
