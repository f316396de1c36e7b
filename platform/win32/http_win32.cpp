// SPDX-License-Identifier: GPL-3.0-or-later
// The version check's GET with WinHTTP, called on the worker thread. Every
// step waits at most for what is left of the time allowed, and the body is
// taken only up to the bound, so a server that never ends its page costs no
// more time or memory than that.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/services.h"

namespace plat {

namespace {

struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET v) : h(v) {}
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Milliseconds left before the deadline, at least one (0 would mean "never").
int leftMs(ULONGLONG deadline) {
    ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<int>(std::min<ULONGLONG>(deadline - now, 0x7fffffff));
}

void limitTo(HINTERNET h, int ms) {
    WinHttpSetTimeouts(h, ms, ms, ms, ms);
}

// Reads the body until its end or maxBytes; false on an error or timeout.
bool readBody(HINTERNET request, std::size_t maxBytes, ULONGLONG deadline, HttpReply& r) {
    char buf[8192];
    while (r.body.size() < maxBytes) {
        int left = leftMs(deadline);
        if (left == 0) return false;
        DWORD ms = static_cast<DWORD>(left);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
        DWORD want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - r.body.size()));
        DWORD got = 0;
        if (!WinHttpReadData(request, buf, want, &got)) return false;
        if (got == 0) return true;
        r.received += got;
        r.body.append(buf, got);
    }
    return true;
}

HttpReply fetch(const std::string& url, const std::string& userAgent, std::size_t maxBytes, ULONGLONG deadline) {
    HttpReply r;
    std::wstring wurl = wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] = {}, path[2048] = {};
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts)) return r;
    std::wstring object = std::wstring(path) + (parts.lpszExtraInfo ? parts.lpszExtraInfo : L"");

    Handle session(WinHttpOpen(wide(userAgent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.h) return r;
    limitTo(session.h, leftMs(deadline));
    Handle connection(WinHttpConnect(session.h, host, parts.nPort, 0));
    if (!connection.h) return r;
    DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    Handle request(WinHttpOpenRequest(connection.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request.h) return r;
    limitTo(request.h, leftMs(deadline));
    // WinHTTP follows redirects, but never from https to http.
    if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) return r;
    if (leftMs(deadline) == 0) return r;
    limitTo(request.h, leftMs(deadline));
    if (!WinHttpReceiveResponse(request.h, nullptr)) return r;
    if (!readBody(request.h, maxBytes, deadline, r)) {
        r.body.clear();
        return r;
    }
    r.opened = true;
    r.readOk = true;
    return r;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file a file:// address names, as a Windows path: "file:///C:/x/y"
// is C:\x\y, "file://server/share/y" is \\server\share\y; %XX escapes are
// UTF-8 bytes.
std::wstring pathOfFileUrl(const std::string& url) {
    std::string rest = url.substr(7);
    std::string path;
    if (!rest.empty() && rest[0] == '/') {
        // A drive letter after the third slash starts the path itself.
        if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[1])) && (rest[2] == ':' || rest[2] == '|'))
            rest.erase(0, 1);
    } else if (!rest.empty()) {
        path = "//";
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else if (c == '?' || c == '#') {
            break;
        } else {
            path += c == '/' ? '\\' : c;
        }
    }
    for (char& c : path)
        if (c == '/') c = '\\';
    return wide(path);
}

// A version page given as a file:// address is read from the file, the way
// the other desktop's network layer reads such an address.
HttpReply readFileUrl(const std::string& url, std::size_t maxBytes) {
    HttpReply r;
    HANDLE f = CreateFileW(pathOfFileUrl(url).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return r;
    r.opened = true;
    char buf[8192];
    r.readOk = true;
    while (r.body.size() < maxBytes) {
        DWORD want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - r.body.size())), got = 0;
        if (!ReadFile(f, buf, want, &got, nullptr)) {
            r.readOk = false;
            r.body.clear();
            break;
        }
        if (got == 0) break;
        r.received += got;
        r.body.append(buf, got);
    }
    CloseHandle(f);
    return r;
}

// What the fetching thread hands back, kept alive by whichever side ends last.
struct Pending {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    HttpReply reply;
};

}  // namespace

// Not every WinHTTP keeps to its timeouts while it waits for a reply, so the
// request runs on a thread of its own and the caller waits only as long as
// allowed; a request still waiting then ends by itself later.
HttpReply httpGet(const std::string& url, const std::string& userAgent, std::size_t maxBytes, int timeoutMs,
                  const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return HttpReply{};
    if (url.size() >= 7 && _strnicmp(url.c_str(), "file://", 7) == 0) return readFileUrl(url, maxBytes);
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 1));
    auto pending = std::make_shared<Pending>();
    std::thread([pending, url, userAgent, maxBytes, deadline] {
        HttpReply r = fetch(url, userAgent, maxBytes, deadline);
        std::lock_guard<std::mutex> lock(pending->m);
        pending->reply = std::move(r);
        pending->done = true;
        pending->cv.notify_all();
    }).detach();
    // Waited for in short steps, so an ending program is not held.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    std::unique_lock<std::mutex> lock(pending->m);
    while (!pending->done && std::chrono::steady_clock::now() < end && !(cancel && cancel->load()))
        pending->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return pending->done; });
    return pending->done ? pending->reply : HttpReply{};
}

}  // namespace plat
