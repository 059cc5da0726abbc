#pragma once
// Reading a whole file of this machine that comes from outside the program (an input script, a
// data file): bounded, and only from a regular file, so a device such as /dev/zero cannot fill
// memory and a FIFO cannot hang the reader waiting for a writer.
#include <cstddef>
#include <optional>
#include <string>

namespace upward {

// The whole file at path, or nullopt with error set ("not a regular file", "file over N bytes",
// or the system's reason) when it cannot be read within maxBytes.
std::optional<std::string> ReadLocalFile(const std::string& path, size_t maxBytes,
                                         std::string* error = nullptr);

// True when path names a regular file (following links).
bool IsRegularFile(const std::string& path);

// Why what lies at path (following links) may not be used as one of the program's own files:
// not a regular file, or over maxBytes; nullopt when it may, or when nothing is there yet. Looked
// at without opening it, so a FIFO or a device is never opened.
std::optional<std::string> WhyNotOwnFile(const std::string& path, size_t maxBytes);

// Opens one of the program's own files with the given open(2) flags (O_CREAT too), refusing
// anything but a regular file: a FIFO put in its place is neither waited on nor written to.
// The descriptor (close-on-exec, blocking once opened), or -1 with error set.
int OpenOwnFile(const std::string& path, int flags, std::string* error = nullptr);

}  // namespace upward
