#pragma once
// Reading a whole file of this machine that comes from outside the program (an input script, a
// data file): bounded, and only from a regular file, so a device such as /dev/zero cannot fill
// memory and a FIFO cannot hang the reader waiting for a writer.
#include <optional>
#include <string>

namespace upward {

// The whole file at path, or nullopt with error set ("not a regular file", "file over N bytes",
// or the system's reason) when it cannot be read within maxBytes.
std::optional<std::string> ReadLocalFile(const std::string& path, size_t maxBytes,
                                         std::string* error = nullptr);

// True when path names a regular file (following links).
bool IsRegularFile(const std::string& path);

}  // namespace upward
