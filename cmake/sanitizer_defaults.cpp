// Built into every program of a sanitizer build (-DZU_SANITIZE=ON), tests
// included, so that each runs as built, with no ASAN_OPTIONS to set.
//
// Linked with link-time optimisation (the optimised build types), a program
// and libsdk.so each register libstdc++'s inline table __digits
// (bits/charconv.h, used by std::to_chars) as a global of their own; the
// dynamic linker makes the two one object, which AddressSanitizer takes for
// one name defined in two modules: it reports an ODR violation and ends the
// program before main. That one name is let through; every other global
// stays checked.
extern "C" const char* __asan_default_suppressions();

extern "C" const char* __asan_default_suppressions() { return "odr_violation:^__digits$\n"; }
