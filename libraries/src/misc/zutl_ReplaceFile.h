// zutl::replaceFile: the whole-file writer behind every toFile. The bytes go
// to a uniquely named temporary file in the target's folder (mode 0644),
// which then replaces the target in one rename. On any failure the temporary
// file is removed and an existing target is left untouched.
#pragma once

#include <cstddef>

namespace zutl {

// True when the file now holds exactly the given bytes.
bool replaceFile(const char* path, const void* data, size_t length);

}  // namespace zutl
