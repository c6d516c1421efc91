// The bodies of the fuzz targets, shared by the libFuzzer drivers and by the
// replay test that runs every kept input on both targets. Each answers null
// when the input was handled soundly, else a description of the broken
// property; memory faults are left to the sanitizers. Refusing bad input
// (a false answer, -1, or a zutl::Exception) is sound; any other exception
// escapes and counts as a failure.
#pragma once

#include <cstddef>
#include <cstdint>

// The settings tree parser on the input as a NUL-terminated text.
const char* zuFuzzSettings(const uint8_t* data, size_t size);

// URL parsing and printing: the text form never holds a raw control byte,
// and encoding decodes back to the same bytes.
const char* zuFuzzUrl(const uint8_t* data, size_t size);

// The binary readers of the containers, the record stream and the values
// they carry. The first byte chooses the record type, the rest is its input.
const char* zuFuzzRecords(const uint8_t* data, size_t size);

// The binary and text readers of the imaging library (images, histograms,
// geometry, resolutions, resource descriptions, text image files) and of the
// scene records (parameter sets, frames, objects, events, frame requests,
// addresses) and of the rules (rule holders, the detection stage's parameter
// set). The first byte chooses the reader, the rest is its input.
const char* zuFuzzScene(const uint8_t* data, size_t size);

// The classifier's model readers: the first byte's low bit chooses an
// SvmModel form or a ClassificationModel record (a model file's payload); an
// accepted machine holding data writes back the bytes it read and predicts
// on feature records.
const char* zuFuzzModel(const uint8_t* data, size_t size);

// The check of a target by its corpus folder name ("settings", "url",
// "records", "scene", "model"); null for an unknown name.
typedef const char* (*ZuFuzzCheck)(const uint8_t* data, size_t size);
ZuFuzzCheck zuFuzzCheckFor(const char* target);
