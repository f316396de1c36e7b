// Files and folders. Failures leave an error number for lastError().
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

int lastError();
std::string errorText(int code);

bool setCurrentDir(const std::string& path);
std::string currentDir();
// Makes a folder; an existing folder counts as success.
bool makeDir(const std::string& path);
bool isDirectory(const std::string& path);
bool fileExists(const std::string& path);

// Reads up to maxBytes of a regular file. Returns false when it cannot be
// opened (missing, a folder, no rights); a short file is not a failure.
bool readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out);

// Replaces the file with the bytes only once they are completely written:
// a temporary file in the same folder is written, flushed to disk and
// renamed over the old one. On failure the old file is untouched, and
// *created (when given) tells whether the file could be created at all.
bool writeFileAtomic(const std::string& path, const void* data, std::size_t size, bool* created = nullptr);

// Creates or empties a plain file and writes the bytes (the check-up report).
bool writeFilePlain(const std::string& path, const void* data, std::size_t size);

std::string userDataDir();  // the folder for a user's program data

}  // namespace plat
