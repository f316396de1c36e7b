// SPDX-License-Identifier: GPL-3.0-or-later
// Flags shared between the UI thread and the version-check worker.
#pragma once
#include <atomic>
#include <memory>
#include <thread>

struct UpdateState {
    std::atomic<bool> updateCheckDue{false};
    std::atomic<bool> versionCheckRunning{false};
    std::atomic<bool> newerNoticeShown{false};
    // Set before a worker is started and cleared as its very last step, so
    // a join knows whether the worker still needs the UI thread.
    std::atomic<bool> workerActive{false};
    // Set when the program ends: the request in progress is given up at
    // once and the worker asks nothing more.
    std::atomic<bool> abandoned{false};
    std::unique_ptr<std::thread> worker;  // the last worker started
    bool timer401Active = false;
    // A server that accepts the connection and never answers must not hold
    // the worker (and the exit, which waits for it) for ever: the whole
    // request ends after this many milliseconds. Tests shorten it.
    int replyTimeoutMs = 10000;
    // The pause after a newer version was found; tests shorten it.
    int newerPauseMs = 2000;
};
