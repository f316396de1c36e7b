// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/version_text.h"

#include <algorithm>
#include <string_view>

namespace {

// The version field is the six bytes after the marker.
constexpr std::size_t PublishedBytes = 6;

std::string trimmed(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

int compareVersions(const std::string& published, const std::string& own) {
    std::size_t n = std::min(published.size(), own.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto p = static_cast<unsigned char>(published[i]);
        auto o = static_cast<unsigned char>(own[i]);
        if (p != o) return p < o ? -1 : 1;
    }
    if (published.size() == own.size()) return 0;
    return published.size() < own.size() ? -1 : 1;
}

bool findPublishedVersion(const char* body, std::size_t size, std::string& version) {
    // One read fills a 4096-byte buffer whose last byte is forced to zero,
    // and the search reads it as a zero-terminated text.
    std::string_view text(body, std::min(size, ReplyBufferBytes - 1));
    text = text.substr(0, text.find('\0'));
    auto at = text.find(VersionMarker);
    if (at == std::string_view::npos) return false;
    version = std::string(text.substr(at + std::string_view(VersionMarker).size(), PublishedBytes));
    return true;
}

namespace {
std::string withoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

std::string siteRootFrom(const std::string& setting) {
    std::string root = trimmed(setting);
    auto scheme = root.find("://");
    // A bare host name is taken as the plain HTTP address the site used to have.
    if (scheme == std::string::npos) {
        root.erase(root.find_last_not_of('/') + 1);
        if (root.empty()) return withoutTrailingSlash(HomePage);
        return "http://" + root;
    }
    while (root.size() > scheme + 3 && root.back() == '/') root.pop_back();
    return root;
}
