// Names zuFuzzProtocol as the check that the included fuzz driver runs.
#define ZU_FUZZ_CHECK zuFuzzProtocol
#include "fuzz_main.inc"
