// Names zuFuzzRecords as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzRecords
#include "fuzz_main.inc"
