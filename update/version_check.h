// The background check for a newer published version and its notice.
#pragma once
#include <cstddef>
#include <string>

struct App;

constexpr const char* DefaultSiteRoot = "https://klemmora.org";
constexpr const char* VersionMarker = "Current Version is ";
constexpr const char* UpdateUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322; InfoPath.1; .NET CLR 2.0.50727; .NET CLR ";
constexpr std::size_t ReplyBufferBytes = 4096;

void startVersionCheck(App& a);
void onUpdateCheckTimer(App& a);      // timer 401
void onNoticeTimer(App& a);           // timer 402
void onSwitchUpdateTimer(App& a, int wparam);  // message 1026
// Waits for a running worker to end, keeping the UI thread's events going
// meanwhile (the worker hands its log lines and its question to it).
void joinVersionCheck(App& a);
// Byte-wise comparison of version texts as unsigned values: >0 when
// published sorts after own, 0 when equal, <0 otherwise.
int compareVersions(const std::string& published, const std::string& own);
// The published version from a reply body, or false when the marker is missing.
bool findPublishedVersion(const char* body, std::size_t size, std::string& version);
// The maker's web site without a trailing slash: the "website" setting of
// the main key, or the built-in address.
std::string siteRoot();
