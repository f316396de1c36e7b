// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders. Failures leave an error number for lastError().
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

int lastError();
std::string errorText(int code);

// The separator this platform writes paths with ('\\' on Windows, '/'
// elsewhere), and every character its paths take as one.
char pathSeparator();
const char* pathSeparators();

// Makes a folder; an existing folder counts as success.
bool makeDir(const std::string& path);
// Makes the folder and every missing folder above it; existing ones count as
// success. Works on the path as given, the current directory stays.
bool makeDirs(const std::string& path);
bool isDirectory(const std::string& path);

// Error numbers of lastError() for things at a path that are not files.
constexpr int ErrIsPipe = -1001;
constexpr int ErrIsDevice = -1002;
constexpr int ErrIsSocket = -1003;

enum class ReadResult {
    Read,        // a regular file, read (a short file is no failure)
    Missing,     // nothing at the path (or a link to nothing)
    Unreadable,  // something is there but could not be read: lastError() says why
};

// Reads up to maxBytes of a regular file. A folder, a pipe, a device, a file
// without read rights or an I/O error is Unreadable; a pipe or a device is
// never opened for reading, so nothing here waits for a writer.
ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out);

// Replaces the file with the bytes only once they are completely written:
// a temporary file in the same folder is written, flushed to disk and
// renamed over the old one. On failure the old file is untouched, and
// *created (when given) tells whether the temporary file could be made at all.
// A symbolic link is followed and its target replaced, so the link stays;
// the file keeps its permission bits (and, where allowed, its owner), and a
// new file gets the usual mode under the process's umask.
bool writeFileAtomic(const std::string& path, const void* data, std::size_t size, bool* created = nullptr);

// Creates or empties a plain file and writes the bytes (the check-up report).
bool writeFilePlain(const std::string& path, const void* data, std::size_t size);

std::string userDataDir();  // the folder for a user's program data

// What a file's entry says: its size and its last modification, in
// nanoseconds since 1970 as far as the file system keeps them. False when
// nothing is there or the entry cannot be read.
bool fileTimes(const std::string& path, std::uint64_t& size, std::int64_t& mtimeNs);

// The machine's name as other machines would know it (letters, digits, '-'
// and '.' only), for the names of files kept beside another machine's.
std::string hostName();

// Watches folders and files for another program's changes. `changed` runs
// on the UI thread, from the event loop (never while a box, menu or dialog
// is open), soon after an entry in one of the
// folders was made, replaced or removed, or one of the files was written.
// A new call replaces the paths and the handler; an empty list stops
// watching. Where the platform has no watcher nothing is ever called, and
// the check before each save stays the only one.
void watchPaths(const std::vector<std::string>& paths, std::function<void()> changed);

}  // namespace plat
