// SPDX-License-Identifier: GPL-3.0-or-later
// The reply of the maker's version page, as the update check's worker reads
// it: at most ReplyBufferBytes from the connection, searched for the marker,
// the published version then compared with the program's own.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/dialogs/version_check.h"
#include "app/state/app.h"
#include "fuzz/fuzz_world.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The search as a reader of the page expects it: only the buffer's first
// 4095 bytes count (its last byte is the terminator), and they end at the
// first zero byte.
bool expectedVersion(const std::string& body, std::string& version) {
    std::string_view text(body.data(), std::min(body.size(), ReplyBufferBytes - 1));
    text = text.substr(0, text.find('\0'));
    std::string_view marker(VersionMarker);
    auto at = text.find(marker);
    if (at == std::string_view::npos) return false;
    version = std::string(text.substr(at + marker.size(), 6));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The HTTP read stops after ReplyBufferBytes, whatever the page holds.
    std::string body(reinterpret_cast<const char*>(data), std::min(size, ReplyBufferBytes));
    std::string published, expected;
    bool found = findPublishedVersion(body.data(), body.size(), published);
    bool shouldFind = expectedVersion(body, expected);
    FUZZ_CHECK(found == shouldFind, "the marker was found where it is not, or missed");
    if (!found) return 0;
    FUZZ_CHECK(published == expected, "the published version is not the six bytes after the marker");

    int c = compareVersions(published, ProductVersion);
    FUZZ_CHECK(sign(c) == -sign(compareVersions(ProductVersion, published)), "version order is not antisymmetric");
    // Byte-wise as unsigned values, a shorter prefix first: the order of std::string.
    FUZZ_CHECK(sign(c) == sign(published.compare(ProductVersion)), "version order is not the byte order");
    FUZZ_CHECK(compareVersions(published, published) == 0, "a version differs from itself");
    return 0;
}
