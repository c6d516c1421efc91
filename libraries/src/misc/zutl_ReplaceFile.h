// zutl::replaceFile: the whole-file writer behind every toFile. The bytes go
// to a uniquely named temporary file in the target's folder (mode 0644),
// which then replaces the target in one rename. On any failure the temporary
// file is removed and an existing target is left untouched. The writer holds
// an exclusive flock on its temporary file from just after creating it until
// the rename, so that removeStaleTemporaries can tell a file whose writer
// died (a kill in mid-write) from one still being written.
#pragma once

#include <cstddef>

namespace zutl {

// The temporary file's name: this prefix and six letters or digits.
extern const char* const kTemporaryPrefix;

// True when the file now holds exactly the given bytes.
bool replaceFile(const char* path, const void* data, size_t length);
// The same, with a temporary name of tempPrefix (a plain name, no "/") and
// six letters or digits: a writer's own prefix lets it find what a killed
// run of it left behind.
bool replaceFile(const char* path, const void* data, size_t length, const char* tempPrefix);

// Removes the temporary files of tempPrefix that a dead writer left in the
// folder: entries named tempPrefix and six letters or digits that are
// regular files (a link is never followed nor removed) owned by this
// process's user and that no writer holds locked. Answers how many it
// removed. A writer that is between creating its file and locking it (a few
// instructions) may lose its file; its rename then fails and it reports the
// failure, leaving the target as it was.
size_t removeStaleTemporaries(const char* folder, const char* tempPrefix);

}  // namespace zutl
