// SPDX-License-Identifier: GPL-3.0-or-later
// The running copy of a working directory on Windows: a named mutex says
// whether one runs (the system frees it when that copy ends, however it
// ends), and a named pipe carries the other processes' lines to it. Both
// names come from the folder's full path, so each working directory has a
// copy of its own. The pipe takes no callers from other machines, and its
// default security lets other users open it for reading at most, so only
// the same user (or an administrator) can send it a line.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/instance.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"

namespace {

constexpr int MaxLinesPerConnection = 16;
constexpr DWORD ConnectMs = 1000;
constexpr DWORD AnswerMs = 2000;
constexpr DWORD ClaimMs = 5000;

plat::win32::InstanceState& state() { return plat::win32::state().instance; }

std::string fullPath(const std::string& dir) {
    char buf[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(dir.c_str(), sizeof buf, buf, nullptr);
    std::string s = n > 0 && n < sizeof buf ? std::string(buf, n) : dir;
    // One folder, one name: Windows paths ignore case and the slash's kind.
    for (char& c : s)
        if (c == '/') c = '\\';
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
}

// FNV-1a, 64 bits: enough to tell working directories apart in a name.
std::string nameHash(const std::string& s) {
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

bool writeAllTo(HANDLE h, const std::string& s) {
    DWORD n = 0;
    return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr) && n == s.size();
}

// Hands every complete line to the handler on the UI thread and answers it.
// A line without its end within the allowed length, or too many lines, end
// the connection.
void serveClient(HANDLE pipe) {
    std::string pending;
    int lines = 0;
    char buf[64];
    for (;;) {
        auto end = pending.find('\n');
        if (end == std::string::npos && pending.size() <= plat::MaxInstanceLine) {
            DWORD n = 0;
            if (!ReadFile(pipe, buf, sizeof buf, &n, nullptr) || n == 0) break;
            pending.append(buf, n);
            continue;
        }
        bool tooLong = end == std::string::npos || end > static_cast<std::size_t>(plat::MaxInstanceLine);
        std::string line = pending.substr(0, tooLong ? plat::MaxInstanceLine + 1 : end);
        pending.erase(0, tooLong ? pending.size() : end + 1);
        bool ok = false;
        plat::runOnUiThread([&] {
            auto& h = state().handler;
            ok = h && h(line);
        });
        if (!writeAllTo(pipe, ok ? "ok\n" : "bad\n")) break;
        if (tooLong || ++lines >= MaxLinesPerConnection) break;
    }
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

HANDLE newPipe(const std::string& name) {
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
}

// Serves the pipe's first instance, made by the claim, then one after another.
void serve(std::string name, HANDLE pipe) {
    while (pipe != INVALID_HANDLE_VALUE) {
        bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        if (connected && !state().stopping) std::thread(serveClient, pipe).detach();
        else CloseHandle(pipe);
        pipe = state().stopping ? INVALID_HANDLE_VALUE : newPipe(name);
    }
}

bool deliver(const std::string& name, const std::string& line, std::string* reply) {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    const ULONGLONG deadline = GetTickCount64() + ConnectMs;
    while (pipe == INVALID_HANDLE_VALUE) {
        pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_PIPE_BUSY || GetTickCount64() >= deadline) return false;
        WaitNamedPipeA(name.c_str(), 50);
    }
    // This start is the user's latest act, so it may hand the front to the
    // running copy, which would otherwise only flash in the task bar.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(DWORD(server));
    writeAllTo(pipe, line + "\n");
    // The answer says the running copy has acted; a copy that is stuck
    // still got the line, so this start ends either way.
    std::string got;
    const ULONGLONG answerBy = GetTickCount64() + AnswerMs;
    while (got.find('\n') == std::string::npos && GetTickCount64() < answerBy) {
        DWORD avail = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) break;
        if (avail == 0) {
            Sleep(5);
            continue;
        }
        char buf[64];
        DWORD n = 0;
        if (!ReadFile(pipe, buf, sizeof buf, &n, nullptr) || n == 0) break;
        got.append(buf, n);
    }
    if (reply) *reply = got.substr(0, got.find('\n'));
    CloseHandle(pipe);
    return true;
}

std::string mutexName(const std::string& workDir) { return "Local\\klemmora-" + nameHash(fullPath(workDir)); }

}  // namespace

namespace plat {

std::string instanceSocketPath(const std::string& workDir) {
    return "\\\\.\\pipe\\klemmora-" + nameHash(fullPath(workDir));
}

InstanceClaim claimInstance(const std::string& workDir, const std::string& handOverLine) {
    auto& s = state();
    if (s.mutex) return InstanceClaim::Owner;
    win32::ensureCallWindow();
    const std::string pipe = instanceSocketPath(workDir);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName(workDir).c_str());
    if (!mutex) return InstanceClaim::Unavailable;
    const ULONGLONG deadline = GetTickCount64() + ClaimMs;
    for (;;) {
        DWORD w = WaitForSingleObject(mutex, 0);
        // A copy that was killed leaves its mutex abandoned: it runs no more.
        if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) break;
        // Another copy holds it; its pipe may take a moment to open.
        if (deliver(pipe, handOverLine, nullptr)) {
            CloseHandle(mutex);
            return InstanceClaim::HandedOver;
        }
        if (GetTickCount64() >= deadline) {
            CloseHandle(mutex);
            return InstanceClaim::Unavailable;
        }
        Sleep(50);
    }
    s.mutex = mutex;
    s.pipeName = pipe;
    s.stopping = false;
    // The pipe exists once the claim returns, so a line sent right after it
    // finds the running copy; before, the server's thread made it later.
    s.server = std::thread(serve, pipe, newPipe(pipe));
    return InstanceClaim::Owner;
}

void onInstanceLine(std::function<bool(const std::string&)> handler) { state().handler = std::move(handler); }

bool sendInstanceLine(const std::string& workDir, const std::string& line, std::string* reply) {
    return deliver(instanceSocketPath(workDir), line, reply);
}

void releaseInstance() {
    auto& s = state();
    if (!s.mutex) return;
    s.stopping = true;
    // The server waits for a caller: one more wakes it up to see the stop.
    HANDLE wake = CreateFileA(s.pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (wake != INVALID_HANDLE_VALUE) CloseHandle(wake);
    if (s.server.joinable()) s.server.join();
    ReleaseMutex(s.mutex);
    CloseHandle(s.mutex);
    s.mutex = nullptr;
}

}  // namespace plat
