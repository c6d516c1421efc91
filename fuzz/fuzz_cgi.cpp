// Names zuFuzzCgi as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzCgi
#include "fuzz_main.inc"
