// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/files/data_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/state/app.h"
#include "app/state/event_log.h"
#include "platform/files.h"
#include "platform/modal.h"

namespace {

// The failed call and the system's own words for it, for the event log.
void reportLastError(App& a, const std::string& name) {
    // Taken once, so that the number and the words in the log line belong to the same failure.
    int code = plat::lastError();
    logEvent(a, name + " last error " + std::to_string(code) + ": " + plat::errorText(code));
}


constexpr const char* KeptNote =
    "Klemmora leaves this file as it is and does not save over it until it is started again.";
constexpr const char* RefusedNote =
    "was not written: it could not be read when Klemmora loaded it, and Klemmora does not save over a file it could "
    "not read.\nMake it readable and start Klemmora again.";

// The same file however its path was spelled ("a//b", "a/./b").
std::string sameFileKey(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// Cuts the path before its last separator: "a/b/c.pm2" gives "a/b". A bare file name has no
// separator and gives ".", the current folder.
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of(plat::pathSeparators());
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Boxes before the main window exists have no owner.
void errorBox(App& a, const std::string& text, int icon) {
    plat::messageBox({text, "Error", icon, a.gfx.created});
}

}  // namespace

std::string fileAndReason(const std::string& path, int error) { return path + "\n(" + plat::errorText(error) + ")"; }

// Only Unreadable has side effects here: a log line, an entry in unreadableFiles and a message
// box. Read and Missing go straight back, so a caller that needs a missing file reported must do
// that itself.
plat::ReadResult readDataFile(App& a, const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out,
                              const std::string& headline, int icon) {
    plat::ReadResult r = plat::readRegularFile(path, maxBytes, out);
    if (r != plat::ReadResult::Unreadable) return r;
    // Fetched before the log call, so the log line and the box give the same reason.
    int error = plat::lastError();
    logEvent(a, "Cannot read " + path + ": " + plat::errorText(error));
    // The check keeps one entry per file, however often reading it fails. The entry makes
    // writeDataFile refuse the path from then on.
    if (!isKeptUnwritten(a, path)) a.unreadableFiles.push_back(sameFileKey(path));
    errorBox(a, headline + "\n\n" + fileAndReason(path, error) + "\n\n" + KeptNote, icon);
    return r;
}

// Both sides are normalized keys, so an entry must go into the list through sameFileKey to be
// found here. The comparison is by spelling alone and does not touch the disk.
bool isKeptUnwritten(const App& a, const std::string& path) {
    const auto& kept = a.unreadableFiles;
    return std::find(kept.begin(), kept.end(), sameFileKey(path)) != kept.end();
}

bool writeDataFile(App& a, const std::string& path, const void* data, std::size_t size, const std::string& headline,
                   const std::string& openHeadline) {
    // Stands before the first write, so a refused file is not touched and no folder is made for
    // it.
    if (isKeptUnwritten(a, path)) {
        logEvent(a, "Not saved over an unreadable file: " + path);
        errorBox(a, headline + "\n\n" + path + "\n" + RefusedNote, plat::MbIconWarning);
        return false;
    }
    bool created = false;
    if (plat::writeFileAtomic(path, data, size, &created)) return true;
    reportLastError(a, "CreateFile");
    // A missing folder (the month's, or "dailytask" itself) is made, with
    // every folder above it; then the save is tried once more.
    if (plat::lastError() == ENOENT) {
        if (!plat::makeDirs(folderOf(path))) {
            // Kept before logging, so the box names the reason the folder could not be made.
            int error = plat::lastError();
            reportLastError(a, "CreateDirectory");
            errorBox(a, headline + "\n\n" + path + "\n(its folder could not be made: " + plat::errorText(error) + ")",
                     plat::MbIconWarning);
            return false;
        }
        if (plat::writeFileAtomic(path, data, size, &created)) return true;
        reportLastError(a, "CreateFile");
    }
    // openHeadline is chosen only when it is not empty and created is still false; otherwise
    // headline is shown.
    const std::string& shown = created || openHeadline.empty() ? headline : openHeadline;
    errorBox(a, shown + "\n\n" + fileAndReason(path, plat::lastError()), plat::MbIconWarning);
    return false;
}
