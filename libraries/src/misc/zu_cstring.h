// Small C-style helpers of the toolkit: NUL-terminated byte strings and the
// monotonic millisecond clock. All may be called from any thread; none logs
// or throws.
#pragma once

#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

// Case-insensitive comparison: negative, 0 or positive.
int zu_stricmp(const char* a, const char* b);

// Lower-/upper-cases text in place under the current locale; returns text.
char* zu_strlwr(char* text);
char* zu_strupr(char* text);

// Copies at most size bytes of source, NUL-filling the rest, then always sets
// destination[size - 1] to NUL. size must be at least 1. Returns destination.
char* zu_strcpy(char* destination, size_t size, const char* source);

// A copy owned by the caller, released with free().
char* zu_strdup(const char* text);

// Characters (without the NUL) that format would produce with args; args is
// left untouched for the caller (it is copied before use).
int zu_vscprintf(const char* format, va_list args);

// text read as strtoll reads it in base 10; 0 when there is no number.
int64_t zu_atoi64(const char* text);

// The monotonic clock in milliseconds, wrapping after 2^32 ms; 0 when the
// clock cannot be read. Measure time as the unsigned difference of readings.
uint32_t zu_tickcount();

// The millisecond count of a monotonic reading, in unsigned 32-bit arithmetic
// (the conversion behind zu_tickcount, separate so that its wrap is testable).
uint32_t zu_tickcount_of(const struct timespec& reading);

// The calling thread's handle.
pthread_t zu_get_threadid();
