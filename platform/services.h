// SPDX-License-Identifier: GPL-3.0-or-later
// Small services: clock, sound, browser, clipboard, HTTP, operating system
// facts and running work on the UI thread.
#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

LocalTime localTime();

void playSoundLoop(const std::string& path);
void playSoundOnce(const std::string& path);
void stopSound();

void openUrl(const std::string& url);

// The clipboard holds Windows-1252 text at the program's side. A character
// that has no Windows-1252 byte reads as one '?', as the ANSI clipboard gives
// it. Reading gives false when the clipboard holds no text.
bool clipboardSetText(const std::string& cp1252);
bool clipboardGetText(std::string& cp1252);
// Reads the clipboard's text piece by piece, so that a huge text is
// converted only as far as it is used: `take` gets the pieces in order and
// returns false when it wants no more.
bool clipboardReadText(const std::function<bool(std::string_view piece)>& take);
// Whether the last read gave no text because the program holding the
// clipboard did not answer in time (about a second).
bool clipboardOwnerSilent();
// Unicode text <-> Windows-1252; characters without a byte are dropped.
std::string utf8ToCp1252(const std::string& utf8);
std::string cp1252ToUtf8(const std::string& bytes);

struct HttpReply {
    bool opened = false;  // a connection and a reply were had
    bool readOk = false;
    std::string body;           // at most maxBytes
    std::size_t received = 0;   // body bytes the connection delivered before it was dropped
};
// Blocking GET, to be called from a worker thread; ends within timeoutMs, or
// as soon as maxBytes of the body are in (the rest is never read), or soon
// after *cancel becomes true (the program is ending), as a failed request.
HttpReply httpGet(const std::string& url, const std::string& userAgent, std::size_t maxBytes,
                  int timeoutMs, const std::atomic<bool>* cancel = nullptr);

struct OsInfo {
    bool ok = false;
    std::string name;     // kernel name ("Windows NT" for the NT platform)
    std::string release;  // kernel release, its numbers first ("10.0.19045")
    std::string version;  // kernel version text
    // What the check-up names after the version: the service pack text on
    // Windows (often empty), the kernel release elsewhere.
    std::string servicePack;
};
OsInfo osInfo();

bool isUiThread();
// Runs fn on the UI thread and, from another thread, waits until it is done.
void runOnUiThread(const std::function<void()>& fn);

}  // namespace plat
