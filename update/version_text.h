// SPDX-License-Identifier: GPL-3.0-or-later
// The version page's text: where the published version stands in it and how
// two version texts compare. No thread, no window: the worker calls these.
#pragma once
#include <cstddef>
#include <string>

// The project's home page. The update check reads its version page there
// unless the "updatesite" setting names another place, the help pages open
// there unless "website" does, and the program names it as the contact
// when its set-up is missing.
constexpr const char* HomePage = "https://klemmora.org/";
constexpr const char* VersionMarker = "Current Version is ";
constexpr const char* UpdateUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322; InfoPath.1; .NET CLR 2.0.50727; .NET CLR ";
constexpr std::size_t ReplyBufferBytes = 4096;

// Byte-wise comparison of version texts as unsigned values: >0 when
// published sorts after own, 0 when equal, <0 otherwise.
int compareVersions(const std::string& published, const std::string& own);
// The published version from a reply body, or false when the marker is missing.
bool findPublishedVersion(const char* body, std::size_t size, std::string& version);
// A site's address without a trailing slash from a setting that names it
// (empty: the home page).
std::string siteRootFrom(const std::string& setting);
