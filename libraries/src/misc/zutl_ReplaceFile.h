// zutl::replaceFile: the whole-file writer behind every toFile. The bytes go
// to a uniquely named temporary file in the target's folder (mode 0644),
// which then replaces the target in one rename. On any failure the temporary
// file is removed and an existing target is left untouched. The writer holds
// an exclusive flock on its temporary file from just after creating it until
// the rename, so that removeStaleTemporaries can tell a file whose writer
// died (a kill in mid-write) from one still being written.
//
// The folder's own flock closes the gap between creating the file and
// locking it: a writer holds the folder's lock shared from before the file
// has a name until the file is locked, and the clean-up holds it exclusively
// while it looks at and removes files. A writer's file is therefore locked
// whenever a clean-up can see it. (A file created unnamed and linked once
// locked would need O_TMPFILE, which not every camera file system has.) A
// writer that cannot open or lock the folder (one it may not read) writes
// without that lock; a clean-up by the same user cannot scan such a folder.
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
// removed. It never waits: while a writer is between creating its file and
// locking it (the folder's lock is held shared), it removes nothing and
// answers 0, leaving the files to a later clean-up.
size_t removeStaleTemporaries(const char* folder, const char* tempPrefix);

// Test seam: called in the writer just after its temporary file was created
// and before it is locked, with the file's path (null: nothing is called).
// Not used by production code.
void setReplaceFileCreatedHook(void (*hook)(const char* temporaryPath));

}  // namespace zutl
