// Names zuFuzzSettings as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzSettings
#include "fuzz_main.inc"
