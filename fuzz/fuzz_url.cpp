// Names zuFuzzUrl as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzUrl
#include "fuzz_main.inc"
